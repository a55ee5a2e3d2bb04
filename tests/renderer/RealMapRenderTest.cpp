// Real map files rendered with the sample theme: pictures for a person to look at (written
// to renders/ in the build folder), labels and symbols that cross tile borders drawn at the
// same map position in every tile they touch, area patterns present in a block that has
// them, and every tile of both maps (a block of them where a zoom level has many) rendering
// successfully, with something drawn wherever a highway runs.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/renderer/RealMapFixture.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/renderer/RenderProbes.h"
#include "tests/renderer/TileTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>

using namespace MapGenerator;
using namespace RealMaps;
using MapRenderTheme::XmlRenderTheme;

namespace {

class RealMapRender : public TileTestFixture {
protected:
    void SetUp() override
    {
        TESSALINE_REQUIRE_TESTDATA();
        if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC))
            GTEST_SKIP() << "the sample theme's resource file was not built";
        theme = std::make_shared<XmlRenderTheme>(
            TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml"),
            TestSupport::testDataPath("rendertheme-osmarender/"));
        outputDir = TESSALINE_RENDER_OUTPUT_DIR;
        QDir().mkpath(QString::fromStdString(outputDir));
    }

    std::shared_ptr<DatabaseRenderer> renderer(const std::string& map) { return openRenderer(map); }

    std::shared_ptr<RecordingRasterer> record(DatabaseRenderer& renderer, uint8_t zoom)
    {
        return RealMaps::record(renderer, theme, zoom);
    }

    // Renders the tiles around the centre into one picture (saved when a file name is
    // given); returns what each tile drew.
    TileRecords mosaic(DatabaseRenderer& renderer, RecordingRasterer* recorder, const MapCore::Tile& centre,
        int radius, const std::string& file)
    {
        TileRecords records;
        auto picture = renderMosaic(renderer, theme, recorder, centre, radius, &records);
        if (!file.empty()) {
            EXPECT_TRUE(AGGBitmap::saveBitmapToFile(outputDir + "/" + file, picture.get(), "png", 100))
                << file;
        }
        lastPicture = picture;
        return records;
    }

    std::shared_ptr<XmlRenderTheme> theme;
    std::string outputDir;
    // The picture of the last mosaic.
    std::shared_ptr<AGGBitmap> lastPicture;
};

// Pixels of the picture within a tolerance of the pattern's most opaque colour blended at
// its alpha over the background, as a pattern fill leaves it on a plain background.
int pixelsOfPattern(AGGBitmap& picture, const std::string& patternFile, uint32_t background)
{
    const QImage pattern = QImage(QString::fromStdString(patternFile)).convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(pattern.isNull()) << patternFile;
    QRgb ink = 0;
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            if (qAlpha(pattern.pixel(x, y)) > qAlpha(ink))
                ink = pattern.pixel(x, y);
    const double alpha = qAlpha(ink) / 255.0;
    auto blend = [&](int over, int shift) {
        const double b = (background >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(b + (over - b) * alpha)) << shift;
    };
    const uint32_t expected = blend(qRed(ink), 24) | blend(qGreen(ink), 16) | blend(qBlue(ink), 8) | 0xFF;
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            count += RenderProbes::near(RenderProbes::pixel(picture, x, y), expected, 6);
    return count;
}

// Every neighbour in the block that a drawn label or symbol reaches into draws it too, at
// the same map position. One pixel of slack keeps rounding at the edges out. Returns how
// many such crossings there were.
size_t expectSeamsContinue(const TileRecords& records)
{
    const double t = MapCore::MapSettings::getTileSizeScaled();
    size_t crossing = 0;
    for (const auto& [where, record] : records) {
        const double left = where.first * t, top = where.second * t;
        auto expectInNeighbours = [&](const Drawn& item, double x1, double y1, double x2, double y2,
                                      std::vector<Drawn> TileRecord::*list) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const bool reachesX = dx == 0 || (dx < 0 ? x1 < left - 1 : x2 > left + t + 1);
                    const bool reachesY = dy == 0 || (dy < 0 ? y1 < top - 1 : y2 > top + t + 1);
                    auto neighbour = records.find({ where.first + dx, where.second + dy });
                    if (!reachesX || !reachesY || neighbour == records.end())
                        continue;
                    ++crossing;
                    const auto& others = neighbour->second.*list;
                    const bool found = std::any_of(others.begin(), others.end(), [&](const Drawn& other) {
                        return other.text == item.text && std::fabs(other.x - item.x) < 0.5
                            && std::fabs(other.y - item.y) < 0.5;
                    });
                    EXPECT_TRUE(found) << "'" << item.text << "' of tile " << where.first << ","
                                       << where.second << " missing from its neighbour " << dx << "," << dy;
                }
            }
        };
        // Captions start at x and are centred vertically on y; symbols hang from their corner.
        for (const Drawn& label : record.labels)
            expectInNeighbours(label, label.x, label.y - label.height / 2, label.x + label.width,
                label.y + label.height / 2, &TileRecord::labels);
        for (const Drawn& symbol : record.symbols)
            expectInNeighbours(symbol, symbol.x, symbol.y, symbol.x + symbol.width, symbol.y + symbol.height,
                &TileRecord::symbols);
    }
    return crossing;
}

TEST_F(RealMapRender, VaduzMosaicAtZoom16)
{
    auto vaduz = renderer("liechtenstein.map");
    auto recorder = record(*vaduz, 16);
    const MapCore::Tile centre = tileAt(47.141, 9.521, 16);
    auto records = mosaic(*vaduz, recorder.get(), centre, 1, "liechtenstein-vaduz-z16-mosaic.png");

    size_t labels = 0, symbols = 0, wayNames = 0;
    for (const auto& entry : records) {
        labels += entry.second.labels.size();
        symbols += entry.second.symbols.size() + entry.second.waySymbols;
        wayNames += entry.second.wayNames;
    }
    // The centre of the capital: its name, a few symbols and many named streets.
    EXPECT_GE(labels, 2u);
    EXPECT_GE(symbols, 2u);
    EXPECT_GT(wayNames, 10u);
    expectSeamsContinue(records);
}

TEST_F(RealMapRender, LabelsAndSymbolsCrossingTileBordersContinueInTheNeighbours)
{
    struct Case {
        const char* map;
        double latitude;
        double longitude;
        uint8_t zoom;
    };
    const Case cases[] = {
        { "liechtenstein.map", 47.141, 9.521, 14 },
        { "liechtenstein.map", 47.141, 9.521, 15 },
        { "liechtenstein.map", 47.20, 9.53, 13 },
        { "andorra.map", 42.507, 1.521, 14 },
        { "andorra.map", 42.507, 1.521, 15 },
    };
    size_t crossing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " zoom " + std::to_string(c.zoom));
        auto map = renderer(c.map);
        auto recorder = record(*map, c.zoom);
        const std::string file = std::string(c.map).substr(0, std::string(c.map).find('.')) + "-seams-z"
            + std::to_string(c.zoom) + "-" + std::to_string(&c - cases) + ".png";
        auto records = mosaic(*map, recorder.get(), tileAt(c.latitude, c.longitude, c.zoom), 2, file);
        crossing += expectSeamsContinue(records);
    }
    EXPECT_GT(crossing, 3u) << "labels and symbols should cross some seams of these blocks";
}

TEST_F(RealMapRender, PicturesOfSingleTilesAndOfAreaPatterns)
{
    struct Case {
        const char* map;
        const char* name;
        double latitude;
        double longitude;
    };
    const Case cases[] = {
        { "liechtenstein.map", "liechtenstein-vaduz", 47.141, 9.521 },
        { "andorra.map", "andorra-la-vella", 42.507, 1.521 },
    };
    for (const Case& c : cases) {
        auto map = renderer(c.map);
        for (uint8_t zoom : { 12, 14 }) {
            SCOPED_TRACE(std::string(c.map) + " zoom " + std::to_string(zoom));
            auto bitmap = tileBitmap();
            const MapCore::Tile tile = tileAt(c.latitude, c.longitude, zoom);
            ASSERT_TRUE(
                map->executeJob(RenderEnvironment::makeJob(theme, tile.tileX, tile.tileY, zoom), bitmap));
            const std::string file = outputDir + "/" + c.name + "-z" + std::to_string(zoom) + ".png";
            EXPECT_TRUE(AGGBitmap::saveBitmapToFile(file, bitmap.get(), "png", 100));
            // A real tile is more than its background.
            std::map<uint32_t, int> colours;
            const uint32_t* pixels = reinterpret_cast<const uint32_t*>(bitmap->getPixels());
            for (int i = 0; i < bitmap->getWidth() * bitmap->getHeight(); ++i)
                ++colours[pixels[i]];
            EXPECT_GT(colours.size(), 50u);
        }
    }

    // The nature reserve of the north draws its area pattern: its hatching, light green at
    // four-fifths opacity over the background, covers thousands of pixels of the block; a
    // block without a reserve has none of that colour (but for a stray antialiased pixel).
    const std::string hatching
        = TestSupport::testDataPath("rendertheme-osmarender/patterns/nature-reserve.png");
    auto north = renderer("liechtenstein.map");
    mosaic(*north, nullptr, tileAt(47.262, 9.54, 15), 1, "liechtenstein-ruggell-z15-mosaic.png");
    ASSERT_TRUE(lastPicture && north->renderTheme);
    const uint32_t background = static_cast<uint32_t>(north->renderTheme->mapBackground);
    EXPECT_GT(pixelsOfPattern(*lastPicture, hatching, background), 1000);
    mosaic(*north, nullptr, tileAt(47.141, 9.521, 15), 1, "");
    EXPECT_LT(pixelsOfPattern(*lastPicture, hatching, background), 50);
}

// Whether every pixel of the bitmap is the colour (RGBA).
bool allPixelsAre(AGGBitmap& bitmap, uint32_t colour)
{
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            if (RenderProbes::pixel(bitmap, x, y) != colour)
                return false;
    return true;
}

// Whether one of the ways has a highway tag and a point at least two pixels inside the
// tile. The sample theme draws every highway at every zoom level; a tile's data also holds
// ways it does not style (boundaries without a level) and ways of its block that lie
// outside the tile.
bool highwayRunsInside(const std::vector<MapReader::Way>& ways, const MapCore::Tile& tile)
{
    const double t = MapCore::MapSettings::getTileSizeScaled();
    for (const MapReader::Way& way : ways) {
        const bool highway = std::any_of(
            way.tags.begin(), way.tags.end(), [](const MapCore::Tag& tag) { return tag.key == "highway"; });
        if (!highway)
            continue;
        for (const auto& block : way.geoPoints) {
            for (const MapCore::GeoPoint& p : block) {
                const uint8_t zoom = tile.zoomLevel;
                const double x = MapCore::MercatorProjection::longitudeToPixelX(p.longitude, zoom, t) - tile.tileX * t;
                const double y = MapCore::MercatorProjection::latitudeToPixelY(p.latitude, zoom, t) - tile.tileY * t;
                if (x >= 2 && x <= t - 2 && y >= 2 && y <= t - 2)
                    return true;
            }
        }
    }
    return false;
}

// Every tile renders, and a tile where a highway of its data runs differs from the plain
// background.
void renderEveryTileWithHighways(const std::string& mapName, const std::shared_ptr<XmlRenderTheme>& theme)
{
    size_t withHighways = 0;
    size_t checked = 0;
    renderEveryTile(mapName, theme,
        [&](DatabaseRenderer& renderer, MapReader::MapDatabase& database, const MapCore::Tile& tile,
            AGGBitmap& bitmap) {
            ++checked;
            const auto data = database.readMapData(tile);
            if (!data || !highwayRunsInside(data->ways, tile))
                return;
            ++withHighways;
            const uint32_t background = static_cast<uint32_t>(renderer.renderTheme->mapBackground);
            EXPECT_FALSE(allPixelsAre(bitmap, background))
                << mapName << " " << tile.tileX << "," << tile.tileY << " zoom " << int(tile.zoomLevel);
        });
    EXPECT_GT(withHighways, checked / 4);
}

TEST_F(RealMapRender, EveryTileOfLiechtensteinRenders)
{
    renderEveryTileWithHighways("liechtenstein.map", theme);
}

TEST_F(RealMapRender, EveryTileOfAndorraRenders)
{
    renderEveryTileWithHighways("andorra.map", theme);
}

} // namespace
