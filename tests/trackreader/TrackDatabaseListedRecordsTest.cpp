// Changes to records a window lists: they reach only the records still stored as listed,
// in the file the list was read from, checked while the change holds the file's lock; and
// the file noted for a list is the file its read read.

#include "TrackDatabaseFixtures.h"

#include "mapview/DownloadMapSource.h"
#include "trackreader/FileIdentity.h"

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace MapTrack;
using namespace TrackDatabaseFixtures;
using Outcome = TrackManager::DatabaseOutcome;
using MapGenerator::DownloadMapSource;

namespace {

// The changed records of the outcome as "row id name" texts.
std::vector<std::string> changedOf(const Outcome& outcome)
{
    std::vector<std::string> out;
    for (const auto& record : outcome.changed)
        out.push_back(std::to_string(record.rowId) + " " + record.nameNow);
    return out;
}

// A database of the tracks a, b, c, d (row ids 1 to 4, no waypoints) and the bookmarks "Hut"
// and "Peak", listed by its manager as a window lists them: the tracks, the bookmarks and
// the online map sources, with the file they were read from.
struct ListedDatabase {
    DatabaseFile db;
    std::vector<std::shared_ptr<GpsTrack>> tracks; // d, c, b, a: newest first
    std::vector<std::shared_ptr<TrackWayPoint>> bookmarks; // Hut, Peak
    std::vector<std::shared_ptr<DownloadMapSource>> sources;
    ListedFile file;

    bool make()
    {
        if (!db.initialize())
            return false;
        for (const char* name : { "a", "b", "c", "d" }) {
            if (db.manager.addTrackToDB(makeTrack(name, 0, 1, 3), false, false) < 0)
                return false;
        }
        return db.manager.addWaypointToDB(waypoint("Hut", 47.2, 9.6), -1) > 0
            && db.manager.addWaypointToDB(waypoint("Peak", 47.3, 9.7), -1) > 0 && list();
    }

    // Reads the three lists anew; the file noted is that of the last read.
    bool list()
    {
        tracks.clear();
        bookmarks.clear();
        sources.clear();
        if (!db.manager.getListOfTracksFromDB(tracks) || !db.manager.getWaypointsFromDB(bookmarks, false, -1)
            || !db.manager.getOnlineMapsFromDB(sources))
            return false;
        file = db.manager.listedDatabaseFile();
        return file.known();
    }

    std::shared_ptr<GpsTrack> track(const std::string& name) const
    {
        for (const auto& track : tracks) {
            if (track->name == name)
                return track;
        }
        return nullptr;
    }

    // The phone's copy of the database, made at the path: "Phone hike" under d's row id, b
    // renamed "Other ride", "Phone hut" under Hut's row id and the first listed source
    // renamed "Phone map".
    bool makePhoneCopy(const std::string& path) const
    {
        TrackManager phone(nullptr);
        if (!phone.initializeDatabase(path))
            return false;
        for (const char* name : { "a", "Other ride", "c", "Phone hike" }) {
            if (phone.addTrackToDB(makeTrack(name, 0, 1, 3), false, false) < 0)
                return false;
        }
        return phone.addWaypointToDB(waypoint("Phone hut", 47.2, 9.6), -1) == bookmarks[0]->dbRowId
            && phone.addWaypointToDB(waypoint("Peak", 47.3, 9.7), -1) == bookmarks[1]->dbRowId
            && RawDatabase(path).run("UPDATE ONLINE_MAPS SET om_name='Phone map' WHERE map_id="
                + std::to_string(sources[0]->recordId));
    }
};

} // namespace

// The phone's copy written over the file where it stands is the same file holding other
// records under the listed row ids: every change to a listed record leaves the copy byte for
// byte as it is and names the record with its row id and its name as stored now. A removal
// commits (what is gone or changed is left); every other change stores nothing.
TEST(TrackDatabaseListedRecordsTest, ACopyWrittenInPlaceIsLeftAsItIsAndTheChangedRecordsNamed)
{
    ListedDatabase listed;
    ASSERT_TRUE(listed.make());
    const auto d = listed.track("d");
    const auto b = listed.track("b");
    ASSERT_TRUE(d && b);
    ASSERT_EQ(d->dbRowId, 4);
    const auto hut = listed.bookmarks[0];
    const std::string hutNow = std::to_string(hut->dbRowId) + " Phone hut";
    const DownloadMapSource source = *listed.sources[0];
    const std::string sourceNow = std::to_string(source.recordId) + " Phone map";

    const std::string copyPath = listed.db.dir.file("phone.sqlite");
    ASSERT_TRUE(listed.makePhoneCopy(copyPath));
    const std::string copy = TestSupport::readFile(copyPath);
    const auto identity = FileIdentity::ofPath(listed.db.path);
    ASSERT_TRUE(writeInPlace(listed.db.path, copy));
    ASSERT_EQ(FileIdentity::ofPath(listed.db.path), identity) << "the same file to the file system";

    TrackManager& manager = listed.db.manager;
    const ListedFile& from = listed.file;
    struct Case {
        const char* name;
        std::function<bool()> change;
        bool committed;
        std::string named;
    };
    const Case cases[] = {
        { "remove the track d", [&] { return manager.deleteTracksFromDB({ d }, from); }, true,
            "4 Phone hike" },
        { "rename the track b", [&] { return manager.updateTrackInDB(*b, "b renamed", "", from); }, false,
            "2 Other ride" },
        { "remove the bookmark Hut", [&] { return manager.deleteWaypointsFromDB({ hut }, -1, from); }, true,
            hutNow },
        { "import waypoints into d",
            [&] { return manager.addWaypointsToDB({ waypoint("imported", 47.1, 9.5) }, *d, from); }, false,
            "4 Phone hike" },
        { "edit the bookmark Hut",
            [&] {
                TrackWayPoint edited = *hut;
                edited.name = "Hut edited";
                return manager.updateWaypointInDB(*hut, -1, edited, from);
            },
            false, hutNow },
        { "save an online map",
            [&] {
                DownloadMapSource changed = source;
                changed.copyright = "changed";
                DownloadMapSource asListed = source;
                return manager.updateOnlineMap(asListed, changed, from);
            },
            false, sourceNow },
        { "delete an online map", [&] { return manager.removeOnlineMapFromDB(source, from); }, false,
            sourceNow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(), c.committed);
        EXPECT_EQ(manager.lastDatabaseOutcome().failure, Outcome::Failure::Changed);
        EXPECT_EQ(changedOf(manager.lastDatabaseOutcome()), std::vector<std::string> { c.named });
        EXPECT_EQ(manager.lastDatabaseOutcome().resultCode, SQLITE_OK);
        EXPECT_TRUE(TestSupport::readFile(listed.db.path) == copy) << "the copy is unchanged";
    }
    EXPECT_EQ(b->name, "b") << "the listed values stay as listed";
    EXPECT_EQ(hut->name, "Hut");

    // A removal of two tracks of which one changed removes the other.
    const auto c = listed.track("c");
    EXPECT_TRUE(manager.deleteTracksFromDB({ d, c }, from));
    EXPECT_EQ(changedOf(manager.lastDatabaseOutcome()), std::vector<std::string> { "4 Phone hike" });
    EXPECT_EQ(RawDatabase(listed.db.path).texts("SELECT track_name FROM TRACKS ORDER BY track_id"),
        (std::vector<std::string> { "a", "Other ride", "Phone hike" }));
    EXPECT_EQ(RawDatabase(listed.db.path).integer("SELECT count(*) FROM TRACK_SEGMENT WHERE track_id=3"), 0);

    // Read anew, the copy's records are the listed ones: the changes go through.
    ASSERT_TRUE(listed.list());
    EXPECT_TRUE(manager.deleteTracksFromDB({ listed.track("Phone hike") }, listed.file));
    EXPECT_EQ(manager.lastDatabaseOutcome().failure, Outcome::Failure::None);
    EXPECT_TRUE(manager.deleteWaypointsFromDB({ listed.bookmarks[0] }, -1, listed.file));
    EXPECT_EQ(manager.lastDatabaseOutcome().failure, Outcome::Failure::None);
    EXPECT_EQ(
        RawDatabase(listed.db.path).texts("SELECT track_name FROM TRACKS UNION ALL SELECT poi_name FROM POI"),
        (std::vector<std::string> { "a", "Other ride", "Peak" }));
}

// Values are compared as the readers give them, not as the columns hold them: a time stored
// as text reads as none and a NULL altitude as a missing one, and both still match what
// was listed. A change gives the listed record back as stored, a double quote turned into a
// single quote, so that the next change finds it as listed.
TEST(TrackDatabaseListedRecordsTest, ValuesAreComparedAsReadAndAChangeGivesBackWhatWasStored)
{
    ListedDatabase listed;
    ASSERT_TRUE(listed.make());
    RawDatabase raw(listed.db.path);
    const auto hut = listed.bookmarks[0];
    ASSERT_TRUE(raw.run("UPDATE TRACKS SET track_time='2013-08-03T07:30:10Z' WHERE track_name='a';"
                        "UPDATE POI SET poi_alt=NULL WHERE poi_id="
        + std::to_string(hut->dbRowId)));
    ASSERT_TRUE(listed.list());
    const auto a = listed.track("a");
    ASSERT_EQ(a->time, 0);
    ASSERT_TRUE(std::isnan(listed.bookmarks[0]->altitude));
    TrackManager& manager = listed.db.manager;

    ASSERT_TRUE(manager.updateTrackInDB(*a, "say \"a\"", "the \"first\"", listed.file));
    EXPECT_EQ(a->name, "say 'a'");
    EXPECT_EQ(a->description, "the 'first'");
    EXPECT_EQ(a->time, 0);
    ASSERT_TRUE(manager.updateTrackInDB(*a, "a again", "", listed.file)) << "found as listed";
    EXPECT_EQ(
        raw.texts("SELECT track_name FROM TRACKS WHERE track_id=1"), std::vector<std::string> { "a again" });

    TrackWayPoint& asRead = *listed.bookmarks[0];
    TrackWayPoint edited = asRead;
    edited.name = "\"Hut\" edited";
    edited.latitude = 47.123456789;
    edited.visible = !asRead.visible;
    ASSERT_TRUE(manager.updateWaypointInDB(asRead, -1, edited, listed.file));
    EXPECT_EQ(asRead.name, "'Hut' edited");
    EXPECT_EQ(asRead.latitude, 47.12345679) << "rounded as stored";
    EXPECT_TRUE(std::isnan(asRead.altitude));
    EXPECT_EQ(asRead.visible, !edited.visible) << "the visibility stays as stored";
    edited = asRead;
    edited.description = "second";
    EXPECT_TRUE(manager.updateWaypointInDB(asRead, -1, edited, listed.file)) << "found as listed";
    EXPECT_EQ(asRead.description, "second");

    DownloadMapSource& source = *listed.sources[0];
    DownloadMapSource changed = source;
    changed.name = "\"Topo\"";
    ASSERT_TRUE(manager.updateOnlineMap(source, changed, listed.file));
    EXPECT_EQ(source.name, "'Topo'");
    EXPECT_TRUE(manager.removeOnlineMapFromDB(source, listed.file)) << "found as listed";
    EXPECT_EQ(
        raw.integer("SELECT count(*) FROM ONLINE_MAPS WHERE map_id=" + std::to_string(source.recordId)), 0);

    // A bookmark under another track, or one whose position no longer reads, is stored
    // otherwise; one that is gone counts as removed.
    const auto peak = listed.bookmarks[1];
    ASSERT_TRUE(raw.run("UPDATE POI SET poi_lat='north' WHERE poi_id=" + std::to_string(peak->dbRowId)));
    const auto gone = waypoint("gone", 47.0, 9.0);
    gone->dbRowId = 999;
    EXPECT_TRUE(manager.deleteWaypointsFromDB({ peak, gone }, -1, listed.file));
    EXPECT_EQ(changedOf(manager.lastDatabaseOutcome()),
        std::vector<std::string> { std::to_string(peak->dbRowId) + " Peak" });
    // Hut listed as a waypoint of track 1 is another record than the bookmark stored.
    EXPECT_TRUE(manager.deleteWaypointsFromDB({ listed.bookmarks[0] }, 1, listed.file));
    EXPECT_EQ(changedOf(manager.lastDatabaseOutcome()),
        std::vector<std::string> { std::to_string(asRead.dbRowId) + " 'Hut' edited" });
    EXPECT_EQ(raw.integer("SELECT count(*) FROM POI"), 2);
}

// A change to a record that is gone stores nothing and says so, as before.
TEST(TrackDatabaseListedRecordsTest, AChangeToAGoneRecordSaysItIsGone)
{
    ListedDatabase listed;
    ASSERT_TRUE(listed.make());
    RawDatabase raw(listed.db.path);
    ASSERT_TRUE(raw.run("DELETE FROM TRACKS WHERE track_name='b'; DELETE FROM POI; DELETE FROM ONLINE_MAPS"));
    const auto before = wholeContent(listed.db.path);
    TrackManager& manager = listed.db.manager;
    const ListedFile& from = listed.file;
    const auto b = listed.track("b");
    const DownloadMapSource source = *listed.sources[0];
    const struct {
        const char* name;
        std::function<bool()> change;
        bool done;
        Outcome::Failure failure;
    } cases[] = {
        { "rename", [&] { return manager.updateTrackInDB(*b, "x", "", from); }, false,
            Outcome::Failure::TrackGone },
        { "import into it", [&] { return manager.addWaypointsToDB({ waypoint("w", 47.0, 9.0) }, *b, from); },
            false, Outcome::Failure::TrackGone },
        { "edit a waypoint",
            [&] { return manager.updateWaypointInDB(*listed.bookmarks[0], -1, *listed.bookmarks[0], from); },
            false, Outcome::Failure::WaypointGone },
        { "save a source",
            [&] {
                DownloadMapSource asListed = source;
                return manager.updateOnlineMap(asListed, source, from);
            },
            false, Outcome::Failure::OnlineMapGone },
        { "remove the track", [&] { return manager.deleteTracksFromDB({ b }, from); }, true,
            Outcome::Failure::None },
        { "remove a source", [&] { return manager.removeOnlineMapFromDB(source, from); }, true,
            Outcome::Failure::None },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(), c.done);
        EXPECT_EQ(manager.lastDatabaseOutcome().failure, c.failure);
        EXPECT_EQ(wholeContent(listed.db.path), before);
    }
}

// A file put in place while a change waits for another program's lock is found once the
// change holds the lock, in WAL and in rollback-journal mode: a change to a listed record
// reads and writes nothing, neither in the file put in place nor through the old file's
// "-wal" file, and says that the file was replaced; a new bookmark goes into the file now at
// the path. Another program's lock is waited for once.
TEST(TrackDatabaseListedRecordsTest, AFilePutInPlaceDuringTheWaitForALockIsFoundOnceTheLockIsHeld)
{
    for (const bool wal : { true, false }) {
        SCOPED_TRACE(wal ? "WAL mode" : "rollback-journal mode");
        ListedDatabase listed;
        ASSERT_TRUE(listed.make());
        if (wal) {
            ASSERT_EQ(RawDatabase(listed.db.path).texts("PRAGMA journal_mode=WAL"),
                std::vector<std::string> { "wal" });
        }
        ASSERT_TRUE(listed.list());
        const std::string copyPath = listed.db.dir.file("phone.sqlite");
        ASSERT_TRUE(listed.makePhoneCopy(copyPath));
        const auto copy = wholeContent(copyPath);
        ASSERT_FALSE(copy.empty());
        TrackManager& manager = listed.db.manager;
        ASSERT_EQ(manager.databaseBusyTimeout(), 5000);
        const auto b = listed.track("b");

        struct Case {
            const char* name;
            std::function<bool()> change;
            bool stored;
        };
        const Case cases[] = {
            { "rename a listed track",
                [&] { return manager.updateTrackInDB(*b, "b renamed", "", listed.file); }, false },
            { "remove listed tracks", [&] { return manager.deleteTracksFromDB(listed.tracks, listed.file); },
                false },
            { "the old form of a removal", [&] { return manager.deleteTrackFromDB(b->dbRowId); }, false },
            { "add a bookmark", [&] { return manager.addWaypointToDB(waypoint("new", 47.0, 9.0), -1) > 0; },
                true },
        };
        manager.expectDatabaseFile(listed.file);
        std::vector<std::string> phone = copy;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The database as it stood before, kept so that it can be put back.
            const std::string original = listed.db.dir.file("original.sqlite");
            ASSERT_TRUE(TestSupport::writeFile(original, TestSupport::readFile(listed.db.path)));
            RawDatabase locker(listed.db.path);
            ASSERT_TRUE(locker.run("BEGIN IMMEDIATE"));
            const std::string phoneFile = listed.db.dir.file("phone-now.sqlite");
            ASSERT_TRUE(TestSupport::writeFile(phoneFile, TestSupport::readFile(copyPath)));
            {
                BusyWaits waits;
                waits.onFirstWait([&] {
                    EXPECT_FALSE(renameOver(phoneFile, listed.db.path).empty());
                    EXPECT_TRUE(locker.run("ROLLBACK"));
                });
                EXPECT_EQ(c.change(), c.stored);
                EXPECT_EQ(waits.count(), 1);
            }
            EXPECT_EQ(manager.lastDatabaseOutcome().failure,
                c.stored ? Outcome::Failure::None : Outcome::Failure::Replaced);
            const QFileInfo walFile(QString::fromStdString(listed.db.path + "-wal"));
            EXPECT_TRUE(!walFile.exists() || walFile.size() <= 32) << "no frame beside the path";
            if (c.stored) {
                phone.clear();
                RawDatabase now(listed.db.path);
                EXPECT_EQ(now.texts("SELECT poi_name FROM POI ORDER BY poi_id"),
                    (std::vector<std::string> { "Phone hut", "Peak", "new" }));
                EXPECT_EQ(now.integer("SELECT count(*) FROM TRACKS"), 4);
            } else {
                EXPECT_EQ(wholeContent(listed.db.path), copy) << "the copy, read anew, is as it was";
            }
            std::vector<std::shared_ptr<GpsTrack>> tracks;
            ASSERT_TRUE(manager.getListOfTracksFromDB(tracks));
            ASSERT_EQ(tracks.size(), 4u);
            EXPECT_EQ(tracks[0]->name, "Phone hike");
            // The listed file back in place for the next case.
            ASSERT_FALSE(renameOver(original, listed.db.path).empty());
            ASSERT_TRUE(listed.list());
            manager.expectDatabaseFile(listed.file);
        }
    }
}

// The file noted for a list is the file its connection read: one renamed over the path
// after the connection opened the file is not noted, and a change with that list's file
// changes nothing in it and says that the file was replaced.
TEST(TrackDatabaseListedRecordsTest, AFileRenamedInAfterTheListsConnectionOpenedIsNotNotedForTheList)
{
    ListedDatabase listed;
    ASSERT_TRUE(listed.make());
    TrackManager& manager = listed.db.manager;
    const std::string copyPath = listed.db.dir.file("phone.sqlite");
    ASSERT_TRUE(listed.makePhoneCopy(copyPath));
    const std::string original = listed.db.dir.file("original.sqlite");
    ASSERT_TRUE(TestSupport::writeFile(original, TestSupport::readFile(listed.db.path)));

    std::vector<std::shared_ptr<GpsTrack>> tracks;
    std::vector<std::shared_ptr<TrackWayPoint>> bookmarks;
    std::vector<std::shared_ptr<DownloadMapSource>> sources;
    const std::vector<std::pair<const char*, std::function<bool()>>> lists {
        { "tracks", [&] { return manager.getListOfTracksFromDB(tracks); } },
        { "bookmarks", [&] { return manager.getWaypointsFromDB(bookmarks, false, -1); } },
        { "online maps", [&] { return manager.getOnlineMapsFromDB(sources); } },
    };
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        const std::string phoneFile = listed.db.dir.file("phone-now.sqlite");
        ASSERT_TRUE(TestSupport::writeFile(phoneFile, TestSupport::readFile(copyPath)));
        {
            OpenedConnections opened;
            opened.onOpening(1, [&] { EXPECT_FALSE(renameOver(phoneFile, listed.db.path).empty()); });
            ASSERT_TRUE(list());
        }
        EXPECT_FALSE(manager.listedDatabaseFile().known());
        const auto before = TestSupport::readFile(listed.db.path);
        EXPECT_FALSE(manager.deleteTracksFromDB(listed.tracks, manager.listedDatabaseFile()));
        EXPECT_EQ(manager.lastDatabaseOutcome().failure, Outcome::Failure::Replaced);
        EXPECT_TRUE(TestSupport::readFile(listed.db.path) == before);
        ASSERT_FALSE(renameOver(original, listed.db.path).empty());
        ASSERT_TRUE(TestSupport::writeFile(original, TestSupport::readFile(listed.db.path)));
    }
    EXPECT_EQ(tracks.size(), 4u) << "read from the file the connection opened";
    EXPECT_EQ(tracks[0]->name, "d");
}
