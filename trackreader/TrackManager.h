#pragma once

#include "core/CoreMutex.h"
#include "core/MapTypes.h"
#include "trackreader/FileIdentity.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackFileDamage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CppSQLite3DB;

namespace MapTrack::TrackDatabaseSql {
class Transaction;
} // namespace MapTrack::TrackDatabaseSql

namespace MapGenerator {
class AGGBitmap;
class AGGPaint;
class DownloadMapSource;
class ListOverlay;
class MapView;
class Marker;
class Polyline;
} // namespace MapGenerator

namespace MapTrack {

// The one class of the track subsystem that the rest of the application holds: reading
// and writing track files, the tracks and routes shown on a map view, the track being
// edited there, and the track database of the mobile editions.
//
// A shown track is one list overlay in the view's overlay list: a polyline per segment,
// then a marker per waypoint, the waypoint as the marker's payload. The edited track has an
// overlay of the same shape that follows every change the editor makes.
//
// All operations run on the GUI thread. The overlay thread draws the view's overlays under
// its own lock; this class changes the overlay list and the overlays' items under that lock,
// a chain's points under the chain's lock, a polyline's pattern or a marker's position
// under the item's lock, never two of them at once, and then asks the overlay thread to
// redraw. A manager without a view (a track database's) shows and draws nothing.
class TrackManager {
public:
    // Orders the shown tracks: by instance number, so that the same track object is shown
    // once while another object with the same points is a track of its own.
    struct ByInstanceNumber {
        bool operator()(const std::shared_ptr<GpsTrack>& a, const std::shared_ptr<GpsTrack>& b) const
        {
            return a->instanceNumber < b->instanceNumber;
        }
    };

    // view may be null. Makes the three paints, 4 pixels wide at the current scale factor.
    explicit TrackManager(MapGenerator::MapView* view);
    ~TrackManager();
    TrackManager(const TrackManager&) = delete;
    TrackManager& operator=(const TrackManager&) = delete;

    // Reads a ".gpx", ".kml" or ".kmz" file (the ending in any case) into a new track whose
    // filePath is path; an empty pointer for another ending or a failed read. A damaged file
    // gives what was read before the damage, which damage, where given, describes (also when
    // nothing before it was complete). A file that is no document of its format (its root
    // element is another's, or the format's with a namespace prefix) or that is in an
    // encoding the readers do not read gives nothing, and damage says why (its refusal).
    // noLineInPlacemarks, where given, tells a KML file
    // whose Placemarks give no line the reader reads (only points, polygons, gx:Track); false
    // for GPX and for a KML without Placemarks. noKmlInArchive, where given, tells a KMZ
    // archive without a KML document.
    static std::shared_ptr<GpsTrack> openFile(const std::string& path, TrackFileDamage* damage = nullptr,
        bool* noLineInPlacemarks = nullptr, bool* noKmlInArchive = nullptr);
    // Writes the track as GPX (".gpx") or KML (".kml", and ".kmz" as a ZIP archive); false
    // for another ending or a failed write.
    static bool exportTrackToFile(const std::string& path, GpsTrack* track);
    // Whether exportTrackToFile keeps a track's times and waypoints in the file at path: KML
    // holds lines only.
    static bool exportKeepsTimesAndWaypoints(const std::string& path);

    // The colour (0 to 255 each) and width (pixels at scale factor 1) of the edited track's
    // line, and of the routes' lines.
    void updateDefaultTrackColorAndWidth(int red, int green, int blue, int alpha, float width);
    void updateDefaultRouteColorAndWidth(int red, int green, int blue, int alpha, float width);

    // Shows a track, or a route (on top, or right below the edited track while one is
    // edited). An empty paint takes the default track or route paint; an empty pattern
    // draws plain lines. A track that is shown already stays as it is.
    void displayTrack(std::shared_ptr<GpsTrack> track, std::shared_ptr<MapGenerator::AGGBitmap> waypointIcon,
        std::shared_ptr<MapGenerator::AGGPaint> paint, bool isRoute,
        std::shared_ptr<MapGenerator::AGGBitmap> pattern);
    // Takes a shown track off the map; false when it was not shown.
    bool removeTrack(std::shared_ptr<GpsTrack> track);
    // Takes the route shown last off the map and forgets it; false when none was shown.
    bool removeCurrentRoute();
    // Draws the line displayTrack made last with this pattern.
    void setRoutePattern(std::shared_ptr<MapGenerator::AGGBitmap> pattern);

    // Starts editing the track, or a new one (stamped with the current time) when track is
    // empty; its waypoints are drawn with waypointIcon, its line on top of the map.
    void startTrackEditingMode(
        std::shared_ptr<MapGenerator::AGGBitmap> waypointIcon, std::shared_ptr<GpsTrack> track);
    // Takes the edited track off the map and forgets it.
    void stopTrackEditingMode();
    // Rebuilds the edited track's lines and/or waypoint markers from the track.
    void requestEditedTrackRedraw(bool redrawTrack, bool redrawWaypoints);
    // Appends one point to the drawn line of a segment; only that line is recomputed.
    void requestEditedTrackRedrawLastTrackPointOnly(const MapCore::GeoPoint& point, int segmentIndex);
    // Removes one point from the drawn line of a segment; an index outside the line
    // removes nothing.
    void requestEditedTrackRedrawDeleteTrackPointOnly(int pointIndex, int segmentIndex);
    // Adds the marker of a waypoint that the caller has just appended to the edited
    // track's waypoints; with redraw the overlays are drawn again at once.
    void editedTrackAddWaypointForDrawing(std::shared_ptr<TrackWayPoint> waypoint, bool redraw);
    // Moves the marker of an edited track's waypoint to the waypoint's position.
    void requestEditedTrackWaypointRedraw(TrackWayPoint* waypoint);

    // Read by the tests and the windows; changed only through the operations above.
    std::map<std::shared_ptr<GpsTrack>, std::shared_ptr<MapGenerator::ListOverlay>, ByInstanceNumber>
        shownTracks;
    // The track being edited (the caller's own object), empty outside editing mode.
    std::shared_ptr<GpsTrack> editedTrack;
    // Its lines, one per segment in segment order, then its markers, one per waypoint in
    // waypoint order: item i is segment i's line, item (segments + j) waypoint j's marker.
    std::shared_ptr<MapGenerator::ListOverlay> editedOverlay;
    std::shared_ptr<MapGenerator::AGGBitmap> editedWaypointIcon;
    // Strokes of the edited track (blue), of shown tracks (magenta) and of routes (red),
    // unless the caller gives its own.
    std::shared_ptr<MapGenerator::AGGPaint> editedTrackPaint;
    std::shared_ptr<MapGenerator::AGGPaint> defaultTrackPaint;
    std::shared_ptr<MapGenerator::AGGPaint> routePaint;
    MapGenerator::MapView* mapView;
    std::shared_ptr<GpsTrack> currentRoute;
    std::shared_ptr<MapGenerator::Polyline> lastPolyline;

    // ---- The track database of the mobile editions ----
    //
    // One SQLite file holds tracks (TRACKS, TRACK_SEGMENT, TRACK_POINT), waypoints and
    // bookmarks (POI; a bookmark is stored under the track id -1) and online map sources
    // (ONLINE_MAPS). Every operation opens its own connection on databasePath and closes it
    // before it returns; only initializeDatabase creates a file, and a file that has gone
    // since is not made anew: the operation fails (Refused, Reason::FileMissing) and works
    // again once the file is back at its path. Values reach SQL only as bound parameters;
    // a double quote in a stored text becomes a single quote, as the mobile editions write
    // them, and a NaN or infinite number is stored as NULL. An operation that changes
    // several rows runs in one transaction: it is made whole or not at all. A connection
    // waits at most setDatabaseBusyTimeout for another program's lock before the statement
    // fails. Every operation that reads or changes the database leaves in
    // lastDatabaseOutcome how it ended.
    //
    // Row ids name records only within one file: another copy of the database put in the
    // place of the file (by a sync tool, say) may hold other records under the same ids, and
    // a copy written over the file where it stands is the same file holding other records.
    // A window that lists records therefore keeps, with each list, the file it was read
    // from (listedDatabaseFile after the read: the file its connection read, taken while
    // the read held its lock) and the records as read. Every operation is checked once its
    // transaction holds its lock, so that a file put in place while it waited for another
    // program's lock is found:
    // - An operation on records by row id (a read, a change, a removal, an addition to a
    //   track) expects the listed file at the path, and the connection's own file still at
    //   the path (SQLite's "has moved"); otherwise it reads and changes nothing and fails
    //   (Replaced). A list read from no known file expects a file that is never there.
    // - A change to listed records (the forms that take the records as listed) also reads
    //   each record it is to change and changes only those still stored as listed, as the
    //   readers read them: a track by name, description and time; a waypoint by every value
    //   a list row holds and the track it is stored under; an online map source by every
    //   value the editor lists. A record stored otherwise now (changed or renamed by another
    //   program, or another record under its row id) is left as it is and named in
    //   lastDatabaseOutcome (Changed); the others go ahead. A change that succeeds gives the
    //   listed record back as the readers now read it.
    // - Every write looks at the connection's file again right before it commits, and rolls
    //   back when the file has moved: no write ever reaches a file that has moved from the
    //   path (nor its "-wal" file). A write that acts on no listed record (a new track,
    //   bookmark or online map source) then runs once more on the file now at the path.
    // Reads take each record as it is stored now. Reading the lists (the bookmarks among
    // them) and the backup expect no file; a list notes the file it read, or none known when
    // its connection's file had moved from the path. The old forms by row id expect the file
    // set with expectDatabaseFile and are checked as above, without comparing records.

    // A column that a table of a database lacks.
    struct MissingColumn {
        std::string table;
        std::string column;
    };
    // Opens or creates the file and brings it to schema version 1 (a file of a later
    // version is left as it is). False, with databasePath unchanged, when the file cannot
    // be opened, is no SQLite database, lacks tables it cannot be given, holds a table
    // without a column the operations read or write (then named in missing, where given),
    // or holds tables but no APP_SETTINGS: the file of another program. Nothing is written
    // to a file refused (its "-wal" file is read, not checkpointed, and no "-shm" file is
    // made). A complete file that cannot be written is opened for reading only, together
    // with the transactions its "-wal" file holds. A refusal of SQLite's (another program
    // holds the file, say) is kept as the last outcome.
    bool initializeDatabase(const std::string& path, MissingColumn* missing = nullptr);
    // True after initializeDatabase opened a file that cannot be written: every operation
    // reads through a connection that cannot write, so every change fails and the file
    // stays as it is.
    bool isDatabaseReadOnly() const { return databaseReadOnly; }

    // Stores the track: its row, its waypoints, its segments and their points. With update,
    // rows of objects that carry a row id are rewritten and only objects without one (row
    // id below 0) are added (a track row that is gone stores nothing: TrackGone); without
    // it, everything is added as a new track. recalculate
    // recomputes each segment's statistics (and its points' distance and speed) first; the
    // segments of a track read from a file always get their statistics computed before they
    // are stored. Returns the track's row id, or -1 when nothing was stored: then every
    // object keeps the row id it had.
    int64_t addTrackToDB(std::shared_ptr<GpsTrack> track, bool update, bool recalculate);
    // The new row id, also stored in the waypoint; -1 (row id unchanged) when not stored.
    // As addWaypointsToDB: a track that is gone takes nothing.
    int64_t addWaypointToDB(std::shared_ptr<TrackWayPoint> waypoint, int64_t trackId);
    // Stores the waypoints under the track in one transaction, each new row id in its
    // waypoint; false, with every row id as it was, when nothing was stored. The track
    // (unless trackId is -1, the bookmarks) must be in the database when the transaction
    // writes: one that is gone takes nothing (TrackGone).
    bool addWaypointsToDB(const std::vector<std::shared_ptr<TrackWayPoint>>& waypoints, int64_t trackId);
    // The new row id, also stored in the point; -1 (row id unchanged) when not stored. The
    // first form runs on the caller's open connection.
    int64_t addTrackpointToDB(std::shared_ptr<TrackPoint> point, int64_t segmentId, CppSQLite3DB* connection);
    int64_t addTrackpointToDB(std::shared_ptr<TrackPoint> point, int64_t segmentId);
    // Writes every point's altitude to its row; false when that failed (nothing written).
    bool updateTrackAltitudeInDB(std::shared_ptr<GpsTrack> track);

    // Each is false when the statement failed; an id that names no row is no failure:
    // what is gone already is removed.
    bool deleteWaypointFromDB(int64_t id);
    bool deleteTrackpointFromDB(int64_t id);
    bool deleteAllTrackPointsFromSegment(int64_t segmentId);
    // The track with its waypoints, segments and points. A negative id names no track
    // (-1 holds the bookmarks): nothing is deleted.
    bool deleteTrackFromDB(int64_t trackId);
    // Several tracks (each as deleteTrackFromDB deletes it; a negative id deletes nothing)
    // or waypoints in one transaction through one connection, so that another program's
    // lock is waited for once: all of them, or none when the database refuses any step
    // (false). An id that names no row any more counts as deleted.
    bool deleteTracksFromDB(const std::vector<int64_t>& trackIds);
    bool deleteWaypointsFromDB(const std::vector<int64_t>& waypointIds);
    // Rewrites the waypoint's row; the track it belongs to and poi_visible stay as stored. A
    // row that is gone is not written: false (WaypointGone).
    bool updateWaypointInDB(std::shared_ptr<TrackWayPoint> waypoint);
    // False, and nothing written, for a track that is gone (TrackGone).
    bool updateTrackInDB(int64_t trackId, const std::string& name, const std::string& description);

    // ---- Changes to listed records ----
    // Each takes the records as the window last read them and the file they were read from,
    // and acts as the comment above the database section says. Records that are gone count as
    // removed by a removal; another change fails on them (TrackGone, WaypointGone,
    // OnlineMapGone).

    // The tracks with their waypoints, segments and points. True when the transaction was
    // committed, also when tracks changed since they were listed were left (Changed).
    bool deleteTracksFromDB(const std::vector<std::shared_ptr<GpsTrack>>& listed, const ListedFile& from);
    // The waypoints, listed as stored under trackId (-1: the bookmarks); true as above.
    bool deleteWaypointsFromDB(
        const std::vector<std::shared_ptr<TrackWayPoint>>& listed, int64_t trackId, const ListedFile& from);
    // Gives the track the name and description; on success listed holds its name,
    // description and time as they now read.
    bool updateTrackInDB(
        GpsTrack& listed, const std::string& name, const std::string& description, const ListedFile& from);
    // Writes the edited values into the row of the waypoint as read (asRead, stored under
    // trackId); the track it belongs to and poi_visible stay as stored. On success asRead
    // holds the row as it now reads.
    bool updateWaypointInDB(
        TrackWayPoint& asRead, int64_t trackId, const TrackWayPoint& edited, const ListedFile& from);
    // Stores the waypoints under the listed track in one transaction, as addWaypointsToDB
    // does; a track changed since it was listed takes none (Changed).
    bool addWaypointsToDB(const std::vector<std::shared_ptr<TrackWayPoint>>& waypoints,
        const GpsTrack& listedTrack, const ListedFile& from);

    // Appends the waypoints stored under the track id (not cleared first), by row id; those
    // of track -1 are bookmarks (kind 2). False when the query failed (nothing appended).
    bool getWaypointsFromDB(
        std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible, int64_t trackId);
    // The waypoint stored under the row id, read anew (a bookmark, stored under track -1,
    // is of kind 2); empty when no row has the id (lastDatabaseOutcome: WaypointGone), when
    // its row holds no position that can be read, or when the file cannot be read (Refused).
    std::shared_ptr<TrackWayPoint> getWaypointFromDB(int64_t waypointId);
    // Appends every track, newest (highest row id) first, with its segments and their stored
    // statistics but without points and waypoints. False when a query failed (nothing
    // appended).
    bool getListOfTracksFromDB(std::vector<std::shared_ptr<GpsTrack>>& out);
    // The whole track with waypoints, segments (stored statistics, zeros elsewhere) and
    // points; empty when the id is unknown (lastDatabaseOutcome: TrackGone) or the file
    // cannot be read (Refused). Stored values are read as a track file's are: NULL or text
    // that is no number is none, and a point or waypoint without a latitude or longitude is
    // left out.
    std::shared_ptr<GpsTrack> getFullTrackFromDB(int64_t trackId);
    // How many points and waypoints of a track read whole were left out because their rows
    // hold no position that can be read (NULL, text that is not wholly a number, a value off
    // the earth): another program wrote them so.
    struct UnreadableRecords {
        int64_t trackId = 0;
        size_t points = 0;
        size_t waypoints = 0;
    };
    // Several records read by row id in one read transaction through one connection, so
    // that another program's lock is waited for once and every record comes from the same
    // state of the file: appends those still stored, whole as getFullTrackFromDB and
    // getWaypointFromDB read them, in the order of the ids, and the ids no longer stored
    // (lastDatabaseOutcome: TrackGone or WaypointGone when any is). False, with nothing
    // appended, when the file cannot be read (Refused). A waypoint whose row is there but
    // holds no position that can be read (NULL, text that is not wholly a number, a value
    // off the earth) is not gone: its id is appended to unreadable. Of the tracks, such
    // points and waypoints are left out and counted: one entry is appended to unreadable
    // for each track read that left out any, in the order of the tracks.
    bool getFullTracksFromDB(const std::vector<int64_t>& trackIds,
        std::vector<std::shared_ptr<GpsTrack>>& read, std::vector<int64_t>& gone,
        std::vector<UnreadableRecords>& unreadable);
    bool getWaypointsByIdFromDB(const std::vector<int64_t>& waypointIds,
        std::vector<std::shared_ptr<TrackWayPoint>>& read, std::vector<int64_t>& gone,
        std::vector<int64_t>& unreadable);
    // The tracks of the ids read as getFullTracksFromDB above reads them, each handed to the
    // consumer as soon as it has been read, so that a caller that lets it go holds one track
    // at a time: the read keeps none. A track's entry in unreadable, when it has one, is
    // appended before the track is handed. The consumer runs while the read holds the file
    // (another program's change waits until it ends). False when the file cannot be read
    // (Refused), at the start or midway: the tracks handed before stay handed with their
    // entries in unreadable, nothing is appended to gone, and no more is read.
    bool getFullTracksFromDB(const std::vector<int64_t>& trackIds,
        const std::function<void(std::shared_ptr<GpsTrack>)>& consumer, std::vector<int64_t>& gone,
        std::vector<UnreadableRecords>& unreadable);
    // The same reads of a list's records, expecting the file the list was read from rather
    // than the one expectDatabaseFile set. storedUnder, where given, gets the track each
    // waypoint read is stored under (-1: a bookmark), parallel to read.
    bool getFullTracksFromDB(const std::vector<int64_t>& trackIds,
        std::vector<std::shared_ptr<GpsTrack>>& read, std::vector<int64_t>& gone,
        std::vector<UnreadableRecords>& unreadable, const ListedFile& from);
    bool getFullTracksFromDB(const std::vector<int64_t>& trackIds,
        const std::function<void(std::shared_ptr<GpsTrack>)>& consumer, std::vector<int64_t>& gone,
        std::vector<UnreadableRecords>& unreadable, const ListedFile& from);
    bool getWaypointsByIdFromDB(const std::vector<int64_t>& waypointIds,
        std::vector<std::shared_ptr<TrackWayPoint>>& read, std::vector<int64_t>& gone,
        std::vector<int64_t>& unreadable, const ListedFile& from,
        std::vector<int64_t>* storedUnder = nullptr);
    // The waypoints of a track listed from the file (the bookmarks, track -1, are a list of
    // their own and expect no file), as getWaypointsFromDB reads them.
    bool getWaypointsFromDB(std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible,
        int64_t trackId, const ListedFile& from);
    bool exportTrackFromDatabaseToFile(const std::string& path, int64_t trackId);
    // Copies the whole database into targetPath with SQLite's online backup; false, and no
    // target written, when the database cannot be opened (its file has gone, say).
    bool backupDatabase(const std::string& targetPath);

    // Online map sources of the mobile editions. addOnlineMap returns the new row id (-1 when
    // not stored) and leaves the source's record id as it was; updateOnlineMap rewrites the
    // row of the source's record id: false when none has it any more (OnlineMapGone).
    int64_t addOnlineMap(const std::string& name, const std::string& urlTemplate, int minZoom, int maxZoom,
        const std::string& userAgent, const std::string& imageFormat, const std::string& copyright,
        bool download);
    int64_t addOnlineMap(MapGenerator::DownloadMapSource* source);
    bool updateOnlineMap(MapGenerator::DownloadMapSource* source);
    // Appends every source ordered by name (byte order); false when the query failed. A zoom
    // level or download flag that is none (NULL, or text that is not wholly a number) is the
    // default source's.
    bool getOnlineMapsFromDB(std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>>& out);
    bool removeOnlineMapFromDB(int64_t mapId);
    // The listed forms: the source as the editor listed it, read from the file. A source
    // stored otherwise now is left as it is: false (Changed). A save gives back the source as
    // it now reads in listed; a source that is gone is not saved (OnlineMapGone) and counts
    // as removed by a removal.
    bool updateOnlineMap(MapGenerator::DownloadMapSource& listed,
        const MapGenerator::DownloadMapSource& changed, const ListedFile& from);
    bool removeOnlineMapFromDB(const MapGenerator::DownloadMapSource& listed, const ListedFile& from);

    // The file that the operations by row id without a file of their own expect at
    // databasePath; none (the default) expects no file in particular (a map view's manager),
    // though the connection's own file must still be the one at the path.
    void expectDatabaseFile(std::optional<ListedFile> file) { expectedFile = file; }
    std::optional<ListedFile> expectedDatabaseFile() const { return expectedFile; }
    // The file that the last successful read of a list (getListOfTracksFromDB,
    // getWaypointsFromDB, getOnlineMapsFromDB) read from: its connection's file, taken while
    // the read held its lock; none known before one succeeded, or when the file had moved
    // from the path during the read.
    ListedFile listedDatabaseFile() const { return listedFile; }

    // How long a connection waits for another one's lock before a statement fails; 5
    // seconds unless set, so that a database another program holds leaves the window
    // waiting no longer.
    void setDatabaseBusyTimeout(int milliseconds) { databaseBusyTimeoutMs = milliseconds; }
    int databaseBusyTimeout() const { return databaseBusyTimeoutMs; }

    // How the last operation on the database ended.
    struct DatabaseOutcome {
        enum class Failure {
            None,
            // SQLite refused a step: resultCode tells why.
            Refused,
            // The track to change or to store under is not in the database (any more).
            TrackGone,
            // The waypoint to change is not in the database (any more).
            WaypointGone,
            // The online map source to change is not in the database (any more).
            OnlineMapGone,
            // Another file stands at the database's path than the one expected, or the
            // connection's file moved from the path while the operation ran (SQLite's refusal
            // to write a moved file, SQLITE_READONLY_DBMOVED, included): nothing was read or
            // changed.
            Replaced,
            // A listed record is stored otherwise now than it was listed: it was left as it
            // is (changed names it).
            Changed,
        };
        // Why SQLite refused, as the user is told it.
        enum class Reason {
            // Another connection holds a lock (busy or locked).
            InUse,
            ReadOnly,
            DiskFull,
            // No file is at the database's path any more.
            FileMissing,
            // The file lacks a table or column the operation uses: it is no track
            // database (an empty file, or another program's database put in its place).
            NotTrackDatabase,
            // Anything else: sqliteWording says it.
            Other,
        };

        // A record left as it is because it is stored otherwise now than it was listed: its
        // row id and its name as stored now.
        struct ChangedRecord {
            int64_t rowId = 0;
            std::string nameNow;
        };

        Failure failure = Failure::None;
        // The records a change to listed records left (Changed), in the order given.
        std::vector<ChangedRecord> changed;
        // SQLite's result code of the first step that failed (its extended code where SQLite
        // gives one), taken before the rollback that followed it; SQLITE_OK (0) when none
        // failed.
        int resultCode = 0;
        // SQLite could not open the file, and nothing is at its path. SQLite's "cannot open"
        // also comes from a folder that cannot be searched or a link that loops, where the
        // file may well be there: this is not set then.
        bool fileMissing = false;
        // The statement that failed named a table or column that the file lacks (SQLite's
        // "no such table", "no such column").
        bool schemaMissing = false;

        Reason reason() const;
        // SQLite's own words for the result code.
        std::string sqliteWording() const;
    };
    const DatabaseOutcome& lastDatabaseOutcome() const { return lastOutcome; }

    // The file of the database operations; empty until initializeDatabase succeeded.
    std::string databasePath;

private:
    // Holds the overlay thread's lock, when the view has an overlay thread. Before the view
    // has opened a map it has none, and only the GUI thread touches the overlay list: the
    // change is made as it is, and the overlay thread that comes with the map draws it.
    class OverlayListLock {
    public:
        explicit OverlayListLock(MapGenerator::MapView* view);
        ~OverlayListLock();
        OverlayListLock(const OverlayListLock&) = delete;
        OverlayListLock& operator=(const OverlayListLock&) = delete;

    private:
        MapCore::CoreMutex* m_mutex;
    };

    // A line over the points, with no payload.
    static std::shared_ptr<MapGenerator::Polyline> makePolyline(
        const TrackSegment& segment, std::shared_ptr<MapGenerator::AGGPaint> paint);
    // The waypoint's marker: standing on its position, the waypoint as payload.
    static std::shared_ptr<MapGenerator::Marker> makeMarker(
        std::shared_ptr<TrackWayPoint> waypoint, std::shared_ptr<MapGenerator::AGGBitmap> icon);
    // The item at a position of the edited overlay, taken under the overlay thread's lock;
    // null when there is none or it is of another kind.
    template <typename Item> std::shared_ptr<Item> editedItemAt(size_t position);
    // Asks the overlay thread to draw again; nothing before the view has opened a map.
    void requestOverlayRedraw();
    // Removes the first occurrence of the overlay from the view's list, under the overlay
    // thread's lock; false when it is not there.
    bool removeFromView(const std::shared_ptr<MapGenerator::ListOverlay>& overlay);
    // Colour and width (at scale factor 1) under the overlay thread's lock, which the
    // thread holds while it strokes with the paint.
    void updatePaint(MapGenerator::AGGPaint& paint, int red, int green, int blue, int alpha, float width);

    // A connection on databasePath with this manager's busy timeout; false when there is no
    // path or the file cannot be opened. A missing file is never created.
    bool openDatabase(CppSQLite3DB& connection) const;
    class OutcomeNote;
    // An operation's connection, outcome and transaction together (TrackManagerSession.h).
    class Session;
    // Whether the transaction just begun on the connection may go on, looked at while it
    // holds its lock: the file at the path is the expected one (when one is expected), and
    // the connection's own file is still the one at the path. Otherwise Replaced is noted in
    // outcome and nothing may be read or changed.
    bool lockedFileIs(
        CppSQLite3DB& connection, OutcomeNote& outcome, const std::optional<ListedFile>& expected) const;
    // Commits the write transaction unless the connection's file has moved from the path
    // meanwhile: then it rolls back, notes Replaced and sets moved, where given.
    bool commitInPlace(CppSQLite3DB& connection, TrackDatabaseSql::Transaction& transaction,
        OutcomeNote& outcome, bool* moved = nullptr) const;
    // Runs a write that acts on no listed record (it commits itself) in a session begun on
    // the file now at the path; when that file turned out to have moved from the path (the
    // write stored nothing), it runs once more in a new session on the file now there.
    bool writeToFileAtPath(const std::function<bool(Session&)>& write);
    // The reads by row id, expecting the given file (none: expecting no file in particular).
    bool readFullTracks(const std::vector<int64_t>& trackIds,
        const std::function<void(std::shared_ptr<GpsTrack>)>& consumer, std::vector<int64_t>& gone,
        std::vector<UnreadableRecords>& unreadable, const std::optional<ListedFile>& expected);
    bool readWaypointsById(const std::vector<int64_t>& waypointIds,
        std::vector<std::shared_ptr<TrackWayPoint>>& read, std::vector<int64_t>& gone,
        std::vector<int64_t>& unreadable, const std::optional<ListedFile>& expected,
        std::vector<int64_t>* storedUnder);
    bool readWaypointList(std::vector<std::shared_ptr<TrackWayPoint>>& out, bool onlyVisible, int64_t trackId,
        const std::optional<ListedFile>& expected);
    // Keeps, when it ends, how an operation on the connection ended in lastOutcome: gone
    // when the operation said so, else refused when a step failed on the connection. The
    // connection opens the file at path (databasePath unless given), which is looked for
    // when it could not be opened. Declared right after the connection, it ends after every
    // transaction on it.
    class OutcomeNote {
    public:
        OutcomeNote(TrackManager& manager, const CppSQLite3DB& connection);
        OutcomeNote(TrackManager& manager, const CppSQLite3DB& connection, std::string path);
        ~OutcomeNote();
        OutcomeNote(const OutcomeNote&) = delete;
        OutcomeNote& operator=(const OutcomeNote&) = delete;
        void gone(DatabaseOutcome::Failure what) { m_gone = what; }
        // Listed records left as they are: Changed, naming them.
        void changed(std::vector<DatabaseOutcome::ChangedRecord> records)
        {
            m_gone = DatabaseOutcome::Failure::Changed;
            m_changed = std::move(records);
        }

    private:
        TrackManager& m_manager;
        const CppSQLite3DB& m_connection;
        std::string m_path;
        DatabaseOutcome::Failure m_gone = DatabaseOutcome::Failure::None;
        std::vector<DatabaseOutcome::ChangedRecord> m_changed;
    };
    // Creates ONLINE_MAPS with the built-in online sources, on the caller's connection.
    static bool createDefaultOnlineMaps(CppSQLite3DB& connection);

    int databaseBusyTimeoutMs = 5000;
    bool databaseReadOnly = false;
    DatabaseOutcome lastOutcome;
    std::optional<ListedFile> expectedFile;
    ListedFile listedFile;
};

} // namespace MapTrack
