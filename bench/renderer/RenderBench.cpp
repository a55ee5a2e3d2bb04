// Renders every tile of a real map at zoom levels 12, 14 and 16 with the sample theme and
// with the application's default theme, at map scale factors 1 and 2, single-threaded as
// the tile worker does. One warm-up pass over
// the tiles loads the theme, fills the caches and checks the result; the timed passes go
// over the same tiles again. Reports tiles per second and the process's peak memory. A
// second benchmark renders 5,000 tiles in a row and reports how much the resident memory
// grew after the first 1,000, once the bounded caches have filled.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/gui/ThemeImages.h"
#include "tests/renderer/RenderEnvironment.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace MapGenerator;
using MapCore::MercatorProjection;

namespace {

const std::string TESTDATA = TESSALINE_TESTDATA_DIR;

double peakMegabytes()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Setup {
    std::shared_ptr<MapReader::MapDatabase> database;
    std::shared_ptr<MapRenderTheme::XmlRenderTheme> theme;
    std::string error;
};

enum Theme { SAMPLE_THEME, DEFAULT_THEME };

Setup prepare(float scaleFactor, Theme theme = SAMPLE_THEME)
{
    Setup setup;
    MapCore::MapSettings::setScaleFactor(scaleFactor);
    RenderEnvironment::installPlugins(TESSALINE_RESOURCE_DIR);
    // Both themes name their images by the same resource paths: only one set is registered.
    if (theme == SAMPLE_THEME && !ThemeImages::useSample(TESSALINE_THEME_RCC)) {
        setup.error = "the sample theme's resource file was not built";
        return setup;
    }
    if (theme == DEFAULT_THEME)
        ThemeImages::useDefault();
    setup.database = RenderEnvironment::openMap(TESTDATA + "/real/liechtenstein.map");
    if (!setup.database) {
        setup.error = "cannot open real/liechtenstein.map";
        return setup;
    }
    const std::string folder = theme == SAMPLE_THEME ? TESTDATA + "/rendertheme-osmarender/"
                                                     : std::string(TESSALINE_RESOURCE_DIR) + "/osmarender/";
    setup.theme = std::make_shared<MapRenderTheme::XmlRenderTheme>(folder + "osmarender.xml", folder);
    return setup;
}

std::vector<MapCore::Tile> tilesOf(MapReader::MapDatabase& database, uint8_t zoom)
{
    const auto box = *database.getMapFileInfo()->boundingBox;
    std::vector<MapCore::Tile> tiles;
    for (long long y = MercatorProjection::latitudeToTileY(box.maxLatitude, zoom);
         y <= MercatorProjection::latitudeToTileY(box.minLatitude, zoom); ++y)
        for (long long x = MercatorProjection::longitudeToTileX(box.minLongitude, zoom);
             x <= MercatorProjection::longitudeToTileX(box.maxLongitude, zoom); ++x)
            tiles.emplace_back(x, y, zoom);
    return tiles;
}

// Renders the tiles once; false when a job fails. Counts the tiles that hold more than the
// theme background.
bool renderAll(DatabaseRenderer& renderer, const Setup& setup, const std::vector<MapCore::Tile>& tiles,
    const std::shared_ptr<AGGBitmap>& bitmap, size_t* drawnTiles)
{
    for (const MapCore::Tile& tile : tiles) {
        if (!renderer.executeJob(
                RenderEnvironment::makeJob(setup.theme, tile.tileX, tile.tileY, tile.zoomLevel), bitmap))
            return false;
        if (drawnTiles) {
            const uint32_t* pixels = reinterpret_cast<const uint32_t*>(bitmap->getPixels());
            const size_t count = size_t(bitmap->getWidth()) * bitmap->getHeight();
            for (size_t i = 1; i < count; ++i) {
                if (pixels[i] != pixels[0]) {
                    ++*drawnTiles;
                    break;
                }
            }
        }
    }
    return true;
}

void BM_RenderTiles(benchmark::State& state)
{
    const uint8_t zoom = static_cast<uint8_t>(state.range(0));
    const float scaleFactor = static_cast<float>(state.range(1));
    Setup setup = prepare(scaleFactor, static_cast<Theme>(state.range(2)));
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    const int size = static_cast<int>(MapCore::MapSettings::getTileSizeScaled());
    auto bitmap = std::make_shared<AGGBitmap>(size, size, 4);
    DatabaseRenderer renderer(setup.database);
    const std::vector<MapCore::Tile> tiles = tilesOf(*setup.database, zoom);

    size_t drawn = 0;
    if (!renderAll(renderer, setup, tiles, bitmap, &drawn) || drawn * 10 < tiles.size()) {
        state.SkipWithError("the warm-up pass failed or drew mostly empty tiles");
        return;
    }
    for (auto _ : state) {
        if (!renderAll(renderer, setup, tiles, bitmap, nullptr)) {
            state.SkipWithError("a tile failed to render");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["tiles"] = static_cast<double>(tiles.size());
    state.counters["tiles_per_s"] = benchmark::Counter(
        static_cast<double>(tiles.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peakMegabytes();
    renderer.destroy();
    MapCore::MapSettings::setScaleFactor(1.0f);
}

// 5,000 consecutive tiles, cycling through the zoom-16 and zoom-15 tiles of the map.
void BM_MemoryOver5000Tiles(benchmark::State& state)
{
    Setup setup = prepare(1.0f);
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
    std::vector<MapCore::Tile> tiles = tilesOf(*setup.database, 16);
    for (const MapCore::Tile& tile : tilesOf(*setup.database, 15))
        tiles.push_back(tile);
    for (auto _ : state) {
        DatabaseRenderer renderer(setup.database);
        double afterFirstThousand = 0;
        for (size_t i = 0; i < 5000; ++i) {
            const MapCore::Tile& tile = tiles[i % tiles.size()];
            if (!renderer.executeJob(
                    RenderEnvironment::makeJob(setup.theme, tile.tileX, tile.tileY, tile.zoomLevel),
                    bitmap)) {
                state.SkipWithError("a tile failed to render");
                return;
            }
            if (i == 999)
                afterFirstThousand = residentMegabytes();
        }
        const double growth = residentMegabytes() - afterFirstThousand;
        state.counters["growth_MB_after_1000"] = growth;
        state.counters["peak_MB"] = peakMegabytes();
        renderer.destroy();
    }
}

} // namespace

// theme 0 is the sample theme, 1 the application's default theme.
BENCHMARK(BM_RenderTiles)
    ->ArgNames({ "zoom", "scale", "theme" })
    ->ArgsProduct({ { 12, 14, 16 }, { 1, 2 }, { SAMPLE_THEME, DEFAULT_THEME } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOver5000Tiles)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
