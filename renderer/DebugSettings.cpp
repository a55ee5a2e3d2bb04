/*
 * Builds the immutable debug switch set for tile jobs. The hash code is seeded with 1 and fed the
 * three flags in a fixed order, so two settings with equal flags hash alike.
 */
#include "renderer/DebugSettings.h"

#include "core/EngineHash.h"

namespace MapGenerator {

DebugSettings::DebugSettings(bool drawTileCoordinates, bool drawTileFrames, bool highlightWaterTiles)
    : drawTileCoordinates(drawTileCoordinates)
    , drawTileFrames(drawTileFrames)
    , highlightWaterTiles(highlightWaterTiles)
    , hashCode(MapCore::EngineHash(1)
                   .addFlag(drawTileCoordinates)
                   .addFlag(drawTileFrames)
                   .addFlag(highlightWaterTiles)
                   .value())
{
}

} // namespace MapGenerator
