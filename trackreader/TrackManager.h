#pragma once

#include "trackreader/GpsTrack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CppSQLite3DB;

namespace MapGenerator {
class DownloadMapSource;
} // namespace MapGenerator

namespace MapTrack {

// The one class of the track subsystem that the rest of the application holds: reading
// and writing track files here, and (beside them) the track database and the tracks
// shown on a map.
class TrackManager {
public:
    // Reads a ".gpx", ".kml" or ".kmz" file (the ending in any case) into a new track whose
    // filePath is path; an empty pointer for another ending or a failed read.
    static std::shared_ptr<GpsTrack> openFile(const std::string& path);
    // Writes the track as GPX (".gpx") or KML (".kml", and ".kmz" as a ZIP archive); false
    // for another ending or a failed write.
    static bool exportTrackToFile(const std::string& path, GpsTrack* track);

    // ---- The track database of the mobile editions ----
    //
    // One SQLite file holds tracks (TRACKS, TRACK_SEGMENT, TRACK_POINT), waypoints and
    // bookmarks (POI; a bookmark is stored under the track id -1) and online map sources
    // (ONLINE_MAPS). Every operation opens its own connection on databasePath and closes it
    // before it returns. Values reach SQL only as bound parameters; a double quote in a
    // stored text becomes a single quote, as the mobile editions write them, and a NaN or
    // infinite number is stored as NULL. An operation that changes several rows runs in one
    // transaction: it is made whole or not at all.

    // Opens or creates the file and brings it to schema version 1 (a file of a later
    // version is left as it is). False, with databasePath unchanged, when the file cannot
    // be opened, is no SQLite database or lacks tables it cannot be given.
    bool initializeDatabase(const std::string& path);

    // Stores the track: its row, its waypoints, its segments and their points. With update,
    // rows of objects that carry a row id are rewritten and only objects without one (row
    // id below 0) are added; without it, everything is added as a new track. recalculate
    // recomputes each segment's statistics (and its points' distance and speed) first; the
    // segments of a track read from a file always get their statistics computed before they
    // are stored. Returns the track's row id, or -1 when nothing was stored: then every
    // object keeps the row id it had.
    int64_t addTrackToDB(std::shared_ptr<GpsTrack> track, bool update, bool recalculate);
    // The new row id, also stored in the waypoint; -1 (row id unchanged) when not stored.
    int64_t addWaypointToDB(std::shared_ptr<TrackWayPoint> waypoint, int64_t trackId);
    // The new row id, also stored in the point; -1 (row id unchanged) when not stored. The
    // first form runs on the caller's open connection.
    int64_t addTrackpointToDB(std::shared_ptr<TrackPoint> point, int64_t segmentId, CppSQLite3DB* connection);
    int64_t addTrackpointToDB(std::shared_ptr<TrackPoint> point, int64_t segmentId);
    // Writes every point's altitude to its row; false when that failed (nothing written).
    bool updateTrackAltitudeInDB(std::shared_ptr<GpsTrack> track);

    // Each is false when the statement failed; an id that names no row is no failure.
    bool deleteWaypointFromDB(int64_t id);
    bool deleteTrackpointFromDB(int64_t id);
    bool deleteAllTrackPointsFromSegment(int64_t segmentId);
    // The track with its waypoints, segments and points. A negative id names no track
    // (-1 holds the bookmarks): nothing is deleted.
    bool deleteTrackFromDB(int64_t trackId);
    // Rewrites the waypoint's row; the track it belongs to stays as stored.
    bool updateWaypointInDB(std::shared_ptr<TrackWayPoint> waypoint);
    bool updateTrackInDB(int64_t trackId, const std::string& name, const std::string& description);

    // Appends the waypoints stored under the track id (not cleared first), by row id; those
    // of track -1 are bookmarks (kind 2). False when the query failed (nothing appended).
    bool getWaypointsFromDB(
        std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible, int64_t trackId);
    // Appends every track, newest (highest row id) first, with its segments and their stored
    // statistics but without points and waypoints. False when a query failed (nothing
    // appended).
    bool getListOfTracksFromDB(std::vector<std::shared_ptr<GpsTrack>>& out);
    // The whole track with waypoints, segments (stored statistics, zeros elsewhere) and
    // points; empty when the id is unknown or the file cannot be read.
    std::shared_ptr<GpsTrack> getFullTrackFromDB(int64_t trackId);
    bool exportTrackFromDatabaseToFile(const std::string& path, int64_t trackId);
    // Copies the whole database into targetPath with SQLite's online backup.
    bool backupDatabase(const std::string& targetPath);

    // Online map sources of the mobile editions. addOnlineMap returns the new row id (-1 when
    // not stored) and leaves the source's record id as it was; updateOnlineMap rewrites the
    // row of the source's record id (an unknown id changes nothing and is no failure).
    int64_t addOnlineMap(const std::string& name, const std::string& urlTemplate, int minZoom, int maxZoom,
        const std::string& userAgent, const std::string& imageFormat, const std::string& copyright,
        bool download);
    int64_t addOnlineMap(MapGenerator::DownloadMapSource* source);
    bool updateOnlineMap(MapGenerator::DownloadMapSource* source);
    // Appends every source ordered by name (byte order); false when the query failed.
    bool getOnlineMapsFromDB(std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>>& out);
    bool removeOnlineMapFromDB(int64_t mapId);

    // How long a connection waits for another one's lock before a statement fails.
    void setDatabaseBusyTimeout(int milliseconds) { databaseBusyTimeoutMs = milliseconds; }

    // The file of the database operations; empty until initializeDatabase succeeded.
    std::string databasePath;

private:
    // A connection on databasePath with this manager's busy timeout; false when there is no
    // path or the file cannot be opened.
    bool openDatabase(CppSQLite3DB& connection) const;
    // Creates ONLINE_MAPS with the built-in online sources, on the caller's connection.
    static bool createDefaultOnlineMaps(CppSQLite3DB& connection);

    int databaseBusyTimeoutMs = 120000;
};

} // namespace MapTrack
