#pragma once

// Pixel probes for rendered tiles: colours, coverage and text extents, read from bitmaps
// whose bytes are blue, green, red, alpha.

#include "graphics/AGGBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace RenderProbes {

// RGBA, red in the high byte, as the theme writes colours.
inline uint32_t pixel(MapGenerator::AGGBitmap& bitmap, int x, int y)
{
    const unsigned char* p = bitmap.getPixels() + (static_cast<size_t>(y) * bitmap.getWidth() + x) * 4;
    return (uint32_t(p[2]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8) | p[3];
}

// True when every channel is within the tolerance.
inline bool near(uint32_t a, uint32_t b, int tolerance = 8)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

// How far a pixel has moved from the background toward a colour, 0 to 1, taken on the
// channel where the two differ most.
inline double coverage(uint32_t pixelColour, uint32_t background, uint32_t colour)
{
    int best = 0;
    double value = 0;
    for (int shift = 8; shift < 32; shift += 8) {
        const int b = static_cast<int>((background >> shift) & 0xFF);
        const int c = static_cast<int>((colour >> shift) & 0xFF);
        const int p = static_cast<int>((pixelColour >> shift) & 0xFF);
        if (std::abs(c - b) > best) {
            best = std::abs(c - b);
            value = double(p - b) / double(c - b);
        }
    }
    return value;
}

struct Extent {
    int count = 0;
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    double sumX = 0;
    double sumY = 0;
    double centreX() const { return count ? sumX / count : -1; }
    double centreY() const { return count ? sumY / count : -1; }
};

// The pixels that satisfy the predicate: how many, their bounding box and their centre.
inline Extent extentOf(MapGenerator::AGGBitmap& bitmap, const std::function<bool(uint32_t)>& matches)
{
    Extent e;
    for (int y = 0; y < bitmap.getHeight(); ++y) {
        for (int x = 0; x < bitmap.getWidth(); ++x) {
            if (!matches(pixel(bitmap, x, y)))
                continue;
            ++e.count;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            e.sumX += x;
            e.sumY += y;
        }
    }
    return e;
}

} // namespace RenderProbes
