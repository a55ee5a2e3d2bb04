#pragma once

#include "core/MapTypes.h"
#include "mapreader/QueryParameters.h"
#include "mapreader/SubFileParameter.h"

namespace MapReader {

class QueryCalculations {
public:
    static void calculateBaseTiles(QueryParameters& params, const MapCore::Tile& tile, const SubFileParameter& subFile);
    static void calculateBlocks(QueryParameters& params, const SubFileParameter& subFile);

    // The bits of the 4 x 4 sub-tiles of the base tile that a tile zoomLevelDifference
    // levels deeper covers; bit 15 is the north-west sub-tile, bit 0 the south-east one.
    static int calculateTileBitmask(const MapCore::Tile& tile, int zoomLevelDifference);
};

} // namespace MapReader
