// Changes the track database refuses (another program holds it, it cannot be written, the
// disk is full, a statement fails) and changes to tracks and waypoints another program has
// removed: nothing is stored, and the manager tells why.

#include "TrackDatabaseFixtures.h"

#include "mapview/DownloadMapSource.h"
#include "trackreader/TrackDatabaseSql.h"

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace MapTrack;
using namespace TrackDatabaseFixtures;
using Outcome = TrackManager::DatabaseOutcome;

namespace {

// Counts waypoints tied to a track, bookmarks having track id -1, whose track row no longer
// exists; zero means a removed track took its waypoints with it.
const char* const ORPHANED_WAYPOINTS
    = "SELECT count(*) FROM POI WHERE track_id<>-1 AND track_id NOT IN (SELECT track_id FROM TRACKS)";

// Triggers that refuse every insert, update and delete, as a failing statement does.
std::string refusingTriggers()
{
    // Builds one BEFORE trigger for each of the three kinds of change on each of five tables,
    // fifteen in all, named like refuse_INSERT_TRACKS; RAISE(ABORT) makes the statement fail with
    // SQLITE_CONSTRAINT, the code the "refused by a statement" case expects. APP_SETTINGS gets
    // none. The statements are joined into one text so a single run creates them all.
    std::string sql;
    for (const char* table : { "TRACKS", "TRACK_SEGMENT", "TRACK_POINT", "POI", "ONLINE_MAPS" }) {
        for (const char* change : { "INSERT", "UPDATE", "DELETE" }) {
            sql += std::string("CREATE TRIGGER refuse_") + change + "_" + table + " BEFORE " + change + " ON "
                + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
        }
    }
    return sql;
}

} // namespace

TEST(TrackDatabaseRefusalTest, EveryChangeARefusingDatabaseTurnsDownStoresNothingAndTellsWhy)
{
    // The default wait for another program's lock must stay at or below 5000, in the same unit
    // setDatabaseBusyTimeout takes below.
    EXPECT_LE(TrackManager(nullptr).databaseBusyTimeout(), 5000)
        << "another program's lock is waited for briefly";

    // resultCode holds the primary SQLite code; the loop compares it with the outcome's code
    // masked to its low byte, where SQLite keeps the primary code of an extended one.
    struct Case {
        const char* name;
        Outcome::Reason reason;
        int resultCode;
    };
    const Case cases[] = {
        { "held by another program", Outcome::Reason::InUse, SQLITE_BUSY },
        { "on a read-only medium", Outcome::Reason::ReadOnly, SQLITE_READONLY },
        { "on a full disk", Outcome::Reason::DiskFull, SQLITE_FULL },
        { "refused by a statement", Outcome::Reason::Other, SQLITE_CONSTRAINT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new database holding one track with two waypoints, one segment
        // and three points, plus a bookmark and the default online maps, so every change below has
        // a stored record to act on.
        DatabaseFile db;
        ASSERT_TRUE(db.initialize());
        const auto track = makeTrack("kept", 2, 1, 3);
        ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
        auto bookmark = waypoint("pin", 47.1, 9.5);
        ASSERT_GT(db.manager.addWaypointToDB(bookmark, -1), 0);
        std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
        ASSERT_TRUE(db.manager.getOnlineMapsFromDB(sources));
        ASSERT_FALSE(sources.empty());
        // A short wait keeps the held-lock case quick, since each change there may wait up to it
        // before being refused.
        db.manager.setDatabaseBusyTimeout(20);

        RawDatabase other(db.path);
        if (c.reason == Outcome::Reason::Other) {
            // The triggers are created before the snapshot, so the comparison at the end counts
            // them as part of the file.
            ASSERT_TRUE(other.run(refusingTriggers()));
        }
        // Taken before the lock, the read-only medium or the full disk is set up, so this is the
        // content every refused change must leave untouched.
        const auto before = wholeContent(db.path);
        std::optional<ReadOnlyMedium> medium;
        std::optional<FullDisk> fullDisk;
        if (c.reason == Outcome::Reason::InUse) {
            // An immediate transaction holds a write lock that keeps other connections from
            // writing but still lets them read, which is why the list read near the end succeeds
            // in this case too.
            ASSERT_TRUE(other.run("BEGIN IMMEDIATE TRANSACTION"));
        }
        // The fixtures live in optionals so that only the case's own one exists, and reset can end
        // it before the file is compared.
        if (c.reason == Outcome::Reason::ReadOnly)
            medium.emplace();
        if (c.reason == Outcome::Reason::DiskFull)
            fullDisk.emplace();

        const auto added = makeTrack("added", 2, 1, 3);
        const auto newWaypoint = waypoint("new", 47.2, 9.6);
        const std::vector<std::shared_ptr<TrackWayPoint>> newWaypoints { waypoint("one", 47.3, 9.6),
            waypoint("two", 47.4, 9.6) };
        // A copy of the first stored map source under a new name, used both to add a map and to
        // change one.
        auto renamedSource = *sources[0];
        renamedSource.name = "renamed";
        // Each change is expected to be refused, so none alters the state the later ones act on.
        const std::vector<std::pair<const char*, std::function<bool()>>> changes {
            { "add a track", [&] { return db.manager.addTrackToDB(added, false, false) >= 0; } },
            { "add a waypoint",
                [&] { return db.manager.addWaypointToDB(newWaypoint, track->dbRowId) >= 0; } },
            { "add a bookmark", [&] { return db.manager.addWaypointToDB(newWaypoint, -1) >= 0; } },
            { "import waypoints", [&] { return db.manager.addWaypointsToDB(newWaypoints, track->dbRowId); } },
            { "rename a track", [&] { return db.manager.updateTrackInDB(track->dbRowId, "renamed", ""); } },
            { "edit a waypoint",
                [&] {
                    // A row rewritten with what it holds would write nothing.
                    track->waypoints[0]->name = "edited";
                    return db.manager.updateWaypointInDB(track->waypoints[0]);
                } },
            { "remove a waypoint",
                [&] { return db.manager.deleteWaypointFromDB(track->waypoints[1]->dbRowId); } },
            { "remove a bookmark", [&] { return db.manager.deleteWaypointFromDB(bookmark->dbRowId); } },
            { "remove a track", [&] { return db.manager.deleteTrackFromDB(track->dbRowId); } },
            { "remove several waypoints",
                [&] {
                    return db.manager.deleteWaypointsFromDB(
                        { track->waypoints[1]->dbRowId, bookmark->dbRowId });
                } },
            { "remove several tracks",
                [&] {
                    return db.manager.deleteTracksFromDB({ track->dbRowId, 999 });
                } },
            { "add an online map", [&] { return db.manager.addOnlineMap(&renamedSource) >= 0; } },
            { "change an online map", [&] { return db.manager.updateOnlineMap(&renamedSource); } },
            { "remove an online map",
                [&] { return db.manager.removeOnlineMapFromDB(sources[0]->recordId); } },
        };
        // For every change the call must fail, the outcome must be Refused, and both the primary
        // result code and the reason must match the case.
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(change());
            const Outcome& outcome = db.manager.lastDatabaseOutcome();
            EXPECT_EQ(outcome.failure, Outcome::Failure::Refused);
            EXPECT_EQ(outcome.resultCode & 0xff, c.resultCode);
            EXPECT_EQ(outcome.reason(), c.reason);
        }
        if (c.reason == Outcome::Reason::Other) {
            // "constraint failed" is SQLite's wording for SQLITE_CONSTRAINT, the code the refusing
            // triggers raise.
            EXPECT_EQ(db.manager.lastDatabaseOutcome().sqliteWording(), "constraint failed");
        }
        // A refused insert hands out no row id: the new track, its first waypoint and the new
        // waypoints all keep -1.
        EXPECT_EQ(added->dbRowId, -1);
        EXPECT_EQ(added->waypoints[0]->dbRowId, -1);
        EXPECT_EQ(newWaypoint->dbRowId, -1);
        EXPECT_EQ(newWaypoints[0]->dbRowId, -1);

        // What was stored can still be read; a read leaves an outcome without failure.
        std::vector<std::shared_ptr<GpsTrack>> listed;
        // Reading needs no change, so it succeeds in every case, and a read that succeeds replaces
        // the refusal with an outcome of no failure.
        EXPECT_TRUE(db.manager.getListOfTracksFromDB(listed));
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::None);
        // The medium, the disk and the lock all end before the comparison, so it reads the file
        // with nothing holding it.
        medium.reset();
        fullDisk.reset();
        if (c.reason == Outcome::Reason::InUse) {
            ASSERT_TRUE(other.run("ROLLBACK"));
        }
        // Byte for byte the file from before the changes were tried; the waypoint renamed for the
        // edit changed only in memory.
        EXPECT_EQ(wholeContent(db.path), before);
    }
}

// A waypoint import stores a file's waypoints together or none of them.
TEST(TrackDatabaseRefusalTest, WaypointsImportedTogetherAreStoredWholeOrNotAtAll)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = makeTrack("t", 0, 1, 3);
    ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
    RawDatabase other(db.path);
    // Only an insert whose name is 'bad' is refused, so the first waypoint of the import goes in
    // and the second fails.
    ASSERT_TRUE(other.run("CREATE TRIGGER refuse_bad BEFORE INSERT ON POI WHEN NEW.poi_name='bad' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    const std::vector<std::shared_ptr<TrackWayPoint>> refused { waypoint("good", 47.1, 9.5),
        waypoint("bad", 47.2, 9.5) };
    EXPECT_FALSE(db.manager.addWaypointsToDB(refused, track->dbRowId));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().resultCode & 0xff, SQLITE_CONSTRAINT);
    EXPECT_EQ(refused[0]->dbRowId, -1) << "the row id of a row rolled back is not kept";
    // The track was made with no waypoints, so a count of zero shows the first insert was rolled
    // back together with the failed one.
    EXPECT_EQ(other.integer("SELECT count(*) FROM POI"), 0);

    const std::vector<std::shared_ptr<TrackWayPoint>> taken { waypoint("good", 47.1, 9.5),
        waypoint("fine", 47.2, 9.5) };
    EXPECT_TRUE(db.manager.addWaypointsToDB(taken, track->dbRowId));
    // Accepted waypoints receive row ids in the order they were given.
    EXPECT_GT(taken[1]->dbRowId, taken[0]->dbRowId);
    EXPECT_EQ(other.integer("SELECT count(*) FROM POI WHERE track_id=" + std::to_string(track->dbRowId)), 2);
}

// Another program removed the track: nothing is stored under it or changed in it, the
// manager says it is gone, and removing it again is no failure.
TEST(TrackDatabaseRefusalTest, ATrackRemovedByAnotherProgramTakesNothing)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = makeTrack("gone", 2, 1, 3);
    ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
    // A second manager opened on the same file stands for the other program; it removes the track
    // and, as the orphan count at the end shows, the track's waypoints.
    TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(db.path));
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(track->dbRowId));
    // Snapshot taken after the removal: every refused change must leave the file exactly so.
    const auto before = wholeContent(db.path);

    const auto single = waypoint("single", 47.2, 9.6);
    const std::vector<std::shared_ptr<TrackWayPoint>> imported { waypoint("one", 47.3, 9.6),
        waypoint("two", 47.4, 9.6) };
    // The name changes only in memory, so the rewrite over the track's row would carry the new
    // name if it were taken.
    track->name = "renamed";
    const std::vector<std::tuple<const char*, std::function<bool()>, Outcome::Failure>> changes {
        { "add a waypoint", [&] { return db.manager.addWaypointToDB(single, track->dbRowId) >= 0; },
            Outcome::Failure::TrackGone },
        { "import waypoints", [&] { return db.manager.addWaypointsToDB(imported, track->dbRowId); },
            Outcome::Failure::TrackGone },
        { "rename", [&] { return db.manager.updateTrackInDB(track->dbRowId, "renamed", ""); },
            Outcome::Failure::TrackGone },
        { "store the track over its row", [&] { return db.manager.addTrackToDB(track, true, false) >= 0; },
            Outcome::Failure::TrackGone },
        { "edit a waypoint", [&] { return db.manager.updateWaypointInDB(track->waypoints[0]); },
            Outcome::Failure::WaypointGone },
    };
    // Each change fails with the track, or for the edit the waypoint removed along with the track,
    // reported gone, while the result code stays SQLITE_OK: SQLite raised no error, and the
    // manager found the rows missing.
    for (const auto& [name, change, gone] : changes) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(change());
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, gone);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().resultCode, SQLITE_OK);
    }
    EXPECT_EQ(single->dbRowId, -1);
    EXPECT_EQ(imported[0]->dbRowId, -1);
    EXPECT_EQ(wholeContent(db.path), before);

    // Removing what is gone already is done; bookmarks belong to no track.
    EXPECT_TRUE(db.manager.deleteTrackFromDB(track->dbRowId));
    EXPECT_TRUE(db.manager.deleteWaypointFromDB(track->waypoints[0]->dbRowId));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::None);
    EXPECT_GT(db.manager.addWaypointToDB(waypoint("pin", 47.1, 9.5), -1), 0);
    EXPECT_EQ(RawDatabase(db.path).integer(ORPHANED_WAYPOINTS), 0);
}

// Several tracks or waypoints read by row id come in one read: those still stored in the
// order asked, whole, with the ids another program removed, and apart from those the ids of
// waypoints whose position another program made unreadable; under another program's lock
// nothing, after one wait on one connection.
TEST(TrackDatabaseRefusalTest, RecordsReadByRowIdComeInOneReadOrNotAtAll)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    std::vector<std::shared_ptr<GpsTrack>> stored;
    for (const char* name : { "a", "b", "c" }) {
        // Each track has two waypoints and two segments of three points, as the checks on tracks
        // read whole expect.
        stored.push_back(makeTrack(name, 2, 2, 3));
        ASSERT_GT(db.manager.addTrackToDB(stored.back(), false, false), 0);
    }
    auto bookmark = waypoint("pin", 47.1, 9.5);
    ASSERT_GT(db.manager.addWaypointToDB(bookmark, -1), 0);
    TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(db.path));
    // The in-memory ids of b and of its first waypoint still name the rows the other manager
    // removed, so they stand for records gone.
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(stored[1]->dbRowId));
    const int64_t a = stored[0]->dbRowId;
    const int64_t b = stored[1]->dbRowId;
    const int64_t c = stored[2]->dbRowId;
    const int64_t aWaypoint = stored[0]->waypoints[1]->dbRowId;
    const int64_t bWaypoint = stored[1]->waypoints[0]->dbRowId;
    // Bookmarks whose rows are there, their latitude NULL or text that is no number.
    auto withoutLatitude = waypoint("no latitude", 47.2, 9.5);
    auto textLatitude = waypoint("text latitude", 47.3, 9.5);
    ASSERT_TRUE(db.manager.addWaypointsToDB({ withoutLatitude, textLatitude }, -1));
    // The bookmarks are stored through the manager first and only then altered by raw SQL, so
    // their rows and ids are real but give no position.
    ASSERT_TRUE(RawDatabase(db.path).run("UPDATE POI SET poi_lat=NULL WHERE poi_name='no latitude';"
                                         "UPDATE POI SET poi_lat='47.3 N' WHERE poi_name='text latitude';"));
    const int64_t nullLatitude = withoutLatitude->dbRowId;
    const int64_t notANumber = textLatitude->dbRowId;

    struct Case {
        const char* name;
        std::vector<int64_t> ids;
        std::vector<std::string> read;
        std::vector<int64_t> gone;
        Outcome::Failure failure;
        // Only the waypoint cases list unreadable ids; the default keeps the track cases short.
        std::vector<int64_t> unreadable = {};
    };
    // Results come in the order asked, so {c, a} gives "c" then "a"; a removed id goes to gone
    // rather than ending the read.
    const Case trackCases[] = {
        { "all stored", { c, a }, { "c", "a" }, {}, Outcome::Failure::None },
        { "some gone", { c, b, a }, { "c", "a" }, { b }, Outcome::Failure::TrackGone },
        { "all gone", { b }, {}, { b }, Outcome::Failure::TrackGone },
    };
    for (const Case& tc : trackCases) {
        SCOPED_TRACE(tc.name);
        std::vector<std::shared_ptr<GpsTrack>> read;
        std::vector<int64_t> gone;
        std::vector<TrackManager::UnreadableRecords> unreadable;
        // The call succeeds even when ids are gone; the outcome's failure is what tells TrackGone
        // apart from a complete read.
        ASSERT_TRUE(db.manager.getFullTracksFromDB(tc.ids, read, gone, unreadable));
        EXPECT_TRUE(unreadable.empty()) << "nothing left out";
        std::vector<std::string> names;
        for (const auto& track : read) {
            names.push_back(track->name);
            EXPECT_EQ(track->waypoints.size(), 2u);
            ASSERT_EQ(track->segments.size(), 2u);
            EXPECT_EQ(track->segments[1]->points.size(), 3u);
        }
        EXPECT_EQ(names, tc.read);
        EXPECT_EQ(gone, tc.gone);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, tc.failure);
    }
    // In the mixed case, only "a waypoint 1" is returned, bWaypoint is gone, and both bookmarks
    // without a position come back as unreadable in the order asked. Unreadable ids alone leave
    // the failure None, as the last case shows.
    const Case waypointCases[] = {
        { "all stored", { bookmark->dbRowId, aWaypoint }, { "pin", "a waypoint 1" }, {},
            Outcome::Failure::None },
        { "some gone", { aWaypoint, bWaypoint, bookmark->dbRowId }, { "a waypoint 1", "pin" }, { bWaypoint },
            Outcome::Failure::WaypointGone },
        { "all gone", { bWaypoint }, {}, { bWaypoint }, Outcome::Failure::WaypointGone },
        { "some unreadable, some gone", { nullLatitude, aWaypoint, bWaypoint, notANumber },
            { "a waypoint 1" }, { bWaypoint }, Outcome::Failure::WaypointGone, { nullLatitude, notANumber } },
        { "unreadable, none gone", { notANumber, bookmark->dbRowId }, { "pin" }, {}, Outcome::Failure::None,
            { notANumber } },
    };
    for (const Case& wc : waypointCases) {
        SCOPED_TRACE(wc.name);
        std::vector<std::shared_ptr<TrackWayPoint>> read;
        std::vector<int64_t> gone;
        std::vector<int64_t> unreadable;
        ASSERT_TRUE(db.manager.getWaypointsByIdFromDB(wc.ids, read, gone, unreadable));
        std::vector<std::string> names;
        for (const auto& w : read) {
            names.push_back(w->name);
            EXPECT_EQ(w->kind, w->name == "pin" ? 2 : 0) << "a bookmark is of kind 2";
        }
        EXPECT_EQ(names, wc.read);
        EXPECT_EQ(gone, wc.gone);
        EXPECT_EQ(unreadable, wc.unreadable);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, wc.failure);
    }

    // Under an exclusive lock: one connection, refused, and what the caller held untouched.
    db.manager.setDatabaseBusyTimeout(20);
    RawDatabase other(db.path);
    // The exclusive lock held by another connection keeps this manager from reading at all.
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    const std::vector<std::pair<const char*, std::function<bool(std::vector<int64_t>&, size_t&)>>> reads {
        { "tracks",
            [&](std::vector<int64_t>& gone, size_t& held) {
                // The outputs start non-empty, one record held and gone holding -7, so the test
                // can see that a refused read leaves the caller's data as it was.
                std::vector<std::shared_ptr<GpsTrack>> read { stored[0] };
                std::vector<TrackManager::UnreadableRecords> unreadable;
                const bool ok = db.manager.getFullTracksFromDB({ c, b, a }, read, gone, unreadable);
                EXPECT_TRUE(unreadable.empty());
                held = read.size();
                return ok;
            } },
        { "waypoints",
            [&](std::vector<int64_t>& gone, size_t& held) {
                std::vector<std::shared_ptr<TrackWayPoint>> read { bookmark };
                std::vector<int64_t> unreadable;
                const bool ok = db.manager.getWaypointsByIdFromDB(
                    { aWaypoint, bWaypoint, notANumber }, read, gone, unreadable);
                EXPECT_TRUE(unreadable.empty());
                held = read.size();
                return ok;
            } },
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // Counts connections opened while in scope: a read of several ids must use exactly one.
        OpenedConnections connections;
        std::vector<int64_t> gone { -7 };
        size_t held = 0;
        EXPECT_FALSE(read(gone, held));
        EXPECT_EQ(connections.count(), 1);
        EXPECT_EQ(held, 1u);
        EXPECT_EQ(gone, std::vector<int64_t> { -7 });
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::Refused);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().reason(), Outcome::Reason::InUse);
    }
    ASSERT_TRUE(other.run("ROLLBACK"));
}

// Tracks read by row id one by one reach the consumer each as soon as it has been read, and
// the read keeps none of them: a consumer that lets each go holds one track at a time. Each
// track's count of points and waypoints left out for want of a position is there when the
// track comes. A track whose rows cannot be read ends the read there: the tracks before it
// stay handed with their counts, no more come, and the failure is said.
TEST(TrackDatabaseRefusalTest, TracksHandedOneByOneAreHeldByTheConsumerAlone)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    std::vector<int64_t> ids;
    for (const char* name : { "a", "b", "c", "d" }) {
        // Each of the four tracks has two waypoints and two segments of 40 points.
        auto track = makeTrack(name, 2, 2, 40);
        ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
        ids.push_back(track->dbRowId);
    }
    RawDatabase other(db.path);
    // Deleting only the TRACKS row of b through raw SQL is enough for the manager to report b
    // gone.
    ASSERT_TRUE(other.run("DELETE FROM TRACKS WHERE track_name='b'"));
    // Of "d", a point of each segment and a waypoint; of "a", a waypoint.
    ASSERT_TRUE(other.run("UPDATE TRACK_POINT SET tp_lat='47.3 N' WHERE tp_id IN (SELECT min(tp_id) FROM "
                          "TRACK_POINT JOIN TRACK_SEGMENT USING (segment_id) WHERE track_id="
        + std::to_string(ids[3])
        + " GROUP BY segment_id);"
          "UPDATE POI SET poi_lat=NULL WHERE poi_name IN ('d waypoint 0', 'a waypoint 1')"));

    // Each track as it came (name, waypoints, points of its last segment, and the count of
    // what it left out given by then) and how many tracks were alive then, that one included.
    std::vector<std::string> handed;
    std::vector<std::weak_ptr<GpsTrack>> earlier;
    std::vector<TrackManager::UnreadableRecords> unreadable;
    size_t mostAlive = 0;
    // The consumer keeps only weak pointers to the tracks it got earlier, so each stays alive only
    // while something else holds it. alive counts the track in hand plus those, and a mostAlive of
    // 1 shows the read let each track go before handing the next.
    const auto consumer = [&](std::shared_ptr<GpsTrack> track) {
        size_t alive = 1;
        for (const auto& before : earlier)
            alive += before.expired() ? 0 : 1;
        mostAlive = std::max(mostAlive, alive);
        std::string leftOut;
        // The last unreadable entry is taken as the count for the track in hand, so the manager
        // must append it before calling the consumer; a track read whole adds no entry.
        if (!unreadable.empty() && unreadable.back().trackId == track->dbRowId)
            leftOut = " left out " + std::to_string(unreadable.back().points) + " "
                + std::to_string(unreadable.back().waypoints);
        handed.push_back(track->name + " " + std::to_string(track->waypoints.size()) + " "
            + std::to_string(track->segments.back()->points.size()) + leftOut);
        earlier.push_back(track);
    };
    std::vector<int64_t> gone { -7 };
    // Asked in the order d, b, a, c: b is gone, so three tracks are handed, in the order asked.
    ASSERT_TRUE(
        db.manager.getFullTracksFromDB({ ids[3], ids[1], ids[0], ids[2] }, consumer, gone, unreadable));
    // The update took the lowest point id of each of d's segments, so "d 1 39 left out 2 1" reads
    // as one of two waypoints, 39 of 40 points in the last segment, and two points and one
    // waypoint left out.
    EXPECT_EQ(handed, (std::vector<std::string> { "d 1 39 left out 2 1", "a 1 40 left out 0 1", "c 2 40" }));
    EXPECT_EQ(unreadable.size(), 2u) << "none for the track read whole";
    EXPECT_EQ(mostAlive, 1u) << "the read holds no track it handed";
    // gone is appended to, not cleared: the -7 placed before stays ahead of b.
    EXPECT_EQ(gone, (std::vector<int64_t> { -7, ids[1] }));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::TrackGone);

    // c's second waypoint gets a description holding a marker, and the fixture then breaks the
    // stored row holding that marker, so reading c fails with SQLITE_CORRUPT.
    ASSERT_TRUE(other.run("UPDATE POI SET poi_desc='" + overflowingText("<broken>")
        + "' WHERE poi_name='c waypoint 1'"));
    ASSERT_TRUE(breakRowHolding(db.path, "<broken>"));
    handed.clear();
    earlier.clear();
    unreadable.clear();
    gone = { -7 };
    // Asked d, c, a: d is handed, c's read fails, nothing after it is handed, and the call returns
    // false.
    EXPECT_FALSE(db.manager.getFullTracksFromDB({ ids[3], ids[2], ids[0] }, consumer, gone, unreadable));
    EXPECT_EQ(handed, std::vector<std::string> { "d 1 39 left out 2 1" });
    EXPECT_EQ(unreadable.size(), 1u) << "the count of the track handed stays";
    EXPECT_EQ(gone, std::vector<int64_t> { -7 });
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::Refused);
    EXPECT_EQ(db.manager.lastDatabaseOutcome().resultCode & 0xff, SQLITE_CORRUPT);
    // Read all at once, the same tracks give nothing.
    std::vector<std::shared_ptr<GpsTrack>> read;
    unreadable.clear();
    // The all-at-once form gives back no track and no unreadable count when any track fails.
    EXPECT_FALSE(db.manager.getFullTracksFromDB({ ids[3], ids[2], ids[0] }, read, gone, unreadable));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(unreadable.empty());
    EXPECT_EQ(gone, std::vector<int64_t> { -7 });
    // Only c's waypoint row is broken, so d read alone still comes back whole.
    EXPECT_EQ(db.manager.getFullTrackFromDB(ids[3])->name, "d") << "the other tracks can still be read";
}

// Every read of the track manager takes the file's read lock when it begins: under another
// program's exclusive lock it waits once, however many statements it would prepare, and is
// refused with the reason; once the lock has ended, it reads without waiting.
TEST(TrackDatabaseRefusalTest, EveryReadUnderAnotherProgramsLockWaitsOnceAndIsRefused)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto first = makeTrack("first", 2, 2, 3);
    const auto second = makeTrack("second", 1, 1, 3);
    ASSERT_GT(db.manager.addTrackToDB(first, false, false), 0);
    ASSERT_GT(db.manager.addTrackToDB(second, false, false), 0);
    // A short wait so each refused read below ends soon.
    db.manager.setDatabaseBusyTimeout(20);

    const std::vector<std::pair<const char*, std::function<bool()>>> reads {
        { "the list of tracks",
            [&] {
                std::vector<std::shared_ptr<GpsTrack>> listed;
                // Each read also checks that it got everything, so a call that returned true with
                // partial results would count as failed.
                return db.manager.getListOfTracksFromDB(listed) && listed.size() == 2;
            } },
        { "whole tracks",
            [&] {
                std::vector<std::shared_ptr<GpsTrack>> read;
                std::vector<int64_t> gone;
                std::vector<TrackManager::UnreadableRecords> unreadable;
                return db.manager.getFullTracksFromDB(
                           { first->dbRowId, second->dbRowId }, read, gone, unreadable)
                    && read.size() == 2;
            } },
        { "one whole track", [&] { return db.manager.getFullTrackFromDB(first->dbRowId) != nullptr; } },
        { "waypoints by row id",
            [&] {
                std::vector<std::shared_ptr<TrackWayPoint>> read;
                std::vector<int64_t> gone;
                std::vector<int64_t> unreadable;
                return db.manager.getWaypointsByIdFromDB(
                           { first->waypoints[0]->dbRowId, second->waypoints[0]->dbRowId }, read, gone,
                           unreadable)
                    && read.size() == 2;
            } },
        { "the waypoints of a track",
            [&] {
                std::vector<std::shared_ptr<TrackWayPoint>> read;
                return db.manager.getWaypointsFromDB(read, false, first->dbRowId) && read.size() == 2;
            } },
    };
    RawDatabase other(db.path);
    // The exclusive lock keeps every other connection from reading.
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // Counts the busy waits made while in scope: each kind of read waits exactly once for the
        // lock, however many statements it prepares.
        BusyWaits waits;
        EXPECT_FALSE(read());
        EXPECT_EQ(waits.count(), 1);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::Refused);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().reason(), Outcome::Reason::InUse);
    }
    ASSERT_TRUE(other.run("ROLLBACK"));
    // With the lock gone, each read succeeds without any wait and leaves an outcome of no failure.
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        BusyWaits waits;
        EXPECT_TRUE(read());
        EXPECT_EQ(waits.count(), 0);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::None);
    }
}

// A read transaction holds the file's read lock from its beginning, so another program
// cannot take the file for writing while it reads; refused that lock, it is not begun, has
// waited once and notes why.
TEST(TrackDatabaseRefusalTest, AReadTransactionHoldsTheReadLockFromItsBeginning)
{
    using TrackDatabaseSql::Transaction;
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    CppSQLite3DB connection;
    // A bare connection on the manager's file, opened so that a missing file is refused rather
    // than created.
    ASSERT_TRUE(
        TrackDatabaseSql::openConnection(connection, db.path, 20, TrackDatabaseSql::MissingFile::Refuse));
    RawDatabase other(db.path);
    // The other connection waits only briefly, so its refused lock fails fast.
    other.connection().setBusyTimeout(20);
    {
        // The read transaction takes the shared lock when it begins; leaving the braces ends it
        // and releases the lock, which the exclusive transaction after the block needs.
        Transaction reading(connection, Transaction::Mode::Read);
        ASSERT_TRUE(reading.begun());
        EXPECT_FALSE(other.run("BEGIN EXCLUSIVE TRANSACTION")) << "the reader holds the file";
        // The other connection's refusal is not recorded on this connection.
        EXPECT_EQ(connection.firstFailure(), SQLITE_OK);
    }
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    {
        BusyWaits waits;
        // With the file held exclusively, the read transaction cannot begin: it waits once,
        // records SQLITE_BUSY as the connection's first failure, and leaves the connection in
        // autocommit mode.
        Transaction refused(connection, Transaction::Mode::Read);
        EXPECT_FALSE(refused.begun());
        EXPECT_EQ(waits.count(), 1);
        EXPECT_EQ(connection.firstFailure() & 0xff, SQLITE_BUSY);
        EXPECT_TRUE(connection.IsAutoCommitOn()) << "rolled back";
    }
    ASSERT_TRUE(other.run("ROLLBACK"));
}

// Another copy of the database renamed over the file whose lists were read holds other
// records under the same row ids: every operation on listed records leaves it alone, byte
// for byte, and says that the file was replaced. Reading the lists and adding new records
// go on, and once the new file is expected, the operations act on it. A file changed where
// it stands is the same file.
TEST(TrackDatabaseRefusalTest, OperationsOnListedRecordsLeaveAFilePutInPlaceOfTheListedOneAlone)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    ASSERT_GT(db.manager.addTrackToDB(makeTrack("a", 2, 1, 3), false, false), 0);
    const auto listed = makeTrack("listed", 2, 1, 3);
    ASSERT_GT(db.manager.addTrackToDB(listed, false, false), 0);
    std::vector<std::shared_ptr<GpsTrack>> tracks;
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
    ASSERT_TRUE(db.manager.getOnlineMapsFromDB(sources));
    ASSERT_TRUE(db.manager.getListOfTracksFromDB(tracks));
    // Listing from a known file records which file the list came from; expecting that file lets
    // operations on the listed records go ahead.
    ASSERT_TRUE(db.manager.listedDatabaseFile().known());
    db.manager.expectDatabaseFile(db.manager.listedDatabaseFile());

    const ListedFile file = db.manager.listedDatabaseFile();

    // The same records changed where the file stands: the old forms act on them as stored
    // now. A list read from no known file expects a file that is never there.
    ASSERT_TRUE(RawDatabase(db.path).run("UPDATE TRACKS SET track_name='changed' WHERE track_name='a'"));
    // A row changed where the file stands leaves it the same file, so renaming by row id still
    // succeeds.
    EXPECT_TRUE(db.manager.updateTrackInDB(listed->dbRowId, "listed", "kept"));
    // The in-memory description now matches what is stored, so the record form below differs only
    // in the listed file it is given.
    listed->description = "kept";
    EXPECT_FALSE(db.manager.updateTrackInDB(*listed, "listed", "kept", ListedFile()));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::Replaced);

    // The copy: the listed track's row id holds another track.
    const std::string copy = db.dir.file("copy.sqlite");
    {
        TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(copy));
        ASSERT_GT(writer.addTrackToDB(makeTrack("a", 2, 1, 3), false, false), 0);
        // The copy first stores its own "a", so "other" takes the same row id the listed track has
        // in the real file, as asserted.
        ASSERT_EQ(writer.addTrackToDB(makeTrack("other", 2, 1, 3), false, false), listed->dbRowId);
    }
    // The copy's bytes are kept to show later that nothing touched the file once it has been
    // renamed into place.
    const std::string bytes = TestSupport::readFile(copy);
    ASSERT_FALSE(bytes.empty());
    // rename puts the copy in place of the listed file under the same path.
    ASSERT_EQ(std::rename(copy.c_str(), db.path.c_str()), 0);

    const auto added = makeTrack("added", 1, 1, 2);
    auto renamedSource = *sources[0];
    renamedSource.name = "renamed";
    const std::string exported = db.dir.file("exported.gpx");
    std::vector<std::shared_ptr<GpsTrack>> read;
    std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
    std::vector<int64_t> gone;
    std::vector<int64_t> unreadableWaypoints;
    std::vector<TrackManager::UnreadableRecords> unreadable;
    const auto& segment = listed->segments[0];
    // Every operation names a listed record, either by a row id from the old list or by passing
    // the list's file; the forms without a file are judged against the file the manager was told
    // to expect.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations {
        { "read a track", [&] { return db.manager.getFullTrackFromDB(listed->dbRowId) != nullptr; } },
        { "read tracks",
            [&] { return db.manager.getFullTracksFromDB({ listed->dbRowId }, read, gone, unreadable); } },
        { "read tracks one by one",
            [&] {
                return db.manager.getFullTracksFromDB(
                    { listed->dbRowId }, [&](std::shared_ptr<GpsTrack> track) { read.push_back(track); },
                    gone, unreadable);
            } },
        { "export a track",
            [&] { return db.manager.exportTrackFromDatabaseToFile(exported, listed->dbRowId); } },
        { "list a track's waypoints",
            [&] { return db.manager.getWaypointsFromDB(waypoints, false, listed->dbRowId); } },
        { "read a waypoint",
            [&] { return db.manager.getWaypointFromDB(listed->waypoints[0]->dbRowId) != nullptr; } },
        { "read waypoints",
            [&] {
                return db.manager.getWaypointsByIdFromDB(
                    { listed->waypoints[0]->dbRowId }, waypoints, gone, unreadableWaypoints);
            } },
        { "rename a track", [&] { return db.manager.updateTrackInDB(listed->dbRowId, "renamed", ""); } },
        { "rewrite a track", [&] { return db.manager.addTrackToDB(listed, true, false) >= 0; } },
        { "edit a waypoint", [&] { return db.manager.updateWaypointInDB(listed->waypoints[0]); } },
        { "add a waypoint to a track",
            [&] { return db.manager.addWaypointToDB(waypoint("new", 47.2, 9.6), listed->dbRowId) >= 0; } },
        { "import waypoints into a track",
            [&] { return db.manager.addWaypointsToDB({ waypoint("new", 47.2, 9.6) }, listed->dbRowId); } },
        { "remove a waypoint",
            [&] { return db.manager.deleteWaypointFromDB(listed->waypoints[1]->dbRowId); } },
        { "remove waypoints",
            [&] { return db.manager.deleteWaypointsFromDB({ listed->waypoints[1]->dbRowId }); } },
        { "remove a track", [&] { return db.manager.deleteTrackFromDB(listed->dbRowId); } },
        { "remove tracks", [&] { return db.manager.deleteTracksFromDB({ listed->dbRowId }); } },
        { "add a point",
            [&] { return db.manager.addTrackpointToDB(point(47.1, 9.5, 0), segment->dbRowId) >= 0; } },
        { "remove a point", [&] { return db.manager.deleteTrackpointFromDB(segment->points[0]->dbRowId); } },
        { "remove a segment's points",
            [&] { return db.manager.deleteAllTrackPointsFromSegment(segment->dbRowId); } },
        { "write altitudes", [&] { return db.manager.updateTrackAltitudeInDB(listed); } },
        { "change an online map", [&] { return db.manager.updateOnlineMap(&renamedSource); } },
        { "remove an online map", [&] { return db.manager.removeOnlineMapFromDB(sources[0]->recordId); } },
        { "read listed tracks",
            [&] {
                return db.manager.getFullTracksFromDB({ listed->dbRowId }, read, gone, unreadable, file);
            } },
        { "read listed tracks one by one",
            [&] {
                return db.manager.getFullTracksFromDB(
                    { listed->dbRowId }, [&](std::shared_ptr<GpsTrack> track) { read.push_back(track); },
                    gone, unreadable, file);
            } },
        { "list a listed track's waypoints",
            [&] { return db.manager.getWaypointsFromDB(waypoints, false, listed->dbRowId, file); } },
        { "read listed waypoints",
            [&] {
                return db.manager.getWaypointsByIdFromDB(
                    { listed->waypoints[0]->dbRowId }, waypoints, gone, unreadableWaypoints, file);
            } },
        { "rename a listed track", [&] { return db.manager.updateTrackInDB(*listed, "renamed", "", file); } },
        { "edit a listed waypoint",
            [&] {
                return db.manager.updateWaypointInDB(
                    *listed->waypoints[0], listed->dbRowId, *listed->waypoints[0], file);
            } },
        { "import waypoints into a listed track",
            [&] { return db.manager.addWaypointsToDB({ waypoint("new", 47.2, 9.6) }, *listed, file); } },
        { "remove listed waypoints",
            [&] {
                return db.manager.deleteWaypointsFromDB({ listed->waypoints[1] }, listed->dbRowId, file);
            } },
        { "remove listed tracks", [&] { return db.manager.deleteTracksFromDB({ listed }, file); } },
        { "change a listed online map",
            [&] { return db.manager.updateOnlineMap(*sources[0], renamedSource, file); } },
        { "remove a listed online map", [&] { return db.manager.removeOnlineMapFromDB(*sources[0], file); } },
    };
    // Each must fail as Replaced with SQLITE_OK, since SQLite itself reported nothing.
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(operation());
        EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::Replaced);
        EXPECT_EQ(db.manager.lastDatabaseOutcome().resultCode, SQLITE_OK);
    }
    // None of the reads delivered anything, the export file was never created, and the copy is
    // byte for byte as written.
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(waypoints.empty());
    EXPECT_TRUE(gone.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(exported)));
    EXPECT_EQ(TestSupport::readFile(db.path), bytes) << "the file put in place is unchanged";
    // The refused rename also left the in-memory track's name alone.
    EXPECT_EQ(listed->name, "listed");

    // What acts on no listed record goes on, in the file now there.
    EXPECT_TRUE(db.manager.getWaypointsFromDB(waypoints, false, -1)) << "the bookmarks";
    // A new bookmark, a new track and a new online map name no listed record, so they go ahead in
    // the file now there.
    EXPECT_GT(db.manager.addWaypointToDB(waypoint("bookmark", 47.2, 9.6), -1), 0);
    EXPECT_GT(db.manager.addTrackToDB(added, false, false), 0);
    EXPECT_GT(db.manager.addOnlineMap(&renamedSource), 0);
    tracks.clear();
    // A new listing reads the copy: its "a", "other" and the added track.
    ASSERT_TRUE(db.manager.getListOfTracksFromDB(tracks));
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[1]->name, "other");
    // Listing recorded the new file, but the manager still expects the old one, so operations on
    // the new list are refused until expectDatabaseFile is called.
    EXPECT_NE(db.manager.listedDatabaseFile(), db.manager.expectedDatabaseFile());
    EXPECT_FALSE(db.manager.deleteTrackFromDB(tracks[1]->dbRowId)) << "still expecting the file replaced";

    db.manager.expectDatabaseFile(db.manager.listedDatabaseFile());
    EXPECT_TRUE(db.manager.deleteTrackFromDB(tracks[1]->dbRowId));
    // Only the copy's "a" and the added track remain.
    EXPECT_EQ(RawDatabase(db.path).texts("SELECT track_name FROM TRACKS ORDER BY track_id"),
        (std::vector<std::string> { "a", "added" }));
}

// A file that lacks a table or a column an operation uses is no track database, whether
// another program's, empty, or a track database of another make; a file SQLite cannot read
// at all keeps SQLite's words.
TEST(TrackDatabaseRefusalTest, AFileWithoutTheTablesUsedIsNoTrackDatabase)
{
    struct Case {
        const char* name;
        std::string content;
        Outcome::Reason reason;
    };
    // A database with tables, but none of those the track manager uses.
    const std::string tiles = "CREATE TABLE tiles (x INTEGER, y INTEGER, z INTEGER, s INTEGER, image BLOB);"
                              "CREATE TABLE info (maxzoom INTEGER, minzoom INTEGER);";
    // TRACKS lacks track_time and ONLINE_MAPS has only two columns: the tables exist but lack
    // columns the operations read.
    const std::string withoutTime = "CREATE TABLE TRACKS (track_id INTEGER PRIMARY KEY, track_name TEXT, "
                                    "track_description TEXT);"
                                    "CREATE TABLE ONLINE_MAPS (map_id INTEGER PRIMARY KEY, om_name TEXT);";
    const Case cases[] = {
        { "a raster tile database", tiles, Outcome::Reason::NotTrackDatabase },
        { "an empty file", "", Outcome::Reason::NotTrackDatabase },
        { "tables without the columns used", withoutTime, Outcome::Reason::NotTrackDatabase },
        { "no SQLite file", "not a database at all, but long enough to be read as one's header.......",
            Outcome::Reason::Other },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseFile db;
        ASSERT_TRUE(db.initialize());
        const std::string other = db.dir.file("other");
        // The empty case and the non-SQLite case are written as raw bytes; the others are run as
        // SQL so that SQLite creates a real database file. SQLite opens a zero-length file as an
        // empty database, so that case lacks the tables rather than being unreadable.
        if (c.content.empty() || c.reason == Outcome::Reason::Other) {
            ASSERT_TRUE(TestSupport::writeFile(other, c.content));
        } else {
            ASSERT_TRUE(RawDatabase(other).run(c.content));
        }
        const std::string bytes = TestSupport::readFile(other);
        // The prepared file replaces the manager's database under the same path.
        ASSERT_EQ(std::rename(other.c_str(), db.path.c_str()), 0);

        std::vector<std::shared_ptr<GpsTrack>> tracks;
        std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
        const std::vector<std::pair<const char*, std::function<bool()>>> operations {
            { "list the tracks", [&] { return db.manager.getListOfTracksFromDB(tracks); } },
            { "list the online maps", [&] { return db.manager.getOnlineMapsFromDB(sources); } },
            { "add a track",
                [&] { return db.manager.addTrackToDB(makeTrack("new", 1, 1, 2), false, false) >= 0; } },
        };
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(name);
            // Listing tracks, listing online maps and adding a track are each refused, with the
            // case's reason.
            EXPECT_FALSE(operation());
            EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, Outcome::Failure::Refused);
            EXPECT_EQ(db.manager.lastDatabaseOutcome().reason(), c.reason);
            if (c.reason == Outcome::Reason::Other) {
                // "file is not a database" is SQLite's wording for SQLITE_NOTADB.
                EXPECT_EQ(db.manager.lastDatabaseOutcome().sqliteWording(), "file is not a database");
            }
        }
        // All three operations, adding a track included, leave the file exactly as it was, so no
        // tables are created in it.
        EXPECT_EQ(TestSupport::readFile(db.path), bytes);
    }
}
