// Closing an online map while downloaded tiles still wait for the disk cache: how long the
// GUI thread waits in MapView::destroy, which ends the download worker's thread after it
// has written every waiting tile. The tiles are handed to the worker as finished downloads
// while its thread is paused, up to the argument's mebibytes of downloaded bytes; 0 is the
// close with nothing waiting. PNG tiles are real server tiles (those of the Liechtenstein
// raster file in the test data); JPEG tiles look like those of aerial sources, fields,
// woods and roads with the fine grain of a photograph, about 35 KiB each, made here. Each
// close is checked afterwards: every tile is on disk and decodes as a tile.

#include "core/FileSystemUtils.h"
#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "mapview/DownloadMapWorker.h"
#include "mapview/FileSystemTileCache.h"
#include "mapview/JobQueue.h"
#include "renderer/MapGeneratorJob.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace MapGenerator;

namespace {

const char* const RASTER_FILE = TESSALINE_TESTDATA_DIR "/raster/liechtenstein-z8-14.sqlitedb";
constexpr uint8_t ZOOM = 16;
constexpr int TILE_SIZE = 256;
// Quality of the aerial tiles, as such servers send them.
constexpr int AERIAL_JPEG_QUALITY = 85;
// Different aerial tiles made, used in turn.
constexpr int AERIAL_TILE_COUNT = 16;

enum class TileFormat { Png, Jpeg };

// The PNG tiles of the raster file, or none when it is missing.
std::vector<std::vector<unsigned char>> serverTiles()
{
    std::vector<std::vector<unsigned char>> tiles;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(RASTER_FILE, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT image FROM tiles ORDER BY z, x, y", -1, &query, nullptr) == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW) {
                const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(query, 0));
                const int size = sqlite3_column_bytes(query, 0);
                if (bytes && size > 0)
                    tiles.emplace_back(bytes, bytes + size);
            }
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return tiles;
}

// An aerial-looking tile: fields of a few ground colours with lanes between them, a road
// across, and grain on every pixel, which is what makes photographs large as JPEG.
std::vector<unsigned char> aerialTile(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-52, 52);
    std::uniform_int_distribution<int> shade(0, 5);
    std::uniform_int_distribution<int> edge(24, 232);
    static const unsigned char ground[6][3] = { { 70, 98, 52 }, { 104, 122, 68 }, { 138, 128, 92 },
        { 52, 74, 44 }, { 150, 146, 104 }, { 88, 86, 64 } };
    // Fields: a grid of irregular plots, each with one ground colour.
    const int columnEdge = edge(random);
    const int rowEdge = edge(random);
    int plot[2][2];
    for (auto& row : plot)
        for (int& colour : row)
            colour = shade(random);
    const double roadSlope = std::uniform_real_distribution<double>(-0.8, 0.8)(random);
    const double roadStart = edge(random);
    MapGenerator::AGGBitmap bitmap(TILE_SIZE, TILE_SIZE, 4);
    unsigned char* pixels = bitmap.getPixels();
    for (int y = 0; y < TILE_SIZE; ++y) {
        for (int x = 0; x < TILE_SIZE; ++x) {
            const unsigned char* colour = ground[plot[y < rowEdge][x < columnEdge]];
            int lighten = 0;
            if (std::abs(x - columnEdge) < 2 || std::abs(y - rowEdge) < 2)
                lighten = 40;
            if (std::fabs(y - (roadStart + roadSlope * x)) < 3.5)
                lighten = 70;
            // Rows of a crop or the crowns of a wood.
            const int texture = static_cast<int>(12 * std::sin(x * 0.9 + y * 0.35 + seed));
            unsigned char* pixel = pixels + (static_cast<size_t>(y) * TILE_SIZE + x) * 4;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(
                    std::clamp(colour[c] + lighten + texture + grain(random), 0, 255));
            pixel[3] = 255;
        }
    }
    std::vector<unsigned char> jpeg;
    MapGenerator::AGGBitmap::encodeBitmap(&bitmap, "jpg", AERIAL_JPEG_QUALITY, jpeg);
    return jpeg;
}

// Whether the tile file at path decodes as the disk cache reads it: by its own bytes.
bool readsBack(const std::string& path, const std::shared_ptr<MapGenerator::AGGBitmap>& bitmap)
{
    std::string bytes;
    return FileSystemUtils::readRegularFile(path, size_t(64) << 20, bytes)
        && MapGenerator::AGGBitmap::getBitmapFromCompressedData(
            reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()), "", bitmap);
}

struct Environment {
    Environment()
    {
        static int argc = 1;
        static char name[] = "bench_mapview_close";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TESSALINE_RESOURCE_DIR);
        auto* settings = MapCore::MapSettings::getInstance();
        settings->persistentMapCache = true;
        // Room for every waiting tile: none is evicted before the check.
        settings->diskCacheCapacity = 100000;
        pngTiles = serverTiles();
        for (int i = 0; i < AERIAL_TILE_COUNT; ++i) {
            auto jpeg = aerialTile(static_cast<unsigned>(i + 1));
            if (jpeg.empty())
                break;
            jpegTiles.push_back(std::move(jpeg));
        }
    }

    std::vector<std::vector<unsigned char>> pngTiles;
    std::vector<std::vector<unsigned char>> jpegTiles;
};

Environment& environment()
{
    static Environment* env = new Environment();
    return *env;
}

void CloseWithTilesWaitingForTheDisk(benchmark::State& state, TileFormat format)
{
    Environment& env = environment();
    auto& tiles = format == TileFormat::Png ? env.pngTiles : env.jpegTiles;
    if (tiles.empty()) {
        state.SkipWithError(
            format == TileFormat::Png ? "the raster test data is missing" : "no JPEG encoder is installed");
        return;
    }
    const auto decoded = std::make_shared<MapGenerator::AGGBitmap>(TILE_SIZE, TILE_SIZE, 4);
    const size_t pendingBytes = static_cast<size_t>(state.range(0)) * 1024 * 1024;
    long long tilesWritten = 0;
    for (auto _ : state) {
        QTemporaryDir cacheFolder;
        MapCore::MapSettings::getInstance()->cacheDirectory = cacheFolder.path().toStdString() + "/";
        // A view without a size never redraws, so it downloads nothing itself.
        TestMapView view(0, 0);
        std::shared_ptr<DownloadMapSource> source;
        if (!view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, "http://127.0.0.1:9/%z/%x/%y.png",
                source)) {
            state.SkipWithError("the online map did not open");
            return;
        }
        auto* worker = dynamic_cast<DownloadMapWorker*>(view.getMapWorker());
        auto* disk = dynamic_cast<FileSystemTileCache*>(view.getDiskTileCache().get());
        if (!worker || !disk) {
            state.SkipWithError("the online map has no download worker or disk cache");
            return;
        }
        const std::string folder = disk->getDirectoryPath();
        worker->pause();
        worker->awaitPausing();
        std::vector<MapCore::Tile> waiting;
        size_t bytes = 0;
        for (size_t i = 0; bytes < pendingBytes; ++i) {
            auto& image = tiles[i % tiles.size()];
            const MapCore::Tile tile(static_cast<long long>(i % 256), static_cast<long long>(i / 256), ZOOM);
            auto job = view.createTileJob(tile);
            worker->downloadedJob(job, image.data(), static_cast<int>(image.size()));
            waiting.push_back(tile);
            bytes += image.size();
        }

        const auto start = std::chrono::steady_clock::now();
        view.destroy();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        for (const auto& tile : waiting) {
            if (!readsBack(FileSystemTileCache::tileFilePath(folder, tile), decoded)) {
                state.SkipWithError("a waiting tile did not reach the disk or does not read back");
                return;
            }
        }
        tilesWritten += static_cast<long long>(waiting.size());
        state.counters["tiles_waiting"] = static_cast<double>(waiting.size());
        if (!waiting.empty())
            state.counters["kib_per_tile"]
                = static_cast<double>(bytes) / 1024.0 / static_cast<double>(waiting.size());
    }
    state.SetItemsProcessed(tilesWritten);
}
BENCHMARK_CAPTURE(CloseWithTilesWaitingForTheDisk, png, TileFormat::Png)
    ->Arg(0)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(CloseWithTilesWaitingForTheDisk, jpeg, TileFormat::Jpeg)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
