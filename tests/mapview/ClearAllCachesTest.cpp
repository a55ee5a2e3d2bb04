// Deleting the caches of all maps at once: only a folder inside the application's cache
// location, never anything a mistyped setting could point at.

#include "mapview/FileSystemTileCache.h"

#include "core/FileSystemUtils.h"
#include "tests/core/StorageTestEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using MapGenerator::FileSystemTileCache;

namespace {

// The application's Qt cache location. The first test requires it to lie inside the test's home
// folder.
std::string cacheLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
}

std::string home()
{
    return StorageTestEnvironment::homeFolder().toStdString();
}

// stat follows symbolic links, so a link to a folder counts as a directory.
bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TEST(ClearAllCachesTest, RefusesFoldersOutsideTheCacheLocation)
{
    ASSERT_FALSE(home().empty());
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    ASSERT_EQ(cacheLocation().rfind(home(), 0), 0u) << "the cache location must lie in the test's home";
    ASSERT_EQ(FileSystemUtils().mkpath(cacheLocation(), 0777), 0);
    TestSupport::TempDir elsewhere;
    const std::string homeSentinel = home() + "/sentinel.txt";
    const std::string cacheSentinel = cacheLocation() + "/sentinel.txt";
    const std::string elsewhereSentinel = elsewhere.file("maps/1/sentinel.tile");
    ASSERT_EQ(FileSystemUtils().mkpath(elsewhere.file("maps/1"), 0777), 0);
    ASSERT_TRUE(TestSupport::writeFile(homeSentinel, "keep"));
    ASSERT_TRUE(TestSupport::writeFile(cacheSentinel, "keep"));
    ASSERT_TRUE(TestSupport::writeFile(elsewhereSentinel, "keep"));
    // A link inside the cache location to a folder outside it.
    const std::string link = cacheLocation() + "/linked-maps";
    // This link lets the refusals check that a path through it, which names a folder outside the
    // cache location, is not followed.
    ASSERT_EQ(::symlink(elsewhere.file("maps").c_str(), link.c_str()), 0);

    // "/" is only asked about, never handed to the deletion, in case the check failed.
    for (const std::string& root : { std::string("/"), std::string("//"), std::string("/tmp/..") })
        EXPECT_EQ(FileSystemTileCache::cachedMapsFolderToDelete(root), "") << root;

    // The refused paths are the empty and relative ones, the home folder in three spellings, the
    // outside folder, the cache location itself, a path climbing out of it with "..", and the link
    // and a folder behind it. Each must return false, and the three sentinels then show that
    // nothing was deleted.
    const std::string refused[] = { "", home(), home() + "/", home() + "/.", elsewhere.file("maps"),
        elsewhere.file("maps/"), cacheLocation(), cacheLocation() + "/", cacheLocation() + "/maps/../..",
        link, link + "/1", "relative/maps/" };
    for (const std::string& path : refused)
        EXPECT_FALSE(FileSystemTileCache::deleteAllCachedMaps(path)) << "'" << path << "'";
    EXPECT_EQ(TestSupport::readFile(homeSentinel), "keep");
    EXPECT_EQ(TestSupport::readFile(cacheSentinel), "keep");
    EXPECT_EQ(TestSupport::readFile(elsewhereSentinel), "keep");
    ::unlink(link.c_str());
}

TEST(ClearAllCachesTest, EmptiesTheTileCacheDirectoryAndMakesItAgain)
{
    // The trailing slash is part of the path given to the deletion.
    const std::string maps = cacheLocation() + "/maps/";
    ASSERT_EQ(FileSystemUtils().mkpath(maps + "12345", 0777), 0);
    ASSERT_EQ(FileSystemUtils().mkpath(maps + "-42", 0777), 0);
    ASSERT_TRUE(TestSupport::writeFile(maps + "12345/1_2_3.tile", "tile"));
    ASSERT_TRUE(TestSupport::writeFile(maps + "-42/cache.ser", "index"));

    // Both map folders and their files go, hidden entries included, while the maps folder itself
    // is left in place and empty.
    EXPECT_TRUE(FileSystemTileCache::deleteAllCachedMaps(maps));
    EXPECT_TRUE(isDirectory(maps));
    EXPECT_TRUE(
        QDir(QString::fromStdString(maps)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // A folder that does not exist yet is made.
    EXPECT_TRUE(FileSystemTileCache::deleteAllCachedMaps(cacheLocation() + "/other-maps"));
    // The call returns true and leaves the new folder existing as a directory.
    EXPECT_TRUE(isDirectory(cacheLocation() + "/other-maps"));
}
