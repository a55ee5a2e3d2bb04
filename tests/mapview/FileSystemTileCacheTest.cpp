#include "mapview/FileSystemTileCache.h"

#include "graphics/AGGBitmap.h"
#include "graphics/ImageFormatInterface.h"
#include "mapview/InMemoryTileCache.h"
#include "tests/mapview/DiskCacheFixture.h"
#include "tests/mapview/WrappedCodecs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using MapGenerator::FileSystemTileCache;
using MapGenerator::MapGeneratorJob;
using TileJobs::job;
using TileJobs::sourceJob;

namespace {

class FileSystemTileCacheTest : public DiskCacheFixture { };

} // namespace

TEST_F(FileSystemTileCacheTest, FullCacheDeletesTheFileOfTheTilePutFirst)
{
    FileSystemTileCache cache(200, 12345);
    EXPECT_EQ(cache.getDirectoryPath(), mapFolder(12345));
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs;
    for (int i = 0; i < 201; ++i) {
        jobs.push_back(job(8800 + i, 5370, 14));
        putTile(cache, jobs.back(), opaque(i));
    }
    EXPECT_EQ(cache.getEntryCount(), 200u);
    EXPECT_FALSE(exists(tileFile(12345, 8800, 5370, 14)));
    EXPECT_FALSE(cache.containsKey(jobs[0]));
    EXPECT_EQ(cache.get(jobs[0]), nullptr);
    EXPECT_TRUE(exists(tileFile(12345, 8801, 5370, 14)));
    EXPECT_TRUE(exists(tileFile(12345, 9000, 5370, 14)));
    EXPECT_TRUE(cache.containsKey(jobs[200]));
    EXPECT_EQ(valueOf(cache, jobs[200]), opaque(200));
    EXPECT_EQ(valueOf(cache, jobs[1]), opaque(1));
}

TEST_F(FileSystemTileCacheTest, RestartRestoresTheIndexAndEvictsByAscendingHashCode)
{
    // Put in an order that is not the order of their hash codes.
    const long long columns[] = { 40, 10, 30, 0, 20 };
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs;
    {
        FileSystemTileCache first(5, -42);
        EXPECT_EQ(first.getDirectoryPath(), cacheRoot() + "-42");
        first.setPersistent(true);
        for (long long x : columns) {
            jobs.push_back(job(x, 7, 9));
            putTile(first, jobs.back(), opaque(uint32_t(x + 1)));
        }
        first.destroy();
    }
    ASSERT_TRUE(exists(mapFolder(-42) + "/cache.ser"));

    FileSystemTileCache second(5, -42);
    EXPECT_EQ(second.getEntryCount(), 5u);
    // Fresh job objects, as the next run makes them, find the restored tiles.
    for (long long x : columns)
        EXPECT_EQ(valueOf(second, job(x, 7, 9)), opaque(uint32_t(x + 1))) << "column " << x;

    auto byHash = jobs;
    std::sort(
        byHash.begin(), byHash.end(), [](const auto& a, const auto& b) { return a->hashCode < b->hashCode; });
    for (int i = 0; i < 2; ++i)
        putTile(second, job(100 + i, 7, 9), opaque(7));
    for (size_t i = 0; i < byHash.size(); ++i) {
        const bool evicted = i < 2;
        EXPECT_EQ(exists(tileFile(-42, byHash[i]->tile->tileX, 7, 9)), !evicted) << "hash rank " << i;
        EXPECT_EQ(second.containsKey(byHash[i]), !evicted) << "hash rank " << i;
    }
}

TEST_F(FileSystemTileCacheTest, ThePersistentCacheSettingDecidesWhetherTilesReachTheDisk)
{
    auto a = job(1, 2, 3);
    {
        settings()->persistentMapCache = false;
        FileSystemTileCache cache(10, 7);
        putTile(cache, a, opaque(1));
        EXPECT_FALSE(cache.containsKey(a));
        EXPECT_EQ(cache.get(a), nullptr);
        EXPECT_FALSE(exists(tileFile(7, 1, 2, 3)));
        cache.destroy();
    }
    {
        // Written while the setting was on, then switched off during the run.
        settings()->persistentMapCache = true;
        FileSystemTileCache cache(10, 7);
        cache.setPersistent(true);
        putTile(cache, a, opaque(1));
        ASSERT_TRUE(exists(tileFile(7, 1, 2, 3)));
        settings()->persistentMapCache = false;
        cache.setPersistent(false);
        EXPECT_FALSE(cache.isPersistent());
        cache.destroy();
        EXPECT_FALSE(exists(tileFile(7, 1, 2, 3)));
        EXPECT_FALSE(exists(mapFolder(7)));
    }
}

TEST_F(FileSystemTileCacheTest, AnIndexThatCannotBeWrittenDeletesTheTilesAtDestroy)
{
    FileSystemTileCache cache(10, 8);
    cache.setPersistent(true);
    putTile(cache, job(1, 1, 1), opaque(1));
    // A folder where "cache.ser" should go: the index cannot be written.
    ASSERT_EQ(::mkdir((mapFolder(8) + "/cache.ser").c_str(), 0777), 0);
    cache.destroy();
    EXPECT_FALSE(exists(tileFile(8, 1, 1, 1)));
    EXPECT_FALSE(exists(mapFolder(8)));
}

TEST_F(FileSystemTileCacheTest, ACacheWithoutCapacityLeavesTheDiskAlone)
{
    for (int capacity : { 0, -1 }) {
        FileSystemTileCache cache(capacity, 9);
        auto a = job(1, 1, 1);
        putTile(cache, a, opaque(1));
        EXPECT_FALSE(cache.containsKey(a));
        EXPECT_EQ(cache.get(a), nullptr);
        EXPECT_EQ(cache.getCapacity(), 0);
        cache.destroy();
        EXPECT_FALSE(exists(mapFolder(9))) << "capacity " << capacity;
    }
    // Without a tile cache directory the cache is off rather than writing beside the
    // working directory.
    settings()->cacheDirectory.clear();
    FileSystemTileCache unconfigured(10, 9);
    EXPECT_EQ(unconfigured.getCapacity(), 0);
}

TEST_F(FileSystemTileCacheTest, TwoJobsForTheSameTileThatDifferOnlyInTextScaleOrThemeAreDifferentEntries)
{
    FileSystemTileCache cache(10, 11);
    auto themeA = job(5, 6, 7, "/themes/a.xml");
    auto themeB = job(5, 6, 7, "/themes/b.xml");
    auto themeC = job(5, 6, 7, "/themes/c.xml");
    auto largerText = job(5, 6, 7, "/themes/c.xml", 1.5f);
    ASSERT_NE(themeA->hashCode, themeB->hashCode);
    // The text scale is lost in the hash code's single-precision sum.
    ASSERT_EQ(themeC->hashCode, largerText->hashCode);

    putTile(cache, themeA, opaque(1));
    putTile(cache, themeB, opaque(2));
    // Switching back to theme a must render afresh, not show theme b's picture.
    EXPECT_FALSE(cache.containsKey(themeA));
    EXPECT_EQ(cache.get(themeA), nullptr);
    EXPECT_EQ(valueOf(cache, themeB), opaque(2));

    putTile(cache, themeC, opaque(3));
    EXPECT_FALSE(cache.containsKey(themeB));
    EXPECT_EQ(valueOf(cache, themeC), opaque(3));
    EXPECT_FALSE(cache.containsKey(largerText));

    // All variants share the tile's one file: the latest write's entry alone names it.
    putTile(cache, largerText, opaque(4));
    EXPECT_FALSE(cache.containsKey(themeC));
    EXPECT_EQ(valueOf(cache, largerText), opaque(4));
    EXPECT_EQ(cache.getEntryCount(), 1u);
}

// The tiles that both caches keep for a map file are the file's as it was: once another
// file is saved at its path (another size, or the same size at another time) neither cache,
// nor the disk cache after a restart, gives one of them for the new file, while the file
// left as it was finds its tiles again after a restart.
TEST_F(FileSystemTileCacheTest, TilesOfAMapFileSavedOverAreNotTakenForTheNewOne)
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        const char* content;
        fs::file_time_type::duration later;
        bool replaced;
    };
    const Case cases[] = {
        { "left as it was", nullptr, 0s, false },
        { "another size at the same time", "the new month's map", 0s, true },
        { "the same size, saved later", "new map", 1s, true },
    };
    int32_t mapId = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++mapId;
        const std::string path = outside("region.map");
        ASSERT_TRUE(TestSupport::writeFile(path, "old map"));
        const auto saved = fs::last_write_time(path);
        const auto oldJob = sourceJob(MapGeneratorJob::fileSourceId(path), 8800, 5370, 14);
        MapGenerator::InMemoryTileCache memory(8);
        memory.put(oldJob, *TileJobs::tileBitmap(TILE_SIZE, opaque(1)));
        {
            FileSystemTileCache disk(8, mapId);
            disk.setPersistent(true);
            putTile(disk, oldJob, opaque(1));
            disk.destroy();
        }

        if (c.replaced) {
            ASSERT_TRUE(TestSupport::writeFile(path, c.content));
            fs::last_write_time(path, saved + c.later);
        }
        const auto newJob = sourceJob(MapGeneratorJob::fileSourceId(path), 8800, 5370, 14);
        const uint32_t expected = c.replaced ? 0 : opaque(1);
        EXPECT_EQ(memory.containsKey(newJob), !c.replaced);
        auto fromMemory = memory.get(newJob);
        EXPECT_EQ(fromMemory ? TileJobs::uniformValue(*fromMemory) : 0, expected);
        FileSystemTileCache restarted(8, mapId);
        EXPECT_EQ(restarted.containsKey(newJob), !c.replaced);
        EXPECT_EQ(valueOf(restarted, newJob), expected);
    }
}

TEST_F(FileSystemTileCacheTest, ReadsThatFailDropTheirEntryOnly)
{
    FileSystemTileCache cache(10, 12);
    auto a = job(1, 1, 5);
    auto b = job(2, 1, 5);
    putTile(cache, a, opaque(1));
    putTile(cache, b, opaque(2));

    // Not indexed: nothing changes.
    EXPECT_EQ(cache.get(job(3, 1, 5)), nullptr);
    EXPECT_EQ(cache.getEntryCount(), 2u);

    // A file that no longer decodes drops its entry.
    ASSERT_TRUE(TestSupport::writeFile(tileFile(12, 1, 1, 5), "not a picture"));
    EXPECT_EQ(cache.get(a), nullptr);
    EXPECT_FALSE(cache.containsKey(a));
    // A deleted file, likewise.
    ASSERT_EQ(std::remove(tileFile(12, 2, 1, 5).c_str()), 0);
    EXPECT_EQ(cache.get(b), nullptr);
    EXPECT_EQ(cache.getEntryCount(), 0u);
}

TEST_F(FileSystemTileCacheTest, AHeldTileSurvivesTheNextRead)
{
    FileSystemTileCache cache(10, 13);
    auto a = job(1, 1, 5);
    auto b = job(2, 1, 5);
    putTile(cache, a, opaque(1));
    putTile(cache, b, opaque(2));
    auto held = cache.get(a);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(valueOf(cache, b), opaque(2));
    EXPECT_EQ(TileJobs::uniformValue(*held), opaque(1));
    EXPECT_EQ(held->getWidth(), TILE_SIZE);
}

TEST_F(FileSystemTileCacheTest, RepeatedWriteFailuresSwitchTheCacheOff)
{
    FileSystemTileCache cache(10, 14);
    auto a = job(1, 1, 5);
    putTile(cache, a, opaque(1));
    ASSERT_TRUE(cache.containsKey(a));
    // A file where the map's folder was: neither the folder nor a tile can be made.
    ASSERT_EQ(std::remove(tileFile(14, 1, 1, 5).c_str()), 0);
    ASSERT_EQ(::rmdir(mapFolder(14).c_str()), 0);
    ASSERT_TRUE(TestSupport::writeFile(mapFolder(14), "in the way"));
    for (int i = 0; i < FileSystemTileCache::MAX_FAILED_WRITES; ++i)
        putTile(cache, job(10 + i, 1, 5), opaque(2));
    EXPECT_EQ(cache.getCapacity(), 10) << "ten failures in a row are tolerated";
    putTile(cache, job(99, 1, 5), opaque(2));
    EXPECT_EQ(cache.getCapacity(), 0);
    // Off means off: the entry still indexed is not reported present.
    EXPECT_FALSE(cache.containsKey(a));
    EXPECT_EQ(cache.get(a), nullptr);
}

TEST_F(FileSystemTileCacheTest, SmallerCapacityEvictsTheLowestHashCodes)
{
    FileSystemTileCache cache(6, 15);
    std::vector<std::shared_ptr<MapGenerator::MapGeneratorJob>> jobs;
    for (long long x : { 50, 20, 40, 10, 30, 0 }) {
        jobs.push_back(job(x, 3, 8));
        putTile(cache, jobs.back(), opaque(uint32_t(x + 1)));
    }
    cache.setCapacity(4);
    EXPECT_EQ(cache.getCapacity(), 4);
    EXPECT_EQ(cache.getEntryCount(), 4u);
    std::sort(
        jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a->hashCode < b->hashCode; });
    for (size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(cache.containsKey(jobs[i]), i >= 2) << "hash rank " << i;
        EXPECT_EQ(exists(tileFile(15, jobs[i]->tile->tileX, 3, 8)), i >= 2) << "hash rank " << i;
    }

    cache.clear();
    EXPECT_EQ(cache.getEntryCount(), 0u);
    for (const auto& j : jobs)
        EXPECT_FALSE(exists(tileFile(15, j->tile->tileX, 3, 8)));
    EXPECT_TRUE(exists(mapFolder(15)));
}

// Links planted in a map's folder are never followed: writing a tile or the index where a
// link lies replaces the link and leaves the file it points to as it was, and a link is
// never read as a tile or as the index.
TEST_F(FileSystemTileCacheTest, LinksInTheMapFolderAreNeverFollowed)
{
    const int32_t mapId = 15;
    const std::string index = mapFolder(mapId) + "/cache.ser";
    const auto isLink = [](const std::string& path) {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    };
    // Moves a file out of the folder and leaves a link to it in its place.
    const auto replaceByLink = [this](const std::string& path, const char* name) {
        const std::string moved = outside(name);
        ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(moved.c_str(), path.c_str()), 0);
    };
    const std::string victim = outside("victim.txt");
    ASSERT_TRUE(TestSupport::writeFile(victim, "keep me"));
    auto a = job(1, 1, 5);
    auto b = job(2, 1, 5);
    auto c = job(3, 1, 5);
    {
        FileSystemTileCache cache(10, mapId);
        cache.setPersistent(true);
        ASSERT_EQ(::symlink(victim.c_str(), tileFile(mapId, 1, 1, 5).c_str()), 0);
        ASSERT_EQ(::symlink(victim.c_str(), index.c_str()), 0);
        putTile(cache, a, opaque(1));
        putTile(cache, b, opaque(2));
        putTile(cache, c, opaque(3));
        EXPECT_FALSE(isLink(tileFile(mapId, 1, 1, 5)));
        EXPECT_EQ(valueOf(cache, a), opaque(1));
        cache.destroy();
        EXPECT_FALSE(isLink(index));
    }
    EXPECT_EQ(TestSupport::readFile(victim), "keep me");

    // An indexed tile whose file becomes a link is not read, at a restart or later.
    replaceByLink(tileFile(mapId, 2, 1, 5), "b.tile");
    {
        FileSystemTileCache restarted(10, mapId);
        restarted.setPersistent(true);
        EXPECT_EQ(valueOf(restarted, a), opaque(1));
        EXPECT_FALSE(restarted.containsKey(b));
        replaceByLink(tileFile(mapId, 3, 1, 5), "c.tile");
        EXPECT_EQ(restarted.get(c), nullptr);
        EXPECT_FALSE(restarted.containsKey(c));
        restarted.destroy();
    }
    // An index behind a link is not read.
    replaceByLink(index, "cache.ser");
    FileSystemTileCache linkedIndex(10, mapId);
    EXPECT_EQ(linkedIndex.getEntryCount(), 0u);
}

namespace {

// The installed PNG codec, wrapped: while it encodes a tile it puts a link to another file in
// place of the file made beside the tile's path (every new file in the folder whose name
// begins with a dot), as someone else with access to the folder could.
class LinkSwappingCodec : public DelegatingCodec {
public:
    LinkSwappingCodec(std::shared_ptr<ImageFormatInterface> codec, std::string folder, std::string target)
        : DelegatingCodec(std::move(codec))
        , m_folder(std::move(folder))
        , m_target(std::move(target))
    {
    }

    bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
        const char* format) override
    {
        swapNewFiles();
        return m_codec->saveToFile(path, pixels, width, height, quality, format);
    }
    bool saveToMemory(unsigned char* pixels, int width, int height, int quality, const char* format,
        std::vector<unsigned char>& bytes) override
    {
        swapNewFiles();
        return m_codec->saveToMemory(pixels, width, height, quality, format, bytes);
    }

    int swapped() const { return m_swapped; }

private:
    void swapNewFiles() { m_swapped += TestSupport::swapHiddenFilesForLinks(m_folder, m_target); }

    std::string m_folder;
    std::string m_target;
    int m_swapped = 0;
};

} // namespace

// The tile goes into the file the cache made beside its path, through that file's own
// descriptor: a link put in that file's place while the tile is encoded is never written
// through, and is never read as the tile.
TEST_F(FileSystemTileCacheTest, ALinkSwappedInBeforeTheTileIsWrittenIsNotWrittenThrough)
{
    const int32_t mapId = 16;
    const std::string victim = outside("victim.txt");
    ASSERT_TRUE(TestSupport::writeFile(victim, "keep me"));
    FileSystemTileCache cache(10, mapId);
    const auto installed = MapGenerator::AGGBitmap::m_pngProcessor;
    ASSERT_TRUE(installed);
    auto swapping = std::make_shared<LinkSwappingCodec>(installed, mapFolder(mapId), victim);
    MapGenerator::AGGBitmap::m_pngProcessor = swapping;
    auto a = job(1, 1, 5);
    putTile(cache, a, opaque(1));
    MapGenerator::AGGBitmap::m_pngProcessor = installed;

    EXPECT_EQ(swapping->swapped(), 1);
    EXPECT_TRUE(TestSupport::readFile(victim) == "keep me") << "written through the link";
    EXPECT_EQ(cache.get(a), nullptr);
    EXPECT_FALSE(cache.containsKey(a));
    // The next tile is written as ever.
    putTile(cache, a, opaque(2));
    EXPECT_EQ(valueOf(cache, a), opaque(2));
    EXPECT_TRUE(TestSupport::readFile(victim) == "keep me") << "written through the link";
}
