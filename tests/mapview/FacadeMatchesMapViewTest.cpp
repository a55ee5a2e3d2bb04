// The embedding facade renders the tiles the map view shows: for a vector map and for an
// SQLite tile file, at tile sizes 256 and 512, each tile of the view's idle picture has
// exactly the pixels of the facade's tile of the same place.
//
// Labels of a vector map that cross a tile border are placed by whichever of the two tiles
// is rendered first, and the second one follows it. So the facade renders the tiles in the
// order the view's worker rendered them (recorded between the worker and the view's tile
// source), from a fresh renderer as the view's was: labels across borders included, the
// pictures must then agree pixel for pixel.

#include "tests/mapview/FacadeFixture.h"
#include "tests/mapview/RasterViewFixture.h"
#include "tests/mapview/ViewFixture.h"

#include <map>
#include <tuple>

using MapGenerator::AGGBitmap;
using MapGenerator::MapJobProcessor;

namespace {

class FacadeMatchesMapViewTest : public RasterViewFixture {
protected:
    void TearDown() override
    {
        auto* settings = MapCore::MapSettings::getInstance();
        settings->renderThemeFile.clear();
        settings->renderThemeDirectory.clear();
        settings->defaultRenderThemeFile.clear();
        settings->defaultRenderThemeDirectory.clear();
        RasterViewFixture::TearDown();
    }

    // The sample theme becomes the theme of the views opened from now on.
    bool useSampleTheme()
    {
        themeFile = TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml");
        themeDirectory = TestSupport::testDataPath("rendertheme-osmarender/");
        auto* settings = MapCore::MapSettings::getInstance();
        settings->renderThemeFile = themeFile;
        settings->renderThemeDirectory = themeDirectory;
        return RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC);
    }

    // The pixels of the view's picture at the tile's place that differ from the tile; the
    // part of the tile outside the picture is not compared.
    size_t differingPixels(TestMapView& view, const std::vector<unsigned char>& picture,
        const PlacedTile& placed, AGGBitmap& tile)
    {
        return RasterViewFixture::differingPixels(view, picture, placed, Facade::image(tile));
    }

    ProcessWideState restore;
    std::string themeFile;
    std::string themeDirectory;
};

using TileKey = std::tuple<long long, long long, int>;

TEST_F(FacadeMatchesMapViewTest, VectorTilesInTheViewsRenderOrder)
{
    TESSALINE_REQUIRE_TESTDATA();
    if (!useSampleTheme())
        GTEST_SKIP() << "the sample theme's resource file was not built";
    const std::string path = TestSupport::testDataPath("real/liechtenstein.map");

    for (int tileSize : { 256, 512 }) {
        SCOPED_TRACE(tileSize);
        // The facade first: its scale factor and plug-ins are those of the view too.
        TessalineMapRenderer facade(tileSize, Facade::fonts());
        TestSupport::TempDir cache;
        MapCore::MapSettings::getInstance()->cacheDirectory = cache.path() + "/";
        startAtTile(8626, 5751, 14);

        // Opened as a map switch does, with the recorder in place before the first job.
        TestMapView view(768, 640);
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view.onSizeChanged(view.getWidth(), view.getHeight());
        auto recorder = std::make_shared<RecordingProcessor>(view.getTileSource());
        view.getMapWorker()->setDatabaseRenderer(recorder);
        ASSERT_EQ(view.setMapFile(path), MapReader::FileOpenResult::SUCCESS);
        ASSERT_TRUE(view.waitUntilIdle());
        ASSERT_EQ(view.getFailedTileCount(), 0);

        ASSERT_TRUE(facade.changeMapFile(Facade::file(path), TessalineMapRenderer::VECTOR_MAP_FILE));
        facade.changeRenderTheme(themeFile, themeDirectory, view.getJobParameters()->textScale);
        std::map<TileKey, std::shared_ptr<AGGBitmap>> rendered;
        for (const MapCore::Tile& tile : recorder->tiles())
            rendered[TileKey(tile.tileX, tile.tileY, tile.zoomLevel)]
                = facade.getTestTile(tile.tileX, tile.tileY, tile.zoomLevel);

        const auto picture = frontPixels(view);
        const auto visible = visibleTiles(view);
        ASSERT_GE(visible.size(), 4u);
        for (const PlacedTile& placed : visible) {
            SCOPED_TRACE(std::to_string(placed.tile.tileX) + "/" + std::to_string(placed.tile.tileY));
            const auto tile
                = rendered.find(TileKey(placed.tile.tileX, placed.tile.tileY, placed.tile.zoomLevel));
            ASSERT_NE(tile, rendered.end()) << "the view did not render a tile it shows";
            EXPECT_EQ(tile->second->getWidth(), tileSize);
            EXPECT_EQ(differingPixels(view, picture, placed, *tile->second), 0u);
        }
    }
}

// Stored tiles and tiles the file lacks (the background in both) alike; at tile size 512
// both scale the stored 256-pixel images through the same scaler.
TEST_F(FacadeMatchesMapViewTest, SQLiteTiles)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string path = TestSupport::testDataPath("raster/liechtenstein-z8-14.sqlitedb");

    for (int tileSize : { 256, 512 }) {
        SCOPED_TRACE(tileSize);
        TessalineMapRenderer facade(tileSize, Facade::fonts());
        TestSupport::TempDir cache;
        MapCore::MapSettings::getInstance()->cacheDirectory = cache.path() + "/";
        // At the eastern edge of what the file holds at zoom 12 (columns 2155 to 2157).
        startAtTile(2157, 1437, 12);
        TestMapView view(1024, 768);
        ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_TRUE(waitUntilIdle(view));
        ASSERT_GT(view.getFailedTileCount(), 0) << "no tile without an image in view";

        ASSERT_TRUE(facade.changeMapFile(Facade::file(path), TessalineMapRenderer::SQLITE_TILE_FILE));
        const auto picture = frontPixels(view);
        const auto visible = visibleTiles(view);
        ASSERT_GE(visible.size(), 4u);
        for (const PlacedTile& placed : visible) {
            SCOPED_TRACE(std::to_string(placed.tile.tileX) + "/" + std::to_string(placed.tile.tileY));
            const auto tile = facade.getTestTile(placed.tile.tileX, placed.tile.tileY, placed.tile.zoomLevel);
            EXPECT_EQ(tile->getWidth(), tileSize);
            EXPECT_EQ(differingPixels(view, picture, placed, *tile), 0u);
        }
    }
}

} // namespace
