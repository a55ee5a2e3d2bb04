// The map view over SQLite tile files: every stored tile at its place, the zoom range and
// start of a file, bad files, and that the file is never changed.

#include "core/MercatorProjection.h"
#include "mapview/SQLMapRenderer.h"
#include "tests/mapview/RasterViewFixture.h"

#include <chrono>
#include <filesystem>
#include <map>

using namespace MapGenerator;

namespace {

class SQLiteMapViewTest : public RasterViewFixture {
protected:
    static std::string tileFile() { return TestSupport::testDataPath("raster/liechtenstein-z8-14.sqlitedb"); }

    // The 3 × 3 tiles around (x, y) in one colour; a large extra row far away makes the file
    // larger.
    static bool writeTiles(
        const std::string& to, long long x, long long y, uint8_t zoom, uint32_t argb, bool extraTile = false)
    {
        std::vector<RasterTiles::StoredTile> rows;
        for (long long dy = -1; dy <= 1; ++dy)
            for (long long dx = -1; dx <= 1; ++dx)
                rows.push_back({ x + dx, y + dy, 17 - zoom, RasterTiles::png(256, 256, argb) });
        if (extraTile)
            rows.push_back({ 0, 0, 17 - zoom, std::string(3 * 4096, 'x') });
        return RasterTiles::writeTileFile(to, rows);
    }

    // Whether every tile the view shows has the colour.
    static bool showsOnly(TestMapView& view, uint32_t argb)
    {
        const auto picture = frontPixels(view);
        const QImage tile = RasterTiles::decode(RasterTiles::png(256, 256, argb));
        size_t differing = 0;
        for (const auto& placed : visibleTiles(view))
            differing += differingPixels(view, picture, placed, tile);
        return differing == 0;
    }

    // Paints every tile that the disk cache holds for the tile file in the colour, at the
    // size the cache made them, so that a tile it gives back shows as such; the count.
    size_t paintCachedTiles(const std::string& path, uint32_t argb, int size) const
    {
        namespace fs = std::filesystem;
        const std::string folder
            = cacheFolder.path() + "/" + std::to_string(MapView::computeMapIdentifier(path));
        size_t painted = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".tile"
                && TestSupport::writeFile(entry.path().string(), RasterTiles::png(size, size, argb)))
                ++painted;
        return painted;
    }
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

// Without a remembered position the view opens at the file's least detailed level, over
// the middle of its most detailed tiles: Liechtenstein.
TEST_F(SQLiteMapViewTest, OpensAtTheFilesLeastDetailedLevel)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestMapView view(640, 480);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, tileFile()));
    const auto position = view.getMapViewPosition()->getMapPosition();
    EXPECT_EQ(position->zoomLevel, 8);
    // The middle of the 8 × 16 tiles of zoom 14, from 8623/5744 to 8630/5759.
    EXPECT_NEAR(position->geoPoint.latitude, MapCore::MercatorProjection::pixelYToLatitude(5752 * 256, 14, 256), 1e-9);
    EXPECT_NEAR(
        position->geoPoint.longitude, MapCore::MercatorProjection::pixelXToLongitude(8627 * 256, 14, 256), 1e-9);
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

// A tile file saved over the one the view showed, at the same path, is drawn from its own
// tiles, after a restart and when it is opened again while it is open (whether it has
// another size or only another modification time), and the file left as it was is drawn
// from the disk cache after a restart.
TEST_F(SQLiteMapViewTest, ATileFileSavedOverTheOpenOneIsDrawnAnew)
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    TestSupport::TempDir dir;
    const std::string path = dir.file("region.sqlitedb");
    const long long x = 8800;
    const long long y = 5370;
    const uint8_t zoom = 14;
    // A new file made beside it and copied over it, as a user saves the new month's map.
    const auto saveOver = [&](uint32_t argb, bool extraTile, fs::file_time_type modified) {
        const std::string made = dir.file("new.sqlitedb");
        fs::remove(made);
        ASSERT_TRUE(writeTiles(made, x, y, zoom, argb, extraTile));
        fs::copy_file(made, path, fs::copy_options::overwrite_existing);
        fs::last_write_time(path, modified);
    };
    const uint32_t red = 0xFFCC0000;
    const uint32_t green = 0xFF00AA00;
    const uint32_t blue = 0xFF0000DD;
    const uint32_t yellow = 0xFFEEDD00;
    startAtTile(x, y, zoom);
    ASSERT_TRUE(writeTiles(path, x, y, zoom, red));
    {
        TestMapView view(512, 512);
        ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_TRUE(waitUntilIdle(view));
        EXPECT_TRUE(showsOnly(view, red));
    }

    // The cached tiles are painted green: a green tile is one the disk cache gave.
    ASSERT_EQ(paintCachedTiles(path, green, 256), 9u);
    {
        TestMapView view(512, 512);
        ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_TRUE(waitUntilIdle(view));
        EXPECT_TRUE(showsOnly(view, green)) << "the unchanged file's tiles are not taken from the disk cache";
    }

    // Blue tiles in a file of the same size, saved a second later.
    const auto redSize = fs::file_size(path);
    saveOver(blue, false, fs::last_write_time(path) + 1s);
    ASSERT_EQ(fs::file_size(path), redSize);
    TestMapView view(512, 512);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
    ASSERT_TRUE(waitUntilIdle(view));
    EXPECT_TRUE(showsOnly(view, blue)) << "a tile of the old file came back after a restart";

    // Yellow tiles in a larger file with the same modification time, saved while it is open.
    saveOver(yellow, true, fs::last_write_time(path));
    ASSERT_NE(fs::file_size(path), redSize);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
    ASSERT_TRUE(waitUntilIdle(view));
    EXPECT_TRUE(showsOnly(view, yellow)) << "a tile of the old file came back when it was opened again";
}

// Tiles made at one scale factor are not taken from the disk cache at another: after a run
// at factor 0.1, a run at factor 1 shows the file's own tiles, not the small cached ones
// enlarged.
TEST_F(SQLiteMapViewTest, TilesCachedAtAnotherScaleFactorAreMadeAnew)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("region.sqlitedb");
    const long long x = 8800;
    const long long y = 5370;
    const uint8_t zoom = 14;
    const uint32_t red = 0xFFCC0000;
    const uint32_t green = 0xFF00AA00;
    ASSERT_TRUE(writeTiles(path, x, y, zoom, red));
    struct FactorOne {
        ~FactorOne() { MapCore::MapSettings::setScaleFactor(1.0f); }
    } restore;

    MapCore::MapSettings::setScaleFactor(0.1f);
    ASSERT_EQ(MapCore::MapSettings::getTileSizeScaledInt(), 25);
    startAtTile(x, y, zoom);
    {
        TestMapView view(512, 512);
        ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_TRUE(waitUntilIdle(view));
    }
    // A green tile is one the disk cache gave.
    ASSERT_EQ(paintCachedTiles(path, green, 25), 9u);

    MapCore::MapSettings::setScaleFactor(1.0f);
    startAtTile(x, y, zoom);
    TestMapView view(512, 512);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
    ASSERT_TRUE(waitUntilIdle(view));
    EXPECT_TRUE(showsOnly(view, red)) << "a tile made at factor 0.1 was shown at factor 1";
}

} // namespace
