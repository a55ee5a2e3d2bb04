/*
 * Checks a tile cache of fixed capacity: it evicts the entry put longest ago, renews an entry only
 * when the identical job object is put again, and tells jobs apart beyond their hash codes. Tiles
 * are written into a pool of capacity + 1 bitmaps, so entries plus spares stay constant, and a
 * pooled bitmap is never handed out in a way that a later put can overwrite. Jobs come from
 * TileJobs::job. Bitmaps come from tileBitmap, filled with one value and read back through
 * uniformValue.
 */
#include "mapview/InMemoryTileCache.h"

#include "core/MapSettings.h"
#include "tests/mapview/TileJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using MapGenerator::InMemoryTileCache;
using TileJobs::job;
using TileJobs::tileBitmap;
using TileJobs::uniformValue;

namespace {

// The accepted tile size follows the scale factor, which some tests change, so every test starts
// and ends at factor 1.
class InMemoryTileCacheTest : public ::testing::Test {
protected:
    void SetUp() override { MapCore::MapSettings::setScaleFactor(1.0f); }
    void TearDown() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    // Puts a tile whose pixels all hold value.
    static void putTile(
        InMemoryTileCache& cache, const std::shared_ptr<MapGenerator::MapGeneratorJob>& j, uint32_t value)
    {
        // The temporary bitmap dies after the call; the ten-thousand-put test shows that stored
        // tiles live in the cache's own pooled pixel buffers.
        cache.put(j, *tileBitmap(256, value));
    }
    static uint32_t valueOf(InMemoryTileCache& cache, const std::shared_ptr<MapGenerator::MapGeneratorJob>& j)
    {
        auto bitmap = cache.get(j);
        // 0 marks a miss, so the tests that read through here only put nonzero values.
        return bitmap ? uniformValue(*bitmap) : 0;
    }
};

} // namespace

TEST_F(InMemoryTileCacheTest, FullCacheEvictsTheTilePutFirstAndKeepsOneSpareBitmap)
{
    InMemoryTileCache cache(100);
    // The pool starts with one bitmap per entry plus one spare: 100 + 1.
    EXPECT_EQ(cache.getSpareBitmapCount(), 101u);
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs;
    for (int i = 0; i < 101; ++i) {
        jobs.push_back(job(i, 0, 10));
        putTile(cache, jobs.back(), 1000 + i);
        // Each put moves one bitmap from the spares to an entry. At the 101st put the cache is
        // full, and the evicted entry's bitmap goes back to the pool, so the sum stays 101.
        EXPECT_EQ(cache.getEntryCount() + cache.getSpareBitmapCount(), 101u) << "after put " << i;
    }
    EXPECT_EQ(cache.getEntryCount(), 100u);
    EXPECT_EQ(cache.getSpareBitmapCount(), 1u);
    // No get happens between the puts, so the oldest put, jobs[0], is the one evicted.
    EXPECT_FALSE(cache.containsKey(jobs[0]));
    EXPECT_EQ(cache.get(jobs[0]), nullptr);
    for (int i = 1; i < 101; ++i)
        EXPECT_EQ(valueOf(cache, jobs[i]), uint32_t(1000 + i)) << "tile " << i;
    EXPECT_EQ(cache.getCapacity(), 100);
    EXPECT_FALSE(cache.isPersistent());
}

TEST_F(InMemoryTileCacheTest, PuttingAPresentEntryKeepsItsTileAndOnlyTheSameJobObjectRenewsIt)
{
    InMemoryTileCache cache(3);
    auto a = job(1, 1, 12);
    auto b = job(2, 1, 12);
    putTile(cache, a, 11);
    putTile(cache, b, 22);

    // The same job object again: one entry, now the latest.
    putTile(cache, a, 33);
    // Putting a present entry again does not replace its pixels: the value stays 11, not 33.
    EXPECT_EQ(cache.getEntryCount(), 2u);
    EXPECT_EQ(valueOf(cache, a), 11u);
    // The order is now b, a, then tile 3. Tile 4 fills past capacity 3 and evicts b, which was
    // renewed least recently.
    putTile(cache, job(3, 1, 12), 44);
    putTile(cache, job(4, 1, 12), 55);
    EXPECT_TRUE(cache.containsKey(a));
    EXPECT_FALSE(cache.containsKey(b));

    // Another job object for a's entry keeps a's tile and a's age.
    auto sameAsA = job(1, 1, 12);
    // An equal but distinct job object finds a's entry, so no new entry is made and a keeps its
    // tile. Entries plus spares stay at capacity + 1 = 4.
    putTile(cache, sameAsA, 66);
    EXPECT_EQ(valueOf(cache, sameAsA), 11u);
    EXPECT_EQ(cache.getEntryCount() + cache.getSpareBitmapCount(), 4u);
    // The order is a, tile 3, tile 4, so tile 5 evicts a.
    putTile(cache, job(5, 1, 12), 77);
    EXPECT_FALSE(cache.containsKey(a)) << "the equal job object must not have renewed the entry";
}

TEST_F(InMemoryTileCacheTest, MissesCapacityZeroAndClear)
{
    InMemoryTileCache cache(4);
    auto absent = job(9, 9, 9);
    EXPECT_EQ(cache.get(absent), nullptr);
    EXPECT_FALSE(cache.containsKey(absent));
    EXPECT_EQ(cache.getEntryCount(), 0u);

    // With capacity zero, or a negative capacity, a put stores nothing.
    InMemoryTileCache off(0);
    putTile(off, absent, 5);
    EXPECT_FALSE(off.containsKey(absent));
    EXPECT_EQ(off.get(absent), nullptr);
    EXPECT_EQ(off.getCapacity(), 0);

    InMemoryTileCache negative(-5);
    putTile(negative, absent, 5);
    EXPECT_FALSE(negative.containsKey(absent));

    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs;
    for (int i = 0; i < 4; ++i) {
        jobs.push_back(job(i, 2, 8));
        putTile(cache, jobs.back(), 100 + i);
    }
    cache.clear();
    for (const auto& j : jobs)
        EXPECT_FALSE(cache.containsKey(j));
    // Clearing returns all four bitmaps to the pool, giving five spares for capacity 4.
    EXPECT_EQ(cache.getSpareBitmapCount(), 5u);
    putTile(cache, jobs[0], 7);
    EXPECT_EQ(valueOf(cache, jobs[0]), 7u);

    // After destroy, puts are no longer stored.
    cache.destroy();
    EXPECT_FALSE(cache.containsKey(jobs[0]));
    putTile(cache, jobs[1], 8);
    EXPECT_FALSE(cache.containsKey(jobs[1]));
}

TEST_F(InMemoryTileCacheTest, JobsWhoseHashCodesCollideStayTwoEntries)
{
    // Tiles (x, y) and (x + 1, y - 31) of one zoom level share a hash code.
    auto first = job(100, 200, 14);
    auto second = job(101, 169, 14);
    ASSERT_EQ(first->hashCode, second->hashCode);
    InMemoryTileCache cache(10);
    putTile(cache, first, 1);
    putTile(cache, second, 2);
    EXPECT_EQ(cache.getEntryCount(), 2u);
    EXPECT_EQ(valueOf(cache, first), 1u);
    EXPECT_EQ(valueOf(cache, second), 2u);
}

TEST_F(InMemoryTileCacheTest, TwoJobsForTheSameTileThatDifferOnlyInTextScaleOrThemeAreDifferentEntries)
{
    // The theme path and the text scale are both part of the key, even where the hash code cannot
    // separate them.
    auto plain = job(8, 9, 10, "/themes/a.xml", 1.0f);
    auto largerText = job(8, 9, 10, "/themes/a.xml", 1.5f);
    auto otherTheme = job(8, 9, 10, "/themes/b.xml", 1.0f);
    // The text scale is lost in the hash code's single-precision sum.
    ASSERT_EQ(plain->hashCode, largerText->hashCode);
    InMemoryTileCache cache(10);
    putTile(cache, plain, 1);
    EXPECT_FALSE(cache.containsKey(largerText));
    EXPECT_FALSE(cache.containsKey(otherTheme));
    putTile(cache, largerText, 2);
    putTile(cache, otherTheme, 3);
    EXPECT_EQ(cache.getEntryCount(), 3u);
    EXPECT_EQ(valueOf(cache, plain), 1u);
    EXPECT_EQ(valueOf(cache, largerText), 2u);
    EXPECT_EQ(valueOf(cache, otherTheme), 3u);
}

TEST_F(InMemoryTileCacheTest, TenThousandPutsUseOnlyThePooledBitmaps)
{
    // Small tiles keep the copying cheap under the sanitizers; the pool works alike.
    MapCore::MapSettings::setScaleFactor(0.0625f);
    InMemoryTileCache cache(100);
    auto tile = tileBitmap(16, 0);
    std::set<const unsigned char*> pixelBuffers;
    for (int i = 0; i < 10000; ++i) {
        // There are 10000 distinct jobs (5000 columns on each of two rows), so every put after the
        // 100th evicts. The set of pixel buffers shows that no bitmap outside the pool is ever
        // used.
        auto j = job(i % 5000, i / 5000, 16);
        cache.put(j, *tile);
        auto stored = cache.get(j);
        ASSERT_NE(stored, nullptr) << "put " << i;
        pixelBuffers.insert(stored->getPixels());
    }
    EXPECT_EQ(cache.getEntryCount(), 100u);
    EXPECT_EQ(cache.getSpareBitmapCount(), 1u);
    EXPECT_EQ(pixelBuffers.size(), 101u) << "every tile must land in one of the 101 pooled bitmaps";
}

TEST_F(InMemoryTileCacheTest, AHeldBitmapIsNotOverwrittenAfterItsEntryIsEvicted)
{
    // Capacity 1 gives a pool of two bitmaps, so the third put reuses a's pooled bitmap.
    InMemoryTileCache cache(1);
    auto a = job(1, 0, 5);
    putTile(cache, a, 0xAAAAAAAA);
    auto held = cache.get(a);
    ASSERT_NE(held, nullptr);
    putTile(cache, job(2, 0, 5), 0xBBBBBBBB); // evicts a: its bitmap returns to the pool
    putTile(cache, job(3, 0, 5), 0xCCCCCCCC); // takes the spare, which is a's bitmap
    // The held result must keep a's pixels even though its pooled bitmap now holds the third tile.
    EXPECT_EQ(uniformValue(*held), 0xAAAAAAAAu);
    EXPECT_EQ(cache.getEntryCount() + cache.getSpareBitmapCount(), 2u);
}

TEST_F(InMemoryTileCacheTest, TilesOfAnotherSizeAreNotStored)
{
    for (float factor : { 1.1f, 0.3f, 2.0f }) {
        MapCore::MapSettings::setScaleFactor(factor);
        const int size = MapCore::MapSettings::getTileSizeScaledInt();
        InMemoryTileCache cache(2);
        auto wrong = job(1, 1, 3);
        cache.put(wrong, *tileBitmap(256, 1));
        // This bitmap has the right size, but a third argument of 3 where tiles elsewhere use 4,
        // and it is refused as well.
        cache.put(wrong, *std::make_shared<MapGenerator::AGGBitmap>(size, size, 3));
        EXPECT_FALSE(cache.containsKey(wrong)) << "scale factor " << factor;

        auto right = job(2, 1, 3);
        cache.put(right, *tileBitmap(size, 9));
        auto stored = cache.get(right);
        ASSERT_NE(stored, nullptr) << "scale factor " << factor;
        EXPECT_EQ(stored->getWidth(), size);
        EXPECT_EQ(uniformValue(*stored), 9u);
    }
}

TEST_F(InMemoryTileCacheTest, ConcurrentPutsAndGetsKeepTheCacheConsistent)
{
    MapCore::MapSettings::setScaleFactor(0.0625f);
    // There are 20 entries and 60 columns across four threads, so puts evict constantly and
    // threads share columns. For example, thread 1 at i = 9 uses column (63 + 1) % 60 = 4.
    InMemoryTileCache cache(20);
    std::atomic<int> wrongTiles { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto bitmap = tileBitmap(16, 0);
            for (int i = 0; i < 300; ++i) {
                const int x = (i * 7 + t) % 60;
                // Each thread refills its own bitmap, and only its first pixel carries the column.
                auto j = job(x, 1, 12);
                // Every tile's pixels hold its column + 1, whichever thread put it.
                reinterpret_cast<uint32_t*>(bitmap->getPixels())[0] = uint32_t(x + 1);
                cache.put(j, *bitmap);
                // Another thread may evict the entry between put and get, so only a tile that is
                // present gets checked.
                if (auto stored = cache.get(j)) {
                    if (reinterpret_cast<const uint32_t*>(stored->getPixels())[0] != uint32_t(x + 1))
                        ++wrongTiles;
                }
                (void)cache.containsKey(job((x + 30) % 60, 1, 12));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongTiles.load(), 0);
    EXPECT_EQ(cache.getEntryCount(), 20u);
    // After all the threads finish, the pool invariant of capacity + 1 bitmaps still holds.
    EXPECT_EQ(cache.getEntryCount() + cache.getSpareBitmapCount(), 21u);
}
