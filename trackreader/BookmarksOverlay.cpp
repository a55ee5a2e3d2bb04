#include "trackreader/BookmarksOverlay.h"

#include "mapview/Marker.h"

#include <algorithm>

namespace MapGenerator {

namespace {

// A coordinate no map can show is drawn at 0.
double latitudeOrZero(double latitude)
{
    return latitude >= -90 && latitude <= 90 ? latitude : 0;
}

double longitudeOrZero(double longitude)
{
    return longitude >= -180 && longitude <= 180 ? longitude : 0;
}

} // namespace

void BookmarksOverlay::addBookmark(
    std::shared_ptr<MapTrack::TrackWayPoint> waypoint, std::shared_ptr<AGGBitmap> bitmap)
{
    if (!waypoint)
        return;
    if (m_bookmarks.count(waypoint)) {
        updateBookmark(waypoint);
        return;
    }
    auto marker = std::make_shared<Marker>(
        MapCore::GeoPoint(latitudeOrZero(waypoint->latitude), longitudeOrZero(waypoint->longitude)),
        std::move(bitmap));
    marker->m_payload = waypoint;
    marker->m_centerAnchor = false;
    marker->m_bottomAnchor = true;
    marker->m_visible = waypoint->visible;
    m_items.push_back(marker);
    m_bookmarks.emplace(std::move(waypoint), std::move(marker));
}

void BookmarksOverlay::removeBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint)
{
    const auto held = waypoint ? m_bookmarks.find(waypoint) : m_bookmarks.end();
    if (held == m_bookmarks.end())
        return;
    const auto item = std::find(m_items.begin(), m_items.end(), held->second);
    if (item != m_items.end())
        m_items.erase(item);
    m_bookmarks.erase(held);
}

void BookmarksOverlay::updateBookmark(const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint)
{
    const auto held = waypoint ? m_bookmarks.find(waypoint) : m_bookmarks.end();
    if (held == m_bookmarks.end())
        return;
    held->second->setPosition(latitudeOrZero(waypoint->latitude), longitudeOrZero(waypoint->longitude));
    held->second->m_visible = waypoint->visible;
}

std::shared_ptr<Marker> BookmarksOverlay::getBookmarkForDBRowId(int64_t rowId) const
{
    for (const auto& [waypoint, marker] : m_bookmarks) {
        if (waypoint->dbRowId == rowId)
            return marker;
    }
    return nullptr;
}

} // namespace MapGenerator
