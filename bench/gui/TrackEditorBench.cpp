// The track editor of the main window over real/liechtenstein.map, with a 10,000-point
// track in the editor: the GUI thread's work for one point added by a click (the point, its
// list row, the drawn line's last segment and the distance) and for one point removed
// through the list (the point, its row, its place in the drawn line and the distance). The
// overlay thread draws on its own meanwhile.

#include "core/GlobalSettings.h"
#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"
#include "gui/MainWindow.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/MapViewPosition.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include "bench/support/WidgetBenchMain.h"
#include "bench/support/ZigzagTrack.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr int POINTS = 10000;
const QString LIECHTENSTEIN = QStringLiteral(TESSALINE_TESTDATA_DIR "/real/liechtenstein.map");

// The window with the map open and the long track in the editor; null when the map cannot
// be opened.
std::unique_ptr<MainWindow> editorWithLongTrack()
{
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->QMainWindow::show();
    if (!window->openOfflineMap(LIECHTENSTEIN, false))
        return nullptr;
    window->getForm()->mapView->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.14, 9.52));
    window->editTrack(BenchSupport::zigzagTrack(POINTS, 450.0f));
    QApplication::processEvents();
    return window;
}

size_t editedPoints(MainWindow& window)
{
    return window.getForm()->mapView->getTrackManager()->editedTrack->segments.front()->points.size();
}

void BM_AddPointByClick(benchmark::State& state)
{
    const auto window = editorWithLongTrack();
    if (!window) {
        state.SkipWithError("real/liechtenstein.map cannot be opened");
        return;
    }
    QListWidget* list = window->getForm()->editTrackListWidget;
    int added = 0;
    for (auto _ : state) {
        window->slot_addTrackpoint(47.12 + (added % 50) * 0.0001, 9.55);
        ++added;
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (editedPoints(*window) != size_t(POINTS + added) || list->count() != POINTS + added)
        state.SkipWithError("a point was not added to the track and the list");
}

void BM_RemovePointOf10000(benchmark::State& state)
{
    const auto window = editorWithLongTrack();
    if (!window) {
        state.SkipWithError("real/liechtenstein.map cannot be opened");
        return;
    }
    QListWidget* list = window->getForm()->editTrackListWidget;
    for (auto _ : state) {
        state.PauseTiming();
        // Keeps the track at 10,000 points: one appended for each removed.
        window->slot_addTrackpoint(47.12, 9.55);
        list->setCurrentRow(POINTS / 2);
        QApplication::processEvents();
        state.ResumeTiming();
        window->createTrackListViewRemoveSelectedTrack();
    }
    if (editedPoints(*window) != size_t(POINTS) || list->count() != POINTS)
        state.SkipWithError("the point was not removed from the track and the list");
}

BENCHMARK(BM_AddPointByClick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemovePointOf10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char* argv[])
{
    return BenchSupport::runWidgetBenchmarks(argc, argv);
}
