/*
 * Maps a requested tile onto the sub-file that serves it. calculateBaseTiles finds the range of
 * base tiles at the sub-file's base zoom level that the tile covers, plus a sub-tile bitmask when
 * the tile is deeper, and calculateBlocks turns that range into block indices clipped to the
 * sub-file's grid. calculateBlocks reads what calculateBaseTiles wrote, so it must run after it.
 */
#include "mapreader/QueryCalculations.h"

#include <algorithm>

namespace MapReader {

namespace {

// Tile numbers shifted with the meaning of a shift but without its undefined cases
// (negative numbers, shifts of 64 and more), which only a malformed request can reach.
long long shiftLeft(long long value, int bits)
{
    // A shift by 63 or more gives 0.
    if (bits >= 63)
        return 0;
    return static_cast<long long>(static_cast<unsigned long long>(value) << bits);
}

long long shiftRight(long long value, int bits)
{
    // A large shift keeps only the sign, as an arithmetic shift by many bits would.
    if (bits >= 63)
        return value < 0 ? -1 : 0;
    return value >> bits;
}

} // namespace

int QueryCalculations::calculateTileBitmask(const MapCore::Tile& tile, int zoomLevelDifference)
{
    // One level deeper the tile covers a 2 x 2 quarter of the 4 x 4 grid; an even x, even y tile
    // gets 0xCC00, bits 15, 14, 11 and 10, the north-west quarter.
    if (zoomLevelDifference == 1) {
        const bool oddX = tile.tileX & 1;
        const bool oddY = tile.tileY & 1;
        if (!oddY)
            return oddX ? 0x3300 : 0xCC00;
        return oddX ? 0x0033 : 0x00CC;
    }
    // Two or more levels deeper the tile falls in one sub-tile, picked by the two bits above the
    // lowest difference - 2 bits; for difference 3 and tileX 6 the column is (6 >> 1) & 3 = 3.
    const long long column = shiftRight(tile.tileX, zoomLevelDifference - 2) & 3;
    const long long row = shiftRight(tile.tileY, zoomLevelDifference - 2) & 3;
    // Row 1, column 3 gives 0x8000 >> 7 = 0x0100.
    return 0x8000 >> (4 * row + column);
}

void QueryCalculations::calculateBaseTiles(QueryParameters& params, const MapCore::Tile& tile, const SubFileParameter& subFile)
{
    const int difference = static_cast<int>(tile.zoomLevel) - static_cast<int>(subFile.baseZoomLevel);
    if (difference < 0) {
        // Every base tile under the tile.
        const int bits = -difference;
        // For example tile 3 at zoom 10 against base zoom 12 covers base tiles 3 << 2 = 12 through
        // 12 + 4 - 1 = 15.
        params.fromBaseTileX = shiftLeft(tile.tileX, bits);
        params.fromBaseTileY = shiftLeft(tile.tileY, bits);
        params.toBaseTileX = params.fromBaseTileX + shiftLeft(1, bits) - 1;
        params.toBaseTileY = params.fromBaseTileY + shiftLeft(1, bits) - 1;
        params.useTileBitmask = false;
    } else if (difference > 0) {
        // A deeper tile lies inside one base tile; the bitmask narrows it further.
        params.fromBaseTileX = shiftRight(tile.tileX, difference);
        params.fromBaseTileY = shiftRight(tile.tileY, difference);
        params.toBaseTileX = params.fromBaseTileX;
        params.toBaseTileY = params.fromBaseTileY;
        params.useTileBitmask = true;
        params.queryTileBitmask = calculateTileBitmask(tile, difference);
    } else {
        params.fromBaseTileX = tile.tileX;
        params.fromBaseTileY = tile.tileY;
        params.toBaseTileX = tile.tileX;
        params.toBaseTileY = tile.tileY;
        params.useTileBitmask = false;
    }
}

void QueryCalculations::calculateBlocks(QueryParameters& params, const SubFileParameter& subFile)
{
    // Base tiles become offsets from the sub-file's left and top boundary tiles, clipped to the
    // grid; a range wholly outside it ends with from greater than to.
    params.fromBlockX = std::max(params.fromBaseTileX - subFile.boundaryTileLeft, 0LL);
    params.fromBlockY = std::max(params.fromBaseTileY - subFile.boundaryTileTop, 0LL);
    params.toBlockX = std::min(params.toBaseTileX - subFile.boundaryTileLeft, subFile.blocksWidth - 1);
    params.toBlockY = std::min(params.toBaseTileY - subFile.boundaryTileTop, subFile.blocksHeight - 1);
}

} // namespace MapReader
