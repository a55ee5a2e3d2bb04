/*
 * Converts between view pixels, map pixels at a zoom level, and geographic coordinates for one map
 * view. The view-relative conversions read the view's size and one snapshot of its map position.
 * They put the position's centre at the middle of the view. fromPixels and fromPixelsOnMap share
 * mapPixel and geoPointOf, the span getters call fromPixels twice on a single snapshot, and
 * toPixels runs the inverse path. toPoint ignores the view altogether. Point results are written
 * into a caller-supplied object when one is passed, and into a new one otherwise.
 */
#include "mapview/MapViewProjection.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"

#include <cmath>

using MapCore::MercatorProjection;

namespace MapGenerator {

namespace {

// Writing into an existing point lets a caller that converts many points reuse one object. Either
// way, the returned pointer holds the result.
std::shared_ptr<MapCore::Point> into(std::shared_ptr<MapCore::Point> reuse, double x, double y)
{
    if (!reuse)
        return std::make_shared<MapCore::Point>(x, y);
    reuse->x = x;
    reuse->y = y;
    return reuse;
}

} // namespace

MapViewProjection::MapViewProjection(MapView* mapView)
    : m_mapView(mapView)
{
}

MapCore::GeoPoint MapViewProjection::fromPixels(int x, int y)
{
    // Dereferencing one snapshot keeps centre and zoom consistent within this conversion.
    return fromPixels(x, y, *m_mapView->getMapViewPosition()->getMapPosition());
}

MapCore::GeoPoint MapViewProjection::fromPixels(int x, int y, const MapCore::MapPosition& position)
{
    // Read once and passed to both steps, so the forward and backward conversions use the same
    // pixel scale.
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const auto pixel = mapPixel(x, y, position, tileSize);
    if (!pixel)
        return MapCore::GeoPoint(0, 0);
    return geoPointOf(*pixel, position.zoomLevel, tileSize);
}

std::optional<MapCore::GeoPoint> MapViewProjection::fromPixelsOnMap(int x, int y)
{
    const auto position = m_mapView->getMapViewPosition()->getMapPosition();
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const auto pixel = mapPixel(x, y, *position, tileSize);
    // The on-map test uses the same zoom and tile size as mapPixel. A pixel outside the world's
    // pixel square at this zoom therefore gives no result.
    if (!pixel || !MercatorProjection::isPixelOnMap(pixel->x, pixel->y, position->zoomLevel, tileSize))
        return std::nullopt;
    return geoPointOf(*pixel, position->zoomLevel, tileSize);
}

MapCore::GeoPoint MapViewProjection::geoPointOf(const MapCore::Point& pixel, uint8_t zoom, int tileSize)
{
    // GeoPoint takes latitude first, which comes from the pixel's y.
    return MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(pixel.y, zoom, tileSize),
        MercatorProjection::pixelXToLongitude(pixel.x, zoom, tileSize));
}

std::optional<MapCore::Point> MapViewProjection::mapPixel(
    int x, int y, const MapCore::MapPosition& position, int tileSize) const
{
    const int width = m_mapView->getWidth();
    const int height = m_mapView->getHeight();
    if (width < 1 || height < 1)
        return std::nullopt;
    const uint8_t zoom = position.zoomLevel;
    const double centreX = MercatorProjection::longitudeToPixelX(position.geoPoint.longitude, zoom, tileSize);
    const double centreY = MercatorProjection::latitudeToPixelY(position.geoPoint.latitude, zoom, tileSize);
    // Integer halves: for a view 800 by 600 centred on map pixel (1000, 2000), view pixel (0, 0)
    // becomes (600, 1700) and (400, 300) is the centre itself. A width of 801 also halves to 400.
    return MapCore::Point(x + centreX - width / 2, y + centreY - height / 2);
}

double MapViewProjection::getLatitudeSpan()
{
    const int height = m_mapView->getHeight();
    // From the top-left corner to (0, height): x stays 0, so only the vertical extent differs.
    return span([](const MapCore::GeoPoint& point) { return point.latitude; }, 0, height);
}

double MapViewProjection::getLongitudeSpan()
{
    const int width = m_mapView->getWidth();
    // From the top-left corner to the top-right corner (width, 0): only longitude differs.
    return span([](const MapCore::GeoPoint& point) { return point.longitude; }, width, 0);
}

double MapViewProjection::span(double (*coordinate)(const MapCore::GeoPoint&), int x, int y)
{
    if (m_mapView->getWidth() < 1 || m_mapView->getHeight() < 1)
        return 0;
    const auto position = m_mapView->getMapViewPosition()->getMapPosition();
    // Both corners come from one snapshot, so a move between calls cannot widen the span. trunc
    // drops the fraction: 0.7 degrees gives 0 and 12.9 gives 12.
    return std::trunc(std::fabs(coordinate(fromPixels(0, 0, *position)) - coordinate(fromPixels(x, y, *position))));
}

float MapViewProjection::metersToPixels(float meters, uint8_t zoomLevel)
{
    const auto position = m_mapView->getMapViewPosition()->getMapPosition();
    // Ground resolution depends on the view centre's latitude and on the requested zoom, not the
    // current one. At 2 metres per pixel, 100 metres gives 50 pixels.
    const double resolution = MercatorProjection::calculateGroundResolution(
        position->geoPoint.latitude, zoomLevel, MapCore::MapSettings::getTileSizeScaledInt());
    return static_cast<float>(meters / resolution);
}

std::shared_ptr<MapCore::Point> MapViewProjection::toPixels(
    const MapCore::GeoPoint& point, std::shared_ptr<MapCore::Point> reuse)
{
    const int width = m_mapView->getWidth();
    const int height = m_mapView->getHeight();
    if (width < 1 || height < 1)
        return nullptr;
    const auto position = m_mapView->getMapViewPosition()->getMapPosition();
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const uint8_t zoom = position->zoomLevel;
    // left and top are the map pixel of the view's top-left corner, the inverse of mapPixel;
    // subtracting them turns a map pixel into a view pixel.
    const double left
        = MercatorProjection::longitudeToPixelX(position->geoPoint.longitude, zoom, tileSize) - width / 2;
    const double top
        = MercatorProjection::latitudeToPixelY(position->geoPoint.latitude, zoom, tileSize) - height / 2;
    // Truncation goes toward zero, so -0.6 becomes 0 while 0.6 also becomes 0.
    const double x
        = std::trunc(MercatorProjection::longitudeToPixelX(point.longitude, zoom, tileSize) - left);
    const double y = std::trunc(MercatorProjection::latitudeToPixelY(point.latitude, zoom, tileSize) - top);
    return into(std::move(reuse), x, y);
}

std::shared_ptr<MapCore::Point> MapViewProjection::toPoint(
    const MapCore::GeoPoint& point, std::shared_ptr<MapCore::Point> reuse, uint8_t zoomLevel)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // Absolute map pixels at zoomLevel. Two points taken at the same zoom can be subtracted to get
    // a pixel offset.
    const double x = std::trunc(MercatorProjection::longitudeToPixelX(point.longitude, zoomLevel, tileSize));
    const double y = std::trunc(MercatorProjection::latitudeToPixelY(point.latitude, zoomLevel, tileSize));
    return into(std::move(reuse), x, y);
}

} // namespace MapGenerator
