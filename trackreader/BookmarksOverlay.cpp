/*
 * Keeps one map marker per waypoint: m_bookmarks maps each waypoint, ordered by its instance
 * number, to its marker, and the same marker also sits in the overlay's item list m_items. Adding
 * first drops any marker the waypoint already has from both, so the two stay one to one. Removal
 * and update find the marker through the map, and removeItem takes it out of the list by pointer.
 */
#include "trackreader/BookmarksOverlay.h"

#include "core/CoreMutex.h"

#include <algorithm>

namespace MapGenerator {

void BookmarksOverlay::addBookmark(
    const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint, const std::shared_ptr<AGGBitmap>& bitmap)
{
    if (!waypoint)
        return;
    // The constructor turns a coordinate that is NaN or out of range into 0.
    const MapCore::GeoPoint position(waypoint->latitude, waypoint->longitude);
    auto marker = std::make_shared<Marker>(position, bitmap);
    // The marker carries the waypoint as its payload, which a dynamic_cast turns back into the
    // waypoint.
    marker->m_payload = waypoint;
    marker->m_centerAnchor = false;
    marker->m_bottomAnchor = true;
    marker->m_visible = waypoint->visible;

    // A second marker for the same waypoint could never be taken off the map again.
    auto present = m_bookmarks.find(waypoint);
    if (present != m_bookmarks.end()) {
        removeItem(present->second);
        m_bookmarks.erase(present);
    }
    m_items.push_back(marker);
    m_bookmarks.emplace(waypoint, marker);
}

void BookmarksOverlay::removeBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint)
{
    if (!waypoint)
        return;
    auto present = m_bookmarks.find(waypoint);
    if (present == m_bookmarks.end())
        return;
    removeItem(present->second);
    m_bookmarks.erase(present);
}

void BookmarksOverlay::updateBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint)
{
    if (!waypoint)
        return;
    auto present = m_bookmarks.find(waypoint);
    if (present == m_bookmarks.end())
        return;
    const MapCore::GeoPoint position(waypoint->latitude, waypoint->longitude);
    // The marker moves to the clamped coordinates a new marker would get; the marker object and
    // its place in m_items stay.
    present->second->setPosition(position.latitude, position.longitude);
    present->second->m_visible = waypoint->visible;
}

std::shared_ptr<Marker> BookmarksOverlay::getBookmarkForDBRowId(int64_t rowId)
{
    for (const auto& entry : m_bookmarks) {
        if (entry.first->dbRowId == rowId)
            return entry.second;
    }
    return nullptr;
}

void BookmarksOverlay::removeItem(const std::shared_ptr<Marker>& marker)
{
    const auto item
        = std::find(m_items.begin(), m_items.end(), std::static_pointer_cast<OverlayItem>(marker));
    if (item != m_items.end())
        m_items.erase(item);
}

} // namespace MapGenerator
