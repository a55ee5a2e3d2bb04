// Opening the track statistics window for tracks/lines.gpx, from creating the window to its
// first paint: the track as read (1,397 segments, which the window sums and plots end to
// end), and the same 36,522 points joined into one segment.
#include "dialogs/TrackStatisticsDialog.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::shared_ptr<MapTrack::GpsTrack> readLines()
{
    return MapTrack::TrackManager::openFile(std::string(TESSALINE_TESTDATA_DIR) + "/tracks/lines.gpx");
}

// A track of one segment holding every point of the track's segments, in order.
std::shared_ptr<MapTrack::GpsTrack> joined(const MapTrack::GpsTrack& track)
{
    auto result = std::make_shared<MapTrack::GpsTrack>();
    result->name = track.name;
    auto segment = std::make_shared<MapTrack::TrackSegment>();
    for (const auto& part : track.segments)
        segment->points.insert(segment->points.end(), part->points.begin(), part->points.end());
    result->segments.push_back(segment);
    return result;
}

// Creates, fills and paints the window; the number of samples of its altitude curve.
size_t openWindow(const std::shared_ptr<MapTrack::GpsTrack>& track)
{
    TrackStatisticsDialog dialog;
    dialog.setTrack(track);
    dialog.show();
    dialog.repaint();
    const auto* plot = dialog.findChild<QwtPlot*>(QStringLiteral("plotWidget"));
    for (const QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (item->title().text() == QLatin1String("Altitude"))
            return static_cast<const QwtPlotCurve*>(item)->dataSize();
    }
    return 0;
}

void run(benchmark::State& state, const std::shared_ptr<MapTrack::GpsTrack>& track)
{
    if (!track || track->segments.empty()) {
        state.SkipWithError("tracks/lines.gpx not found (set TESSALINE_TESTDATA)");
        return;
    }
    size_t points = 0;
    for (const auto& segment : track->segments)
        points += segment->points.size();
    if (openWindow(track) != points) {
        state.SkipWithError("the window does not plot one sample per point");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(openWindow(track));
    state.counters["points"] = static_cast<double>(points);
}

void BM_OpenStatisticsLinesGpx(benchmark::State& state)
{
    static const auto track = readLines();
    run(state, track);
}
BENCHMARK(BM_OpenStatisticsLinesGpx)->Unit(benchmark::kMillisecond);

void BM_OpenStatisticsLinesGpxJoined(benchmark::State& state)
{
    static const auto lines = readLines();
    static const auto track = lines ? joined(*lines) : nullptr;
    run(state, track);
}
BENCHMARK(BM_OpenStatisticsLinesGpxJoined)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Headless, and in a settings store of its own: the user's settings are neither read
    // nor written.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    QApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
