#pragma once

#include "core/MapTypes.h"
#include "rendertheme/RenderCallback.h"

#include <vector>

namespace MapRenderTheme {

// Base of the seven drawing instructions. No virtual destructor: builders hand out
// shared pointers to the concrete class, so the right destructor runs on the last release.
class RenderInstruction {
public:
    // Releases the paints and bitmap (calling their destroy first) and drops the text key.
    virtual void destroy() = 0;
    virtual void renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags) = 0;
    virtual void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) = 0;
    // Sets stroke widths to the theme's widths times the factor.
    virtual void scaleStrokeWidth(float factor) = 0;
    // Sets text sizes to the theme's sizes times the factor.
    virtual void scaleTextSize(float factor) = 0;

protected:
    RenderInstruction() = default;
    RenderInstruction(const RenderInstruction&) = default;
    RenderInstruction& operator=(const RenderInstruction&) = default;
    ~RenderInstruction() = default;
};

} // namespace MapRenderTheme
