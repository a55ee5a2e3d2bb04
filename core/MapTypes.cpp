/*
 * Implements the engine's small map value types: tiles with a hash fixed when they are built,
 * geographic points that replace invalid coordinates by 0, pixel points, boxes in degrees and
 * key–value tags. GeoPoint, Point and BoundingBox compare their doubles through within, with a
 * tolerance of 1e-10, while Tile and Tag compare exactly. Every toString formats through the local
 * format helper.
 */
#include "core/MapTypes.h"

#include "core/CoordinatesUtil.h"
#include "core/EngineHash.h"
#include "core/MapSettings.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace MapCore {

namespace {

template <typename... Args>
std::string format(size_t bufferSize, const char* pattern, Args... args)
{
    // Output longer than bufferSize - 1 characters is cut there, since snprintf always ends the
    // text with a NUL inside the buffer; the string is taken up to that NUL.
    std::vector<char> buffer(bufferSize);
    std::snprintf(buffer.data(), buffer.size(), pattern, args...);
    return std::string(buffer.data());
}

// The bound itself counts as equal: 0.1 and 0.1 + 5e-11 compare equal, but 0.1 and 0.1 + 2e-10 do
// not.
bool within(double a, double b) { return !(std::fabs(a - b) > 1e-10); }

} // namespace

// Not const: the unscaled pixel methods here read it on each call.
int Tile::TILE_SIZE = 256;

// The hash mixes column, row and zoom in this order from the seed 7, so changing the order or the
// seed changes every hash code and the order operator< gives.
Tile::Tile(long long tileX, long long tileY, uint8_t zoomLevel)
    : tileX(tileX)
    , tileY(tileY)
    , zoomLevel(zoomLevel)
    , m_hashCode(EngineHash(7).addInt64(tileX).addInt64(tileY).add(zoomLevel).value())
{
}

long long Tile::getPixelX(bool scaled) const
{
    // Unscaled: column 3 with a tile size of 256 starts at pixel 768.
    if (!scaled)
        return tileX * TILE_SIZE;
    return tileX * MapSettings::getTileSizeScaledInt();
}

long long Tile::getPixelY(bool scaled) const
{
    if (!scaled)
        return tileY * TILE_SIZE;
    return tileY * MapSettings::getTileSizeScaledInt();
}

std::string Tile::toString() const
{
    return format(4096, "tileX=%lld, tileY=%lld, zoomLevel=%d", tileX, tileY, static_cast<int>(zoomLevel));
}

const double GeoPoint::EQUATORIAL_RADIUS = 6378137.0;

GeoPoint::GeoPoint(double lat, double lon)
{
    // Each coordinate is checked on its own: an out-of-range latitude becomes 0 while a valid
    // longitude is kept.
    latitude = (std::isnan(lat) || lat > CoordinatesUtil::LATITUDE_MAX || lat < CoordinatesUtil::LATITUDE_MIN)
        ? 0.0
        : lat;
    longitude = (std::isnan(lon) || lon > CoordinatesUtil::LONGITUDE_MAX || lon < CoordinatesUtil::LONGITUDE_MIN)
        ? 0.0
        : lon;
}

bool GeoPoint::operator==(const GeoPoint& other) const
{
    return this == &other || (within(latitude, other.latitude) && within(longitude, other.longitude));
}

std::string GeoPoint::toString() const
{
    return format(4096, "latitude=%f, longitude=%f", latitude, longitude);
}

std::string MapPosition::toString() const
{
    return format(4096, "geoPoint=%s, zoomLevel=%d", geoPoint.toString().c_str(), static_cast<int>(zoomLevel));
}

bool Point::operator==(const Point& other) const
{
    return this == &other || (within(x, other.x) && within(y, other.y));
}

std::string Point::toString() const { return format(128, "x=%f, y=%f", x, y); }

BoundingBox::BoundingBox(double minLat, double minLon, double maxLat, double maxLon)
{
    init(minLat, minLon, maxLat, maxLon);
}

BoundingBox::BoundingBox(const std::string& text)
{
    std::vector<double> values;
    if (CoordinatesUtil::parseCoordinateString(text, 4, values))
        init(values[0], values[1], values[2], values[3]);
}

// Stores the values as given, with no range check and no swap of a minimum that lies above its
// maximum.
void BoundingBox::init(double minLat, double minLon, double maxLat, double maxLon)
{
    minLatitude = minLat;
    minLongitude = minLon;
    maxLatitude = maxLat;
    maxLongitude = maxLon;
}

GeoPoint BoundingBox::getCenterPoint() const
{
    // Example: the box (10, 20, 30, 40) has its centre at latitude 20, longitude 30, and the
    // result passes GeoPoint's range check.
    return GeoPoint((minLatitude + maxLatitude) / 2, (minLongitude + maxLongitude) / 2);
}

bool BoundingBox::operator==(const BoundingBox& other) const
{
    return this == &other
        || (within(maxLatitude, other.maxLatitude) && within(maxLongitude, other.maxLongitude)
            && within(minLatitude, other.minLatitude) && within(minLongitude, other.minLongitude));
}

std::string BoundingBox::toString() const
{
    return format(4096, "minLatitude=%f, minLongitude=%f, maxLatitude=%f, maxLongitude=%f", minLatitude,
        minLongitude, maxLatitude, maxLongitude);
}

Tag::Tag(const std::string& keyValue)
{
    // Example: "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty key and value "x".
    const size_t split = keyValue.find('=');
    if (split == std::string::npos) {
        key = keyValue;
        value = keyValue;
    } else {
        key = keyValue.substr(0, split);
        value = keyValue.substr(split + 1);
    }
}

// Computed anew on each call from the seed 1, key first, then value.
int32_t Tag::calcHashCode() const { return EngineHash(1).addText(key).addText(value).value(); }

std::string Tag::toString() const { return format(4096, "key=%s, value=%s", key.c_str(), value.c_str()); }

} // namespace MapCore
