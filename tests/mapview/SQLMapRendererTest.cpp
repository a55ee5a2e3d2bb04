// The SQLite tile source over tile files made here and over the real Liechtenstein file:
// the zoom range a file gives, the stored z of a tile, what fails, and that nothing is
// ever written.

#include "mapview/SQLMapRenderer.h"
#include "core/CppSQLite3.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "tests/mapview/RasterTiles.h"
#include "tests/mapview/TileJobs.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

using MapGenerator::AGGBitmap;
using MapGenerator::MapJobProcessor;
using MapGenerator::SQLMapRenderer;

namespace {

class SQLMapRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RenderEnvironment::installPlugins(TestSupport::resourceDir()); }

    // A tile file with the given (x, y, z, image) rows; no "tiles" table when withTable is
    // false.
    std::string makeFile(const std::vector<RasterTiles::StoredTile>& rows, bool withTable = true)
    {
        // The counter gives each file of one test its own name, starting at tiles1, so a second
        // call never writes over a file made earlier in the same test.
        const std::string path = dir.file("tiles" + std::to_string(++m_files) + ".sqlitedb");
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void; on failure the path is still returned and the caller's setDatabase check
        // then fails.
        EXPECT_TRUE(RasterTiles::writeTileFile(path, rows, withTable));
        return path;
    }

    TestSupport::TempDir dir;

private:
    // Each test gets a fresh fixture, so the numbering restarts together with the temporary
    // folder.
    int m_files = 0;
};

TEST_F(SQLMapRendererTest, TheZoomRangeComesFromTheStoredLevels)
{
    const std::string png = RasterTiles::png(256, 256, 0xFF336699);
    // Every row sits at column 1, row 1 with the same image; only z differs, so the zoom range can
    // depend on z alone.
    auto rowsWithZ = [&png](std::vector<long long> zs) {
        std::vector<RasterTiles::StoredTile> rows;
        for (long long z : zs)
            rows.push_back({ 1, 1, z, png });
        return rows;
    };
    // The expected start and max come from zoom = 17 - z for SQLITE_TILES: z 4, 7 and 12 are zooms
    // 13, 10 and 5, so start 5 and max 13. Zoom 1 (z 16) is raised to a start of 2. With no rows,
    // z reads as 0 for both MIN and MAX, so 17 for both.
    struct Case {
        const char* name;
        int mapType;
        std::vector<RasterTiles::StoredTile> rows;
        int start;
        int max;
    };
    // The smallest and largest long long go through the inversion, where 17 minus the smallest
    // would not fit in a long long, yet still yield the range 2 to 22.
    const long long lowest = std::numeric_limits<long long>::min();
    const long long highest = std::numeric_limits<long long>::max();
    const std::vector<Case> cases = {
        { "stored z 4 to 12, inverted", MapJobProcessor::SQLITE_TILES, rowsWithZ({ 4, 7, 12 }), 5, 13 },
        { "largest z 16 (zoom 1) starts at 2", MapJobProcessor::SQLITE_TILES, rowsWithZ({ 16, 10 }), 2, 7 },
        { "no rows: both aggregates read as 0", MapJobProcessor::SQLITE_TILES, {}, 17, 17 },
        { "z as the zoom level for other types", MapJobProcessor::VECTOR_MAP, rowsWithZ({ 3, 9 }), 3, 9 },
        { "absurd levels stay within the view's range", MapJobProcessor::SQLITE_TILES,
            rowsWithZ({ -900, 900 }), 2, 22 },
        { "the extremes of the column, inverted", MapJobProcessor::SQLITE_TILES,
            rowsWithZ({ lowest, highest }), 2, 22 },
        { "the extremes of the column", MapJobProcessor::VECTOR_MAP, rowsWithZ({ lowest, highest }), 2, 22 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SQLMapRenderer renderer(c.mapType);
        // ASSERT inside the loop ends the whole test at the first file that fails to open, since
        // the zoom checks after it would mean nothing.
        ASSERT_TRUE(renderer.setDatabase(makeFile(c.rows)));
        EXPECT_EQ(renderer.getStartZoomLevel(), c.start);
        EXPECT_EQ(renderer.getZoomLevelMax(), c.max);
    }
}

// A file starts at the middle of the block its most detailed tiles cover, from the west
// edge of the first column to the east edge of the last and from the north edge of the
// first row to the south edge of the last; a file without tiles at a fixed point.
TEST_F(SQLMapRendererTest, TheStartPointIsTheMiddleOfTheMostDetailedTiles)
{
    using MapCore::MercatorProjection;
    // The place at these tile numbers (fractions inside a tile) of a zoom level.
    const auto at = [](double x, double y, uint8_t zoom) {
        // Tile numbers times 256 give pixel coordinates for a 256-pixel tile, so a fraction such
        // as 134.5 is the middle of tile 134.
        return MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(y * 256, zoom, 256),
            MercatorProjection::pixelXToLongitude(x * 256, zoom, 256));
    };
    const std::string png = RasterTiles::png(256, 256, 0xFF336699);
    struct Case {
        const char* name;
        int mapType;
        std::vector<RasterTiles::StoredTile> rows;
        MapCore::GeoPoint start;
        // SQL run on the finished file through a separate connection, closed before the renderer
        // opens it.
        const char* change = nullptr; // run on the file before it is opened
    };
    // Worked example for the zoom 12 block: columns 2000 to 2003 run from west edge 2000 to east
    // edge 2004, middle 2002. Rows 1500 to 1501 run from 1500 to 1502, middle 1501. In the
    // out-of-range case, -7 counts as column 0 and 900 as row 3 of zoom 2's four tiles, giving 1.5
    // and 2.5.
    const std::vector<Case> cases = {
        { "one tile", MapJobProcessor::SQLITE_TILES, { { 134, 89, 17 - 8, png } }, at(134.5, 89.5, 8) },
        { "a block at zoom 12; less detailed tiles elsewhere count not", MapJobProcessor::SQLITE_TILES,
            { { 0, 0, 17 - 6, png }, { 2000, 1501, 17 - 12, png }, { 2003, 1500, 17 - 12, png },
                { 2001, 1500, 17 - 12, png }, { 7, 1, 17 - 3, png } },
            at(2002, 1501, 12) },
        { "z as the zoom level for other types", MapJobProcessor::VECTOR_MAP,
            { { 5, 3, 3, png }, { 0, 0, 9, png }, { 10, 7, 9, png } }, at(5.5, 4, 9) },
        { "numbers beyond the level's tiles stand for its outermost ones", MapJobProcessor::SQLITE_TILES,
            { { -7, 900, 17 - 2, png }, { 2, 1, 17 - 2, png } }, at(1.5, 2.5, 2) },
        { "a file of zoom 1 alone, which opens at zoom 2", MapJobProcessor::SQLITE_TILES,
            { { 1, 0, 17 - 1, png } }, at(1.5, 0.5, 1) },
        { "no tiles", MapJobProcessor::SQLITE_TILES, {}, MapCore::GeoPoint(48.8, 16.2) },
        { "tiles without numbers", MapJobProcessor::SQLITE_TILES, { { 0, 0, 17 - 8, png } },
            MapCore::GeoPoint(48.8, 16.2), "UPDATE tiles SET x=NULL, y=NULL" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = makeFile(c.rows);
        // A change such as setting x and y to NULL leaves tiles the renderer cannot place, so it
        // must fall back to the same fixed point as an empty file.
        if (c.change) {
            CppSQLite3DB db;
            ASSERT_TRUE(db.open(path.c_str()));
            ASSERT_GE(db.execDML(c.change), 0);
        }
        SQLMapRenderer renderer(c.mapType);
        ASSERT_TRUE(renderer.setDatabase(path));
        EXPECT_NEAR(renderer.getStartPoint().latitude, c.start.latitude, 1e-9);
        EXPECT_NEAR(renderer.getStartPoint().longitude, c.start.longitude, 1e-9);
    }
}

// A failed open must leave the renderer in its unopened state, with zoom 0 to 8, and every tile
// job must fail.
TEST_F(SQLMapRendererTest, AMissingPathOrAFolderFailsAndCreatesNothing)
{
    SQLMapRenderer renderer(MapJobProcessor::SQLITE_TILES);
    const std::string missing = dir.file("missing.sqlitedb");
    EXPECT_FALSE(renderer.setDatabase(missing));
    // The missing path must not be created, so the open must not use a create mode.
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A folder is refused as well, on the same renderer, after the first failure.
    EXPECT_FALSE(renderer.setDatabase(dir.path()));
    EXPECT_EQ(renderer.getStartZoomLevel(), 0);
    EXPECT_EQ(renderer.getZoomLevelMax(), 8);
    auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
    EXPECT_FALSE(renderer.executeJob(TileJobs::job(1, 1, 14), bitmap));
}

TEST_F(SQLMapRendererTest, TilesAreReadByColumnRowAndStoredZ)
{
    const std::string blue = RasterTiles::png(256, 256, 0xFF0000FF);
    const std::string large = RasterTiles::png(512, 512, 0xFF00FF00);
    // The first two rows share a column and row; z 3 is zoom 14 and z 14 is zoom 3. A job for zoom
    // 14 must therefore return blue, never the red of the other row.
    const std::string path = makeFile({
        { 8800, 5370, 3, blue }, // zoom 14
        { 8800, 5370, 14, RasterTiles::png(256, 256, 0xFFFF0000) }, // zoom 3: not zoom 14's
        { 8801, 5370, 3, large },
        { 8802, 5370, 3, "\x89PNG" },
        { 8803, 5370, 3, "" },
        { 8804, 5370, 3, std::string(2000, '\x42') },
        { 8805, 5370, 3, blue.substr(0, blue.size() / 2) },
    });
    // The time and the bytes taken before opening are compared at the end, showing that reading
    // and destroying wrote nothing to the file.
    const auto before = std::filesystem::last_write_time(path);
    const std::string bytesBefore = TestSupport::readFile(path);
    {
        SQLMapRenderer renderer(MapJobProcessor::SQLITE_TILES);
        ASSERT_TRUE(renderer.setDatabase(path));
        // One bitmap is reused for every job; a failed job's content is not checked, only the
        // result.
        auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
        struct Case {
            const char* name;
            long long column;
            bool ok;
            uint32_t pixel; // blue, green, red, alpha in memory order, read as one value
        };
        const std::vector<Case> cases = {
            { "zoom 14 is stored as z 3", 8800, true, RasterTiles::memoryPixel(0xFF0000FF) },
            { "a larger image is scaled to the tile", 8801, true, RasterTiles::memoryPixel(0xFF00FF00) },
            { "a blob of fewer than 5 bytes", 8802, false, 0 },
            { "an empty blob", 8803, false, 0 },
            { "bytes that are no image", 8804, false, 0 },
            { "a truncated PNG", 8805, false, 0 },
            { "a tile that is not stored", 8806, false, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(renderer.executeJob(TileJobs::job(c.column, 5370, 14), bitmap), c.ok);
            if (c.ok) {
                EXPECT_EQ(TileJobs::uniformValue(*bitmap), c.pixel);
            }
        }
        // destroy runs before the scope ends, so the file's state is checked after an explicit
        // teardown as well as after the destructor.
        renderer.destroy();
    }
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(TestSupport::readFile(path), bytesBefore);
}

// Files that are no tile files fail to open, whatever SQLite makes of them, keep the zoom
// range as it was and stay as they were.
TEST_F(SQLMapRendererTest, FilesThatAreNoTileFilesFailToOpen)
{
    // Builds a real SQLite file from one statement, for schemas that SQLite accepts but that are
    // no tile table.
    const auto database = [this](const char* name, const char* sql) {
        const std::string path = dir.file(name);
        CppSQLite3DB db;
        EXPECT_TRUE(db.open(path.c_str()));
        EXPECT_GE(db.execDML(sql), 0) << sql;
        return path;
    };
    // Writes raw bytes that SQLite may reject as a database or, when empty, treat as an empty one.
    const auto file = [this](const char* name, const std::string& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    };
    // Each path must fail: text, a short line, an empty file, a file without a tiles table, a
    // table without an image column, and a view named tiles.
    const std::string paths[] = {
        file("text.sqlitedb", std::string(4096, 'z')),
        file("short text.sqlitedb", "tiles\n"),
        file("empty.sqlitedb", ""),
        makeFile({}, false),
        database("no image.sqlitedb", "CREATE TABLE tiles (x int, y int, z int, s int)"),
        database("a view.sqlitedb", "CREATE VIEW tiles AS SELECT 1 AS z"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Bytes are taken before opening, so the comparison at the end shows that a failed open
        // did not write.
        const std::string bytes = TestSupport::readFile(path);
        SQLMapRenderer renderer(MapJobProcessor::SQLITE_TILES);
        EXPECT_FALSE(renderer.setDatabase(path));
        EXPECT_EQ(renderer.getStartZoomLevel(), 0);
        EXPECT_EQ(renderer.getZoomLevelMax(), 8);
        auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
        EXPECT_FALSE(renderer.executeJob(TileJobs::job(1, 1, 14), bitmap));
        EXPECT_EQ(TestSupport::readFile(path), bytes);
    }
}

// A tile file in WAL journal mode is read like any other, and opening, reading and
// closing it leaves the folder exactly as it was: no "-wal", "-shm" or journal file.
TEST_F(SQLMapRendererTest, AFileInWalModeIsReadWithNothingBesideIt)
{
    const std::string blue = RasterTiles::png(256, 256, 0xFF0000FF);
    const std::string path = makeFile({ { 8800, 5370, 3, blue } });
    {
        CppSQLite3DB db;
        ASSERT_TRUE(db.open(path.c_str()));
        // Setting the journal mode through a separate connection makes it persist in the file; the
        // returned row names the mode, which must read wal.
        CppSQLite3Query mode = db.execQuery("PRAGMA journal_mode=WAL");
        ASSERT_FALSE(mode.failed());
        ASSERT_STREQ(mode.getStringField(0, ""), "wal");
    }
    const auto listing = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing();
    // The block above closed its connection, so the folder must now hold the tile file alone; any
    // extra file would later show up as a difference.
    ASSERT_EQ(before.size(), 1u);
    const std::string bytes = TestSupport::readFile(path);
    {
        SQLMapRenderer renderer(MapJobProcessor::SQLITE_TILES);
        ASSERT_TRUE(renderer.setDatabase(path));
        // The single row has z 3, so the maximum is zoom 14.
        EXPECT_EQ(renderer.getZoomLevelMax(), 14);
        auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
        ASSERT_TRUE(renderer.executeJob(TileJobs::job(8800, 5370, 14), bitmap));
        EXPECT_EQ(TileJobs::uniformValue(*bitmap), RasterTiles::memoryPixel(0xFF0000FF));
        // Compared while the renderer still holds the file open, not only after it is closed.
        EXPECT_EQ(listing(), before) << "while open";
        EXPECT_TRUE(renderer.closeDatabase());
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(TestSupport::readFile(path), bytes);
}

// The file name reaches SQLite as a path, whatever characters it holds.
TEST_F(SQLMapRendererTest, NamesWithUriCharactersOpen)
{
    const std::string png = RasterTiles::png(256, 256, 0xFF00FF00);
    // Names with ?, #, %, a space, non-ASCII letters and query-like text must all be taken as
    // plain file names.
    for (const char* name :
        { "a?b#c%41 d.sqlitedb", "Karten Zürich ÄÖÜ.sqlitedb", "x?immutable=0&mode=rwc" }) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(RasterTiles::writeTileFile(path, { { 3, 4, 7, png } }));
        SQLMapRenderer renderer(MapJobProcessor::SQLITE_TILES);
        ASSERT_TRUE(renderer.setDatabase(path));
        // z 7 inverts to zoom 10, which must then be both the maximum and the zoom of the job.
        EXPECT_EQ(renderer.getZoomLevelMax(), 10);
        auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
        EXPECT_TRUE(renderer.executeJob(TileJobs::job(3, 4, 10), bitmap));
    }
    // Exactly the three files written: opening and reading add no files beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// Every tile of the real file decodes to the pixels of its stored PNG.
TEST_F(SQLMapRendererTest, EveryTileOfTheRealFileDecodes)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string path = TestSupport::testDataPath("raster/liechtenstein-z8-14.sqlitedb");
    SQLMapRenderer renderer(MapJobProcessor::SQLITE_TILES);
    ASSERT_TRUE(renderer.setDatabase(path));
    // The file's name promises zooms 8 to 14; the renderer must report the same.
    EXPECT_EQ(renderer.getStartZoomLevel(), 8);
    EXPECT_EQ(renderer.getZoomLevelMax(), 14);

    const auto tiles = RasterTiles::readTileFile(path);
    // The tile list is read straight from the file, independent of the renderer, so each tile has
    // a reference image.
    ASSERT_EQ(tiles.size(), 188u);
    auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
    for (const auto& tile : tiles) {
        SCOPED_TRACE(
            std::to_string(tile.zoom()) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y));
        // ASSERT stops at the first tile that cannot be drawn, since the pixel comparison after it
        // would be meaningless.
        ASSERT_TRUE(
            renderer.executeJob(TileJobs::job(tile.x, tile.y, static_cast<uint8_t>(tile.zoom())), bitmap));
        // Zero differing pixels means decoding matched the stored PNG exactly, not only in size.
        EXPECT_EQ(RasterTiles::differingPixels(*bitmap, tile.image), 0u);
    }
}

} // namespace
