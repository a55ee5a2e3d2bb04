#include "mapview/PolygonalChain.h"

#include "core/CoordinatesUtil.h"
#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/OverlayItem.h"

namespace MapGenerator {

PolygonalChain::PolygonalChain(const std::vector<MapCore::GeoPoint>& points)
    : m_points(points)
{
}

bool PolygonalChain::isClosed()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return isClosedLocked();
}

bool PolygonalChain::isClosedLocked() const
{
    return m_points.size() >= 2 && m_points.front() == m_points.back();
}

void PolygonalChain::rebuildCache(uint8_t zoom, float distance)
{
    m_cachedPixels.clear();
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // s sums the distances from the last kept point to each point visited since, so a
    // wiggle does not count as progress along the line.
    double sum = 0;
    const MapCore::GeoPoint* lastKept = nullptr;
    for (const MapCore::GeoPoint& point : m_points) {
        if (lastKept) {
            sum += MapCore::CoordinatesUtil::getHaversineDistanceKM(
                lastKept->latitude, lastKept->longitude, point.latitude, point.longitude);
            if (sum < distance)
                continue;
        }
        lastKept = &point;
        sum = 0;
        m_cachedPixels.push_back(
            MapCore::MercatorProjection::longitudeToPixelX(point.longitude, zoom, tileSize));
        m_cachedPixels.push_back(
            MapCore::MercatorProjection::latitudeToPixelY(point.latitude, zoom, tileSize));
    }
    m_cacheZoom = zoom;
    m_cachePointCount = static_cast<int32_t>(m_points.size());
}

bool PolygonalChain::draw(
    uint8_t zoom, const MapCore::Point& origin, bool closed, std::vector<float>& output, float distance)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    if (m_points.size() < 2)
        return false;
    const bool recompute = m_recompute.exchange(false);
    if (recompute || m_cacheZoom != zoom || m_cachePointCount != static_cast<int32_t>(m_points.size()))
        rebuildCache(zoom, distance);

    const size_t first = output.size();
    output.reserve(first + m_cachedPixels.size() + 2);
    for (size_t i = 0; i + 1 < m_cachedPixels.size(); i += 2) {
        output.push_back(static_cast<float>(m_cachedPixels[i] - origin.x));
        output.push_back(static_cast<float>(m_cachedPixels[i + 1] - origin.y));
    }
    // Closing a ring that is not closed yet is part of the output only: the cache stays the
    // same for open and closed drawing.
    if (closed && !isClosedLocked()) {
        output.push_back(output[first]);
        output.push_back(output[first + 1]);
    }
    return true;
}

} // namespace MapGenerator
