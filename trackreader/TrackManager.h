#pragma once

#include "core/CoreMutex.h"
#include "core/MapTypes.h"
#include "trackreader/GpsTrack.h"

#include <map>
#include <memory>
#include <string>

namespace MapGenerator {
class AGGBitmap;
class AGGPaint;
class ListOverlay;
class MapView;
class Marker;
class Polyline;
} // namespace MapGenerator

namespace MapTrack {

// The one class of the track subsystem that the rest of the application holds: reading
// and writing track files, the tracks and routes shown on a map view, and the track being
// edited there.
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
    // filePath is path; an empty pointer for another ending or a failed read.
    static std::shared_ptr<GpsTrack> openFile(const std::string& path);
    // Writes the track as GPX (".gpx") or KML (".kml", and ".kmz" as a ZIP archive); false
    // for another ending or a failed write.
    static bool exportTrackToFile(const std::string& path, GpsTrack* track);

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
    std::shared_ptr<MapGenerator::AGGPaint> editedTrackPaint;
    std::shared_ptr<MapGenerator::AGGPaint> defaultTrackPaint;
    std::shared_ptr<MapGenerator::AGGPaint> routePaint;
    MapGenerator::MapView* mapView;
    std::shared_ptr<GpsTrack> currentRoute;
    std::shared_ptr<MapGenerator::Polyline> lastPolyline;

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
    static void setColorAndWidth(
        MapGenerator::AGGPaint& paint, int red, int green, int blue, int alpha, float width);
    void updatePaint(MapGenerator::AGGPaint& paint, int red, int green, int blue, int alpha, float width);
};

} // namespace MapTrack
