// "cache.ser": the bytes a persistent cache writes, and what a cache makes of index files
// that are damaged or name files they should not.

#include "mapview/FileSystemTileCache.h"

#include "core/FileSystemUtils.h"
#include "tests/mapview/DiskCacheFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using MapGenerator::FileSystemTileCache;
using TileJobs::job;

namespace {

// Emits the low `bytes` bytes of value, least significant first: littleEndian(0x0102, 4) gives 02
// 01 00 00. A negative coordinate cast to uint64_t comes out as two's complement, so -7 is F9
// followed by seven FF bytes.
std::string littleEndian(uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The index starts with its entry count as four little-endian bytes.
std::string count(uint32_t entries)
{
    return littleEndian(entries, 4);
}

// One index entry; the path length field holds the path's own length unless given.
std::string entry(long long x, long long y, uint8_t zoom, int32_t hash, const std::string& path,
    std::optional<uint32_t> pathLength = std::nullopt)
{
    // The layout is x (8 bytes), y (8), zoom (1), hash (4) and path length (4), so 25 fixed bytes
    // come before the path. A cut at byte 10 therefore falls inside the fixed part.
    return littleEndian(uint64_t(x), 8) + littleEndian(uint64_t(y), 8) + std::string(1, char(zoom))
        + littleEndian(uint32_t(hash), 4) + littleEndian(pathLength.value_or(uint32_t(path.size())), 4)
        + path;
}

// The helpers used here (mapFolder, tileFile, putTile, valueOf, opaque, outside, TILE_SIZE) come
// from DiskCacheFixture.
class CacheIndexFileTest : public DiskCacheFixture {
protected:
    static constexpr int32_t MAP_ID = 21;

    // The bytes of an index entry for the job's tile file in map MAP_ID.
    std::string entryOf(const std::shared_ptr<MapGenerator::MapGeneratorJob>& j) const
    {
        // The path is the same one prepareFolder saves the job's bitmap to, so a cache that reads
        // this entry finds its file.
        return entry(j->tile->tileX, j->tile->tileY, j->tile->zoomLevel, j->hashCode,
            tileFile(MAP_ID, j->tile->tileX, j->tile->tileY, j->tile->zoomLevel));
    }

    // A map folder holding a tile file for each job and the given index file.
    void prepareFolder(
        const std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>>& jobs, const std::string& index)
    {
        ASSERT_EQ(FileSystemUtils().mkpath(mapFolder(MAP_ID), 0777), 0);
        for (const auto& j : jobs) {
            // Each tile's colour comes from its column, so valueOf can tell which file a restored
            // entry really loaded.
            auto bitmap = TileJobs::tileBitmap(TILE_SIZE, opaque(uint32_t(j->tile->tileX)));
            ASSERT_TRUE(MapGenerator::AGGBitmap::saveBitmapToFile(
                tileFile(MAP_ID, j->tile->tileX, j->tile->tileY, j->tile->zoomLevel), bitmap.get(), "png",
                100));
        }
        // The index goes in last, under the name the cache reads. A cache built after this call
        // restores its entries on construction.
        ASSERT_TRUE(TestSupport::writeFile(mapFolder(MAP_ID) + "/cache.ser", index));
    }
};

} // namespace

// The four jobs cover a negative column, a column of 2^40 and zoom 255. After destroy, a
// persistent cache has written cache.ser for map 12345.
TEST_F(CacheIndexFileTest, APersistentCacheWritesTheIndexLayout)
{
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs
        = { job(8800, 5370, 14), job(3, 4, 5), job(-7, 1LL << 40, 255), job(0, 0, 0) };
    {
        FileSystemTileCache cache(10, 12345);
        cache.setPersistent(true);
        for (const auto& j : jobs)
            putTile(cache, j, opaque(1));
        cache.destroy();
    }
    EXPECT_TRUE(exists(mapFolder(12345) + "/8800_5370_14.tile"));
    // The written index lists entries by ascending hash code, so the expected bytes are built from
    // the jobs sorted the same way.
    std::sort(
        jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a->hashCode < b->hashCode; });
    std::string expected = count(uint32_t(jobs.size()));
    for (const auto& j : jobs)
        expected += entry(j->tile->tileX, j->tile->tileY, j->tile->zoomLevel, j->hashCode,
            tileFile(12345, j->tile->tileX, j->tile->tileY, j->tile->zoomLevel));
    EXPECT_EQ(TestSupport::readFile(mapFolder(12345) + "/cache.ser"), expected);
}

TEST_F(CacheIndexFileTest, HashCodesOrderAsSignedIntegers)
{
    auto a = job(1, 1, 3);
    auto b = job(2, 1, 3);
    // The hash 3 entry is written first and the hash -5 entry second. After reloading and
    // persisting, -5 must come first, which shows the hashes compare as signed 32-bit values.
    // Compared as unsigned, -5 (0xFFFFFFFB) would sort after 3.
    const std::string written = count(2) + entry(1, 1, 3, 3, tileFile(MAP_ID, 1, 1, 3))
        + entry(2, 1, 3, -5, tileFile(MAP_ID, 2, 1, 3));
    prepareFolder({ a, b }, written);
    {
        FileSystemTileCache cache(10, MAP_ID);
        EXPECT_EQ(cache.getEntryCount(), 2u);
        cache.setPersistent(true);
        cache.destroy();
    }
    EXPECT_EQ(TestSupport::readFile(mapFolder(MAP_ID) + "/cache.ser"),
        count(2) + entry(2, 1, 3, -5, tileFile(MAP_ID, 2, 1, 3))
            + entry(1, 1, 3, 3, tileFile(MAP_ID, 1, 1, 3)));
}

TEST_F(CacheIndexFileTest, MoreEntriesThanTheCapacityKeepTheHighestHashCodes)
{
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs
        = { job(1, 9, 9), job(2, 9, 9), job(3, 9, 9) };
    std::sort(
        jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a->hashCode < b->hashCode; });
    prepareFolder(jobs, count(3) + entryOf(jobs[0]) + entryOf(jobs[1]) + entryOf(jobs[2]));
    // With capacity 2 and three entries in ascending hash order, jobs[0] has the lowest hash. It
    // is dropped and its tile file is deleted, while jobs[2] is restored with its own bitmap.
    FileSystemTileCache cache(2, MAP_ID);
    EXPECT_EQ(cache.getEntryCount(), 2u);
    EXPECT_FALSE(cache.containsKey(jobs[0]));
    EXPECT_FALSE(exists(tileFile(MAP_ID, jobs[0]->tile->tileX, 9, 9)));
    EXPECT_EQ(valueOf(cache, jobs[2]), opaque(uint32_t(jobs[2]->tile->tileX)));
}

TEST_F(CacheIndexFileTest, DamagedOrEscapingIndexFilesKeepTheValidEntriesReadBeforeTheDamage)
{
    auto first = job(1, 2, 10);
    auto second = job(2, 2, 10);
    auto third = job(3, 2, 10);
    const std::string e1 = entryOf(first);
    const std::string e2 = entryOf(second);
    const std::string e3 = entryOf(third);
    // A file beside the tile cache directory that no entry may open or delete.
    const std::string sentinel = outside("outside.tile");
    const std::string escaping = mapFolder(MAP_ID) + "/../../outside.tile";

    // An index file's bytes, and the jobs a cache must restore from it.
    struct Case {
        const char* name;
        std::string index;
        std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> restored;
    };
    // A truncated count, a count of 2^31 or more, or a path length that is negative or too long
    // stops reading, and only the entries before it are kept. An entry naming a file outside the
    // map folder, the index itself or another entry's file is skipped, and reading goes on. If two
    // entries name the same file, both are lost. An entry whose file is missing is skipped as
    // well.
    const Case cases[] = {
        { "empty", "", {} },
        { "only part of the count", std::string("\x02\x00", 2), {} },
        { "truncated in an entry's fixed part", count(3) + e1 + e2 + e3.substr(0, 10), { first, second } },
        { "truncated in a path", count(3) + e1 + e2 + e3.substr(0, e3.size() - 3), { first, second } },
        { "announces 2^31 entries", count(0x80000000u) + e1 + e2, {} },
        { "announces more entries than it holds", count(0x7FFFFFFFu) + e1 + e2, { first, second } },
        { "negative path length", count(3) + e1 + entry(3, 2, 10, third->hashCode, "x", 0x80000000u) + e2,
            { first } },
        { "minus one path length", count(3) + e1 + entry(3, 2, 10, third->hashCode, "", 0xFFFFFFFFu) + e2,
            { first } },
        { "5,000-byte path", count(3) + e1 + entry(3, 2, 10, third->hashCode, std::string(5000, 'a')) + e2,
            { first } },
        { "relative path out of the folder",
            count(3) + e1 + entry(3, 2, 10, third->hashCode, "../../outside.tile") + e2, { first, second } },
        { "absolute path out of the folder", count(3) + e1 + entry(3, 2, 10, third->hashCode, sentinel) + e2,
            { first, second } },
        { "folder path leading out", count(3) + e1 + entry(3, 2, 10, third->hashCode, escaping) + e2,
            { first, second } },
        { "the index itself",
            count(3) + e1 + entry(3, 2, 10, third->hashCode, mapFolder(MAP_ID) + "/cache.ser") + e2,
            { first, second } },
        { "another tile's file",
            count(3) + e1 + entry(3, 2, 10, third->hashCode, tileFile(MAP_ID, 2, 2, 10)) + e2,
            { first, second } },
        { "one file named twice",
            count(3) + e1 + entry(1, 2, 10, first->hashCode + 1, tileFile(MAP_ID, 1, 2, 10)) + e2,
            { second } },
        { "a file that is missing", count(2) + entry(4, 2, 10, 4, tileFile(MAP_ID, 4, 2, 10)) + e1,
            { first } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel and the folder are written again for each case, because the previous case's
        // clear removed the folder.
        ASSERT_TRUE(TestSupport::writeFile(sentinel, "keep me"));
        prepareFolder({ first, second, third }, c.index);
        {
            FileSystemTileCache cache(10, MAP_ID);
            // The count must match exactly: restoring more entries than listed would mean an
            // escaping or duplicate entry was accepted.
            EXPECT_EQ(cache.getEntryCount(), c.restored.size());
            for (const auto& j : c.restored)
                EXPECT_EQ(valueOf(cache, j), opaque(uint32_t(j->tile->tileX))) << "column " << j->tile->tileX;
            // Clearing deletes every indexed file: an entry that escaped would take the
            // sentinel along.
            cache.clear();
            cache.destroy();
        }
        // Whatever the index held, clear and destroy must leave the sentinel untouched and the map
        // folder gone.
        EXPECT_EQ(TestSupport::readFile(sentinel), "keep me");
        EXPECT_FALSE(exists(mapFolder(MAP_ID)));
    }
}

TEST_F(CacheIndexFileTest, EveryTruncationAndBitFlipOfAnIndexIsReadSafely)
{
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs
        = { job(1, 5, 12), job(2, 5, 12), job(3, 5, 12) };
    // The valid index is 4 bytes plus 25 fixed bytes and the path for each of the three entries.
    // It yields one damaged copy for each shorter length and one for each single bit.
    const std::string valid = count(3) + entryOf(jobs[0]) + entryOf(jobs[1]) + entryOf(jobs[2]);
    const std::string sentinel = outside("outside.tile");
    ASSERT_TRUE(TestSupport::writeFile(sentinel, "keep me"));
    prepareFolder(jobs, valid);

    std::vector<std::string> damaged;
    for (size_t length = 0; length < valid.size(); ++length)
        damaged.push_back(valid.substr(0, length));
    for (size_t bit = 0; bit < valid.size() * 8; ++bit) {
        std::string flipped = valid;
        // Bit number b flips bit b % 8 of byte b / 8. For example, bit 13 flips bit 5 of byte 1,
        // inside the entry count.
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        damaged.push_back(flipped);
    }
    for (size_t i = 0; i < damaged.size(); ++i) {
        ASSERT_TRUE(TestSupport::writeFile(mapFolder(MAP_ID) + "/cache.ser", damaged[i]));
        FileSystemTileCache cache(10, MAP_ID);
        // Three tile files exist, so no damaged index may yield more entries than that, whatever
        // count it announces.
        ASSERT_LE(cache.getEntryCount(), jobs.size()) << "case " << i;
        // Reading under the capacity deletes nothing, inside the folder or out.
        for (const auto& j : jobs)
            ASSERT_TRUE(exists(tileFile(MAP_ID, j->tile->tileX, 5, 12))) << "case " << i;
    }
    EXPECT_EQ(TestSupport::readFile(sentinel), "keep me");
}
