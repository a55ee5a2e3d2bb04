// The embedding facade, one tile at a time on the calling thread, as a host program asks
// for them.
//
// BM_FacadeVectorTile: the 16 tiles of a 4 × 4 block of real/liechtenstein.map at zoom 14
// around Vaduz with the sample theme, at tile size 256 or 512, rendered in turn.
// BM_FacadeSQLiteTile: the 128 stored tiles of zoom 14 of the raster sample file, read and
// decoded in turn, at tile size 256 or 512 (scaled through the bilinear scaler).
// BM_FacadeLifetime: making a facade, opening the vector map and releasing both.

#include "core/MapSettings.h"
#include "core/SimpleCFile.h"
#include "graphics/AGGBitmap.h"
#include "graphics/StandardFontProvider.h"
#include "mapview/FrameBuffer.h"
#include "mapview/TessalineMapRenderer.h"
#include "tests/renderer/RenderEnvironment.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

using MapGenerator::AGGBitmap;

namespace {

const std::string TESTDATA = TESSALINE_TESTDATA_DIR;
const std::string MAP_FILE = TESTDATA + "/real/liechtenstein.map";
const std::string TILE_FILE = TESTDATA + "/raster/liechtenstein-z8-14.sqlitedb";

std::unique_ptr<TessalineFileInterface> openFile(const std::string& path)
{
    auto file = std::make_unique<SimpleCFile>();
    file->openFile(path, "rb");
    return file;
}

std::unique_ptr<TessalineMapRenderer> makeFacade(int tileSize)
{
    return std::make_unique<TessalineMapRenderer>(tileSize,
        std::make_shared<StandardFontProvider>((std::string(TESSALINE_RESOURCE_DIR) + "/fonts/").c_str()));
}

// Whether the tile holds anything but the background that stands for a failed tile.
bool produced(AGGBitmap& tile)
{
    const uint32_t c = MapGenerator::FrameBuffer::MAP_VIEW_BACKGROUND;
    const unsigned char background[4]
        = { static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c >> 16),
              static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c) };
    const size_t count = size_t(tile.getWidth()) * size_t(tile.getHeight());
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(tile.getPixels() + i * 4, background, 4) != 0)
            return true;
    return false;
}

void BM_FacadeVectorTile(benchmark::State& state)
{
    const int tileSize = static_cast<int>(state.range(0));
    auto facade = makeFacade(tileSize);
    if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC)) {
        state.SkipWithError("the sample theme's resource file was not built");
        return;
    }
    if (!facade->changeMapFile(openFile(MAP_FILE), TessalineMapRenderer::VECTOR_MAP_FILE)) {
        state.SkipWithError("cannot open real/liechtenstein.map");
        return;
    }
    facade->changeRenderTheme(
        TESTDATA + "/rendertheme-osmarender/osmarender.xml", TESTDATA + "/rendertheme-osmarender/", 1.0f);
    const auto first = facade->getTestTile(8625, 5750, 14);
    if (first->getWidth() != tileSize || !produced(*first)) {
        state.SkipWithError("the first tile was not rendered");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        auto tile = facade->getTestTile(8624 + i % 4, 5749 + (i / 4) % 4, 14);
        benchmark::DoNotOptimize(tile->getPixels());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FacadeVectorTile)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_FacadeSQLiteTile(benchmark::State& state)
{
    const int tileSize = static_cast<int>(state.range(0));
    auto facade = makeFacade(tileSize);
    if (!facade->changeMapFile(openFile(TILE_FILE), TessalineMapRenderer::SQLITE_TILE_FILE)) {
        state.SkipWithError("cannot open raster/liechtenstein-z8-14.sqlitedb");
        return;
    }
    // Zoom 14 of the file: columns 8623 to 8630, rows 5744 to 5759.
    const auto first = facade->getTestTile(8623, 5744, 14);
    if (first->getWidth() != tileSize || !produced(*first)) {
        state.SkipWithError("the first stored tile was not decoded");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        auto tile = facade->getTestTile(8623 + i % 8, 5744 + (i / 8) % 16, 14);
        benchmark::DoNotOptimize(tile->getPixels());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FacadeSQLiteTile)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_FacadeLifetime(benchmark::State& state)
{
    for (auto _ : state) {
        auto facade = makeFacade(256);
        if (!facade->changeMapFile(openFile(MAP_FILE), TessalineMapRenderer::VECTOR_MAP_FILE)) {
            state.SkipWithError("cannot open real/liechtenstein.map");
            return;
        }
    }
}
BENCHMARK(BM_FacadeLifetime)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
