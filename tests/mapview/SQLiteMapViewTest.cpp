// The map view over SQLite tile files: every stored tile at its place, the zoom range and
// start of a file, bad files, and that the file is never changed.

#include "mapview/SQLMapRenderer.h"
#include "tests/mapview/RasterViewFixture.h"

#include <filesystem>
#include <map>

using namespace MapGenerator;

namespace {

class SQLiteMapViewTest : public RasterViewFixture {
protected:
    static std::string tileFile() { return TestSupport::testDataPath("raster/liechtenstein-z8-14.sqlitedb"); }
};

// At every zoom level of the file, a view large enough for all its tiles shows each of
// them with exactly the pixels of its stored PNG; the file stays as it was.
TEST_F(SQLiteMapViewTest, EveryStoredTileShowsAtItsPlace)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string path = tileFile();
    const auto modified = std::filesystem::last_write_time(path);
    const std::string bytes = TestSupport::readFile(path);
    const auto stored = RasterTiles::readTileFile(path);
    ASSERT_EQ(stored.size(), 188u);

    std::map<int, std::vector<const RasterTiles::StoredTile*>> byZoom;
    for (const auto& tile : stored)
        byZoom[tile.zoom()].push_back(&tile);
    ASSERT_EQ(byZoom.size(), 7u);
    for (const auto& [zoom, tiles] : byZoom) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        long long minX = tiles[0]->x, maxX = minX, minY = tiles[0]->y, maxY = minY;
        for (const auto* tile : tiles) {
            minX = std::min(minX, tile->x);
            maxX = std::max(maxX, tile->x);
            minY = std::min(minY, tile->y);
            maxY = std::max(maxY, tile->y);
        }
        // Centred on the block of tiles, with room for a tile on every side.
        startAtTile((minX + maxX) / 2, (minY + maxY) / 2, static_cast<uint8_t>(zoom));
        TestMapView view(static_cast<int>(maxX - minX + 3) * 256, static_cast<int>(maxY - minY + 3) * 256);
        ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_TRUE(waitUntilIdle(view));
        EXPECT_EQ(view.getZoomLevelMax(), 14);

        const auto picture = frontPixels(view);
        std::map<std::pair<long long, long long>, RasterViewFixture::PlacedTile> placed;
        for (const auto& p : visibleTiles(view))
            placed.emplace(std::make_pair(p.tile.tileX, p.tile.tileY), p);
        for (const auto* tile : tiles) {
            const auto at = placed.find({ tile->x, tile->y });
            ASSERT_NE(at, placed.end()) << tile->x << "/" << tile->y << " is not in the view";
            EXPECT_EQ(differingPixels(view, picture, at->second, RasterTiles::decode(tile->image)), 0u)
                << tile->x << "/" << tile->y;
        }
    }
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
    EXPECT_EQ(TestSupport::readFile(path), bytes);
}

// Without a remembered position the view opens at the file's least detailed level, at the
// source's fixed start point.
TEST_F(SQLiteMapViewTest, OpensAtTheFilesLeastDetailedLevel)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestMapView view(640, 480);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, tileFile()));
    const auto position = view.getMapViewPosition()->getMapPosition();
    EXPECT_EQ(position->zoomLevel, 8);
    EXPECT_NEAR(position->geoPoint.latitude, 48.8, 1e-6);
    EXPECT_NEAR(position->geoPoint.longitude, 16.2, 1e-6);
    EXPECT_EQ(view.getMapPath(), tileFile());
    EXPECT_EQ(view.getLoadedMapType(), MapJobProcessor::SQLITE_TILES);
    ASSERT_TRUE(waitUntilIdle(view));
}

TEST_F(SQLiteMapViewTest, BadTileFilesLeaveAWorkingView)
{
    TestSupport::TempDir dir;
    const std::string missing = dir.file("missing.sqlitedb");
    const std::string noTable = dir.file("no table.sqlitedb");
    const std::string text = dir.file("text.sqlitedb");
    const std::string noTiles = dir.file("no tiles.sqlitedb");
    ASSERT_TRUE(RasterTiles::writeTileFile(noTable, {}, false));
    ASSERT_TRUE(TestSupport::writeFile(text, "not a tile file\n"));
    ASSERT_TRUE(RasterTiles::writeTileFile(noTiles, {}));
    startAtTile(8800, 5370, 14);

    TestMapView view(640, 480);
    for (const std::string& path : { missing, noTable, text }) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_TRUE(view.getLastOpenResult());
        EXPECT_FALSE(view.getLastOpenResult()->isSuccess());
        EXPECT_NE(view.getLastOpenResult()->getErrorMessage().find(path), std::string::npos);
        EXPECT_TRUE(view.getMapPath().empty());
        ASSERT_TRUE(waitUntilIdle(view));
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening a tile file made one";

    // A tile file without tiles opens and shows the background everywhere.
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, noTiles));
    ASSERT_TRUE(waitUntilIdle(view));
    EXPECT_EQ(view.getZoomLevelMax(), 17);
    EXPECT_GT(view.getFailedTileCount(), 0);
    const auto picture = frontPixels(view);
    for (const auto& placed : visibleTiles(view))
        EXPECT_EQ(differingPixels(view, picture, placed, backgroundTile()), 0u);
}

} // namespace
