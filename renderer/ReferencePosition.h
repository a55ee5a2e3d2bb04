#pragma once

#include "renderer/SymbolContainer.h"

#include <memory>

namespace MapGenerator {

// One candidate position of a point label during placement.
class ReferencePosition {
public:
    ReferencePosition(double x, double y, int labelIndex, float width, float height,
        std::shared_ptr<SymbolContainer> symbol)
        : height(height)
        , labelIndex(labelIndex)
        , symbol(std::move(symbol))
        , width(width)
        , x(x)
        , y(y)
    {
    }

    float height;
    // Index of the label in the list being placed.
    int labelIndex;
    std::shared_ptr<SymbolContainer> symbol;
    float width;
    // Left edge of the text.
    double x;
    // The label's reference line: placement treats it as the bottom of the label's box.
    double y;
};

} // namespace MapGenerator
