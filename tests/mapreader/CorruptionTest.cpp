// Corrupt copies of real map files never crash the reader or make it read out of bounds
// (this runs under AddressSanitizer and UndefinedBehaviorSanitizer): opening fails with one
// of the header messages, or queries yield no result or well-formed tiles.
#include "core/MercatorProjection.h"
#include "mapreader/IndexCache.h"
#include "mapreader/MapDatabase.h"
#include "tests/mapreader/MemoryFile.h"
#include "tests/mapreader/ReaderChecks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using MapCore::Tile;
using MapReader::MapDatabase;

namespace {

// One block of the pristine file: its bytes and the base tile that reads it.
struct BlockRange {
    long long begin;
    long long end;
    Tile tile;
};

struct Source {
    std::string name;
    std::shared_ptr<std::string> bytes;
    std::vector<BlockRange> blocks;
    std::vector<Tile> tiles; // tiles over the middle of the map at a shallow and a deep zoom level

    // The base tile of the block that holds a byte, if any.
    const Tile* blockTileAt(size_t at) const
    {
        auto it = std::upper_bound(blocks.begin(), blocks.end(), static_cast<long long>(at),
            [](long long position, const BlockRange& block) { return position < block.begin; });
        if (it == blocks.begin())
            return nullptr;
        --it;
        return static_cast<long long>(at) < it->end ? &it->tile : nullptr;
    }
};

Source load(const std::string& relative)
{
    Source source;
    source.name = relative;
    source.bytes = std::make_shared<std::string>(TestSupport::readFile(TestSupport::testDataPath(relative)));
    MapDatabase database;
    auto opened = database.openFile(new MemoryFile(*source.bytes));
    EXPECT_TRUE(opened->isSuccess()) << relative;
    if (!opened->isSuccess())
        return source;

    const auto header = database.getMapFileHeader();
    const auto box = *database.getMapFileInfo()->boundingBox;
    MapReader::IndexCache index(std::make_shared<MemoryFile>(*source.bytes), 64);
    std::shared_ptr<MapReader::SubFileParameter> previous;
    for (int zoom = 0; zoom <= header->zoomLevelMaximum(); ++zoom) {
        const auto subFile = header->getSubFileParameter(zoom);
        if (!subFile || subFile == previous)
            continue;
        previous = subFile;
        for (long long n = 0; n < subFile->numberOfBlocks; ++n) {
            const long long pointer = index.getIndexEntry(subFile, n) & 0x7FFFFFFFFFLL;
            const long long next = n + 1 == subFile->numberOfBlocks ? subFile->subFileSize
                                                                     : index.getIndexEntry(subFile, n + 1) & 0x7FFFFFFFFFLL;
            if (next > pointer)
                source.blocks.push_back({ subFile->startAddress + pointer, subFile->startAddress + next,
                    Tile(subFile->boundaryTileLeft + n % subFile->blocksWidth,
                        subFile->boundaryTileTop + n / subFile->blocksWidth, subFile->baseZoomLevel) });
        }
    }
    const double latitude = (box.minLatitude + box.maxLatitude) / 2;
    const double longitude = (box.minLongitude + box.maxLongitude) / 2;
    std::sort(source.blocks.begin(), source.blocks.end(),
        [](const BlockRange& a, const BlockRange& b) { return a.begin < b.begin; });
    for (uint8_t zoom : { 3, 15 })
        source.tiles.emplace_back(MapCore::MercatorProjection::longitudeToTileX(longitude, zoom),
            MapCore::MercatorProjection::latitudeToTileY(latitude, zoom), zoom);
    return source;
}

void queryAndCheck(MapDatabase& database, const Tile& tile)
{
    auto result = database.readMapData(tile);
    if (result)
        ReaderChecks::expectWellFormed(*result);
}

} // namespace

TEST(CorruptionTest, FlippedAndTruncatedCopiesNeverCrash)
{
    TESSALINE_REQUIRE_TESTDATA();
    std::vector<Source> sources;
    for (const char* name : { "mapsforge-v3/file_header/output.map", "mapsforge-v3/empty/output.map",
             "mapsforge-v3/with_data/output.map", "mapsforge-v3/single_delta_encoding/output.map",
             "mapsforge-v3/double_delta_encoding/output.map", "real/liechtenstein.map" })
        sources.push_back(load(name));
    for (const auto& source : sources)
        ASSERT_FALSE(source.bytes->empty()) << source.name;
    ASSERT_GT(sources.back().blocks.size(), 100u);

    std::mt19937 random(20240611u);
    const auto below = [&](size_t bound) { return static_cast<size_t>(random() % bound); };
    int opened = 0;
    int refused = 0;
    const int variants = 3000;
    for (int variant = 0; variant < variants; ++variant) {
        // Half of the variants are of the real map, the rest spread over the samples.
        // Half of the variants are of the real map, the rest spread over the samples. Each
        // variant changes the one copy of its source in place and puts it back afterwards.
        const Source& source = variant % 2 == 0 ? sources.back() : sources[below(sources.size() - 1)];
        std::string& bytes = *source.bytes;
        size_t size = bytes.size();
        std::vector<std::pair<size_t, char>> changed;
        std::vector<Tile> tiles = source.tiles;
        const auto flip = [&](size_t from, size_t to, size_t count) {
            for (size_t i = 0; i < count && to > from; ++i) {
                const size_t at = from + below(to - from);
                changed.emplace_back(at, bytes[at]);
                bytes[at] ^= static_cast<char>(1 + below(255));
                // Read what was hit, and one sub-tile of it through the tile bitmask (for
                // the first two hits: enough to reach the damage, bounded in time).
                const Tile* hit = source.blockTileAt(at);
                if (hit && tiles.size() < source.tiles.size() + 4) {
                    tiles.push_back(*hit);
                    tiles.emplace_back(hit->tileX * 2 + 1, hit->tileY * 2 + 1, static_cast<uint8_t>(hit->zoomLevel + 1));
                }
            }
        };

        switch (variant % 5) {
        case 0: // header, index and the start of the data
            flip(0, std::min<size_t>(bytes.size(), 4096), 1 + below(3));
            break;
        case 1: // anywhere
            flip(0, bytes.size(), 1 + below(8));
            break;
        case 2: // truncated
            size = below(bytes.size());
            break;
        default: // inside one block, queried also two levels deeper and one level up
            if (!source.blocks.empty()) {
                const BlockRange& block = source.blocks[below(source.blocks.size())];
                flip(static_cast<size_t>(block.begin), static_cast<size_t>(block.end), 1 + below(6));
                const Tile& t = block.tile;
                tiles.emplace_back(t.tileX * 4 + 2, t.tileY * 4 + 3, static_cast<uint8_t>(t.zoomLevel + 2));
                tiles.emplace_back(t.tileX / 2, t.tileY / 2, static_cast<uint8_t>(t.zoomLevel - 1));
            } else {
                flip(0, bytes.size(), 4);
            }
            break;
        }

        {
            MapDatabase database;
            auto result = database.openFile(new MemoryFile(source.bytes, size));
            ASSERT_TRUE(result);
            if (result->isSuccess()) {
                ++opened;
                for (const Tile& tile : tiles)
                    queryAndCheck(database, tile);
            } else {
                ++refused;
                EXPECT_TRUE(ReaderChecks::isHeaderMessage(result->getErrorMessage())) << result->getErrorMessage();
                EXPECT_FALSE(database.hasOpenFile());
                EXPECT_FALSE(database.readMapData(tiles.front()));
            }
        }
        // Undone in reverse, so that a byte changed twice gets its first value back.
        for (auto it = changed.rbegin(); it != changed.rend(); ++it)
            bytes[it->first] = it->second;
    }
    // Both outcomes happen, so the variants reach the header and the blocks.
    EXPECT_GT(opened, variants / 4);
    EXPECT_GT(refused, variants / 10);
}
