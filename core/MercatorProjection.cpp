/*
 * Converts between degrees, map pixels and tile numbers on a spherical Mercator map whose side is
 * getMapSize pixels. Coordinates pass through pixels on their way to tile numbers, and the
 * tile-based methods use Tile::TILE_SIZE instead of a tile size the caller gives. truncateToInt64
 * and clampTile keep the pixel-to-tile results within [0, 2^zoom - 1].
 */
#include "core/MercatorProjection.h"

#include "core/MapTypes.h"

#include <cmath>

namespace MapCore {

const double MercatorProjection::EARTH_CIRCUMFERENCE = 40075016.686;
// The latitude at which the square Mercator map ends; beyond it, latitudeToPixelY clamps.
const double MercatorProjection::LATITUDE_MAX = 85.05112877980659;
const double MercatorProjection::LATITUDE_MIN = -85.05112877980659;

long long MercatorProjection::getMapSize(uint8_t zoom, int tileSize)
{
    // Shifted as unsigned so that absurd zoom levels wrap instead of being undefined;
    // every zoom level a map or view can reach stays far inside the range.
    const unsigned shift = zoom < 63 ? zoom : 63;
    // Example: zoom 2 with a tile size of 256 gives 256 << 2 = 1024 pixels.
    return static_cast<long long>(static_cast<unsigned long long>(static_cast<long long>(tileSize)) << shift);
}

double MercatorProjection::calculateGroundResolution(double latitude, uint8_t zoom, int tileSize)
{
    // Metres per pixel: at latitude 0, zoom 0 and tile size 256 this is 40075016.686 / 256 ≈
    // 156543 m, and the cosine shrinks it toward the poles.
    return std::cos(latitude * (M_PI / 180)) * EARTH_CIRCUMFERENCE / static_cast<double>(getMapSize(zoom, tileSize));
}

double MercatorProjection::latitudeToPixelY(double latitude, uint8_t zoom, int tileSize)
{
    const double sinLatitude = std::sin(latitude * (M_PI / 180));
    const double mapSize = static_cast<double>(getMapSize(zoom, tileSize));
    // Latitude 0 gives log(1) = 0 and so the middle row, 128 at zoom 0 with a tile size of 256. At
    // ±90 the log term is infinite, and the clamps below turn it into 0 or the map size.
    const double pixelY = (0.5 - std::log((1 + sinLatitude) / (1 - sinLatitude)) / (4 * M_PI)) * mapSize;
    // NaN (latitude NaN) fails both comparisons and is returned as is, like the other
    // out-of-domain inputs the callers never pass.
    if (pixelY < 0)
        return 0;
    if (pixelY > mapSize)
        return mapSize;
    return pixelY;
}

double MercatorProjection::pixelYToLatitude(double pixelY, uint8_t zoom, int tileSize)
{
    const double mapSize = static_cast<double>(getMapSize(zoom, tileSize));
    if (pixelY < 0 || pixelY > mapSize)
        return 0;
    const double y = 0.5 - (pixelY / mapSize);
    // Inverse of latitudeToPixelY: pixel 0 gives y = 0.5 and 90 - 360·atan(e^-π)/π ≈ 85.05, the
    // north edge.
    return 90 - 360 * std::atan(std::exp(-y * (2 * M_PI))) / M_PI;
}

double MercatorProjection::longitudeToPixelX(double longitude, uint8_t zoom, int tileSize)
{
    // Not clamped: -180 gives 0, 0 gives half the map size and 180 gives the map size.
    return (longitude + 180) / 360 * static_cast<double>(getMapSize(zoom, tileSize));
}

double MercatorProjection::pixelXToLongitude(double pixelX, uint8_t zoom, int tileSize)
{
    const double mapSize = static_cast<double>(getMapSize(zoom, tileSize));
    if (pixelX < 0 || pixelX > mapSize)
        return 0;
    return 360 * ((pixelX / mapSize) - 0.5);
}

bool MercatorProjection::isPixelOnMap(double pixelX, double pixelY, uint8_t zoom, int tileSize)
{
    // Written so that NaN is off the map.
    const double mapSize = static_cast<double>(getMapSize(zoom, tileSize));
    return pixelX >= 0 && pixelX <= mapSize && pixelY >= 0 && pixelY <= mapSize;
}

long long MercatorProjection::clampTile(long long tile, uint8_t zoom)
{
    // Example: zoom 3 gives 2^3 - 1 = 7, the last column or row.
    const long long maxTile = static_cast<long long>(std::pow(2.0, zoom) - 1);
    if (tile < 0)
        return 0;
    return tile > maxTile ? maxTile : tile;
}

namespace {

// Truncation toward zero of a double that may lie outside the 64-bit range (or be NaN),
// where a plain cast would be undefined.
long long truncateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    // 9.2e18 lies just below 2^63, so the cast stays defined.
    if (v >= 9.2e18)
        return static_cast<long long>(9.2e18);
    if (v <= -9.2e18)
        return static_cast<long long>(-9.2e18);
    return static_cast<long long>(v);
}

} // namespace

long long MercatorProjection::pixelYToTileY(double pixelY, uint8_t zoom, int tileSize)
{
    // Truncates toward zero: pixel 1023.9 at zoom 2 with a tile size of 256 gives 3.99 and so tile
    // 3; a negative pixel gives 0 or less, which clampTile raises to 0.
    return clampTile(truncateToInt64(pixelY / tileSize), zoom);
}

long long MercatorProjection::pixelXToTileX(double pixelX, uint8_t zoom, int tileSize)
{
    return clampTile(truncateToInt64(pixelX / tileSize), zoom);
}

long long MercatorProjection::latitudeToTileY(double latitude, uint8_t zoom)
{
    return pixelYToTileY(latitudeToPixelY(latitude, zoom, Tile::TILE_SIZE), zoom, Tile::TILE_SIZE);
}

long long MercatorProjection::longitudeToTileX(double longitude, uint8_t zoom)
{
    // Longitude 180 gives the full map size and so tile 2^zoom, which clampTile brings back to the
    // last column.
    const double pixelX = static_cast<double>(getMapSize(zoom, Tile::TILE_SIZE)) * ((longitude + 180) / 360);
    return pixelXToTileX(pixelX, zoom, Tile::TILE_SIZE);
}

double MercatorProjection::tileXToLongitude(long long tileX, uint8_t zoom)
{
    // The product is an integer: tile 0 gives -180 and tile 2^zoom gives 180.
    return pixelXToLongitude(static_cast<double>(tileX * Tile::TILE_SIZE), zoom, Tile::TILE_SIZE);
}

double MercatorProjection::tileYToLatitude(long long tileY, uint8_t zoom)
{
    return pixelYToLatitude(static_cast<double>(tileY * Tile::TILE_SIZE), zoom, Tile::TILE_SIZE);
}

double MercatorProjection::deltaLat(double deltaPixels, double latitude, uint8_t zoom)
{
    const double pixelY = latitudeToPixelY(latitude, zoom, Tile::TILE_SIZE);
    // A positive deltaPixels moves south and a negative one north; only the size of the change in
    // degrees is returned.
    const double moved = pixelYToLatitude(pixelY + deltaPixels, zoom, Tile::TILE_SIZE);
    return std::fabs(moved - latitude);
}

} // namespace MapCore
