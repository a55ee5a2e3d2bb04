#pragma once

#include "core/MapTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MapReader {

class OptionalFields;

// The header of an open map file as the rest of the system reads it.
class MapFileInfo {
public:
    std::shared_ptr<MapCore::BoundingBox> boundingBox;
    std::string comment;
    std::string createdBy;
    bool debugFile = false;
    long long fileSize = 0;
    int fileVersion = 0;
    std::string languagePreference;
    long long mapDate = 0;
    uint8_t numberOfSubFiles = 0;
    std::vector<MapCore::Tag> poiTags;
    std::string projectionName;
    MapCore::GeoPoint startPosition;
    uint8_t startZoomLevel = 0;
    int tilePixelSize = 0;
    std::vector<MapCore::Tag> wayTags;
    // Whether the header gives a start position; without one startPosition is (0, 0).
    bool hasStartPosition = false;
};

// Collects the header fields while they are read.
class MapFileInfoBuilder {
public:
    std::shared_ptr<MapFileInfo> build() const;

    std::shared_ptr<MapCore::BoundingBox> boundingBox;
    long long fileSize = 0;
    int fileVersion = 0;
    long long mapDate = 0;
    uint8_t numberOfSubFiles = 0;
    std::shared_ptr<OptionalFields> optionalFields;
    std::vector<MapCore::Tag> poiTags;
    std::string projectionName;
    int tilePixelSize = 0;
    std::vector<MapCore::Tag> wayTags;
};

} // namespace MapReader
