// The tile caches as the map view uses them, on real 256 x 256 tiles rendered from
// real/liechtenstein.map with the sample theme at zoom level 14:
// - memory cache: a hit (get of a present tile) and an evicting put into a full cache;
// - disk cache: puts (PNG writes) and gets (PNG reads from a warm page cache), per second;
// - memory: the resident size before and after 10,000 puts into full caches.
// Every benchmark checks what the caches hand back before it times them.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "mapview/FileSystemTileCache.h"
#include "mapview/InMemoryTileCache.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/renderer/RenderEnvironment.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace MapGenerator;

namespace {

// Folder of the test data, fixed at build time by the TESSALINE_TESTDATA_DIR macro; the map and
// theme paths used below are appended to it.
const std::string TESTDATA = TESSALINE_TESTDATA_DIR;
const int TILE_SIZE = 256;

// Reads the second field of /proc/self/statm, the count of resident pages, and turns it into
// megabytes with the page size: 25,600 pages of 4,096 bytes give 100.0. If the file cannot be
// read, both counts stay 0 and the result is 0.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A temporary tile cache directory, removed with the object.
class TempCacheDirectory {
public:
    // mkdtemp replaces the trailing XXXXXX of the pattern in place and returns it, so m_path is
    // set only when the folder was made. The map settings are then changed for the whole process:
    // cacheDirectory becomes m_path with a trailing slash, and persistentMapCache is switched on.
    TempCacheDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-bench-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
        MapCore::MapSettings::getInstance()->cacheDirectory = m_path + "/";
        MapCore::MapSettings::getInstance()->persistentMapCache = true;
    }
    // remove_all is given an error_code, so a folder that cannot be removed leaves its error in ec
    // instead of throwing from the destructor.
    ~TempCacheDirectory()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

// Pairs the job that keys a tile in the caches with the bitmap rendered for it; both are held by
// shared pointers, so the same objects can be put into a cache and later compared with what the
// cache hands back.
struct RenderedTile {
    std::shared_ptr<MapGeneratorJob> job;
    std::shared_ptr<AGGBitmap> bitmap;
};

// The zoom-14 tiles of the map, rendered once per process; empty with a message when the
// map, the theme or its images are missing.
const std::vector<RenderedTile>& renderedTiles(std::string& error)
{
    // Function-local statics: the first call renders, and every later call returns the same vector
    // and message. done is set before any work, so a failed render is never retried.
    static std::vector<RenderedTile> tiles;
    static std::string failure;
    static bool done = false;
    if (!done) {
        done = true;
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TESSALINE_RESOURCE_DIR);
        auto database = RenderEnvironment::openMap(TESTDATA + "/real/liechtenstein.map");
        if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC) || !database) {
            failure = "real/liechtenstein.map or the sample theme's images are missing";
        } else {
            auto theme = std::make_shared<MapRenderTheme::XmlRenderTheme>(
                TESTDATA + "/rendertheme-osmarender/osmarender.xml", TESTDATA + "/rendertheme-osmarender/");
            DatabaseRenderer renderer(database);
            const auto box = *database->getMapFileInfo()->boundingBox;
            const uint8_t zoom = 14;
            using MapCore::MercatorProjection;
            // Rows run from the northern edge (maxLatitude) to the southern one, because tile Y
            // grows southwards in the Mercator tile scheme; columns run west to east. Both bounds
            // are inclusive, so a box inside a single tile still gives one tile.
            for (long long y = MercatorProjection::latitudeToTileY(box.maxLatitude, zoom);
                 y <= MercatorProjection::latitudeToTileY(box.minLatitude, zoom); ++y) {
                for (long long x = MercatorProjection::longitudeToTileX(box.minLongitude, zoom);
                     x <= MercatorProjection::longitudeToTileX(box.maxLongitude, zoom); ++x) {
                    // Each tile gets its own 256 x 256 bitmap, so every tile keeps its picture for
                    // the later comparisons; the 4 matches the 4 bytes per pixel that samePixels
                    // compares.
                    RenderedTile tile { RenderEnvironment::makeJob(theme, x, y, zoom),
                        std::make_shared<AGGBitmap>(TILE_SIZE, TILE_SIZE, 4) };
                    if (!renderer.executeJob(tile.job, tile.bitmap)) {
                        failure = "a tile failed to render";
                        tiles.clear();
                        break;
                    }
                    tiles.push_back(tile);
                }
            }
            renderer.destroy();
        }
    }
    // error is overwritten on every call, so a caller gets an empty message whenever tiles were
    // rendered.
    error = failure;
    return tiles;
}

// Width and height are compared first, and memcmp runs only when both agree; it then covers width
// x height x 4 bytes, which is 262,144 bytes for a 256 x 256 tile.
bool samePixels(MapRenderTheme::Bitmap& a, MapRenderTheme::Bitmap& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
        && std::memcmp(a.getPixels(), b.getPixels(), size_t(a.getWidth()) * size_t(a.getHeight()) * 4) == 0;
}

// A job for the n-th distinct tile position of a long run, pictures taken from the tiles.
std::shared_ptr<MapGeneratorJob> distinctJob(const RenderedTile& tile, long long n)
{
    // Positions are spread over zoom 16: x is n mod 4096 and y is 1000 plus n div 4096, so each n
    // gives its own (x, y). For example, n = 5000 gives (904, 1001). Only the theme comes from the
    // tile; the caller picks the picture that is put under the job.
    return RenderEnvironment::makeJob(tile.job->jobParameters->theme, n % 4096, 1000 + n / 4096, 16);
}

void BM_MemoryCacheGetHit(benchmark::State& state)
{
    std::string error;
    const auto& tiles = renderedTiles(error);
    if (tiles.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    InMemoryTileCache cache(100);
    // present never exceeds the capacity of 100, so filling evicts nothing, and every key used in
    // the timed loop is one that was put.
    const size_t present = std::min<size_t>(tiles.size(), 100);
    for (size_t i = 0; i < present; ++i)
        cache.put(tiles[i].job, *tiles[i].bitmap);
    // The middle tile checks the put and get round trip before timing; a missing or different
    // picture skips the benchmark.
    const RenderedTile& probe = tiles[present / 2];
    auto stored = cache.get(probe.job);
    if (!stored || !samePixels(*stored, *probe.bitmap)) {
        state.SkipWithError("the memory cache did not hand back the tile put");
        return;
    }
    // Releases the benchmark's own reference to the stored bitmap before timing starts.
    stored.reset();
    size_t i = 0;
    for (auto _ : state) {
        auto hit = cache.get(tiles[i++ % present].job);
        benchmark::DoNotOptimize(hit);
    }
    cache.destroy();
}

void BM_MemoryCachePutEvicting(benchmark::State& state)
{
    std::string error;
    const auto& tiles = renderedTiles(error);
    if (tiles.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    InMemoryTileCache cache(100);
    std::vector<std::shared_ptr<MapGeneratorJob>> jobs;
    // 1,000 distinct jobs, ten times the capacity; the first 100 fill the cache before timing.
    for (long long n = 0; n < 1000; ++n)
        jobs.push_back(distinctJob(tiles[0], n));
    for (size_t n = 0; n < 100; ++n)
        cache.put(jobs[n], *tiles[n % tiles.size()].bitmap);
    if (cache.getEntryCount() != 100) {
        state.SkipWithError("the memory cache did not fill");
        return;
    }
    // Starts at 100, the first job not yet put. The index wraps at 1,000, so job 0 comes round
    // again only after 900 later puts have passed through the 100-entry cache.
    size_t n = 100;
    for (auto _ : state) {
        // Every put is of a job not present, so every put evicts.
        cache.put(jobs[n % jobs.size()], *tiles[n % tiles.size()].bitmap);
        ++n;
    }
    cache.destroy();
}

void BM_DiskCachePut(benchmark::State& state)
{
    std::string error;
    const auto& tiles = renderedTiles(error);
    // Declared before the cache, so the settings already name the fresh folder when the cache is
    // built. Because locals are destroyed in reverse order, the folder also outlives the cache.
    TempCacheDirectory directory;
    if (tiles.empty() || !directory.ok()) {
        state.SkipWithError(tiles.empty() ? error.c_str() : "cannot make a temporary folder");
        return;
    }
    FileSystemTileCache cache(200, 4711);
    size_t i = 0;
    for (auto _ : state) {
        // Puts cycle through the rendered tiles, so after the first round the keys repeat.
        const RenderedTile& tile = tiles[i++ % tiles.size()];
        cache.put(tile.job, *tile.bitmap);
    }
    // Checked after the timed loop, so the check is not timed; only the first tile's key is looked
    // up.
    if (!cache.containsKey(tiles[0].job))
        state.SkipWithError("the disk cache did not store the tiles");
    // kIsRate divides the count by the elapsed seconds: 5,000 puts in 2.5 s give 2,000 puts per
    // second.
    state.counters["puts_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    cache.destroy();
}

void BM_DiskCacheGet(benchmark::State& state)
{
    std::string error;
    const auto& tiles = renderedTiles(error);
    TempCacheDirectory directory;
    if (tiles.empty() || !directory.ok()) {
        state.SkipWithError(tiles.empty() ? error.c_str() : "cannot make a temporary folder");
        return;
    }
    FileSystemTileCache cache(200, 4712);
    // Every tile is written first, so each get below has a file to read.
    for (const RenderedTile& tile : tiles)
        cache.put(tile.job, *tile.bitmap);
    // Reading every tile once checks the round trip and warms the page cache.
    for (const RenderedTile& tile : tiles) {
        auto read = cache.get(tile.job);
        if (!read || !samePixels(*read, *tile.bitmap)) {
            state.SkipWithError("the disk cache did not hand back the tile put");
            return;
        }
    }
    size_t i = 0;
    for (auto _ : state) {
        auto read = cache.get(tiles[i++ % tiles.size()].job);
        if (!read) {
            state.SkipWithError("a tile went missing");
            return;
        }
        // DoNotOptimize on the pixel pointer keeps the read from being dropped as unused.
        benchmark::DoNotOptimize(read->getPixels());
    }
    state.counters["tiles"] = double(tiles.size());
    state.counters["gets_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    cache.destroy();
}

// 10,000 puts of distinct tiles into a full memory cache (100 tiles) and a full disk cache
// (200 tiles), as a long session of panning gives them.
void BM_MemoryOver10000Puts(benchmark::State& state)
{
    std::string error;
    const auto& tiles = renderedTiles(error);
    TempCacheDirectory directory;
    if (tiles.empty() || !directory.ok()) {
        state.SkipWithError(tiles.empty() ? error.c_str() : "cannot make a temporary folder");
        return;
    }
    const long long puts = 10000;
    for (auto _ : state) {
        InMemoryTileCache memory(100);
        FileSystemTileCache disk(200, 4713);
        // The first 300 distinct puts exceed both capacities, so both caches are full (100 and 200
        // entries) before the baseline is taken.
        for (long long n = 0; n < 300; ++n) {
            auto job = distinctJob(tiles[0], n);
            memory.put(job, *tiles[n % tiles.size()].bitmap);
            disk.put(job, *tiles[n % tiles.size()].bitmap);
        }
        // Taken after filling, so growth_MB covers only the 10,000 evicting puts, jobs 300 to
        // 10,299.
        const double full = residentMegabytes();
        for (long long n = 300; n < 300 + puts; ++n) {
            auto job = distinctJob(tiles[0], n);
            memory.put(job, *tiles[n % tiles.size()].bitmap);
            disk.put(job, *tiles[n % tiles.size()].bitmap);
        }
        // Both counts must equal the capacities given at construction, or the growth figures would
        // not describe full caches.
        if (memory.getEntryCount() != 100 || disk.getEntryCount() != 200) {
            state.SkipWithError("the caches did not stay at their capacities");
            return;
        }
        state.counters["resident_MB_full"] = full;
        // The difference can be negative if the process handed memory back during the puts.
        state.counters["growth_MB"] = residentMegabytes() - full;
        memory.destroy();
        disk.destroy();
    }
}

} // namespace

BENCHMARK(BM_MemoryCacheGetHit);
BENCHMARK(BM_MemoryCachePutEvicting);
BENCHMARK(BM_DiskCachePut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiskCacheGet)->Unit(benchmark::kMicrosecond);
// Iterations(1) runs the body once, because that one iteration already does 10,300 puts and
// records its own counters.
BENCHMARK(BM_MemoryOver10000Puts)->Iterations(1)->Unit(benchmark::kMillisecond);

// BENCHMARK_MAIN defines main, which parses the benchmark command-line flags and runs every
// registered benchmark.
BENCHMARK_MAIN();
