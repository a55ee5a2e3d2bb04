// The default theme's 58 symbols rasterised at their sizes, side by side through the
// engine's own SVG codec (SvgFileReader) and Qt's (QtSVGProcessor): each pass reads and
// renders every document once into a caller's buffer, as the bitmap class asks for theme
// symbols. Reports symbols per second.

#include "graphics/QtSVGProcessor.h"
#include "graphics/SvgFileReader.h"
#include "tests/graphics/SymbolSources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<SymbolSources::Symbol>& symbols()
{
    static const std::vector<SymbolSources::Symbol> list = SymbolSources::readSymbols(
        TESSALINE_IMAGE_LIST, TESSALINE_CARTO_ICONS_DIR, TESSALINE_PROJECT_IMAGES_DIR);
    return list;
}

// Rasterises every symbol once; false when a codec returns no image of the asked size.
bool rasteriseAll(ImageFormatInterface& codec, std::vector<unsigned char>& buffer)
{
    for (const SymbolSources::Symbol& symbol : symbols()) {
        int w = 0, h = 0;
        if (codec.loadImageFromFile(symbol.svg.c_str(), w, h, buffer.data(), symbol.width, symbol.height)
                != buffer.data()
            || w != symbol.width || h != symbol.height)
            return false;
    }
    return true;
}

template <class Codec> void BM_RasteriseSymbols(benchmark::State& state)
{
    if (!std::filesystem::is_directory(TESSALINE_CARTO_ICONS_DIR) || symbols().empty()) {
        state.SkipWithError("the CC0 carto icons are missing (scripts/setup extracts them)");
        return;
    }
    int largest = 0;
    for (const SymbolSources::Symbol& symbol : symbols())
        largest = std::max(largest, symbol.width * symbol.height);
    std::vector<unsigned char> buffer(static_cast<size_t>(largest) * 4);
    Codec codec;
    if (!rasteriseAll(codec, buffer)) {
        state.SkipWithError("a symbol did not rasterise");
        return;
    }
    for (auto _ : state) {
        rasteriseAll(codec, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(symbols().size()));
}

BENCHMARK_TEMPLATE(BM_RasteriseSymbols, SvgFileReader)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RasteriseSymbols, QtSVGProcessor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
