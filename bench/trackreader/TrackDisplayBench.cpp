// The track display on a 1920 × 1080 view without a map (the overlays are all that is
// drawn):
// - showing tracks/lines.gpx (36,522 points in 1,397 segments) and taking it off again;
// - the overlay thread's redraw of it after a pan, the whole track in view at zoom 11 and a
//   part of it at zoom 13;
// - editing a track of 1,000 points: one point added through the single-point redraw and the
//   overlay thread's redraw that puts it on screen, against the same with the whole track
//   rebuilt.
// The overlay thread is paused; each redraw runs on the benchmark's thread.

#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "tests/mapview/TestMapView.h"
#include "trackreader/TrackManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

using namespace MapGenerator;
using MapTrack::GpsTrack;
using MapTrack::TrackManager;

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
// The middle of the lines around the San Francisco Bay.
const MapCore::GeoPoint kLinesMiddle(38.06715, -122.72859);

std::shared_ptr<GpsTrack> linesTrack()
{
    static std::shared_ptr<GpsTrack> track
        = TrackManager::openFile(std::string(TESSALINE_TESTDATA_DIR) + "/tracks/lines.gpx");
    return track;
}

size_t pointCount(const GpsTrack& track)
{
    size_t count = 0;
    for (const auto& segment : track.segments)
        count += segment->points.size();
    return count;
}

// A view with its overlay thread paused, at a place and zoom level.
std::unique_ptr<TestMapView> pausedView(const MapCore::GeoPoint& centre, uint8_t zoom, int width, int height)
{
    MapCore::MapSettings::setScaleFactor(1.0f);
    auto view = std::make_unique<TestMapView>(width, height);
    if (!view->openWithoutMap(centre, zoom))
        return nullptr;
    view->getOverlayController()->pause();
    view->getOverlayController()->awaitPausing();
    return view;
}

// The number of pixels the overlay picture on show covers.
size_t coveredPixels(OverlayController& controller)
{
    MapCore::CoreMutexLocker locker(controller.m_mutex);
    const auto& picture = controller.m_frontBitmap;
    if (!picture)
        return 0;
    size_t covered = 0;
    const unsigned char* p = picture->getPixels();
    for (size_t i = 0; i < size_t(picture->getWidth()) * size_t(picture->getHeight()); ++i)
        covered += p[i * 4 + 3] ? 1 : 0;
    return covered;
}

void BM_ShowLinesTrack(benchmark::State& state)
{
    auto track = linesTrack();
    auto view = pausedView(kLinesMiddle, 11, kWidth, kHeight);
    if (!track || pointCount(*track) != 36522 || !view) {
        state.SkipWithError("tracks/lines.gpx or the view is missing");
        return;
    }
    auto tracks = view->getTrackManager();
    for (auto _ : state) {
        tracks->displayTrack(track, nullptr, nullptr, false, nullptr);
        if (!tracks->removeTrack(track)) {
            state.SkipWithError("the track was not shown");
            return;
        }
    }
}
BENCHMARK(BM_ShowLinesTrack)->Unit(benchmark::kMillisecond);

void BM_LinesRedrawAfterPan(benchmark::State& state)
{
    auto track = linesTrack();
    auto view = pausedView(kLinesMiddle, uint8_t(state.range(0)), kWidth, kHeight);
    if (!track || !view) {
        state.SkipWithError("tracks/lines.gpx or the view is missing");
        return;
    }
    view->getTrackManager()->displayTrack(track, nullptr, nullptr, false, nullptr);
    OverlayController& controller = *view->getOverlayController();
    controller.redraw();
    const size_t covered = coveredPixels(controller);
    if (covered < 20000) {
        state.SkipWithError("the track was not drawn");
        return;
    }
    state.counters["covered_pixels"] = double(covered);
    float step = 7;
    for (auto _ : state) {
        view->getMapViewPosition()->moveCenter(step, 0);
        step = -step;
        controller.redraw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LinesRedrawAfterPan)->Arg(11)->Arg(13)->Unit(benchmark::kMillisecond);

// An edited track of 1,000 points, 3 pixels apart in rows across a 1280 × 800 view.
struct EditingScene {
    std::unique_ptr<TestMapView> view;
    std::shared_ptr<TrackManager> tracks;
    MapCore::GeoPoint added;
};

bool buildEditingScene(EditingScene& scene)
{
    scene.view = pausedView(MapCore::GeoPoint(47.14, 9.52), 14, 1280, 800);
    if (!scene.view)
        return false;
    scene.tracks = scene.view->getTrackManager();
    auto track = std::make_shared<GpsTrack>();
    auto segment = std::make_shared<MapTrack::TrackSegment>();
    MapViewPosition& position = *scene.view->getMapViewPosition();
    for (int i = 0; i < 1000; ++i) {
        const int row = i / 300, column = i % 300;
        const MapCore::GeoPoint at = position.getGeoPointForPosition(
            float(100 + (row % 2 ? 299 - column : column) * 3), float(100 + row * 40), false);
        segment->points.push_back(
            std::make_shared<MapTrack::TrackPoint>(at.latitude, at.longitude, 0.0f, 0, -1.0f, -1, 0.0f, -1));
    }
    track->segments.push_back(segment);
    scene.tracks->startTrackEditingMode(nullptr, track);
    scene.added = position.getGeoPointForPosition(640, 600, false);
    scene.view->getOverlayController()->redraw();
    return coveredPixels(*scene.view->getOverlayController()) > 3000;
}

void BM_EditingAddPointSingleRedraw(benchmark::State& state)
{
    EditingScene scene;
    if (!buildEditingScene(scene)) {
        state.SkipWithError("the edited track was not drawn");
        return;
    }
    OverlayController& controller = *scene.view->getOverlayController();
    for (auto _ : state) {
        scene.tracks->requestEditedTrackRedrawLastTrackPointOnly(scene.added, 0);
        controller.redraw();
        state.PauseTiming();
        scene.tracks->requestEditedTrackRedrawDeleteTrackPointOnly(1000, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditingAddPointSingleRedraw)->Unit(benchmark::kMillisecond);

void BM_EditingAddPointWholeRebuild(benchmark::State& state)
{
    EditingScene scene;
    if (!buildEditingScene(scene)) {
        state.SkipWithError("the edited track was not drawn");
        return;
    }
    OverlayController& controller = *scene.view->getOverlayController();
    auto& points = scene.tracks->editedTrack->segments[0]->points;
    auto point = std::make_shared<MapTrack::TrackPoint>(
        scene.added.latitude, scene.added.longitude, 0.0f, 0, -1.0f, -1, 0.0f, -1);
    for (auto _ : state) {
        points.push_back(point);
        scene.tracks->requestEditedTrackRedraw(true, false);
        controller.redraw();
        state.PauseTiming();
        points.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditingAddPointWholeRebuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
