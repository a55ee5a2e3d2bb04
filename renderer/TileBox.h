#pragma once

#include "core/MapTypes.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace MapGenerator {

// The tile grown by a margin, in tile pixels: the rasteriser's test for the parts of a way
// that cannot reach into the tile.
struct TileBox {
    double left, top, right, bottom;

    // True when both ends lie beyond the same side.
    bool outside(const MapCore::Point& a, const MapCore::Point& b) const
    {
        return (a.x < left && b.x < left) || (a.x > right && b.x > right) || (a.y < top && b.y < top)
            || (a.y > bottom && b.y > bottom);
    }

    // False when the bounding box of the points of all blocks with two or more points lies
    // wholly beyond the box, or there are no such points. Coordinates that are NaN are
    // passed over.
    bool reachedBy(const std::vector<std::vector<MapCore::Point>>& blocks) const
    {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        double minX = infinity, minY = infinity, maxX = -infinity, maxY = -infinity;
        for (const auto& block : blocks) {
            if (block.size() < 2)
                continue;
            for (const MapCore::Point& p : block) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
        return minX <= right && maxX >= left && minY <= bottom && maxY >= top;
    }
};

} // namespace MapGenerator
