/*
 * Tests how TrackManager's database layer handles files it cannot rely on: text that is no SQLite
 * file, databases of other programs (some whose tables lie only in a "-wal" file), truncated
 * copies, files of a later version or with missing columns, read-only files and media, files
 * locked by another connection, and files that vanish or can no longer be opened after being
 * opened. Each test builds its file with writeDatabase, RawDatabase or the WAL helpers, records
 * the folder or the file's content, runs a TrackManager, and compares the record again. A refusal
 * is therefore checked both by the return value and by an unchanged disk. touchEverything and
 * asOrdinaryUser are shared steps: the first calls each kind of operation once and accepts any
 * failure, the second runs checks as user "nobody" when the process is root, so that permission
 * bits apply.
 */
#include "TrackDatabaseFixtures.h"

#include "mapview/DownloadMapSource.h"
#include "tests/dialogs/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace MapTrack;
using namespace TrackDatabaseFixtures;

namespace {

// Every operation once on a database that may be damaged: each gives a failure or what the
// file holds, and none crashes (the sanitizers watch).
void touchEverything(TrackManager& manager, const std::string& folder)
{
    // Listing may fail on a damaged file, and that is accepted. Each listed row is loaded only
    // when listing worked. A load may still return null, but a track it does return must carry the
    // id it was listed under.
    std::vector<std::shared_ptr<GpsTrack>> tracks;
    if (manager.getListOfTracksFromDB(tracks)) {
        for (const auto& listed : tracks) {
            const auto track = manager.getFullTrackFromDB(listed->dbRowId);
            if (track) {
                EXPECT_EQ(track->dbRowId, listed->dbRowId);
            }
        }
    }
    // The result is ignored; this call only has to return without crashing on whatever pages are
    // left.
    std::vector<std::shared_ptr<TrackWayPoint>> bookmarks;
    manager.getWaypointsFromDB(bookmarks, true, -1);
    const auto track = makeTrack("new", 1, 1, 3);
    // A failed add must leave the track's id at -1, so a caller cannot take the track for stored.
    if (manager.addTrackToDB(track, false, false) < 0) {
        EXPECT_EQ(track->dbRowId, -1);
    }
    // Rows 1 and 2 may or may not exist in a cut file. These results are ignored, like the
    // backup's below.
    manager.updateTrackInDB(1, "renamed", "");
    manager.deleteTrackFromDB(2);
    manager.backupDatabase(folder + "/backup.sqlite");
}

// A database with three tracks of 400 points over many pages.
void writeDatabase(const std::string& path)
{
    // initializeDatabase on a path that does not exist yet gives a new file with the full schema.
    // The other tests rely on that, including its four online maps.
    TrackManager manager(nullptr);
    ASSERT_TRUE(manager.initializeDatabase(path));
    // Each track is made with two waypoints and two segments of 200 points, so it has 400 points.
    // That is enough to spread the file over many pages, which the truncation test needs: it
    // asserts more than 40000 bytes.
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(manager.addTrackToDB(makeTrack("Track " + std::to_string(i), 2, 2, 200), false, false), 0);
}

// Runs the checks as a user to whom file permissions apply: as root, in a child process
// that has become "nobody". Failures of the child are reported by its exit status.
void asOrdinaryUser(const std::string& folder, const std::function<void()>& checks)
{
    // A process that is not root already meets permission bits, so the checks run in this process
    // and report their failures directly.
    if (geteuid() != 0) {
        checks();
        return;
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to drop root rights to";
    // Lets "nobody" create files in the folder, such as the backup copy made by the read-only
    // test, once the child has dropped its rights.
    chmod(folder.c_str(), 0777);
    // setuid cannot be undone, so the rights are dropped in a child. The parent keeps root for the
    // rest of the run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status 2 marks a failure to drop rights, kept apart from failed checks (1).
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(2);
        checks();
        // The child's gtest failures are printed by the child but not counted in the parent, so
        // they travel as the exit status. _exit skips the destructors and exit handlers that the
        // parent will run itself.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // Waits for this very child. A crash or signal fails WIFEXITED, and any non-zero status fails
    // the test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks failed as user \"nobody\" (see above)";
}

} // namespace

TEST(TrackDatabaseBadFilesTest, AFileThatIsNoDatabaseIsRefusedAndLeftAlone)
{
    // DatabaseFile gives a manager that already uses an initialized database at db.path.
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const std::string text = db.dir.file("notes.sqlite");
    // A refused open must leave these exact bytes behind, as compared below.
    const std::string content = "This is not an SQLite file, only a note of 64 bytes or more...\n";
    ASSERT_TRUE(TestSupport::writeFile(text, content));

    // The manager already uses db.path. A failed initializeDatabase must not drop that database
    // for the refused file.
    EXPECT_FALSE(db.manager.initializeDatabase(text));
    EXPECT_EQ(db.manager.databasePath, db.path) << "the database in use stays";
    EXPECT_EQ(TestSupport::readFile(text), content);
    // A manager that had no database keeps an empty databasePath after the refusal.
    TrackManager fresh(nullptr);
    EXPECT_FALSE(fresh.initializeDatabase(text));
    EXPECT_TRUE(fresh.databasePath.empty());
}

// Files of other programs keep every byte, and no journal is left beside them; an empty
// file and the track databases get what they lack.
TEST(TrackDatabaseBadFilesTest, OnlyTrackDatabasesAndNewFilesAreOpened)
{
    // The other program's schema and row, used by each WAL case through copyOfOpenWalDatabase.
    static const char* const FOREIGN_TABLE = "CREATE TABLE notes (id INTEGER PRIMARY KEY, note TEXT); "
                                             "INSERT INTO notes (note) VALUES ('keep me');";
    // opens is the expected result of initializeDatabase. Refused cases must leave the folder
    // untouched, while opened ones must be fully usable.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool opens;
    };
    const Case cases[] = {
        { "a one-table database of another program",
            [](const std::string& path) {
                // RawDatabase runs plain SQL outside TrackManager, to build files that
                // TrackManager did not write.
                RawDatabase raw(path);
                ASSERT_TRUE(raw.run("CREATE TABLE notes (id INTEGER PRIMARY KEY, note TEXT)"));
                ASSERT_TRUE(raw.run("INSERT INTO notes (note) VALUES ('keep me')"));
            },
            false },
        // Copied while that program had it open: its tables lie only in the "-wal" file.
        { "a database of another program in WAL mode",
            [](const std::string& path) {
                ASSERT_TRUE(copyOfOpenWalDatabase(path, FOREIGN_TABLE));
                // A "-wal" file larger than 4096 bytes shows that the foreign table really is in
                // it and not only in the main file.
                ASSERT_TRUE(TestSupport::readFile(path + "-wal").size() > 4096);
            },
            false },
        { "a database of another program in WAL mode with its -shm file",
            [](const std::string& path) { ASSERT_TRUE(copyOfOpenWalDatabase(path, FOREIGN_TABLE, true)); },
            false },
        // SQLite would take that "-wal" file for a leftover and delete it.
        { "an empty file beside the -wal file of another program",
            [](const std::string& path) {
                // The main file is emptied after the copy, so an empty database file sits beside a
                // "-wal" file full of foreign content.
                ASSERT_TRUE(copyOfOpenWalDatabase(path, FOREIGN_TABLE));
                ASSERT_TRUE(TestSupport::writeFile(path, ""));
            },
            false },
        { "a raster tile file",
            [](const std::string& path) {
                // An SQLite file with a tiles table and android_metadata. Being a valid SQLite
                // database is not enough to be opened.
                RawDatabase raw(path);
                ASSERT_TRUE(
                    raw.run("CREATE TABLE tiles (key INTEGER PRIMARY KEY, provider TEXT, tile BLOB)"));
                ASSERT_TRUE(raw.run("INSERT INTO tiles VALUES (1, 'Mapnik', x'89504E470D0A1A0A')"));
                ASSERT_TRUE(raw.run("CREATE TABLE android_metadata (locale TEXT)"));
            },
            false },
        { "an empty file", [](const std::string& path) { ASSERT_TRUE(TestSupport::writeFile(path, "")); },
            true },
        { "a track database without ONLINE_MAPS",
            [](const std::string& path) {
                // With ONLINE_MAPS dropped the file still opens. The four sources expected below
                // show that the table is added again together with its rows.
                writeDatabase(path);
                ASSERT_TRUE(RawDatabase(path).run("DROP TABLE ONLINE_MAPS"));
            },
            true },
        { "a complete track database", [](const std::string& path) { writeDatabase(path); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string path = dir.file("chosen.sqlite");
        c.make(path);
        // Taken before the open, so a refused open can be proved to have added no journal or
        // "-shm" file and changed no byte.
        const auto before = FolderSnapshot::take(QString::fromStdString(dir.path()));
        // Reading a refused file through SQLite would checkpoint its "-wal" file.
        const auto content = c.opens ? wholeContent(path) : std::vector<std::string> {};

        TrackManager manager(nullptr);
        // ASSERT rather than EXPECT: the checks after it assume that the open went as the case
        // says.
        ASSERT_EQ(manager.initializeDatabase(path), c.opens);
        if (!c.opens) {
            EXPECT_TRUE(manager.databasePath.empty());
            EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(dir.path())), before)
                << "no table, no row, no journal";
            continue;
        }
        EXPECT_FALSE(manager.isDatabaseReadOnly());
        std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
        EXPECT_TRUE(manager.getOnlineMapsFromDB(sources));
        // Every opened case, the empty file included, ends with four online maps.
        EXPECT_EQ(sources.size(), 4u);
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        EXPECT_TRUE(manager.getListOfTracksFromDB(tracks));
        // The empty file is expected to list no tracks, and the other opened files the three made
        // by writeDatabase.
        EXPECT_EQ(tracks.size(), content.empty() ? 0u : 3u);
        EXPECT_GT(manager.addTrackToDB(makeTrack("added", 1, 1, 3), false, false), 0);
        // Only for the complete database: a second open, after the added track, must not change a
        // byte. No repair or migration runs when nothing is missing.
        if (std::string(c.name) == "a complete track database") {
            TrackManager again(nullptr);
            const auto stored = wholeContent(path);
            ASSERT_TRUE(again.initializeDatabase(path));
            EXPECT_EQ(wholeContent(path), stored) << "a complete file is used as it stands";
        }
    }
}

// A complete database that cannot be written is read as usual; every change fails and the
// folder stays as it was. The permission bits count even for a privileged user, and a
// read-only medium holds also for one. A copy taken while the phone's program had the
// database open holds its latest track only in the "-wal" file: that track is listed,
// loaded and exported like the others.
TEST(TrackDatabaseBadFilesTest, ADatabaseThatCannotBeWrittenIsOpenedForReading)
{
    // inWalMode leaves the file in WAL mode, latestOnlyInWal makes a copy whose fourth track lies
    // only in "-wal", and onMedium uses a read-only medium instead of permission bits.
    struct Case {
        const char* name;
        bool inWalMode;
        // The latest track was stored while another connection held the file open.
        bool latestOnlyInWal;
        bool onMedium;
    };
    const Case cases[] = {
        { "a file marked read-only", false, false, false },
        { "a file in WAL mode marked read-only", true, false, false },
        { "a read-only medium", false, false, true },
        { "a copy in WAL mode marked read-only", true, true, false },
        { "a copy in WAL mode on a read-only medium", true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        TestSupport::TempDir elsewhere;
        const std::string path = dir.file("tracks.sqlite");
        TestSupport::TempDir phone;
        // With latestOnlyInWal the database is written in a separate folder and copied into dir
        // while it is held open. Otherwise it is written straight to the path.
        const std::string original = c.latestOnlyInWal ? phone.file("phone.sqlite") : path;
        writeDatabase(original);
        if (c.inWalMode) {
            // The holding connection lives only within this block, so the copy below is taken
            // while it still holds the file.
            const HeldOpenInWalMode program(original);
            ASSERT_TRUE(program.held());
            if (c.latestOnlyInWal) {
                TrackManager writer(nullptr);
                ASSERT_TRUE(writer.initializeDatabase(original));
                // Written while another connection holds the file, the "latest" track stays in
                // "-wal", as the count of three in the main file confirms below.
                ASSERT_GT(writer.addTrackToDB(makeTrack("latest", 2, 2, 200), false, false), 0);
                ASSERT_TRUE(copyWhileOpen(original, path));
            }
        }
        const size_t trackCount = c.latestOnlyInWal ? 4 : 3;
        if (c.latestOnlyInWal) {
            // openImmutable reads the main file without its "-wal", so a count of 3 there proves
            // that the fourth track can only come from "-wal".
            CppSQLite3DB mainFileOnly;
            ASSERT_TRUE(mainFileOnly.openImmutable(path.c_str()));
            ASSERT_EQ(mainFileOnly.execScalar("SELECT count(*) FROM TRACKS"), 3)
                << "the latest lies only in -wal";
        }
        // Permission bits make the file read-only unless the case uses a medium. The copy's "-wal"
        // file is marked read-only as well.
        if (!c.onMedium) {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            if (c.latestOnlyInWal) {
                ASSERT_EQ(chmod((path + "-wal").c_str(), 0444), 0);
            }
        }
        // Taken before the medium is set up. The medium is released again before the comparison at
        // the end.
        const auto before = FolderSnapshot::take(QString::fromStdString(dir.path()));
        std::unique_ptr<ReadOnlyMedium> medium;
        if (c.onMedium)
            medium = std::make_unique<ReadOnlyMedium>();

        TrackManager manager(nullptr);
        ASSERT_TRUE(manager.initializeDatabase(path));
        EXPECT_TRUE(manager.isDatabaseReadOnly());
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        ASSERT_TRUE(manager.getListOfTracksFromDB(tracks));
        ASSERT_EQ(tracks.size(), trackCount);
        // The first listed track is the one added last: "latest" when it exists, otherwise "Track
        // 2".
        EXPECT_EQ(tracks[0]->name, c.latestOnlyInWal ? "latest" : "Track 2");
        const auto whole = manager.getFullTrackFromDB(tracks[0]->dbRowId);
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(whole->segments.size(), 2u);
        EXPECT_EQ(whole->segments[1]->points.size(), 200u);
        EXPECT_EQ(whole->waypoints.size(), 2u);
        // The export goes into a different folder, so it cannot disturb the snapshot of dir.
        const std::string exported = elsewhere.file("out.gpx");
        ASSERT_TRUE(manager.exportTrackFromDatabaseToFile(exported, tracks[0]->dbRowId));
        const auto readBack = TrackManager::openFile(exported);
        ASSERT_NE(readBack, nullptr);
        EXPECT_EQ(readBack->name, tracks[0]->name);
        ASSERT_EQ(readBack->segments.size(), 2u);
        EXPECT_EQ(readBack->segments[0]->points.size(), 200u);
        std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
        EXPECT_TRUE(manager.getOnlineMapsFromDB(sources));
        ASSERT_EQ(sources.size(), 4u);

        // Every change on a read-only database fails: adds return -1, updates and removals return
        // false. The new track keeps id -1.
        const auto track = makeTrack("new", 1, 1, 3);
        EXPECT_EQ(manager.addTrackToDB(track, false, false), -1);
        EXPECT_EQ(track->dbRowId, -1);
        EXPECT_EQ(manager.addWaypointToDB(track->waypoints[0], -1), -1);
        EXPECT_FALSE(manager.updateTrackInDB(tracks[0]->dbRowId, "renamed", ""));
        EXPECT_FALSE(manager.deleteTrackFromDB(tracks[1]->dbRowId));
        EXPECT_EQ(
            manager.addOnlineMap("x", "https://127.0.0.1:1/%z/%x/%y.png", 0, 18, "a", "png", "c", false), -1);
        // Only the object in memory is renamed. updateOnlineMap must then refuse to store it.
        sources[0]->name = "renamed";
        EXPECT_FALSE(manager.updateOnlineMap(sources[0].get()));
        EXPECT_FALSE(manager.removeOnlineMapFromDB(sources[1]->recordId));

        // The medium is released first, so the folder is compared as it stands afterwards.
        medium.reset();
        EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(dir.path())), before);
    }
}

// Each cut copy of a good database either is refused and left with its bytes, or is opened and
// goes through every operation without a crash.
TEST(TrackDatabaseBadFilesTest, TruncatedDatabasesFailOrYieldWhatTheyHold)
{
    TestSupport::TempDir dir;
    const std::string whole = dir.file("whole.sqlite");
    writeDatabase(whole);
    const std::string bytes = TestSupport::readFile(whole);
    // A file of more than 40000 bytes makes sure the cuts near the middle and end fall well past
    // the first pages.
    ASSERT_GT(bytes.size(), 40000u);

    // The lengths lie inside SQLite's 100-byte header, around 4096 and 8192 bytes, at half the
    // file, one 4096-byte block short of the end, and one byte short.
    for (size_t length : { size_t(50), size_t(100), size_t(1024), size_t(4096), size_t(4097), size_t(8192),
             bytes.size() / 2, bytes.size() - 4096, bytes.size() - 1 }) {
        SCOPED_TRACE(length);
        const std::string cut = dir.file("cut.sqlite");
        ASSERT_TRUE(TestSupport::writeFile(cut, bytes.substr(0, length)));
        TrackManager manager(nullptr);
        // A refused cut must keep exactly the bytes it was given.
        if (!manager.initializeDatabase(cut)) {
            EXPECT_EQ(TestSupport::readFile(cut), bytes.substr(0, length));
            continue;
        }
        // A cut that opens need only yield what it holds; touchEverything accepts every failure.
        touchEverything(manager, dir.path());
    }
}

TEST(TrackDatabaseBadFilesTest, ADatabaseOfALaterVersionIsUsedUnchanged)
{
    // The file is made to look like one from a later version: version 2, an index dropped and an
    // unknown ROUTES table added.
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    ASSERT_GT(db.manager.addTrackToDB(makeTrack("t", 1, 1, 3), false, false), 0);
    {
        RawDatabase raw(db.path);
        ASSERT_TRUE(raw.run("UPDATE APP_SETTINGS SET app_value='2' WHERE app_key='db_version'"));
        ASSERT_TRUE(raw.run("DROP INDEX index_app_key"));
        ASSERT_TRUE(raw.run("CREATE TABLE ROUTES (route_id INTEGER PRIMARY KEY)"));
    }
    const auto later = wholeContent(db.path);
    TrackManager manager(nullptr);
    ASSERT_TRUE(manager.initializeDatabase(db.path));
    // Opening it must not write its own version row, recreate the index or touch the extra table,
    // yet the stored track stays readable.
    EXPECT_EQ(wholeContent(db.path), later) << "no second version row, no index, no table";
    EXPECT_NE(manager.getFullTrackFromDB(1), nullptr);

    // One without a table the operations need is refused.
    ASSERT_TRUE(RawDatabase(db.path).run("DROP TABLE ONLINE_MAPS"));
    // The content is recorded after ONLINE_MAPS is dropped, so the refusal below can be shown to
    // leave it as it is.
    const auto lacking = wholeContent(db.path);
    TrackManager refusing(nullptr);
    // For this later-version file the missing table is not added back, unlike the track database
    // without ONLINE_MAPS above: the open is refused.
    EXPECT_FALSE(refusing.initializeDatabase(db.path));
    EXPECT_EQ(wholeContent(db.path), lacking);
}

TEST(TrackDatabaseBadFilesTest, AReadOnlyFileIsReadButNotWritten)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("tracks.sqlite");
    writeDatabase(path);
    const std::string empty = dir.file("empty.sqlite");
    // An empty file that is read-only cannot receive the schema, so unlike a writable empty file
    // it is refused.
    ASSERT_TRUE(TestSupport::writeFile(empty, ""));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(empty.c_str(), 0444), 0);
    const auto before = TestSupport::readFile(path);

    // Runs as "nobody" when root, since root would otherwise write through the 0444 bits.
    asOrdinaryUser(dir.path(), [&] {
        TrackManager manager(nullptr);
        EXPECT_FALSE(manager.initializeDatabase(empty)) << "an empty read-only file cannot get the schema";
        ASSERT_TRUE(manager.initializeDatabase(path));
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        ASSERT_TRUE(manager.getListOfTracksFromDB(tracks));
        EXPECT_EQ(tracks.size(), 3u);
        const auto track = makeTrack("new", 1, 1, 3);
        EXPECT_EQ(manager.addTrackToDB(track, false, false), -1);
        EXPECT_EQ(track->dbRowId, -1);
        EXPECT_EQ(manager.addWaypointToDB(track->waypoints[0], -1), -1);
        EXPECT_FALSE(manager.deleteTrackFromDB(tracks[0]->dbRowId));
        EXPECT_FALSE(manager.updateTrackInDB(tracks[0]->dbRowId, "x", "y"));
        EXPECT_EQ(manager.addOnlineMap("x", "https://x/%z/%x/%y.png", 0, 18, "a", "png", "c", false), -1);
        // A backup still works, because it writes a new file in the folder and not the read-only
        // database.
        EXPECT_TRUE(manager.backupDatabase(dir.file("copy.sqlite")));
    });
    // After all the attempted changes, both files keep their bytes.
    EXPECT_EQ(TestSupport::readFile(path), before);
    EXPECT_EQ(TestSupport::readFile(empty), "");
}

TEST(TrackDatabaseBadFilesTest, AFileLockedByAnotherConnectionFailsAfterTheBusyTimeout)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto kept = makeTrack("kept", 1, 1, 3);
    ASSERT_GT(db.manager.addTrackToDB(kept, false, false), 0);
    // The waits below end after 100 ms, so each blocked operation fails quickly instead of
    // hanging.
    db.manager.setDatabaseBusyTimeout(100);
    const auto before = wholeContent(db.path);

    {
        // A writer that has begun: reading goes on, writing waits and fails.
        RawDatabase other(db.path);
        // An immediate transaction lets other connections keep reading, but blocks their writes
        // until it ends.
        ASSERT_TRUE(other.run("BEGIN IMMEDIATE TRANSACTION"));
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        EXPECT_TRUE(db.manager.getListOfTracksFromDB(tracks));
        EXPECT_EQ(tracks.size(), 1u);
        const auto track = makeTrack("waiting", 1, 1, 3);
        // The add fails after the timeout. Neither the track nor its waypoint may keep an id from
        // the failed attempt.
        EXPECT_EQ(db.manager.addTrackToDB(track, false, false), -1);
        EXPECT_EQ(track->dbRowId, -1);
        EXPECT_EQ(track->waypoints[0]->dbRowId, -1);
        EXPECT_FALSE(db.manager.deleteTrackFromDB(kept->dbRowId));
        ASSERT_TRUE(other.run("ROLLBACK"));
    }
    {
        // A writer about to commit: nothing can be read either.
        RawDatabase other(db.path);
        // An exclusive transaction keeps readers out as well, so listing, loading, altitude
        // updates, backups and even a new open all fail.
        ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        EXPECT_FALSE(db.manager.getListOfTracksFromDB(tracks));
        // A failed listing must leave the output vector empty.
        EXPECT_TRUE(tracks.empty());
        EXPECT_EQ(db.manager.getFullTrackFromDB(kept->dbRowId), nullptr);
        std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
        EXPECT_FALSE(db.manager.getWaypointsFromDB(waypoints, false, kept->dbRowId));
        EXPECT_FALSE(db.manager.updateTrackAltitudeInDB(kept));
        EXPECT_FALSE(db.manager.backupDatabase(db.dir.file("copy.sqlite")));
        TrackManager opening(nullptr);
        opening.setDatabaseBusyTimeout(100);
        EXPECT_FALSE(opening.initializeDatabase(db.path));
        ASSERT_TRUE(other.run("ROLLBACK"));
    }
    // After both rollbacks the file is unchanged: no failed attempt left a partial write.
    EXPECT_EQ(wholeContent(db.path), before);
    EXPECT_NE(db.manager.getFullTrackFromDB(kept->dbRowId), nullptr);
    // Once the locks are gone, the same manager writes again.
    EXPECT_GT(db.manager.addTrackToDB(makeTrack("later", 0, 1, 2), false, false), 0);
}

// A table the program uses must hold every column it reads or writes, whatever version the
// file states; a file that lacks one is refused with the table and the column named, and
// keeps every byte (no journal, no "-shm" file, no checkpoint of its "-wal" file). Tables
// an older file lacks are added, and further tables and columns are allowed.
TEST(TrackDatabaseBadFilesTest, AFileLackingAColumnIsRefusedNamingItAndLeftAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        // Empty when the file opens.
        std::string table;
        std::string column;
    };
    // Builds a complete database and then runs the case's SQL on it, to remove or rename one
    // piece.
    const auto changed = [](const std::string& statements) {
        return [statements](const std::string& path) {
            writeDatabase(path);
            ASSERT_TRUE(RawDatabase(path).run(statements)) << statements;
        };
    };
    const Case cases[] = {
        { "without poi_visible", changed("ALTER TABLE POI DROP COLUMN poi_visible"), "POI", "poi_visible" },
        { "without tp_alt", changed("ALTER TABLE TRACK_POINT DROP COLUMN tp_alt"), "TRACK_POINT", "tp_alt" },
        // Copied while the phone's program had it open: the change lies only in "-wal".
        { "in WAL mode without poi_visible",
            [](const std::string& path) {
                TestSupport::TempDir phone;
                const std::string original = phone.file("phone.sqlite");
                writeDatabase(original);
                const HeldOpenInWalMode program(original);
                ASSERT_TRUE(program.held());
                // The column is dropped while another connection holds the file, so the change
                // lies only in "-wal" when the copy is made.
                ASSERT_TRUE(RawDatabase(original).run("ALTER TABLE POI DROP COLUMN poi_visible"));
                ASSERT_TRUE(copyWhileOpen(original, path));
            },
            "POI", "poi_visible" },
        { "of a later version without om_copyright",
            changed("UPDATE APP_SETTINGS SET app_value='2' WHERE app_key='db_version';"
                    "ALTER TABLE ONLINE_MAPS DROP COLUMN om_copyright"),
            "ONLINE_MAPS", "om_copyright" },
        { "of an older version whose TRACKS lacks track_time",
            [](const std::string& path) {
                // An older file whose TRACKS lacks track_time: the table exists but is missing a
                // column the program uses, so the open is refused.
                ASSERT_TRUE(RawDatabase(path).run(
                    "CREATE TABLE APP_SETTINGS (id INTEGER PRIMARY KEY, app_key TEXT, app_value TEXT);"
                    "CREATE TABLE TRACKS (track_id INTEGER PRIMARY KEY, track_name TEXT, track_description "
                    "TEXT)"));
            },
            "TRACKS", "track_time" },
        { "of an older version with TRACKS only",
            [](const std::string& path) {
                // This older file has every TRACKS column. The tables it lacks are added, since
                // adding and reading a track succeed below.
                ASSERT_TRUE(RawDatabase(path).run(
                    "CREATE TABLE APP_SETTINGS (id INTEGER PRIMARY KEY, app_key TEXT, app_value TEXT);"
                    "CREATE TABLE TRACKS (track_id INTEGER PRIMARY KEY, track_name TEXT, track_description "
                    "TEXT, track_time INTEGER)"));
            },
            "", "" },
        { "with further tables and columns, names in other case",
            changed("CREATE TABLE ROUTES (route_id INTEGER PRIMARY KEY);"
                    "ALTER TABLE POI ADD COLUMN poi_icon TEXT;"
                    "ALTER TABLE TRACK_POINT RENAME COLUMN tp_alt TO TP_Alt"),
            "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string path = dir.file("chosen.sqlite");
        c.make(path);
        const auto before = FolderSnapshot::take(QString::fromStdString(dir.path()));

        TrackManager manager(nullptr);
        // Filled with "stale" first, so the test notices a call that leaves it unset. A successful
        // open must clear both fields to empty.
        TrackManager::MissingColumn missing { "stale", "stale" };
        const bool opened = manager.initializeDatabase(path, &missing);
        EXPECT_EQ(missing.table, c.table);
        EXPECT_EQ(missing.column, c.column);
        // A refused file must leave no trace: the path stays unset, and no byte or file is changed
        // or added in the folder.
        if (!c.table.empty()) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(manager.databasePath.empty());
            EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(dir.path())), before)
                << "every byte kept, no file added";
            continue;
        }
        ASSERT_TRUE(opened);
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        EXPECT_TRUE(manager.getListOfTracksFromDB(tracks));
        const auto track = makeTrack("added", 1, 1, 3);
        // Through the generated tracks seen here, makeTrack(name, 1, 1, 3) stores one waypoint and
        // one segment of three points, as read back below.
        ASSERT_GT(manager.addTrackToDB(track, false, false), 0);
        const auto read = manager.getFullTrackFromDB(track->dbRowId);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->waypoints.size(), 1u);
        ASSERT_EQ(read->segments.size(), 1u);
        EXPECT_EQ(read->segments[0]->points.size(), 3u);
        // The altitude comes back through the renamed TP_Alt column, so reads also find the column
        // by name in any letter case.
        EXPECT_EQ(read->segments[0]->points[0]->altitude, 500.5f);
    }
}

// A database whose file has gone after it was opened (moved away by another program, or on
// a phone whose folder went with the cable) is never made anew: every read and every change
// fails, leaves nothing at the path and says that the file does not exist, for a database
// opened for writing and one opened for reading only. Once the file is back, the same
// manager reads and writes it again.
TEST(TrackDatabaseBadFilesTest, ADatabaseWhoseFileHasGoneIsNotMadeAnewAndSaidMissing)
{
    using Outcome = TrackManager::DatabaseOutcome;
    struct Mode {
        const char* name;
        bool readOnly;
    };
    struct Departure {
        const char* name;
        // Moves the database at the path out of the way (true) or back (false).
        std::function<bool(const std::string& path, bool away)> move;
    };
    // Returns true only when std::rename succeeds, so a failed move or restore stops the case
    // through its ASSERT.
    const auto renameTo = [](const std::string& from, const std::string& to) {
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
    const Departure departures[] = {
        { "the file renamed",
            [&](const std::string& path, bool away) {
                // Moves the file itself away, or puts it back.
                return away ? renameTo(path, path + ".moved") : renameTo(path + ".moved", path);
            } },
        { "its folder renamed",
            [&](const std::string& path, bool away) {
                const std::string folder = std::filesystem::path(path).parent_path().string();
                // Moves the whole folder, so the file's folder is gone too, as on an unplugged
                // phone.
                return away ? renameTo(folder, folder + ".moved") : renameTo(folder + ".moved", folder);
            } },
    };
    // Every departure is tried on a writable database and on one opened read-only through 0444
    // bits.
    for (const Mode mode : { Mode { "writable", false }, Mode { "read-only", true } }) {
        for (const Departure& departure : departures) {
            SCOPED_TRACE(std::string(mode.name) + ", " + departure.name);
            TestSupport::TempDir dir;
            const std::string folder = dir.file("phone");
            // A folder of its own, so the folder departure renames only the database's folder.
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            const std::string path = folder + "/tracks.sqlite";
            writeDatabase(path);
            if (mode.readOnly) {
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            }
            TrackManager manager(nullptr);
            ASSERT_TRUE(manager.initializeDatabase(path));
            ASSERT_EQ(manager.isDatabaseReadOnly(), mode.readOnly);
            std::vector<std::shared_ptr<GpsTrack>> listed;
            ASSERT_TRUE(manager.getListOfTracksFromDB(listed));
            ASSERT_EQ(listed.size(), 3u);
            const auto stored = manager.getFullTrackFromDB(listed[0]->dbRowId);
            ASSERT_NE(stored, nullptr);
            std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
            ASSERT_TRUE(manager.getOnlineMapsFromDB(sources));
            ASSERT_FALSE(sources.empty());
            // The content is recorded before the move. After the file returns it must be unchanged
            // by every operation tried meanwhile.
            const auto before = wholeContent(path);
            ASSERT_TRUE(departure.move(path, true));

            // The ids are read from the stored track before the file goes, so each operation names
            // rows that existed.
            const int64_t trackId = stored->dbRowId;
            const int64_t waypointId = stored->waypoints[0]->dbRowId;
            const int64_t segmentId = stored->segments[0]->dbRowId;
            const auto newTrack = makeTrack("new", 1, 1, 3);
            const auto newWaypoint = waypoint("new", 47.2, 9.6);
            const std::string exported = dir.file("exported.gpx");
            const std::string backup = dir.file("backup.sqlite");
            // Every operation returns true on success. Each is called while the file is gone and
            // must fail.
            const std::vector<std::pair<const char*, std::function<bool()>>> operations {
                { "list the tracks",
                    [&] {
                        std::vector<std::shared_ptr<GpsTrack>> out;
                        return manager.getListOfTracksFromDB(out);
                    } },
                { "list a track's waypoints",
                    [&] {
                        std::vector<std::shared_ptr<TrackWayPoint>> out;
                        return manager.getWaypointsFromDB(out, false, trackId);
                    } },
                { "read a whole track", [&] { return manager.getFullTrackFromDB(trackId) != nullptr; } },
                { "read tracks by id",
                    [&] {
                        std::vector<std::shared_ptr<GpsTrack>> read;
                        std::vector<int64_t> gone;
                        std::vector<TrackManager::UnreadableRecords> unreadable;
                        return manager.getFullTracksFromDB({ trackId }, read, gone, unreadable);
                    } },
                { "read waypoints by id",
                    [&] {
                        std::vector<std::shared_ptr<TrackWayPoint>> read;
                        std::vector<int64_t> gone;
                        std::vector<int64_t> unreadable;
                        return manager.getWaypointsByIdFromDB({ waypointId }, read, gone, unreadable);
                    } },
                { "read a waypoint", [&] { return manager.getWaypointFromDB(waypointId) != nullptr; } },
                { "list the online maps",
                    [&] {
                        std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> out;
                        return manager.getOnlineMapsFromDB(out);
                    } },
                { "export a track",
                    [&] { return manager.exportTrackFromDatabaseToFile(exported, trackId); } },
                { "store a track", [&] { return manager.addTrackToDB(newTrack, false, false) >= 0; } },
                { "store a track anew", [&] { return manager.addTrackToDB(stored, true, false) >= 0; } },
                { "store a waypoint", [&] { return manager.addWaypointToDB(newWaypoint, trackId) >= 0; } },
                { "store a bookmark", [&] { return manager.addWaypointToDB(newWaypoint, -1) >= 0; } },
                { "store waypoints", [&] { return manager.addWaypointsToDB({ newWaypoint }, trackId); } },
                { "store a track point",
                    [&] { return manager.addTrackpointToDB(point(47.1, 9.5, 1), segmentId) >= 0; } },
                { "rewrite altitudes", [&] { return manager.updateTrackAltitudeInDB(stored); } },
                { "rename a track", [&] { return manager.updateTrackInDB(trackId, "renamed", ""); } },
                { "rewrite a waypoint", [&] { return manager.updateWaypointInDB(stored->waypoints[0]); } },
                { "remove a waypoint", [&] { return manager.deleteWaypointFromDB(waypointId); } },
                { "remove waypoints", [&] { return manager.deleteWaypointsFromDB({ waypointId }); } },
                { "remove a track point",
                    [&] { return manager.deleteTrackpointFromDB(stored->segments[0]->points[0]->dbRowId); } },
                { "remove a segment's points",
                    [&] { return manager.deleteAllTrackPointsFromSegment(segmentId); } },
                { "remove a track", [&] { return manager.deleteTrackFromDB(trackId); } },
                { "remove tracks", [&] { return manager.deleteTracksFromDB({ trackId }); } },
                { "store an online map", [&] { return manager.addOnlineMap(sources[0].get()) >= 0; } },
                { "store an online map by its fields",
                    [&] {
                        return manager.addOnlineMap(
                                   "x", "https://127.0.0.1:1/%z/%x/%y.png", 0, 18, "a", "png", "c", false)
                            >= 0;
                    } },
                { "change an online map", [&] { return manager.updateOnlineMap(sources[0].get()); } },
                { "remove an online map",
                    [&] { return manager.removeOnlineMapFromDB(sources[0]->recordId); } },
                { "back up", [&] { return manager.backupDatabase(backup); } },
            };
            for (const auto& [name, operation] : operations) {
                SCOPED_TRACE(name);
                EXPECT_FALSE(operation());
                // No operation may create a new database, journal, backup or export at the path
                // while the file is away.
                EXPECT_FALSE(std::filesystem::exists(path)) << "a file was made at the path";
                EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
                EXPECT_FALSE(std::filesystem::exists(backup)) << "a backup was written";
                EXPECT_FALSE(std::filesystem::exists(exported));
                // The outcome is read after each operation, so every one must record the refusal
                // and the missing file itself.
                const Outcome& outcome = manager.lastDatabaseOutcome();
                EXPECT_EQ(outcome.failure, Outcome::Failure::Refused);
                EXPECT_EQ(outcome.reason(), Outcome::Reason::FileMissing);
                // Each operation meets the gone file on its own.
                std::filesystem::remove_all(path);
                std::filesystem::remove(backup);
                std::filesystem::remove(exported);
            }
            // The failed adds must leave both new objects without a row id.
            EXPECT_EQ(newTrack->dbRowId, -1);
            EXPECT_EQ(newWaypoint->dbRowId, -1);

            // The same manager, without a new initializeDatabase, must read the returned file and
            // find it unchanged.
            ASSERT_TRUE(departure.move(path, false));
            EXPECT_EQ(wholeContent(path), before);
            listed.clear();
            EXPECT_TRUE(manager.getListOfTracksFromDB(listed));
            EXPECT_EQ(listed.size(), 3u);
            EXPECT_EQ(manager.lastDatabaseOutcome().failure, Outcome::Failure::None);
            // The rename succeeds only when the database was opened writable.
            EXPECT_EQ(manager.updateTrackInDB(trackId, "renamed", ""), !mode.readOnly);
            EXPECT_TRUE(manager.backupDatabase(backup));
            // The file must still pass SQLite's integrity check after all the failed and
            // successful operations.
            EXPECT_EQ(RawDatabase(path).texts("PRAGMA integrity_check"), std::vector<std::string> { "ok" });
        }
    }
}

// SQLite cannot open a file that is there as well: behind a folder that cannot be searched,
// as a folder, through a link that loops. The file is then not said to be missing, and
// SQLite's own words tell why.
TEST(TrackDatabaseBadFilesTest, AFileThatIsThereButCannotBeOpenedKeepsSQLitesWording)
{
    using Outcome = TrackManager::DatabaseOutcome;
    // Shared check: the refusal must not claim a missing file. Its reason is Other, and SQLite's
    // message is kept. Later adds and backups must not report FileMissing either.
    const auto checkRefusal = [](TrackManager& manager, const std::string& path) {
        std::vector<std::shared_ptr<GpsTrack>> listed;
        EXPECT_FALSE(manager.getListOfTracksFromDB(listed));
        const Outcome& outcome = manager.lastDatabaseOutcome();
        EXPECT_EQ(outcome.failure, Outcome::Failure::Refused);
        EXPECT_FALSE(outcome.fileMissing);
        EXPECT_EQ(outcome.reason(), Outcome::Reason::Other);
        EXPECT_EQ(outcome.sqliteWording(), "unable to open database file");
        EXPECT_EQ(manager.addTrackToDB(makeTrack("new", 1, 1, 3), false, false), -1);
        EXPECT_NE(manager.lastDatabaseOutcome().reason(), Outcome::Reason::FileMissing);
        EXPECT_FALSE(manager.backupDatabase(path + ".backup"));
        EXPECT_NE(manager.lastDatabaseOutcome().reason(), Outcome::Reason::FileMissing);
    };

    TestSupport::TempDir dir;
    // Run as "nobody", because root could still search a folder with mode 0.
    asOrdinaryUser(dir.path(), [&] {
        SCOPED_TRACE("behind a folder that cannot be searched");
        const std::string folder = dir.file("closed");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string path = folder + "/tracks.sqlite";
        TrackManager manager(nullptr);
        // The path does not exist yet, so this open creates a new database, which the later
        // listing reads once access returns.
        ASSERT_TRUE(manager.initializeDatabase(path));
        // With mode 0 the folder cannot be searched, so the file is there but SQLite cannot reach
        // it.
        ASSERT_EQ(chmod(folder.c_str(), 0), 0);
        checkRefusal(manager, path);
        // Access is given back, and the same manager must then list tracks again.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        std::vector<std::shared_ptr<GpsTrack>> listed;
        EXPECT_TRUE(manager.getListOfTracksFromDB(listed));
    });

    struct Case {
        const char* name;
        // Puts something that SQLite cannot open as a database in the file's place.
        std::function<bool(const std::string& path)> replace;
    };
    // Two things that sit at the path yet cannot be opened as a database: a folder, and a link
    // that points to itself.
    const Case cases[] = {
        { "a folder", [](const std::string& path) { return mkdir(path.c_str(), 0755) == 0; } },
        { "a link that loops",
            [](const std::string& path) { return symlink(path.c_str(), path.c_str()) == 0; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir folder;
        const std::string path = folder.file("tracks.sqlite");
        TrackManager manager(nullptr);
        ASSERT_TRUE(manager.initializeDatabase(path));
        // The real file is moved aside while the replacement takes its place, and it is restored
        // after the check.
        ASSERT_EQ(std::rename(path.c_str(), (path + ".moved").c_str()), 0);
        ASSERT_TRUE(c.replace(path));
        checkRefusal(manager, path);
        // Removes the folder or the link itself before the real file comes back.
        std::filesystem::remove(path);
        ASSERT_EQ(std::rename((path + ".moved").c_str(), path.c_str()), 0);
        std::vector<std::shared_ptr<GpsTrack>> listed;
        EXPECT_TRUE(manager.getListOfTracksFromDB(listed));
    }
}
