// An elevation reply for the 10,000 points of the edited track: reading the JSON and
// giving every point its height, with the point list written again and the distance
// recomputed, as the main window does when the reply arrives. No map is open: the work
// timed is the GUI thread's, which no tile drawing touches.

#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"
#include "gui/MainWindow.h"
#include "gui/Ui_MainWindow.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include "bench/support/WidgetBenchMain.h"
#include "bench/support/ZigzagTrack.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <memory>

namespace {

constexpr int POINTS = 10000;

// The service's reply for the points: one entry per point with its distance and height.
QByteArray elevationReply(int round)
{
    QByteArray body = R"({"shapePoints":[],"elevationProfile":[)";
    body.reserve(POINTS * 40);
    for (int i = 0; i < POINTS; ++i) {
        if (i > 0)
            body += ',';
        body += R"({"distance":)" + QByteArray::number(i * 0.01, 'f', 3) + R"(,"height":)"
            + QByteArray::number(450 + (i + round) % 1200) + '}';
    }
    body += R"(],"info":{"statuscode":0,"copyright":{"text":"MapQuest"},"messages":[]}})";
    return body;
}

void BM_ApplyElevationReplyFor10000Points(benchmark::State& state)
{
    MainWindow window;
    window.resize(1280, 800);
    window.QMainWindow::show();
    window.editTrack(BenchSupport::zigzagTrack(POINTS, 0.0f));
    QApplication::processEvents();
    const auto track = window.getForm()->mapView->getTrackManager()->editedTrack;
    QListWidget* list = window.getForm()->editTrackListWidget;
    if (!track || list->count() != POINTS) {
        state.SkipWithError("the track did not enter the editor");
        return;
    }
    // Two replies that differ in every height, used in turn.
    const QByteArray replies[] = { elevationReply(0), elevationReply(1) };
    QString message;
    if (!window.applyElevationReply(replies[1], false, POINTS, message)
        || track->segments.front()->points[5]->altitude != 456.0f
        || list->count() != POINTS) {
        state.SkipWithError("the reply was not applied");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const bool applied = window.applyElevationReply(replies[round % 2], false, POINTS, message);
        benchmark::DoNotOptimize(applied);
        ++round;
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const float expected = float(450 + (POINTS - 1 + (round - 1) % 2) % 1200);
    if (track->segments.front()->points.back()->altitude != expected)
        state.SkipWithError("the last reply's heights are not on the points");
    state.SetItemsProcessed(state.iterations() * POINTS);
}

BENCHMARK(BM_ApplyElevationReplyFor10000Points)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    return BenchSupport::runWidgetBenchmarks(argc, argv);
}
