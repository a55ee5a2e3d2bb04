#pragma once

#include <cstdint>

namespace MapGenerator {

// The debug drawing switches of tile jobs. The flags may be rewritten in place; the hash
// code keeps the value computed at construction.
class DebugSettings {
public:
    DebugSettings(bool drawTileCoordinates, bool drawTileFrames, bool highlightWaterTiles);

    bool drawTileCoordinates;
    bool drawTileFrames;
    // Takes part in the hash code and equality only; no drawing step reads it.
    bool highlightWaterTiles;
    int32_t hashCode;
};

} // namespace MapGenerator
