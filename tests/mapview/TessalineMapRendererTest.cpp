// The embedding facade on its own: what its tile size sets up, which maps it refuses and
// what a refusal leaves, bad files, tiles without a map or theme, the debug switches, and
// that a thousand facades leave no file or memory behind.

#include "core/MercatorProjection.h"
#include "graphics/JpgFileReader.h"
#include "graphics/PngFileReader.h"
#include "graphics/SimpleImageScaler.h"
#include "graphics/SvgFileReader.h"
#include "tests/mapview/FacadeFixture.h"
#include "tests/mapview/RasterTiles.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/ProcessCounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// From the sanitizer runtime; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using MapGenerator::AGGBitmap;
using MapGenerator::FrameBuffer;

namespace {

// The facade's fixed tile and a tile of zoom 14, each stored in one colour; beside them a
// tile whose bytes are no image and one too short to be any.
constexpr uint32_t FIXED_TILE_COLOUR = 0xFFCC3322;
constexpr uint32_t TILE_COLOUR = 0xFF2244AA;
constexpr long long COLUMN = 8626;
constexpr long long ROW = 5750;
constexpr uint8_t ZOOM = 14;

// Counts its own destruction, so a test sees when the facade releases a file it took over.
class CountedFile : public TessalineFileInterface {
public:
    CountedFile(std::string path, int& released)
        : m_path(std::move(path))
        , m_released(released)
    {
    }
    ~CountedFile() override { ++m_released; }
    long long getFileSize() override { return -1; }
    long readData(unsigned char*, long, long long) override { return 0; }
    bool setFilePosition(long long) override { return false; }
    void closeFile() override { }
    std::string getFilename() override { return m_path; }

private:
    std::string m_path;
    int& m_released;
};

class TessalineMapRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TestSupport::resourceDir());
    }

    void SetUp() override
    {
        tileFile = folder.file("tiles.sqlitedb");
        ASSERT_TRUE(RasterTiles::writeTileFile(tileFile,
            { { 29706, 26457, 17 - 16, RasterTiles::png(256, 256, FIXED_TILE_COLOUR) },
                { COLUMN, ROW, 17 - ZOOM, RasterTiles::png(256, 256, TILE_COLOUR) },
                { COLUMN + 1, ROW, 17 - ZOOM, "not an image at all" },
                { COLUMN + 2, ROW, 17 - ZOOM, "PNG" } }));
    }

    // The sample theme and a real map, for the tests of vector maps.
    bool haveVectorMap()
    {
        if (TestSupport::testDataDir().empty())
            return false;
        mapFile = TestSupport::testDataPath("real/liechtenstein.map");
        themeFile = TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml");
        themeDirectory = TestSupport::testDataPath("rendertheme-osmarender/");
        return RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC);
    }

    static uint32_t background() { return RasterTiles::memoryPixel(0xFFEEEEEE); }

    ProcessWideState restore;
    TestSupport::TempDir folder;
    std::string tileFile;
    std::string mapFile;
    std::string themeFile;
    std::string themeDirectory;
};

#define REQUIRE_VECTOR_MAP()                                                                                 \
    do {                                                                                                     \
        TESSALINE_REQUIRE_TESTDATA();                                                                        \
        if (!haveVectorMap())                                                                                \
            GTEST_SKIP() << "the sample theme's resource file was not built";                                \
    } while (0)

// The tile size sets the scale factor, and with it the size of every tile but the fixed
// one; the facade installs the engine's own codecs, the bilinear scaler and the given fonts.
TEST_F(TessalineMapRendererTest, TileSizeSetsTheScaleAndThePlugins)
{
    struct Case {
        int tileSize;
        float scaleFactor;
    };
    for (const Case& c : { Case { 256, 1.0f }, Case { 512, 2.0f }, Case { 384, 1.5f } }) {
        SCOPED_TRACE(c.tileSize);
        auto fonts = Facade::fonts();
        TessalineMapRenderer facade(c.tileSize, fonts);
        EXPECT_FLOAT_EQ(MapCore::MapSettings::getScaleFactor(), c.scaleFactor);
        EXPECT_EQ(MapCore::MapSettings::getTileSizeScaledInt(), c.tileSize);
        EXPECT_TRUE(dynamic_cast<PngFileReader*>(AGGBitmap::m_pngProcessor.get()));
        EXPECT_TRUE(dynamic_cast<JpgFileReader*>(AGGBitmap::m_jpgProcessor.get()));
        EXPECT_TRUE(dynamic_cast<SvgFileReader*>(AGGBitmap::m_svgProcessor.get()));
        EXPECT_TRUE(dynamic_cast<SimpleImageScaler*>(AGGBitmap::m_imageScaler.get()));
        EXPECT_EQ(MapGenerator::AGGPaint::m_fontProvider, fonts);

        ASSERT_TRUE(facade.changeMapFile(Facade::file(tileFile), TessalineMapRenderer::SQLITE_TILE_FILE));
        auto tile = facade.getTestTile(COLUMN, ROW, ZOOM);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->getWidth(), c.tileSize);
        EXPECT_EQ(tile->getHeight(), c.tileSize);
        EXPECT_EQ(Facade::colours(*tile), std::set<uint32_t> { RasterTiles::memoryPixel(TILE_COLOUR) });

        auto fixed = facade.getTestTile();
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->getWidth(), 256);
        EXPECT_EQ(fixed->getHeight(), 256);
        EXPECT_EQ(
            Facade::colours(*fixed), std::set<uint32_t> { RasterTiles::memoryPixel(FIXED_TILE_COLOUR) });
    }
}

// A tile size below 1 is refused before the facade changes anything of the process: the
// scale factor and the plug-ins stay as they were.
TEST_F(TessalineMapRendererTest, TileSizesBelowOneAreRefused)
{
    MapCore::MapSettings::setScaleFactor(1.5f);
    auto png = std::make_shared<PngFileReader>();
    auto fonts = Facade::fonts();
    TessalineMapRenderer::setPNGImageProvider(png);
    for (int32_t tileSize : { 0, -256, std::numeric_limits<int32_t>::min() }) {
        SCOPED_TRACE(tileSize);
        EXPECT_THROW(TessalineMapRenderer facade(tileSize, fonts), std::invalid_argument);
        EXPECT_FLOAT_EQ(MapCore::MapSettings::getScaleFactor(), 1.5f);
        EXPECT_EQ(MapCore::MapSettings::getTileSizeScaledInt(), 384);
        EXPECT_EQ(AGGBitmap::m_pngProcessor, png);
        EXPECT_NE(MapGenerator::AGGPaint::m_fontProvider, fonts);
    }
}

// The static setters replace what is installed, whether or not a facade exists.
TEST_F(TessalineMapRendererTest, StaticSettersReplaceThePlugins)
{
    auto png = std::make_shared<PngFileReader>();
    auto jpg = std::make_shared<JpgFileReader>();
    auto svg = std::make_shared<SvgFileReader>();
    auto scaler = std::make_shared<SimpleImageScaler>(0);
    auto fonts = Facade::fonts();
    TessalineMapRenderer::setPNGImageProvider(png);
    TessalineMapRenderer::setJPGImageProvider(jpg);
    TessalineMapRenderer::setSVGImageProvider(svg);
    TessalineMapRenderer::setImageScaler(scaler);
    TessalineMapRenderer::setFontProvider(fonts);
    EXPECT_EQ(AGGBitmap::m_pngProcessor, png);
    EXPECT_EQ(AGGBitmap::m_jpgProcessor, jpg);
    EXPECT_EQ(AGGBitmap::m_svgProcessor, svg);
    EXPECT_EQ(AGGBitmap::m_imageScaler, scaler);
    EXPECT_EQ(MapGenerator::AGGPaint::m_fontProvider, fonts);

    // The one replaced is released once no one else holds it.
    std::weak_ptr<PngFileReader> replaced = png;
    png.reset();
    TessalineMapRenderer::setPNGImageProvider(std::make_shared<PngFileReader>());
    EXPECT_TRUE(replaced.expired());
}

// A change the facade refuses or cannot make returns false, releases the file object it
// was handed, and leaves the open map drawing what it drew: for an unknown type, for a
// tile file that does not exist (which is not created either) and for no file at all.
TEST_F(TessalineMapRendererTest, RefusedChangesReleaseTheFileAndKeepTheOpenMap)
{
    const bool vector = haveVectorMap();
    struct Map {
        const char* name;
        int type;
        std::string path;
    };
    std::vector<Map> maps { { "SQLite tile file", TessalineMapRenderer::SQLITE_TILE_FILE, tileFile } };
    if (vector)
        maps.push_back({ "vector map", TessalineMapRenderer::VECTOR_MAP_FILE, mapFile });
    else
        std::cout << "vector maps not checked: shared test data or theme resources missing\n";

    const std::string missing = folder.file("missing.sqlitedb");
    struct Change {
        const char* name;
        int type;
        std::string path;
    };
    const Change changes[] = {
        { "type 3", 3, tileFile },
        { "type 0", 0, tileFile },
        { "type -1", -1, tileFile },
        { "missing tile file", TessalineMapRenderer::SQLITE_TILE_FILE, missing },
        { "folder as tile file", TessalineMapRenderer::SQLITE_TILE_FILE, folder.path() },
    };

    for (const Map& map : maps) {
        SCOPED_TRACE(map.name);
        TessalineMapRenderer facade(256, Facade::fonts());
        ASSERT_TRUE(facade.changeMapFile(Facade::file(map.path), map.type));
        facade.changeRenderTheme(themeFile, themeDirectory, 1.0f);
        const auto before = facade.getTestTile(COLUMN, ROW, ZOOM);
        ASSERT_NE(Facade::colours(*before), std::set<uint32_t> { background() });

        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            int released = 0;
            EXPECT_FALSE(
                facade.changeMapFile(std::make_unique<CountedFile>(change.path, released), change.type));
            EXPECT_EQ(released, 1);
            const auto after = facade.getTestTile(COLUMN, ROW, ZOOM);
            EXPECT_TRUE(Facade::samePixels(*before, *after));
        }
        EXPECT_FALSE(facade.changeMapFile(nullptr, TessalineMapRenderer::SQLITE_TILE_FILE));
        EXPECT_TRUE(Facade::samePixels(*before, *facade.getTestTile(COLUMN, ROW, ZOOM)));
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening a tile file made one";
}

// Without a map, with a vector map but no theme or one that does not load, or for a tile
// the file cannot yield, the tile comes back in the map view's background colour at the
// scaled size.
TEST_F(TessalineMapRendererTest, TilesThatCannotBeProducedShowTheBackground)
{
    TessalineMapRenderer facade(512, Facade::fonts());
    for (auto tile : { facade.getTestTile(COLUMN, ROW, ZOOM), facade.getTestTile() })
        EXPECT_EQ(Facade::colours(*tile), std::set<uint32_t> { background() });

    ASSERT_TRUE(facade.changeMapFile(Facade::file(tileFile), TessalineMapRenderer::SQLITE_TILE_FILE));
    const std::pair<long long, uint8_t> unproduced[] = {
        { COLUMN + 1, ZOOM }, // bytes that are no image
        { COLUMN + 2, ZOOM }, // too short for an image
        { COLUMN + 3, ZOOM }, // not stored
        { COLUMN, ZOOM + 1 }, // not stored at this zoom level
    };
    for (const auto& [column, zoom] : unproduced) {
        SCOPED_TRACE(column);
        const auto tile = facade.getTestTile(column, ROW, zoom);
        EXPECT_EQ(tile->getWidth(), 512);
        EXPECT_EQ(Facade::colours(*tile), std::set<uint32_t> { background() });
    }

    if (!haveVectorMap())
        GTEST_SKIP() << "vector maps not checked: shared test data or theme resources missing";
    ASSERT_TRUE(facade.changeMapFile(Facade::file(mapFile), TessalineMapRenderer::VECTOR_MAP_FILE));
    EXPECT_EQ(Facade::colours(*facade.getTestTile(COLUMN, ROW, ZOOM)), std::set<uint32_t> { background() })
        << "no theme yet";
    facade.changeRenderTheme(folder.file("missing.xml"), folder.path() + "/", 1.0f);
    EXPECT_EQ(Facade::colours(*facade.getTestTile(COLUMN, ROW, ZOOM)), std::set<uint32_t> { background() })
        << "a theme that does not load";
    facade.changeRenderTheme(themeFile, themeDirectory, 1.0f);
    EXPECT_GT(Facade::colours(*facade.getTestTile(COLUMN, ROW, ZOOM)).size(), 10u);
}

// Files that are no maps fail to open, as vector maps and as tile files, and never crash
// the facade; the tiles afterwards are pictures of the right size.
TEST_F(TessalineMapRendererTest, BadMapFilesFailWithoutHarm)
{
    std::string header = "mapsforge binary OSM";
    std::string truncatedReal;
    if (!TestSupport::testDataDir().empty())
        truncatedReal
            = TestSupport::readFile(TestSupport::testDataPath("real/liechtenstein.map")).substr(0, 100);
    struct BadFile {
        const char* name;
        std::string bytes;
    };
    const BadFile files[] = {
        { "empty", "" },
        { "text", "neither a map nor a database\n" },
        { "magic only", header },
        { "magic and garbage", header + std::string(200, '\xff') },
        { "first 100 bytes of a real map", truncatedReal },
    };

    TessalineMapRenderer facade(256, Facade::fonts());
    facade.changeRenderTheme(TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml"),
        TestSupport::testDataPath("rendertheme-osmarender/"), 1.0f);
    for (const BadFile& bad : files) {
        SCOPED_TRACE(bad.name);
        const std::string path = folder.file("bad");
        ASSERT_TRUE(TestSupport::writeFile(path, bad.bytes));
        EXPECT_FALSE(facade.changeMapFile(Facade::file(path), TessalineMapRenderer::VECTOR_MAP_FILE));
        auto tile = facade.getTestTile(COLUMN, ROW, ZOOM);
        EXPECT_EQ(tile->getWidth(), 256);

        EXPECT_FALSE(facade.changeMapFile(Facade::file(path), TessalineMapRenderer::SQLITE_TILE_FILE));
        EXPECT_EQ(facade.getTestTile(COLUMN, ROW, ZOOM)->getWidth(), 256);
    }
}

// Switching the debug flags after construction changes the tiles rendered afterwards: the
// frame only at the tile's edges, the coordinates only in the text block at its top left;
// switched off again, the tile is as before.
TEST_F(TessalineMapRendererTest, DebugFlagsChangeLaterTiles)
{
    REQUIRE_VECTOR_MAP();
    TessalineMapRenderer facade(256, Facade::fonts());
    ASSERT_TRUE(facade.changeMapFile(Facade::file(mapFile), TessalineMapRenderer::VECTOR_MAP_FILE));
    facade.changeRenderTheme(themeFile, themeDirectory, 1.0f);
    const auto plain = facade.getTestTile(COLUMN, ROW, ZOOM);

    // Where two tiles differ: the bounding box of the differing pixels and their count.
    struct Difference {
        int count = 0;
        int left = 256, top = 256, right = -1, bottom = -1;
    };
    auto difference = [&](AGGBitmap& tile) {
        Difference d;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (std::memcmp(
                        tile.getPixels() + (y * 256 + x) * 4, plain->getPixels() + (y * 256 + x) * 4, 4)) {
                    ++d.count;
                    d.left = std::min(d.left, x);
                    d.top = std::min(d.top, y);
                    d.right = std::max(d.right, x);
                    d.bottom = std::max(d.bottom, y);
                }
        return d;
    };
    auto onEdge = [](int x, int y) { return x <= 1 || y <= 1 || x >= 254 || y >= 254; };

    facade.setDrawTileFrame(true);
    const auto framed = facade.getTestTile(COLUMN, ROW, ZOOM);
    const Difference frame = difference(*framed);
    EXPECT_GE(frame.count, 2 * 256) << "at least the top and left edges";
    int inside = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            inside += !onEdge(x, y)
                && std::memcmp(
                    framed->getPixels() + (y * 256 + x) * 4, plain->getPixels() + (y * 256 + x) * 4, 4);
    EXPECT_EQ(inside, 0);

    facade.setDrawTileFrame(false);
    facade.setDrawTileCoordinates(true);
    const Difference text = difference(*facade.getTestTile(COLUMN, ROW, ZOOM));
    EXPECT_GT(text.count, 100);
    EXPECT_GE(text.left, 10);
    EXPECT_GE(text.top, 5);
    EXPECT_LE(text.right, 200);
    EXPECT_LE(text.bottom, 100);

    facade.setDrawTileCoordinates(false);
    EXPECT_TRUE(Facade::samePixels(*plain, *facade.getTestTile(COLUMN, ROW, ZOOM)));
}

// Tiles far outside the map or its zoom levels are pictures like any other.
TEST_F(TessalineMapRendererTest, TilesOutsideTheMapArePictures)
{
    const bool vector = haveVectorMap();
    TessalineMapRenderer facade(256, Facade::fonts());
    facade.changeRenderTheme(themeFile, themeDirectory, 1.0f);
    struct Far {
        long long column;
        long long row;
        uint8_t zoom;
    };
    const Far far[] = { { -1, 0, 3 }, { 0, -5, 3 }, { 8, 0, 3 }, { 1LL << 40, 1LL << 40, 14 }, { 0, 0, 0 },
        { 0, 0, 22 }, { 0, 0, 30 }, { 0, 0, 255 } };
    std::vector<std::pair<std::string, int>> maps { { tileFile, TessalineMapRenderer::SQLITE_TILE_FILE } };
    if (vector)
        maps.push_back({ mapFile, TessalineMapRenderer::VECTOR_MAP_FILE });
    for (const auto& [path, type] : maps) {
        ASSERT_TRUE(facade.changeMapFile(Facade::file(path), type));
        for (const Far& tile : far) {
            SCOPED_TRACE(std::to_string(tile.column) + "/" + std::to_string(tile.row) + "/"
                + std::to_string(tile.zoom));
            const auto bitmap = facade.getTestTile(tile.column, tile.row, tile.zoom);
            ASSERT_TRUE(bitmap && bitmap->getPixels());
            EXPECT_EQ(bitmap->getWidth(), 256);
        }
    }
}

// A thousand facades made and destroyed, each opening a map (vector maps, tile files and
// refused types in turn) and a few rendering, hold no file open and no memory afterwards.
TEST_F(TessalineMapRendererTest, AThousandFacadesLeaveNothingBehind)
{
    REQUIRE_VECTOR_MAP();
    auto lifetime = [&](int i) {
        TessalineMapRenderer facade(256, Facade::fonts());
        facade.changeRenderTheme(themeFile, themeDirectory, 1.0f);
        switch (i % 3) {
        case 0:
            ASSERT_TRUE(facade.changeMapFile(Facade::file(mapFile), TessalineMapRenderer::VECTOR_MAP_FILE));
            break;
        case 1:
            ASSERT_TRUE(facade.changeMapFile(Facade::file(tileFile), TessalineMapRenderer::SQLITE_TILE_FILE));
            break;
        default:
            ASSERT_FALSE(facade.changeMapFile(Facade::file(mapFile), 3));
        }
        if (i % 100 < 3) {
            EXPECT_EQ(facade.getTestTile(COLUMN, ROW, ZOOM)->getWidth(), 256);
        }
    };
    // The first facade loads fonts and makes the renderer's shared paints, which stay.
    for (int i = 0; i < 3; ++i)
        lifetime(i);

    // Taken once settled: the views of other tests in this process may just have ended.
    const int files = TestSupport::settledCount("/proc/self/fd");
#if defined(__SANITIZE_ADDRESS__)
    const size_t allocated = __sanitizer_get_current_allocated_bytes();
#endif
    for (int i = 0; i < 1000; ++i) {
        lifetime(i);
        if (HasFatalFailure())
            FAIL() << "facade " << i;
    }
    EXPECT_TRUE(TestSupport::settlesAt("/proc/self/fd", files))
        << TestSupport::countEntries("/proc/self/fd") << " files open, " << files << " before";
#if defined(__SANITIZE_ADDRESS__)
    // A facade that kept a single tile bitmap would leave 256 KiB.
    const size_t now = __sanitizer_get_current_allocated_bytes();
    EXPECT_LT(now, allocated + 64 * 1024) << now - allocated << " bytes more";
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
