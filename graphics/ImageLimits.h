#pragma once

#include <cstddef>
#include <cstdint>

namespace MapGenerator {

// Limits on images that come from outside (files, tile servers, databases, themes).
// A side of 16384 pixels and 64 Mi pixels (256 MiB of 32-bit pixels) cover every tile,
// symbol and exported map the system handles; a header that claims more is refused before
// anything is allocated.
constexpr long long MAX_IMAGE_SIDE = 16384;
constexpr long long MAX_IMAGE_PIXELS = 64LL * 1024 * 1024;

// Whether an image of this size may be decoded or rendered: both sides at least 1 and
// within the limits above.
inline bool isAcceptableImageSize(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           width * height <= MAX_IMAGE_PIXELS;
}

// width × height × bytesPerPixel in size_t; 0 for a negative or zero dimension and for a
// product that does not fit.
inline size_t imageByteSize(long long width, long long height, long long bytesPerPixel)
{
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return 0;
    const unsigned long long w = static_cast<unsigned long long>(width);
    const unsigned long long h = static_cast<unsigned long long>(height);
    const unsigned long long b = static_cast<unsigned long long>(bytesPerPixel);
    if (w > SIZE_MAX / h || w * h > SIZE_MAX / b)
        return 0;
    return static_cast<size_t>(w * h * b);
}

} // namespace MapGenerator
