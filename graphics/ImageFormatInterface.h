#pragma once

#include <vector>

// An image codec. Pixel buffers are rows top to bottom without gaps, 4 bytes per pixel in
// the order blue, green, red, alpha (straight alpha). A buffer the codec allocates comes
// from malloc or calloc; the caller releases it with free.
//
// No virtual destructor: installed codecs are held in shared pointers created from the
// concrete type, which release them through the right destructor.
class ImageFormatInterface {
public:
    // The image's own size; false when the codec cannot tell without decoding.
    virtual bool getImageDimensions(const char* path, int& width, int& height) = 0;
    // Decodes the file into `buffer` when one is given (it must hold the delivered size),
    // else into a new buffer; sets width and height to the size delivered; null on failure.
    // A requested width or height below 1 asks for the image's own size.
    virtual unsigned char* loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                             int requestedWidth, int requestedHeight) = 0;
    // The same for encoded bytes in memory.
    virtual unsigned char* loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                               unsigned char* buffer, int requestedWidth, int requestedHeight) = 0;
    // Encodes and writes the pixels; true on success.
    virtual bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                            const char* format) = 0;
    // Encodes the pixels as saveToFile would write them into `bytes`, replacing what it held;
    // true on success. A codec that writes only files answers false.
    virtual bool saveToMemory(unsigned char* /*pixels*/, int /*width*/, int /*height*/, int /*quality*/,
                              const char* /*format*/, std::vector<unsigned char>& /*bytes*/)
    {
        return false;
    }

protected:
    ImageFormatInterface() = default;
    ImageFormatInterface(const ImageFormatInterface&) = default;
    ImageFormatInterface& operator=(const ImageFormatInterface&) = default;
    ~ImageFormatInterface() = default;
};
