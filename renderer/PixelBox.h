#pragma once

#include "core/MapSettings.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace MapGenerator {

// The edge of the tile being placed, in tile pixels, read afresh at each use.
inline double placementTileSize() { return static_cast<double>(MapCore::MapSettings::getTileSizeScaled()); }

// Removes the items the predicate names, keeping the order of the rest.
template <typename T, typename Predicate> void eraseWhere(std::vector<T>& items, Predicate predicate)
{
    items.erase(std::remove_if(items.begin(), items.end(), predicate), items.end());
}

// Truncates toward zero to a signed 32-bit integer, as placement rounds its boxes. Values
// outside that range give the lowest value (as the processor's own conversion does)
// instead of undefined behaviour; NaN too.
inline int truncateToInt(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<int>(v);
    return INT_MIN;
}

// A box of whole tile pixels with closed edges: boxes that touch overlap. The edges are
// 64-bit so that a margin added to a truncated coordinate cannot overflow.
struct PixelBox {
    long long left;
    long long top;
    long long right;
    long long bottom;

    bool overlaps(const PixelBox& other) const
    {
        return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
    }
};

} // namespace MapGenerator
