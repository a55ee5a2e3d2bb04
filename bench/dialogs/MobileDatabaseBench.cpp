// Opening the mobile database manager on a database of 1,000 tracks: creating the window,
// opening the file and listing every track with its segments' statistics. Showing 5,000
// selected waypoints in the map: reading them from the database and handing them over.
// Removing 5,000 selected waypoints: deleting them and listing what is left.
#include "dialogs/MobileTrackManagerDialog.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int TRACKS = 1000;
constexpr int SEGMENTS_PER_TRACK = 2;
constexpr int POINTS_PER_SEGMENT = 50;
constexpr int BOOKMARKS = 5000;

// A database of TRACKS tracks near Vaduz, each with two waypoints and its segments'
// statistics computed; made once, in a folder that lives as long as the process.
const std::string& generatedDatabase()
{
    static QTemporaryDir folder;
    static const std::string path = [] {
        const std::string file
            = QFile::encodeName(folder.filePath(QStringLiteral("tracks.sqlite"))).toStdString();
        MapTrack::TrackManager writer(nullptr);
        if (!writer.initializeDatabase(file))
            return std::string();
        writer.setDatabaseBusyTimeout(1000);
        for (int t = 0; t < TRACKS; ++t) {
            auto track = std::make_shared<MapTrack::GpsTrack>();
            track->name = "Track " + std::to_string(t);
            track->time = 1375515000 + t * 3600;
            for (int w = 0; w < 2; ++w)
                track->waypoints.push_back(std::make_shared<MapTrack::TrackWayPoint>(
                    47.14 + w * 0.01, 9.52, 455.0f, track->time, "Waypoint", "", -1, true));
            for (int s = 0; s < SEGMENTS_PER_TRACK; ++s) {
                auto segment = std::make_shared<MapTrack::TrackSegment>();
                for (int p = 0; p < POINTS_PER_SEGMENT; ++p)
                    segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(47.1 + p * 1e-4,
                        9.5 + s * 1e-3, 450.0f + p, track->time + p * 5, 0.0f, int16_t(0), 0.0f, -1));
                track->segments.push_back(segment);
            }
            if (writer.addTrackToDB(track, false, true) < 0)
                return std::string();
        }
        return file;
    }();
    return path;
}

// Creates the window, opens the database and paints the list; the number of rows listed.
int openOnDatabase(const QString& path)
{
    MobileTrackManagerDialog dialog(nullptr, nullptr);
    dialog.show();
    dialog.openTessalineMapDatabase(path);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listTracks"));
    dialog.repaint();
    return list->count();
}

void BM_OpenMobileDatabaseManagerOn1000Tracks(benchmark::State& state)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(generatedDatabase()));
    if (path.isEmpty() || openOnDatabase(path) != TRACKS) {
        state.SkipWithError("the generated database does not list every track");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(openOnDatabase(path));
}
BENCHMARK(BM_OpenMobileDatabaseManagerOn1000Tracks)->Unit(benchmark::kMillisecond);

// A database of BOOKMARKS global waypoints near Vaduz; made once, like the tracks'.
const std::string& bookmarkDatabase()
{
    static QTemporaryDir folder;
    static const std::string path = [] {
        const std::string file
            = QFile::encodeName(folder.filePath(QStringLiteral("bookmarks.sqlite"))).toStdString();
        MapTrack::TrackManager writer(nullptr);
        if (!writer.initializeDatabase(file))
            return std::string();
        std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> bookmarks;
        for (int b = 0; b < BOOKMARKS; ++b)
            bookmarks.push_back(std::make_shared<MapTrack::TrackWayPoint>(47.0 + b * 1e-5, 9.5 + b * 1e-5,
                455.0f, 1375515000 + b, "Bookmark " + std::to_string(b), "", -1, true));
        return writer.addWaypointsToDB(bookmarks, -1) ? file : std::string();
    }();
    return path;
}

// "Show selected waypoints in map" with every bookmark selected, the main window's part
// being to take the waypoints handed over.
void BM_ShowSelectedWaypointsInMapOf5000(benchmark::State& state)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(bookmarkDatabase()));
    MobileTrackManagerDialog dialog(nullptr, nullptr);
    dialog.openTessalineMapDatabase(path);
    dialog.findChild<QCheckBox*>(QStringLiteral("cbxShowBookmarks"))->setChecked(true);
    dialog.findChild<QListWidget*>(QStringLiteral("listWaypoints"))->selectAll();
    size_t shown = 0;
    QObject::connect(&dialog, &MobileTrackManagerDialog::sig_showWaypointsInMap,
        [&] { shown = dialog.getSelectedWaypoints()->waypoints.size(); });
    dialog.btnShowWaypointsInMapPressed();
    if (path.isEmpty() || shown != size_t(BOOKMARKS)) {
        state.SkipWithError("not every selected waypoint was shown");
        return;
    }
    for (auto _ : state) {
        shown = 0;
        dialog.btnShowWaypointsInMapPressed();
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ShowSelectedWaypointsInMapOf5000)->Unit(benchmark::kMillisecond);

// "Remove selected..." with every bookmark selected, the question answered Yes: the
// removal and the listing of what is left. Each removal starts from a fresh copy of the
// database, made and listed outside the timing.
void BM_RemoveSelectedWaypointsOf5000(benchmark::State& state)
{
    const QString source = QFile::decodeName(QByteArray::fromStdString(bookmarkDatabase()));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("removal.sqlite"));
    MobileTrackManagerDialog dialog(nullptr, nullptr);
    auto* bookmarks = dialog.findChild<QCheckBox*>(QStringLiteral("cbxShowBookmarks"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWaypoints"));
    // Presses Yes in the question as soon as it shows. Any other box (a waypoint taken for
    // one changed since it was listed, say) is closed and counted: the removal went wrong.
    int otherBoxes = 0;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&otherBoxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->button(QMessageBox::Yes)) {
            box->button(QMessageBox::Yes)->click();
            return;
        }
        ++otherBoxes;
        box->done(QMessageBox::Ok);
    });
    answer.start();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        const bool copied = !source.isEmpty() && QFile::copy(source, path);
        if (copied) {
            dialog.openTessalineMapDatabase(path);
            bookmarks->setChecked(true);
            list->selectAll();
        }
        if (!copied || list->count() != BOOKMARKS) {
            state.SkipWithError("the database to remove from could not be made");
            break;
        }
        state.ResumeTiming();
        dialog.listWaypointsRemovePressed();
        state.PauseTiming();
        if (list->count() != 0 || otherBoxes != 0) {
            state.SkipWithError("not every selected waypoint was removed without a word");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveSelectedWaypointsOf5000)->Unit(benchmark::kMillisecond);

} // namespace
