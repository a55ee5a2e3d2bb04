#include "graphics/SimpleImageScaler.h"

#include "graphics/ImageLimits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void scaleNearest(const unsigned char* source, int sw, int sh, int bpp, unsigned char* destination, int dw, int dh)
{
    // 16.16 steps as the fixed-point scaler has always computed them (step + 1), kept in
    // 64 bits so that large products do not overflow; the clamp keeps enlargements of
    // very narrow sources inside the last column or row.
    const int64_t xStep = (static_cast<int64_t>(sw) * 65536) / dw + 1;
    const int64_t yStep = (static_cast<int64_t>(sh) * 65536) / dh + 1;
    const size_t pixelBytes = static_cast<size_t>(bpp);
    for (int y = 0; y < dh; ++y) {
        int64_t sy = (y * yStep) >> 16;
        if (sy > sh - 1)
            sy = sh - 1;
        const unsigned char* sourceRow = source + static_cast<size_t>(sy) * sw * pixelBytes;
        unsigned char* out = destination + static_cast<size_t>(y) * dw * pixelBytes;
        for (int x = 0; x < dw; ++x) {
            int64_t sx = (x * xStep) >> 16;
            if (sx > sw - 1)
                sx = sw - 1;
            std::memcpy(out + x * pixelBytes, sourceRow + static_cast<size_t>(sx) * pixelBytes, pixelBytes);
        }
    }
}

inline uint32_t readPixel(const unsigned char* pixels, size_t index)
{
    uint32_t value;
    std::memcpy(&value, pixels + index * 4, 4);
    return value;
}

void scaleBilinear(const unsigned char* source, int sw, int sh, unsigned char* destination, int dw, int dh)
{
    const float xRatio = static_cast<float>(sw - 1) / static_cast<float>(dw);
    const float yRatio = static_cast<float>(sh - 1) / static_cast<float>(dh);
    for (int y = 0; y < dh; ++y) {
        const float fy = static_cast<float>(y) * yRatio;
        int y0 = static_cast<int>(fy);
        const float dy = fy - static_cast<float>(y0);
        if (y0 > sh - 1)
            y0 = sh - 1;
        // A source one row high (or a float rounding onto the last row) has no row below:
        // the pixel's own row stands in for it.
        const int y1 = y0 + 1 < sh ? y0 + 1 : y0;
        for (int x = 0; x < dw; ++x) {
            const float fx = static_cast<float>(x) * xRatio;
            int x0 = static_cast<int>(fx);
            const float dx = fx - static_cast<float>(x0);
            if (x0 > sw - 1)
                x0 = sw - 1;
            const int x1 = x0 + 1 < sw ? x0 + 1 : x0;
            const uint32_t a = readPixel(source, static_cast<size_t>(y0) * sw + x0);
            const uint32_t b = readPixel(source, static_cast<size_t>(y0) * sw + x1);
            const uint32_t c = readPixel(source, static_cast<size_t>(y1) * sw + x0);
            const uint32_t d = readPixel(source, static_cast<size_t>(y1) * sw + x1);
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const float ca = static_cast<float>((a >> shift) & 0xFF);
                const float cb = static_cast<float>((b >> shift) & 0xFF);
                const float cc = static_cast<float>((c >> shift) & 0xFF);
                const float cd = static_cast<float>((d >> shift) & 0xFF);
                const float v = ca * (1 - dx) * (1 - dy) + cb * dx * (1 - dy) + cc * dy * (1 - dx) + cd * (dx * dy);
                result |= (static_cast<uint32_t>(v) & 0xFFu) << shift;
            }
            std::memcpy(destination + (static_cast<size_t>(y) * dw + x) * 4, &result, 4);
        }
    }
}

} // namespace

SimpleImageScaler::SimpleImageScaler(ScalingMode mode)
    : m_mode(mode)
{
}

unsigned char* SimpleImageScaler::scaleImage(unsigned char* source, int sourceWidth, int sourceHeight,
                                             int bytesPerPixel, int /*sourceRowBytes*/, int width, int height,
                                             unsigned char* destination)
{
    if (width == sourceWidth && height == sourceHeight)
        return source;
    if (!destination) {
        const size_t bytes = MapGenerator::imageByteSize(width, height, bytesPerPixel);
        // calloc(0) may or may not give a pointer; an empty destination is still a result.
        destination = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
        if (!destination)
            return nullptr;
    }
    if (width <= 0 || height <= 0)
        return destination;
    // An empty or missing source has nothing to sample; the destination stays as it was.
    if (!source || sourceWidth <= 0 || sourceHeight <= 0 || bytesPerPixel <= 0)
        return destination;
    // The bilinear path reads whole 32-bit pixels; a narrower layout would be read past
    // its end, so it is sampled by nearest neighbour instead.
    if (m_mode == 0 || bytesPerPixel != 4)
        scaleNearest(source, sourceWidth, sourceHeight, bytesPerPixel, destination, width, height);
    else
        scaleBilinear(source, sourceWidth, sourceHeight, destination, width, height);
    return destination;
}
