// The tile job queue as a redraw uses it on the calling (GUI) thread: the queue trimmed to
// its 20 best jobs, a fresh job added for every visible tile whose bitmap no cache holds,
// and a reschedule requested for the worker's next poll. Views of 1920 x 1080 and
// 3840 x 2160 at the map scale factor 1, and 3840 x 2160 at the smallest factor the
// settings allow, 0.1: 25-pixel tiles, over thirteen thousand of them in one redraw.
//
// BM_WorkerDrainsQueue: the worker's side of the largest case, every job polled after one
// rescheduling from the view position.

#include "core/MapSettings.h"
#include "core/MapTypes.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapViewPosition.h"
#include "renderer/MapGeneratorJob.h"
#include "tests/mapview/TestMapView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace MapGenerator;
using MapCore::MercatorProjection;

namespace {

const MapCore::GeoPoint VADUZ(47.1410, 9.5209);
const uint8_t ZOOM = 14;

// A view of the size at the scale factor (in hundredths), centred on Vaduz, with every
// thread it would have; the factor holds until the object goes.
struct ScaledView {
    ScaledView(int width, int height, int scalePercent)
    {
        MapCore::MapSettings::setScaleFactor(static_cast<float>(scalePercent) / 100.0f);
        view = std::make_unique<TestMapView>(width, height);
        view->initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view->getMapViewPosition()->setZoomLevelInternal(ZOOM);
        view->getMapViewPosition()->setCenterInternal(VADUZ);
    }
    ~ScaledView()
    {
        view.reset();
        MapCore::MapSettings::setScaleFactor(1.0f);
    }

    // A new job object for every tile the view shows, as each redraw makes them.
    std::vector<std::shared_ptr<MapGeneratorJob>> visibleTileJobs() const
    {
        const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
        long long left;
        long long top;
        FrameBuffer::getViewOrigin(
            *view->getMapViewPosition()->getMapPosition(), view->getWidth(), view->getHeight(), left, top);
        auto parameters = std::make_shared<JobParameters>(nullptr, 1.0f);
        auto debug = std::make_shared<DebugSettings>(false, false, false);
        std::vector<std::shared_ptr<MapGeneratorJob>> jobs;
        for (long long row = top / tileSize; row <= (top + view->getHeight()) / tileSize; ++row)
            for (long long column = left / tileSize; column <= (left + view->getWidth()) / tileSize; ++column)
                jobs.push_back(std::make_shared<MapGeneratorJob>(
                    std::make_shared<MapCore::Tile>(column, row, ZOOM), "map", parameters, debug));
        return jobs;
    }

    std::unique_ptr<TestMapView> view;
};

// What a redraw does with the queue for the tiles it found in no cache.
void queueRedraw(JobQueue& queue, const std::vector<std::shared_ptr<MapGeneratorJob>>& jobs)
{
    queue.removeLeastPriorityJobs(20);
    for (const auto& job : jobs)
        queue.addJob(job);
    queue.requestSchedule();
}

void BM_RedrawQueuesVisibleTiles(benchmark::State& state)
{
    ScaledView scaled(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    JobQueue queue(scaled.view.get());
    // The queue holds what it should before it is timed: every tile once, however often
    // its job is added, and 20 jobs left of the last redraw beside the next one's.
    const auto first = scaled.visibleTileJobs();
    queueRedraw(queue, first);
    queueRedraw(queue, first);
    if (queue.size() != first.size()) {
        state.SkipWithError("a job queued twice");
        return;
    }
    queueRedraw(queue, scaled.visibleTileJobs());
    if (queue.size() != first.size() + 20) {
        state.SkipWithError("the trim did not keep the 20 best jobs");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto jobs = scaled.visibleTileJobs();
        state.ResumeTiming();
        queueRedraw(queue, jobs);
        state.PauseTiming();
        jobs.clear();
        state.ResumeTiming();
    }
    state.counters["tiles"] = static_cast<double>(first.size());
}

void BM_WorkerDrainsQueue(benchmark::State& state)
{
    ScaledView scaled(3840, 2160, 10);
    JobQueue queue(scaled.view.get());
    const auto jobs = scaled.visibleTileJobs();
    queueRedraw(queue, jobs);
    size_t polled = 0;
    double last = -1;
    bool ordered = true;
    while (auto job = queue.poll()) {
        ordered = ordered && job->priority >= last;
        last = job->priority;
        ++polled;
    }
    if (polled != jobs.size() || !ordered) {
        state.SkipWithError("the worker did not get every job, nearest first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        queueRedraw(queue, jobs);
        state.ResumeTiming();
        while (queue.poll())
            ;
    }
    state.counters["tiles"] = static_cast<double>(jobs.size());
}

} // namespace

BENCHMARK(BM_RedrawQueuesVisibleTiles)
    ->ArgNames({ "width", "height", "scale%" })
    ->Args({ 1920, 1080, 100 })
    ->Args({ 3840, 2160, 100 })
    ->Args({ 3840, 2160, 10 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerDrainsQueue)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
