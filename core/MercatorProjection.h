#pragma once

#include <cstdint>

namespace MapCore {

// Spherical Mercator conversions between degrees, map pixels and tile numbers. The map
// size is tileSize << zoom pixels. Latitudes convert to clamped pixels, longitudes do not;
// a pixel outside [0, map size] converts to the coordinate 0; tile numbers are clamped to
// [0, 2^zoom - 1].
class MercatorProjection {
public:
    static const double EARTH_CIRCUMFERENCE;
    static const double LATITUDE_MAX;
    static const double LATITUDE_MIN;

    static long long getMapSize(uint8_t zoom, int tileSize);
    static double calculateGroundResolution(double latitude, uint8_t zoom, int tileSize);

    static double latitudeToPixelY(double latitude, uint8_t zoom, int tileSize);
    static double pixelYToLatitude(double pixelY, uint8_t zoom, int tileSize);
    static double longitudeToPixelX(double longitude, uint8_t zoom, int tileSize);
    static double pixelXToLongitude(double pixelX, uint8_t zoom, int tileSize);
    // Whether a map pixel lies on the map, its edges included. Only such a pixel stands for
    // a place: the two conversions above give 0 for any other, which is no answer to where
    // the user pointed.
    static bool isPixelOnMap(double pixelX, double pixelY, uint8_t zoom, int tileSize);

    static long long pixelYToTileY(double pixelY, uint8_t zoom, int tileSize);
    static long long pixelXToTileX(double pixelX, uint8_t zoom, int tileSize);
    static long long latitudeToTileY(double latitude, uint8_t zoom);
    static long long longitudeToTileX(double longitude, uint8_t zoom);

    // West edge of a tile column / north edge of a tile row, in degrees.
    static double tileXToLongitude(long long tileX, uint8_t zoom);
    static double tileYToLatitude(long long tileY, uint8_t zoom);

    static double deltaLat(double deltaPixels, double latitude, uint8_t zoom);

private:
    static long long clampTile(long long tile, uint8_t zoom);
};

} // namespace MapCore
