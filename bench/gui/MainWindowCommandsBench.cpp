// The main window's commands at work in a 1280 × 800 window:
//
// BM_OpenMapAnsweringNo: opening an offline map as after the answer "No" to the position
// question (the remembered position cleared, the map at its own start) until its first
// complete frame is painted; real/liechtenstein.map and real/andorra.map in turn, so every
// open is a switch to another map with its tiles rendered afresh.
//
// BM_OpenTrackFileAndDraw: opening tracks/lines.gpx (36,522 points in 1,397 segments)
// through the track list until the overlay thread has drawn it and the widget painted it,
// over real/liechtenstein.map; the track is removed again outside the timing.

#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"
#include "gui/MainWindow.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "trackreader/TrackManager.h"

#include "bench/support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

const QString LIECHTENSTEIN = QStringLiteral(TESSALINE_TESTDATA_DIR "/real/liechtenstein.map");
const QString ANDORRA = QStringLiteral(TESSALINE_TESTDATA_DIR "/real/andorra.map");
const QString LINES = QStringLiteral(TESSALINE_TESTDATA_DIR "/tracks/lines.gpx");

bool settled(MapGenerator::MapView& view)
{
    MapGenerator::OverlayController* overlays = view.getOverlayController();
    return view.isIdle() && overlays && !overlays->isRedrawRequested() && !overlays->isResizeRequested()
        && overlays->isAsleep();
}

bool waitUntilPainted(CustMapViewWidget* map)
{
    QElapsedTimer timer;
    timer.start();
    while (!settled(*map)) {
        if (timer.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    QApplication::processEvents();
    map->repaint();
    return true;
}

std::unique_ptr<MainWindow> shownWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    // Shown without the start-up load: each benchmark opens its own map.
    static_cast<QMainWindow*>(window.get())->show();
    return window;
}

void BM_OpenMapAnsweringNo(benchmark::State& state)
{
    auto window = shownWindow();
    CustMapViewWidget* map = window->getForm()->mapView;
    MapCore::MapSettings* mapSettings = CGlobalSettings::getInstance()->mapSettings;
    int next = 0;
    for (auto _ : state) {
        const QString& path = next++ % 2 ? ANDORRA : LIECHTENSTEIN;
        mapSettings->startPosition.reset();
        if (!window->openOfflineMap(path, false) || !waitUntilPainted(map)) {
            state.SkipWithError("the map did not open and settle");
            return;
        }
    }
    // Checked after timing: the last map was drawn with tiles, not only the background.
    if (map->getFailedTileCount() != 0)
        state.SkipWithError("tiles failed to render");
}
BENCHMARK(BM_OpenMapAnsweringNo)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenTrackFileAndDraw(benchmark::State& state)
{
    auto window = shownWindow();
    CustMapViewWidget* map = window->getForm()->mapView;
    if (!window->openOfflineMap(LIECHTENSTEIN, false) || !waitUntilPainted(map)) {
        state.SkipWithError("cannot show real/liechtenstein.map");
        return;
    }
    map->getMapViewPosition()->setZoomLevel(11);
    waitUntilPainted(map);
    for (auto _ : state) {
        if (!window->openTrackFile(LINES, false, false) || !waitUntilPainted(map)) {
            state.SkipWithError("tracks/lines.gpx did not open and draw");
            return;
        }
        state.PauseTiming();
        if (map->getTrackManager()->shownTracks.size() != 1) {
            state.SkipWithError("the track is not shown");
            return;
        }
        window->getForm()->tracksListWidget->setCurrentRow(0);
        window->tracksListViewRemoveSelectedTrack();
        waitUntilPainted(map);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTrackFileAndDraw)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char* argv[])
{
    if (!QFile::exists(LIECHTENSTEIN) || !QFile::exists(LINES)) {
        std::fprintf(stderr, "bench_gui_commands: test data not found: nothing to measure\n");
        return 0;
    }
    return BenchSupport::runWidgetBenchmarks(argc, argv);
}
