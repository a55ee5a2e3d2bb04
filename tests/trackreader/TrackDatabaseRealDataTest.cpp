/*
 * Checks that tracks read from real GPX test files come back from the track database as they went
 * in. Each track is read twice: once as the summary list, without points, and once whole, and both
 * are compared against a second reading of the same file whose segment statistics are measured in
 * the test. A further test stores one file and a bookmark, then reads the tables with the sqlite3
 * command-line tool, so the schema, the default rows and every stored value are checked as the
 * text the tool prints. Numbers are compared within half a unit of the decimal the queries print,
 * and fixed formats expected values the way printf does in SQL.
 */
#include "TrackDatabaseFixtures.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace MapTrack;
using namespace TrackDatabaseFixtures;

namespace {

std::shared_ptr<GpsTrack> openTestTrack(const std::string& name)
{
    // Reads a file under the test data's tracks directory; callers treat a null result as the file
    // not read and stop on it.
    return TrackManager::openFile(TestSupport::testDataPath("tracks/" + name));
}

// A track read from the file and measured here, to compare what the database gives back.
std::shared_ptr<GpsTrack> measuredTestTrack(const std::string& name)
{
    // The file is read a second time so the copy handed to the database stays unmeasured while
    // this one gets each segment's statistics; a match then shows the stored statistics equal the
    // ones measured here.
    auto track = openTestTrack(name);
    if (track) {
        for (const auto& segment : track->segments)
            segment->calculateTrackMetrics(true, true);
    }
    return track;
}

// Half a unit of the last stored decimal, and a little for the float the model keeps.
constexpr double COORDINATE_TOLERANCE = 0.5e-8 + 1e-12;
// The tolerance is half a unit of the sixth decimal, the precision the SQL queries print these
// numbers with, plus one ten-millionth of the value itself; for an original of 1000 that allows
// 0.0000005 + 0.0001 = 0.0001005.
void expectStoredNumber(double read, double original)
{
    EXPECT_NEAR(read, original, 0.5e-6 + std::abs(original) * 1e-7);
}

// Name, description and time are always compared. With withPoints false only the segment summaries
// are compared and each read segment must hold no points, which is how the track list gives them;
// with it true, waypoints and every point are compared too. The ASSERT macros here end only this
// helper, not the calling test, so a size mismatch skips the element loops while the caller goes
// on.
void expectSameTrack(const GpsTrack& read, const GpsTrack& original, bool withPoints)
{
    EXPECT_EQ(read.name, original.name);
    EXPECT_EQ(read.description, original.description);
    EXPECT_EQ(read.time, original.time);
    if (withPoints) {
        ASSERT_EQ(read.waypoints.size(), original.waypoints.size());
        for (size_t w = 0; w < read.waypoints.size(); ++w) {
            const TrackWayPoint& a = *read.waypoints[w];
            const TrackWayPoint& b = *original.waypoints[w];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.description, b.description);
            EXPECT_NEAR(a.latitude, b.latitude, COORDINATE_TOLERANCE);
            EXPECT_NEAR(a.longitude, b.longitude, COORDINATE_TOLERANCE);
            // Altitudes can be NaN, as the NULL altitude branch of the row test shows, and
            // EXPECT_NEAR fails on any NaN, so the fixture's own comparison is used instead.
            EXPECT_TRUE(TrackFixtures::sameElevation(a.altitude, b.altitude))
                << a.altitude << " " << b.altitude;
            EXPECT_EQ(a.time, b.time);
            EXPECT_EQ(a.visible, b.visible);
            EXPECT_EQ(a.type, b.type);
        }
    }
    ASSERT_EQ(read.segments.size(), original.segments.size());
    for (size_t s = 0; s < read.segments.size(); ++s) {
        SCOPED_TRACE("segment " + std::to_string(s));
        const TrackSegment& a = *read.segments[s];
        const TrackSegment& b = *original.segments[s];
        EXPECT_EQ(a.name, b.name);
        expectStoredNumber(a.distance, b.distance);
        EXPECT_EQ(a.startTime, b.startTime);
        EXPECT_EQ(a.totalDuration, b.totalDuration);
        expectStoredNumber(a.avgSpeed, b.avgSpeed);
        expectStoredNumber(a.ascent, b.ascent);
        expectStoredNumber(a.descent, b.descent);
        // A listed segment carries its statistics but no points, so an empty point list is all
        // that is checked for it.
        if (!withPoints) {
            EXPECT_TRUE(a.points.empty());
            continue;
        }
        ASSERT_EQ(a.points.size(), b.points.size());
        for (size_t p = 0; p < a.points.size(); ++p) {
            const TrackPoint& x = *a.points[p];
            const TrackPoint& y = *b.points[p];
            EXPECT_NEAR(x.latitude, y.latitude, COORDINATE_TOLERANCE) << "point " << p;
            EXPECT_NEAR(x.longitude, y.longitude, COORDINATE_TOLERANCE) << "point " << p;
            EXPECT_TRUE(TrackFixtures::sameElevation(x.altitude, y.altitude))
                << "point " << p << ": " << x.altitude << " " << y.altitude;
            EXPECT_EQ(x.time, y.time) << "point " << p;
            expectStoredNumber(x.speed, y.speed);
            EXPECT_EQ(x.course, y.course) << "point " << p;
            expectStoredNumber(x.distance, y.distance);
        }
    }
}

// Stores the file's track, then lists it and loads it back.
void storeListAndLoad(const std::string& name)
{
    // Each call uses a new database file, so the stored track is the only one listed.
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = openTestTrack(name);
    const auto reference = measuredTestTrack(name);
    ASSERT_TRUE(track && reference);
    // The test requires a positive row id; the same id is then used to load the track whole.
    const int64_t id = db.manager.addTrackToDB(track, false, false);
    ASSERT_GT(id, 0);

    std::vector<std::shared_ptr<GpsTrack>> listed;
    ASSERT_TRUE(db.manager.getListOfTracksFromDB(listed));
    ASSERT_EQ(listed.size(), 1u);
    {
        SCOPED_TRACE("listed");
        expectSameTrack(*listed[0], *reference, false);
    }
    const auto loaded = db.manager.getFullTrackFromDB(id);
    ASSERT_NE(loaded, nullptr);
    SCOPED_TRACE("loaded");
    expectSameTrack(*loaded, *reference, true);
}

// Output lines of the sqlite3 command-line tool running the SQL on the file.
std::vector<std::string> sqliteTool(
    const TestSupport::TempDir& dir, const std::string& database, const std::string& sql)
{
    // The SQL goes to a script file in the test's directory and reaches the tool on standard
    // input; -batch, -noheader and the '|' separator make each result row one line with its
    // columns joined by '|', the form the expected strings are built in.
    const std::string script = dir.file("query.sql");
    EXPECT_TRUE(TestSupport::writeFile(script, sql + "\n"));
    const std::string command
        = "sqlite3 -batch -noheader -separator '|' '" + database + "' < '" + script + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // If the pipe cannot be opened the result is empty, which fails whatever comparison the caller
    // makes.
    if (!pipe)
        return lines;
    std::string output;
    char block[4096];
    size_t read;
    while ((read = std::fread(block, 1, sizeof block, pipe)) > 0)
        output.append(block, read);
    // pclose gives the tool's exit status; a nonzero status fails the test, but the lines read so
    // far are still returned.
    EXPECT_EQ(pclose(pipe), 0) << command;
    size_t start = 0;
    // Splits the output at each newline and drops any trailing piece without one;
    // "1|db_version|1\n" gives the single line "1|db_version|1".
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    // Writes the value with exactly the given number of decimals, rounded, matching printf('%.8f')
    // and printf('%.6f') in the queries; fixed(47.123456789, 8) gives "47.12345679" and
    // fixed(455.0, 6) gives "455.000000".
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

} // namespace

TEST(TrackDatabaseRealDataTest, MalbunDriveIsStoredListedAndLoadedWhole)
{
    TESSALINE_REQUIRE_TESTDATA();
    storeListAndLoad("malbun-drive.gpx");
}

TEST(TrackDatabaseRealDataTest, LinesIsStoredListedAndLoadedWhole)
{
    TESSALINE_REQUIRE_TESTDATA();
    storeListAndLoad("lines.gpx");
}

TEST(TrackDatabaseRealDataTest, TheCommandLineToolReadsTheSchemaAndRows)
{
    TESSALINE_REQUIRE_TESTDATA();
    // The test is skipped rather than failed when the shell cannot find sqlite3.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the sqlite3 command-line tool is not installed (scripts/setup installs it)";
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto track = openTestTrack("malbun-drive.gpx");
    const auto reference = measuredTestTrack("malbun-drive.gpx");
    ASSERT_TRUE(track && reference);
    // In a new database the track's row id is 1, the track id the expected POI and TRACK_SEGMENT
    // rows below assume.
    ASSERT_EQ(db.manager.addTrackToDB(track, false, false), 1);
    auto bookmark = waypoint("Gaflei \"Alp\"", 47.123456789, 9.5432101234);
    bookmark->visible = false;
    // The expected POI rows number the file's waypoints from 1, so this bookmark taking id 3 means
    // the file holds two waypoints; -1 stores it under no track.
    ASSERT_EQ(db.manager.addWaypointToDB(bookmark, -1), 3);

    // sqlite_master keeps each table's and index's CREATE statement as written. Rows named
    // sqlite%, such as the sequence table kept for AUTOINCREMENT, are left out. Ordering by rowid
    // gives creation order, which puts the four indexes before ONLINE_MAPS.
    EXPECT_EQ(sqliteTool(db.dir, db.path,
                  "SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY rowid;"),
        (std::vector<std::string> {
            "CREATE TABLE APP_SETTINGS (id INTEGER PRIMARY KEY, app_key TEXT, app_value TEXT)",
            "CREATE TABLE POI (poi_id INTEGER PRIMARY KEY AUTOINCREMENT, track_id INTEGER, poi_name TEXT, "
            "poi_desc "
            "TEXT, poi_lat NUMERIC, poi_lon NUMERIC, poi_alt NUMERIC, poi_time INTEGER, poi_type INTEGER, "
            "poi_url "
            "TEXT, poi_visible INTEGER)",
            "CREATE TABLE TRACKS (track_id INTEGER PRIMARY KEY AUTOINCREMENT, track_name TEXT, "
            "track_description "
            "TEXT, track_time INTEGER)",
            "CREATE TABLE TRACK_POINT (tp_id INTEGER PRIMARY KEY AUTOINCREMENT, segment_id INTEGER, tp_lat "
            "NUMERIC, "
            "tp_lon NUMERIC, tp_alt NUMERIC, tp_time INTEGER, tp_speed NUMERIC, tp_course NUMERIC, "
            "tp_distance "
            "NUMERIC)",
            "CREATE TABLE TRACK_SEGMENT (segment_id INTEGER PRIMARY KEY AUTOINCREMENT, seg_distance NUMERIC, "
            "seg_time INTEGER, track_id INTEGER, seg_duration INTEGER, seg_name TEXT, seg_description TEXT, "
            "seg_avgspeed NUMERIC, seg_ascent NUMERIC, seg_descent NUMERIC)",
            "CREATE UNIQUE INDEX index_app_key ON APP_SETTINGS(app_key ASC)",
            "CREATE INDEX index_poi_trackid ON POI(track_id ASC)",
            "CREATE INDEX index_seg_trackid ON TRACK_SEGMENT(track_id ASC)",
            "CREATE INDEX index_tp_segid ON TRACK_POINT(segment_id ASC)",
            "CREATE TABLE ONLINE_MAPS (map_id INTEGER PRIMARY KEY AUTOINCREMENT, om_name TEXT, om_url TEXT, "
            "om_min_zoom INTEGER, om_max_zoom INTEGER, om_useragent TEXT, om_imgformat TEXT, om_download "
            "INTEGER, "
            "om_copyright TEXT, om_field1 TEXT, om_field2 TEXT, om_field3 TEXT)",
        }));
    EXPECT_EQ(sqliteTool(db.dir, db.path, "SELECT * FROM APP_SETTINGS;"),
        std::vector<std::string> { "1|db_version|1" });
    // quote() turns NULL into the text NULL; without it the tool prints NULL as an empty field,
    // which could not be told apart from an empty string.
    EXPECT_EQ(
        sqliteTool(db.dir, db.path,
            "SELECT map_id, om_name, om_min_zoom, om_max_zoom, om_imgformat, om_download, om_copyright, "
            "quote(om_field1) FROM ONLINE_MAPS;"),
        (std::vector<std::string> { "1|OpenStreetMap|0|22|png|0|(C) OpenStreetMap contributors|NULL",
            "2|OpenCycleMap|0|22|png|0|(C) OpenStreetMap contributors|NULL",
            "3|MapQuest-OSM|0|18|jpg|1|Tiles Courtesy of MapQuest|NULL",
            "4|MapQuest Open Aerial|0|18|jpg|1|Tiles Courtesy of MapQuest|NULL" }));

    EXPECT_EQ(sqliteTool(db.dir, db.path, "SELECT * FROM TRACKS;"),
        std::vector<std::string> {
            "1|" + reference->name + "|" + reference->description + "|" + std::to_string(reference->time) });

    std::vector<std::string> waypoints;
    int64_t poiId = 0;
    // Each of the file's waypoints is expected under track 1 with a REAL latitude, its position
    // printed to eight decimals and its altitude to six, and visible stored as 1.
    for (const auto& wp : reference->waypoints)
        waypoints.push_back(std::to_string(++poiId) + "|1|" + wp->name + "|" + wp->description + "|real|"
            + fixed(wp->latitude, 8) + "|" + fixed(wp->longitude, 8) + "|" + fixed(wp->altitude, 6) + "|"
            + std::to_string(wp->time) + "|" + std::to_string(wp->type) + "|" + wp->url + "|1");
    // The double quotes of the name, description and URL are stored as single quotes.
    waypoints.push_back("3|-1|Gaflei 'Alp'|Gaflei 'Alp' description|real|47.12345679|9.54321012|455.000000|"
                        "1375514940|3|https://127.0.0.1:1/Gaflei 'Alp'|0");
    EXPECT_EQ(
        sqliteTool(db.dir, db.path,
            "SELECT poi_id, track_id, poi_name, poi_desc, typeof(poi_lat), printf('%.8f', poi_lat), "
            "printf('%.8f', poi_lon), printf('%.6f', poi_alt), poi_time, poi_type, poi_url, poi_visible "
            "FROM POI ORDER BY poi_id;"),
        waypoints);

    // Segment and point ids run from 1 in file order across all segments, so the expected rows are
    // counted in the same nested loop.
    std::vector<std::string> segments;
    std::vector<std::string> points;
    int64_t segmentId = 0;
    int64_t pointId = 0;
    for (const auto& segment : reference->segments) {
        // A zero distance would mean the reference was never measured, which would make the
        // segment row comparison meaningless.
        ASSERT_GT(segment->distance, 0.0f) << "statistics measured before storing";
        segments.push_back(std::to_string(++segmentId) + "|" + fixed(segment->distance, 6) + "|"
            + std::to_string(segment->startTime) + "|1|" + std::to_string(segment->totalDuration) + "|"
            + segment->name + "|" + segment->description + "|" + fixed(segment->avgSpeed, 6) + "|"
            + fixed(segment->ascent, 6) + "|" + fixed(segment->descent, 6));
        for (const auto& p : segment->points)
            points.push_back(std::to_string(++pointId) + "|" + std::to_string(segmentId) + "|"
                + fixed(p->latitude, 8) + "|" + fixed(p->longitude, 8) + "|"
                + (std::isnan(p->altitude) ? std::string("NULL") : fixed(p->altitude, 6)) + "|"
                + std::to_string(p->time) + "|" + fixed(p->speed, 6) + "|" + std::to_string(p->course) + "|"
                + fixed(p->distance, 6));
    }
    EXPECT_EQ(
        sqliteTool(db.dir, db.path,
            "SELECT segment_id, printf('%.6f', seg_distance), seg_time, track_id, seg_duration, seg_name, "
            "seg_description, printf('%.6f', seg_avgspeed), printf('%.6f', seg_ascent), "
            "printf('%.6f', seg_descent) FROM TRACK_SEGMENT ORDER BY segment_id;"),
        segments);
    const auto storedPoints = sqliteTool(db.dir, db.path,
        "SELECT tp_id, segment_id, printf('%.8f', tp_lat), printf('%.8f', tp_lon), "
        "CASE WHEN tp_alt IS NULL THEN 'NULL' ELSE printf('%.6f', tp_alt) END, "
        "tp_time, printf('%.6f', tp_speed), tp_course, printf('%.6f', tp_distance) FROM TRACK_POINT ORDER BY "
        "tp_id;");
    // Points are compared row by row after the count, so a mismatch reports the one differing line
    // rather than the whole list.
    ASSERT_EQ(storedPoints.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(storedPoints[i], points[i]);
}
