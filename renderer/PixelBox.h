#pragma once

#include <climits>

namespace MapGenerator {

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
