#pragma once

#include "core/MapTypes.h"
#include "renderer/Rect.h"
#include "rendertheme/Bitmap.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <string>
#include <vector>

namespace MapGenerator {

class PointTextContainer;

// One recorded item for one tile: where it lies in that tile's pixels (a label's left edge
// and reference line, a symbol's top-left corner) and its description, which all tiles it
// was recorded for share.
template <typename T> class Dependency {
public:
    Dependency(const MapCore::Point& point, T value)
        : point(point)
        , value(std::move(value))
    {
    }

    MapCore::Point point;
    T value;
};

// A label recorded for the neighbours of the tile that drew it.
class DependencyText {
public:
    DependencyText(const PointTextContainer& label, const MapCore::Tile& tile);

    // The label's own boundary object.
    std::shared_ptr<Rect<double>> boundary;
    std::shared_ptr<MapRenderTheme::Paint> haloPaint;
    std::shared_ptr<MapRenderTheme::Paint> textPaint;
    std::string text;
    // The tile that recorded it first, then each tile it was recorded for.
    std::vector<MapCore::Tile> tiles;
    bool forceDraw;
    int priority;
    std::shared_ptr<MapRenderTheme::Paint> backgroundFill;
    std::shared_ptr<MapRenderTheme::Paint> backgroundStroke;
    float backgroundOver;
    float backgroundRounded;
    float backgroundExtent;
};

// A symbol recorded for the neighbours of the tile that drew it.
class DependencySymbol {
public:
    DependencySymbol(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap, bool forceDraw, int priority,
        const MapCore::Tile& tile)
        : bitmap(bitmap)
        , forceDraw(forceDraw)
        , priority(priority)
        , tiles { tile }
    {
    }

    std::shared_ptr<MapRenderTheme::Bitmap> bitmap;
    bool forceDraw;
    int priority;
    std::vector<MapCore::Tile> tiles;
};

// One tile's record: whether it has been drawn, and what other tiles (and the tile itself)
// asked it to draw.
class DependencyOnTile {
public:
    bool drawn = false;
    std::vector<std::shared_ptr<Dependency<std::shared_ptr<DependencyText>>>> labels;
    std::vector<std::shared_ptr<Dependency<std::shared_ptr<DependencySymbol>>>> symbols;
};

} // namespace MapGenerator
