#pragma once

#include <cstdint>
#include <string>
#include <tuple>

namespace MapCore {

// One map tile. The hash code is fixed at construction: tiles are looked up by it in
// caches and queues. Equal hash codes do not make equal tiles: (x, y) and (x + 1, y - 31)
// of one zoom level share a hash, so ordered containers compare the whole tile.
class Tile {
public:
    static int TILE_SIZE;

    Tile(long long tileX, long long tileY, uint8_t zoomLevel);

    long long tileX;
    long long tileY;
    uint8_t zoomLevel;

    int32_t hashCode() const { return m_hashCode; }

    // Top-left corner in map pixels. Scaled: the column (row) times the scaled tile size in
    // whole pixels (MapSettings::getTileSizeScaledInt), so that neighbouring tiles of a
    // fractional scale factor meet without a gap or an overlap.
    long long getPixelX(bool scaled) const;
    long long getPixelY(bool scaled) const;

    std::string toString() const;

    bool operator==(const Tile& other) const
    {
        return tileX == other.tileX && tileY == other.tileY && zoomLevel == other.zoomLevel;
    }
    bool operator!=(const Tile& other) const { return !(*this == other); }
    // Orders by hash code first, then by the whole tile.
    bool operator<(const Tile& other) const
    {
        return std::make_tuple(m_hashCode, tileX, tileY, zoomLevel)
            < std::make_tuple(other.m_hashCode, other.tileX, other.tileY, other.zoomLevel);
    }

private:
    int32_t m_hashCode;
};

// A geographic coordinate in degrees. A coordinate that is NaN or outside the valid range
// is stored as 0.
class GeoPoint {
public:
    static const double EQUATORIAL_RADIUS;

    GeoPoint() : latitude(0), longitude(0) {}
    GeoPoint(double latitude, double longitude);

    double latitude;
    double longitude;

    bool operator==(const GeoPoint& other) const;
    bool operator!=(const GeoPoint& other) const { return !(*this == other); }
    std::string toString() const;
};

class MapPosition {
public:
    MapPosition(const GeoPoint& geoPoint, uint8_t zoomLevel) : geoPoint(geoPoint), zoomLevel(zoomLevel) {}

    GeoPoint geoPoint;
    uint8_t zoomLevel;

    std::string toString() const;
};

// A position in pixels.
class Point {
public:
    Point() : x(0), y(0) {}
    Point(double x, double y) : x(x), y(y) {}

    double x;
    double y;

    bool operator==(const Point& other) const;
    bool operator!=(const Point& other) const { return !(*this == other); }
    std::string toString() const;
};

// A box in degrees.
class BoundingBox {
public:
    BoundingBox() = default;
    BoundingBox(double minLatitude, double minLongitude, double maxLatitude, double maxLongitude);
    // Four comma-separated numbers: minimum latitude, minimum longitude, maximum latitude,
    // maximum longitude. A text that does not hold four pieces leaves an all-zero box.
    explicit BoundingBox(const std::string& text);

    void init(double minLatitude, double minLongitude, double maxLatitude, double maxLongitude);
    // The middle of the box: the means of its latitudes and of its longitudes.
    GeoPoint getCenterPoint() const;

    double maxLatitude = 0;
    double maxLongitude = 0;
    double minLatitude = 0;
    double minLongitude = 0;

    bool operator==(const BoundingBox& other) const;
    bool operator!=(const BoundingBox& other) const { return !(*this == other); }
    std::string toString() const;
};

// A key and a value as read from map files and matched by themes.
class Tag {
public:
    Tag() = default;
    Tag(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}
    // Splits "key=value" at the first "="; a text without "=" is both key and value.
    explicit Tag(const std::string& keyValue);

    std::string key;
    std::string value;

    int32_t calcHashCode() const;
    std::string toString() const;

    bool operator==(const Tag& other) const { return key == other.key && value == other.value; }
    bool operator!=(const Tag& other) const { return !(*this == other); }
    bool operator<(const Tag& other) const
    {
        return std::tie(key, value) < std::tie(other.key, other.value);
    }
};

} // namespace MapCore
