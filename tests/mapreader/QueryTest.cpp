#include "core/MercatorProjection.h"
#include "mapreader/IndexCache.h"
#include "mapreader/MapDatabase.h"
#include "mapreader/QueryCalculations.h"
#include "tests/mapreader/MapFileWriter.h"
#include "tests/mapreader/TestMaps.h"

#include <gtest/gtest.h>

#include <memory>

using MapCore::Tile;
using MapReader::FileOpenResult;
using MapReader::MapDatabase;
using MapReader::QueryCalculations;
using MapReader::QueryParameters;
using MapReader::SubFileParameter;
using TestMaps::line;

namespace {

// A sub-file over the whole world at a base zoom level, starting at `start`.
std::shared_ptr<SubFileParameter> worldSubFile(uint8_t baseZoom, long long start = 100, long long size = 1000000)
{
    MapCore::BoundingBox world;
    world.init(-85, -180, 85, 180);
    return std::make_shared<SubFileParameter>(baseZoom, 0, 21, start, start, size, world);
}

} // namespace

TEST(QueryCalculationsTest, TileBitmaskOfDeeperTiles)
{
    const struct {
        long long x, y;
        uint8_t zoom;
        int expected;
    } cases[] = {
        { 2, 2, 15, 0xCC00 }, { 3, 2, 15, 0x3300 }, { 2, 3, 15, 0x00CC }, { 3, 3, 15, 0x0033 },
        { 5, 6, 16, 0x0040 }, // column 1, row 2 of the sub-tiles
        { 0, 0, 16, 0x8000 }, { 3, 3, 16, 0x0001 }, { 7, 4, 16, 0x1000 },
        { 13, 6, 17, 0x0002 }, // d = 3: column (13 >> 1) mod 4 = 2, row (6 >> 1) mod 4 = 3
    };
    const auto subFile = worldSubFile(14);
    for (const auto& c : cases) {
        SCOPED_TRACE(Tile(c.x, c.y, c.zoom).toString());
        QueryParameters params;
        QueryCalculations::calculateBaseTiles(params, Tile(c.x, c.y, c.zoom), *subFile);
        EXPECT_TRUE(params.useTileBitmask);
        EXPECT_EQ(params.queryTileBitmask, c.expected);
        EXPECT_EQ(params.fromBaseTileX, c.x >> (c.zoom - 14));
        EXPECT_EQ(params.toBaseTileY, c.y >> (c.zoom - 14));
    }
}

TEST(QueryCalculationsTest, BaseTilesAndBlocksOfShallowerAndEqualTiles)
{
    const auto subFile = worldSubFile(14);
    QueryParameters params;
    QueryCalculations::calculateBaseTiles(params, Tile(3, 5, 12), *subFile);
    EXPECT_FALSE(params.useTileBitmask);
    EXPECT_EQ(params.fromBaseTileX, 12);
    EXPECT_EQ(params.toBaseTileX, 15);
    EXPECT_EQ(params.fromBaseTileY, 20);
    EXPECT_EQ(params.toBaseTileY, 23);

    QueryCalculations::calculateBaseTiles(params, Tile(7, 9, 14), *subFile);
    EXPECT_FALSE(params.useTileBitmask);
    EXPECT_EQ(params.fromBaseTileX, 7);
    EXPECT_EQ(params.toBaseTileX, 7);
    EXPECT_EQ(params.fromBaseTileY, 9);

    // Blocks are clipped to the sub-file's boundary tiles.
    MapCore::BoundingBox box;
    box.init(0.1, 0.2, 0.3, 0.4);
    const SubFileParameter small(14, 12, 21, 100, 100, 500, box);
    ASSERT_EQ(small.blocksWidth, 10);
    ASSERT_EQ(small.boundaryTileLeft, 8201);
    ASSERT_EQ(small.boundaryTileTop, 8178);
    const struct {
        Tile tile;
        long long fromX, toX, fromY, toY;
    } clipped[] = {
        { Tile(2050, 2045, 12), 0, 2, 2, 5 }, // base tiles 8200..8203, 8180..8183
        { Tile(2052, 2046, 12), 7, 9, 6, 9 }, // base tiles 8208..8211, 8184..8187
        { Tile(8205, 8180, 14), 4, 4, 2, 2 },
        { Tile(16410, 16356, 15), 4, 4, 0, 0 },
    };
    for (const auto& c : clipped) {
        SCOPED_TRACE(c.tile.toString());
        QueryCalculations::calculateBaseTiles(params, c.tile, small);
        QueryCalculations::calculateBlocks(params, small);
        EXPECT_EQ(params.fromBlockX, c.fromX);
        EXPECT_EQ(params.toBlockX, c.toX);
        EXPECT_EQ(params.fromBlockY, c.fromY);
        EXPECT_EQ(params.toBlockY, c.toY);
    }

    // A tile outside the boundary gives an empty range.
    QueryCalculations::calculateBaseTiles(params, Tile(0, 0, 14), small);
    QueryCalculations::calculateBlocks(params, small);
    EXPECT_GT(params.fromBlockY, params.toBlockY);
}

// Index keys of different index blocks can share a hash code; each must still get its own
// bytes from the cache.
TEST(IndexCacheTest, KeysWithEqualHashCodesStayApart)
{
    // Two sub-files whose hash codes differ by one (base zoom 8 and 9 at the same place):
    // index block n + 31 of the first and block n of the second share a key hash.
    const auto first = worldSubFile(8);
    const auto second = worldSubFile(9);
    ASSERT_EQ(second->hashCode - first->hashCode, 1);
    const MapReader::IndexCacheEntryKey a(first, 31);
    const MapReader::IndexCacheEntryKey b(second, 0);
    ASSERT_EQ(a.hashCode, b.hashCode);
    EXPECT_FALSE(a == b);

    // Index entry i holds 1000 + i.
    MapFileWriter::Bytes bytes;
    bytes.raw(std::string(100, '\0'));
    for (long long i = 0; i < 32 * 128 + 10; ++i)
        bytes.u8(0).u32(1000 + i);
    MapReader::IndexCache cache(std::make_shared<MemoryFile>(bytes.data), 64);
    EXPECT_EQ(cache.getIndexEntry(first, 31 * 128 + 5), 1000 + 31 * 128 + 5);
    EXPECT_EQ(cache.getIndexEntry(second, 5), 1005);
    EXPECT_EQ(cache.getIndexEntry(first, 31 * 128 + 6), 1000 + 31 * 128 + 6);
    EXPECT_EQ(cache.size(), 2u);
    // Outside the sub-file's blocks.
    EXPECT_EQ(cache.getIndexEntry(first, first->numberOfBlocks), 0);
}

TEST(IndexCacheTest, KeepsTheLastSixtyFourIndexBlocks)
{
    const auto subFile = worldSubFile(8);
    MapFileWriter::Bytes bytes;
    bytes.raw(std::string(100, '\0'));
    for (long long i = 0; i < 70 * 128; ++i)
        bytes.u8(0).u32(i);
    MapReader::IndexCache cache(std::make_shared<MemoryFile>(bytes.data), 64);
    for (long long block = 0; block < 70; ++block)
        EXPECT_EQ(cache.getIndexEntry(subFile, block * 128 + 3), block * 128 + 3);
    EXPECT_EQ(cache.size(), 64u);
    // Evicted blocks are read again.
    EXPECT_EQ(cache.getIndexEntry(subFile, 1), 1);
    EXPECT_EQ(cache.size(), 64u);
    // Entries past the end of the file read as zero.
    EXPECT_EQ(cache.getIndexEntry(subFile, 200 * 128), 0);
}

class TileQueryTest : public ::testing::Test, protected TestMaps::WrittenMap {
};

TEST_F(TileQueryTest, ShallowTileReadsEveryBlockItCoversInOrder)
{
    // The grid spans base tiles 8201..8210 (columns) and 8178..8187 (rows) at zoom 14.
        ASSERT_EQ(baseTile(0, 0), Tile(8201, 8178, 14));
    for (long long row = 0; row <= 3; ++row)
        for (long long column = 0; column <= 4; ++column) {
            auto way = line({ -10, 10 }, { -20, 20 });
            way.name = std::to_string(column) + "," + std::to_string(row);
            block(column, row).ways.push_back(way);
        }
    // Zoom-12 tile (2050, 2044) covers base tiles 8200..8203 and 8176..8179: block
    // columns 0..2 and rows 0..1 of the grid, read row by row from the north-west.
    auto result = query(Tile(2050, 2044, 12));
    ASSERT_TRUE(result);
    std::vector<std::string> names;
    for (const auto& way : result->ways)
        names.push_back(way.tags.back().value);
    const std::vector<std::string> expected { "0,0", "1,0", "2,0", "0,1", "1,1", "2,1" };
    EXPECT_EQ(names, expected);
}

TEST_F(TileQueryTest, WaterFlagNeedsEveryBlockOfTheTileToBeWater)
{
    file.subFiles[0].emptyBlocksWater = true;
    block(5, 5).water = false;
    block(6, 6).water = true;
    block(6, 6).ways.push_back(line({ -10, 10 }, { -20, 20 }));

    // Water blocks of size 0 are skipped, yet their water bit counts.
    auto water = query(baseTile(3, 3));
    ASSERT_TRUE(water);
    EXPECT_TRUE(water->isWater);
    EXPECT_TRUE(water->ways.empty());
    auto withData = query(baseTile(6, 6));
    ASSERT_TRUE(withData);
    EXPECT_TRUE(withData->isWater);
    EXPECT_EQ(withData->ways.size(), 1u);
    auto land = query(baseTile(5, 5));
    ASSERT_TRUE(land);
    EXPECT_FALSE(land->isWater);

    // A zoom-12 tile over the land block and water blocks is not water.
    const Tile b = baseTile(5, 5);
    auto mixed = query(Tile(b.tileX >> 2, b.tileY >> 2, 12));
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->isWater);

    // Outside the sub-file's blocks: empty, not water, not a failure.
    auto outside = query(Tile(0, 0, 14));
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->isWater);
    EXPECT_TRUE(outside->ways.empty());
}

TEST_F(TileQueryTest, BrokenIndexPointersYieldNoResultForTheWholeTile)
{
    block(2, 2).ways.push_back(line({ -10, 10 }, { -20, 20 }));
    block(3, 2).ways.push_back(line({ -10, 10 }, { -20, 20 }));
    const std::string good = MapFileWriter::write(file);

    MapDatabase reference;
    ASSERT_EQ(TestMaps::open(reference, good), FileOpenResult::SUCCESS);
    const auto subFile = reference.getMapFileHeader()->getSubFileParameter(14);
    const Tile tile = baseTile(2, 2);
    ASSERT_EQ(reference.readMapData(tile)->ways.size(), 1u);
    // 100 entries of 5 bytes: the first block with data starts right after them.
    ASSERT_EQ(reference.getMapFileHeader()->getSubFileParameter(14)->indexEndAddress, subFile->startAddress + 500);

    const auto setNumber = [](size_t at, long long value, int width) {
        return [=](std::string& bytes) {
            for (int i = 0; i < width; ++i)
                bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
        };
    };
    const auto entryAt = [&](long long column, long long row) {
        return static_cast<size_t>(subFile->indexStartAddress + 5 * (row * 10 + column));
    };
    const size_t headerFileSizeAt = 28;
    const size_t subFileSizeAt = static_cast<size_t>(subFile->startAddress - 8);
    struct Case {
        const char* name;
        std::function<void(std::string&)> patch;
        Tile tile;
    };
    const Case cases[] = {
        { "block pointer 0", setNumber(entryAt(2, 2), 0, 5), tile },
        { "block pointer above the sub-file size", setNumber(entryAt(2, 2), subFile->subFileSize + 1, 5), tile },
        { "next pointer above the sub-file size", setNumber(entryAt(3, 2), subFile->subFileSize + 1, 5), tile },
        { "next pointer before the block", setNumber(entryAt(3, 2), 400, 5), tile },
        { "last block reaching past the end of the file", setNumber(subFileSizeAt, subFile->subFileSize + 1000, 8),
            baseTile(9, 9) },
        { "short read of a block",
            [&](std::string& bytes) {
                bytes.resize(bytes.size() - 3);
                setNumber(headerFileSizeAt, static_cast<long long>(bytes.size()), 8)(bytes);
            },
            baseTile(3, 2) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.patch(bytes);
        MapDatabase database;
        ASSERT_EQ(TestMaps::open(database, bytes), FileOpenResult::SUCCESS);
        EXPECT_FALSE(database.readMapData(c.tile));
        // Other tiles still read.
        EXPECT_TRUE(database.readMapData(baseTile(0, 0)));
    }
}

// A block whose next index entry lies 4 GiB further on is far above the buffer limit and
// is skipped; it must not wrap around to its real length and be read after all.
TEST_F(TileQueryTest, BlockSizeOfFourGibibytesMoreIsSkipped)
{
    block(2, 2).ways.push_back(line({ -10, 10 }, { -20, 20 }));
    block(3, 2).ways.push_back(line({ -10, 10 }, { -20, 20 }));
    std::string bytes = MapFileWriter::write(file);
    MapDatabase reference;
    ASSERT_EQ(TestMaps::open(reference, bytes), FileOpenResult::SUCCESS);
    const auto subFile = reference.getMapFileHeader()->getSubFileParameter(14);
    const auto entryAt = [&](long long column, long long row) {
        return static_cast<size_t>(subFile->indexStartAddress + 5 * (row * 10 + column));
    };
    const auto readEntry = [&](size_t at) {
        long long value = 0;
        for (int i = 0; i < 5; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return value;
    };
    const auto writeNumber = [&](size_t at, long long value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
    };
    const long long next = readEntry(entryAt(3, 2)) + (1LL << 32);
    writeNumber(entryAt(3, 2), next, 5);
    // The header does not check that a sub-file ends inside the file: let it reach there.
    writeNumber(static_cast<size_t>(subFile->startAddress - 8), next + 1, 8);

    MapDatabase database;
    ASSERT_EQ(TestMaps::open(database, bytes), FileOpenResult::SUCCESS);
    auto result = database.readMapData(baseTile(2, 2));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ways.empty());
}
