#pragma once

// The image scaler. Source rows are packed (sourceWidth × bytesPerPixel bytes); the row
// length argument is part of the interface but the scaler does not consult it.
class ImageScalerInterface {
public:
    // Returns the scaled pixels: the source itself when the sizes are equal, otherwise the
    // destination, allocated with calloc when none is given (null when that fails).
    virtual unsigned char* scaleImage(unsigned char* source, int sourceWidth, int sourceHeight, int bytesPerPixel,
                                      int sourceRowBytes, int width, int height, unsigned char* destination) = 0;

protected:
    ImageScalerInterface() = default;
    ImageScalerInterface(const ImageScalerInterface&) = default;
    ImageScalerInterface& operator=(const ImageScalerInterface&) = default;
    ~ImageScalerInterface() = default;
};
