#pragma once

#include "graphics/AGGBitmap.h"
#include "graphics/ImageLimits.h"

#include <cstdint>
#include <vector>

namespace MapGenerator {

// A copy of width × height bitmap pixels with red and blue exchanged, as the file encoders
// take them (alpha set to 255 when opaque); empty when the size is not positive or too large
// for the swap. The caller's pixels stay untouched.
inline std::vector<unsigned char> encoderPixels(const unsigned char* pixels, int width, int height, bool opaque)
{
    const size_t bytes = imageByteSize(width, height, 4);
    if (!pixels || bytes == 0 || bytes > static_cast<size_t>(INT32_MAX))
        return {};
    std::vector<unsigned char> copy(pixels, pixels + bytes);
    AGGBitmap::swapRB(copy.data(), static_cast<int>(bytes), opaque);
    return copy;
}

} // namespace MapGenerator
