#pragma once

#include "core/MapTypes.h"
#include "graphics/AGGMutex.h"
#include "mapview/FrameBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace MapGenerator {

class MapView;

// The centre and zoom level of a map view. Writers (input handlers, the panning and zoom
// threads, the main window) change them under the position's lock and move or scale the
// frame buffer's display transform, so the old picture follows at once; both happen as
// one step under the frame buffer's lock, which is taken first, so that a tile is always
// placed by a position that the picture shows. Readers work on snapshots (getMapPosition)
// taken without the lock.
//
// A snapshot is always one consistent pair of centre and zoom level: writers publish
// under a sequence counter that readers check. Pixels are map pixels of the current zoom
// level at the whole-pixel tile size (MapSettings::getTileSizeScaledInt).
class MapViewPosition {
public:
    explicit MapViewPosition(MapView* mapView);
    MapViewPosition(const MapViewPosition&) = delete;
    MapViewPosition& operator=(const MapViewPosition&) = delete;

    // A new snapshot; a centre coordinate that is NaN or out of range reads as 0.
    std::shared_ptr<MapCore::MapPosition> getMapPosition() const;

    // The latitude a view's centre keeps for the one it is given: a finite latitude beyond
    // the map's top or bottom edge (the projection's limits) is the edge's, which is what the
    // view shows there, so that the scale bar, the stored position and whatever else reads
    // the centre agree with the picture. NaN and infinities stay, and read as 0.
    static double latitudeOnMap(double latitude);

    // Moves the centre, the picture with it, and redraws.
    void setCenter(const MapCore::GeoPoint& point);
    // Moves the centre and the picture; no redraw. The centre is stored as given but for
    // its latitude, which keeps to the latitudes the map shows (latitudeOnMap).
    void setCenterInternal(const MapCore::GeoPoint& point);
    // Moves the map content by (dx, dy) view pixels (the centre the other way), stopping
    // at the map's edge, and redraws.
    void moveCenter(float dx, float dy);
    // Centre and zoom level, then one redraw.
    void setMapPosition(const std::shared_ptr<MapCore::MapPosition>& position);

    // The level clamped to the view's zoom range, the picture scaled about the view's
    // middle; setZoomLevel also redraws (even when the level stays).
    void setZoomLevel(uint8_t level);
    void setZoomLevelInternal(uint8_t level);
    void setZoomLevelInternal(uint8_t level, float pivotX, float pivotY);
    // Zooms by levelDelta levels about the view's middle; the zoom animation takes the
    // picture from startScale (the scale it already shows) to the new level and redraws.
    void zoom(int levelDelta, float startScale);
    // Zooms by levelDelta levels about a view pixel, at once, and redraws: the centre moves
    // so that the place under the pixel stays there (stopping at the map's edge), and the
    // picture moves with it.
    void zoomWithoutAnimation(int levelDelta, int pivotX, int pivotY);
    // The level clamped to the view's zoom range.
    uint8_t limitZoomLevel(int level);

    // The part of the map the view shows, clamped to the map.
    std::shared_ptr<MapCore::BoundingBox> getBoundingBox();
    // The same for a snapshot, so that a reader's area belongs to the centre and zoom
    // level it works with. Takes no lock.
    std::shared_ptr<MapCore::BoundingBox> getBoundingBox(const MapCore::MapPosition& position);
    // The coordinate under a view pixel (truncated to whole pixels).
    MapCore::GeoPoint getGeoPointForPosition(float x, float y, bool);
    // The place under a view pixel where it shows the map; none above, below or beside the
    // world, where getGeoPointForPosition gives 0 for that coordinate.
    std::optional<MapCore::GeoPoint> getGeoPointOnMap(float x, float y);

private:
    // Tells the view that the position changed, and redraws.
    void changed();
    // Stores a zoom level clamped to the range and returns the factor by which the picture
    // must scale: 2^(new - old), 1 when the level stays. The caller holds the lock.
    float setZoomLevelNew(int level);
    // Stores the zoom level levelDelta away, with the centre that keeps the place under the
    // view pixel (pivotX, pivotY) in place, and returns the picture's move to match. The
    // caller holds the lock.
    FrameBuffer::PictureMove zoomAbout(int levelDelta, int pivotX, int pivotY);
    // Runs a change of the centre or zoom level and applies the move of the picture that it
    // returns, as one step under the frame buffer's lock when the view has a frame buffer.
    void changeWithPicture(const std::function<FrameBuffer::PictureMove()>& change);

    // The view's area around a centre at a zoom level, clamped to the map.
    std::shared_ptr<MapCore::BoundingBox> boundingBox(double latitude, double longitude, uint8_t zoom);

    // Publishing under the sequence counter, the latitude kept on the map (latitudeOnMap);
    // the caller holds the lock.
    void store(double latitude, double longitude, uint8_t zoomLevel);

    mutable AGGMutex m_lock;
    MapView* m_mapView;
    // Odd while a writer is storing; readers retry until they read an even, unchanged value.
    std::atomic<uint32_t> m_sequence { 0 };
    std::atomic<double> m_latitude { 0 };
    std::atomic<double> m_longitude { 0 };
    std::atomic<uint8_t> m_zoomLevel { 0 };
};

} // namespace MapGenerator
