/*
 * Tests how the map reader decodes a single tile block. Each test edits blocks of the written map
 * through the WrittenMap fixture, queries a tile and checks the points of interest and ways that
 * come back. Positions are written as microdegree offsets from a block's corner, so an offset of
 * -1500 reads back as a latitude 0.0015 below the corner. A test that rewrites blocks after a
 * query closes the database first, so the next query reads the new file. Several tests keep a good
 * way in a neighbouring block, which shows that a broken block is dropped alone.
 */
#include "mapreader/MapDatabase.h"
#include "tests/mapreader/MapFileWriter.h"
#include "tests/mapreader/TestMaps.h"

#include <gtest/gtest.h>

#include <functional>

using MapCore::GeoPoint;
using MapCore::Tag;
using MapCore::Tile;
using MapFileWriter::Bytes;
using TestMaps::line;

namespace {

// Adds helpers on top of the written map that the tests share: a neighbour way, the tile over two
// neighbouring blocks, and the names of the ways read.
class BlockDecodingTest : public ::testing::Test, protected TestMaps::WrittenMap {
protected:
    // A neighbour block whose way must come through whatever happens to block (2, 2).
    void addNeighbour()
    {
        auto way = line({ -5, 5 }, { -6, 6 });
        way.name = "neighbour";
        block(1, 2).ways.push_back(way);
    }

    // The zoom-13 tile over blocks (1, 2), (2, 2), (1, 3) and (2, 3): base tile 8202 is
    // even, 8180 too.
    Tile pairTile() const
    {
        // Halving both base coordinates gives the parent tile one zoom level up, which covers a
        // two-by-two group of base tiles.
        const Tile base = baseTile(1, 2);
        return Tile(base.tileX >> 1, base.tileY >> 1, 13);
    }

    std::vector<std::string> wayNames(const MapReader::MapReadResult& result)
    {
        std::vector<std::string> names;
        // Ways without a name tag add nothing, so only named ways show up in these checks.
        for (const auto& way : result.ways)
            for (const auto& tag : way.tags)
                if (tag.key == "name")
                    names.push_back(tag.value);
        return names;
    }
};

} // namespace

TEST_F(BlockDecodingTest, PointOfInterestWithEveryFeature)
{
    MapFileWriter::Poi poi;
    poi.position = { -1500, 2500 };
    poi.layer = 7;
    // The expected tags show the order: the tag ids in the order given, then the name, house
    // number and elevation (as a decimal string).
    poi.tagIds = { 1, 0 };
    poi.name = "Bäckerei";
    poi.houseNumber = "12a";
    poi.elevation = -12;
    MapFileWriter::Poi plain;
    plain.position = { -10, 20 };
    block(4, 4).pois = { poi, plain };

    auto result = query(baseTile(4, 4));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pointOfInterests.size(), 2u);
    const auto corner = this->corner(4, 4);
    const auto& read = result->pointOfInterests[0];
    EXPECT_EQ(read.layer, 7);
    EXPECT_NEAR(read.position.latitude, corner.first - 0.0015, 1e-9);
    EXPECT_NEAR(read.position.longitude, corner.second + 0.0025, 1e-9);
    const std::vector<Tag> tags { { "shop", "bakery" }, { "amenity", "bench" }, { "name", "Bäckerei" },
        { "addr:housenumber", "12a" }, { "ele", "-12" } };
    EXPECT_EQ(read.tags, tags);
    // The second point has no tag ids or texts, so it reads back with no tags and layer 0.
    EXPECT_TRUE(result->pointOfInterests[1].tags.empty());
    EXPECT_EQ(result->pointOfInterests[1].layer, 0);
}

TEST_F(BlockDecodingTest, WayWithTextsLabelAndSeveralDataAndCoordinateBlocks)
{
    MapFileWriter::Way way;
    way.layer = 9;
    way.tagIds = { 2 };
    way.name = "Hof";
    way.houseNumber = "7";
    way.ref = "B1";
    way.labelPosition = MapFileWriter::Offset { -300, 400 };
    // Three way data blocks; the second has an outer ring and a hole.
    way.dataBlocks = {
        { { { -100, 100 }, { -200, 200 } } },
        { { { -10, 10 }, { -10, 900 }, { -900, 900 }, { -10, 10 } }, { { -50, 50 }, { -60, 60 }, { -50, 50 } } },
        { { { -1, 1 }, { -2, 2 }, { -3, 3 } } },
    };
    block(1, 1).ways.push_back(way);

    auto result = query(baseTile(1, 1));
    ASSERT_TRUE(result);
    // Each of the three way data blocks becomes a way of its own, and every one repeats the tags,
    // layer and label position.
    ASSERT_EQ(result->ways.size(), 3u);
    const auto corner = this->corner(1, 1);
    const auto at = [&](MapFileWriter::Offset o) { return GeoPoint(corner.first + o.first / 1e6, corner.second + o.second / 1e6); };
    const std::vector<Tag> tags { { "building", "yes" }, { "name", "Hof" }, { "addr:housenumber", "7" }, { "ref", "B1" } };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& read = result->ways[i];
        EXPECT_EQ(read.tags, tags);
        EXPECT_EQ(read.layer, 9);
        EXPECT_NEAR(read.labelPosition.latitude, at({ -300, 400 }).latitude, 1e-9);
        EXPECT_NEAR(read.labelPosition.longitude, at({ -300, 400 }).longitude, 1e-9);
        // The second data block reads back as two coordinate blocks, the outer ring and its hole,
        // kept apart.
        ASSERT_EQ(read.geoPoints.size(), way.dataBlocks[i].size());
        for (size_t b = 0; b < read.geoPoints.size(); ++b) {
            ASSERT_EQ(read.geoPoints[b].size(), way.dataBlocks[i][b].size());
            for (size_t n = 0; n < read.geoPoints[b].size(); ++n) {
                EXPECT_NEAR(read.geoPoints[b][n].latitude, at(way.dataBlocks[i][b][n]).latitude, 1e-9);
                EXPECT_NEAR(read.geoPoints[b][n].longitude, at(way.dataBlocks[i][b][n]).longitude, 1e-9);
            }
        }
    }

    // Without a label position the way carries (0, 0).
    block(1, 1).ways = { line({ -1, 1 }, { -2, 2 }) };
    // Closed so that the query reads the file rewritten with the plain way.
    database.closeFile();
    result = query(baseTile(1, 1));
    ASSERT_EQ(result->ways.size(), 1u);
    EXPECT_EQ(result->ways[0].labelPosition, GeoPoint(0, 0));
    EXPECT_TRUE(result->ways[0].tags.empty());
}

// Nodes (0, 0), (10, 10), (30, 30) microdegrees from the corner: single delta stores
// (10, 10) and (20, 20) after the first node, double delta (10, 10) and (10, 10).
TEST_F(BlockDecodingTest, SingleAndDoubleDeltaNodes)
{
    for (bool doubleDelta : { false, true }) {
        SCOPED_TRACE(doubleDelta ? "double delta" : "single delta");
        MapFileWriter::Way way = line({ 0, 0 }, { 10, 10 });
        way.dataBlocks[0][0].push_back({ 30, 30 });
        way.doubleDelta = doubleDelta;
        block(0, 0) = {};
        block(0, 0).ways.push_back(way);

        Bytes expected;
        // The bytes are searched for within the encoded block rather than compared whole, so
        // whatever comes before the way does not matter. In single delta the third node stores 30
        // - 10 = 20; in double delta it stores (30 - 10) - (10 - 0) = 10.
        expected.u16(0xFFFF).u8(0).u8(doubleDelta ? 0x04 : 0).uvar(1).uvar(3).svar(0).svar(0).svar(10).svar(10);
        if (doubleDelta)
            expected.svar(10).svar(10);
        else
            expected.svar(20).svar(20);
        const std::string encoded = MapFileWriter::encodeBlock(block(0, 0), 5, false);
        EXPECT_NE(encoded.find(expected.data), std::string::npos);

        database.closeFile();
        auto result = query(baseTile(0, 0));
        ASSERT_EQ(result->ways.size(), 1u);
        const auto corner = this->corner(0, 0);
        const auto& nodes = result->ways[0].geoPoints.at(0);
        ASSERT_EQ(nodes.size(), 3u);
        // Either encoding must decode back to the third node at 30 microdegrees from the corner.
        EXPECT_NEAR(nodes[2].latitude, corner.first + 30e-6, 1e-12);
        EXPECT_NEAR(nodes[2].longitude, corner.second + 30e-6, 1e-12);
    }
}

TEST_F(BlockDecodingTest, ZoomTableDecidesHowManyObjectsAQueryReads)
{
    // Zoom 12: 1 point and 1 way; zoom 14: one more way; zoom 16: one more point.
    auto& b = block(5, 5);
    // The rows add up. At zoom 14 (the third row) the points are 1 + 0 + 0 = 1 and the ways are 1
    // + 0 + 1 = 2, which is the base case below.
    b.zoomTable = { { 1, 1 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 1, 0 } };
    b.pois.resize(2);
    b.pois[0].name = "early";
    b.pois[1].name = "late";
    b.ways = { line({ -1, 1 }, { -2, 2 }), line({ -3, 3 }, { -4, 4 }) };
    const Tile base = baseTile(5, 5);
    const struct {
        Tile tile;
        size_t pois, ways;
    } cases[] = {
        { Tile(base.tileX >> 2, base.tileY >> 2, 12), 1, 1 },
        { Tile(base.tileX >> 1, base.tileY >> 1, 13), 1, 1 },
        { base, 1, 2 },
        { Tile(base.tileX << 2, base.tileY << 2, 16), 2, 2 },
        // Deeper than the sub-file: its deepest row.
        { Tile(base.tileX << 4, base.tileY << 4, 18), 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile.toString());
        // Points and ways are read in their written order, so a smaller count keeps the first
        // ones, and "early" always comes first.
        auto result = query(c.tile);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->pointOfInterests.size(), c.pois);
        EXPECT_EQ(result->ways.size(), c.ways);
        EXPECT_EQ(result->pointOfInterests.at(0).tags.at(0).value, "early");
    }
}

TEST_F(BlockDecodingTest, TileBitmaskSkipsWaysOfOtherSubTiles)
{
    auto northWest = line({ -1, 1 }, { -2, 2 });
    // At zoom 15, one level below the base, each tile is a quadrant that owns four of the sixteen
    // bits. 0x8000 lies in the north-west 0xCC00 but not in the south-east 0x0033.
    northWest.tileBitmask = 0x8000;
    northWest.name = "north-west";
    auto everywhere = line({ -1, 1 }, { -2, 2 });
    everywhere.name = "everywhere";
    block(2, 2).ways = { northWest, everywhere };
    const Tile base = baseTile(2, 2);

    // Odd column and row at zoom 15: the south-east quadrant, bitmask 0x0033.
    auto southEast = query(Tile(2 * base.tileX + 1, 2 * base.tileY + 1, 15));
    ASSERT_TRUE(southEast);
    EXPECT_EQ(wayNames(*southEast), std::vector<std::string>({ "everywhere" }));
    // The north-west quadrant, 0xCC00.
    auto quadrant = query(Tile(2 * base.tileX, 2 * base.tileY, 15));
    EXPECT_EQ(wayNames(*quadrant), std::vector<std::string>({ "north-west", "everywhere" }));
    // At or above the base zoom level no bitmask applies.
    EXPECT_EQ(wayNames(*query(base)).size(), 2u);
}

// Each row breaks block (2, 2) in one way; the block must then contribute nothing while
// its neighbour in the same tile still comes through.
TEST_F(BlockDecodingTest, BlocksBreakingTheFormatAreRejectedWhole)
{
    using Change = std::function<void(MapFileWriter::Block&)>;
    // Wraps a change to a way into a block change that adds an otherwise ordinary line with the
    // change applied.
    const auto withWay = [](std::function<void(MapFileWriter::Way&)> change) -> Change {
        return [change](MapFileWriter::Block& b) {
            auto way = line({ -1, 1 }, { -2, 2 });
            change(way);
            b.ways.push_back(way);
        };
    };
    // Makes count nodes along the diagonal, each one microdegree further from the corner.
    const auto nodes = [](size_t count) {
        MapFileWriter::CoordinateBlock block;
        for (size_t i = 0; i < count; ++i)
            block.push_back({ -static_cast<int>(i), static_cast<int>(i) });
        return block;
    };
    // The raw start of a block of the sub-file's five zoom levels: the points of interest
    // and ways new at the lowest one, none new at the others.
    const auto zoomTable = [](uint32_t pois, uint32_t ways) {
        Bytes raw;
        raw.uvar(pois).uvar(ways);
        for (int i = 0; i < 4; ++i)
            raw.uvar(0).uvar(0);
        return raw;
    };
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        { "point tag id outside its table",
            [](MapFileWriter::Block& b) {
                b.pois.resize(1);
                b.pois[0].tagIds = { 2 };
            } },
        { "way tag id outside its table", withWay([](MapFileWriter::Way& w) { w.tagIds = { 0, 3 }; }) },
        { "one node", withWay([&](MapFileWriter::Way& w) { w.dataBlocks = { { nodes(1) } }; }) },
        { "8,193 nodes", withWay([&](MapFileWriter::Way& w) { w.dataBlocks = { { nodes(8193) } }; }) },
        { "no coordinate blocks", withWay([](MapFileWriter::Way& w) { w.dataBlocks = { {} }; }) },
        { "no way data blocks", withWay([](MapFileWriter::Way& w) { w.dataBlockCountOverride = 0u; }) },
        { "more way data blocks than written", withWay([](MapFileWriter::Way& w) { w.dataBlockCountOverride = 2u; }) },
        { "zoom table sum above 65,536",
            [](MapFileWriter::Block& b) { b.zoomTable = { { 65536, 0 }, { 1, 0 } }; } },
        { "zoom table count reading negative",
            [](MapFileWriter::Block& b) { b.zoomTable = { { 0x80000000u, 0 } }; } },
        { "first-way offset negative",
            [&](MapFileWriter::Block& b) { b.raw = zoomTable(0, 1).uvar(0x80000000u).data; } },
        { "first-way offset beyond the block",
            [&](MapFileWriter::Block& b) { b.raw = zoomTable(0, 1).uvar(500).data; } },
        { "points of interest running past the first way",
            [&](MapFileWriter::Block& b) { b.raw = zoomTable(1, 0).uvar(2).svar(-10).svar(10).u8(0).u8(0).data; } },
        { "way data size negative",
            [&](MapFileWriter::Block& b) {
                // The way data size reads as negative, and the way after it promises two nodes.
                b.raw = zoomTable(0, 1).uvar(0).uvar(0x80000000u).u16(0xFFFF).u8(0).u8(0).uvar(1).uvar(2).svar(0).svar(0).svar(0).svar(0).data;
            } },
        { "way cut off at the end of the block",
            [&](MapFileWriter::Block& b) {
                // The way claims 20 bytes and three nodes, but the block ends after the first
                // node.
                b.raw = zoomTable(0, 1).uvar(0).uvar(20).u16(0xFFFF).u8(0).u8(0).uvar(1).uvar(3).svar(0).svar(0).data;
            } },
    };
    // The neighbour is added once; its block stays untouched while (2, 2) is rebuilt for each
    // case.
    addNeighbour();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block(2, 2) = {};
        // A good point of interest and way first: they go down with the block.
        block(2, 2).pois.resize(1);
        block(2, 2).ways.push_back(line({ -7, 7 }, { -8, 8 }));
        block(2, 2).ways.back().name = "dropped";
        c.change(block(2, 2));
        // Closed so that each case's rewritten block is read rather than the previous one.
        database.closeFile();
        auto result = query(pairTile());
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->pointOfInterests.empty());
        // Only the neighbour's way remains, and the block's good point is gone as well.
        EXPECT_EQ(wayNames(*result), std::vector<std::string>({ "neighbour" }));
    }
}

TEST_F(BlockDecodingTest, BlockAboveTheBufferLimitIsSkipped)
{
    addNeighbour();
    // A block of 2,500,001 bytes: a valid way followed by padding.
    auto& big = block(2, 2);
    big.ways.push_back(line({ -1, 1 }, { -2, 2 }));
    big.ways.back().name = "too big";
    std::string bytes = MapFileWriter::encodeBlock(big, 5, false);
    // Zero padding after a valid encoding makes the block one byte over the limit without breaking
    // what comes first.
    bytes.resize(2500001, '\0');
    big.raw = bytes;

    auto result = query(pairTile());
    ASSERT_TRUE(result);
    EXPECT_EQ(wayNames(*result), std::vector<std::string>({ "neighbour" }));

    // At exactly the limit the block is read.
    bytes.resize(2500000);
    big.raw = bytes;
    database.closeFile();
    result = query(pairTile());
    EXPECT_EQ(wayNames(*result), std::vector<std::string>({ "neighbour", "too big" }));
}

TEST_F(BlockDecodingTest, DebugFileSignatures)
{
    // With debug on, both the neighbour's block and (2, 2) must pass their signature checks before
    // anything is read.
    file.debug = true;
    addNeighbour();
    block(2, 2).pois.resize(1);
    block(2, 2).ways.push_back(line({ -1, 1 }, { -2, 2 }));
    block(2, 2).ways.back().name = "checked";
    auto result = query(pairTile());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pointOfInterests.size(), 1u);
    EXPECT_EQ(wayNames(*result), std::vector<std::string>({ "neighbour", "checked" }));

    // A block whose signature is wrong is rejected alone.
    block(2, 2).signature = "###TileStop";
    database.closeFile();
    result = query(pairTile());
    EXPECT_TRUE(result->pointOfInterests.empty());
    EXPECT_EQ(wayNames(*result), std::vector<std::string>({ "neighbour" }));
}

TEST_F(BlockDecodingTest, InvalidCoordinatesAreStoredAsZero)
{
    MapFileWriter::Poi poi;
    // 100 and -200 degrees from the corner; both are out of range, so both coordinates read back
    // as zero.
    poi.position = { 100000000, -200000000 };
    block(0, 0).pois.push_back(poi);
    block(0, 0).ways.push_back(line({ 0, 0 }, { 100000000, 10 }));
    auto result = query(baseTile(0, 0));
    ASSERT_EQ(result->pointOfInterests.size(), 1u);
    EXPECT_EQ(result->pointOfInterests[0].position, GeoPoint(0, 0));
    ASSERT_EQ(result->ways.size(), 1u);
    EXPECT_EQ(result->ways[0].geoPoints[0][1].latitude, 0);
    // Only the second node's latitude is out of range. It is zeroed while its longitude is kept,
    // so each coordinate is checked on its own.
    EXPECT_NE(result->ways[0].geoPoints[0][1].longitude, 0);
}

TEST_F(BlockDecodingTest, ShallowSubFileAnswersDeeperQueriesFromItsLastRow)
{
    // One sub-file for zoom 0 to 7 with base zoom 7: a zoom-10 tile reads the zoom-7 row
    // of the block found by shifting it.
    file.subFiles = { { 7, 0, 7, {}, false } };
    auto& b = block(0, 0);
    // Rows for zoom 0 to 7: one way new at zoom 5 and one at zoom 7. Zoom 10 reads the zoom-7 row
    // (2 ways), zoom 5 reads 1, and zoom 4 reads none.
    b.zoomTable = { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 1 } };
    b.ways = { line({ -1, 1 }, { -2, 2 }), line({ -3, 3 }, { -4, 4 }) };
    const Tile base = baseTile(0, 0);
    // The shifts below assume base zoom 7: three levels down to zoom 10, two up to 5, three up to
    // 4.
    ASSERT_EQ(base.zoomLevel, 7);
    EXPECT_EQ(query(Tile(base.tileX << 3, base.tileY << 3, 10))->ways.size(), 2u);
    EXPECT_EQ(query(Tile(base.tileX >> 2, base.tileY >> 2, 5))->ways.size(), 1u);
    EXPECT_EQ(query(Tile(base.tileX >> 3, base.tileY >> 3, 4))->ways.size(), 0u);
}
