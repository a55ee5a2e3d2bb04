/*
 * Reads and writes JPEG through JpegCodecKit's libjpeg layer, converting between the codec's red,
 * green, blue, alpha order and the bitmap's order. Both loads pass their result to deliver.
 * deliver swaps red and blue in place, sets the output size, and either returns the decoder's
 * malloc buffer or copies it into the caller's buffer. Saving goes the other way: it converts
 * through encoderPixels and then compresses to the file.
 */
#include "graphics/JpgFileReader.h"

#include "graphics/AGGBitmap.h"
#include "graphics/EncoderPixels.h"
#include "graphics/ImageLimits.h"
#include "graphics/JpegCodecKit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns the decoder's RGBA buffer into the bitmap order and hands it over, or copies it
// into the caller's buffer and releases it.
unsigned char* deliver(unsigned char* decoded, int w, int h, int& width, int& height, unsigned char* buffer)
{
    if (!decoded)
        return nullptr;
    // A decode that reports no pixels still owns its buffer, so the buffer is freed before
    // failing.
    if (w <= 0 || h <= 0) {
        std::free(decoded);
        return nullptr;
    }
    const size_t bytes = MapGenerator::imageByteSize(w, h, 4);
    MapGenerator::AGGBitmap::swapRB(decoded, static_cast<int>(bytes), false);
    width = w;
    height = h;
    // Without a caller buffer, the decoder's malloc allocation becomes the result, which the
    // caller releases with free.
    if (!buffer)
        return decoded;
    std::memcpy(buffer, decoded, bytes);
    std::free(decoded);
    return buffer;
}

} // namespace

// Always false: no size is read without decoding.
bool JpgFileReader::getImageDimensions(const char*, int&, int&) { return false; }

unsigned char* JpgFileReader::loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                                int, int)
{
    int w = 0;
    int h = 0;
    unsigned char* decoded = JpegCodecKit::decompressFromFile(path, w, h);
    return deliver(decoded, w, h, width, height, buffer);
}

unsigned char* JpgFileReader::loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                                  unsigned char* buffer, int, int)
{
    int w = 0;
    int h = 0;
    unsigned char* decoded = JpegCodecKit::decompressFromMemory(data, size, w, h);
    return deliver(decoded, w, h, width, height, buffer);
}

bool JpgFileReader::saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                               const char*)
{
    const std::vector<unsigned char> rgba = MapGenerator::encoderPixels(pixels, width, height, false);
    if (!path || rgba.empty())
        return false;
    return JpegCodecKit::compressToFile(path, width, height, rgba.data(), quality);
}
