#pragma once

// A small writer of map files (version 3) for the reader's tests: it produces what the
// sample files do not hold, and malformed variants of it, without ever being part of the
// product.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MapFileWriter {

// The format's encodings appended to a byte string.
class Bytes {
public:
    Bytes& u8(int value);
    Bytes& u16(int value);
    Bytes& u32(long long value);
    Bytes& u64(long long value);
    Bytes& uvar(uint32_t value);
    Bytes& svar(int32_t value);
    Bytes& text(const std::string& value);
    Bytes& raw(const std::string& value);

    std::string data;
};

// Offsets in microdegrees: latitude first.
using Offset = std::pair<int, int>;
using CoordinateBlock = std::vector<Offset>;
using WayDataBlock = std::vector<CoordinateBlock>;

struct Poi {
    Offset position { 0, 0 };
    int layer = 0;
    std::vector<uint32_t> tagIds;
    std::optional<std::string> name;
    std::optional<std::string> houseNumber;
    std::optional<int> elevation;
};

struct Way {
    int tileBitmask = 0xFFFF;
    int layer = 0;
    std::vector<uint32_t> tagIds;
    std::optional<std::string> name;
    std::optional<std::string> houseNumber;
    std::optional<std::string> ref;
    std::optional<Offset> labelPosition;
    // Nodes as offsets from the tile corner; the writer encodes them as single or double
    // deltas.
    std::vector<WayDataBlock> dataBlocks;
    bool doubleDelta = false;
    // Writes the number of way data blocks even when it is 1.
    bool writeDataBlockCount = false;
    // Number of way data blocks written in place of the real one.
    std::optional<uint32_t> dataBlockCountOverride;
};

struct Block {
    // New points of interest and ways per zoom level of the sub-file, lowest zoom first;
    // empty: everything is new at the sub-file's minimum zoom level.
    std::vector<std::pair<uint32_t, uint32_t>> zoomTable;
    std::vector<Poi> pois;
    std::vector<Way> ways;
    // The whole block as it stands, in place of the fields above.
    std::optional<std::string> raw;
    bool water = false;
    // A debug file's block signature in place of the valid one.
    std::optional<std::string> signature;
};

struct SubFile {
    int baseZoom = 14;
    int minZoom = 12;
    int maxZoom = 21;
    // By block number (row * blocks width + column); missing blocks are empty.
    std::map<long long, Block> blocks;
    // The water bit of the missing blocks.
    bool emptyBlocksWater = false;
};

struct MapFile {
    std::string magic = "mapsforge binary OSM";
    std::optional<long long> remainingHeaderSize;
    int fileVersion = 3;
    std::optional<long long> fileSize;
    long long mapDate = 1335871456973LL;
    // Microdegrees: minimum latitude, minimum longitude, maximum latitude, maximum longitude.
    int boundingBox[4] = { 100000, 200000, 300000, 400000 };
    int tileSize = 256;
    std::string projection = "Mercator";
    bool debug = false;
    std::optional<Offset> startPosition;
    std::optional<int> startZoom;
    std::optional<std::string> language;
    std::optional<std::string> comment;
    std::optional<std::string> createdBy;
    std::vector<std::string> poiTags;
    std::vector<std::string> wayTags;
    std::vector<SubFile> subFiles;
};

// The block's bytes for a sub-file with the given number of zoom levels.
std::string encodeBlock(const Block& block, int zoomRows, bool debug);

std::string write(const MapFile& file);

// North-west corner of a block's base tile, in degrees: where its offsets count from.
std::pair<double, double> blockCorner(const MapFile& file, const SubFile& subFile, long long blockX, long long blockY);

// Blocks width and height of a sub-file over the file's bounding box.
std::pair<long long, long long> blockGrid(const MapFile& file, const SubFile& subFile);

} // namespace MapFileWriter
