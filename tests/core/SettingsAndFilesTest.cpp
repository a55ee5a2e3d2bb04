#include "core/FileSystemUtils.h"
#include "core/MapSettings.h"
#include "core/SimpleCFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using MapCore::MapSettings;

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

TEST(MapSettingsTest, CreatedOnFirstUseWithDefaults)
{
    delete MapSettings::m_Settings;
    ASSERT_EQ(MapSettings::m_Settings, nullptr);
    EXPECT_EQ(MapSettings::getUserScaleFactor(), 1.0f);
    EXPECT_EQ(MapSettings::m_Settings, nullptr) << "the user scale factor does not create the instance";
    EXPECT_EQ(MapSettings::getTileSizeScaled(), 256.0f);
    MapSettings* s = MapSettings::m_Settings;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->diskCacheCapacity, 200);
    EXPECT_EQ(s->memoryCacheCapacity, 100);
    // Tile servers refuse browser-like agents: the default names this application and its
    // version.
    EXPECT_EQ(s->userAgent, "TessalineMap/" + std::string(TESSALINE_PROJECT_VERSION));
    EXPECT_TRUE(s->useMetricUnits);
    EXPECT_FALSE(s->persistentMapCache);
    EXPECT_FALSE(s->useUnifont);
    EXPECT_TRUE(s->scaleThemeBitmaps);
    EXPECT_EQ(s->startPosition, nullptr);
    EXPECT_EQ(MapSettings::getDPScaleFactor(), 1.0f);
}

TEST(MapSettingsTest, ScaleFactorSetsTheScaledTileSize)
{
    for (float factor : { 2.0f, 1.5f, 0.75f, 0.0f }) {
        MapSettings::setScaleFactor(factor);
        EXPECT_EQ(MapSettings::getScaleFactor(), factor);
        EXPECT_EQ(MapSettings::getTileSizeScaled(), 256.0f * factor);
        EXPECT_EQ(MapSettings::getUserScaleFactor(), 1.0f);
    }
    MapSettings::setScaleFactor(1.0f);
}

TEST(MapSettingsTest, IntegerTileSizeTruncatesAndStaysAtLeastOnePixel)
{
    const struct {
        float factor;
        int expected;
    } cases[] = { { 1.0f, 256 }, { 1.1f, 281 }, { 0.3f, 76 }, { 2.0f, 512 }, { 0.001f, 1 }, { 0.0f, 1 },
                  { -1.0f, 1 }, { NAN, 1 }, { 1e30f, 1 << 16 } };
    for (const auto& c : cases) {
        MapSettings::setScaleFactor(c.factor);
        EXPECT_EQ(MapSettings::getTileSizeScaledInt(), c.expected) << "scale factor " << c.factor;
    }
    MapSettings::setScaleFactor(1.0f);
}

TEST(MapSettingsTest, LoadDefaultsKeepsPathsAndPosition)
{
    MapSettings* s = MapSettings::getInstance();
    s->renderThemeFile = "/themes/a.xml";
    s->renderThemeDirectory = "/themes/";
    s->startPosition = std::make_shared<MapCore::MapPosition>(MapCore::GeoPoint(47, 9), 12);
    s->persistentMapCache = true;
    MapSettings::setScaleFactor(2.0f);
    s->loadDefaultSettings();
    EXPECT_EQ(s->renderThemeFile, "/themes/a.xml");
    EXPECT_EQ(s->renderThemeDirectory, "/themes/");
    ASSERT_NE(s->startPosition, nullptr);
    EXPECT_EQ(s->startPosition->zoomLevel, 12);
    EXPECT_FALSE(s->persistentMapCache);
    EXPECT_EQ(MapSettings::getTileSizeScaled(), 256.0f);
    s->startPosition.reset();
    s->renderThemeFile.clear();
    s->renderThemeDirectory.clear();
}

TEST(SimpleCFileTest, ReadsSeeksAndFailsCleanly)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("data.bin");
    ASSERT_TRUE(TestSupport::writeFile(path, "0123456789"));

    SimpleCFile file;
    ASSERT_TRUE(file.openFile(path, "rb"));
    EXPECT_EQ(file.getFileSize(), 10);
    EXPECT_EQ(file.getFilename(), path);

    unsigned char buffer[16] = {};
    EXPECT_EQ(file.readData(buffer, 3, 4), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "456");
    EXPECT_EQ(file.readData(buffer, 2, -1), 2) << "position -1 reads on";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "78");
    EXPECT_EQ(file.readData(buffer, 8, 6), 4) << "a read past the end is short";
    EXPECT_EQ(file.readData(buffer, 8, 1000), 0) << "a seek beyond the end reads nothing";
    EXPECT_FALSE(file.setFilePosition(-5));

    file.closeFile();
    file.closeFile();
    EXPECT_EQ(file.readData(buffer, 4, 0), 0) << "a closed file reads nothing";
    EXPECT_FALSE(file.setFilePosition(0));

    SimpleCFile missing;
    EXPECT_FALSE(missing.openFile(dir.file("missing.map"), "rb"));
    EXPECT_EQ(missing.getFilename(), dir.file("missing.map"));
    EXPECT_EQ(missing.getFileSize(), -1);
    EXPECT_EQ(missing.readData(buffer, 4, 0), 0);
}

TEST(FileSystemUtilsTest, MkpathCreatesEveryLevel)
{
    TestSupport::TempDir dir;
    FileSystemUtils fs;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(fs.mkpath("x\\y\\z", 0755), 0);
    EXPECT_TRUE(isDirectory(dir.file("x/y/z")));
    EXPECT_EQ(fs.mkpath(dir.file("a/b/"), 0755), 0);
    EXPECT_TRUE(isDirectory(dir.file("a/b")));
    EXPECT_EQ(fs.mkpath(dir.file("a/b"), 0755), 0) << "existing directories are success";
    EXPECT_EQ(fs.mkpath("", 0755), 0);

    ASSERT_TRUE(TestSupport::writeFile(dir.file("a/file"), "x"));
    EXPECT_EQ(fs.mkpath(dir.file("a/file/sub"), 0755), -1) << "a file in the path stops the walk";
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(FileSystemUtilsTest, RemoveDirectoryStaysInsideTheTree)
{
    TestSupport::TempDir dir;
    FileSystemUtils fs;
    const std::string tree = dir.file("tree");
    const std::string outside = dir.file("outside");
    ASSERT_EQ(fs.mkpath(tree + "/a/b", 0755), 0);
    ASSERT_EQ(fs.mkpath(outside, 0755), 0);
    ASSERT_TRUE(TestSupport::writeFile(tree + "/a/b/tile.tile", "png"));
    ASSERT_TRUE(TestSupport::writeFile(tree + "/top", "x"));
    ASSERT_TRUE(TestSupport::writeFile(outside + "/keep", "precious"));
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/a/link").c_str()), 0);

    EXPECT_EQ(fs.remove_directory(tree.c_str()), 0);
    EXPECT_FALSE(exists(tree));
    EXPECT_TRUE(isDirectory(outside));
    EXPECT_EQ(TestSupport::readFile(outside + "/keep"), "precious");

    EXPECT_EQ(fs.remove_directory(dir.file("missing").c_str()), -1);
    EXPECT_EQ(fs.remove_directory(nullptr), -1);
}
