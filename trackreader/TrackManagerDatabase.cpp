#include "trackreader/TrackDatabaseSql.h"
#include "trackreader/TrackManager.h"
#include "trackreader/TrackManagerSession.h"
#include "trackreader/TrackXmlReading.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace MapTrack {

using namespace TrackDatabaseSql;

namespace {

const int SCHEMA_VERSION = 1;
const char* const VERSION_KEY = "db_version";
// A waypoint stored under this track id is a global waypoint (bookmark).
const int64_t BOOKMARK_TRACK_ID = -1;
const int32_t BOOKMARK_KIND = 2;

// The schema of version 1, statement by statement, as the mobile editions create it.
const char* const CREATE_APP_SETTINGS
    = "CREATE TABLE APP_SETTINGS (id INTEGER PRIMARY KEY, app_key TEXT, app_value TEXT); ";
const char* const CREATE_TRACK_TABLES[] = {
    "CREATE TABLE POI (poi_id INTEGER PRIMARY KEY AUTOINCREMENT, track_id INTEGER, poi_name TEXT, poi_desc "
    "TEXT, "
    "poi_lat NUMERIC, poi_lon NUMERIC, poi_alt NUMERIC, poi_time INTEGER, poi_type INTEGER, poi_url TEXT, "
    "poi_visible INTEGER);",
    "CREATE TABLE TRACKS (track_id INTEGER PRIMARY KEY AUTOINCREMENT, track_name TEXT, track_description "
    "TEXT, "
    "track_time INTEGER);",
    "CREATE TABLE TRACK_POINT (tp_id INTEGER PRIMARY KEY AUTOINCREMENT, segment_id INTEGER, tp_lat NUMERIC, "
    "tp_lon NUMERIC, tp_alt NUMERIC, tp_time INTEGER, tp_speed NUMERIC, tp_course NUMERIC, tp_distance "
    "NUMERIC);",
    "CREATE TABLE TRACK_SEGMENT (segment_id INTEGER PRIMARY KEY AUTOINCREMENT, seg_distance NUMERIC, "
    "seg_time "
    "INTEGER, track_id INTEGER, seg_duration INTEGER, seg_name TEXT, seg_description TEXT, seg_avgspeed "
    "NUMERIC, "
    "seg_ascent NUMERIC, seg_descent NUMERIC);",
    "CREATE UNIQUE INDEX index_app_key ON APP_SETTINGS(app_key ASC);",
    "CREATE INDEX index_poi_trackid ON POI(track_id ASC);",
    "CREATE INDEX index_seg_trackid ON TRACK_SEGMENT(track_id ASC);",
    "CREATE INDEX index_tp_segid ON TRACK_POINT(segment_id ASC);",
};
// Every table the operations use, with every column they read or write; a database without
// one of them is refused. Further tables and columns are no concern.
struct RequiredTable {
    const char* name;
    std::vector<const char*> columns;
};
const RequiredTable REQUIRED_TABLES[] = {
    { "APP_SETTINGS", { "app_key", "app_value" } },
    { "POI",
        { "poi_id", "track_id", "poi_name", "poi_desc", "poi_lat", "poi_lon", "poi_alt", "poi_time",
            "poi_type", "poi_url", "poi_visible" } },
    { "TRACKS", { "track_id", "track_name", "track_description", "track_time" } },
    { "TRACK_POINT",
        { "tp_id", "segment_id", "tp_lat", "tp_lon", "tp_alt", "tp_time", "tp_speed", "tp_course",
            "tp_distance" } },
    { "TRACK_SEGMENT",
        { "segment_id", "track_id", "seg_name", "seg_description", "seg_time", "seg_distance", "seg_duration",
            "seg_avgspeed", "seg_ascent", "seg_descent" } },
    { "ONLINE_MAPS",
        { "map_id", "om_name", "om_url", "om_min_zoom", "om_max_zoom", "om_useragent", "om_imgformat",
            "om_copyright", "om_download" } },
};

// Orders names as SQL finds them: without regard to the case of ASCII letters.
struct SqlNameOrder {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
        });
    }
};

const char* const SELECT_WAYPOINTS
    = "SELECT poi_id, poi_name, poi_desc, poi_lat, poi_lon, poi_alt, poi_time, "
      "poi_type, poi_url, poi_visible FROM POI WHERE track_id=? ORDER BY poi_id";
const char* const SELECT_VISIBLE_WAYPOINTS = "SELECT poi_id, poi_name, poi_desc, poi_lat, poi_lon, poi_alt, "
                                             "poi_time, poi_type, poi_url, poi_visible FROM "
                                             "POI WHERE track_id=? AND poi_visible=1 ORDER BY poi_id";
const char* const SELECT_SEGMENTS
    = "SELECT segment_id, seg_distance, seg_time, seg_duration, seg_name, "
      "seg_description, seg_avgspeed, seg_ascent, seg_descent FROM TRACK_SEGMENT "
      "WHERE track_id=? ORDER BY segment_id";
const char* const SELECT_POINTS
    = "SELECT tp_lat, tp_lon, tp_alt, tp_time, tp_speed, tp_course, tp_distance, tp_id "
      "FROM TRACK_POINT WHERE segment_id=? ORDER BY tp_id";

// A stored number the model holds as a float; none where it is none or beyond a float's
// range.
float storedFloat(const CppSQLite3Query& row, int column, float none)
{
    double value = 0;
    return storedNumber(row, column, value) && std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : none;
}

// A stored time in seconds since 1970; 0 (unknown) where it is none or beyond the model's
// range. Fractions of a second are cut off.
int64_t storedTime(const CppSQLite3Query& row, int column)
{
    int64_t time = 0;
    return storedInteger(row, column, time) ? time : 0;
}

// A stored position, as a file's coordinates are taken: false where the latitude or the
// longitude is none or outside the earth's range, so that the point is left out.
bool storedPosition(const CppSQLite3Query& row, int latitudeColumn, double& latitude, double& longitude)
{
    return storedNumber(row, latitudeColumn, latitude) && storedNumber(row, latitudeColumn + 1, longitude)
        && TrackXml::isValidPosition(latitude, longitude);
}

// A stored altitude: NULL, text that is no number and a number beyond a float's range are
// no elevation; a number, 0 of older files too, is kept.
float altitudeOfField(const CppSQLite3Query& row, int column)
{
    return storedFloat(row, column, NO_ELEVATION);
}

// A stored version that is none is no version (0); one beyond an int is later than any.
int versionOf(const CppSQLite3Query& row)
{
    double value = 0;
    if (!storedNumber(row, 0, value))
        return 0;
    return value >= INT_MAX ? INT_MAX : value <= INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The schema version the file states: 0 without one, -1 when it cannot be read.
int storedVersion(CppSQLite3DB& connection)
{
    BoundStatement query(connection, "SELECT app_value FROM APP_SETTINGS WHERE app_key=?");
    int version = 0;
    bool first = true;
    const bool read = query.text(VERSION_KEY).forEachRow([&](const CppSQLite3Query& row) {
        if (first)
            version = versionOf(row);
        first = false;
    });
    return read ? version : -1;
}

// What a file holds, as far as opening it as a track database needs to know.
struct Schema {
    // No table, index, view or trigger at all: a new file.
    bool empty = true;
    std::set<std::string> tables;
    // The columns of each required table the file holds.
    std::map<std::string, std::set<std::string, SqlNameOrder>> columns;
    int version = 0;

    bool has(const char* table) const { return tables.count(table) != 0; }
    // Tables but no APP_SETTINGS: the file of another program, never changed here.
    bool foreign() const { return !empty && !has("APP_SETTINGS"); }
    // Whether bringing it to the schema would write: an older or unversioned file, or one
    // of this version without ONLINE_MAPS. A file of a later version is used as it stands.
    bool lacksSchema() const
    {
        return version < SCHEMA_VERSION || (version == SCHEMA_VERSION && !has("ONLINE_MAPS"));
    }
    bool complete() const
    {
        for (const RequiredTable& table : REQUIRED_TABLES) {
            if (!has(table.name))
                return false;
        }
        return true;
    }
    // The first column that a required table the file holds lacks; false when none does.
    bool lacksColumn(TrackManager::MissingColumn* missing) const
    {
        for (const RequiredTable& table : REQUIRED_TABLES) {
            const auto held = columns.find(table.name);
            if (held == columns.end())
                continue;
            for (const char* column : table.columns) {
                if (held->second.count(column) == 0) {
                    if (missing)
                        *missing = { table.name, column };
                    return true;
                }
            }
        }
        return false;
    }
};

enum class SchemaRead {
    Read,
    // SQLite refused to read through a connection that cannot write: the file needs a
    // writer first (a journal left by an interrupted change must be rolled back).
    NeedsWriter,
    // No SQLite database, or one that cannot be read.
    Failed,
};

SchemaRead readSchema(CppSQLite3DB& connection, Schema& schema)
{
    CppSQLite3Query rows = connection.execQuery("SELECT type, name FROM sqlite_master");
    while (!rows.failed() && !rows.eof()) {
        schema.empty = false;
        if (std::strcmp(rows.getStringField(0, ""), "table") == 0)
            schema.tables.insert(rows.getStringField(1, ""));
        rows.nextRow();
    }
    if (rows.failed())
        return (rows.resultCode() & 0xff) == SQLITE_READONLY ? SchemaRead::NeedsWriter : SchemaRead::Failed;
    BoundStatement columnQuery(connection, "SELECT name FROM pragma_table_info(?)");
    for (const RequiredTable& table : REQUIRED_TABLES) {
        if (!schema.has(table.name))
            continue;
        auto& held = schema.columns[table.name];
        if (!columnQuery.text(table.name).forEachRow([&](const CppSQLite3Query& row) {
                held.insert(row.getStringField(0, ""));
            }))
            return SchemaRead::Failed;
    }
    if (schema.has("APP_SETTINGS")) {
        schema.version = storedVersion(connection);
        if (schema.version < 0)
            return SchemaRead::Failed;
    }
    return SchemaRead::Read;
}

QString fileName(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString walFileOf(const std::string& path)
{
    return fileName(path) + "-wal";
}

// Whether a reader has to see a "-wal" file: the file's header names the WAL journal mode
// (file format versions 2 at offsets 18 and 19), or a "-wal" file lies beside it, which
// SQLite reads whatever the header says.
bool usesWal(const std::string& path)
{
    if (QFile::exists(walFileOf(path)))
        return true;
    QFile file(fileName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && header[18] == 2 && header[19] == 2;
}

// SQLite deletes a "-wal" file that holds anything when it finds one beside an empty or
// missing database file, also through a connection that cannot write.
bool walBesideNoDatabase(const std::string& path)
{
    return QFileInfo(walFileOf(path)).size() > 0 && QFileInfo(fileName(path)).size() == 0;
}

// A connection that cannot write and changes nothing beside the file. A file that uses a
// WAL is read together with what its "-wal" file holds through the snapshot layer: a
// reader of SQLite's own would create a "-shm" file beside it and, where the folder takes
// none, could not read the WAL at all. Other files are read by SQLite's reader, which
// notices a journal left behind by an interrupted change.
bool openForReading(CppSQLite3DB& connection, const std::string& path, int busyTimeoutMs)
{
    connection.setBusyTimeout(busyTimeoutMs);
    return usesWal(path) ? connection.openSnapshot(path.c_str()) : connection.openReadOnly(path.c_str());
}

// Whether nothing is at the path: the file, or a folder on its way, does not exist. A
// folder that cannot be searched, a link that loops or a name too long say nothing about
// it.
bool nothingAtPath(const std::string& path)
{
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Whether SQLite's message says that a statement named a table or column the file does not
// hold.
bool namesMissingSchema(const std::string& message)
{
    const auto startsWith = [&message](const char* start) { return message.rfind(start, 0) == 0; };
    return startsWith("no such table") || startsWith("no such column")
        || message.find(" has no column named ") != std::string::npos;
}

// Whether changes to the file can be written as far as the file system tells: its folder
// takes SQLite's journal beside it, and the file (when it exists) is writable and not
// marked read-only. The permission bits are asked as well because a privileged user may
// write anywhere, and a file marked read-only is one its owner wants left alone.
bool writableLocation(const std::string& path)
{
    const QFileInfo file(fileName(path));
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return false;
    if (!file.exists())
        return true;
    const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return file.isFile() && file.isWritable() && (file.permissions() & anyWrite);
}

// Whether SQLite can write to the existing file: it opens a file it cannot write (a
// read-only medium, a file without write access) for reading only.
bool opensForWriting(const std::string& path, int busyTimeoutMs)
{
    CppSQLite3DB connection;
    connection.setBusyTimeout(busyTimeoutMs);
    return connection.openReadWrite(path.c_str()) && !connection.isReadOnly();
}

// The row ids a failed store must give back: each object's id as it was before.
class RowIdJournal {
public:
    void assign(int64_t& field, int64_t value)
    {
        m_entries.emplace_back(&field, field);
        field = value;
    }
    void restore()
    {
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
            *entry->first = entry->second;
        m_entries.clear();
    }

private:
    std::vector<std::pair<int64_t*, int64_t>> m_entries;
};

// Whether a stored waypoint is visible: a number other than 0. One that is none is not, as
// the query of visible waypoints (poi_visible=1) leaves it out.
bool storedVisibility(const CppSQLite3Query& row, int column)
{
    int64_t visible = 0;
    return storedInteger(row, column, visible) && visible != 0;
}

// The waypoint of a row; null where its position is none, as a file's waypoint without one
// is left out.
std::shared_ptr<TrackWayPoint> waypointFromRow(const CppSQLite3Query& row, int64_t trackId)
{
    double latitude = 0;
    double longitude = 0;
    if (!storedPosition(row, 3, latitude, longitude))
        return nullptr;
    auto waypoint = std::make_shared<TrackWayPoint>(latitude, longitude, altitudeOfField(row, 5),
        storedTime(row, 6), row.getStringField(1, ""), row.getStringField(2, ""), row.getInt64Field(0, 0),
        storedVisibility(row, 9));
    waypoint->url = row.getStringField(8, "");
    waypoint->type = storedInt(row, 7, 0);
    if (trackId == BOOKMARK_TRACK_ID)
        waypoint->kind = BOOKMARK_KIND;
    return waypoint;
}

// The track a waypoint is stored under; one that is none is no track and no bookmark.
int64_t storedTrackId(const CppSQLite3Query& row, int column)
{
    int64_t trackId = 0;
    return storedInteger(row, column, trackId) ? trackId : 0;
}

std::shared_ptr<TrackSegment> segmentFromRow(const CppSQLite3Query& row)
{
    auto segment = std::make_shared<TrackSegment>();
    segment->dbRowId = row.getInt64Field(0, 0);
    segment->distance = storedFloat(row, 1, 0.0f);
    segment->startTime = storedTime(row, 2);
    segment->totalDuration = storedTime(row, 3);
    segment->name = row.getStringField(4, "");
    segment->description = row.getStringField(5, "");
    segment->avgSpeed = storedFloat(row, 6, 0.0f);
    segment->ascent = storedFloat(row, 7, 0.0f);
    segment->descent = storedFloat(row, 8, 0.0f);
    return segment;
}

// The point of a row; null where its position is none, as a file's point without one is
// left out. A speed or course that is none is unknown (-1).
std::shared_ptr<TrackPoint> pointFromRow(const CppSQLite3Query& row)
{
    double latitude = 0;
    double longitude = 0;
    if (!storedPosition(row, 0, latitude, longitude))
        return nullptr;
    double course = 0;
    return std::make_shared<TrackPoint>(latitude, longitude, altitudeOfField(row, 2), storedTime(row, 3),
        storedFloat(row, 4, -1.0f), storedNumber(row, 5, course) ? courseOfNumber(course) : int16_t(-1),
        storedFloat(row, 6, 0.0f), row.getInt64Field(7, 0));
}

// Reads the waypoints of one track on an open connection; those left out for want of a
// position are counted in unreadable, where given.
bool readWaypoints(CppSQLite3DB& connection, std::vector<std::shared_ptr<TrackWayPoint>>& out,
    bool onlyVisible, int64_t trackId, size_t* unreadable = nullptr)
{
    BoundStatement query(connection, onlyVisible ? SELECT_VISIBLE_WAYPOINTS : SELECT_WAYPOINTS);
    std::vector<std::shared_ptr<TrackWayPoint>> read;
    size_t leftOut = 0;
    const bool ok = query.integer(trackId).forEachRow([&](const CppSQLite3Query& row) {
        if (auto waypoint = waypointFromRow(row, trackId))
            read.push_back(std::move(waypoint));
        else
            ++leftOut;
    });
    if (!ok)
        return false;
    out.insert(out.end(), read.begin(), read.end());
    if (unreadable)
        *unreadable += leftOut;
    return true;
}

// Reads the segments of one track, with or without their points; the points left out for
// want of a position are counted in unreadablePoints, where given.
bool readSegments(BoundStatement& segmentQuery, BoundStatement* pointQuery, GpsTrack& track,
    size_t* unreadablePoints = nullptr)
{
    if (!segmentQuery.integer(track.dbRowId).forEachRow([&](const CppSQLite3Query& row) {
            track.segments.push_back(segmentFromRow(row));
        }))
        return false;
    if (!pointQuery)
        return true;
    for (const auto& segment : track.segments) {
        if (!pointQuery->integer(segment->dbRowId).forEachRow([&](const CppSQLite3Query& row) {
                if (auto point = pointFromRow(row))
                    segment->points.push_back(std::move(point));
                else if (unreadablePoints)
                    ++*unreadablePoints;
            }))
            return false;
    }
    return true;
}

std::shared_ptr<GpsTrack> trackFromRow(const CppSQLite3Query& row)
{
    auto track = std::make_shared<GpsTrack>();
    track->dbRowId = row.getInt64Field(0, 0);
    track->name = row.getStringField(1, "");
    track->description = row.getStringField(2, "");
    // Unknown (0) where it is none: the track is then named by its points' first time.
    track->time = storedTime(row, 3);
    return track;
}

bool insertWaypoint(CppSQLite3DB& connection, TrackWayPoint& waypoint, int64_t trackId, RowIdJournal& journal)
{
    BoundStatement insert(connection,
        "INSERT INTO POI (track_id, poi_name, poi_desc, poi_lat, poi_lon, poi_alt, poi_time, poi_type, "
        "poi_url, "
        "poi_visible) VALUES(?,?,?,?,?,?,?,?,?,?)");
    insert.integer(trackId)
        .text(waypoint.name)
        .text(waypoint.description)
        .number(waypoint.latitude, COORDINATE_DECIMALS)
        .number(waypoint.longitude, COORDINATE_DECIMALS)
        .number(waypoint.altitude, NUMBER_DECIMALS)
        .integer(waypoint.time)
        .integer(waypoint.type)
        .text(waypoint.url)
        .integer(waypoint.visible ? 1 : 0);
    if (!insert.run())
        return false;
    journal.assign(waypoint.dbRowId, connection.lastRowId());
    return true;
}

bool insertPoint(BoundStatement& insert, CppSQLite3DB& connection, TrackPoint& point, int64_t segmentId,
    RowIdJournal& journal)
{
    insert.integer(segmentId)
        .number(point.latitude, COORDINATE_DECIMALS)
        .number(point.longitude, COORDINATE_DECIMALS)
        .number(point.altitude, NUMBER_DECIMALS)
        .integer(point.time)
        .number(point.speed, NUMBER_DECIMALS)
        .integer(point.course)
        .number(point.distance, NUMBER_DECIMALS);
    if (!insert.run())
        return false;
    journal.assign(point.dbRowId, connection.lastRowId());
    return true;
}

const char* const INSERT_POINT
    = "INSERT INTO TRACK_POINT (segment_id, tp_lat, tp_lon, tp_alt, tp_time, tp_speed, "
      "tp_course, tp_distance) VALUES(?,?,?,?,?,?,?,?)";

// The segment's row, written over its own (update) or added; then its points.
bool storeSegment(CppSQLite3DB& connection, TrackSegment& segment, int64_t trackId, bool update,
    BoundStatement& insertPointStatement, RowIdJournal& journal)
{
    const bool rewrite = update && segment.dbRowId >= 0;
    BoundStatement statement(connection,
        rewrite ? "UPDATE TRACK_SEGMENT SET seg_name=?, seg_description=?, seg_time=?, track_id=?, "
                  "seg_distance=?, "
                  "seg_duration=?, seg_avgspeed=?, seg_ascent=?, seg_descent=? WHERE segment_id=?"
                : "INSERT INTO TRACK_SEGMENT (seg_name, seg_description, seg_time, track_id, seg_distance, "
                  "seg_duration, seg_avgspeed, seg_ascent, seg_descent) VALUES(?,?,?,?,?,?,?,?,?)");
    statement.text(segment.name)
        .text(segment.description)
        .integer(segment.startTime)
        .integer(trackId)
        .number(segment.distance, NUMBER_DECIMALS)
        .integer(segment.totalDuration)
        .number(segment.avgSpeed, NUMBER_DECIMALS)
        .number(segment.ascent, NUMBER_DECIMALS)
        .number(segment.descent, NUMBER_DECIMALS);
    if (rewrite)
        statement.integer(segment.dbRowId);
    if (!statement.run())
        return false;
    if (!rewrite)
        journal.assign(segment.dbRowId, connection.lastRowId());

    for (const auto& point : segment.points) {
        if (update && point->dbRowId >= 0)
            continue;
        if (!insertPoint(insertPointStatement, connection, *point, segment.dbRowId, journal))
            return false;
    }
    return true;
}

bool runWithId(CppSQLite3DB& connection, const char* sql, int64_t id)
{
    BoundStatement statement(connection, sql);
    return statement.integer(id).run();
}

// Deletes tracks on a connection inside its write transaction, each statement prepared
// once and bound per track: its waypoints, its row, its segments' points and its segments.
class TrackRemoval {
public:
    explicit TrackRemoval(CppSQLite3DB& connection)
        : m_waypoints(connection, "DELETE FROM POI WHERE track_id=?")
        , m_track(connection, "DELETE FROM TRACKS WHERE track_id=?")
        , m_segmentIds(connection, "SELECT segment_id FROM TRACK_SEGMENT WHERE track_id=?")
        , m_points(connection, "DELETE FROM TRACK_POINT WHERE segment_id=?")
        , m_segments(connection, "DELETE FROM TRACK_SEGMENT WHERE track_id=?")
    {
    }

    // False when a statement failed. A negative id names no track (-1 holds the
    // bookmarks): nothing is deleted.
    bool remove(int64_t trackId)
    {
        if (trackId < 0)
            return true;
        std::vector<int64_t> segments;
        if (!m_waypoints.integer(trackId).run() || !m_track.integer(trackId).run()
            || !m_segmentIds.integer(trackId).forEachRow(
                [&](const CppSQLite3Query& row) { segments.push_back(row.getInt64Field(0, 0)); }))
            return false;
        for (const int64_t segmentId : segments) {
            if (!m_points.integer(segmentId).run())
                return false;
        }
        return m_segments.integer(trackId).run();
    }

private:
    BoundStatement m_waypoints;
    BoundStatement m_track;
    BoundStatement m_segmentIds;
    BoundStatement m_points;
    BoundStatement m_segments;
};

// Deletes waypoints by row id on a connection inside its write transaction.
class WaypointRemoval {
public:
    explicit WaypointRemoval(CppSQLite3DB& connection)
        : m_waypoint(connection, "DELETE FROM POI WHERE poi_id=?")
    {
    }

    bool remove(int64_t waypointId) { return m_waypoint.integer(waypointId).run(); }

private:
    BoundStatement m_waypoint;
};

// Deletes the records of the ids through a Removal on the connection, inside its write
// transaction; false when a step failed.
template <class Removal> bool removeEach(CppSQLite3DB& connection, const std::vector<int64_t>& ids)
{
    Removal removal(connection);
    for (const int64_t id : ids) {
        if (!removal.remove(id))
            return false;
    }
    return true;
}

// Whether the track's row is there, read on the caller's connection (inside its write
// transaction, so that nothing removes it before the transaction ends); false as well when
// the query failed.
bool trackIsStored(CppSQLite3DB& connection, int64_t trackId, bool* stored)
{
    *stored = false;
    return BoundStatement(connection, "SELECT 1 FROM TRACKS WHERE track_id=?")
        .integer(trackId)
        .forEachRow([&](const CppSQLite3Query&) { *stored = true; });
}

// Missing altitudes (NaN) are equal; every other value as it is.
bool sameAltitude(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

const char* const SELECT_TRACK
    = "SELECT track_id, track_name, track_description, track_time FROM TRACKS WHERE track_id=?";
// The columns of a listed waypoint, then the track it is stored under.
const char* const SELECT_WAYPOINT
    = "SELECT poi_id, poi_name, poi_desc, poi_lat, poi_lon, poi_alt, poi_time, poi_type, poi_url, "
      "poi_visible, track_id FROM POI WHERE poi_id=?";

// Reads listed tracks anew on a connection inside its transaction, the query prepared once,
// with the reader of the list.
class StoredTracks {
public:
    explicit StoredTracks(CppSQLite3DB& connection)
        : m_query(connection, SELECT_TRACK)
    {
    }

    // The track's row as the list reads it; null when there is none. False when the query
    // failed.
    bool read(int64_t trackId, std::shared_ptr<GpsTrack>& stored)
    {
        stored = nullptr;
        return m_query.integer(trackId).forEachRow([&](const CppSQLite3Query& row) {
            if (!stored)
                stored = trackFromRow(row);
        });
    }

    // How the listed track is stored now, and its name as stored now. False when the query
    // failed.
    bool compare(const GpsTrack& listed, AsListed& state, std::string& nameNow)
    {
        std::shared_ptr<GpsTrack> stored;
        if (!read(listed.dbRowId, stored))
            return false;
        if (!stored) {
            state = AsListed::Gone;
            return true;
        }
        nameNow = stored->name;
        state = stored->name == listed.name && stored->description == listed.description
                && stored->time == listed.time
            ? AsListed::Same
            : AsListed::Changed;
        return true;
    }

private:
    BoundStatement m_query;
};

// Reads listed waypoints anew on a connection inside its transaction, the query prepared
// once, with the reader of the lists.
class StoredWaypoints {
public:
    explicit StoredWaypoints(CppSQLite3DB& connection)
        : m_query(connection, SELECT_WAYPOINT)
    {
    }

    // The waypoint's row as the lists read it (null when its position does not read), the
    // track it is stored under and its name as stored; found false when no row has the id.
    // False when the query failed.
    bool read(int64_t waypointId, std::shared_ptr<TrackWayPoint>& stored, int64_t& trackId, std::string& name,
        bool& found)
    {
        stored = nullptr;
        found = false;
        return m_query.integer(waypointId).forEachRow([&](const CppSQLite3Query& row) {
            if (found)
                return;
            found = true;
            trackId = storedTrackId(row, 10);
            stored = waypointFromRow(row, trackId);
            name = row.getStringField(1, "");
        });
    }

    // How the waypoint listed under the track is stored now, and its name as stored now. A
    // row whose position no longer reads is stored otherwise. False when the query failed.
    bool compare(const TrackWayPoint& listed, int64_t listedTrackId, AsListed& state, std::string& nameNow)
    {
        std::shared_ptr<TrackWayPoint> stored;
        int64_t trackId = 0;
        bool found = false;
        if (!read(listed.dbRowId, stored, trackId, nameNow, found))
            return false;
        if (!found) {
            state = AsListed::Gone;
            return true;
        }
        const bool same = stored && trackId == listedTrackId && stored->name == listed.name
            && stored->description == listed.description && stored->latitude == listed.latitude
            && stored->longitude == listed.longitude && sameAltitude(stored->altitude, listed.altitude)
            && stored->time == listed.time && stored->type == listed.type && stored->url == listed.url
            && stored->visible == listed.visible;
        state = same ? AsListed::Same : AsListed::Changed;
        return true;
    }

private:
    BoundStatement m_query;
};

// The values the lists and the edit dialog hold of a waypoint, taken from a row read anew.
void takeStoredValues(TrackWayPoint& into, const TrackWayPoint& stored)
{
    into.name = stored.name;
    into.description = stored.description;
    into.latitude = stored.latitude;
    into.longitude = stored.longitude;
    into.altitude = stored.altitude;
    into.time = stored.time;
    into.type = stored.type;
    into.url = stored.url;
    into.visible = stored.visible;
}

} // namespace

TrackManager::DatabaseOutcome::Reason TrackManager::DatabaseOutcome::reason() const
{
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Reason::InUse;
    case SQLITE_READONLY:
        return Reason::ReadOnly;
    case SQLITE_FULL:
        return Reason::DiskFull;
    case SQLITE_CANTOPEN:
        return fileMissing ? Reason::FileMissing : Reason::Other;
    case SQLITE_ERROR:
        return schemaMissing ? Reason::NotTrackDatabase : Reason::Other;
    default:
        return Reason::Other;
    }
}

std::string TrackManager::DatabaseOutcome::sqliteWording() const
{
    return sqlite3_errstr(resultCode);
}

TrackManager::OutcomeNote::OutcomeNote(TrackManager& manager, const CppSQLite3DB& connection)
    : OutcomeNote(manager, connection, manager.databasePath)
{
}

TrackManager::OutcomeNote::OutcomeNote(
    TrackManager& manager, const CppSQLite3DB& connection, std::string path)
    : m_manager(manager)
    , m_connection(connection)
    , m_path(std::move(path))
{
}

TrackManager::OutcomeNote::~OutcomeNote()
{
    DatabaseOutcome outcome;
    outcome.resultCode = m_connection.firstFailure();
    if (m_gone != DatabaseOutcome::Failure::None)
        outcome.failure = m_gone;
    // SQLite refused a write because the connection's file was moved from its path: another
    // file stands there, or none.
    else if (outcome.resultCode == SQLITE_READONLY_DBMOVED)
        outcome.failure = DatabaseOutcome::Failure::Replaced;
    else if (outcome.resultCode != SQLITE_OK)
        outcome.failure = DatabaseOutcome::Failure::Refused;
    if (outcome.failure == DatabaseOutcome::Failure::Changed)
        outcome.changed = m_changed;
    // Looked for only now, after SQLite could not open it: a file that is there is told
    // apart from one that has gone by what the file system says at the time of the failure.
    outcome.fileMissing = (outcome.resultCode & 0xff) == SQLITE_CANTOPEN && nothingAtPath(m_path);
    outcome.schemaMissing = (outcome.resultCode & 0xff) == SQLITE_ERROR
        && namesMissingSchema(m_connection.firstFailureMessage());
    m_manager.lastOutcome = outcome;
}

bool TrackManager::openDatabase(CppSQLite3DB& connection) const
{
    // Without a path SQLite would open a private temporary database that holds no table.
    if (databasePath.empty()) {
        connection.noteFailure(SQLITE_CANTOPEN);
        return false;
    }
    // The file was opened or made by initializeDatabase; one that has gone since is not
    // made anew, neither here nor through a connection for reading.
    return databaseReadOnly
        ? openForReading(connection, databasePath, databaseBusyTimeoutMs)
        : openConnection(connection, databasePath, databaseBusyTimeoutMs, MissingFile::Refuse);
}

bool TrackManager::lockedFileIs(
    CppSQLite3DB& connection, OutcomeNote& outcome, const std::optional<ListedFile>& expected) const
{
    // The file at the path first, then whether the connection's file is still that one: a
    // file renamed in between is caught by the second look.
    const std::optional<FileIdentity> atPath = FileIdentity::ofPath(databasePath);
    if ((expected && !expected->isAt(atPath)) || connection.hasMoved()) {
        outcome.gone(DatabaseOutcome::Failure::Replaced);
        return false;
    }
    return true;
}

bool TrackManager::commitInPlace(
    CppSQLite3DB& connection, Transaction& transaction, OutcomeNote& outcome, bool* moved) const
{
    // In WAL mode SQLite would commit into the "-wal" file of a file moved away, which stays
    // beside the path and is read with whatever file stands there next.
    if (connection.hasMoved()) {
        outcome.gone(DatabaseOutcome::Failure::Replaced);
        if (moved)
            *moved = true;
        return false;
    }
    return transaction.commit();
}

bool TrackManager::writeToFileAtPath(const std::function<bool(Session&)>& write)
{
    for (int attempt = 0;; ++attempt) {
        Session session(*this);
        const bool written = session.begin(Transaction::Mode::Write, std::nullopt) && write(session);
        if (written || !session.replaced() || attempt > 0)
            return written;
    }
}

bool TrackManager::initializeDatabase(const std::string& path, MissingColumn* missing)
{
    if (missing)
        *missing = MissingColumn();
    lastOutcome = DatabaseOutcome();
    if (path.empty())
        return false;

    // What a "-wal" file beside no database holds would be lost.
    if (walBesideNoDatabase(path))
        return false;
    // The file is looked at first through a connection that cannot write, so that a file
    // that is not a track database is refused before anything could be written to it, and
    // with what its "-wal" file holds: tables of another program may lie only there. A file
    // that does not exist yet cannot be opened for reading and is created below.
    {
        Schema schema;
        CppSQLite3DB reader;
        OutcomeNote outcome(*this, reader, path);
        const bool opened = openForReading(reader, path, databaseBusyTimeoutMs);
        const SchemaRead read = opened ? readSchema(reader, schema) : SchemaRead::NeedsWriter;
        if (read == SchemaRead::Failed || schema.foreign())
            return false;
        // The tables it holds already must hold every column; those it lacks are added
        // whole below.
        if (read == SchemaRead::Read && schema.lacksColumn(missing))
            return false;
        if (read == SchemaRead::Read && !schema.lacksSchema()) {
            // Nothing to add: the file is used as it stands, for reading only when it
            // cannot be written.
            if (!schema.complete())
                return false;
            reader.close();
            databaseReadOnly = !writableLocation(path) || !opensForWriting(path, databaseBusyTimeoutMs);
            databasePath = path;
            return true;
        }
    }

    // The schema is added in one transaction, which reads the file again: nothing is
    // written to a file that turns out to belong to another program.
    if (!writableLocation(path))
        return false;
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection, path);
    if (!openConnection(connection, path, databaseBusyTimeoutMs, MissingFile::Create))
        return false;
    Transaction transaction(connection, Transaction::Mode::Write);
    Schema schema;
    if (!transaction.begun() || readSchema(connection, schema) != SchemaRead::Read || schema.foreign()
        || schema.lacksColumn(missing))
        return false;
    if (schema.lacksSchema()) {
        if (schema.version < SCHEMA_VERSION) {
            // Tables, indexes and a version row that exist already stay as they are: their
            // statements fail and are passed over.
            execute(connection, CREATE_APP_SETTINGS);
            BoundStatement(connection, "INSERT INTO APP_SETTINGS (app_key,app_value) VALUES(?,?)")
                .text(VERSION_KEY)
                .text(std::to_string(SCHEMA_VERSION))
                .run();
            for (const char* statement : CREATE_TRACK_TABLES)
                execute(connection, statement);
        }
        if (!schema.has("ONLINE_MAPS") && !createDefaultOnlineMaps(connection))
            return false;
    }
    Schema result;
    if (readSchema(connection, result) != SchemaRead::Read || !result.complete()
        || result.lacksColumn(missing) || !transaction.commit())
        return false;
    databaseReadOnly = false;
    databasePath = path;
    return true;
}

int64_t TrackManager::addTrackToDB(std::shared_ptr<GpsTrack> track, bool update, bool recalculate)
{
    if (!track)
        return -1;
    int64_t trackId = -1;
    // The whole track is one transaction: a failure anywhere leaves the file as it was and
    // gives every object its old row id back.
    const auto store = [&](Session& session) {
        trackId = -1;
        CppSQLite3DB& connection = session.connection();
        RowIdJournal journal;
        auto fail = [&journal] {
            journal.restore();
            return false;
        };

        int64_t id;
        if (update && track->dbRowId >= 0) {
            id = track->dbRowId;
            BoundStatement statement(connection,
                "UPDATE TRACKS SET track_name=?, track_description=?, track_time=? WHERE track_id=?");
            if (!statement.text(track->name).text(track->description).integer(track->time).integer(id).run())
                return fail();
            // Rows stored under a track row that is gone could never be reached.
            if (statement.changedRows() == 0) {
                session.gone(DatabaseOutcome::Failure::TrackGone);
                return fail();
            }
        } else {
            BoundStatement statement(
                connection, "INSERT INTO TRACKS (track_name,track_description,track_time) VALUES(?,?,?)");
            if (!statement.text(track->name).text(track->description).integer(track->time).run())
                return fail();
            id = connection.lastRowId();
            journal.assign(track->dbRowId, id);
        }

        for (const auto& waypoint : track->waypoints) {
            if (update && waypoint->dbRowId >= 0)
                continue;
            if (!insertWaypoint(connection, *waypoint, id, journal))
                return fail();
        }

        // A track read from a file carries no statistics yet; storing zeros would make every
        // stored distance, duration, speed, ascent and descent wrong.
        const bool measure = recalculate || !track->filePath.empty();
        BoundStatement insertPointStatement(connection, INSERT_POINT);
        for (const auto& segment : track->segments) {
            if (measure)
                segment->calculateTrackMetrics(true, true);
            if (!storeSegment(connection, *segment, id, update, insertPointStatement, journal))
                return fail();
        }

        if (!session.commit())
            return fail();
        trackId = id;
        return true;
    };
    // Rewriting a stored track acts on its rows, in the file they were listed from; a new
    // track acts on none and goes into the file now at the path.
    if (!update)
        return writeToFileAtPath(store) ? trackId : -1;
    Session session(*this);
    return session.begin(Transaction::Mode::Write, expectedFile) && store(session) ? trackId : -1;
}

int64_t TrackManager::addWaypointToDB(std::shared_ptr<TrackWayPoint> waypoint, int64_t trackId)
{
    if (!waypoint)
        return -1;
    return addWaypointsToDB({ waypoint }, trackId) ? waypoint->dbRowId : -1;
}

bool TrackManager::addWaypointsToDB(
    const std::vector<std::shared_ptr<TrackWayPoint>>& waypoints, int64_t trackId)
{
    const auto store = [&](Session& session) {
        CppSQLite3DB& connection = session.connection();
        // Every waypoint but a bookmark needs its track, which another program may have
        // removed since it was listed.
        if (trackId != BOOKMARK_TRACK_ID) {
            bool stored = false;
            if (!trackIsStored(connection, trackId, &stored))
                return false;
            if (!stored) {
                session.gone(DatabaseOutcome::Failure::TrackGone);
                return false;
            }
        }
        RowIdJournal journal;
        for (const auto& waypoint : waypoints) {
            if (waypoint && !insertWaypoint(connection, *waypoint, trackId, journal)) {
                journal.restore();
                return false;
            }
        }
        if (!session.commit()) {
            journal.restore();
            return false;
        }
        return true;
    };
    // Bookmarks belong to no track row and go into the file now at the path; the waypoints
    // of a track go to it in the file it was listed from.
    if (trackId == BOOKMARK_TRACK_ID)
        return writeToFileAtPath(store);
    Session session(*this);
    return session.begin(Transaction::Mode::Write, expectedFile) && store(session);
}

bool TrackManager::addWaypointsToDB(const std::vector<std::shared_ptr<TrackWayPoint>>& waypoints,
    const GpsTrack& listedTrack, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    AsListed state = AsListed::Gone;
    std::string nameNow;
    if (!StoredTracks(connection).compare(listedTrack, state, nameNow))
        return false;
    if (!session.stillAsListed(state, listedTrack.dbRowId, nameNow, DatabaseOutcome::Failure::TrackGone))
        return false;
    RowIdJournal journal;
    for (const auto& waypoint : waypoints) {
        if (waypoint && !insertWaypoint(connection, *waypoint, listedTrack.dbRowId, journal)) {
            journal.restore();
            return false;
        }
    }
    if (!session.commit()) {
        journal.restore();
        return false;
    }
    return true;
}

int64_t TrackManager::addTrackpointToDB(
    std::shared_ptr<TrackPoint> point, int64_t segmentId, CppSQLite3DB* connection)
{
    if (!point || !connection)
        return -1;
    BoundStatement insert(*connection, INSERT_POINT);
    RowIdJournal journal;
    return insertPoint(insert, *connection, *point, segmentId, journal) ? point->dbRowId : -1;
}

int64_t TrackManager::addTrackpointToDB(std::shared_ptr<TrackPoint> point, int64_t segmentId)
{
    Session session(*this);
    if (!point || !session.begin(Transaction::Mode::Write, expectedFile))
        return -1;
    CppSQLite3DB& connection = session.connection();
    BoundStatement insert(connection, INSERT_POINT);
    RowIdJournal journal;
    if (!insertPoint(insert, connection, *point, segmentId, journal) || !session.commit()) {
        journal.restore();
        return -1;
    }
    return point->dbRowId;
}

bool TrackManager::updateTrackAltitudeInDB(std::shared_ptr<GpsTrack> track)
{
    Session session(*this);
    if (!track || !session.begin(Transaction::Mode::Write, expectedFile))
        return false;
    CppSQLite3DB& connection = session.connection();
    BoundStatement update(connection, "UPDATE TRACK_POINT SET tp_alt=? WHERE tp_id = ?");
    for (const auto& segment : track->segments) {
        for (const auto& point : segment->points) {
            if (!update.number(point->altitude, NUMBER_DECIMALS).integer(point->dbRowId).run())
                return false;
        }
    }
    return session.commit();
}

bool TrackManager::deleteWaypointFromDB(int64_t id)
{
    return deleteWaypointsFromDB(std::vector<int64_t> { id });
}

bool TrackManager::deleteTrackpointFromDB(int64_t id)
{
    Session session(*this);
    CppSQLite3DB& connection = session.connection();
    return session.begin(Transaction::Mode::Write, expectedFile)
        && runWithId(connection, "DELETE FROM TRACK_POINT WHERE tp_id=?", id) && session.commit();
}

bool TrackManager::deleteAllTrackPointsFromSegment(int64_t segmentId)
{
    Session session(*this);
    CppSQLite3DB& connection = session.connection();
    return session.begin(Transaction::Mode::Write, expectedFile)
        && runWithId(connection, "DELETE FROM TRACK_POINT WHERE segment_id=?", segmentId) && session.commit();
}

bool TrackManager::deleteTrackFromDB(int64_t trackId)
{
    return trackId >= 0 && deleteTracksFromDB(std::vector<int64_t> { trackId });
}

bool TrackManager::deleteTracksFromDB(const std::vector<int64_t>& trackIds)
{
    Session session(*this);
    return session.begin(Transaction::Mode::Write, expectedFile)
        && removeEach<TrackRemoval>(session.connection(), trackIds) && session.commit();
}

bool TrackManager::deleteWaypointsFromDB(const std::vector<int64_t>& waypointIds)
{
    Session session(*this);
    return session.begin(Transaction::Mode::Write, expectedFile)
        && removeEach<WaypointRemoval>(session.connection(), waypointIds) && session.commit();
}

bool TrackManager::deleteTracksFromDB(
    const std::vector<std::shared_ptr<GpsTrack>>& listed, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    StoredTracks stored(connection);
    TrackRemoval removal(connection);
    std::vector<DatabaseOutcome::ChangedRecord> changed;
    for (const auto& track : listed) {
        // A negative id names no track (-1 holds the bookmarks).
        if (!track || track->dbRowId < 0)
            continue;
        AsListed state = AsListed::Gone;
        std::string nameNow;
        if (!stored.compare(*track, state, nameNow))
            return false;
        // One that is gone counts as removed.
        if (state == AsListed::Changed)
            changed.push_back({ track->dbRowId, nameNow });
        else if (state == AsListed::Same && !removal.remove(track->dbRowId))
            return false;
    }
    if (!session.commit())
        return false;
    if (!changed.empty())
        session.changed(std::move(changed));
    return true;
}

bool TrackManager::deleteWaypointsFromDB(
    const std::vector<std::shared_ptr<TrackWayPoint>>& listed, int64_t trackId, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    // Each query and removal prepared once and bound per waypoint: thousands are removed
    // at a time.
    StoredWaypoints stored(connection);
    WaypointRemoval removal(connection);
    std::vector<DatabaseOutcome::ChangedRecord> changed;
    for (const auto& waypoint : listed) {
        if (!waypoint)
            continue;
        AsListed state = AsListed::Gone;
        std::string nameNow;
        if (!stored.compare(*waypoint, trackId, state, nameNow))
            return false;
        if (state == AsListed::Changed)
            changed.push_back({ waypoint->dbRowId, nameNow });
        else if (state == AsListed::Same && !removal.remove(waypoint->dbRowId))
            return false;
    }
    if (!session.commit())
        return false;
    if (!changed.empty())
        session.changed(std::move(changed));
    return true;
}

namespace {

// Nothing in the program changes whether a waypoint is visible: poi_visible stays as
// stored, whatever it holds.
bool writeWaypoint(
    CppSQLite3DB& connection, const TrackWayPoint& values, int64_t waypointId, int& changedRows)
{
    BoundStatement update(connection,
        "UPDATE POI SET poi_name=?, poi_desc=?, poi_lat=?, poi_lon=?, poi_alt=?, poi_time=?, poi_type=?, "
        "poi_url=? WHERE poi_id=?");
    update.text(values.name)
        .text(values.description)
        .number(values.latitude, COORDINATE_DECIMALS)
        .number(values.longitude, COORDINATE_DECIMALS)
        .number(values.altitude, NUMBER_DECIMALS)
        .integer(values.time)
        .integer(values.type)
        .text(values.url)
        .integer(waypointId);
    const bool ran = update.run();
    changedRows = ran ? update.changedRows() : 0;
    return ran;
}

} // namespace

bool TrackManager::updateWaypointInDB(std::shared_ptr<TrackWayPoint> waypoint)
{
    Session session(*this);
    if (!waypoint || !session.begin(Transaction::Mode::Write, expectedFile))
        return false;
    CppSQLite3DB& connection = session.connection();
    int changedRows = 0;
    if (!writeWaypoint(connection, *waypoint, waypoint->dbRowId, changedRows))
        return false;
    if (changedRows == 0) {
        session.gone(DatabaseOutcome::Failure::WaypointGone);
        return false;
    }
    return session.commit();
}

bool TrackManager::updateWaypointInDB(
    TrackWayPoint& asRead, int64_t trackId, const TrackWayPoint& edited, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    StoredWaypoints stored(connection);
    AsListed state = AsListed::Gone;
    std::string nameNow;
    if (!stored.compare(asRead, trackId, state, nameNow))
        return false;
    if (!session.stillAsListed(state, asRead.dbRowId, nameNow, DatabaseOutcome::Failure::WaypointGone))
        return false;
    int changedRows = 0;
    if (!writeWaypoint(connection, edited, asRead.dbRowId, changedRows))
        return false;
    // Read back as the lists read it, with the writer's own conversions.
    std::shared_ptr<TrackWayPoint> written;
    int64_t storedUnder = 0;
    bool found = false;
    if (!stored.read(asRead.dbRowId, written, storedUnder, nameNow, found) || !session.commit())
        return false;
    if (written)
        takeStoredValues(asRead, *written);
    return true;
}

bool TrackManager::updateTrackInDB(int64_t trackId, const std::string& name, const std::string& description)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, expectedFile))
        return false;
    CppSQLite3DB& connection = session.connection();
    BoundStatement update(connection, "UPDATE TRACKS SET track_name=?, track_description=? WHERE track_id=?");
    if (!update.text(name).text(description).integer(trackId).run())
        return false;
    if (update.changedRows() == 0) {
        session.gone(DatabaseOutcome::Failure::TrackGone);
        return false;
    }
    return session.commit();
}

bool TrackManager::updateTrackInDB(
    GpsTrack& listed, const std::string& name, const std::string& description, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    StoredTracks stored(connection);
    AsListed state = AsListed::Gone;
    std::string nameNow;
    if (!stored.compare(listed, state, nameNow))
        return false;
    if (!session.stillAsListed(state, listed.dbRowId, nameNow, DatabaseOutcome::Failure::TrackGone))
        return false;
    BoundStatement update(connection, "UPDATE TRACKS SET track_name=?, track_description=? WHERE track_id=?");
    std::shared_ptr<GpsTrack> written;
    if (!update.text(name).text(description).integer(listed.dbRowId).run()
        || !stored.read(listed.dbRowId, written) || !session.commit())
        return false;
    // As the list reads it back, with the writer's own conversions.
    if (written) {
        listed.name = written->name;
        listed.description = written->description;
        listed.time = written->time;
    }
    return true;
}

bool TrackManager::readWaypointList(std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible,
    int64_t trackId, const std::optional<ListedFile>& expected)
{
    Session session(*this);
    // The waypoints of a listed track, in the file it was listed from; the bookmarks are a
    // list of their own.
    if (!(trackId == BOOKMARK_TRACK_ID ? session.beginList()
                                       : session.begin(Transaction::Mode::Read, expected)))
        return false;
    const ListedFile file = session.fileRead();
    if (!readWaypoints(session.connection(), out, onlyVisible, trackId))
        return false;
    listedFile = file;
    return true;
}

bool TrackManager::getWaypointsFromDB(
    std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible, int64_t trackId)
{
    return readWaypointList(out, onlyVisible, trackId, expectedFile);
}

bool TrackManager::getWaypointsFromDB(std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible,
    int64_t trackId, const ListedFile& from)
{
    return readWaypointList(out, onlyVisible, trackId, from);
}

bool TrackManager::getListOfTracksFromDB(std::vector<std::shared_ptr<GpsTrack>>& out)
{
    // One read transaction: every track and segment from the same state of the file.
    Session session(*this);
    if (!session.beginList())
        return false;
    const ListedFile file = session.fileRead();
    CppSQLite3DB& connection = session.connection();
    std::vector<std::shared_ptr<GpsTrack>> tracks;
    BoundStatement trackQuery(connection,
        "SELECT track_id, track_name, track_description, track_time FROM TRACKS ORDER BY track_id DESC");
    if (!trackQuery.forEachRow([&](const CppSQLite3Query& row) { tracks.push_back(trackFromRow(row)); }))
        return false;
    BoundStatement segmentQuery(connection, SELECT_SEGMENTS);
    for (const auto& track : tracks) {
        if (!readSegments(segmentQuery, nullptr, *track))
            return false;
    }
    out.insert(out.end(), tracks.begin(), tracks.end());
    listedFile = file;
    return true;
}

std::shared_ptr<GpsTrack> TrackManager::getFullTrackFromDB(int64_t trackId)
{
    std::vector<std::shared_ptr<GpsTrack>> read;
    std::vector<int64_t> gone;
    std::vector<UnreadableRecords> unreadable;
    return getFullTracksFromDB({ trackId }, read, gone, unreadable) && !read.empty() ? read.front() : nullptr;
}

namespace {

// Collects the tracks handed by a read, appended to read only when the read succeeded.
template <class Read>
bool collectTracks(std::vector<std::shared_ptr<GpsTrack>>& read,
    std::vector<TrackManager::UnreadableRecords>& unreadable, Read readTracks)
{
    std::vector<std::shared_ptr<GpsTrack>> tracks;
    std::vector<TrackManager::UnreadableRecords> leftOut;
    if (!readTracks([&](std::shared_ptr<GpsTrack> track) { tracks.push_back(std::move(track)); }, leftOut))
        return false;
    read.insert(read.end(), tracks.begin(), tracks.end());
    unreadable.insert(unreadable.end(), leftOut.begin(), leftOut.end());
    return true;
}

} // namespace

bool TrackManager::getFullTracksFromDB(const std::vector<int64_t>& trackIds,
    std::vector<std::shared_ptr<GpsTrack>>& read, std::vector<int64_t>& gone,
    std::vector<UnreadableRecords>& unreadable)
{
    return collectTracks(read, unreadable, [&](const auto& consumer, auto& leftOut) {
        return readFullTracks(trackIds, consumer, gone, leftOut, expectedFile);
    });
}

bool TrackManager::getFullTracksFromDB(const std::vector<int64_t>& trackIds,
    std::vector<std::shared_ptr<GpsTrack>>& read, std::vector<int64_t>& gone,
    std::vector<UnreadableRecords>& unreadable, const ListedFile& from)
{
    return collectTracks(read, unreadable, [&](const auto& consumer, auto& leftOut) {
        return readFullTracks(trackIds, consumer, gone, leftOut, from);
    });
}

bool TrackManager::getFullTracksFromDB(const std::vector<int64_t>& trackIds,
    const std::function<void(std::shared_ptr<GpsTrack>)>& consumer, std::vector<int64_t>& gone,
    std::vector<UnreadableRecords>& unreadable)
{
    return readFullTracks(trackIds, consumer, gone, unreadable, expectedFile);
}

bool TrackManager::getFullTracksFromDB(const std::vector<int64_t>& trackIds,
    const std::function<void(std::shared_ptr<GpsTrack>)>& consumer, std::vector<int64_t>& gone,
    std::vector<UnreadableRecords>& unreadable, const ListedFile& from)
{
    return readFullTracks(trackIds, consumer, gone, unreadable, from);
}

bool TrackManager::readFullTracks(const std::vector<int64_t>& trackIds,
    const std::function<void(std::shared_ptr<GpsTrack>)>& consumer, std::vector<int64_t>& gone,
    std::vector<UnreadableRecords>& unreadable, const std::optional<ListedFile>& expected)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Read, expected))
        return false;
    CppSQLite3DB& connection = session.connection();
    BoundStatement trackQuery(connection, SELECT_TRACK);
    BoundStatement segmentQuery(connection, SELECT_SEGMENTS);
    BoundStatement pointQuery(connection, SELECT_POINTS);
    std::vector<int64_t> missing;
    for (const int64_t trackId : trackIds) {
        std::shared_ptr<GpsTrack> track;
        if (!trackQuery.integer(trackId).forEachRow([&](const CppSQLite3Query& row) {
                if (!track)
                    track = trackFromRow(row);
            }))
            return false;
        if (!track) {
            missing.push_back(trackId);
            continue;
        }
        UnreadableRecords leftOut;
        leftOut.trackId = track->dbRowId;
        if (!readWaypoints(connection, track->waypoints, false, track->dbRowId, &leftOut.waypoints)
            || !readSegments(segmentQuery, &pointQuery, *track, &leftOut.points))
            return false;
        // Given before the track is handed, so that the consumer finds the track's count
        // with the track, and kept when a later track cannot be read.
        if (leftOut.points > 0 || leftOut.waypoints > 0)
            unreadable.push_back(leftOut);
        consumer(std::move(track));
    }
    if (!missing.empty())
        session.gone(DatabaseOutcome::Failure::TrackGone);
    gone.insert(gone.end(), missing.begin(), missing.end());
    return true;
}

bool TrackManager::exportTrackFromDatabaseToFile(const std::string& path, int64_t trackId)
{
    const auto track = getFullTrackFromDB(trackId);
    return track && exportTrackToFile(path, track.get());
}

std::shared_ptr<TrackWayPoint> TrackManager::getWaypointFromDB(int64_t waypointId)
{
    std::vector<std::shared_ptr<TrackWayPoint>> read;
    std::vector<int64_t> gone;
    std::vector<int64_t> unreadable;
    return getWaypointsByIdFromDB({ waypointId }, read, gone, unreadable) && !read.empty() ? read.front()
                                                                                           : nullptr;
}

bool TrackManager::getWaypointsByIdFromDB(const std::vector<int64_t>& waypointIds,
    std::vector<std::shared_ptr<TrackWayPoint>>& read, std::vector<int64_t>& gone,
    std::vector<int64_t>& unreadable)
{
    return readWaypointsById(waypointIds, read, gone, unreadable, expectedFile, nullptr);
}

bool TrackManager::getWaypointsByIdFromDB(const std::vector<int64_t>& waypointIds,
    std::vector<std::shared_ptr<TrackWayPoint>>& read, std::vector<int64_t>& gone,
    std::vector<int64_t>& unreadable, const ListedFile& from, std::vector<int64_t>* storedUnder)
{
    return readWaypointsById(waypointIds, read, gone, unreadable, from, storedUnder);
}

bool TrackManager::readWaypointsById(const std::vector<int64_t>& waypointIds,
    std::vector<std::shared_ptr<TrackWayPoint>>& read, std::vector<int64_t>& gone,
    std::vector<int64_t>& unreadable, const std::optional<ListedFile>& expected,
    std::vector<int64_t>* storedUnder)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Read, expected))
        return false;
    CppSQLite3DB& connection = session.connection();
    StoredWaypoints stored(connection);
    std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
    std::vector<int64_t> tracks;
    std::vector<int64_t> missing;
    std::vector<int64_t> positionless;
    for (const int64_t waypointId : waypointIds) {
        std::shared_ptr<TrackWayPoint> waypoint;
        int64_t trackId = 0;
        std::string name;
        bool found = false;
        if (!stored.read(waypointId, waypoint, trackId, name, found))
            return false;
        if (waypoint) {
            waypoints.push_back(std::move(waypoint));
            tracks.push_back(trackId);
        } else if (found) {
            positionless.push_back(waypointId);
        } else {
            missing.push_back(waypointId);
        }
    }
    if (!missing.empty())
        session.gone(DatabaseOutcome::Failure::WaypointGone);
    read.insert(read.end(), waypoints.begin(), waypoints.end());
    if (storedUnder)
        storedUnder->insert(storedUnder->end(), tracks.begin(), tracks.end());
    gone.insert(gone.end(), missing.begin(), missing.end());
    unreadable.insert(unreadable.end(), positionless.begin(), positionless.end());
    return true;
}

bool TrackManager::backupDatabase(const std::string& targetPath)
{
    if (targetPath.empty())
        return false;
    // A backup onto the database itself would wait on its own lock and fail only after the
    // busy timeout.
    const QFileInfo source(QString::fromStdString(databasePath));
    const QFileInfo target(QString::fromStdString(targetPath));
    if (target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return false;
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection);
    // The source is opened first: where its file has gone, no empty backup is written.
    return openDatabase(connection) && connection.backupToFile(targetPath.c_str());
}

} // namespace MapTrack
