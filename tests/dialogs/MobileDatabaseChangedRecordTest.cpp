// The mobile database manager over a database whose records were changed while its lists
// were shown: a copy from the phone written over the file where it stands (the same file, as
// cp, adb pull or scp leave it), or a track renamed by another program. A change reaches
// only the records still stored as the window listed them; the others are left as they are
// and named in one box, as listed and as stored now, and the lists then show what the file
// holds.

#include "dialogs/WaypointEditDialog.h"
#include "tests/dialogs/MobileManagerFixture.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"
#include "trackreader/FileIdentity.h"

#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <string>

using DialogWidgets::child;
using namespace MobileManager;

namespace {

class MobileDatabaseChangedRecordTest : public Fixture {
protected:
    // Tracks a, b, c and d (row ids 1 to 4, listed d, c, b, a), each with the waypoints
    // "<name> waypoint 0" and "<name> waypoint 1", and the bookmarks "Hut" and "Peak".
    QString seeded()
    {
        const QString database = path("tracks.sqlite");
        MapTrack::TrackManager writer(nullptr);
        EXPECT_TRUE(writer.initializeDatabase(database.toStdString()));
        for (const char* track : { "a", "b", "c", "d" })
            EXPECT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack(track, 2, 1, 3), false, true), 0);
        for (const char* bookmark : { "Hut", "Peak" })
            EXPECT_GE(writer.addWaypointToDB(TrackDatabaseFixtures::waypoint(bookmark, 47.1, 9.5), -1), 0);
        EXPECT_EQ(TrackDatabaseFixtures::RawDatabase(database.toStdString())
                      .integer("SELECT track_id FROM TRACKS WHERE track_name='d'"),
            4);
        return database;
    }

    // The bytes of the phone's copy of the database: another track, "Phone hike", under d's
    // row id, b renamed "Other ride", another bookmark, "Phone hut", under Hut's row id; and
    // whatever the further statements change.
    std::string phoneCopy(const QString& database, const std::string& further = std::string())
    {
        const QString copy = path("phone.sqlite");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(database, copy));
        EXPECT_TRUE(TrackDatabaseFixtures::RawDatabase(copy.toStdString())
                        .run("UPDATE TRACKS SET track_name='Phone hike', track_description='Walked with "
                             "the phone' WHERE track_id=4;"
                             "UPDATE TRACKS SET track_name='Other ride' WHERE track_name='b';"
                             "UPDATE POI SET poi_name='Phone hut', poi_desc='Marked on the phone' "
                             "WHERE poi_name='Hut';"
                            + further));
        const std::string bytes = TestSupport::readFile(copy.toStdString());
        EXPECT_TRUE(QFile::remove(copy));
        return bytes;
    }

    // Writes the bytes over the file where it stands, as cp does: the same file (device,
    // inode and time of making) holding other records.
    static void writeInPlace(const QString& file, const std::string& bytes)
    {
        const std::string name = QFile::encodeName(file).toStdString();
        const auto before = MapTrack::FileIdentity::ofPath(name);
        ASSERT_TRUE(TrackDatabaseFixtures::writeInPlace(name, bytes));
        const auto after = MapTrack::FileIdentity::ofPath(name);
        EXPECT_TRUE(before && after && *before == *after) << "another file stands at the path";
        EXPECT_TRUE(TestSupport::readFile(name) == bytes) << "the copy was not written";
    }

    void showBookmarks()
    {
        QTest::mouseClick(child<QCheckBox>(*dialog, "cbxShowBookmarks"), Qt::LeftButton);
        ASSERT_EQ(lines(rows(waypoints())), lines((QStringList { "Hut", "Peak" })));
    }

    // Renames the highlighted track through its menu, typing the name.
    void rename(int row, const QString& name)
    {
        ModalAnswer<QInputDialog> input([name](QInputDialog* box) {
            box->setTextValue(name);
            box->accept();
        });
        rightClick(tracks(), "Rename", row);
        EXPECT_TRUE(input.answered()) << "no name was asked for";
    }

    static QStringList storedBookmarks(const QString& database)
    {
        QStringList names;
        for (const std::string& name :
            TrackDatabaseFixtures::RawDatabase(database.toStdString())
                .texts("SELECT poi_name FROM POI WHERE track_id=-1 ORDER BY poi_id"))
            names.append(QString::fromStdString(name));
        return names;
    }
};

const QString TRACK_D
    = "Changed in the database since it was listed, and left as it is: the track \"d\" (now "
      "\"Phone hike\").";
const QString TRACK_B
    = "Changed in the database since it was listed, and left as it is: the track \"b\" (now "
      "\"Other ride\").";
const QString HUT = "Changed in the database since it was listed, and left as it is: the waypoint \"Hut\" "
                    "(now \"Phone hut\").";
const QStringList PHONE_TRACKS { "Phone hike", "c", "Other ride", "a" };

// A change of the window to listed records, made once the phone's copy was written over the
// file: the rows it selects before, and the command, which writes the copy (before it starts,
// or while its dialog is open).
struct ChangeOfListedRecords {
    const char* name;
    std::function<void()> select;
    std::function<void(const std::function<void()>& writeCopy)> run;
    // The one box; the waypoints listed afterwards, when they are checked.
    QString said;
    std::optional<QStringList> waypointsAfter;
};

// Each command finds the record it is to change stored otherwise in the copy under the same
// row id: the copy stays byte for byte, one box names the record as listed and as stored
// now, and the lists show the copy's records with none of them highlighted.
TEST_F(MobileDatabaseChangedRecordTest, AChangeLeavesARecordOfACopyWrittenInPlaceAlone)
{
    const QString places = write("places.gpx", gpxTrack("places", 0, true));
    auto d = [&] { clickRow(tracks(), 0); };
    auto hut = [&] {
        showBookmarks();
        clickRow(waypoints(), 0);
    };
    auto answerWaypointDialog = [&](const std::function<void()>& writeCopy) {
        return std::make_unique<ModalAnswer<WaypointEditDialog>>([&, writeCopy](WaypointEditDialog* box) {
            writeCopy();
            child<QLineEdit>(*box, "edtName")->setText("Edited on PC");
            box->handleAcceptInternal();
        });
    };
    const ChangeOfListedRecords changes[] = {
        { "remove d", d,
            [&](const std::function<void()>& writeCopy) {
                writeCopy();
                QTest::keyClick(tracks(), Qt::Key_Delete);
            },
            TRACK_D, std::nullopt },
        { "rename b", [&] { clickRow(tracks(), 2); },
            [&](const std::function<void()>& writeCopy) {
                writeCopy();
                rename(2, "Renamed on PC");
            },
            TRACK_B, QStringList() },
        { "remove the bookmark Hut", hut,
            [&](const std::function<void()>& writeCopy) {
                writeCopy();
                QTest::keyClick(waypoints(), Qt::Key_Delete);
            },
            HUT, QStringList { "Phone hut", "Peak" } },
        { "import waypoints into d", d,
            [&](const std::function<void()>& writeCopy) {
                writeCopy();
                chooseIn("btnImportWaypoints", { places });
            },
            TRACK_D, QStringList() },
        { "add a waypoint to d", d,
            [&](const std::function<void()>& writeCopy) {
                writeCopy();
                const auto edit = answerWaypointDialog([] {});
                rightClick(waypoints(), "Add new waypoint", 0);
                EXPECT_TRUE(edit->answered()) << "no waypoint dialog came";
            },
            TRACK_D, QStringList() },
        { "edit the bookmark Hut, the copy written while the dialog is open", hut,
            [&](const std::function<void()>& writeCopy) {
                const auto edit = answerWaypointDialog(writeCopy);
                rightClick(waypoints(), "Edit waypoint", 0);
                EXPECT_TRUE(edit->answered()) << "no waypoint dialog came";
            },
            HUT, QStringList { "Phone hut", "Peak" } },
    };
    for (const ChangeOfListedRecords& change : changes) {
        SCOPED_TRACE(change.name);
        const QString database = seeded();
        openOn(database);
        ASSERT_EQ(lines(rows(tracks())), lines((QStringList { "d", "c", "b", "a" })));
        change.select();
        const std::string copy = phoneCopy(database);
        {
            EveryMessageBox boxes;
            change.run([&] { writeInPlace(database, copy); });
            EXPECT_EQ(lines(said(boxes)), lines(QStringList { change.said }));
        }
        EXPECT_TRUE(TestSupport::readFile(database.toStdString()) == copy) << "the copy changed";
        EXPECT_EQ(lines(rows(tracks())), lines(PHONE_TRACKS));
        if (change.waypointsAfter) {
            EXPECT_EQ(lines(rows(waypoints())), lines(*change.waypointsAfter));
        }
        // The record now under the row id of the one changed is not what the user chose.
        EXPECT_EQ(tracks()->highlightedRow(), -1);
        EXPECT_EQ(waypoints()->highlightedRow(), -1);
        dialog.reset();
        ASSERT_TRUE(QFile::remove(database));
    }
}

// A removal of several records goes ahead with those still stored as listed and leaves the
// others, which one box names: a record whose name is unchanged (a bookmark moved on the
// phone) is named without the name it has now. No record is highlighted in the list read
// anew.
TEST_F(MobileDatabaseChangedRecordTest, ARemovalLeavesTheChangedRecordsAndRemovesTheOthers)
{
    const struct {
        const char* name;
        // Selects the rows; the list they are removed from.
        std::function<void()> select;
        std::function<TracksListWidget*()> list;
        // What the phone's copy changes besides; the box; the tracks and bookmarks stored
        // afterwards.
        std::string further;
        QString said;
        QStringList tracksAfter;
        QStringList bookmarksAfter;
    } removals[] = {
        { "tracks d and c",
            [&] {
                clickRow(tracks(), 0);
                clickRow(tracks(), 1, Qt::ControlModifier);
            },
            [&] { return tracks(); }, "", TRACK_D, { "Phone hike", "Other ride", "a" },
            { "Phone hut", "Peak" } },
        { "the bookmarks Hut and Peak, Peak moved on the phone",
            [&] {
                showBookmarks();
                clickRow(waypoints(), 0);
                clickRow(waypoints(), 1, Qt::ControlModifier);
            },
            [&] { return waypoints(); }, "UPDATE POI SET poi_lat=47.2 WHERE poi_name='Peak'",
            "Changed in the database since they were listed, and left as they are: the waypoints \"Hut\" "
            "(now \"Phone hut\"), \"Peak\".",
            PHONE_TRACKS, { "Phone hut", "Peak" } },
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.name);
        const QString database = seeded();
        openOn(database);
        removal.select();
        writeInPlace(database, phoneCopy(database, removal.further));
        {
            EveryMessageBox boxes;
            QTest::keyClick(removal.list(), Qt::Key_Delete);
            EXPECT_EQ(lines(said(boxes)), lines(QStringList { removal.said }));
        }
        EXPECT_EQ(lines(storedTrackNames(database)), lines(removal.tracksAfter));
        EXPECT_EQ(lines(storedBookmarks(database)), lines(removal.bookmarksAfter));
        EXPECT_EQ(lines(rows(tracks())), lines(removal.tracksAfter));
        // The file held other records than listed: a neighbour's row id may name one too.
        EXPECT_EQ(removal.list()->highlightedRow(), -1);
        dialog.reset();
        ASSERT_TRUE(QFile::remove(database));
    }
}

// Another program renames the listed track b: a removal of it leaves it and names it with
// both names; removed again from the list read anew, it goes.
TEST_F(MobileDatabaseChangedRecordTest, ATrackAnotherProgramRenamedIsRemovedOnlyOnceListedAnew)
{
    const QString database = seeded();
    openOn(database);
    clickRow(tracks(), 2);
    ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(database.toStdString())
                    .run("UPDATE TRACKS SET track_name='Renamed elsewhere' WHERE track_name='b'"));
    {
        EveryMessageBox boxes;
        QTest::keyClick(tracks(), Qt::Key_Delete);
        EXPECT_EQ(lines(said(boxes)),
            lines(QStringList { "Changed in the database since it was listed, and left as it is: the track "
                                "\"b\" (now \"Renamed elsewhere\")." }));
    }
    EXPECT_EQ(lines(storedTrackNames(database)), lines((QStringList { "d", "c", "Renamed elsewhere", "a" })));
    ASSERT_EQ(lines(rows(tracks())), lines((QStringList { "d", "c", "Renamed elsewhere", "a" })));

    clickRow(tracks(), 2);
    {
        EveryMessageBox boxes;
        QTest::keyClick(tracks(), Qt::Key_Delete);
        EXPECT_EQ(boxes.texts().size(), 1) << "no question came";
        EXPECT_TRUE(said(boxes).isEmpty()) << lines(said(boxes));
    }
    EXPECT_EQ(lines(storedTrackNames(database)), lines((QStringList { "d", "c", "a" })));
    EXPECT_EQ(lines(rows(tracks())), lines((QStringList { "d", "c", "a" })));
}

// A name with a double quote is stored with a single quote, and the track is listed so. A
// rename whose list could not be read anew afterwards (another program held the file) leaves
// the window with the track as it stored it: the next rename goes through.
TEST_F(MobileDatabaseChangedRecordTest, ATrackRenamedByTheWindowIsNotTakenForAChangeOfAnotherProgram)
{
    const QString database = seeded();
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 2);
    {
        EveryMessageBox boxes;
        rename(2, "Say \"cheese\"");
        EXPECT_TRUE(boxes.texts().isEmpty()) << lines(boxes.texts());
    }
    EXPECT_EQ(lines(rows(tracks())), lines((QStringList { "d", "c", "Say 'cheese'", "a" })));

    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    {
        EveryMessageBox boxes;
        // The rename writes on the first connection; the list is read anew on the second.
        TrackDatabaseFixtures::OpenedConnections connections;
        connections.onOpening(2, [&] { EXPECT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION")); });
        rename(2, "Say \"hi\"");
        EXPECT_EQ(lines(said(boxes)),
            lines(QStringList { "The database \"" + QDir::toNativeSeparators(database)
                + "\" could not be read again: the lists show what it held before. It is in use by another "
                  "program." }));
    }
    ASSERT_TRUE(other.run("ROLLBACK"));
    EXPECT_EQ(lines(storedTrackNames(database)), lines((QStringList { "d", "c", "Say 'hi'", "a" })));

    clickRow(tracks(), 2);
    {
        EveryMessageBox boxes;
        rename(2, "Third name");
        EXPECT_TRUE(boxes.texts().isEmpty()) << lines(boxes.texts());
    }
    EXPECT_EQ(lines(storedTrackNames(database)), lines((QStringList { "d", "c", "Third name", "a" })));
    EXPECT_EQ(lines(rows(tracks())), lines((QStringList { "d", "c", "Third name", "a" })));
}

// The phone's copy renamed over the file while a rename waits for another program's lock,
// in WAL and in rollback-journal mode: once the rename holds the lock it finds another file
// at the path and changes nothing, neither in the copy nor through the old file's "-wal"
// file; the box says that the file was replaced, and the lists show the copy.
TEST_F(MobileDatabaseChangedRecordTest, AFilePutInPlaceWhileARenameWaitsForALockIsLeftAlone)
{
    for (const bool wal : { true, false }) {
        SCOPED_TRACE(wal ? "WAL mode" : "rollback-journal mode");
        const QString database = seeded();
        const std::string name = database.toStdString();
        if (wal) {
            ASSERT_EQ(TrackDatabaseFixtures::RawDatabase(name).texts("PRAGMA journal_mode=WAL"),
                std::vector<std::string> { "wal" });
        }
        const std::string copyFile = path("phone-now.sqlite").toStdString();
        ASSERT_TRUE(TestSupport::writeFile(copyFile, phoneCopy(database)));
        const auto copy = TrackDatabaseFixtures::wholeContent(copyFile);
        ASSERT_FALSE(copy.empty());
        openOn(database);
        clickRow(tracks(), 2);

        TrackDatabaseFixtures::RawDatabase locker(name);
        ASSERT_TRUE(locker.run("BEGIN IMMEDIATE"));
        {
            EveryMessageBox boxes;
            TrackDatabaseFixtures::BusyWaits waits;
            waits.onFirstWait([&] {
                EXPECT_FALSE(TrackDatabaseFixtures::renameOver(copyFile, name).empty());
                EXPECT_TRUE(locker.run("ROLLBACK"));
            });
            rename(2, "b renamed");
            EXPECT_EQ(waits.count(), 1);
            EXPECT_EQ(lines(said(boxes)),
                lines(QStringList { "The database file \"" + QDir::toNativeSeparators(database)
                    + "\" was replaced by another file since its lists were read: nothing was done." }));
        }
        EXPECT_EQ(TrackDatabaseFixtures::wholeContent(name), copy) << "the copy is as it was";
        const QFileInfo walFile(database + "-wal");
        EXPECT_TRUE(!walFile.exists() || walFile.size() <= 32) << "no frame beside the path";
        EXPECT_EQ(lines(rows(tracks())), lines(PHONE_TRACKS));
        dialog.reset();
        QFile::remove(database + "-wal");
        QFile::remove(database + "-shm");
        ASSERT_TRUE(QFile::remove(database));
    }
}

} // namespace
