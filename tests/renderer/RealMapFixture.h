#pragma once

// Real map files rendered tile by tile with a theme: blocks of tiles joined into one
// picture (with a record of what each tile drew), and every tile of a map rendered once.
// Shared by the sample theme's tests and the default theme's.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "renderer/CanvasRasterer.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RealMaps {

// What one tile drew, in map pixels of its zoom level.
struct Drawn {
    std::string text;
    double x;
    double y;
    double width;
    double height;
};

struct TileRecord {
    std::vector<Drawn> labels;
    std::vector<Drawn> symbols;
    size_t wayNames = 0;
    size_t waySymbols = 0;
};

using TileRecords = std::map<std::pair<long long, long long>, TileRecord>;

// Draws as usual and notes what the tile's labels and symbols are and where.
class RecordingRasterer : public MapGenerator::CanvasRasterer {
public:
    void drawSymbols(std::vector<std::shared_ptr<MapGenerator::SymbolContainer>>& symbols) override
    {
        // The renderer draws the way symbols first, then the point symbols.
        if (symbolCalls++ == 0) {
            current.waySymbols = symbols.size();
        } else {
            for (const auto& s : symbols)
                current.symbols.push_back({ std::to_string(reinterpret_cast<uintptr_t>(s->bitmap.get())),
                    originX + s->x, originY + s->y, double(s->bitmapWidth()), double(s->bitmapHeight()) });
        }
        CanvasRasterer::drawSymbols(symbols);
    }
    void drawWayNames(std::vector<std::shared_ptr<MapGenerator::WayTextContainer>>& wayNames) override
    {
        current.wayNames = wayNames.size();
        CanvasRasterer::drawWayNames(wayNames);
    }
    void drawNodes(std::vector<std::shared_ptr<MapGenerator::PointTextContainer>>& labels) override
    {
        for (const auto& l : labels)
            current.labels.push_back({ l->text, originX + l->x, originY + l->y, l->width(), l->height() });
        CanvasRasterer::drawNodes(labels);
    }

    void startTile(const MapCore::Tile& tile)
    {
        current = TileRecord();
        symbolCalls = 0;
        const double t = MapCore::MapSettings::getTileSizeScaled();
        originX = tile.tileX * t;
        originY = tile.tileY * t;
    }

    TileRecord current;

private:
    int symbolCalls = 0;
    double originX = 0;
    double originY = 0;
};

inline int tileSize()
{
    return static_cast<int>(MapCore::MapSettings::getTileSizeScaled());
}

inline std::shared_ptr<MapGenerator::AGGBitmap> tileBitmap()
{
    return std::make_shared<MapGenerator::AGGBitmap>(tileSize(), tileSize(), 4);
}

inline MapCore::Tile tileAt(double latitude, double longitude, uint8_t zoom)
{
    return MapCore::Tile(MapCore::MercatorProjection::longitudeToTileX(longitude, zoom),
        MapCore::MercatorProjection::latitudeToTileY(latitude, zoom), zoom);
}

// A renderer over a map of the shared test data's real/ folder.
inline std::shared_ptr<MapGenerator::DatabaseRenderer> openRenderer(const std::string& map)
{
    auto database = RenderEnvironment::openMap(TestSupport::testDataPath("real/" + map));
    EXPECT_TRUE(database) << map;
    return database ? std::make_shared<MapGenerator::DatabaseRenderer>(database) : nullptr;
}

// Loads the theme on a tile far from the map, then lets a recorder watch what the tiles
// draw.
inline std::shared_ptr<RecordingRasterer> record(MapGenerator::DatabaseRenderer& renderer,
    const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& theme, uint8_t zoom)
{
    EXPECT_TRUE(renderer.executeJob(RenderEnvironment::makeJob(theme, 0, 0, zoom), tileBitmap()));
    auto recorder = std::make_shared<RecordingRasterer>();
    renderer.canvasRasterer = recorder;
    return recorder;
}

// Renders the tiles around the centre, row by row, into one picture; notes what each tile
// drew when a recorder watches the renderer.
inline std::shared_ptr<MapGenerator::AGGBitmap> renderMosaic(MapGenerator::DatabaseRenderer& renderer,
    const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& theme, RecordingRasterer* recorder,
    const MapCore::Tile& centre, int radius, TileRecords* records = nullptr)
{
    const int t = tileSize();
    const int side = 2 * radius + 1;
    auto picture = std::make_shared<MapGenerator::AGGBitmap>(side * t, side * t, 4);
    auto bitmap = tileBitmap();
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const long long x = centre.tileX - radius + column;
            const long long y = centre.tileY - radius + row;
            if (recorder)
                recorder->startTile(MapCore::Tile(x, y, centre.zoomLevel));
            EXPECT_TRUE(
                renderer.executeJob(RenderEnvironment::makeJob(theme, x, y, centre.zoomLevel), bitmap));
            if (recorder && records)
                (*records)[{ x, y }] = recorder->current;
            for (int line = 0; line < t; ++line)
                std::memcpy(
                    picture->getPixels() + ((size_t(row) * t + line) * side * t + size_t(column) * t) * 4,
                    bitmap->getPixels() + size_t(line) * t * 4, size_t(t) * 4);
        }
    }
    return picture;
}

// Called for every tile rendered without debug marks, with the tile's picture.
using TileCheck = std::function<void(MapGenerator::DatabaseRenderer&, MapReader::MapDatabase&,
    const MapCore::Tile&, MapGenerator::AGGBitmap&)>;

// Renders every tile of a zoom level that the map's bounding box touches, or a block of
// 16 x 16 tiles around its centre where the level has more than 300, from zoom 0 to 16.
inline void renderEveryTile(const std::string& mapName,
    const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& theme, const TileCheck& check = nullptr)
{
    using MapCore::MercatorProjection;
    auto database = RenderEnvironment::openMap(TestSupport::testDataPath("real/" + mapName));
    ASSERT_TRUE(database);
    MapGenerator::DatabaseRenderer renderer(database);
    const auto box = *database->getMapFileInfo()->boundingBox;
    auto bitmap = tileBitmap();
    size_t rendered = 0;
    for (int z = 0; z <= 16; ++z) {
        const uint8_t zoom = static_cast<uint8_t>(z);
        long long x1 = MercatorProjection::longitudeToTileX(box.minLongitude, zoom);
        long long x2 = MercatorProjection::longitudeToTileX(box.maxLongitude, zoom);
        long long y1 = MercatorProjection::latitudeToTileY(box.maxLatitude, zoom);
        long long y2 = MercatorProjection::latitudeToTileY(box.minLatitude, zoom);
        if ((x2 - x1 + 1) * (y2 - y1 + 1) > 300) {
            const long long cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
            x1 = std::max(x1, cx - 8);
            x2 = std::min(x2, cx + 7);
            y1 = std::max(y1, cy - 8);
            y2 = std::min(y2, cy + 7);
        }
        for (long long y = y1; y <= y2; ++y) {
            for (long long x = x1; x <= x2; ++x) {
                // Now and then with the debug marks on.
                const bool marks = (x + y) % 7 == 0;
                ASSERT_TRUE(
                    renderer.executeJob(RenderEnvironment::makeJob(theme, x, y, zoom, 1.0f, marks), bitmap))
                    << mapName << " " << x << "," << y << " zoom " << z;
                ++rendered;
                if (check && !marks)
                    check(renderer, *database, MapCore::Tile(x, y, zoom), *bitmap);
            }
        }
    }
    EXPECT_GT(rendered, 500u);
    renderer.destroy();
}

} // namespace RealMaps
