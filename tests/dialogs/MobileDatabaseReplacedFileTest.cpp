// The mobile database manager and its online map source editor over a database file that
// another program (a sync tool, say) replaces while the lists are shown: another copy of the
// database, holding other records under the listed row ids, or a file that is no track
// database. Every command on listed records leaves the file put in place alone and says
// that it was replaced; and the import's box names the database as the file that has gone.

#include "dialogs/EditOnlineMapsDBDialog.h"
#include "dialogs/WaypointEditDialog.h"
#include "tests/dialogs/MobileManagerFixture.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QSignalSpy>

#include <cstdio>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

using DialogWidgets::child;
using DialogWidgets::press;
using namespace MobileManager;

namespace {

class MobileDatabaseReplacedFileTest : public Fixture {
protected:
    // A database of named tracks at the path, stored in this order (so listed the other way
    // round), each with the waypoints "<name> waypoint 0" and "<name> waypoint 1".
    QString seeded(const std::string& name, const std::vector<std::string>& tracks)
    {
        const QString database = path(name);
        MapTrack::TrackManager writer(nullptr);
        EXPECT_TRUE(writer.initializeDatabase(database.toStdString()));
        for (const std::string& track : tracks)
            EXPECT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack(track, 2, 1, 3), false, true), 0);
        return database;
    }

    // Bookmarks of the names added to the database.
    static void addBookmarks(const QString& database, const std::vector<std::string>& names)
    {
        MapTrack::TrackManager writer(nullptr);
        EXPECT_TRUE(writer.initializeDatabase(database.toStdString()));
        for (const std::string& name : names)
            EXPECT_GE(writer.addWaypointToDB(TrackDatabaseFixtures::waypoint(name, 47.1, 9.5), -1), 0);
    }

    // Puts the file in the place of the database as a sync tool does, by renaming it over
    // the database's file; the bytes it holds. The file replaced stays on the disk under
    // another name, so that no file made later is given its inode number: the check does
    // not lean on the time a file was made, which not every file system keeps.
    std::string replaceWith(const QString& file, const QString& database)
    {
        const std::string bytes = TestSupport::readFile(file.toStdString());
        if (QFileInfo::exists(database)) {
            const QByteArray kept = QFile::encodeName(database + ".replaced-" + QString::number(++m_replaced));
            EXPECT_EQ(::link(QFile::encodeName(database).constData(), kept.constData()), 0);
        }
        EXPECT_EQ(
            std::rename(QFile::encodeName(file).constData(), QFile::encodeName(database).constData()), 0);
        return bytes;
    }

    // The text as said compares it.
    static QString joined(QString text) { return text.remove(QLatin1Char('\n')); }

    static QString replacedText(const QString& database)
    {
        return "The database file \"" + QDir::toNativeSeparators(database)
            + "\" was replaced by another file since its lists were read: nothing was done.";
    }

private:
    int m_replaced = 0;
};

// One command of the window on listed records, from the state in which the list of tracks
// shows d, c, b, a and the waypoints of b are listed: the rows it selects before the file
// is replaced, and the command.
struct Command {
    const char* name;
    std::function<void()> select;
    std::function<void()> run;
};

// A copy of the database, in which d's row id holds another track and b is renamed, is
// renamed over the file. Each command leaves the copy byte for byte as it was, changes,
// writes and shows nothing, says once that the file was replaced, and both lists then show
// the copy's records with nothing selected. A second removal then removes what it lists.
TEST_F(MobileDatabaseReplacedFileTest, ACommandOnListedRecordsLeavesACopyPutInPlaceAlone)
{
    const QString exportedFile = path("exported.gpx");
    const QString exportFolder = path("exports");
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    const QString places = write("places.gpx", gpxTrack("places", 0, true));
    QStringList handed;
    int waypointsShown = 0;
    int waypointDialogs = 0;
    auto saveTo = [](const QString& file) {
        return std::make_unique<ModalAnswer<QFileDialog>>(
            [file](QFileDialog* files) { ModalAnswers::chooseFiles(files, { file }); });
    };
    auto waypointDialog = [&] {
        return std::make_unique<ModalAnswer<WaypointEditDialog>>([&](WaypointEditDialog* box) {
            ++waypointDialogs;
            child<QLineEdit>(*box, "edtName")->setText("Edited on PC");
            box->handleAcceptInternal();
        });
    };
    auto b = [&] { clickRow(tracks(), 2); };
    auto bAndItsFirstWaypoint = [&] {
        clickRow(tracks(), 2);
        clickRow(waypoints(), 0);
    };
    const Command commands[] = {
        { "remove d", [&] { clickRow(tracks(), 0); }, [&] { QTest::keyClick(tracks(), Qt::Key_Delete); } },
        { "rename b", b,
            [&] {
                ModalAnswer<QInputDialog> input([](QInputDialog* box) {
                    box->setTextValue("Renamed on PC");
                    box->accept();
                });
                rightClick(tracks(), "Rename", 2);
            } },
        { "export b", b,
            [&] {
                const auto saver = saveTo(exportedFile);
                rightClick(tracks(), "Export selected...", 2);
            } },
        { "export b and d into a folder",
            [&] {
                clickRow(tracks(), 2);
                clickRow(tracks(), 0, Qt::ControlModifier);
            },
            [&] {
                const auto chooser = saveTo(exportFolder);
                rightClick(tracks(), "Export selected...", 0);
            } },
        { "show b", b, [&] { press(*dialog, "btnShowTracksInMap"); } },
        { "click d", b, [&] { clickRow(tracks(), 0); } },
        { "remove a waypoint of b", bAndItsFirstWaypoint,
            [&] { QTest::keyClick(waypoints(), Qt::Key_Delete); } },
        { "edit a waypoint of b", bAndItsFirstWaypoint,
            [&] {
                const auto edit = waypointDialog();
                rightClick(waypoints(), "Edit waypoint", 0);
            } },
        { "export a waypoint of b", bAndItsFirstWaypoint,
            [&] {
                const auto saver = saveTo(exportedFile);
                rightClick(waypoints(), "Export selected...", 0);
            } },
        { "show a waypoint of b", bAndItsFirstWaypoint, [&] { press(*dialog, "btnShowWaypointsInMap"); } },
        { "add a waypoint to b", b,
            [&] {
                const auto edit = waypointDialog();
                rightClick(waypoints(), "Add new waypoint", 0);
            } },
        { "import waypoints into b", b, [&] { chooseIn("btnImportWaypoints", { places }); } },
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        const QString database = seeded("tracks.sqlite", { "a", "b", "c", "d" });
        openOn(database);
        ASSERT_EQ(rows(tracks()), (QStringList { "d", "c", "b", "a" }));
        noteTracksShown(handed);
        QObject::connect(
            dialog.get(), &MobileTrackManagerDialog::sig_showWaypointsInMap, [&] { ++waypointsShown; });
        command.select();
        ASSERT_EQ(rows(waypoints()).size(), 2);

        const QString copy = seeded("copy.sqlite", { "a", "b", "c", "Phone hike" });
        ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(copy.toStdString())
                        .run("UPDATE TRACKS SET track_name='Phone b' WHERE track_name='b';"
                             "UPDATE POI SET poi_name='Phone place' WHERE poi_name='b waypoint 0'"));
        const std::string bytes = replaceWith(copy, database);
        {
            EveryMessageBox boxes;
            command.run();
            EXPECT_EQ(lines(said(boxes)), lines(QStringList { replacedText(database) }));
        }
        EXPECT_EQ(TestSupport::readFile(database.toStdString()), bytes) << "the copy changed";
        EXPECT_FALSE(QFileInfo::exists(exportedFile)) << "a file was written";
        EXPECT_TRUE(QDir(exportFolder).isEmpty()) << "a file was written";
        EXPECT_TRUE(handed.isEmpty()) << "tracks were shown";
        EXPECT_EQ(waypointsShown, 0) << "waypoints were shown";
        EXPECT_EQ(waypointDialogs, QString(command.name).startsWith("add") ? 1 : 0);
        waypointDialogs = 0;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(rows(tracks()), (QStringList { "Phone hike", "c", "Phone b", "a" }));
        EXPECT_TRUE(selectedRows(tracks()).empty());
        EXPECT_TRUE(rows(waypoints()).isEmpty());

        // The lists are those of the copy now: a removal removes what it lists.
        {
            EveryMessageBox boxes;
            clickRow(tracks(), 0);
            EXPECT_EQ(rows(waypoints()), (QStringList { "Phone hike waypoint 0", "Phone hike waypoint 1" }));
            QTest::keyClick(tracks(), Qt::Key_Delete);
            EXPECT_TRUE(said(boxes).isEmpty()) << said(boxes).join("\n").toStdString();
        }
        EXPECT_EQ(storedTrackNames(database), (QStringList { "c", "Phone b", "a" }));
        EXPECT_EQ(rows(tracks()), (QStringList { "c", "Phone b", "a" }));
        dialog.reset();
        ASSERT_TRUE(QFile::remove(database));
    }
}

// A file that is no track database put in the place of the listed one (a raster tile
// database, an empty file) stays byte for byte: the box says that the file was replaced and
// that the lists could not be read from the file now there, which is no track database; the
// lists keep what they showed.
TEST_F(MobileDatabaseReplacedFileTest, AFilePutInPlaceThatIsNoTrackDatabaseStaysAsItIs)
{
    const ApplicationFont small(5);
    const char* const tiles = "CREATE TABLE tiles (x INTEGER, y INTEGER, z INTEGER, s INTEGER, image BLOB,"
                              " PRIMARY KEY (x, y, z, s));"
                              "CREATE TABLE info (maxzoom INTEGER, minzoom INTEGER);"
                              "CREATE TABLE android_metadata (locale TEXT);"
                              "INSERT INTO tiles VALUES (1, 2, 3, 0, x'89504e47');"
                              "INSERT INTO info VALUES (14, 8);";
    const Command commands[] = {
        { "remove d", [&] { clickRow(tracks(), 0); }, [&] { QTest::keyClick(tracks(), Qt::Key_Delete); } },
        { "show b", [&] { clickRow(tracks(), 2); }, [&] { press(*dialog, "btnShowTracksInMap"); } },
        { "click d", [&] { clickRow(tracks(), 2); }, [&] { clickRow(tracks(), 0); } },
    };
    for (const bool empty : { false, true }) {
        SCOPED_TRACE(empty ? "an empty file" : "a raster tile database");
        for (const Command& command : commands) {
            SCOPED_TRACE(command.name);
            const QString database = seeded("tracks.sqlite", { "a", "b", "c", "d" });
            openOn(database);
            command.select();
            const QString other = path("other.sqlitedb");
            if (empty) {
                write("other.sqlitedb", "");
            } else {
                ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(other.toStdString()).run(tiles));
            }
            const std::string bytes = replaceWith(other, database);
            {
                EveryMessageBox boxes;
                command.run();
                EXPECT_EQ(lines(said(boxes)),
                    lines(QStringList { joined(replacedText(database) + "\n\nThe database \""
                        + QDir::toNativeSeparators(database)
                        + "\" could not be read again: the lists show what it held before. The file is not a "
                          "track database.") }));
            }
            EXPECT_EQ(TestSupport::readFile(database.toStdString()), bytes);
            EXPECT_EQ(rows(tracks()), (QStringList { "d", "c", "b", "a" }));
            dialog.reset();
            ASSERT_TRUE(QFile::remove(database));
        }
    }
}

// The online map source editor, opened over the file the window lists, finds a copy put in
// its place: saving a source, and deleting one after another copy was put in place, leave
// the copies alone and say so, and the list shows the sources of the file now there; then a
// deletion deletes what it lists. Closed, the editor leaves
// the window expecting the file its lists were read from: its next command says that the
// file was replaced. A file that is no track database is said to be none.
TEST_F(MobileDatabaseReplacedFileTest, TheOnlineMapEditorLeavesACopyPutInPlaceAlone)
{
    const ApplicationFont small(5);
    for (const bool trackDatabase : { true, false }) {
        SCOPED_TRACE(trackDatabase ? "another copy" : "a file that is no track database");
        const QString database = seeded("tracks.sqlite", { "a", "b" });
        openOn(database);
        clickRow(tracks(), 0);
        const QString copy = trackDatabase ? seeded("copy.sqlite", { "x" }) : path("copy.sqlite");
        if (trackDatabase) {
            ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(copy.toStdString())
                            .run("UPDATE ONLINE_MAPS SET om_name='Phone map' WHERE om_name='OpenCycleMap'"));
        } else {
            ASSERT_TRUE(
                TrackDatabaseFixtures::RawDatabase(copy.toStdString()).run("CREATE TABLE tiles (x);"));
        }
        QStringList savedBoxes;
        QStringList deletedBoxes;
        QStringList listedAfter;
        QStringList listedAtLast;
        std::string bytes;
        std::string after;
        std::string secondBytes;
        std::string afterDeletion;
        QStringList listedAfterDeletion;
        ModalAnswer<EditOnlineMapsDBDialog> editor([&](EditOnlineMapsDBDialog* box) {
            auto* list = child<TracksListWidget>(*box, "listWidget");
            EXPECT_EQ(rows(list),
                (QStringList { "MapQuest Open Aerial", "MapQuest-OSM", "OpenCycleMap", "OpenStreetMap" }));
            bytes = replaceWith(copy, database);
            clickRow(list, 2);
            child<QLineEdit>(*box, "edtMapUrl")->setText("https://127.0.0.1:1/%z/%x/%y.png");
            {
                EveryMessageBox boxes;
                press(*box, "btnSaveChanges");
                savedBoxes = said(boxes);
            }
            after = TestSupport::readFile(database.toStdString());
            listedAfter = rows(list);
            if (trackDatabase) {
                // Another copy, in which "Phone map"'s row holds OpenCycleMap again.
                secondBytes = replaceWith(seeded("second.sqlite", { "y" }), database);
                clickRow(list, 3);
                {
                    EveryMessageBox boxes;
                    QTest::keyClick(list, Qt::Key_Delete);
                    deletedBoxes = said(boxes);
                }
                afterDeletion = TestSupport::readFile(database.toStdString());
                listedAfterDeletion = rows(list);
                // Read from the file now there, the list is its own: a deletion deletes what
                // it lists.
                clickRow(list, 0);
                EveryMessageBox boxes;
                QTest::keyClick(list, Qt::Key_Delete);
                EXPECT_TRUE(said(boxes).isEmpty());
                listedAtLast = rows(list);
            }
            box->reject();
        });
        press(*dialog, "btnOnlineMaps");
        ASSERT_TRUE(editor.answered());
        EXPECT_EQ(after, bytes) << "the file put in place changed";
        const QString notReadAgain = "\n\nThe database \"" + QDir::toNativeSeparators(database)
            + "\" could not be read again: the lists show what it held before. The file is not a track "
              "database.";
        if (trackDatabase) {
            EXPECT_EQ(lines(savedBoxes), lines(QStringList { replacedText(database) }));
            EXPECT_EQ(listedAfter,
                (QStringList { "MapQuest Open Aerial", "MapQuest-OSM", "OpenStreetMap", "Phone map" }));
            EXPECT_EQ(lines(deletedBoxes), lines(QStringList { replacedText(database) }));
            EXPECT_EQ(afterDeletion, secondBytes) << "the second file put in place changed";
            EXPECT_EQ(listedAfterDeletion,
                (QStringList { "MapQuest Open Aerial", "MapQuest-OSM", "OpenCycleMap", "OpenStreetMap" }));
            EXPECT_EQ(listedAtLast, (QStringList { "MapQuest-OSM", "OpenCycleMap", "OpenStreetMap" }));

            // The window's lists were read from the file it opened.
            EveryMessageBox boxes;
            clickRow(tracks(), 1);
            EXPECT_EQ(lines(said(boxes)), lines(QStringList { replacedText(database) }));
            EXPECT_EQ(rows(tracks()), QStringList { "y" });
        } else {
            EXPECT_EQ(
                lines(savedBoxes), lines(QStringList { joined(replacedText(database) + notReadAgain) }));
            EXPECT_EQ(listedAfter,
                (QStringList { "MapQuest Open Aerial", "MapQuest-OSM", "OpenCycleMap", "OpenStreetMap" }));
        }
        dialog.reset();
        ASSERT_TRUE(QFile::remove(database));
    }
}

// The window opened again over a copy put in the place of its file while it was closed
// keeps nothing selected: the row ids it had selected name the copy's own records. The
// tracks and waypoints, and the bookmarks, are the copy's, and nothing is said. So does the
// bookmark list read anew after an import into a copy put in place.
TEST_F(MobileDatabaseReplacedFileTest, AWindowOpenedAgainOverACopyPutInPlaceKeepsNothingSelected)
{
    const QString database = seeded("tracks.sqlite", { "a", "b", "c", "d" });
    addBookmarks(database, { "Hut", "Peak" });
    const QString copy = seeded("copy.sqlite", { "w", "x", "y", "z" });
    addBookmarks(copy, { "Phone hut", "Phone peak" });
    openOn(database);
    EveryMessageBox boxes;

    ASSERT_EQ(rows(tracks()), (QStringList { "d", "c", "b", "a" }));
    clickRow(tracks(), 3);
    clickRow(tracks(), 1, Qt::ControlModifier);
    clickRow(waypoints(), 0);
    clickRow(waypoints(), 1, Qt::ControlModifier);
    ASSERT_EQ(selectedRows(waypoints()), (std::vector<int> { 0, 1 }));
    press(*dialog, "btnClose");
    replaceWith(copy, database);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(tracks()), (QStringList { "z", "y", "x", "w" }));
    EXPECT_TRUE(selectedRows(tracks()).empty());
    EXPECT_EQ(tracks()->currentRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty());

    // The bookmarks listed and selected as the window closes: the copy's are listed, none
    // selected.
    auto* bookmarks = child<QCheckBox>(*dialog, "cbxShowBookmarks");
    QTest::mouseClick(bookmarks, Qt::LeftButton);
    ASSERT_EQ(rows(waypoints()), (QStringList { "Phone hut", "Phone peak" }));
    clickRow(waypoints(), 0);
    clickRow(waypoints(), 1, Qt::ControlModifier);
    press(*dialog, "btnClose");
    const QString third = seeded("third.sqlite", { "p", "q", "r", "s" });
    addBookmarks(third, { "Third hut", "Third peak" });
    replaceWith(third, database);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(waypoints()), (QStringList { "Third hut", "Third peak" }));
    EXPECT_TRUE(selectedRows(waypoints()).empty());
    EXPECT_EQ(waypoints()->currentRow(), -1);

    // Bookmarks imported into a copy put in place while a bookmark is highlighted, which
    // acts on no listed record: the bookmarks read anew are the copy's, none highlighted.
    clickRow(waypoints(), 1);
    const QString fourth = seeded("fourth.sqlite", { "p", "q", "r", "s" });
    addBookmarks(fourth, { "Fourth hut", "Fourth peak" });
    replaceWith(fourth, database);
    chooseIn("btnImportWaypoints", { write("places.gpx", gpxTrack("places", 0, true)) });
    const QStringList listed = rows(waypoints());
    ASSERT_GE(listed.size(), 3);
    EXPECT_EQ(listed.mid(0, 2), (QStringList { "Fourth hut", "Fourth peak" }));
    EXPECT_TRUE(selectedRows(waypoints()).empty());
    EXPECT_EQ(waypoints()->currentRow(), -1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// The bookmarks shown and Hut highlighted, a copy is renamed over the file in which the
// bookmarks cannot be read (its POI table lacks poi_url) and Hut's row id holds a waypoint
// of a track. The first removal says that the file was replaced and lists the copy's tracks;
// the bookmark list, which could not be read anew, keeps Hut and Peak and the file they were
// read from. So a second removal of Hut says again that the file was replaced, and the
// copy's waypoint stays.
TEST_F(MobileDatabaseReplacedFileTest, ABookmarkListNotReadAnewActsOnlyInTheFileItWasReadFrom)
{
    const ApplicationFont small(5);
    const QString database = seeded("tracks.sqlite", { "a", "b", "c", "d" });
    addBookmarks(database, { "Hut", "Peak" });
    const std::vector<std::string> hut = TrackDatabaseFixtures::RawDatabase(database.toStdString())
                                             .texts("SELECT poi_id FROM POI WHERE poi_name='Hut'");
    ASSERT_EQ(hut.size(), 1u);
    const QString copy = seeded("copy.sqlite", { "w", "x", "y", "z" });
    ASSERT_TRUE(
        TrackDatabaseFixtures::RawDatabase(copy.toStdString())
            .run("INSERT INTO POI (poi_id, track_id, poi_name, poi_lat, poi_lon, poi_visible) VALUES ("
                + hut[0]
                + ", 1, 'Phone hut', 47.1, 9.5, 1);"
                  "ALTER TABLE POI DROP COLUMN poi_url;"));
    openOn(database);
    QTest::mouseClick(child<QCheckBox>(*dialog, "cbxShowBookmarks"), Qt::LeftButton);
    ASSERT_EQ(rows(waypoints()), (QStringList { "Hut", "Peak" }));
    clickRow(waypoints(), 0);
    const std::string bytes = replaceWith(copy, database);

    const QString notReadAgain = "\n\nThe database \"" + QDir::toNativeSeparators(database)
        + "\" could not be read again: the lists show what it held before. The file is not a track "
          "database.";
    for (const char* removal : { "first", "second" }) {
        SCOPED_TRACE(removal);
        clickRow(waypoints(), 0);
        {
            EveryMessageBox boxes;
            QTest::keyClick(waypoints(), Qt::Key_Delete);
            EXPECT_EQ(
                lines(said(boxes)), lines(QStringList { joined(replacedText(database) + notReadAgain) }));
        }
        EXPECT_TRUE(TestSupport::readFile(database.toStdString()) == bytes) << "the copy changed";
        EXPECT_EQ(rows(tracks()), (QStringList { "z", "y", "x", "w" }));
        EXPECT_EQ(rows(waypoints()), (QStringList { "Hut", "Peak" }));
    }
}

// An import into a database whose file has gone names the database as the file that does
// not exist, and one into a file put in its place that is no track database as the file
// that is none: the file to be stored is there, and is a track. The boxes that name no
// other file keep "The file ...". Nothing is made or written in the database's place.
TEST_F(MobileDatabaseReplacedFileTest, TheImportsBoxNamesTheDatabaseAsTheFileThatHasGone)
{
    const ApplicationFont small(5);
    const QString walk = write("walk.gpx", gpxTrack("walk", 3));
    for (const bool gone : { true, false }) {
        SCOPED_TRACE(gone ? "gone" : "no track database");
        const QString database = seeded("tracks.sqlite", { "a" });
        openOn(database);
        std::string bytes;
        if (gone) {
            ASSERT_TRUE(QFile::rename(database, path("moved.sqlite")));
        } else {
            const QString other = path("other.sqlitedb");
            ASSERT_TRUE(
                TrackDatabaseFixtures::RawDatabase(other.toStdString()).run("CREATE TABLE tiles (x);"));
            bytes = replaceWith(other, database);
        }
        const QString named = QDir::toNativeSeparators(database);
        const QString reason = gone ? "does not exist." : "is not a track database.";
        {
            EveryMessageBox boxes;
            chooseIn("btnImportTrack", { walk });
            EXPECT_EQ(lines(said(boxes)),
                lines(QStringList { joined("The file \"walk.gpx\" could not be stored in the database \""
                    + named + "\". The database file " + reason + "\n\nThe database \"" + named
                    + "\" could not be read again: the lists show what it held before. The file "
                    + reason) }));
        }
        if (gone) {
            EXPECT_FALSE(QFileInfo::exists(database)) << "an empty file was made in its place";
        } else {
            EXPECT_EQ(TestSupport::readFile(database.toStdString()), bytes);
        }
        dialog.reset();
        QFile::remove(database);
        QFile::remove(path("moved.sqlite"));
    }
}

} // namespace
