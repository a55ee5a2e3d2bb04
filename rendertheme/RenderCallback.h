#pragma once

#include "rendertheme/Paint.h"

#include <memory>
#include <string>

namespace MapRenderTheme {

class Caption;
class LineSymbol;
class PathText;
class Symbol;

// Receives what a matched instruction wants drawn. Every call concerns the element being
// matched at the time; the receiver copies what it needs of the instruction during the
// call (the instruction objects live as long as the loaded theme).
class RenderCallback {
public:
    virtual ~RenderCallback() = default;

    virtual void renderArea(const std::shared_ptr<Paint>& fill, const std::shared_ptr<Paint>& stroke, int level) = 0;
    virtual void renderAreaCaption(const std::string& text, Caption* caption) = 0;
    virtual void renderAreaSymbol(Symbol* symbol) = 0;
    virtual void renderPointOfInterestCaption(const std::string& text, Caption* caption) = 0;
    virtual void renderPointOfInterestCircle(float radius, const std::shared_ptr<Paint>& fill,
                                             const std::shared_ptr<Paint>& stroke, int level) = 0;
    virtual void renderPointOfInterestSymbol(Symbol* symbol) = 0;
    virtual void renderWay(const std::shared_ptr<Paint>& stroke, int level) = 0;
    virtual void renderWaySymbol(LineSymbol* symbol) = 0;
    virtual void renderWayText(const std::string& text, PathText* pathText) = 0;
};

} // namespace MapRenderTheme
