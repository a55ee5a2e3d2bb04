// The map view with real tiles of real/liechtenstein.map and the sample theme.
//
// BM_ComposeFrame: a 1920 × 1080 frame composed from the memory cache's tiles, as a redraw
// does after a change of position; with change=1 a pan's display transform is baked in
// first (the old picture moved into the back bitmap by whole pixels), with change=2 a zoom
// step's (the old picture scaled through the filtered blend).
//
// BM_OpenToCompleteFrame: a 1280 × 800 view at zoom 14 around Vaduz, from the map switch
// to the last tile of the frame, with an empty (cold) or filled (warm) disk cache, and cold
// without a disk cache (disk=0: the worker renders but encodes and writes no tile files).
// Reports how long the caller's thread was held by the switch and by the longest redraw.
//
// BM_PanByOneTile: the same view panned by 256 pixels: how long the redraw holds the
// caller, and the time until the newly visible tiles are complete.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/InMemoryTileCache.h"
#include "mapview/MapViewPosition.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

using namespace MapGenerator;
using MapCore::GeoPoint;
using MapCore::MercatorProjection;
using Clock = std::chrono::steady_clock;

namespace {

const std::string TESTDATA = TESSALINE_TESTDATA_DIR;
const GeoPoint VADUZ(47.1410, 9.5209);

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Plug-ins, theme and disk cache location as the application sets them; an error text
// when the test data is missing.
std::string prepare(const std::string& cacheFolder)
{
    MapCore::MapSettings::setScaleFactor(1.0f);
    RenderEnvironment::installPlugins(TESSALINE_RESOURCE_DIR);
    if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC))
        return "the sample theme's resource file was not built";
    if (!RenderEnvironment::openMap(TESTDATA + "/real/liechtenstein.map"))
        return "cannot open real/liechtenstein.map";
    auto* settings = MapCore::MapSettings::getInstance();
    settings->renderThemeFile = TESTDATA + "/rendertheme-osmarender/osmarender.xml";
    settings->renderThemeDirectory = TESTDATA + "/rendertheme-osmarender/";
    settings->cacheDirectory = cacheFolder + "/";
    settings->persistentMapCache = true;
    settings->startPosition = std::make_shared<MapCore::MapPosition>(VADUZ, 14);
    return "";
}

// A view that notes the longest time a redraw held the thread that called it.
class TimedView : public TestMapView {
public:
    using TestMapView::TestMapView;
    ~TimedView() override { destroy(); }
    double longestRedrawMs = 0;
};

double timedRedraw(TimedView& view)
{
    const auto start = Clock::now();
    view.redraw();
    const double ms = millisecondsSince(start);
    view.longestRedrawMs = std::max(view.longestRedrawMs, ms);
    return ms;
}

// Every visible tile produced and in the memory cache, none failed.
bool coversTheView(TestMapView& view)
{
    if (view.getFailedTileCount() != 0)
        return false;
    const auto position = view.getMapViewPosition()->getMapPosition();
    long long left;
    long long top;
    FrameBuffer::getViewOrigin(*position, view.getWidth(), view.getHeight(), left, top);
    for (long long row = top / 256; row <= (top + view.getHeight()) / 256; ++row)
        for (long long column = left / 256; column <= (left + view.getWidth()) / 256; ++column)
            if (!view.getMemoryTileCache()->containsKey(
                    view.createTileJob(MapCore::Tile(column, row, position->zoomLevel))))
                return false;
    return true;
}

void BM_ComposeFrame(benchmark::State& state)
{
    const int change = static_cast<int>(state.range(0));
    QTemporaryDir cache;
    const std::string error = prepare(cache.path().toStdString());
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    MapCore::MapSettings::getInstance()->persistentMapCache = false;
    TimedView view(1920, 1080);
    if (!view.switchMapGenerator(
            MapJobProcessor::VECTOR_MAP, -1, nullptr, TESTDATA + "/real/liechtenstein.map")
        || !view.waitUntilIdle() || !coversTheView(view)) {
        state.SkipWithError("the view did not render a complete frame");
        return;
    }
    auto frameBuffer = view.getFrameBuffer();
    auto memory = view.getMemoryTileCache();
    const auto position = view.getMapViewPosition()->getMapPosition();
    long long left;
    long long top;
    FrameBuffer::getViewOrigin(*position, 1920, 1080, left, top);
    std::vector<std::shared_ptr<MapGeneratorJob>> jobs;
    for (long long row = top / 256; row <= (top + 1080) / 256; ++row)
        for (long long column = left / 256; column <= (left + 1920) / 256; ++column)
            jobs.push_back(view.createTileJob(MapCore::Tile(column, row, 14)));
    for (const auto& job : jobs) {
        if (!memory->containsKey(job)) {
            state.SkipWithError("a visible tile is not in the memory cache");
            return;
        }
    }

    for (auto _ : state) {
        if (change == 1)
            frameBuffer->matrixPostTranslate(3, -2);
        else if (change == 2)
            frameBuffer->matrixPostScale(1.25f, 1.25f, 960, 540);
        for (const auto& job : jobs)
            frameBuffer->drawBitmap(*job->tile, memory->get(job));
    }
    state.counters["tiles"] = static_cast<double>(jobs.size());
}

void BM_OpenToCompleteFrame(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    QTemporaryDir cache;
    const std::string error = prepare(cache.path().toStdString());
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Without the disk cache the worker only renders: what the tile encoding costs.
    MapCore::MapSettings::getInstance()->persistentMapCache = state.range(1) != 0;
    const std::string path = TESTDATA + "/real/liechtenstein.map";
    double switchMs = 0;
    double longestRedrawMs = 0;
    int runs = 0;
    if (warm) {
        TimedView fill(1280, 800);
        fill.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path);
        fill.waitUntilIdle();
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir coldCache;
        if (!warm)
            MapCore::MapSettings::getInstance()->cacheDirectory = coldCache.path().toStdString() + "/";
        {
            TimedView view(1280, 800);
            state.ResumeTiming();
            const auto start = Clock::now();
            if (!view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path)) {
                state.SkipWithError("the map did not open");
                return;
            }
            switchMs = std::max(switchMs, millisecondsSince(start));
            view.waitUntilIdle();
            state.PauseTiming();
            if (!coversTheView(view)) {
                state.SkipWithError("the frame is not complete");
                return;
            }
            // One more redraw with every tile cached: what the caller pays per redraw.
            timedRedraw(view);
            longestRedrawMs = std::max(longestRedrawMs, view.longestRedrawMs);
            ++runs;
        }
        state.ResumeTiming();
    }
    state.counters["caller_switch_ms"] = switchMs;
    state.counters["caller_cached_redraw_ms"] = longestRedrawMs;
}

void BM_PanByOneTile(benchmark::State& state)
{
    QTemporaryDir cache;
    const std::string error = prepare(cache.path().toStdString());
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The view starts north of Vaduz and pans south, one new tile row each time.
    MapCore::MapSettings::getInstance()->startPosition
        = std::make_shared<MapCore::MapPosition>(GeoPoint(47.21, 9.5209), 14);
    TimedView view(1280, 800);
    if (!view.switchMapGenerator(
            MapJobProcessor::VECTOR_MAP, -1, nullptr, TESTDATA + "/real/liechtenstein.map")
        || !view.waitUntilIdle()) {
        state.SkipWithError("the map did not open");
        return;
    }
    double longestMoveMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        view.getMapViewPosition()->moveCenter(0, -256);
        longestMoveMs = std::max(longestMoveMs, millisecondsSince(start));
        view.waitUntilIdle();
    }
    state.counters["caller_pan_and_redraw_ms"] = longestMoveMs;
}

} // namespace

BENCHMARK(BM_ComposeFrame)->ArgName("change")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToCompleteFrame)
    ->ArgNames({ "warm", "disk" })
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->Args({ 0, 0 })
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanByOneTile)->Iterations(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
