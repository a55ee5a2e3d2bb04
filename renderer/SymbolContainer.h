#pragma once

#include "core/MapTypes.h"
#include "rendertheme/Bitmap.h"

#include <memory>

namespace MapRenderTheme {
class LineSymbol;
class Symbol;
}

namespace MapGenerator {

// A symbol bitmap at a point of the tile (tile pixels).
class SymbolContainer {
public:
    // A point or area symbol with its bitmap's top-left corner at the point.
    SymbolContainer(MapRenderTheme::Symbol* symbol, const MapCore::Point& point);
    // A line symbol's bitmap on a way, rotated by the angle (degrees).
    SymbolContainer(MapRenderTheme::LineSymbol* lineSymbol, const MapCore::Point& point, float rotation);
    // A symbol that the dependency cache rebuilds from its record: the bitmap's top-left
    // corner at the point, unrotated.
    SymbolContainer(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap, const MapCore::Point& point,
        bool forceDraw, int priority);
    // Every field given.
    SymbolContainer(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap, const MapCore::Point& point,
        bool alignCenter, float rotation, bool forceDraw, int priority);

    void init(std::shared_ptr<MapRenderTheme::Bitmap> bitmap, const MapCore::Point& point, bool alignCenter,
        float rotation, bool forceDraw, int priority);

    // Highest priority first.
    static bool SymbolContainerComparator(
        const std::shared_ptr<SymbolContainer>& a, const std::shared_ptr<SymbolContainer>& b)
    {
        return a->priority > b->priority;
    }

    // Bitmap size in pixels; 0 without a bitmap.
    int bitmapWidth() const { return bitmap ? bitmap->getWidth() : 0; }
    int bitmapHeight() const { return bitmap ? bitmap->getHeight() : 0; }

    // Centred on the point instead of with the top-left corner there.
    bool alignCenter = false;
    double x = 0;
    double y = 0;
    // Degrees.
    float rotation = 0;
    std::shared_ptr<MapRenderTheme::Bitmap> bitmap;
    bool forceDraw = false;
    int priority = 0;
};

} // namespace MapGenerator
