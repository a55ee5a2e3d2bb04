// The map view's waypoint and bookmark operations. Like the view's track operations they
// are members of the view that live in the track library, which sits above the view's.

#include "core/CoreMutex.h"
#include "mapview/LocationOverlay.h"
#include "mapview/MapView.h"
#include "mapview/OverlayController.h"
#include "trackreader/BookmarksOverlay.h"
#include "trackreader/TrackManager.h"

#include <algorithm>

namespace MapGenerator {

namespace {

const int32_t ORDINARY_KIND = 0;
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
    if (m_bookmarksOverlay)
        return m_bookmarksOverlay;
    m_bookmarksOverlay = std::make_shared<BookmarksOverlay>();
    // Drawn and hit-tested right after the location overlay, before every track.
    underOverlayLock(*this, [this] {
        const auto location = std::find(m_overlays.begin(), m_overlays.end(), m_locationOverlay);
        const auto at = location == m_overlays.end() ? m_overlays.begin() : location + 1;
        m_overlays.insert(at, m_bookmarksOverlay);
    });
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
    // Read before the lock: the overlay thread must not wait for the database.
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> stored;
    getTrackManager()->getWaypointsFromDB(stored, true, BOOKMARK_TRACK_ID);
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

} // namespace MapGenerator
