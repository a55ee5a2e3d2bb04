/*
 * Reads and writes PNG through LodePNG. Both loads end in decodePng, which first checks the
 * header's size against the image limits. It then decodes to eight-bit red, green, blue, alpha,
 * swaps red and blue into the bitmap order, and copies into the caller's buffer or a new calloc
 * buffer. Saving converts through encoderPixels, encodes in memory with saveToMemory, and writes
 * the bytes with FileSystemUtils::writeFile.
 */
#include "graphics/PngFileReader.h"

#include "core/FileSystemUtils.h"
#include "graphics/AGGBitmap.h"
#include "graphics/EncoderPixels.h"
#include "graphics/ImageLimits.h"

#include <lodepng.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Decodes after reading the header: LodePNG would otherwise allocate whatever size the
// header claims before it finds out that the data is missing.
unsigned char* decodePng(const unsigned char* data, size_t size, int& width, int& height, unsigned char* buffer)
{
    if (!data || size == 0)
        return nullptr;
    unsigned w = 0;
    unsigned h = 0;
    {
        LodePNGState state;
        lodepng_state_init(&state);
        const unsigned error = lodepng_inspect(&w, &h, &state, data, size);
        lodepng_state_cleanup(&state);
        if (error || !MapGenerator::isAcceptableImageSize(w, h))
            return nullptr;
    }
    std::vector<unsigned char> pixels;
    unsigned dw = 0;
    unsigned dh = 0;
    // The decode must match the inspected header. A mismatch or an empty image fails, rather than
    // copying pixels sized by a different width or height.
    if (lodepng::decode(pixels, dw, dh, data, size, LCT_RGBA, 8) != 0 || dw == 0 || dh == 0 || dw != w ||
        dh != h)
        return nullptr;
    const size_t bytes = MapGenerator::imageByteSize(dw, dh, 4);
    // A short pixel vector would be read past its end by the red-blue swap and the copy.
    if (pixels.size() < bytes)
        return nullptr;
    MapGenerator::AGGBitmap::swapRB(pixels.data(), static_cast<int>(bytes), false);
    if (!buffer) {
        // A caller's buffer is taken as holding width × height × 4 bytes; for 3 × 2 pixels that is
        // 24.
        buffer = static_cast<unsigned char*>(std::calloc(bytes, 1));
        if (!buffer)
            return nullptr;
    }
    std::memcpy(buffer, pixels.data(), bytes);
    // Width and height are set only on success, so a failed load leaves the caller's values
    // untouched.
    width = static_cast<int>(dw);
    height = static_cast<int>(dh);
    return buffer;
}

} // namespace

bool PngFileReader::getImageDimensions(const char*, int&, int&) { return false; }

unsigned char* PngFileReader::loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                                int, int)
{
    if (!path)
        return nullptr;
    std::vector<unsigned char> file;
    if (lodepng::load_file(file, path) != 0)
        return nullptr;
    return decodePng(file.data(), file.size(), width, height, buffer);
}

unsigned char* PngFileReader::loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                                  unsigned char* buffer, int, int)
{
    if (!data || size <= 0)
        return nullptr;
    return decodePng(data, static_cast<size_t>(size), width, height, buffer);
}

bool PngFileReader::saveToMemory(unsigned char* pixels, int width, int height, int, const char*,
                                 std::vector<unsigned char>& bytes)
{
    // Cleared first, so a call that fails before encoding leaves the vector empty rather than
    // holding an earlier call's bytes.
    bytes.clear();
    const std::vector<unsigned char> rgba = MapGenerator::encoderPixels(pixels, width, height, true);
    if (rgba.empty())
        return false;
    return lodepng::encode(bytes, rgba.data(), static_cast<unsigned>(width), static_cast<unsigned>(height), LCT_RGBA,
                           8) == 0;
}

bool PngFileReader::saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                               const char* format)
{
    // Written by us rather than by the codec's own file helper, which takes a failed write
    // (a full disk) for a success.
    std::vector<unsigned char> png;
    return path && saveToMemory(pixels, width, height, quality, format, png)
        && FileSystemUtils::writeFile(path, png.data(), png.size());
}
