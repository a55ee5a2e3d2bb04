/*
 * Computes the map-pixel origin that overlays subtract from item positions to get canvas
 * coordinates.
 */
#include "mapview/Overlay.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"

namespace MapGenerator {

MapCore::Point Overlay::canvasOrigin(const MapCore::BoundingBox& box, uint8_t zoom)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // maxLatitude is the north edge, which has the smallest pixel y.
    return MapCore::Point(MapCore::MercatorProjection::longitudeToPixelX(box.minLongitude, zoom, tileSize),
        MapCore::MercatorProjection::latitudeToPixelY(box.maxLatitude, zoom, tileSize));
}

} // namespace MapGenerator
