// Closing an online map while downloaded tiles still wait for the disk cache: how long the
// GUI thread waits in MapView::destroy, which ends the download worker's thread after it
// has written every waiting tile. The tiles are real server tiles (the PNGs of the
// Liechtenstein raster file in the test data), handed to the worker as finished downloads
// while its thread is paused, up to the argument's mebibytes of downloaded bytes; 0 is
// the close with nothing waiting. Each close is checked afterwards: every tile is on disk.

#include "core/MapSettings.h"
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

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace MapGenerator;

namespace {

const char* const RASTER_FILE = TESSALINE_TESTDATA_DIR "/raster/liechtenstein-z8-14.sqlitedb";
constexpr uint8_t ZOOM = 16;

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
        tiles = serverTiles();
    }

    std::vector<std::vector<unsigned char>> tiles;
};

Environment& environment()
{
    static Environment* env = new Environment();
    return *env;
}

void CloseWithTilesWaitingForTheDisk(benchmark::State& state)
{
    Environment& env = environment();
    if (env.tiles.empty()) {
        state.SkipWithError("the raster test data is missing");
        return;
    }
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
            auto& png = env.tiles[i % env.tiles.size()];
            const MapCore::Tile tile(static_cast<long long>(i % 256), static_cast<long long>(i / 256), ZOOM);
            auto job = std::make_shared<MapGeneratorJob>(std::make_shared<MapCore::Tile>(tile), view.getMapPath(),
                view.getJobParameters(), view.getDebugSettings());
            worker->downloadedJob(job, png.data(), static_cast<int>(png.size()));
            waiting.push_back(tile);
            bytes += png.size();
        }

        const auto start = std::chrono::steady_clock::now();
        view.destroy();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        for (const auto& tile : waiting) {
            if (!std::filesystem::exists(FileSystemTileCache::tileFilePath(folder, tile))) {
                state.SkipWithError("a waiting tile did not reach the disk");
                return;
            }
        }
        tilesWritten += static_cast<long long>(waiting.size());
        state.counters["tiles_waiting"] = static_cast<double>(waiting.size());
    }
    state.SetItemsProcessed(tilesWritten);
}
BENCHMARK(CloseWithTilesWaitingForTheDisk)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
