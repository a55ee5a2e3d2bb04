#pragma once

#include "graphics/AGGMutex.h"
#include "mapreader/FileOpenResult.h"
#include "mapreader/MapDatabase.h"
#include "renderer/DebugSettings.h"
#include "renderer/JobParameters.h"
#include "renderer/MapJobProcessor.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MapCore {
class MapSettings;
}
namespace MapRenderTheme {
class Bitmap;
}
namespace MapTrack {
class TrackManager;
class TrackPoint;
class TrackWayPoint;
}

namespace MapGenerator {

class AbstractMapWorker;
class BookmarksOverlay;
class AGGBitmap;
class DownloadMapSource;
class FrameBuffer;
class JobQueue;
class LocationOverlay;
class MapMover;
class MapScaleBar;
class MapViewPosition;
class MapViewProjection;
class MapZoomControls;
class Overlay;
class OverlayController;
class OverlayItem;
class TileCache;
class TouchEventHandler;
class ZoomAnimator;

// The controller of one map view: it owns the tile source of the open map, both tile
// caches, the frame buffer, the job queue, the view position with its projection and zoom
// limits, and the background threads. It opens maps, rebuilds every per-map object for
// each map it opens, turns every change of position or size into a redraw (cached tiles
// drawn at once, missing ones queued for the tile worker) and tears everything down again.
//
// It has no window: a subclass supplies the size and the repaint request. A subclass calls
// destroy() at the start of its own destructor, so that no thread calls getWidth(),
// getHeight() or requestPaint() on a half-destroyed view.
//
// SQLite tile files and online servers bring their own tile source and worker.
class MapView {
public:
    explicit MapView(QObject* parent = nullptr);
    virtual ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    // The view's size in pixels and its repaint request; requestPaint is called from any
    // thread.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual void requestPaint() = 0;
    // Gives the frame buffer bitmaps of the new size and redraws; ignored before a map is
    // opened and for a size below one pixel. A size too large for a picture leaves the view
    // without one, not redrawing, until a usable size comes.
    virtual void onSizeChanged(int width, int height);

    // The identifier of a map path: its bytes, taken as signed, through h = 31·h + byte in
    // 32-bit arithmetic from 0. It names the map's disk cache folder, so it is the same in
    // every run.
    static int32_t computeMapIdentifier(const std::string& path);

    // Opens a map of a MapJobProcessor::MapType (a negative id is computed from the path):
    // a vector map file, an SQLite tile file or, for ONLINE_TILES, the tile server of a URL
    // template. For an online map an empty source is filled in: the built-in source whose
    // template equals the path, else a "Custom map" of zoom levels 0 to 22. False when the
    // map cannot be opened: the view then goes on showing the map it showed before (or
    // none), untouched, and lastOpenResult says why. An online map always opens.
    bool switchMapGenerator(int type, int32_t id, QObject* parent, const std::string& path,
        std::shared_ptr<DownloadMapSource>& source);
    // The same without a source to fill in.
    bool switchMapGenerator(int type, int32_t id, QObject* parent, const std::string& path);
    // The steps of a map switch: build every per-map object, and tear them down.
    void initialize(int type, QObject* parent);
    void destroy();
    // Shows a map once its tile source is open (the map switch uses it for every kind of
    // map): the start position, an empty queue and picture, and a redraw.
    bool setupNonFileMap();
    // Opens a vector map file; the open map's path opens again only when another file has
    // been saved there since (another size or modification time). SUCCESS, a failure with a
    // message, or null when the file could not be opened at all.
    std::shared_ptr<MapReader::FileOpenResult> setMapFile(const std::string& path);

    // Makes the theme the one of every later tile job. False (the view keeps its theme)
    // when the theme file cannot be read, its XML has an error anywhere, or its root
    // element is not "rendertheme". With redraw, the tiles of the old theme are dropped
    // from the caches and the view is drawn anew.
    bool setRenderTheme(const std::string& themeFile, const std::string& themeDirectory, bool redraw);

    // Draws the visible tiles that the memory cache holds and queues the others for the
    // tile worker, which takes them from the disk cache or has them rendered. Never waits
    // for disk or rendering work.
    void redraw();
    void clearAndRedrawMapView();

    std::shared_ptr<MapViewPosition> getMapViewPosition() const { return m_mapViewPosition; }
    std::shared_ptr<MapViewProjection> getProjection() const { return m_projection; }
    std::shared_ptr<MapZoomControls> getZoomControls() const { return m_zoomControls; }
    // The smaller of the zoom controls' maximum and the tile source's.
    uint8_t getZoomLevelMax();
    bool isZoomAnimatorRunning();
    // The tile source's map type; 0 without one.
    int getLoadedMapType();

    // Pauses and resumes the view's threads; a paused view does not redraw.
    void onPause();
    void onResume();

    // A copy of the picture, or null before the frame buffer has a size.
    std::shared_ptr<MapRenderTheme::Bitmap> getMapAsImage();
    // The picture as a PNG or JPEG file (by the path's ending); false without a picture or
    // when the file cannot be written, which leaves no new file behind.
    bool saveMapToImage(const std::string& path);
    // Applies a change of the persistent-cache switch.
    void handleSettingsChanged();

    // For the map widget, the tests and the tile workers. Null while no map was opened.
    std::shared_ptr<FrameBuffer> getFrameBuffer() const { return m_frameBuffer; }
    std::shared_ptr<JobQueue> getJobQueue() const { return m_jobQueue; }
    std::shared_ptr<TileCache> getMemoryTileCache() const { return m_inMemoryTileCache; }
    std::shared_ptr<TileCache> getDiskTileCache() const { return m_fileSystemTileCache; }
    std::shared_ptr<MapJobProcessor> getTileSource() const { return m_mapGenerator; }
    AbstractMapWorker* getMapWorker() const { return m_mapWorker.get(); }
    // The theme identity and text scale of new tile jobs; any thread.
    std::shared_ptr<JobParameters> getJobParameters();
    std::shared_ptr<DebugSettings> getDebugSettings() const { return m_debugSettings; }
    // The job the view's redraw makes for the tile now: the map source, theme and text
    // scale, debug settings and tile size in force; any thread.
    std::shared_ptr<MapGeneratorJob> createTileJob(const MapCore::Tile& tile);
    const std::string& getMapPath() const { return m_mapPath; }
    // The map source identity of the view's tile jobs: for a vector map file or an SQLite
    // tile file its path, size and modification time when it was opened, for an online map
    // the URL template; empty while no map is open.
    const std::string& getMapSourceId() const { return m_mapSourceId; }
    int32_t getMapIdentifier() const { return m_mapIdentifier; }
    // The result of the last attempt to open a vector map file or an SQLite tile file; null
    // before the first or when a vector map file could not be opened at all.
    std::shared_ptr<MapReader::FileOpenResult> getLastOpenResult() const { return m_lastOpenResult; }
    // Tile jobs whose tile could not be produced (shown as background) since the map was
    // opened: a theme that does not load, a damaged map block.
    int getFailedTileCount() const { return m_failedTiles; }
    void countFailedTile() { ++m_failedTiles; }
    // Whether every queued job has been worked off, no tile download is running and the
    // tile worker sleeps.
    bool isIdle();

    // The view's track manager: the tracks shown on this view and the track being edited.
    // The view knows the manager only by name; the track library defines these three
    // (trackreader/MapViewTracks.cpp), so only a program that links it calls them. The
    // manager is made for this view on first use and lives as long as the view. Not
    // virtual, so that the view's table of virtual operations needs nothing of the track
    // library: the map widget hides the two editing operations with its own, which call
    // these.
    std::shared_ptr<MapTrack::TrackManager> getTrackManager();
    // Starts editing a new, empty track whose waypoints are drawn with the icon; stops it.
    void startTrackEditingMode(std::shared_ptr<AGGBitmap> icon);
    void stopTrackEditingMode();

    // The zoom animation and keyboard panning threads, the gesture handler and the scale
    // bar of the open map; null while no map was opened (the threads also after destroy).
    ZoomAnimator* getZoomAnimator() const { return m_zoomAnimator.get(); }
    MapMover* getMapMover() const { return m_mapMover.get(); }
    std::shared_ptr<TouchEventHandler> getTouchEventHandler() const { return m_touchEventHandler; }
    std::shared_ptr<MapScaleBar> getMapScaleBar() const { return m_mapScaleBar; }

    // The overlay thread, null while no map was opened. Its lock guards the overlay list
    // and the overlays' items: change them under it, then ask the thread to redraw.
    OverlayController* getOverlayController() const { return m_overlayController.get(); }
    // The overlays, drawn in this order: the location overlay, the bookmarks overlay, then
    // the owners'.
    std::vector<std::shared_ptr<Overlay>>& getOverlays() { return m_overlays; }
    std::shared_ptr<LocationOverlay> getLocationOverlay() const { return m_locationOverlay; }
    // The global waypoints' overlay. It belongs to the track library, which defines this
    // and makes the overlay on first use, right after the location overlay in the list.
    std::shared_ptr<BookmarksOverlay> getBookmarksOverlay();
    // The item under a view pixel: the first overlay in list order that reports one.
    std::shared_ptr<OverlayItem> getOverlayItemUnderPixelPosition(float x, float y);
    // Moves the location overlay's marker and accuracy circle (metres) and turns the marker
    // to the bearing (degrees); with follow the map centres on the location.
    void setLocationOverlayPosition(double latitude, double longitude, float accuracy, float bearing, bool follow);

    // Waypoints and global waypoints (bookmarks) on the map and in the track manager's
    // database, also defined in the track library (trackreader/MapViewWaypoints.cpp). A
    // bookmark (kind 2) is shown by the bookmarks overlay, any other waypoint belongs to
    // the edited track and is refused while no track is edited.
    void removeWaypoint(std::shared_ptr<MapTrack::TrackWayPoint> waypoint, bool fromDatabase);
    void addOrUpdateWaypoint(
        std::shared_ptr<MapTrack::TrackWayPoint> waypoint, std::shared_ptr<AGGBitmap> icon, bool skipDisplay);
    // Shows the database's visible bookmarks, and no others, with the icon; when the
    // database cannot be read, the bookmarks shown stay as they are.
    void refreshBookmarkOverlay(std::shared_ptr<AGGBitmap> icon);

    // Pointer input for a host that leaves it to the view (the map widget handles its own
    // and does not call these): a press, moves and a release with the primary button (1)
    // pan the map through the gesture handler, click or drag a waypoint, or add a point
    // to the edited track; each returns whether it took the event. Also defined in the
    // track library.
    bool handleMousePress(double x, double y, int button);
    bool handleMouseMove(double x, double y, bool leftButtonDown);
    bool handleMouseRelease(double x, double y);
    // Forgets the press: the pressed waypoint, the button and the moved flag.
    void cancelMouseOperation();

    // What the pointer operations report; nothing here.
    virtual void onWaypointClicked(std::shared_ptr<MapTrack::TrackWayPoint> /*waypoint*/) { }
    virtual void onWaypointMoved(std::shared_ptr<MapTrack::TrackWayPoint> /*waypoint*/) { }
    virtual void onTrackPointAdded(std::shared_ptr<MapTrack::TrackPoint> /*point*/) { }
    // The view's centre or zoom level has changed: called on the thread that changed it,
    // outside every lock of the view, before the redraw it asks for. Nothing here.
    virtual void onPositionChanged() { }

    // Whether a pressed waypoint is dragged, and whether a click adds a point to the edited
    // track; nothing in the application switches them on.
    bool m_waypointDragEnabled = false;
    bool m_trackEditingEnabled = false;

private:
    // The built-in online source whose template is exactly the URL template, else a
    // "Custom map" of it.
    static std::shared_ptr<DownloadMapSource> onlineSourceFor(const std::string& urlTemplate);
    // The map source identity of tile jobs for the map of the type at the path.
    static std::string mapSourceIdFor(int type, const std::string& path);
    // The job for the tile with the theme parameters and tile size given (createTileJob).
    std::shared_ptr<MapGeneratorJob> makeTileJob(
        const MapCore::Tile& tile, std::shared_ptr<JobParameters> jobParameters, int tileSize) const;
    // Pauses the threads that could work with the old map's state, waits until each has
    // paused, empties the job queue and lets them go on.
    void pauseClearAndProceed();
    // The scale bar onto a copy of the picture, where the map widget shows it.
    void blendScaleBar(AGGBitmap& picture);
    // Moves to the remembered start position of the settings, else the tile source's.
    void moveToStartPosition();
    // Builds the per-map objects around a vector map file already opened in the database,
    // or around a raster source already opened; new, unopened ones where none is given.
    void initialize(int type, QObject* parent, std::shared_ptr<MapReader::MapDatabase> database,
        std::shared_ptr<MapJobProcessor> rasterSource);
    // Opens the file into the database: its result, null when the file does not open at all.
    static std::shared_ptr<MapReader::FileOpenResult> openMapFile(
        MapReader::MapDatabase& database, const std::string& path);

    // Guards the size change and the job parameters.
    AGGMutex m_lock;
    MapCore::MapSettings* m_settings;
    std::atomic<bool> m_sized { false };
    std::atomic<bool> m_paused { false };
    std::string m_mapPath;
    std::string m_mapSourceId;
    int32_t m_mapIdentifier = 0;
    std::shared_ptr<MapJobProcessor> m_mapGenerator;
    std::shared_ptr<DebugSettings> m_debugSettings;
    std::shared_ptr<TileCache> m_fileSystemTileCache;
    std::shared_ptr<FrameBuffer> m_frameBuffer;
    std::shared_ptr<TileCache> m_inMemoryTileCache;
    std::shared_ptr<JobParameters> m_jobParameters;
    std::shared_ptr<JobQueue> m_jobQueue;
    std::shared_ptr<MapReader::MapDatabase> m_mapDatabase;
    std::unique_ptr<MapMover> m_mapMover;
    std::shared_ptr<MapScaleBar> m_mapScaleBar;
    std::shared_ptr<MapViewPosition> m_mapViewPosition;
    std::unique_ptr<AbstractMapWorker> m_mapWorker;
    std::shared_ptr<MapZoomControls> m_zoomControls;
    std::shared_ptr<MapViewProjection> m_projection;
    std::shared_ptr<TouchEventHandler> m_touchEventHandler;
    std::unique_ptr<ZoomAnimator> m_zoomAnimator;
    std::shared_ptr<MapReader::FileOpenResult> m_lastOpenResult;
    std::atomic<int> m_failedTiles { 0 };
    std::unique_ptr<OverlayController> m_overlayController;
    std::vector<std::shared_ptr<Overlay>> m_overlays;
    std::shared_ptr<LocationOverlay> m_locationOverlay;
    std::shared_ptr<BookmarksOverlay> m_bookmarksOverlay;
    std::shared_ptr<MapTrack::TrackManager> m_trackManager;

    // Appends a point at the view pixel to the edited track's segment to edit; false without
    // an edited track or segment.
    bool addEditedTrackPoint(double x, double y);

    // The pointer operations' press: where, which button, the waypoint under it and half
    // its marker's height (the pointer holds the marker where it took it).
    double m_pressX = -1;
    double m_pressY = -1;
    int m_pressedButton = -1;
    std::shared_ptr<MapTrack::TrackWayPoint> m_pressedWaypoint;
    bool m_moved = false;
    float m_grabOffset = 0;
};

} // namespace MapGenerator
