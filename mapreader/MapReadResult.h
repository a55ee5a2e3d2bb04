#pragma once

#include "core/MapTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MapReader {

class PointOfInterest {
public:
    PointOfInterest() = default;
    PointOfInterest(uint8_t layer, const MapCore::GeoPoint& position, std::vector<MapCore::Tag> tags)
        : layer(layer), position(position), tags(std::move(tags))
    {
    }

    uint8_t layer = 0;
    MapCore::GeoPoint position;
    std::vector<MapCore::Tag> tags;
};

class Way {
public:
    Way() = default;
    Way(std::vector<std::vector<MapCore::GeoPoint>> geoPoints, const MapCore::GeoPoint& labelPosition, uint8_t layer,
        std::vector<MapCore::Tag> tags)
        : geoPoints(std::move(geoPoints)), labelPosition(labelPosition), layer(layer), tags(std::move(tags))
    {
    }

    // Coordinate blocks: the outer ring first, then any inner rings.
    std::vector<std::vector<MapCore::GeoPoint>> geoPoints;
    // (0, 0) when the way has none.
    MapCore::GeoPoint labelPosition;
    uint8_t layer = 0;
    std::vector<MapCore::Tag> tags;
};

// The points of interest and ways of one block.
class PoiWayBundle {
public:
    std::vector<PointOfInterest> pois;
    std::vector<Way> ways;
};

// The content of one tile.
class MapReadResult {
public:
    bool isWater = false;
    std::vector<PointOfInterest> pointOfInterests;
    std::vector<Way> ways;
};

class MapReadResultBuilder {
public:
    std::shared_ptr<MapReadResult> build() const&
    {
        auto result = std::make_shared<MapReadResult>();
        result->isWater = isWater;
        result->pointOfInterests = pointOfInterests;
        result->ways = ways;
        return result;
    }
    // The same without copying, for a builder that is not used again.
    std::shared_ptr<MapReadResult> build() &&
    {
        auto result = std::make_shared<MapReadResult>();
        result->isWater = isWater;
        result->pointOfInterests = std::move(pointOfInterests);
        result->ways = std::move(ways);
        return result;
    }

    bool isWater = false;
    std::vector<PointOfInterest> pointOfInterests;
    std::vector<Way> ways;
};

} // namespace MapReader
