#pragma once

// A small layer over libjpeg with the few calls the JPEG codec needs: decode a file or a
// memory block to 4-component pixels, encode 4-component pixels to a file.
namespace JpegCodecKit {

// Decodes to red, green, blue, alpha bytes (alpha 255) in a buffer from malloc, released
// by the caller with free. Null on any error, including an image above the decoding
// limits; libjpeg's warnings (such as a truncated body) do not fail the decode.
unsigned char* decompressFromFile(const char* path, int& width, int& height);
unsigned char* decompressFromMemory(const unsigned char* data, int size, int& width, int& height);

// Writes red, green, blue, alpha pixels (alpha dropped) as a baseline JPEG with 2 × 2
// chroma subsampling, in one pass, into a file beside the path that takes its place only
// once whole (FileSystemUtils::Replaced::UserFile). True on success.
bool compressToFile(const char* path, int width, int height, const unsigned char* rgba, int quality);

} // namespace JpegCodecKit
