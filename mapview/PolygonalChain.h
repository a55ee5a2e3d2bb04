#pragma once

#include "core/MapTypes.h"
#include "graphics/AGGMutex.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace MapGenerator {

// The geographic points of a line or ring, with a cache of the points kept for drawing in
// map pixels. The cache is rebuilt when the point count or the zoom level changes or the
// owner asks for it; otherwise drawing only subtracts the origin.
//
// Owners append or remove points under m_mutex and then set m_recompute.
class PolygonalChain {
public:
    explicit PolygonalChain(const std::vector<MapCore::GeoPoint>& points);
    PolygonalChain(const PolygonalChain&) = delete;
    PolygonalChain& operator=(const PolygonalChain&) = delete;

    // Appends the canvas coordinates (x, y, x, y, ...) of the kept points to output: the
    // first point and then each point at least distance kilometres from the point kept
    // before it. closed repeats the first point at the end when the chain is not closed
    // already. False, with output unchanged, for fewer than two points.
    bool draw(
        uint8_t zoom, const MapCore::Point& origin, bool closed, std::vector<float>& output, float distance);
    // At least two points, the first equal to the last.
    bool isClosed();

    // Map pixels (x, y, ...) of the kept points. Doubles: beyond zoom 16 the map is wider
    // than a float counts in whole pixels, and tracks would jump by several pixels.
    std::vector<double> m_cachedPixels;
    uint8_t m_cacheZoom = 0;
    int32_t m_cachePointCount = 0;
    std::atomic<bool> m_recompute { false };
    AGGMutex m_mutex;
    std::vector<MapCore::GeoPoint> m_points;

private:
    bool isClosedLocked() const;
    void rebuildCache(uint8_t zoom, float distance);
};

} // namespace MapGenerator
