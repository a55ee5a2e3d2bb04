/*
 * Builds the fixed description of a sub-file. The builder collects the values read from the header
 * and build() passes them to the constructor, which derives the boundary tiles of the bounding box
 * at the base zoom level, the block grid's size, the end of the index and a hash.
 */
#include "mapreader/SubFileParameter.h"

#include "core/EngineHash.h"
#include "core/MercatorProjection.h"

namespace MapReader {

using MapCore::MercatorProjection;

// Members initialise in their declaration order, where blocksHeight and blocksWidth come before
// indexEndAddress and numberOfBlocks, which use them. Tile Y grows southward, so minLatitude gives
// the bottom tile; with top 100 and bottom 103 the grid has 4 rows. A 4 by 3 grid has 12 blocks
// and an index of 60 bytes. The hash uses only start, size and base zoom.
SubFileParameter::SubFileParameter(uint8_t baseZoom, uint8_t zoomMin, uint8_t zoomMax, long long start,
    long long indexStart, long long size, const MapCore::BoundingBox& box)
    : baseZoomLevel(baseZoom)
    , blocksHeight(MercatorProjection::latitudeToTileY(box.minLatitude, baseZoom)
          - MercatorProjection::latitudeToTileY(box.maxLatitude, baseZoom) + 1)
    , blocksWidth(MercatorProjection::longitudeToTileX(box.maxLongitude, baseZoom)
          - MercatorProjection::longitudeToTileX(box.minLongitude, baseZoom) + 1)
    , boundaryTileBottom(MercatorProjection::latitudeToTileY(box.minLatitude, baseZoom))
    , boundaryTileLeft(MercatorProjection::longitudeToTileX(box.minLongitude, baseZoom))
    , boundaryTileRight(MercatorProjection::longitudeToTileX(box.maxLongitude, baseZoom))
    , boundaryTileTop(MercatorProjection::latitudeToTileY(box.maxLatitude, baseZoom))
    // Tile numbers are clamped to the zoom level (at most 2^20), so these products stay
    // far inside 64 bits.
    , indexEndAddress(indexStart + BYTES_PER_INDEX_ENTRY * blocksWidth * blocksHeight)
    , indexStartAddress(indexStart)
    , numberOfBlocks(blocksWidth * blocksHeight)
    , startAddress(start)
    , subFileSize(size)
    , zoomLevelMax(zoomMax)
    , zoomLevelMin(zoomMin)
    , hashCode(MapCore::EngineHash(7).addInt64(start).addInt64(size).add(baseZoom).value())
{
}

// The builder's values pass unchanged.
std::shared_ptr<SubFileParameter> SubFileParameterBuilder::build() const
{
    return std::make_shared<SubFileParameter>(
        baseZoomLevel, zoomLevelMin, zoomLevelMax, startAddress, indexStartAddress, subFileSize, boundingBox);
}

} // namespace MapReader
