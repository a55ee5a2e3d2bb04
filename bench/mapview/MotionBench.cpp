// The steps of the zoom animation and keyboard panning threads on a 1920 x 1080 view of
// real/liechtenstein.map at zoom 14 around Vaduz, every tile in the memory cache:
// - an animation frame: the display transform scaled, a repaint asked for;
// - the last animation frame: the scaled picture baked in and the view redrawn from the
//   memory cache;
// - a panning step of 17 ms at 1.6 pixels per millisecond (27 pixels): the moved picture
//   baked in and the view redrawn from the memory cache.
// To keep up 60 frames per second a step must stay well under 16 ms (aim: under 4 ms).
// Every benchmark checks what its step did before it times it.

#include "core/MapSettings.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapMover.h"
#include "mapview/MapViewPosition.h"
#include "mapview/ZoomAnimator.h"
#include "tests/mapview/ManualClock.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace MapGenerator;

namespace {

const std::string TESTDATA = TESSALINE_TESTDATA_DIR;
const MapCore::GeoPoint VADUZ(47.14, 9.52);
const int WIDTH = 1920;
const int HEIGHT = 1080;
// The disk cache's folder, removed at the end.
std::string cacheFolder;

// Runs its steps on the benchmark's thread: never started.
class SteppedZoomAnimator : public ZoomAnimator {
public:
    using ZoomAnimator::doWork;
    using ZoomAnimator::hasWork;
    using ZoomAnimator::ZoomAnimator;
};

class SteppedMapMover : public MapMover {
public:
    using MapMover::doWork;
    using MapMover::MapMover;
};

// The view, opened once per process with every visible tile rendered and in the memory
// cache; null with a message when the map or the theme is missing.
TestMapView* cachedView(std::string& error)
{
    static std::unique_ptr<TestMapView> view;
    static std::string failure;
    static bool done = false;
    if (done) {
        error = failure;
        return view.get();
    }
    done = true;
    MapCore::MapSettings::setScaleFactor(1.0f);
    RenderEnvironment::installPlugins(TESSALINE_RESOURCE_DIR);
    if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC)) {
        error = failure = "the sample theme's images are missing";
        return nullptr;
    }
    auto* settings = MapCore::MapSettings::getInstance();
    cacheFolder = (std::filesystem::temp_directory_path() / "tessaline-motion-XXXXXX").string();
    if (!mkdtemp(cacheFolder.data())) {
        cacheFolder.clear();
        error = failure = "no temporary folder for the disk cache";
        return nullptr;
    }
    settings->cacheDirectory = cacheFolder + "/";
    settings->persistentMapCache = false;
    settings->renderThemeFile = TESTDATA + "/rendertheme-osmarender/osmarender.xml";
    settings->renderThemeDirectory = TESTDATA + "/rendertheme-osmarender/";

    view = std::make_unique<TestMapView>(WIDTH, HEIGHT);
    if (!view->switchMapGenerator(
            MapJobProcessor::VECTOR_MAP, -1, nullptr, TESTDATA + "/real/liechtenstein.map")) {
        view.reset();
        error = failure = "real/liechtenstein.map does not open";
        return nullptr;
    }
    auto position = view->getMapViewPosition();
    position->setCenter(VADUZ);
    position->setZoomLevel(14);
    // The panning steps go 27 pixels either way: their tiles are rendered too.
    for (float dx : { 30.0f, -60.0f, 30.0f }) {
        position->moveCenter(dx, 0);
        if (!view->waitUntilIdle()) {
            view.reset();
            error = failure = "the tiles were not rendered in time";
            return nullptr;
        }
    }
    error = failure;
    return view.get();
}

// Whether the picture shows map (not only the background) at its middle.
bool showsMap(TestMapView& view)
{
    auto frameBuffer = view.getFrameBuffer();
    MapCore::CoreMutexLocker locker(frameBuffer->getLock());
    const unsigned char* p
        = frameBuffer->getFrontBitmap()->getPixels() + (size_t(HEIGHT / 2) * WIDTH + WIDTH / 2) * 4;
    return !(p[0] == 0xEE && p[1] == 0xEE && p[2] == 0xEE);
}

void BM_ZoomAnimationFrame(benchmark::State& state)
{
    std::string error;
    TestMapView* view = cachedView(error);
    if (!view) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto clock = std::make_shared<ManualClock>(0);
    SteppedZoomAnimator animator(view);
    animator.setClock(clock);
    auto matrix = view->getFrameBuffer()->getMatrix();
    animator.startAnimation(1.0f, 2.0f, WIDTH / 2, HEIGHT / 2);
    clock->advance(100);
    animator.doWork();
    if (!animator.hasWork() || !(matrix->m_matrix.sx > 1.3 && matrix->m_matrix.sx < 1.5)) {
        state.SkipWithError("a frame 100 ms into the animation did not scale the picture by 1.4");
        return;
    }
    for (auto _ : state)
        animator.doWork();
    animator.startAnimation(1.0f, 1.0f, 0, 0);
    clock->advance(250);
    animator.doWork();
    view->redraw();
}

void BM_ZoomAnimationLastFrame(benchmark::State& state)
{
    std::string error;
    TestMapView* view = cachedView(error);
    if (!view) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto clock = std::make_shared<ManualClock>(0);
    SteppedZoomAnimator animator(view);
    animator.setClock(clock);
    const int repaints = view->repaints;
    animator.startAnimation(1.0f, 2.0f, WIDTH / 2, HEIGHT / 2);
    clock->advance(250);
    animator.doWork();
    if (animator.hasWork() || view->repaints == repaints || !view->getJobQueue()->isEmpty()
        || !showsMap(*view) || !view->getFrameBuffer()->getMatrix()->isIdentity()) {
        state.SkipWithError("the last frame did not redraw the whole view from the memory cache");
        return;
    }
    for (auto _ : state) {
        animator.startAnimation(1.0f, 2.0f, WIDTH / 2, HEIGHT / 2);
        clock->advance(250);
        animator.doWork();
    }
}

void BM_PanningStep(benchmark::State& state)
{
    std::string error;
    TestMapView* view = cachedView(error);
    if (!view) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto clock = std::make_shared<ManualClock>(0);
    SteppedMapMover mover(view);
    mover.setClock(clock);
    auto position = view->getMapViewPosition();
    const double before = position->getMapPosition()->geoPoint.longitude;
    mover.moveLeft();
    clock->advance(17);
    mover.doWork();
    const double after = position->getMapPosition()->geoPoint.longitude;
    if (!(after < before) || !view->getJobQueue()->isEmpty() || !showsMap(*view)) {
        state.SkipWithError("a panning step did not move the view west from cached tiles");
        return;
    }
    bool left = false;
    for (auto _ : state) {
        // Back and forth, so that every step finds its tiles in the memory cache.
        mover.stopMoving();
        left ? mover.moveLeft() : mover.moveRight();
        left = !left;
        clock->advance(17);
        mover.doWork();
    }
}

} // namespace

BENCHMARK(BM_ZoomAnimationFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomAnimationLastFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanningStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The view's threads stop before the process's statics go.
    std::string error;
    if (TestMapView* view = cachedView(error))
        view->destroy();
    std::error_code ignored;
    if (!cacheFolder.empty())
        std::filesystem::remove_all(cacheFolder, ignored);
    return 0;
}
