#pragma once

#include "mapview/Projection.h"

#include <optional>

namespace MapGenerator {

class MapView;

// The projection of a map view at its current position and size, in map pixels of the
// current zoom level. Works on snapshots of the position; takes no lock.
class MapViewProjection : public Projection {
public:
    explicit MapViewProjection(MapView* mapView);
    virtual ~MapViewProjection() = default;

    // (0, 0) for a view without size; a pixel outside the map gives 0 for that coordinate.
    MapCore::GeoPoint fromPixels(int x, int y) override;
    // The same at the given position: several pixels converted at one snapshot of it.
    MapCore::GeoPoint fromPixels(int x, int y, const MapCore::MapPosition& position);
    // The place under a view pixel; none for a view without size and for a pixel that
    // shows no map (above, below or beside the world), where fromPixels answers 0.
    std::optional<MapCore::GeoPoint> fromPixelsOnMap(int x, int y);
    // 0 for a view without size, and for a span below one degree.
    double getLatitudeSpan() override;
    double getLongitudeSpan() override;
    float metersToPixels(float meters, uint8_t zoomLevel) override;
    // Null for a view without size. Truncated toward zero; the point is not validated.
    std::shared_ptr<MapCore::Point> toPixels(
        const MapCore::GeoPoint& point, std::shared_ptr<MapCore::Point> reuse) override;
    // Independent of the view's size and position. Truncated toward zero.
    std::shared_ptr<MapCore::Point> toPoint(
        const MapCore::GeoPoint& point, std::shared_ptr<MapCore::Point> reuse, uint8_t zoomLevel) override;

private:
    // The map pixel under a view pixel at a position; none for a view without size.
    std::optional<MapCore::Point> mapPixel(int x, int y, const MapCore::MapPosition& position, int tileSize) const;
    // The place of a map pixel (0 for either coordinate off the map).
    static MapCore::GeoPoint geoPointOf(const MapCore::Point& pixel, uint8_t zoom, int tileSize);
    // The whole degrees of the coordinate between the view's top left corner and (x, y),
    // both taken at one snapshot of the position; 0 for a view without size.
    double span(double (*coordinate)(const MapCore::GeoPoint&), int x, int y);

    MapView* m_mapView;
};

// The zoom range that the view's controls allow; the tile source may lower the maximum.
class MapZoomControls {
public:
    explicit MapZoomControls(MapView* mapView)
        : m_mapView(mapView)
    {
    }

    // Called with every new zoom level; nothing in the view engine acts on it.
    void onZoomLevelChange(uint8_t) { }

    uint8_t getZoomLevelMax() const { return m_zoomLevelMax; }
    uint8_t getZoomLevelMin() const { return m_zoomLevelMin; }

    MapView* m_mapView;
    bool m_showZoomControls = true;

private:
    uint8_t m_zoomLevelMax = 22;
    uint8_t m_zoomLevelMin = 0;
};

} // namespace MapGenerator
