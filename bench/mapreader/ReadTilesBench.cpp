// Reads every tile of the Liechtenstein map at one zoom level per run, after a warm-up
// pass that also checks what it read. Reports tiles per second and the ways and points of
// interest of one pass.
#include "core/MercatorProjection.h"
#include "core/SimpleCFile.h"
#include "mapreader/MapDatabase.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<MapCore::Tile> tilesOf(const MapCore::BoundingBox& box, uint8_t zoom)
{
    using MapCore::MercatorProjection;
    std::vector<MapCore::Tile> tiles;
    for (long long y = MercatorProjection::latitudeToTileY(box.maxLatitude, zoom);
         y <= MercatorProjection::latitudeToTileY(box.minLatitude, zoom); ++y)
        for (long long x = MercatorProjection::longitudeToTileX(box.minLongitude, zoom);
             x <= MercatorProjection::longitudeToTileX(box.maxLongitude, zoom); ++x)
            tiles.emplace_back(x, y, zoom);
    return tiles;
}

void readAllTiles(benchmark::State& state)
{
    const uint8_t zoom = static_cast<uint8_t>(state.range(0));
    MapReader::MapDatabase database;
    auto* file = new SimpleCFile();
    if (!file->openFile(std::string(TESSALINE_TESTDATA_DIR) + "/real/liechtenstein.map", "rb")) {
        delete file;
        state.SkipWithError("real/liechtenstein.map not found in the test data");
        return;
    }
    auto opened = database.openFile(file);
    if (!opened->isSuccess()) {
        state.SkipWithError(opened->getErrorMessage().c_str());
        return;
    }
    const auto tiles = tilesOf(*database.getMapFileInfo()->boundingBox, zoom);

    // Warm-up pass: fills the index cache and the page cache, and checks the result.
    size_t ways = 0;
    size_t pois = 0;
    for (const auto& tile : tiles) {
        auto result = database.readMapData(tile);
        if (!result) {
            state.SkipWithError(("no result for " + tile.toString()).c_str());
            return;
        }
        ways += result->ways.size();
        pois += result->pointOfInterests.size();
    }
    if (ways == 0) {
        state.SkipWithError("no ways read");
        return;
    }

    for (auto _ : state) {
        for (const auto& tile : tiles) {
            auto result = database.readMapData(tile);
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["tiles"] = static_cast<double>(tiles.size());
    state.counters["ways"] = static_cast<double>(ways);
    state.counters["pois"] = static_cast<double>(pois);
    state.counters["tiles_per_second"] = benchmark::Counter(
        static_cast<double>(tiles.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(readAllTiles)->Name("ReadAllTiles/Zoom")->Arg(12)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
