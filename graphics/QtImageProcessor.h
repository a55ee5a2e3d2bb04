#pragma once

#include "graphics/ImageFormatInterface.h"

class QImage;
class QImageReader;

// PNG and JPEG (and whatever else Qt's image readers know, chosen by content) through
// QImage. Stateless; safe to call from several threads.
class QtImageProcessor : public ImageFormatInterface {
public:
    QtImageProcessor() = default;

    // Always false: the size is known only after decoding.
    bool getImageDimensions(const char* path, int& width, int& height) override;
    unsigned char* loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                     int requestedWidth, int requestedHeight) override;
    unsigned char* loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                       unsigned char* buffer, int requestedWidth, int requestedHeight) override;
    // The format text ("png", "jpg") picks the writer; quality as QImage::save takes it.
    bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                    const char* format) override;
    bool saveToMemory(unsigned char* pixels, int width, int height, int quality, const char* format,
                      std::vector<unsigned char>& bytes) override;

    // Copies an image into `buffer` (or a new calloc buffer) as packed 32-bit ARGB rows, the
    // bitmap layout on little-endian machines; sets width and height. Null for a null image.
    static unsigned char* copyImagePixels(const QImage& image, int& width, int& height, unsigned char* buffer);

private:
    static unsigned char* readImage(QImageReader& reader, int& width, int& height, unsigned char* buffer,
                                    int requestedWidth, int requestedHeight);
};
