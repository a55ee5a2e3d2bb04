#pragma once

#include "core/MapTypes.h"
#include "renderer/SymbolContainer.h"
#include "renderer/WayTextContainer.h"
#include "rendertheme/Bitmap.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {
class LineSymbol;
class PathText;
}

namespace MapGenerator {

// Lays a line symbol's bitmaps and a path text's names along the first coordinate block of
// a way (tile pixels). Stateless.
class WayDecorator {
public:
    static void renderSymbol(MapRenderTheme::LineSymbol* lineSymbol,
        std::vector<std::vector<MapCore::Point>>& coordinates,
        std::vector<std::shared_ptr<SymbolContainer>>& waySymbols);
    static void renderText(const std::string& text, MapRenderTheme::PathText* pathText,
        std::vector<std::vector<MapCore::Point>>& coordinates,
        std::vector<std::shared_ptr<WayTextContainer>>& wayNames);

    // Appends the symbols that a line symbol (its bitmap, align-center, repeat and repeat
    // gap in pixels) strings along the way: 30 pixels (times the map scale factor) into it,
    // then every repeat gap (200 scaled pixels without one), never closer than 30 scaled
    // pixels to a segment's end; what is still owed at a segment's end carries into the next.
    static void renderSymbol(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap, bool alignCenter,
        bool repeat, float repeatGap, std::vector<std::vector<MapCore::Point>>& coordinates,
        std::vector<std::shared_ptr<SymbolContainer>>& waySymbols);

    // Appends the way names that a path text (its fill and stroke paints, either may be null)
    // writes along the way: one on every segment longer than the text plus 10 scaled pixels,
    // with at least 500 scaled pixels of way after a named segment before the next candidate.
    static void renderText(const std::string& text, MapRenderTheme::Paint* fill,
        MapRenderTheme::Paint* stroke, std::vector<std::vector<MapCore::Point>>& coordinates,
        std::vector<std::shared_ptr<WayTextContainer>>& wayNames);
};

} // namespace MapGenerator
