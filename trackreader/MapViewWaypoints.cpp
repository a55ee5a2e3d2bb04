// The map view's waypoint, bookmark and pointer operations. Like the view's track
// operations they are members of the view that live in the track library, which sits
// above the view's.

#include "core/CoreMutex.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "mapview/TouchEventHandler.h"
#include "trackreader/BookmarksOverlay.h"
#include "trackreader/TrackManager.h"

#include <algorithm>

namespace MapGenerator {

namespace {

const int PRIMARY_BUTTON = 1;
const int32_t ORDINARY_KIND = 0;
const int32_t ROUTE_KIND = 1;
const int32_t BOOKMARK_KIND = 2;
// The track id under which the track database keeps bookmarks.
const int64_t BOOKMARK_TRACK_ID = -1;

// Runs the change under the overlay thread's lock, when the view has an overlay thread;
// before the first map there is none, and only this thread touches the overlays.
template <typename Change> void underOverlayLock(MapView& view, Change change)
{
    if (OverlayController* controller = view.getOverlayController()) {
        MapCore::CoreMutexLocker locker(controller->m_mutex);
        change();
    } else {
        change();
    }
}

void requestOverlayRedraw(MapView& view)
{
    if (OverlayController* controller = view.getOverlayController())
        controller->requestRedraw();
}

} // namespace

std::shared_ptr<BookmarksOverlay> MapView::getBookmarksOverlay()
{
    if (!m_bookmarksOverlay) {
        auto bookmarks = std::make_shared<BookmarksOverlay>();
        // Second in the list: after the location overlay, which the view puts first, and
        // before every track.
        underOverlayLock(*this, [&] { m_overlays.insert(m_overlays.begin() + 1, bookmarks); });
        m_bookmarksOverlay = bookmarks;
    }
    return m_bookmarksOverlay;
}

void MapView::removeWaypoint(std::shared_ptr<MapTrack::TrackWayPoint> waypoint, bool fromDatabase)
{
    if (!waypoint)
        return;
    const auto manager = getTrackManager();
    if (waypoint->kind == BOOKMARK_KIND) {
        const auto bookmarks = getBookmarksOverlay();
        underOverlayLock(*this, [&] { bookmarks->removeBookmark(waypoint); });
        requestOverlayRedraw(*this);
    } else {
        if (!manager->editedTrack)
            return;
        manager->editedTrack->removeWaypoint(waypoint);
        manager->requestEditedTrackRedraw(false, true);
    }
    if (fromDatabase)
        manager->deleteWaypointFromDB(waypoint->dbRowId);
}

void MapView::addOrUpdateWaypoint(
    std::shared_ptr<MapTrack::TrackWayPoint> waypoint, std::shared_ptr<AGGBitmap> icon, bool skipDisplay)
{
    if (!waypoint)
        return;
    const auto manager = getTrackManager();
    const bool bookmark = waypoint->kind == BOOKMARK_KIND;
    // Every other waypoint belongs to the edited track: without one it has nowhere to go.
    const auto track = manager->editedTrack;
    if (!bookmark && !track)
        return;
    const bool stored = waypoint->dbRowId >= 1;

    if (!skipDisplay && waypoint->kind == ORDINARY_KIND) {
        // A waypoint of an unsaved track stays unstored: it is added to the track once.
        const bool listed
            = std::find(track->waypoints.begin(), track->waypoints.end(), waypoint) != track->waypoints.end();
        if (!stored && !listed) {
            track->waypoints.push_back(waypoint);
            manager->editedTrackAddWaypointForDrawing(waypoint, true);
        } else {
            manager->requestEditedTrackWaypointRedraw(waypoint.get());
        }
    } else if (!skipDisplay && bookmark) {
        const auto bookmarks = getBookmarksOverlay();
        underOverlayLock(*this, [&] {
            if (stored)
                bookmarks->updateBookmark(waypoint);
            else
                bookmarks->addBookmark(waypoint, icon);
        });
        requestOverlayRedraw(*this);
    }

    if (stored)
        manager->updateWaypointInDB(waypoint);
    else if (bookmark)
        manager->addWaypointToDB(waypoint, BOOKMARK_TRACK_ID);
    // Stored under an unsaved track's id (-1) it would become a bookmark.
    else if (track->dbRowId >= 0)
        manager->addWaypointToDB(waypoint, track->dbRowId);
}

void MapView::refreshBookmarkOverlay(std::shared_ptr<AGGBitmap> icon)
{
    if (!getOverlayController())
        return;
    // Read before the lock: the overlay thread must not wait for the database. A read that
    // fails says nothing about the bookmarks, so the ones shown stay.
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> stored;
    if (!getTrackManager()->getWaypointsFromDB(stored, true, BOOKMARK_TRACK_ID))
        return;
    const auto bookmarks = getBookmarksOverlay();
    underOverlayLock(*this, [&] {
        while (!bookmarks->m_bookmarks.empty())
            bookmarks->removeBookmark(bookmarks->m_bookmarks.begin()->first);
        for (const auto& waypoint : stored) {
            waypoint->kind = BOOKMARK_KIND;
            bookmarks->addBookmark(waypoint, icon);
        }
    });
    requestOverlayRedraw(*this);
}

bool MapView::handleMousePress(double x, double y, int button)
{
    m_pressX = x;
    m_pressY = y;
    m_pressedButton = button;
    m_pressedWaypoint.reset();
    m_grabOffset = 0;
    if (button != PRIMARY_BUTTON)
        return false;
    if (const auto item = getOverlayItemUnderPixelPosition(float(x), float(y))) {
        m_pressedWaypoint = std::dynamic_pointer_cast<MapTrack::TrackWayPoint>(item->m_payload);
        m_grabOffset = item->getHeight() / 2;
    }
    // While editing, only the edited track's own waypoints can be taken.
    if (m_trackEditingEnabled && m_pressedWaypoint && m_pressedWaypoint->kind == ORDINARY_KIND) {
        const auto track = getTrackManager()->editedTrack;
        if (!track
            || std::find(track->waypoints.begin(), track->waypoints.end(), m_pressedWaypoint)
                == track->waypoints.end())
            m_pressedWaypoint.reset();
    }
    if (!m_pressedWaypoint || !m_waypointDragEnabled) {
        if (m_touchEventHandler && m_touchEventHandler->onActionDown(float(x), float(y), PRIMARY_BUTTON))
            return true;
    }
    return m_pressedWaypoint != nullptr;
}

bool MapView::handleMouseMove(double x, double y, bool leftButtonDown)
{
    if (m_pressedButton != PRIMARY_BUTTON || !leftButtonDown)
        return false;
    m_moved = true;
    if (m_waypointDragEnabled && m_pressedWaypoint && m_pressedWaypoint->kind != ROUTE_KIND) {
        // The pointer holds the marker where it took it, not at the marker's foot. Dragged
        // off the map, the marker stays at the last place it was dragged to.
        const auto at = m_mapViewPosition->getGeoPointOnMap(float(x), float(y - m_grabOffset));
        if (!at)
            return true;
        m_pressedWaypoint->latitude = at->latitude;
        m_pressedWaypoint->longitude = at->longitude;
        if (m_pressedWaypoint->kind == BOOKMARK_KIND) {
            const auto bookmarks = getBookmarksOverlay();
            underOverlayLock(*this, [&] { bookmarks->updateBookmark(m_pressedWaypoint); });
            requestOverlayRedraw(*this);
        } else {
            getTrackManager()->requestEditedTrackWaypointRedraw(m_pressedWaypoint.get());
        }
        return true;
    }
    return m_touchEventHandler && m_touchEventHandler->onActionMove(float(x), float(y));
}

bool MapView::handleMouseRelease(double x, double y)
{
    bool taken = false;
    if (m_pressedButton != PRIMARY_BUTTON) {
        taken = false;
    } else if (!m_moved && m_pressedWaypoint) {
        onWaypointClicked(m_pressedWaypoint);
        taken = true;
    } else if (!m_moved && m_trackEditingEnabled) {
        taken = addEditedTrackPoint(x, y);
    } else if (m_moved && m_pressedWaypoint && m_pressedWaypoint->kind != ROUTE_KIND
        && m_waypointDragEnabled) {
        onWaypointMoved(m_pressedWaypoint);
        taken = true;
    } else {
        taken = m_touchEventHandler && m_touchEventHandler->onActionUp(float(x), float(y));
    }
    cancelMouseOperation();
    return taken;
}

void MapView::cancelMouseOperation()
{
    m_pressedWaypoint.reset();
    m_pressedButton = -1;
    m_moved = false;
}

bool MapView::addEditedTrackPoint(double x, double y)
{
    const auto manager = getTrackManager();
    const auto track = manager->editedTrack;
    const int segmentIndex = track ? track->segmentToEditIndex() : -1;
    if (segmentIndex < 0 || !track->segments[static_cast<size_t>(segmentIndex)])
        return false;
    // A click off the map is no place to add.
    const auto at = m_mapViewPosition->getGeoPointOnMap(float(x), float(y));
    if (!at)
        return false;
    auto point
        = std::make_shared<MapTrack::TrackPoint>(at->latitude, at->longitude, MapTrack::NO_ELEVATION, 0, -1.0f, -1, 0.0f, -1);
    track->segments[static_cast<size_t>(segmentIndex)]->points.push_back(point);
    manager->requestEditedTrackRedrawLastTrackPointOnly(*at, segmentIndex);
    onTrackPointAdded(point);
    return true;
}

} // namespace MapGenerator
