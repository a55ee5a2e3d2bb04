#pragma once

#include "graphics/AGGBitmap.h"
#include "mapview/ListOverlay.h"
#include "mapview/Marker.h"
#include "trackreader/GpsTrack.h"

#include <cstdint>
#include <map>
#include <memory>

namespace MapGenerator {

// The global waypoints (bookmarks) on the map: one marker each, standing on its waypoint,
// with the waypoint as its payload. Callers hold the overlay controller's lock and ask for
// a redraw afterwards.
class BookmarksOverlay final : public ListOverlay {
public:
    // Waypoints in the order they were made (their process-wide instance numbers).
    struct ByInstanceNumber {
        bool operator()(const std::shared_ptr<MapTrack::TrackWayPoint>& a,
            const std::shared_ptr<MapTrack::TrackWayPoint>& b) const
        {
            return a->instanceNumber < b->instanceNumber;
        }
    };

    // A marker at the waypoint (an invalid coordinate becomes 0), bottom-anchored, visible
    // as the waypoint is. A waypoint added again gets a new marker in place of its old one.
    void addBookmark(
        const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint, const std::shared_ptr<AGGBitmap>& bitmap);
    // Takes the waypoint's marker off the map; the other markers keep their order.
    void removeBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint);
    // Moves the waypoint's marker to the waypoint and shows or hides it as the waypoint is.
    void updateBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint);
    // The marker of the first waypoint (in instance order) with this database row, or null.
    std::shared_ptr<Marker> getBookmarkForDBRowId(int64_t rowId);

    std::map<std::shared_ptr<MapTrack::TrackWayPoint>, std::shared_ptr<Marker>, ByInstanceNumber> m_bookmarks;

private:
    void removeItem(const std::shared_ptr<Marker>& marker);
};

} // namespace MapGenerator
