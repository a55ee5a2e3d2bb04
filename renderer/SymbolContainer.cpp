/*
 * Four constructors, each handing its values to init, which fills every field, so a container is
 * complete whatever way it was built. Point symbols are never centred or rotated. Line symbols are
 * never forced and get priority -1.
 */
#include "renderer/SymbolContainer.h"

#include "rendertheme/SymbolInstructions.h"

#include <utility>

namespace MapGenerator {

SymbolContainer::SymbolContainer(MapRenderTheme::Symbol* symbol, const MapCore::Point& point)
{
    // The theme symbol keeps its own forceDraw and priority. The bitmap's top-left corner sits on
    // the point.
    init(symbol->bitmap, point, false, 0.0f, symbol->forceDraw, symbol->priority);
}

SymbolContainer::SymbolContainer(
    MapRenderTheme::LineSymbol* lineSymbol, const MapCore::Point& point, float rotation)
{
    // With priority -1, SymbolContainerComparator (highest first) sorts a line symbol after every
    // symbol of priority 0 or more.
    init(lineSymbol->bitmap, point, lineSymbol->alignCenter, rotation, false, -1);
}

SymbolContainer::SymbolContainer(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap,
    const MapCore::Point& point, bool forceDraw, int priority)
{
    init(bitmap, point, false, 0.0f, forceDraw, priority);
}

SymbolContainer::SymbolContainer(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap,
    const MapCore::Point& point, bool alignCenter, float rotation, bool forceDraw, int priority)
{
    init(bitmap, point, alignCenter, rotation, forceDraw, priority);
}

void SymbolContainer::init(std::shared_ptr<MapRenderTheme::Bitmap> bitmap, const MapCore::Point& point,
    bool alignCenter, float rotation, bool forceDraw, int priority)
{
    // The bitmap arrives by value, so moving it hands over the caller's reference without another
    // count change.
    this->bitmap = std::move(bitmap);
    this->x = point.x;
    this->y = point.y;
    this->alignCenter = alignCenter;
    this->rotation = rotation;
    this->forceDraw = forceDraw;
    this->priority = priority;
}

} // namespace MapGenerator
