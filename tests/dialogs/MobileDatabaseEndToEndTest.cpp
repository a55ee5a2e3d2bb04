// The mobile database manager from end to end on the real track files of the test data: a
// new database made in a temporary folder, four files imported and listed with their
// statistics, two tracks exported to a folder and read back, one deleted, the online map
// sources edited; then the sqlite3 command-line tool reads the file and must see what the
// window showed. A picture of the window with its tracks is written for a person to look at.

#include "dialogs/EditOnlineMapsDBDialog.h"
#include "tests/dialogs/MobileManagerFixture.h"
#include "tests/trackreader/TrackFixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

using DialogWidgets::child;
using DialogWidgets::press;
using namespace MobileManager;

namespace {

// The rows of a query as sqlite3 prints them, one line each; empty when the tool failed.
QStringList sqliteRows(const QString& database, const QString& sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), database, sql });
    if (!tool.waitForFinished(TestSupport::WORK_TIMEOUT_MS) || tool.exitCode() != 0)
        return {};
    QString output = QString::fromUtf8(tool.readAllStandardOutput());
    if (output.endsWith('\n'))
        output.chop(1);
    return output.split('\n');
}

double total(const MapTrack::GpsTrack& track, float MapTrack::TrackSegment::*field)
{
    double sum = 0;
    for (const auto& segment : track.segments)
        sum += double((*segment).*field);
    return sum;
}

class MobileDatabaseEndToEndTest : public Fixture { };

} // namespace

TEST_F(MobileDatabaseEndToEndTest, RealTrackFilesRoundTripAndTheSqliteToolSeesWhatTheWindowShowed)
{
    TESSALINE_REQUIRE_TESTDATA();
    const QStringList files { QString::fromStdString(TestSupport::testDataPath("tracks/malbun-drive.gpx")),
        QString::fromStdString(TestSupport::testDataPath("tracks/malbun-drive.kml")),
        QString::fromStdString(TestSupport::testDataPath("tracks/malbun-drive.kmz")),
        QString::fromStdString(TestSupport::testDataPath("tracks/lines.gpx")) };
    const QString database = path("mobile.sqlite");
    createOn(database);
    ASSERT_TRUE(QFile::exists(database));
    dialog->resize(900, 560);

    // Imported in the dialog's order, listed newest first under the names the readers give.
    chooseIn("btnImportTrack", files);
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> read;
    QStringList expectedRows;
    for (const QString& file : files) {
        read.push_back(MapTrack::TrackManager::openFile(file.toStdString()));
        ASSERT_TRUE(read.back());
        expectedRows.prepend(QString::fromStdString(read.back()->name));
    }
    ASSERT_EQ(rows(tracks()), expectedRows);

    // Stored with their statistics, as the files' own points give them.
    tracks()->selectAll();
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> stored;
    dialog->getSelectedTracks(stored);
    ASSERT_EQ(stored.size(), 4u);
    for (size_t i = 0; i < stored.size(); ++i) {
        const auto& file = *read[read.size() - 1 - i];
        SCOPED_TRACE(file.filePath);
        for (const auto& segment : file.segments)
            segment->calculateTrackMetrics(true, true);
        ASSERT_EQ(stored[i]->segments.size(), file.segments.size());
        const double distance = total(file, &MapTrack::TrackSegment::distance);
        EXPECT_GT(distance, 0.0);
        EXPECT_NEAR(total(*stored[i], &MapTrack::TrackSegment::distance), distance, 1e-3 * distance);
        EXPECT_NEAR(total(*stored[i], &MapTrack::TrackSegment::ascent),
            total(file, &MapTrack::TrackSegment::ascent), 0.5);
    }
    const auto& drive = *stored[3];
    // Real numbers, not the zeros a track read from a file carries before it is measured.
    int64_t duration = 0;
    for (const auto& segment : drive.segments)
        duration += segment->totalDuration;
    EXPECT_GT(duration, 5 * 60) << "over five minutes of driving";
    EXPECT_GT(total(drive, &MapTrack::TrackSegment::ascent), 100.0);

    QDir().mkpath(QStringLiteral(TESSALINE_SCREENSHOT_DIR));
    const QString shot = QStringLiteral(TESSALINE_SCREENSHOT_DIR "/mobile-database-manager.png");
    clickRow(tracks(), 3);
    EXPECT_TRUE(dialog->grab().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // The GPX drive and the lines exported to a folder and read back equal.
    const QString target = path("exported");
    ASSERT_TRUE(QDir().mkpath(target));
    tracks()->clearSelection();
    tracks()->item(0)->setSelected(true);
    tracks()->item(3)->setSelected(true);
    ModalAnswer<QFileDialog> folderChooser(
        [&](QFileDialog* chooser) { ModalAnswers::chooseFiles(chooser, { target }); });
    dialog->slot_exportTracks();
    ASSERT_TRUE(folderChooser.answered());
    const QStringList written = QDir(target).entryList({ "*.gpx" }, QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2);
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> exported;
    for (const QString& name : written)
        exported.push_back(MapTrack::TrackManager::openFile((target + "/" + name).toStdString()));
    for (const auto& original : { stored[0], stored[3] }) {
        const auto match = std::find_if(exported.begin(), exported.end(),
            [&](const auto& file) { return file && file->name == original->name; });
        ASSERT_NE(match, exported.end()) << original->name;
        const auto& back = **match;
        ASSERT_EQ(back.segments.size(), original->segments.size());
        EXPECT_EQ(back.waypoints.size(), original->waypoints.size());
        for (size_t s = 0; s < back.segments.size(); ++s) {
            const auto& a = back.segments[s]->points;
            const auto& b = original->segments[s]->points;
            ASSERT_EQ(a.size(), b.size());
            for (size_t p = 0; p < a.size(); ++p) {
                EXPECT_NEAR(a[p]->latitude, b[p]->latitude, 1e-7);
                EXPECT_NEAR(a[p]->longitude, b[p]->longitude, 1e-7);
                EXPECT_TRUE(TrackFixtures::sameElevation(a[p]->altitude, b[p]->altitude, 1e-3f))
                    << a[p]->altitude << " " << b[p]->altitude;
                EXPECT_EQ(a[p]->time, b[p]->time);
            }
        }
    }

    // The lines deleted.
    clickRow(tracks(), 0);
    answering(QMessageBox::Yes, [&] {
        tracks()->setFocus();
        QTest::keyClick(tracks(), Qt::Key_Delete);
    });
    ASSERT_EQ(rows(tracks()), expectedRows.mid(1));

    // A source added and one renamed in the editor.
    QStringList sources;
    ModalAnswer<EditOnlineMapsDBDialog> editor([&](EditOnlineMapsDBDialog* box) {
        child<QLineEdit>(*box, "edtMapName")->setText("Loopback tiles");
        child<QLineEdit>(*box, "edtMapUrl")->setText("https://127.0.0.1:1/%z/%x/%y.png");
        press(*box, "btnAddMapToList");
        auto* list = child<TracksListWidget>(*box, "listWidget");
        list->setCurrentRow(list->count() - 1);
        child<QLineEdit>(*box, "edtMapName")->setText("Zz renamed");
        press(*box, "btnSaveChanges");
        sources = rows(list);
        box->accept();
    });
    press(*dialog, "btnOnlineMaps");
    ASSERT_TRUE(editor.answered());
    ASSERT_EQ(sources.size(), 5);
    EXPECT_TRUE(sources.contains("Loopback tiles"));
    EXPECT_EQ(sources.back(), "Zz renamed");

    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "the sqlite3 command-line tool is not installed";
    EXPECT_EQ(sqliteRows(database, "SELECT track_name FROM TRACKS ORDER BY track_id DESC;"), rows(tracks()));
    EXPECT_EQ(sqliteRows(database, "SELECT om_name FROM ONLINE_MAPS ORDER BY om_name;"), sources);
    EXPECT_EQ(sqliteRows(database, "SELECT om_url FROM ONLINE_MAPS WHERE om_name='Loopback tiles';"),
        QStringList { "https://127.0.0.1:1/%z/%x/%y.png" });
    // The drive's stored distance and its point count, as the window handed them over.
    const QString driveId = QString::number(drive.dbRowId);
    const QStringList distance
        = sqliteRows(database, "SELECT sum(seg_distance) FROM TRACK_SEGMENT WHERE track_id=" + driveId + ";");
    ASSERT_EQ(distance.size(), 1);
    EXPECT_NEAR(distance[0].toDouble(), total(drive, &MapTrack::TrackSegment::distance), 1e-2);
    size_t points = 0;
    for (const auto& segment : drive.segments)
        points += segment->points.size();
    EXPECT_EQ(
        sqliteRows(database,
            "SELECT count(*) FROM TRACK_POINT WHERE segment_id IN (SELECT segment_id FROM TRACK_SEGMENT "
            "WHERE track_id="
                + driveId + ");"),
        QStringList { QString::number(points) });
    EXPECT_EQ(sqliteRows(database,
                  "SELECT count(*) FROM TRACK_SEGMENT WHERE track_id NOT IN (SELECT track_id FROM TRACKS);"),
        QStringList { "0" })
        << "the deleted track left no segments behind";
}
