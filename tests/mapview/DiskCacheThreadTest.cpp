// The disk cache shared by the tile worker and the redrawing threads: puts and gets at once
// never hand a thread another tile's picture, and a tile a thread still holds is not
// overwritten by another thread's read.

#include "mapview/FileSystemTileCache.h"

#include "tests/mapview/DiskCacheFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using MapGenerator::FileSystemTileCache;
using TileJobs::job;

namespace {

class DiskCacheThreadTest : public DiskCacheFixture { };

} // namespace

TEST_F(DiskCacheThreadTest, ConcurrentPutsAndGetsHandBackTheRightTiles)
{
    FileSystemTileCache cache(8, 31);
    std::atomic<int> wrongTiles { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const int x = (i * 5 + t) % 12;
                putTile(cache, job(x, 0, 9), opaque(uint32_t(x + 1)));
                // Held across the next read of this and the other threads.
                auto held = cache.get(job((x + 1) % 12, 0, 9));
                (void)cache.get(job(x, 0, 9));
                (void)cache.containsKey(job((x + 6) % 12, 0, 9));
                if (held && TileJobs::uniformValue(*held) != opaque(uint32_t((x + 1) % 12 + 1)))
                    ++wrongTiles;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongTiles.load(), 0);
    EXPECT_LE(cache.getEntryCount(), 8u);
    cache.destroy();
    EXPECT_FALSE(exists(mapFolder(31)));
}
