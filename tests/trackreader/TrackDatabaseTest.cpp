/*
 * Tests TrackManager's SQLite storage of GPS tracks from end to end. Each test makes a fresh
 * database file through DatabaseFile and writes tracks, segments, points and waypoints through the
 * manager. It then checks the file with RawDatabase queries on a separate connection, and reads
 * the data back through the manager. Row ids that the manager writes back into the objects are
 * pasted into raw SQL, so nearly every check depends on addTrackToDB and addWaypointToDB setting
 * dbRowId on what they store. The tests cover schema setup, updates, text and number encoding,
 * deletion, rollback on failure, export, backup, and how hand-edited or untyped stored values are
 * read.
 */
#include "TrackDatabaseFixtures.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

using namespace MapTrack;
using namespace TrackDatabaseFixtures;

namespace {

// Counts the rows of a table over a new raw connection, adding a WHERE clause only when a
// condition is given. The table name and the condition are joined into the SQL text as they are,
// so callers pass fixed table names and conditions built from numeric row ids.
long long countRows(const std::string& path, const std::string& table, const std::string& where = "")
{
    // For example, table "POI" with condition "track_id=3" runs SELECT count(*) FROM POI WHERE
    // track_id=3. An empty condition counts the whole table.
    return RawDatabase(path).integer(
        "SELECT count(*) FROM " + table + (where.empty() ? "" : " WHERE " + where));
}

} // namespace

// A new file must end up with exactly six tables of the program's own, four indexes whose names
// start with "index", a single version setting and four default online map sources numbered 1 to
// 4.
TEST(TrackDatabaseSchemaTest, NewFileGetsTablesIndexesVersionAndOnlineMaps)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    // A successful initialization keeps the path it opened. A failed one leaves databasePath
    // empty, as the test of a manager without a database checks.
    EXPECT_EQ(db.manager.databasePath, db.path);

    RawDatabase raw(db.path);
    // Names starting with sqlite_ belong to SQLite's internal tables, so they are filtered out to
    // compare only the program's tables, sorted by name.
    EXPECT_EQ(
        raw.texts(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
        (std::vector<std::string> {
            "APP_SETTINGS", "ONLINE_MAPS", "POI", "TRACKS", "TRACK_POINT", "TRACK_SEGMENT" }));
    // The LIKE 'index%' filter keeps only the named indexes and drops SQLite's automatic
    // sqlite_autoindex entries. Each result pairs an index with its table, so an index on the
    // wrong table also fails the comparison.
    EXPECT_EQ(
        raw.texts(
            "SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type='index' AND name LIKE 'index%' "
            "ORDER BY name"),
        (std::vector<std::string> { "index_app_key APP_SETTINGS", "index_poi_trackid POI",
            "index_seg_trackid TRACK_SEGMENT", "index_tp_segid TRACK_POINT" }));
    // A new file holds one setting only: the schema version.
    EXPECT_EQ(raw.texts("SELECT app_key || '=' || app_value FROM APP_SETTINGS"),
        std::vector<std::string> { "db_version=1" });
    // The default map sources get the ids 1 to 4 in this order. Other code can therefore refer to
    // a default source by its number, as the next test does with source 2.
    EXPECT_EQ(raw.texts("SELECT map_id || ' ' || om_name FROM ONLINE_MAPS ORDER BY map_id"),
        (std::vector<std::string> {
            "1 OpenStreetMap", "2 OpenCycleMap", "3 MapQuest-OSM", "4 MapQuest Open Aerial" }));
}

// Opening an already initialized file again must not change its content at all: no defaults added
// again, no version rewritten, no stored row touched.
TEST(TrackDatabaseSchemaTest, SecondOpenChangesNothing)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    // The stored track and the removed map source give the file content that a second
    // initialization could overwrite, if it wrote anything.
    ASSERT_GT(db.manager.addTrackToDB(makeTrack("kept", 1, 1, 3), false, false), 0);
    // A removed default source stays removed: the list exists, so it is not filled again.
    ASSERT_TRUE(db.manager.removeOnlineMapFromDB(2));
    const auto before = wholeContent(db.path);

    // A second manager on the same path acts like the program starting again on an existing file.
    TrackManager again(nullptr);
    ASSERT_TRUE(again.initializeDatabase(db.path));
    EXPECT_EQ(wholeContent(db.path), before);
}

// A file that has APP_SETTINGS with a row of its own but no db_version is treated as unversioned.
// Initialization adds the version after the existing row and creates every missing table and
// index, keeping what was there.
TEST(TrackDatabaseSchemaTest, FileWithSettingsButNoVersionGetsVersionAndMissingTables)
{
    DatabaseFile db;
    {
        // This raw connection lives in its own block, so it is closed before the manager
        // initializes the file.
        RawDatabase raw(db.path);
        ASSERT_TRUE(
            raw.run("CREATE TABLE APP_SETTINGS (id INTEGER PRIMARY KEY, app_key TEXT, app_value TEXT)"));
        ASSERT_TRUE(raw.run("INSERT INTO APP_SETTINGS (app_key, app_value) VALUES ('units', 'metric')"));
    }
    ASSERT_TRUE(db.initialize());
    RawDatabase raw(db.path);
    // The order by id shows the version row is appended (id 2) after the existing units row (id
    // 1), and that the units row survives.
    EXPECT_EQ(raw.texts("SELECT app_key || '=' || app_value FROM APP_SETTINGS ORDER BY id"),
        (std::vector<std::string> { "units=metric", "db_version=1" }));
    // The seven names are the five tables that were missing plus two of the indexes. A count of 7
    // means each of them now exists exactly once.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name IN ('POI', 'TRACKS', 'TRACK_POINT', "
                          "'TRACK_SEGMENT', 'ONLINE_MAPS', 'index_app_key', 'index_tp_segid')"),
        7);
}

// Without a usable file, initialization fails and every later call returns its failure value: -1
// for a new row id, false for lists and backups, nullptr for reads.
TEST(TrackDatabaseSchemaTest, ManagerWithoutDatabaseStoresAndReadsNothing)
{
    TestSupport::TempDir dir;
    TrackManager manager(nullptr);
    // An empty path is refused before any file is opened.
    EXPECT_FALSE(manager.initializeDatabase(""));
    // SQLite does not create folders, so a file inside a folder that does not exist cannot be
    // opened either.
    EXPECT_FALSE(manager.initializeDatabase(dir.file("missing-folder/tracks.sqlite")));
    EXPECT_TRUE(manager.databasePath.empty());

    const auto track = makeTrack("loose", 1, 1, 2);
    // The failed add returns -1 and leaves the track's dbRowId at -1, the value an object that was
    // never stored carries.
    EXPECT_EQ(manager.addTrackToDB(track, false, false), -1);
    EXPECT_EQ(track->dbRowId, -1);
    // -1 as the track id is the id used for bookmarks, as the test of unknown ids notes.
    EXPECT_EQ(manager.addWaypointToDB(track->waypoints[0], -1), -1);
    std::vector<std::shared_ptr<GpsTrack>> tracks;
    EXPECT_FALSE(manager.getListOfTracksFromDB(tracks));
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(manager.getFullTrackFromDB(1), nullptr);
    EXPECT_FALSE(manager.backupDatabase(dir.file("copy.sqlite")));
    // Adding an online map source without a database also gives -1 instead of a row id.
    EXPECT_EQ(manager.addOnlineMap("x", "https://x/%z/%x/%y.png", 0, 18, "agent", "png", "c", false), -1);
}

// makeTrack takes a name, a number of waypoints, a number of segments and the points per segment.
// Here it gives 2 waypoints and 2 segments of 3 points: 1 track row, 2 POI rows, 2 segment rows
// and 6 point rows.
TEST(TrackDatabaseTracksTest, AddStoresTrackWaypointsSegmentsAndPointsWithTheirRowIds)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = makeTrack("Drive", 2, 2, 3);
    const int64_t id = db.manager.addTrackToDB(track, false, false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(track->dbRowId, id);

    // A condition that ties rows to the new track, reused by the counts below.
    const std::string trackIs = "track_id=" + std::to_string(id);
    EXPECT_EQ(countRows(db.path, "TRACKS"), 1);
    EXPECT_EQ(countRows(db.path, "POI", trackIs), 2);
    EXPECT_EQ(countRows(db.path, "TRACK_SEGMENT", trackIs), 2);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT"), 6);
    // Each object's dbRowId must name a row that also points to its parent. This proves the ids
    // are written back to the very objects stored and that the foreign keys refer to the new track
    // and segment.
    for (const auto& waypoint : track->waypoints)
        EXPECT_EQ(
            countRows(db.path, "POI", "poi_id=" + std::to_string(waypoint->dbRowId) + " AND " + trackIs), 1);
    for (const auto& segment : track->segments) {
        const std::string segmentIs = "segment_id=" + std::to_string(segment->dbRowId);
        EXPECT_EQ(countRows(db.path, "TRACK_SEGMENT", segmentIs + " AND " + trackIs), 1);
        for (const auto& point : segment->points)
            EXPECT_EQ(countRows(db.path, "TRACK_POINT",
                          "tp_id=" + std::to_string(point->dbRowId) + " AND " + segmentIs),
                1);
    }

    // Without update a stored track is stored once more as a track of its own.
    const int64_t second = db.manager.addTrackToDB(track, false, false);
    // The second add gets a higher id and copies every child again: 6 points become 12, and 2
    // waypoints become 4.
    EXPECT_GT(second, id);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT"), 12);
    EXPECT_EQ(countRows(db.path, "POI"), 4);
}

// With update set, the track keeps its id. Objects that carry a row id are rewritten in place and
// objects at -1 are inserted, so there is still 1 track and 2 segments, while points go from 6 to
// 7 and waypoints from 1 to 2.
TEST(TrackDatabaseTracksTest, UpdateRewritesRowsAndAddsOnlyNewObjects)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const int64_t id = db.manager.addTrackToDB(makeTrack("Drive", 1, 2, 3), false, false);
    ASSERT_GT(id, 0);

    // The track is loaded from the database, so every object it holds carries its stored row id
    // before the edits.
    const auto loaded = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(loaded, nullptr);
    loaded->name = "Renamed";
    loaded->segments[1]->name = "Second";
    // The new point and waypoint are fresh objects without a row id, so the update has to insert
    // them.
    loaded->segments[0]->points.push_back(point(47.2, 9.6, 1375515100));
    loaded->waypoints.push_back(waypoint("added", 47.15, 9.53));
    EXPECT_EQ(db.manager.addTrackToDB(loaded, true, true), id);

    EXPECT_EQ(countRows(db.path, "TRACKS"), 1);
    EXPECT_EQ(countRows(db.path, "TRACK_SEGMENT"), 2);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT"), 7);
    EXPECT_EQ(countRows(db.path, "POI"), 2);
    // The inserted point gets its new row id written back into the object held by the caller.
    EXPECT_GT(loaded->segments[0]->points.back()->dbRowId, 0);
    RawDatabase raw(db.path);
    EXPECT_EQ(raw.texts("SELECT track_name FROM TRACKS"), std::vector<std::string> { "Renamed" });
    // makeTrack names segments "Segment <index>". Only the renamed second segment changes.
    EXPECT_EQ(raw.texts("SELECT seg_name FROM TRACK_SEGMENT ORDER BY segment_id"),
        (std::vector<std::string> { "Segment 0", "Second" }));
    // recalculate measured the first segment again with its new point.
    EXPECT_NEAR(raw.number("SELECT seg_distance FROM TRACK_SEGMENT ORDER BY segment_id LIMIT 1"),
        loaded->segments[0]->distance, 1e-6);
    // The point added at 47.2, 9.6 lies far from the others, so the measured distance is well
    // above what the original close points alone give.
    EXPECT_GT(loaded->segments[0]->distance, 10.0f);
}

// A double quote in any text field is stored as a single quote. Everything else is stored exactly
// as given, including SQL fragments, printf-style specifiers and SQLite parameter markers. None of
// them runs as SQL: TRACKS still holds its single row afterwards.
TEST(TrackDatabaseTracksTest, TextsAreStoredAsGivenWithDoubleQuotesAsSingleQuotes)
{
    struct Case {
        const char* label;
        std::string given;
        std::string stored;
    };
    // Each case pairs a given text with what must be read back. In the first case every double
    // quote, including the lone one at the end, becomes a single quote.
    const Case cases[] = {
        { "double quotes", "The \"Drei Schwestern\" \"", "The 'Drei Schwestern' '" },
        { "statement end", "x'; DROP TABLE TRACKS; --", "x'; DROP TABLE TRACKS; --" },
        { "closed value", "x\"); DROP TABLE TRACKS; --", "x'); DROP TABLE TRACKS; --" },
        { "UTF-8 and percent", "Caf\xC3\xA9 %s %d ?1 :name", "Caf\xC3\xA9 %s %d ?1 :name" },
    };
    // Each case uses a database of its own, so a case that went wrong cannot change the row counts
    // of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DatabaseFile db;
        ASSERT_TRUE(db.initialize());
        const auto track = makeTrack("t", 1, 1, 2);
        // The same text goes into every text field of the track, its segment and its waypoint, so
        // each write path is covered.
        track->name = track->description = c.given;
        track->segments[0]->name = track->segments[0]->description = c.given;
        auto& wp = *track->waypoints[0];
        wp.name = wp.description = wp.url = c.given;
        const int64_t id = db.manager.addTrackToDB(track, false, false);
        ASSERT_GT(id, 0);

        const auto loaded = db.manager.getFullTrackFromDB(id);
        ASSERT_NE(loaded, nullptr);
        // All seven fields read back must hold the stored form.
        for (const std::string* text : { &loaded->name, &loaded->description, &loaded->segments[0]->name,
                 &loaded->segments[0]->description, &loaded->waypoints[0]->name,
                 &loaded->waypoints[0]->description, &loaded->waypoints[0]->url })
            EXPECT_EQ(*text, c.stored);

        // The single-row updates of a track and a waypoint write text as well, and must convert it
        // the same way as the first store.
        ASSERT_TRUE(db.manager.updateTrackInDB(id, c.given, c.given));
        wp.name = c.given;
        ASSERT_TRUE(db.manager.updateWaypointInDB(track->waypoints[0]));
        RawDatabase raw(db.path);
        EXPECT_EQ(raw.texts("SELECT track_name FROM TRACKS"), std::vector<std::string> { c.stored });
        // The POI table holds only this waypoint, so its one name shows what updateWaypointInDB
        // wrote.
        EXPECT_EQ(raw.texts("SELECT poi_name FROM POI"), std::vector<std::string> { c.stored });
        // One track row still exists: no fragment dropped the table or added a row.
        EXPECT_EQ(countRows(db.path, "TRACKS"), 1);
    }
}

// Listing adds to the vector it is given, with the newest track first. Segment statistics come
// from the stored segment columns, not from points, which the list does not load.
TEST(TrackDatabaseTracksTest, ListIsNewestFirstWithStoredSegmentStatisticsAndNoPoints)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    std::vector<std::shared_ptr<GpsTrack>> stored;
    // Track i has i + 1 segments of 4 points each, so the three tracks differ in their segment
    // counts.
    for (int i = 0; i < 3; ++i) {
        stored.push_back(makeTrack("Track " + std::to_string(i), 1, i + 1, 4));
        ASSERT_GT(db.manager.addTrackToDB(stored.back(), false, false), 0);
    }

    // The vector starts with one empty track, which shows the listing appends instead of clearing
    // it.
    std::vector<std::shared_ptr<GpsTrack>> listed { std::make_shared<GpsTrack>() };
    ASSERT_TRUE(db.manager.getListOfTracksFromDB(listed));
    ASSERT_EQ(listed.size(), 4u) << "the list is appended to";
    for (int i = 0; i < 3; ++i) {
        // Newest first: for i = 0, listed[1] must be stored[2], the track added last.
        const GpsTrack& original = *stored[2 - i];
        const GpsTrack& track = *listed[1 + i];
        SCOPED_TRACE(original.name);
        EXPECT_EQ(track.dbRowId, original.dbRowId);
        EXPECT_EQ(track.name, original.name);
        EXPECT_EQ(track.description, original.description);
        EXPECT_EQ(track.time, original.time);
        // A listed track carries neither waypoints nor points, only the track and segment rows.
        EXPECT_TRUE(track.waypoints.empty());
        ASSERT_EQ(track.segments.size(), original.segments.size());
        for (size_t s = 0; s < track.segments.size(); ++s) {
            const TrackSegment& a = *track.segments[s];
            const TrackSegment& b = *original.segments[s];
            EXPECT_EQ(a.dbRowId, b.dbRowId);
            EXPECT_EQ(a.name, b.name);
            EXPECT_TRUE(a.points.empty());
            // The original's distance is checked to be positive, so the comparison after it cannot
            // pass as 0 against 0.
            EXPECT_GT(b.distance, 0.0f);
            EXPECT_NEAR(a.distance, b.distance, 1e-6);
            EXPECT_EQ(a.startTime, b.startTime);
            EXPECT_EQ(a.totalDuration, b.totalDuration);
            EXPECT_NEAR(a.avgSpeed, b.avgSpeed, 1e-5);
            EXPECT_NEAR(a.ascent, b.ascent, 1e-6);
            EXPECT_NEAR(a.descent, b.descent, 1e-6);
            EXPECT_EQ(a.maxSpeed, 0.0f) << "only the stored statistics are read";
        }
    }
}

// A file whose times carry fractions or zone offsets is stored with the statistics of the
// same track in plain UTC times.
TEST(TrackDatabaseTracksTest, ImportedTimesWithFractionsAndOffsetsStoreTheSameStatistics)
{
    // Every time style writes the same track as GPX text in a different notation, and each one is
    // imported and stored as a separate track.
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    for (const TrackFixtures::TimeStyle& style : TrackFixtures::timeStyles()) {
        const auto track = TrackFixtures::openText(
            db.dir, std::string(style.name) + ".gpx", TrackFixtures::timedGpx(style));
        ASSERT_NE(track, nullptr) << style.name;
        ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0) << style.name;
    }
    std::vector<std::shared_ptr<GpsTrack>> listed;
    ASSERT_TRUE(db.manager.getListOfTracksFromDB(listed));
    // One listed track for each time style.
    ASSERT_EQ(listed.size(), TrackFixtures::timeStyles().size());
    // Newest first: the plain track comes last.
    ASSERT_EQ(listed.back()->segments.size(), 1u);
    const TrackSegment& plain = *listed.back()->segments[0];
    // The start is 1405317610 and the last point is at 1405317720 (checked below), so the duration
    // is 1405317720 - 1405317610 = 110 seconds.
    EXPECT_EQ(plain.startTime, 1405317610);
    EXPECT_EQ(plain.totalDuration, 110);
    EXPECT_GT(plain.avgSpeed, 0.0f);
    for (const auto& track : listed) {
        SCOPED_TRACE(track->name);
        ASSERT_EQ(track->segments.size(), 1u);
        const TrackSegment& segment = *track->segments[0];
        EXPECT_EQ(segment.startTime, plain.startTime);
        EXPECT_EQ(segment.totalDuration, plain.totalDuration);
        // Exact equality holds because the same UTC times go through the same computation of
        // distance and speed.
        EXPECT_EQ(segment.distance, plain.distance);
        EXPECT_EQ(segment.avgSpeed, plain.avgSpeed);
        EXPECT_EQ(segment.ascent, plain.ascent);
    }
    // The front of the list is the newest track, the last style stored. Its times must read back
    // as plain UTC seconds too.
    const auto full = db.manager.getFullTrackFromDB(listed.front()->dbRowId);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->waypoints.size(), 1u);
    EXPECT_EQ(full->waypoints[0]->time, 1405317610);
    EXPECT_EQ(TrackFixtures::allPoints(*full).back()->time, 1405317720);
}

// A bookmark is a waypoint stored under track id -1 and read with kind 2. The waypoints of a track
// are read with kind 0. The second argument of getWaypointsFromDB limits the result to visible
// waypoints.
TEST(TrackDatabaseTracksTest, WaypointsOfATrackAndBookmarks)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const int64_t trackId = db.manager.addTrackToDB(makeTrack("t", 2, 1, 2), false, false);
    ASSERT_GT(trackId, 0);
    auto shown = waypoint("shown", 47.1, 9.5);
    auto hidden = waypoint("hidden", 47.2, 9.6);
    hidden->visible = false;
    // Row ids grow as rows are added, so the hidden bookmark gets a higher id than the one shown.
    ASSERT_GT(db.manager.addWaypointToDB(shown, -1), 0);
    ASSERT_GT(db.manager.addWaypointToDB(hidden, -1), shown->dbRowId);

    std::vector<std::shared_ptr<TrackWayPoint>> bookmarks;
    // Arguments: output vector, visible only, and track id, where -1 asks for bookmarks.
    ASSERT_TRUE(db.manager.getWaypointsFromDB(bookmarks, false, -1));
    ASSERT_EQ(bookmarks.size(), 2u);
    // The bookmarks come back in the order they were stored.
    EXPECT_EQ(bookmarks[0]->name, "shown");
    EXPECT_EQ(bookmarks[1]->name, "hidden");
    EXPECT_FALSE(bookmarks[1]->visible);
    for (const auto& bookmark : bookmarks)
        EXPECT_EQ(bookmark->kind, 2);
    // Every field stored must come back unchanged, checked on the first bookmark.
    const TrackWayPoint& read = *bookmarks[0];
    EXPECT_EQ(read.dbRowId, shown->dbRowId);
    EXPECT_EQ(read.latitude, shown->latitude);
    EXPECT_EQ(read.longitude, shown->longitude);
    EXPECT_EQ(read.altitude, shown->altitude);
    EXPECT_EQ(read.time, shown->time);
    EXPECT_EQ(read.description, shown->description);
    EXPECT_EQ(read.url, shown->url);
    EXPECT_EQ(read.type, shown->type);

    std::vector<std::shared_ptr<TrackWayPoint>> visible;
    ASSERT_TRUE(db.manager.getWaypointsFromDB(visible, true, -1));
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->name, "shown");

    std::vector<std::shared_ptr<TrackWayPoint>> ofTrack;
    // The track's own two waypoints, without the bookmarks.
    ASSERT_TRUE(db.manager.getWaypointsFromDB(ofTrack, false, trackId));
    ASSERT_EQ(ofTrack.size(), 2u);
    EXPECT_EQ(ofTrack[0]->kind, 0);

    // An update moves the waypoint but keeps it where it was stored, and visible as stored.
    shown->latitude = 47.3;
    shown->visible = false;
    ASSERT_TRUE(db.manager.updateWaypointInDB(shown));
    visible.clear();
    ASSERT_TRUE(db.manager.getWaypointsFromDB(visible, true, -1));
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->latitude, 47.3);
    // The first bookmark by row id is "shown". Its latitude in the file confirms the update
    // reached the database.
    EXPECT_EQ(
        RawDatabase(db.path).number("SELECT poi_lat FROM POI WHERE track_id=-1 ORDER BY poi_id LIMIT 1"),
        47.3);

    // Deleting the hidden bookmark leaves a single row under track id -1.
    ASSERT_TRUE(db.manager.deleteWaypointFromDB(hidden->dbRowId));
    EXPECT_EQ(countRows(db.path, "POI", "track_id=-1"), 1);
}

// One waypoint by its row id, as stored: a new object at each read, a bookmark of kind 2;
// an id that names no row gives none.
TEST(TrackDatabaseTracksTest, OneWaypointIsReadByItsRowId)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = makeTrack("t", 1, 1, 2);
    ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
    auto bookmark = waypoint("bookmark", 47.2, 9.6);
    bookmark->visible = false;
    ASSERT_GT(db.manager.addWaypointToDB(bookmark, -1), 0);

    // One waypoint that belongs to a track and one bookmark, so both kinds are read back.
    for (const auto& stored : { track->waypoints[0], bookmark }) {
        SCOPED_TRACE(stored->name);
        const auto read = db.manager.getWaypointFromDB(stored->dbRowId);
        ASSERT_TRUE(read);
        // Every read builds a new object, so two reads of the same row never give the same
        // pointer.
        EXPECT_NE(read, db.manager.getWaypointFromDB(stored->dbRowId));
        EXPECT_EQ(read->dbRowId, stored->dbRowId);
        EXPECT_EQ(read->name, stored->name);
        EXPECT_EQ(read->description, stored->description);
        EXPECT_EQ(read->latitude, stored->latitude);
        EXPECT_EQ(read->longitude, stored->longitude);
        EXPECT_EQ(read->altitude, stored->altitude);
        EXPECT_EQ(read->time, stored->time);
        EXPECT_EQ(read->url, stored->url);
        EXPECT_EQ(read->type, stored->type);
        EXPECT_EQ(read->visible, stored->visible);
        // The kind depends on the stored track id: 2 for the bookmark, 0 for the track's own
        // waypoint.
        EXPECT_EQ(read->kind, stored == bookmark ? 2 : 0);
    }
    // A row id that no row has gives nullptr, not an empty waypoint.
    EXPECT_EQ(db.manager.getWaypointFromDB(999), nullptr);
    EXPECT_EQ(MapTrack::TrackManager(nullptr).getWaypointFromDB(bookmark->dbRowId), nullptr) << "no database";
}

// Ids that name no row change nothing in the file. Reads give nullptr, and deletes report success
// because there is nothing to remove. Updates fail and record which object is gone in
// lastDatabaseOutcome.
TEST(TrackDatabaseTracksTest, UnknownIdsChangeNothing)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    ASSERT_GT(db.manager.addTrackToDB(makeTrack("t", 1, 1, 3), false, false), 0);
    ASSERT_GT(db.manager.addWaypointToDB(waypoint("bookmark", 47.1, 9.5), -1), 0);
    const auto before = wholeContent(db.path);

    EXPECT_EQ(db.manager.getFullTrackFromDB(999), nullptr);
    // Deleting a track that does not exist counts as done.
    EXPECT_TRUE(db.manager.deleteTrackFromDB(999));
    // An update that finds no row tells that what it was to change is gone.
    EXPECT_FALSE(db.manager.updateTrackInDB(999, "x", "y"));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::TrackGone);
    EXPECT_TRUE(db.manager.deleteWaypointFromDB(999));
    EXPECT_TRUE(db.manager.deleteTrackpointFromDB(999));
    EXPECT_TRUE(db.manager.deleteAllTrackPointsFromSegment(999));
    // The unstored waypoint has no row for its id, so updating it fails with WaypointGone.
    auto unstored = waypoint("unstored", 1, 2);
    EXPECT_FALSE(db.manager.updateWaypointInDB(unstored));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::WaypointGone);
    // -1 is the bookmarks' track id, never a track's: deleting "track -1" keeps them.
    EXPECT_FALSE(db.manager.deleteTrackFromDB(-1));
    // None of these calls changed the file.
    EXPECT_EQ(wholeContent(db.path), before);
}

// Three tracks, each with 2 waypoints and 2 segments of 3 points, plus one bookmark: 7 POI rows, 6
// segments and 18 points before the delete.
TEST(TrackDatabaseTracksTest, DeletingATrackLeavesTheOthersWhole)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    std::vector<int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(
            db.manager.addTrackToDB(makeTrack("Track " + std::to_string(i), 2, 2, 3), false, false));
    ASSERT_GT(db.manager.addWaypointToDB(waypoint("bookmark", 47.1, 9.5), -1), 0);
    // The outer tracks are read in full before the delete, so their row ids can be compared
    // afterwards.
    const auto first = db.manager.getFullTrackFromDB(ids[0]);
    const auto last = db.manager.getFullTrackFromDB(ids[2]);
    ASSERT_TRUE(first && last);

    // Deleting the middle track removes its 2 waypoints, 2 segments and 6 points: 5 POI rows, 4
    // segments and 12 points stay.
    ASSERT_TRUE(db.manager.deleteTrackFromDB(ids[1]));
    EXPECT_EQ(countRows(db.path, "TRACKS"), 2);
    EXPECT_EQ(countRows(db.path, "POI"), 5);
    EXPECT_EQ(countRows(db.path, "TRACK_SEGMENT"), 4);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT"), 12);
    // No point is left behind whose segment row was deleted.
    EXPECT_EQ(
        countRows(db.path, "TRACK_POINT", "segment_id NOT IN (SELECT segment_id FROM TRACK_SEGMENT)"), 0);
    for (const auto& kept : { first, last }) {
        const auto again = db.manager.getFullTrackFromDB(kept->dbRowId);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->name, kept->name);
        EXPECT_EQ(again->waypoints.size(), 2u);
        ASSERT_EQ(again->segments.size(), 2u);
        EXPECT_EQ(again->segments[1]->points.size(), 3u);
        // The rows of the tracks kept still have the ids they had before, down to the last point.
        EXPECT_EQ(again->segments[1]->points[2]->dbRowId, kept->segments[1]->points[2]->dbRowId);
    }
}

// Several tracks or waypoints are deleted in one transaction through one connection: all of
// them, what is stored under each track with it, ids that name nothing any more as done and
// a negative track id as no track; and when the database refuses a step midway, none.
TEST(TrackDatabaseTracksTest, SeveralRecordsAreDeletedInOneTransactionOrNotAtAll)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    std::vector<std::shared_ptr<GpsTrack>> tracks;
    // Four tracks of 2 waypoints and 2 segments of 3 points, plus one bookmark: 9 POI rows, 8
    // segments and 24 points.
    for (int i = 0; i < 4; ++i) {
        tracks.push_back(makeTrack("Track " + std::to_string(i), 2, 2, 3));
        ASSERT_GT(db.manager.addTrackToDB(tracks.back(), false, false), 0);
    }
    auto bookmark = waypoint("bookmark", 47.1, 9.5);
    ASSERT_GT(db.manager.addWaypointToDB(bookmark, -1), 0);
    const int64_t unknown = 999;

    // A trigger refuses to delete the segments of "Track 2", or the waypoint "Track 3 waypoint 1".
    RawDatabase raw(db.path);
    // The triggers make the database refuse one step in the middle of each delete, so the test can
    // check that the earlier steps are rolled back.
    ASSERT_TRUE(raw.run("CREATE TRIGGER keep_segments BEFORE DELETE ON TRACK_SEGMENT WHEN old.track_id="
        + std::to_string(tracks[2]->dbRowId) + " BEGIN SELECT RAISE(ABORT, 'kept'); END;"
        + "CREATE TRIGGER keep_waypoint BEFORE DELETE ON POI WHEN old.poi_name='Track 3 waypoint 1' "
          "BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    const auto before = wholeContent(db.path);
    // Track 0 could be deleted, but the segments of track 2 are refused. The whole call fails with
    // Refused, and track 0 stays.
    EXPECT_FALSE(db.manager.deleteTracksFromDB({ tracks[0]->dbRowId, tracks[2]->dbRowId }));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::Refused);
    // The first waypoint and the bookmark could be deleted, but the third is refused, so none of
    // the three goes.
    EXPECT_FALSE(db.manager.deleteWaypointsFromDB(
        { tracks[3]->waypoints[0]->dbRowId, bookmark->dbRowId, tracks[3]->waypoints[1]->dbRowId }));
    EXPECT_EQ(wholeContent(db.path), before) << "none deleted";

    {
        // The scoped counters record the connections opened and transactions committed while they
        // exist. A whole list must use one of each.
        OpenedConnections connections;
        CommittedTransactions commits;
        // -1 names no track and is skipped, so the bookmark stays. The unknown id counts as done.
        // Only tracks 0 and 1 go: 9 - 4 = 5 POI rows, 8 - 4 = 4 segments and 24 - 12 = 12 points.
        EXPECT_TRUE(db.manager.deleteTracksFromDB({ tracks[0]->dbRowId, -1, unknown, tracks[1]->dbRowId }));
        EXPECT_EQ(connections.count(), 1);
        EXPECT_EQ(commits.count(), 1);
    }
    EXPECT_EQ(raw.texts("SELECT track_name FROM TRACKS ORDER BY track_id"),
        (std::vector<std::string> { "Track 2", "Track 3" }));
    EXPECT_EQ(countRows(db.path, "POI"), 5) << "the bookmark and the waypoints of the tracks kept";
    EXPECT_EQ(countRows(db.path, "TRACK_SEGMENT"), 4);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT"), 12);
    EXPECT_EQ(
        countRows(db.path, "TRACK_POINT", "segment_id NOT IN (SELECT segment_id FROM TRACK_SEGMENT)"), 0);

    {
        OpenedConnections connections;
        CommittedTransactions commits;
        // Of the five POI rows left, track 3's first waypoint, the bookmark and track 2's second
        // waypoint go. The trigger only protects "Track 3 waypoint 1", which is not in this list.
        EXPECT_TRUE(db.manager.deleteWaypointsFromDB({ tracks[3]->waypoints[0]->dbRowId, unknown,
            bookmark->dbRowId, tracks[2]->waypoints[1]->dbRowId }));
        EXPECT_EQ(connections.count(), 1);
        EXPECT_EQ(commits.count(), 1);
    }
    EXPECT_EQ(raw.texts("SELECT poi_name FROM POI ORDER BY poi_id"),
        (std::vector<std::string> { "Track 2 waypoint 0", "Track 3 waypoint 1" }));

    // Under another program's lock: one connection, one wait, nothing deleted.
    db.manager.setDatabaseBusyTimeout(20);
    const auto held = wholeContent(db.path);
    RawDatabase other(db.path);
    // An exclusive transaction on a second connection blocks every write by the manager until it
    // is rolled back.
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    for (const bool ofTracks : { true, false }) {
        SCOPED_TRACE(ofTracks ? "tracks" : "waypoints");
        OpenedConnections connections;
        // Both kinds of batch delete must give up after the wait, without opening a second
        // connection.
        EXPECT_FALSE(ofTracks ? db.manager.deleteTracksFromDB({ tracks[2]->dbRowId, tracks[3]->dbRowId })
                              : db.manager.deleteWaypointsFromDB(
                                  { tracks[2]->waypoints[0]->dbRowId, tracks[3]->waypoints[1]->dbRowId }));
        EXPECT_EQ(connections.count(), 1);
        // The outcome reports the database as in use, not as a refusal by the data.
        EXPECT_EQ(db.manager.lastDatabaseOutcome().reason(), TrackManager::DatabaseOutcome::Reason::InUse);
    }
    ASSERT_TRUE(other.run("ROLLBACK"));
    // After the lock is released, the file is as it was when the lock was taken: nothing was half
    // deleted.
    EXPECT_EQ(wholeContent(db.path), held);
}

TEST(TrackDatabaseTracksTest, NumbersAreStoredWithTheirDecimalsInEveryLocale)
{
    // The stored numbers must not depend on the process locale, such as one whose decimal
    // separator is a comma.
    TestSupport::inEachLocale([] {
        DatabaseFile db;
        ASSERT_TRUE(db.initialize());
        auto wp = waypoint("precise", 48.123456789, -9.000000004);
        wp->altitude = 1234.5678f;
        ASSERT_GT(db.manager.addWaypointToDB(wp, -1), 0);
        RawDatabase raw(db.path);
        // The latitude is stored as a real rounded to 8 decimals: 48.123456789 becomes
        // 48.12345679, and -9.000000004 becomes -9.0.
        EXPECT_EQ(raw.number("SELECT poi_lat FROM POI"), 48.12345679);
        EXPECT_EQ(raw.texts("SELECT typeof(poi_lat) || ' ' || poi_lat FROM POI"),
            std::vector<std::string> { "real 48.12345679" });
        EXPECT_EQ(raw.number("SELECT poi_lon FROM POI"), -9.0);
        // The float 1234.5678f holds 1234.5677490234375, which is stored as 1234.567749.
        EXPECT_EQ(raw.number("SELECT poi_alt FROM POI"), 1234.567749);
        // These are the time, type and visibility the waypoint fixture sets, written as whole
        // numbers.
        EXPECT_EQ(raw.texts("SELECT poi_time || ' ' || poi_type || ' ' || poi_visible FROM POI"),
            std::vector<std::string> { "1375514940 3 1" });
    });
}

// NaN and infinite values are stored as NULL. When read back, a NULL speed is unknown, and a point
// or waypoint with a NULL coordinate is left out.
TEST(TrackDatabaseTracksTest, NaNAndInfiniteNumbersAreStoredAsNull)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto track = makeTrack("odd numbers", 1, 1, 3);
    // The altitude is a float, so the double infinity is cast.
    track->waypoints[0]->altitude = static_cast<float>(inf);
    track->waypoints[0]->longitude = -inf;
    track->segments[0]->points[1]->speed = static_cast<float>(nan);
    track->segments[0]->points[2]->latitude = nan;
    // The third point keeps a real speed, so only its NULL latitude sets it apart.
    track->segments[0]->points[2]->speed = 12.5f;
    track->segments[0]->avgSpeed = static_cast<float>(nan);
    const int64_t id = db.manager.addTrackToDB(track, false, false);
    ASSERT_GT(id, 0);

    RawDatabase raw(db.path);
    EXPECT_EQ(raw.texts("SELECT quote(poi_alt) || ' ' || quote(poi_lon) FROM POI"),
        std::vector<std::string> { "NULL NULL" });
    // The first point begins its segment and has no speed.
    EXPECT_EQ(raw.texts("SELECT quote(tp_speed) || ' ' || quote(tp_lat) FROM TRACK_POINT ORDER BY tp_id"),
        (std::vector<std::string> { "-1 47.1", "NULL 47.1001", "12.5 NULL" }));
    EXPECT_EQ(
        raw.texts("SELECT quote(seg_avgspeed) FROM TRACK_SEGMENT"), std::vector<std::string> { "NULL" });

    // Read back as a file with these values would be: no speed, and neither the point nor
    // the waypoint without a coordinate.
    const auto loaded = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(loaded, nullptr);
    // Three points were stored, but the one whose latitude is NULL is left out, so two remain.
    ASSERT_EQ(loaded->segments[0]->points.size(), 2u);
    // The stored NULL speed reads back as -1, the value for an unknown speed.
    EXPECT_EQ(loaded->segments[0]->points[1]->speed, -1.0f);
    // The only waypoint had a NULL longitude, so none are read.
    EXPECT_TRUE(loaded->waypoints.empty());
}

// A point or waypoint without an elevation is stored as NULL, which a reader of numbers
// takes as 0, and read back as none; a 0 that a database written before holds stays 0. A
// segment without two points that have an elevation stores no ascent or descent.
TEST(TrackDatabaseTracksTest, NoElevationIsStoredAsNullAndOlderZerosStayZeros)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = makeTrack("no elevations", 2, 2, 3);
    // The second waypoint loses its elevation. The first keeps the 455 the fixture gives.
    track->waypoints[1]->altitude = NO_ELEVATION;
    for (const auto& point : track->segments[0]->points)
        point->altitude = NO_ELEVATION;
    track->segments[1]->points[1]->altitude = NO_ELEVATION;
    // In segment 1, points 0 and 2 have elevations (500.5 from the fixture and 530.5), with a
    // missing one between them.
    track->segments[1]->points[2]->altitude = 530.5f;
    // The third argument is true here, so the segment statistics are computed from these
    // elevations.
    const int64_t id = db.manager.addTrackToDB(track, false, true);
    ASSERT_GT(id, 0);

    RawDatabase raw(db.path);
    EXPECT_EQ(raw.texts("SELECT quote(poi_alt) FROM POI ORDER BY poi_id"),
        (std::vector<std::string> { "455", "NULL" }));
    EXPECT_EQ(raw.texts("SELECT quote(tp_alt) FROM TRACK_POINT ORDER BY tp_id"),
        (std::vector<std::string> { "NULL", "NULL", "NULL", "500.5", "NULL", "530.5" }));
    EXPECT_EQ(raw.texts("SELECT quote(seg_ascent) || ' ' || quote(seg_descent) FROM TRACK_SEGMENT ORDER BY "
                        "segment_id"),
        (std::vector<std::string> { "0 0", "30 0" }));
    // total() adds only the non-NULL altitudes: 500.5 + 530.5 = 1031.
    EXPECT_EQ(raw.integer("SELECT total(tp_alt) FROM TRACK_POINT"), 1031) << "NULL is no number to add";

    const auto loaded = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->waypoints[0]->altitude, 455.0f);
    EXPECT_TRUE(std::isnan(loaded->waypoints[1]->altitude));
    const auto points = TrackFixtures::allPoints(*loaded);
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 0; i < points.size(); ++i) {
        // Indexes 3 and 5 are points 0 and 2 of segment 1, the only points with an elevation.
        if (i == 3 || i == 5)
            EXPECT_FALSE(std::isnan(points[i]->altitude)) << i;
        else
            EXPECT_TRUE(std::isnan(points[i]->altitude)) << i;
    }
    std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
    // Reading only the waypoints also turns NULL into no elevation.
    ASSERT_TRUE(db.manager.getWaypointsFromDB(waypoints, false, id));
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_TRUE(std::isnan(waypoints[1]->altitude));

    // Altitudes written back (as after an elevation service) keep a missing one NULL.
    loaded->segments[1]->points[0]->altitude = 610.0f;
    // Only the point changed to 610 gets a new value. The points without elevation stay NULL
    // instead of becoming 0.
    ASSERT_TRUE(db.manager.updateTrackAltitudeInDB(loaded));
    EXPECT_EQ(raw.texts("SELECT quote(tp_alt) FROM TRACK_POINT ORDER BY tp_id"),
        (std::vector<std::string> { "NULL", "NULL", "NULL", "610", "NULL", "530.5" }));
    loaded->waypoints[0]->altitude = NO_ELEVATION;
    // Editing a waypoint so it has no elevation stores NULL over its former 455.
    ASSERT_TRUE(db.manager.updateWaypointInDB(loaded->waypoints[0]));
    EXPECT_EQ(raw.texts("SELECT quote(poi_alt) FROM POI ORDER BY poi_id"),
        (std::vector<std::string> { "NULL", "NULL" }));

    // The zeros of a database written before are elevations of 0 m.
    ASSERT_TRUE(raw.run("UPDATE TRACK_POINT SET tp_alt=0; UPDATE POI SET poi_alt=0;"));
    // The stored 0 reads back as a number, so only NULL means no elevation.
    const auto older = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(older, nullptr);
    for (const auto& point : TrackFixtures::allPoints(*older))
        EXPECT_EQ(point->altitude, 0.0f);
    for (const auto& waypoint : older->waypoints)
        EXPECT_EQ(waypoint->altitude, 0.0f);
}

// A store that fails part of the way rolls back the whole file and every row id it assigned. An
// update that fails keeps the ids the objects already had.
TEST(TrackDatabaseTracksTest, AFailedStoreLeavesFileAndRowIdsAsTheyWere)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto stored = makeTrack("stored", 1, 1, 3);
    ASSERT_GT(db.manager.addTrackToDB(stored, false, false), 0);
    // Points can no longer be written: the store fails half-way through the track.
    ASSERT_TRUE(RawDatabase(db.path).run("CREATE TRIGGER refuse BEFORE INSERT ON TRACK_POINT BEGIN SELECT "
                                         "RAISE(ABORT, 'refused'); END"));
    const auto before = wholeContent(db.path);

    const auto track = makeTrack("refused", 2, 2, 3);
    // The store fails, and whatever rows were written before the refused point are rolled back, as
    // the unchanged file shows.
    EXPECT_EQ(db.manager.addTrackToDB(track, false, false), -1);
    EXPECT_EQ(wholeContent(db.path), before);
    // Ids given out during the failed transaction are reset to -1, so no object names a row that
    // does not exist.
    EXPECT_EQ(track->dbRowId, -1);
    for (const auto& wp : track->waypoints)
        EXPECT_EQ(wp->dbRowId, -1);
    for (const auto& segment : track->segments) {
        EXPECT_EQ(segment->dbRowId, -1);
        for (const auto& p : segment->points)
            EXPECT_EQ(p->dbRowId, -1);
    }

    // An update keeps the row ids it had and gives new ones back.
    const int64_t storedId = stored->dbRowId;
    stored->segments[0]->points.push_back(point(47.3, 9.7, 1375515500));
    EXPECT_EQ(db.manager.addTrackToDB(stored, true, false), -1);
    // The track keeps its old id, and the point that could not be inserted stays at -1.
    EXPECT_EQ(stored->dbRowId, storedId);
    EXPECT_EQ(stored->segments[0]->points.back()->dbRowId, -1);
    // Adding the single point directly is refused by the same trigger and also gives -1.
    EXPECT_EQ(
        db.manager.addTrackpointToDB(stored->segments[0]->points.back(), stored->segments[0]->dbRowId), -1);
    EXPECT_EQ(wholeContent(db.path), before);
}

TEST(TrackDatabaseTracksTest, SingleRowOperations)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = makeTrack("t", 1, 2, 3);
    const int64_t id = db.manager.addTrackToDB(track, false, false);
    ASSERT_GT(id, 0);
    const auto& segment = *track->segments[0];

    auto extra = point(47.5, 9.5, 1375516000);
    // Segment 0 held 3 points, and the extra point makes 4.
    const int64_t extraId = db.manager.addTrackpointToDB(extra, segment.dbRowId);
    EXPECT_GT(extraId, 0);
    EXPECT_EQ(extra->dbRowId, extraId);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT", "segment_id=" + std::to_string(segment.dbRowId)), 4);

    // Deleting one point leaves 3. Deleting all points of the segment leaves 0 there, while
    // segment 1 keeps its 3.
    ASSERT_TRUE(db.manager.deleteTrackpointFromDB(segment.points[0]->dbRowId));
    EXPECT_EQ(countRows(db.path, "TRACK_POINT", "segment_id=" + std::to_string(segment.dbRowId)), 3);
    ASSERT_TRUE(db.manager.deleteAllTrackPointsFromSegment(segment.dbRowId));
    EXPECT_EQ(countRows(db.path, "TRACK_POINT", "segment_id=" + std::to_string(segment.dbRowId)), 0);
    EXPECT_EQ(countRows(db.path, "TRACK_POINT"), 3);

    for (const auto& p : track->segments[1]->points)
        p->altitude += 100;
    // Segment 1's altitudes go from 500.5 to 600.5. Segment 0's points are still in memory, but
    // their rows were deleted, so only three rows are listed.
    ASSERT_TRUE(db.manager.updateTrackAltitudeInDB(track));
    EXPECT_EQ(RawDatabase(db.path).texts("SELECT tp_alt FROM TRACK_POINT ORDER BY tp_id"),
        (std::vector<std::string> { "600.5", "600.5", "600.5" }));

    ASSERT_TRUE(db.manager.updateTrackInDB(id, "New name", "New description"));
    const auto loaded = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "New name");
    EXPECT_EQ(loaded->description, "New description");
    // Updating the name and description leaves the track's time as it was.
    EXPECT_EQ(loaded->time, track->time);
}

TEST(TrackDatabaseTracksTest, ExportAndBackup)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const int64_t id = db.manager.addTrackToDB(makeTrack("Exported", 1, 2, 3), false, false);
    ASSERT_GT(id, 0);

    const std::string gpx = db.dir.file("exported.gpx");
    // The exported GPX is opened again and must give the same name and segment layout.
    ASSERT_TRUE(db.manager.exportTrackFromDatabaseToFile(gpx, id));
    const auto read = TrackManager::openFile(gpx);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, "Exported");
    ASSERT_EQ(read->segments.size(), 2u);
    EXPECT_EQ(read->segments[1]->points.size(), 3u);
    // An id that names no track fails, and the reason is not the file name.
    EXPECT_FALSE(db.manager.exportTrackFromDatabaseToFile(db.dir.file("missing.gpx"), 999));

    const std::string copy = db.dir.file("backup.sqlite");
    ASSERT_TRUE(db.manager.backupDatabase(copy));
    // The backup has the same content as the database file.
    EXPECT_EQ(wholeContent(copy), wholeContent(db.path));
    // A backup onto the database's own path is refused.
    EXPECT_FALSE(db.manager.backupDatabase(db.path)) << "a backup onto itself";
    // A target in a folder that does not exist fails.
    EXPECT_FALSE(db.manager.backupDatabase(db.dir.file("no-folder/backup.sqlite")));
}

// Courses a GPX file gives in whole degrees are stored and exported again; the export,
// under its track's name, holds nothing its reader passes over.
TEST(TrackDatabaseTracksTest, CoursesOfAFileAreStoredAndExported)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    std::string points;
    // Four points at latitudes 47.10 to 47.13, one second apart, with courses 0, 120, 240 and 360.
    for (int i = 0; i < 4; ++i)
        points += "<trkpt lat=\"47.1" + std::to_string(i) + "\" lon=\"9.5\"><time>2024-05-01T10:00:0"
            + std::to_string(i) + "Z</time><course>" + std::to_string(i * 120) + "</course></trkpt>";
    const auto read = TrackFixtures::openText(db.dir, "import.gpx",
        "<gpx version=\"1.1\" creator=\"x\"><trk><name>Ridge</name><trkseg>" + points
            + "</trkseg></trk></gpx>");
    ASSERT_NE(read, nullptr);
    const int64_t id = db.manager.addTrackToDB(read, false, true);
    ASSERT_GT(id, 0);
    // A course of 360 is kept as 360, not changed to 0.
    EXPECT_EQ(RawDatabase(db.path).texts("SELECT tp_course FROM TRACK_POINT ORDER BY tp_id"),
        (std::vector<std::string> { "0", "120", "240", "360" }));

    // The file is named after the track, as the export is.
    const std::string exported = db.dir.file("Ridge.gpx");
    ASSERT_TRUE(db.manager.exportTrackFromDatabaseToFile(exported, id));
    const auto again = TrackManager::openFile(exported);
    ASSERT_NE(again, nullptr);
    // kinds is 0 when the reader passed over nothing in the exported file.
    EXPECT_EQ(again->passedOver.kinds, 0u);
    std::vector<int> courses;
    for (const auto& point : TrackFixtures::allPoints(*again))
        courses.push_back(point->course);
    EXPECT_EQ(courses, (std::vector<int> { 0, 120, 240, 360 }));
}

namespace {

// What a point of the changed database reads as: left out, or its fields (NaN: no
// elevation).
struct StoredPointCase {
    // The SQL SET clause applied to the point at the same index as the case.
    const char* change;
    // Whether the point survives reading. The fields below are checked only when it does.
    bool kept;
    double latitude;
    // The expected elevation, where NO_ELEVATION means none.
    float altitude;
    int64_t time;
    float speed;
    int16_t course;
};

// Rebuilds the tables of points and waypoints with columns of no declared type, as a
// database written elsewhere may have them: SQLite then keeps every text as it was given,
// also one that reads as a number.
const char* const UNTYPED_COLUMNS
    = "ALTER TABLE TRACK_POINT RENAME TO OLD_POINTS;"
      "CREATE TABLE TRACK_POINT (tp_id INTEGER PRIMARY KEY AUTOINCREMENT, segment_id INTEGER, tp_lat, "
      "tp_lon, tp_alt, tp_time, tp_speed, tp_course, tp_distance);"
      "INSERT INTO TRACK_POINT SELECT * FROM OLD_POINTS; DROP TABLE OLD_POINTS;"
      "ALTER TABLE POI RENAME TO OLD_POI;"
      "CREATE TABLE POI (poi_id INTEGER PRIMARY KEY AUTOINCREMENT, track_id INTEGER, poi_name TEXT, "
      "poi_desc TEXT, poi_lat, poi_lon, poi_alt, poi_time, poi_type INTEGER, poi_url TEXT, poi_visible);"
      "INSERT INTO POI SELECT * FROM OLD_POI; DROP TABLE OLD_POI;";

} // namespace

// A value is read as a track file's text is: an integer or real, or text that is wholly one
// decimal number; NULL, a blob and every other text are none. A point or waypoint without a
// latitude or longitude is left out; a time that is none is unknown (0), an altitude none or
// beyond a float's range no elevation, a speed or course none unknown (-1).
TEST(TrackDatabaseStoredValuesTest, NullAndTextAreNoneAndNoPositionLeavesThePointOut)
{
    const float none = NO_ELEVATION;
    // Each case changes the point of its own index; the original point lies at 47.1 + i/10000.
    const StoredPointCase cases[] = {
        { "tp_lat='x'", false, 0, 0, 0, 0, 0 },
        { "tp_lon=NULL", false, 0, 0, 0, 0, 0 },
        { "tp_lat='47.1x'", false, 0, 0, 0, 0, 0 },
        { "tp_lat=X'34372E31'", false, 0, 0, 0, 0, 0 },
        { "tp_lat='47.1' || char(0) || '5'", false, 0, 0, 0, 0, 0 },
        { "tp_lon='0x10'", false, 0, 0, 0, 0, 0 },
        { "tp_lat=95", false, 0, 0, 0, 0, 0 },
        { "tp_lat=9e999", false, 0, 0, 0, 0, 0 },
        { "tp_time='2013-08-03T07:30:10Z', tp_alt='high', tp_speed='fast', tp_course='north'", true, 47.1008,
            none, 0, -1, -1 },
        { "tp_alt=1e39, tp_speed=-1e39, tp_course=1e300, tp_time=1e300", true, 47.1009, none, 0, -1, -1 },
        { "tp_alt=NULL, tp_time=NULL, tp_speed=NULL, tp_course=NULL", true, 47.101, none, 0, -1, -1 },
        { "tp_alt='12 m', tp_time='1375515110 s', tp_speed='3,5', tp_course='90°'", true, 47.1011, none, 0,
            -1, -1 },
        { "tp_lat=' 47.25 ', tp_alt='512.5', tp_time='1375515120', tp_speed='3.5e1', tp_course='90.7'", true,
            47.25, 512.5f, 1375515120, 35, 90 },
        { "tp_alt=0, tp_time=1375515130.9, tp_speed=0, tp_course=0", true, 47.1013, 0, 1375515130, 0, 0 },
        { "tp_alt=-9e999, tp_speed=12.5, tp_course=359", true, 47.1014, none, 1375515140, 12.5f, 359 },
    };
    // Fifteen cases. The first eight lose their position and are left out, the last seven are
    // kept.
    const int count = static_cast<int>(std::size(cases));

    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    // Six waypoints and one segment with a point for each case.
    const auto track = makeTrack("changed by hand", 6, 1, count);
    const int64_t id = db.manager.addTrackToDB(track, false, false);
    ASSERT_GT(id, 0);
    RawDatabase raw(db.path);
    // The columns lose their types before the edits, so the texts written below stay texts instead
    // of being converted by column affinity.
    ASSERT_TRUE(raw.run(UNTYPED_COLUMNS));
    for (int i = 0; i < count; ++i) {
        // Each case changes only the point of its own index, found by the row id makeTrack's store
        // gave it.
        ASSERT_TRUE(raw.run(std::string("UPDATE TRACK_POINT SET ") + cases[i].change
            + " WHERE tp_id=" + std::to_string(track->segments[0]->points[i]->dbRowId)))
            << cases[i].change;
    }
    // The waypoints likewise.
    const char* const waypointChanges[] = {
        "poi_lat='x'",
        "poi_lon=NULL",
        "poi_lat=X'3437'",
        "poi_time='2013-08-03T07:30:10Z', poi_alt='high'",
        "poi_alt=1e39, poi_time=NULL",
        "poi_lat='47.5', poi_alt='1234.5', poi_time='1375515000'",
    };
    // The first three changes remove a position, so three of the six waypoints are kept.
    for (size_t i = 0; i < std::size(waypointChanges); ++i) {
        ASSERT_TRUE(raw.run(std::string("UPDATE POI SET ") + waypointChanges[i]
            + " WHERE poi_id=" + std::to_string(track->waypoints[i]->dbRowId)))
            << waypointChanges[i];
    }

    const auto loaded = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->segments.size(), 1u);
    const auto& points = loaded->segments[0]->points;
    // next walks the points that were read. A case whose point is not the next one read was left
    // out.
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        const StoredPointCase& expected = cases[i];
        SCOPED_TRACE(expected.change);
        const bool read
            = next < points.size() && points[next]->dbRowId == track->segments[0]->points[i]->dbRowId;
        EXPECT_EQ(read, expected.kept);
        if (!read)
            continue;
        const TrackPoint& point = *points[next++];
        EXPECT_NEAR(point.latitude, expected.latitude, 1e-9);
        EXPECT_TRUE(TrackFixtures::sameElevation(point.altitude, expected.altitude, 0.0f)) << point.altitude;
        EXPECT_EQ(point.time, expected.time);
        // A speed or course that could not be read is -1. For example, '3.5e1' reads as 35 and
        // '90.7' as the course 90.
        EXPECT_EQ(point.speed, expected.speed);
        EXPECT_EQ(point.course, expected.course);
    }
    // Every point read matched a kept case: 15 - 8 = 7 points.
    EXPECT_EQ(next, points.size());

    std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
    ASSERT_TRUE(db.manager.getWaypointsFromDB(waypoints, false, id));
    // The three waypoints kept are the three without a change to their position.
    ASSERT_EQ(waypoints.size(), 3u);
    EXPECT_EQ(loaded->waypoints.size(), 3u);

    // Read with others, the track tells how many it left out: every point and waypoint
    // without a position above, and nothing of a track read whole.
    const int64_t whole = db.manager.addTrackToDB(makeTrack("whole", 2, 2, 3), false, false);
    ASSERT_GT(whole, 0);
    std::vector<std::shared_ptr<GpsTrack>> read;
    std::vector<int64_t> gone;
    std::vector<TrackManager::UnreadableRecords> unreadable;
    // Only tracks that lost something get an entry in unreadable, so the whole track adds none.
    ASSERT_TRUE(db.manager.getFullTracksFromDB({ whole, id }, read, gone, unreadable));
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].trackId, id);
    // Eight of the fifteen points and three of the six waypoints had no position.
    EXPECT_EQ(unreadable[0].points, 8u) << "the cases not kept";
    EXPECT_EQ(unreadable[0].waypoints, 3u);
    // waypoints[0] is the fourth waypoint: an ISO text time and the altitude 'high' read as
    // unknown time and no elevation.
    EXPECT_EQ(waypoints[0]->time, 0);
    EXPECT_TRUE(std::isnan(waypoints[0]->altitude));
    // waypoints[1] has an altitude of 1e39, beyond a float, so it has no elevation, and its NULL
    // time reads as 0.
    EXPECT_EQ(waypoints[1]->time, 0);
    EXPECT_TRUE(std::isnan(waypoints[1]->altitude));
    EXPECT_EQ(waypoints[2]->latitude, 47.5);
    EXPECT_EQ(waypoints[2]->altitude, 1234.5f);
    EXPECT_EQ(waypoints[2]->time, 1375515000);

    // The export writes what was read: no point at 0, no time of 1970, no elevation of 0 m
    // or of the largest float where there was none.
    const std::string gpx = db.dir.file("changed.gpx");
    // The export writes what was read, so the values read as none must not appear as numbers.
    ASSERT_TRUE(db.manager.exportTrackFromDatabaseToFile(gpx, id));
    const std::string written = TestSupport::readFile(gpx);
    EXPECT_EQ(written.find("lat=\"0.0"), std::string::npos) << written;
    EXPECT_EQ(written.find("1970-"), std::string::npos) << written;
    EXPECT_EQ(written.find("3402823"), std::string::npos) << written;
    const auto exported = TrackManager::openFile(gpx);
    ASSERT_NE(exported, nullptr);
    ASSERT_EQ(exported->segments.size(), 1u);
    // The export holds the seven points that were read.
    EXPECT_EQ(exported->segments[0]->points.size(), points.size());
    EXPECT_EQ(exported->waypoints.size(), 3u);
}

// Nothing in the program changes whether a waypoint is visible: an edit writes every other
// field and leaves poi_visible as stored, also where it holds something other than 0 or 1.
TEST(TrackDatabaseStoredValuesTest, AnEditOfAWaypointLeavesItsVisibilityAsStored)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    // Four waypoints and no segments: only the POI rows matter here.
    const auto track = makeTrack("visibility", 4, 0, 0);
    ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
    RawDatabase raw(db.path);
    // Each waypoint gets a different stored visibility: NULL, 7, the text 'hidden' and 0.
    ASSERT_TRUE(raw.run(
        "UPDATE POI SET poi_visible=NULL WHERE poi_id=" + std::to_string(track->waypoints[0]->dbRowId)
        + "; UPDATE POI SET poi_visible=7 WHERE poi_id=" + std::to_string(track->waypoints[1]->dbRowId)
        + "; UPDATE POI SET poi_visible='hidden' WHERE poi_id=" + std::to_string(track->waypoints[2]->dbRowId)
        + "; UPDATE POI SET poi_visible=0 WHERE poi_id=" + std::to_string(track->waypoints[3]->dbRowId)));
    const std::vector<std::string> before { "NULL", "7", "'hidden'", "0" };
    ASSERT_EQ(raw.texts("SELECT quote(poi_visible) FROM POI ORDER BY poi_id"), before);

    std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
    ASSERT_TRUE(db.manager.getWaypointsFromDB(waypoints, false, track->dbRowId));
    ASSERT_EQ(waypoints.size(), 4u);
    // Read visibility: NULL and the text are hidden, 7 is shown as a nonzero number, and 0 is
    // hidden.
    const std::vector<bool> visible { false, true, false, false };
    for (size_t i = 0; i < waypoints.size(); ++i) {
        TrackWayPoint& asRead = *waypoints[i];
        ASSERT_EQ(asRead.visible, visible[i]);
        TrackWayPoint edited = asRead;
        edited.name += " edited";
        edited.latitude += 0.01;
        // The edit flips visibility, so a write of that field would show in the file.
        edited.visible = !edited.visible;
        // The four-argument update writes edited over asRead's row and copies what was written
        // back into asRead.
        ASSERT_TRUE(
            db.manager.updateWaypointInDB(asRead, track->dbRowId, edited, db.manager.listedDatabaseFile()));
        // What was written, with the visibility as stored.
        EXPECT_EQ(asRead.name, edited.name);
        EXPECT_EQ(asRead.visible, visible[i]);
    }
    EXPECT_EQ(raw.texts("SELECT quote(poi_visible) FROM POI ORDER BY poi_id"), before);
    // The latitude grows by 0.01, for example waypoint 1 from 47.141 to 47.151.
    EXPECT_EQ(raw.texts("SELECT poi_name || ' ' || poi_lat FROM POI ORDER BY poi_id"),
        (std::vector<std::string> { "visibility waypoint 0 edited 47.15",
            "visibility waypoint 1 edited 47.151", "visibility waypoint 2 edited 47.152",
            "visibility waypoint 3 edited 47.153" }));
}

// The fields of tracks and waypoints that hold whole numbers are read like every other
// stored number: text that is not wholly one is none, never the number it begins with.
TEST(TrackDatabaseStoredValuesTest, TextThatBeginsWithANumberIsNoneInEveryField)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    // The first track has three waypoints to edit. The other two differ only in their stored time.
    const auto iso = makeTrack("ISO time", 3, 1, 2);
    const auto annotated = makeTrack("annotated time", 0, 1, 2);
    const auto plain = makeTrack("time as text", 0, 1, 2);
    for (const auto& track : { iso, annotated, plain })
        ASSERT_GT(db.manager.addTrackToDB(track, false, false), 0);
    const auto bookmark = waypoint("bookmark", 47.2, 9.6);
    ASSERT_GT(db.manager.addWaypointToDB(bookmark, -1), 0);
    RawDatabase raw(db.path);
    const auto id = [](int64_t rowId) { return std::to_string(rowId); };
    // Hand edits put numbers followed by text, or given only as text, into whole-number fields,
    // and a bookmark's track id becomes text.
    ASSERT_TRUE(raw.run("UPDATE TRACKS SET track_time='2013-08-03T07:30:10Z' WHERE track_id="
        + id(iso->dbRowId) + "; UPDATE TRACKS SET track_time='1375515000 (local)' WHERE track_id="
        + id(annotated->dbRowId) + "; UPDATE TRACKS SET track_time=' 1375515600 ' WHERE track_id="
        + id(plain->dbRowId) + "; UPDATE POI SET poi_type='3 (shop)', poi_visible='1 (shown)' WHERE poi_id="
        + id(iso->waypoints[0]->dbRowId)
        + "; UPDATE POI SET poi_type=NULL, poi_visible=NULL WHERE poi_id=" + id(iso->waypoints[1]->dbRowId)
        + "; UPDATE POI SET poi_type='7', poi_visible=1.0 WHERE poi_id=" + id(iso->waypoints[2]->dbRowId)
        + "; UPDATE POI SET track_id='-1 (bookmark)' WHERE poi_id=" + id(bookmark->dbRowId)));
    // The two tracks before the plain one now hold text in track_time, which shows the values did
    // not turn into numbers when stored.
    ASSERT_EQ(raw.texts("SELECT typeof(track_time) FROM TRACKS WHERE track_id<" + id(plain->dbRowId)),
        (std::vector<std::string> { "text", "text" }));

    std::vector<std::shared_ptr<GpsTrack>> tracks;
    ASSERT_TRUE(db.manager.getListOfTracksFromDB(tracks));
    ASSERT_EQ(tracks.size(), 3u);
    // Newest first: tracks[2] is the ISO track. Its text date is none, so the time is unknown (0).
    EXPECT_EQ(tracks[2]->time, 0) << "unknown, not 2013";
    EXPECT_EQ(tracks[1]->time, 0) << "unknown, not 1375515000";
    // Spaces around a number are allowed, so ' 1375515600 ' reads as the number.
    EXPECT_EQ(tracks[0]->time, 1375515600) << "wholly a number";
    const auto loaded = db.manager.getFullTrackFromDB(iso->dbRowId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->time, 0);

    // A type that is none is 0; a visibility that is none is hidden, as the query of visible
    // waypoints takes it.
    ASSERT_EQ(loaded->waypoints.size(), 3u);
    // '3 (shop)' is no number, so its type is 0, and '1 (shown)' reads as hidden.
    EXPECT_EQ(loaded->waypoints[0]->type, 0);
    EXPECT_FALSE(loaded->waypoints[0]->visible);
    EXPECT_EQ(loaded->waypoints[1]->type, 0);
    EXPECT_FALSE(loaded->waypoints[1]->visible);
    // The text '7' is wholly a number, and the real 1.0 counts as shown.
    EXPECT_EQ(loaded->waypoints[2]->type, 7);
    EXPECT_TRUE(loaded->waypoints[2]->visible);
    std::vector<std::shared_ptr<TrackWayPoint>> visible;
    // The visible-only query also finds only the third waypoint.
    ASSERT_TRUE(db.manager.getWaypointsFromDB(visible, true, iso->dbRowId));
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->dbRowId, iso->waypoints[2]->dbRowId);

    // A track id that is none names no track: the waypoint is no bookmark.
    const auto read = db.manager.getWaypointFromDB(bookmark->dbRowId);
    ASSERT_NE(read, nullptr);
    // The track id is text that is not wholly a number, so the waypoint is not read as a bookmark.
    EXPECT_NE(read->kind, 2);
    // A waypoint whose track id is a real track is read with kind 0.
    EXPECT_EQ(db.manager.getWaypointFromDB(iso->waypoints[2]->dbRowId)->kind, 0);
}
