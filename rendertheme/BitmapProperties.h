#pragma once

#include "rendertheme/RenderDefs.h"

#include <string>
#include <vector>

namespace MapRenderTheme {

// What a theme asks of a symbol or pattern bitmap. One record is shared by the builder,
// the finished instruction and the decoded bitmap.
class BitmapProperties {
public:
    // The theme's source reference; replaced by the resolved path when the bitmap is made.
    std::string src;
    // Values of "scale-icon-size"; kept, read by nothing.
    std::vector<float> scaleIconSize;
    // Size factor of the DEFAULT scaling mode.
    float scale = 1.0f;
    // Pixels in the SIZE mode, per cent of the image size in the PERCENT mode.
    float width = 0;
    float height = 0;
    // Set by the graphic adapter when it decodes the source as SVG.
    bool svg = false;
    RenderDefs::Scaling scaling = RenderDefs::Scaling::DEFAULT;
};

} // namespace MapRenderTheme
