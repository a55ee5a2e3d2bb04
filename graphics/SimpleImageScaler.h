#pragma once

#include "graphics/ImageScalerInterface.h"

// Scales packed pixel buffers: nearest neighbour in 16.16 fixed point, or bilinear on
// whole 32-bit pixels. Stateless after construction; safe to call from several threads.
class SimpleImageScaler : public ImageScalerInterface {
public:
    // 0 nearest neighbour; any other value bilinear.
    using ScalingMode = int;

    explicit SimpleImageScaler(ScalingMode mode);

    unsigned char* scaleImage(unsigned char* source, int sourceWidth, int sourceHeight, int bytesPerPixel,
                              int sourceRowBytes, int width, int height, unsigned char* destination) override;

private:
    ScalingMode m_mode;
};
