// The database renderer over the small sample map files and a theme written by the test:
// background, the theme's colours on projected points and ways, stroke scaling with the
// zoom level, text scaling, the sea square, layers, closed ways and theme reloads.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "renderer/DatabaseRenderer.h"
#include "rendertheme/TextInstructions.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/renderer/RenderProbes.h"
#include "tests/renderer/TileTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

using namespace MapGenerator;
using MapCore::GeoPoint;
using MapCore::MercatorProjection;
using MapCore::Point;
using MapRenderTheme::XmlRenderTheme;
using RenderEnvironment::makeJob;
using RenderProbes::pixel;

namespace {

constexpr uint32_t BACKGROUND = 0x102030FF;
constexpr uint32_t POINT_COLOUR = 0xFF0000FF;
constexpr uint32_t ROAD_COLOUR = 0x0000FFFF;
constexpr uint32_t WATER_COLOUR = 0x00C0C0FF;
constexpr float ROAD_WIDTH = 3.0f;
constexpr float CAPTION_SIZE = 10.0f;

// Levels in document order: the circle 0, the line 1, the area 2.
std::string themeText(uint32_t background)
{
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", background >> 8);
    return std::string("<?xml version=\"1.0\"?>\n<rendertheme map-background=\"") + colour
        + "\">\n"
          "<rule e=\"node\" k=\"place\" v=\"*\"><circle r=\"6\" fill=\"#FF0000\" />"
          "<caption k=\"name\" dy=\"-20\" font-size=\"10\" fill=\"#000000\" /></rule>\n"
          "<rule e=\"way\" k=\"highway\" v=\"*\"><line stroke=\"#0000FF\" stroke-width=\"3\" /></rule>\n"
          "<rule e=\"way\" k=\"natural\" v=\"water\" closed=\"yes\"><area fill=\"#00C0C0\" /></rule>\n"
          "</rendertheme>\n";
}

class DatabaseRendererTest : public TileTestFixture {
protected:
    void SetUp() override
    {
        TESSALINE_REQUIRE_TESTDATA();
        themePath = dir.file("theme.xml");
        ASSERT_TRUE(TestSupport::writeFile(themePath, themeText(BACKGROUND)));
        theme = std::make_shared<XmlRenderTheme>(themePath, dir.path() + "/");
        bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
    }

    static std::shared_ptr<MapReader::MapDatabase> sample(const std::string& name)
    {
        return RenderEnvironment::openMap(TestSupport::testDataPath("mapsforge-v3/" + name + "/output.map"));
    }

    // The tile of a zoom level that holds the position, and the position's tile pixels.
    static MapCore::Tile tileAt(double latitude, double longitude, uint8_t zoom, Point& inTile)
    {
        const double x = MercatorProjection::longitudeToPixelX(longitude, zoom, 256);
        const double y = MercatorProjection::latitudeToPixelY(latitude, zoom, 256);
        MapCore::Tile tile(static_cast<long long>(x / 256), static_cast<long long>(y / 256), zoom);
        inTile = Point(x - tile.tileX * 256.0, y - tile.tileY * 256.0);
        return tile;
    }

    bool render(DatabaseRenderer& renderer, const MapCore::Tile& tile, float textScale = 1.0f)
    {
        return renderer.executeJob(makeJob(theme, tile.tileX, tile.tileY, tile.zoomLevel, textScale), bitmap);
    }

    bool allPixelsAre(uint32_t colour)
    {
        for (int y = 0; y < bitmap->getHeight(); ++y)
            for (int x = 0; x < bitmap->getWidth(); ++x)
                if (pixel(*bitmap, x, y) != colour)
                    return false;
        return true;
    }

    // The caption of the test theme, found in its rule tree.
    static MapRenderTheme::Caption* caption(DatabaseRenderer& renderer)
    {
        for (const auto& rule : renderer.renderTheme->rulesList)
            for (const auto& instruction : rule->renderInstructions)
                if (auto* c = dynamic_cast<MapRenderTheme::Caption*>(instruction.get()))
                    return c;
        return nullptr;
    }

    TestSupport::TempDir dir;
    std::string themePath;
    std::shared_ptr<XmlRenderTheme> theme;
    std::shared_ptr<AGGBitmap> bitmap;
};

TEST_F(DatabaseRendererTest, TilesWithoutDataAreTheBackgroundOrTheSea)
{
    Point unused;
    // The empty sample (around 1°N 1°E): its blocks below zoom 8 are land, the others sea.
    struct Case {
        const char* name;
        std::shared_ptr<MapReader::MapDatabase> database;
        uint8_t zoom;
        uint32_t colour;
    };
    const Case cases[] = {
        { "empty land", sample("empty"), 7, BACKGROUND },
        { "empty sea", sample("empty"), 10, WATER_COLOUR },
        { "outside the file", sample("empty"), 3, BACKGROUND },
        { "closed database", std::make_shared<MapReader::MapDatabase>(), 10, BACKGROUND },
        { "no database", nullptr, 10, BACKGROUND },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseRenderer renderer(c.database);
        MapCore::Tile tile = std::string(c.name) == "outside the file" ? MapCore::Tile(0, 0, c.zoom)
                                                                        : tileAt(1.0, 1.0, c.zoom, unused);
        std::memset(bitmap->getPixels(), 0x55, 256 * 256 * 4);
        ASSERT_TRUE(render(renderer, tile));
        EXPECT_TRUE(allPixelsAre(c.colour)) << std::hex << pixel(*bitmap, 128, 128);
    }
}

TEST_F(DatabaseRendererTest, PointsAndWaysCarryTheThemeColoursAtTheirProjectedPixels)
{
    DatabaseRenderer renderer(sample("with_data"));
    ASSERT_TRUE(renderer.mapDatabase);
    for (uint8_t zoom : { 10, 12 }) {
        SCOPED_TRACE(int(zoom));
        Point place, road, away;
        // The point of interest "place" and the middle of the motorway's first segment.
        const MapCore::Tile tile = tileAt(0.04, 0.0799, zoom, place);
        tileAt(0.02, 0.04, zoom, road);
        tileAt(0.04, 0.01, zoom, away);
        ASSERT_TRUE(render(renderer, tile));
        EXPECT_EQ(pixel(*bitmap, int(place.x), int(place.y)), POINT_COLOUR);
        EXPECT_EQ(pixel(*bitmap, int(road.x), int(road.y)), ROAD_COLOUR);
        // Between the two legs of the way: the sea of the tile's blocks.
        EXPECT_EQ(pixel(*bitmap, int(away.x), int(away.y)), WATER_COLOUR);
    }
}

TEST_F(DatabaseRendererTest, LinesWidenByHalfForEveryZoomLevelAbove12)
{
    DatabaseRenderer renderer(sample("with_data"));
    // The coverage summed along a pixel row across the line grows with the line's width;
    // the projection keeps the line's direction from level to level.
    auto widthAt = [&](uint8_t zoom) {
        Point road;
        const MapCore::Tile tile = tileAt(0.02, 0.04, zoom, road);
        EXPECT_TRUE(render(renderer, tile));
        const int row = int(road.y);
        double sum = 0;
        for (int x = std::max(0, int(road.x) - 40); x < std::min(256, int(road.x) + 40); ++x)
            sum += RenderProbes::coverage(pixel(*bitmap, x, row), WATER_COLOUR, ROAD_COLOUR);
        return sum;
    };
    const double at12 = widthAt(12);
    EXPECT_NEAR(at12, ROAD_WIDTH * std::sqrt(5.0), 0.5) << "a 1:2 slope crossed by a pixel row";
    EXPECT_NEAR(widthAt(13) / at12, 1.5, 0.05);
    EXPECT_NEAR(widthAt(14) / at12, 2.25, 0.08);
    EXPECT_NEAR(widthAt(11) / at12, 1.0, 0.05);
    EXPECT_NEAR(widthAt(12) / at12, 1.0, 0.01);
}

TEST_F(DatabaseRendererTest, EveryChangeOfTheTextScaleRescalesTheTexts)
{
    DatabaseRenderer renderer(sample("with_data"));
    Point unused;
    const MapCore::Tile tile = tileAt(0.04, 0.0799, 12, unused);
    // The scale of the first tile after a load, then changes of less and more than 1.0.
    for (float textScale : { 1.0f, 1.5f, 1.5f, 2.0f, 0.75f }) {
        SCOPED_TRACE(textScale);
        ASSERT_TRUE(render(renderer, tile, textScale));
        MapRenderTheme::Caption* c = caption(renderer);
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(c->fill->getTextHeight(""), CAPTION_SIZE * textScale);
    }
}

TEST_F(DatabaseRendererTest, ElementsAboveLayer10DrawOnLayer10AndOnlyTheFirstBlockClosesAWay)
{
    DatabaseRenderer renderer(nullptr);
    Point unused;
    ASSERT_TRUE(render(renderer, tileAt(0.04, 0.04, 14, unused)));
    ASSERT_EQ(renderer.ways.size(), 11u);
    ASSERT_EQ(renderer.ways[0].size(), 3u);

    // Geographic positions of tile pixels of the current tile.
    const MapCore::Tile& tile = *renderer.currentTile;
    auto geo = [&](double x, double y) {
        return GeoPoint(MercatorProjection::pixelYToLatitude(tile.tileY * 256.0 + y, tile.zoomLevel, 256),
                        MercatorProjection::pixelXToLongitude(tile.tileX * 256.0 + x, tile.zoomLevel, 256));
    };
    const std::vector<GeoPoint> ring { geo(0, 0), geo(100, 0), geo(100, 50), geo(0, 50), geo(0, 0) };
    const std::vector<GeoPoint> open { geo(0, 0), geo(100, 0), geo(100, 50) };
    const std::vector<MapCore::Tag> water { MapCore::Tag("natural", "water") };

    auto result = std::make_shared<MapReader::MapReadResult>();
    result->pointOfInterests.emplace_back(14, geo(50, 50), std::vector<MapCore::Tag> { MapCore::Tag("place", "town") });
    result->ways.emplace_back(std::vector<std::vector<GeoPoint>> { ring, open }, GeoPoint(), 3, water);
    result->ways.emplace_back(std::vector<std::vector<GeoPoint>> { open, ring }, GeoPoint(), 4, water);
    result->ways.emplace_back(std::vector<std::vector<GeoPoint>> {}, GeoPoint(), 4, water);
    renderer.processReadMapData(result);

    auto count = [&](size_t layer, size_t level) { return renderer.ways[layer][level].size(); };
    // Circles and areas have a fill and a (transparent) stroke paint: two shapes each.
    EXPECT_EQ(count(10, 0), 2u) << "the circle of the layer-14 point";
    EXPECT_EQ(count(3, 2), 2u) << "block 0 is closed";
    EXPECT_EQ(count(4, 2), 0u) << "only block 1 is closed";
    ASSERT_EQ(renderer.areaLabels.size() + renderer.pointLabels.size(), 0u);
    auto* area = dynamic_cast<WayContainer*>(renderer.ways[3][2][0]->shape.get());
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->coordinates.size(), 2u);
    EXPECT_NEAR(area->coordinates[0][2].x, 100, 1e-3);
    EXPECT_NEAR(area->coordinates[0][2].y, 50, 1e-3);
    renderer.clearLists();

    // A sea tile gets the closed tile square, matched as natural=water on layer 0.
    auto sea = std::make_shared<MapReader::MapReadResult>();
    sea->isWater = true;
    renderer.processReadMapData(sea);
    ASSERT_EQ(count(0, 2), 2u);
    auto* square = dynamic_cast<WayContainer*>(renderer.ways[0][2][0]->shape.get());
    ASSERT_NE(square, nullptr);
    const std::vector<Point> expected { Point(0, 0), Point(256, 0), Point(256, 256), Point(0, 256), Point(0, 0) };
    EXPECT_EQ(square->coordinates, std::vector<std::vector<Point>> { expected });
    renderer.clearLists();
}

TEST_F(DatabaseRendererTest, TheSeaCoversTheTileAfterTheScaleFactorChanges)
{
    DatabaseRenderer renderer(sample("empty"));
    Point unused;
    MapCore::MapSettings::setScaleFactor(2.0f);
    bitmap = std::make_shared<AGGBitmap>(512, 512, 4);
    const bool rendered = render(renderer, tileAt(1.0, 1.0, 10, unused));
    MapCore::MapSettings::setScaleFactor(1.0f);
    ASSERT_TRUE(rendered);
    EXPECT_TRUE(allPixelsAre(WATER_COLOUR)) << std::hex << pixel(*bitmap, 511, 511);
}

TEST_F(DatabaseRendererTest, ThemesReloadOnANewIdentityObjectOrARequestAndFailuresRecover)
{
    DatabaseRenderer renderer(sample("empty"));
    Point unused;
    const MapCore::Tile land = tileAt(1.0, 1.0, 7, unused);
    ASSERT_TRUE(render(renderer, land));
    ASSERT_TRUE(allPixelsAre(BACKGROUND));
    auto loaded = renderer.renderTheme;

    // The file changes; the same identity object keeps the loaded theme.
    ASSERT_TRUE(TestSupport::writeFile(themePath, themeText(0x405060FF)));
    ASSERT_TRUE(render(renderer, land));
    EXPECT_EQ(renderer.renderTheme, loaded);
    EXPECT_TRUE(allPixelsAre(BACKGROUND));

    // A request from another thread is honoured by the next tile, once.
    std::thread([&] { renderer.themeReloadRequested = true; }).join();
    ASSERT_TRUE(render(renderer, land));
    EXPECT_FALSE(renderer.themeReloadRequested);
    EXPECT_NE(renderer.renderTheme, loaded);
    EXPECT_TRUE(allPixelsAre(0x405060FF));
    loaded = renderer.renderTheme;
    ASSERT_TRUE(render(renderer, land));
    EXPECT_EQ(renderer.renderTheme, loaded);

    // A new identity object reloads even when it equals the old one.
    ASSERT_TRUE(TestSupport::writeFile(themePath, themeText(0x708090FF)));
    auto equal = std::make_shared<XmlRenderTheme>(themePath, dir.path() + "/");
    theme = equal;
    ASSERT_TRUE(render(renderer, land));
    EXPECT_TRUE(allPixelsAre(0x708090FF));

    // A theme that cannot be loaded fails the job and leaves the bitmap alone; the next
    // good theme renders again.
    for (const char* broken : { "missing.xml", "not-a-theme.xml" }) {
        SCOPED_TRACE(broken);
        ASSERT_TRUE(TestSupport::writeFile(dir.file("not-a-theme.xml"), "<html><body/></html>"));
        theme = std::make_shared<XmlRenderTheme>(dir.file(broken), dir.path() + "/");
        std::memset(bitmap->getPixels(), 0x55, 256 * 256 * 4);
        EXPECT_FALSE(render(renderer, land));
        EXPECT_FALSE(render(renderer, land)) << "the next job tries again";
        EXPECT_TRUE(allPixelsAre(0x55555555));
        theme = equal;
        ASSERT_TRUE(render(renderer, land));
        EXPECT_TRUE(allPixelsAre(0x708090FF));
    }
}

TEST_F(DatabaseRendererTest, StartPositionZoomAndRelease)
{
    DatabaseRenderer withHeader(sample("file_header"));
    EXPECT_EQ(withHeader.getStartPoint(), GeoPoint(0.15, 0.25));
    EXPECT_EQ(withHeader.getStartZoomLevel(), 16);
    EXPECT_EQ(withHeader.getZoomLevelMax(), 22);
    EXPECT_EQ(withHeader.mapType, MapJobProcessor::VECTOR_MAP);
    // Without a start position in its header a map starts in the middle of its bounding
    // box (0.99 to 1.01 in both), at the default start zoom level.
    DatabaseRenderer withoutStart(sample("empty"));
    EXPECT_EQ(withoutStart.getStartPoint(), GeoPoint(1.0, 1.0));
    EXPECT_EQ(withoutStart.getStartZoomLevel(), 8);

    for (auto database : { std::shared_ptr<MapReader::MapDatabase>(), std::make_shared<MapReader::MapDatabase>() }) {
        DatabaseRenderer renderer(database);
        EXPECT_EQ(renderer.getStartPoint(), GeoPoint(0, 0));
        EXPECT_EQ(renderer.getStartZoomLevel(), 12);
    }

    Point unused;
    ASSERT_TRUE(render(withHeader, tileAt(0.2, 0.3, 10, unused)));
    withHeader.destroy();
    EXPECT_FALSE(withHeader.renderTheme);
    EXPECT_FALSE(withHeader.mapDatabase);
    EXPECT_FALSE(render(withHeader, tileAt(0.2, 0.3, 10, unused))) << "a released renderer renders nothing";

    // A job that lacks what a renderer needs fails instead of crashing.
    DatabaseRenderer renderer(sample("empty"));
    auto job = makeJob(theme, 0, 0, 5);
    job->jobParameters = nullptr;
    EXPECT_FALSE(renderer.executeJob(job, bitmap));
    EXPECT_FALSE(renderer.executeJob(makeJob(theme, 0, 0, 5), nullptr));

    // So does a bitmap whose pixels are not 4 bytes wide: nothing is drawn into it.
    auto threeBytes = std::make_shared<AGGBitmap>(256, 256, 3);
    const size_t size = 256 * 256 * 3;
    std::memset(threeBytes->getPixels(), 0x5A, size);
    EXPECT_FALSE(renderer.executeJob(makeJob(theme, 0, 0, 5), threeBytes));
    EXPECT_EQ(std::count(threeBytes->getPixels(), threeBytes->getPixels() + size, 0x5A),
        static_cast<long>(size));
    EXPECT_TRUE(renderer.executeJob(makeJob(theme, 0, 0, 5), bitmap)) << "the next job draws again";
}

} // namespace
