#pragma once

#include "core/MapTypes.h"

#include <cstdint>
#include <memory>

namespace MapReader {

// One sub-file of a map file: the zoom levels it serves, where it lies in the file and the
// grid of blocks (one per base tile) that its index covers. Fixed at construction.
class SubFileParameter {
public:
    // Bytes of one index entry: a water bit and a 39-bit block offset.
    static constexpr int BYTES_PER_INDEX_ENTRY = 5;

    SubFileParameter(uint8_t baseZoomLevel, uint8_t zoomLevelMin, uint8_t zoomLevelMax, long long startAddress,
        long long indexStartAddress, long long subFileSize, const MapCore::BoundingBox& boundingBox);

    const uint8_t baseZoomLevel;
    const long long blocksHeight;
    const long long blocksWidth;
    const long long boundaryTileBottom;
    const long long boundaryTileLeft;
    const long long boundaryTileRight;
    const long long boundaryTileTop;
    const long long indexEndAddress;
    const long long indexStartAddress;
    const long long numberOfBlocks;
    const long long startAddress;
    const long long subFileSize;
    const uint8_t zoomLevelMax;
    const uint8_t zoomLevelMin;
    const int32_t hashCode;
};

class SubFileParameterBuilder {
public:
    std::shared_ptr<SubFileParameter> build() const;

    uint8_t baseZoomLevel = 0;
    MapCore::BoundingBox boundingBox;
    long long indexStartAddress = 0;
    long long startAddress = 0;
    long long subFileSize = 0;
    uint8_t zoomLevelMax = 0;
    uint8_t zoomLevelMin = 0;
};

} // namespace MapReader
