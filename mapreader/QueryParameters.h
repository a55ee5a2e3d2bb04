#pragma once

namespace MapReader {

// What one tile query reads: the range of base tiles, the range of blocks of the sub-file
// and, for a tile deeper than the base zoom level, the bitmask of the sub-tiles it covers.
class QueryParameters {
public:
    long long fromBaseTileX = 0;
    long long fromBaseTileY = 0;
    long long fromBlockX = 0;
    long long fromBlockY = 0;
    int queryTileBitmask = 0;
    int queryZoomLevel = 0;
    long long toBaseTileX = 0;
    long long toBaseTileY = 0;
    long long toBlockX = 0;
    long long toBlockY = 0;
    bool useTileBitmask = false;
};

} // namespace MapReader
