// The track-editing mode: the edited track's overlay and the redraws that follow the editor.

#include "trackreader/TrackManager.h"

#include "core/TimeUtilities.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapView.h"
#include "mapview/Marker.h"
#include "mapview/Polyline.h"

#include <algorithm>
#include <vector>

namespace MapTrack {

using MapCore::CoreMutexLocker;
using MapGenerator::AGGBitmap;
using MapGenerator::ListOverlay;
using MapGenerator::Marker;
using MapGenerator::OverlayItem;
using MapGenerator::Polyline;

namespace {

int64_t nowInSeconds()
{
    // Integer division truncates; for example, 1999 ms gives 1 second.
    return TimeUtilities().getTimeInMS() / 1000;
}

// Changes the points of the line's chain under the chain's lock and has its pixels computed
// afresh; false without a line.
template <typename Change> bool changeChain(const std::shared_ptr<Polyline>& polyline, Change change)
{
    if (!polyline || !polyline->m_chain)
        return false;
    MapGenerator::PolygonalChain& chain = *polyline->m_chain;
    CoreMutexLocker locker(chain.m_mutex);
    change(chain.m_points);
    chain.m_recompute = true;
    return true;
}

} // namespace

// The edited overlay holds one polyline per segment, followed by one marker per waypoint. The item
// is copied out under the lock and cast afterwards. Null comes back when the position is past the
// end or the item is of another type, such as asking for a Polyline at a marker's position.
// editedOverlay must be non-null.
template <typename Item> std::shared_ptr<Item> TrackManager::editedItemAt(size_t position)
{
    std::shared_ptr<OverlayItem> item;
    {
        OverlayListLock locker(mapView);
        if (position < editedOverlay->m_items.size())
            item = editedOverlay->m_items[position];
    }
    return std::dynamic_pointer_cast<Item>(item);
}

void TrackManager::startTrackEditingMode(
    std::shared_ptr<AGGBitmap> waypointIcon, std::shared_ptr<GpsTrack> track)
{
    const bool trackGiven = track != nullptr;
    if (trackGiven) {
        editedTrack = std::move(track);
    } else {
        editedTrack = std::make_shared<GpsTrack>();
        editedTrack->time = nowInSeconds();
    }
    // Guarantees at least one segment, stamped with the current time, so segment 0 always exists
    // for point appends.
    if (editedTrack->segments.empty()) {
        auto segment = std::make_shared<TrackSegment>();
        segment->startTime = nowInSeconds();
        editedTrack->segments.push_back(segment);
    }
    editedOverlay = std::make_shared<ListOverlay>();
    editedWaypointIcon = std::move(waypointIcon);
    // This single empty line fills slot 0, so appending to segment 0 works before any full redraw.
    editedOverlay->m_items.push_back(std::make_shared<Polyline>(
        std::make_shared<MapGenerator::PolygonalChain>(std::vector<MapCore::GeoPoint>()), editedTrackPaint));
    // Without a view, the overlay is built but never added, and no redraw is requested.
    if (!mapView)
        return;
    {
        OverlayListLock locker(mapView);
        mapView->getOverlays().push_back(editedOverlay);
    }
    // A supplied track may already hold segments and waypoints, so its items are rebuilt; a fresh
    // track only needs a repaint.
    if (trackGiven)
        requestEditedTrackRedraw(true, true);
    else
        requestOverlayRedraw();
}

void TrackManager::stopTrackEditingMode()
{
    if (!mapView)
        return;
    if (editedOverlay && removeFromView(editedOverlay))
        requestOverlayRedraw();
    editedTrack.reset();
    editedOverlay.reset();
}

// Each polyline is built outside the lock and swapped in under a short lock per segment,
// overwriting slot i even if it held a marker. The waypoint step then truncates the list to
// segmentCount and appends fresh markers. For example, 2 segments and 3 waypoints end as 5 items.
void TrackManager::requestEditedTrackRedraw(bool redrawTrack, bool redrawWaypoints)
{
    if (!mapView || !editedTrack || !editedOverlay)
        return;
    const size_t segmentCount = editedTrack->segments.size();
    if (redrawTrack) {
        for (size_t i = 0; i < segmentCount; ++i) {
            auto polyline = makePolyline(*editedTrack->segments[i], editedTrackPaint);
            OverlayListLock locker(mapView);
            std::vector<std::shared_ptr<OverlayItem>>& items = editedOverlay->m_items;
            if (i < items.size())
                items[i] = polyline;
            else
                items.push_back(polyline);
        }
    }
    if (redrawWaypoints) {
        std::vector<std::shared_ptr<OverlayItem>> markers;
        markers.reserve(editedTrack->waypoints.size());
        for (const auto& waypoint : editedTrack->waypoints)
            markers.push_back(makeMarker(waypoint, editedWaypointIcon));
        OverlayListLock locker(mapView);
        std::vector<std::shared_ptr<OverlayItem>>& items = editedOverlay->m_items;
        if (items.size() > segmentCount)
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(segmentCount), items.end());
        items.insert(items.end(), markers.begin(), markers.end());
    }
    requestOverlayRedraw();
}

void TrackManager::requestEditedTrackRedrawLastTrackPointOnly(
    const MapCore::GeoPoint& point, int segmentIndex)
{
    // segmentIndex is used directly as the item position, which holds because polylines come
    // first, in segment order.
    if (!mapView || !editedOverlay || segmentIndex < 0)
        return;
    const auto append = [&point](std::vector<MapCore::GeoPoint>& points) { points.push_back(point); };
    // If that slot is missing or holds a marker, nothing changes and no redraw is requested.
    if (changeChain(editedItemAt<Polyline>(size_t(segmentIndex)), append))
        requestOverlayRedraw();
}

void TrackManager::requestEditedTrackRedrawDeleteTrackPointOnly(int pointIndex, int segmentIndex)
{
    if (!mapView || !editedTrack || !editedOverlay || segmentIndex < 0
        || size_t(segmentIndex) >= editedTrack->segments.size())
        return;
    // An out-of-range pointIndex leaves the points untouched. The chain is still marked for
    // recomputation and a redraw is still requested.
    const auto remove = [pointIndex](std::vector<MapCore::GeoPoint>& points) {
        if (pointIndex >= 0 && size_t(pointIndex) < points.size())
            points.erase(points.begin() + pointIndex);
    };
    if (changeChain(editedItemAt<Polyline>(size_t(segmentIndex)), remove))
        requestOverlayRedraw();
}

void TrackManager::editedTrackAddWaypointForDrawing(std::shared_ptr<TrackWayPoint> waypoint, bool redraw)
{
    if (!editedTrack || !editedOverlay || !waypoint)
        return;
    // The marker is appended after all existing items. With a null mapView, OverlayListLock locks
    // nothing.
    auto marker = makeMarker(waypoint, editedWaypointIcon);
    {
        OverlayListLock locker(mapView);
        editedOverlay->m_items.push_back(marker);
    }
    // The marker is found only if the waypoint is already in editedTrack->waypoints, since its
    // position is computed from that list.
    if (redraw)
        requestEditedTrackWaypointRedraw(waypoint.get());
}

void TrackManager::requestEditedTrackWaypointRedraw(TrackWayPoint* waypoint)
{
    if (!mapView || !editedTrack || !editedOverlay || editedTrack->waypoints.empty())
        return;
    const auto& waypoints = editedTrack->waypoints;
    const auto found = std::find_if(waypoints.begin(), waypoints.end(),
        [waypoint](const std::shared_ptr<TrackWayPoint>& candidate) { return candidate.get() == waypoint; });
    if (found == waypoints.end())
        return;
    // Markers follow the polylines in waypoint order; for example, with 2 segments, the waypoint
    // at index 1 is item 3.
    const size_t position = editedTrack->segments.size() + size_t(found - waypoints.begin());
    auto marker = editedItemAt<Marker>(position);
    if (!marker)
        return;
    const MapCore::GeoPoint checked(waypoint->latitude, waypoint->longitude);
    {
        // Coordinates and anchors are written under the marker's own lock, so code holding that
        // lock never sees half-updated values.
        CoreMutexLocker locker(marker->m_mutex);
        marker->m_latitude = checked.latitude;
        marker->m_longitude = checked.longitude;
        marker->m_bottomAnchor = true;
        marker->m_centerAnchor = false;
    }
    requestOverlayRedraw();
}

} // namespace MapTrack
