#pragma once

#include "mapview/ListOverlay.h"
#include "trackreader/GpsTrack.h"

#include <cstdint>
#include <map>
#include <memory>

namespace MapGenerator {

class AGGBitmap;
class Marker;

// The global waypoints (bookmarks) shown on a map view: one marker per bookmark, standing
// on its position with the waypoint as its payload. It keeps waypoints, so it lives in the
// track library; the view knows it only by name and makes it through the track library's
// view operations. Every call is made under the overlay controller's lock, held by the
// caller.
class BookmarksOverlay final : public ListOverlay {
public:
    // By the waypoint's instance number: one marker per waypoint object.
    struct ByInstanceNumber {
        bool operator()(const std::shared_ptr<MapTrack::TrackWayPoint>& a,
            const std::shared_ptr<MapTrack::TrackWayPoint>& b) const
        {
            return a->instanceNumber < b->instanceNumber;
        }
    };

    // Appends a marker for the waypoint (an invalid coordinate becomes 0), shown as the
    // waypoint is visible. A waypoint that has a marker already keeps it, updated.
    void addBookmark(std::shared_ptr<MapTrack::TrackWayPoint> waypoint, std::shared_ptr<AGGBitmap> bitmap);
    // Removes the waypoint's marker; the other markers keep their order.
    void removeBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint);
    // Moves the waypoint's marker to its position and shows or hides it as it is visible.
    void updateBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint);
    // The marker of the first waypoint (by instance number) with this row id, or null.
    std::shared_ptr<Marker> getBookmarkForDBRowId(int64_t rowId) const;

    // Every marker here is also in the item list.
    std::map<std::shared_ptr<MapTrack::TrackWayPoint>, std::shared_ptr<Marker>, ByInstanceNumber> m_bookmarks;
};

} // namespace MapGenerator
