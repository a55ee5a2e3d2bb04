// The application's window with real/liechtenstein.map and the default theme.
//
// BM_ProcessStartToFirstFrame: from starting a process to the first complete frame of a
// 1280 × 800 main window: the benchmark starts itself as that process, which does what main
// does (application object, main window, show and the start-up load of the last map) and
// reports when every tile is drawn and painted. tiles=0 starts with an empty tile cache,
// tiles=1 with the disk cache the previous run filled (and the files in the system's cache).
//
// BM_PaintWhilePanning: the map widget's paint handler for a 1920 × 1080 widget while the map
// is panned three pixels a frame, with the frame buffer's display transform on show.

#include "core/GlobalSettings.h"
#include "gui/CustMapViewWidget.h"
#include "gui/MainWindow.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"

#include "bench/support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

const char* const CHILD_MODE = "--first-frame";
const QString LIECHTENSTEIN = QStringLiteral(TESSALINE_TESTDATA_DIR "/real/liechtenstein.map");
QString g_self;
// The home folder of every process of the benchmark: Qt fixes the settings store's folder
// at its first use, so it is set once, before anything reads it.
QString g_home;

int64_t monotonicMicroseconds()
{
    // CLOCK_MONOTONIC is one clock for every process of the machine.
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool settled(MapGenerator::MapView& view)
{
    MapGenerator::OverlayController* overlays = view.getOverlayController();
    return view.isIdle() && overlays && !overlays->isRedrawRequested() && !overlays->isResizeRequested()
        && overlays->isAsleep();
}

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

void storeLastMap()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(CGlobalSettings::ORGANISATION_NAME),
        QString::fromLatin1(CGlobalSettings::APPLICATION_NAME));
    store.setValue(QStringLiteral("lastMapType"), 1);
    store.setValue(QStringLiteral("lastMapDir"), LIECHTENSTEIN);
    store.setValue(QStringLiteral("positionIsDefined"), true);
    store.setValue(QStringLiteral("mapLatitude"), 47.141);
    store.setValue(QStringLiteral("mapLongitude"), 9.5209);
    store.setValue(QStringLiteral("mapZoom"), 14);
    store.sync();
}

// The started process: main's steps, then the time of the first complete frame on stdout.
int firstFrame(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    int64_t done = -1;
    {
        MainWindow window;
        window.resize(1280, 800);
        window.show();
        CustMapViewWidget* map = window.getForm()->mapView;
        if (map->getLoadedMapType() == 1 && waitFor([map] { return settled(*map); })) {
            QApplication::processEvents();
            map->repaint();
            done = monotonicMicroseconds();
        }
    }
    std::printf("%lld\n", static_cast<long long>(done));
    return done < 0 ? 1 : 0;
}

void BM_ProcessStartToFirstFrame(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    if (warm) {
        QProcess fill;
        fill.start(g_self, { QString::fromLatin1(CHILD_MODE) });
        fill.waitForFinished(60000);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm)
            QDir(g_home + QStringLiteral("/.cache")).removeRecursively();
        state.ResumeTiming();
        QProcess child;
        const int64_t started = monotonicMicroseconds();
        child.start(g_self, { QString::fromLatin1(CHILD_MODE) });
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the application did not show a complete frame");
            return;
        }
        const int64_t frame = child.readAllStandardOutput().trimmed().toLongLong();
        state.SetIterationTime(static_cast<double>(frame - started) / 1e6);
    }
}
BENCHMARK(BM_ProcessStartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_PaintWhilePanning(benchmark::State& state)
{
    CustMapViewWidget widget;
    widget.resize(1920, 1080);
    widget.show();
    if (!widget.switchMapGenerator(1, -1, nullptr, LIECHTENSTEIN.toStdString())
        || !waitFor([&] { return settled(widget); })) {
        state.SkipWithError("cannot show real/liechtenstein.map");
        return;
    }
    const auto position = widget.getMapViewPosition();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Back and forth, so that the map stays in view and its tiles in the cache.
        const float dx = (step++ / 50) % 2 ? -3.0f : 3.0f;
        position->moveCenter(dx, 2.0f * (dx > 0 ? 1.0f : -1.0f));
        state.ResumeTiming();
        widget.repaint();
    }
}
BENCHMARK(BM_PaintWhilePanning)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::string(argv[1]) == CHILD_MODE)
        return firstFrame(argc, argv);
    if (!QFile::exists(LIECHTENSTEIN)) {
        std::fprintf(stderr, "bench_gui_app: %s not found: nothing to measure\n", qPrintable(LIECHTENSTEIN));
        return 0;
    }
    QTemporaryDir home;
    g_home = home.path();
    BenchSupport::useHome(g_home);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    g_self = QCoreApplication::applicationFilePath();
    storeLastMap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
