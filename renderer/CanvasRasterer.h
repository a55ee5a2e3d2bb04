#pragma once

#include "core/MapTypes.h"
#include "renderer/PointTextContainer.h"
#include "renderer/ShapeContainer.h"
#include "renderer/SymbolContainer.h"
#include "renderer/WayTextContainer.h"

#include <memory>
#include <string>
#include <vector>

namespace MapGenerator {

class AGGBitmap;
class AGGPaint;

// Draws the collected content of one vector tile onto its bitmap, in tile pixels. Every
// list is drawn from its last entry to its first: the lists arrive sorted by descending
// priority, so the most important item is drawn last and ends up on top.
//
// The four static paints are shared by every rasteriser of the process, so only one tile
// may be rasterised at a time (the one tile worker of the map view).
class CanvasRasterer {
public:
    using WayLists = std::vector<std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>>;

    static std::shared_ptr<AGGPaint> PAINT_BITMAP_FILTER;
    static std::shared_ptr<AGGPaint> PAINT_TILE_COORDINATES;
    static std::shared_ptr<AGGPaint> PAINT_TILE_COORDINATES_STROKE;
    static std::shared_ptr<AGGPaint> PAINT_TILE_FRAME;
    // The four tile edges as (x1, y1, x2, y2), for the scaled tile size of the first
    // rasteriser of the process.
    static std::vector<float> TILE_FRAME;

    CanvasRasterer();
    virtual ~CanvasRasterer() = default;
    CanvasRasterer(const CanvasRasterer&) = delete;
    CanvasRasterer& operator=(const CanvasRasterer&) = delete;

    static void configurePaints();

    // False for a bitmap without 4-byte pixels, the one layout the drawing contexts write:
    // the rasteriser then draws nothing until it is given a canvas.
    bool setCanvasBitmap(const std::shared_ptr<AGGBitmap>& bitmap);
    // Clears the whole bitmap to an RGBA colour (red in the high byte).
    void fill(int color);
    void drawWays(WayLists& ways);
    // Virtual so that a check can see what a tile draws where.
    virtual void drawSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    virtual void drawWayNames(std::vector<std::shared_ptr<WayTextContainer>>& wayNames);
    virtual void drawNodes(std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void drawTileFrame();
    void drawTileCoordinates(MapCore::Tile& tile);
    static void drawTileCoordinate(const std::string& text, int y);

    std::shared_ptr<AGGBitmap> canvasBitmap;

private:
    void drawShape(ShapePaintContainer& container, AGGPaint& paint);
    void drawLabelBackground(PointTextContainer& label);
    // False for a way name that cannot reach into the tile.
    bool nameReachesTile(WayTextContainer& name) const;
};

} // namespace MapGenerator
