#pragma once

#include "graphics/ImageFormatInterface.h"

// JPEG through our libjpeg layer, for an embedding without Qt's image classes. The
// requested size and the format text are ignored. Stateless.
class JpgFileReader : public ImageFormatInterface {
public:
    JpgFileReader() = default;

    bool getImageDimensions(const char* path, int& width, int& height) override;
    unsigned char* loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                     int requestedWidth, int requestedHeight) override;
    unsigned char* loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                       unsigned char* buffer, int requestedWidth, int requestedHeight) override;
    bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                    const char* format) override;
};
