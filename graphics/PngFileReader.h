#pragma once

#include "graphics/ImageFormatInterface.h"

// PNG through LodePNG, for an embedding without Qt's image classes. The requested size is
// ignored; files written are fully opaque. Stateless.
class PngFileReader : public ImageFormatInterface {
public:
    PngFileReader() = default;

    bool getImageDimensions(const char* path, int& width, int& height) override;
    unsigned char* loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                     int requestedWidth, int requestedHeight) override;
    unsigned char* loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                       unsigned char* buffer, int requestedWidth, int requestedHeight) override;
    bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                    const char* format) override;
    bool saveToMemory(unsigned char* pixels, int width, int height, int quality, const char* format,
                      std::vector<unsigned char>& bytes) override;
};
