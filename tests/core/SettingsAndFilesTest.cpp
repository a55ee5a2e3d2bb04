#include "core/FileSystemUtils.h"
#include "core/MapSettings.h"
#include "core/SimpleCFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <vector>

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

unsigned permissions(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The names in the folder, hidden ones too, sorted.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

// A file made beside a target whose name takes up to the whole name limit has a name that
// fits too, cut where a character begins, so every writer that goes through it can save
// under such a name and leaves nothing else behind.
TEST(FileSystemUtilsTest, NamesBesideLongNamesFitTheNameLimit)
{
    TestSupport::TempDir dir;
    if (::pathconf(dir.path().c_str(), _PC_NAME_MAX) != NAME_MAX)
        GTEST_SKIP() << "the temporary folder's file system does not take names of NAME_MAX bytes";
    std::string umlauts;
    while (umlauts.size() + 2 < NAME_MAX)
        umlauts += "\xC3\xA4";
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        { "a short name", "map.png" },
        { "248 bytes", std::string(244, 'n') + ".gpx" },
        { "the limit", std::string(NAME_MAX - 4, 'n') + ".kml" },
        { "two-byte characters up to the limit", umlauts + "x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), size_t(NAME_MAX));
        const std::string path = dir.file(c.name);
        std::string temporary;
        const int fd = FileSystemUtils::createFileBeside(path, 0600, temporary);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const std::string name = temporary.substr(temporary.rfind('/') + 1);
        EXPECT_EQ(::unlink(temporary.c_str()), 0);
        EXPECT_LE(name.size(), size_t(NAME_MAX));
        // A dot, a start of the target's name that ends before a character, a dot and the
        // random letters.
        ASSERT_GT(name.size(), 8u);
        const std::string kept = name.substr(1, name.size() - 8);
        EXPECT_EQ(name[0], '.');
        EXPECT_EQ(name[name.size() - 7], '.');
        EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0) << name;
        EXPECT_TRUE(
            kept.size() == c.name.size() || (static_cast<unsigned char>(c.name[kept.size()]) & 0xC0) != 0x80)
            << "cut inside a character";
        if (c.name.size() + 8 <= size_t(NAME_MAX)) {
            EXPECT_EQ(kept, c.name) << "a name with room is kept whole";
        }

        ASSERT_TRUE(FileSystemUtils::replaceFile(path, FileSystemUtils::Replaced::OwnFile,
            [](int out) { return FileSystemUtils::writeAll(out, "replaced", 8); }));
        EXPECT_EQ(TestSupport::readFile(path), "replaced");
        const unsigned char saved[] = "saved";
        ASSERT_TRUE(FileSystemUtils::writeFile(path, saved, 5));
        EXPECT_EQ(TestSupport::readFile(path), "saved");
        EXPECT_EQ(listing(dir.path()), std::vector<std::string> { c.name });
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// A saved file takes the target's place only when it was written whole: a write past the
// file size limit (as on a full disk) leaves the old file byte for byte and nothing beside
// it. A replaced file keeps its permissions, a new one gets those of any new file; through
// a link the file it names is replaced and the link stays.
TEST(FileSystemUtilsTest, AFileIsReplacedOnlyByAWholeOne)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("old.png");
    const std::string old(64 << 10, 'o');
    ASSERT_TRUE(TestSupport::writeFile(path, old));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::vector<unsigned char> image(16 << 10, 'n');
    {
        TestSupport::FileSizeLimit limit(4 << 10);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(FileSystemUtils::writeFile(path, image.data(), image.size()));
    }
    EXPECT_TRUE(TestSupport::readFile(path) == old) << "the old file is not as it was";
    EXPECT_EQ(listing(dir.path()), std::vector<std::string> { "old.png" });

    ASSERT_TRUE(FileSystemUtils::writeFile(path, image.data(), image.size()));
    EXPECT_EQ(TestSupport::readFile(path), std::string(image.begin(), image.end()));
    EXPECT_EQ(permissions(path), 0640u);

    // A new file gets what open() gives any new file under the umask.
    const int reference = ::open(dir.file("reference").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(reference, 0);
    ::close(reference);
    ASSERT_TRUE(FileSystemUtils::writeFile(dir.file("new.png"), image.data(), 10));
    EXPECT_EQ(permissions(dir.file("new.png")), permissions(dir.file("reference")));

    ASSERT_EQ(::symlink("old.png", dir.file("link.png").c_str()), 0);
    ASSERT_TRUE(FileSystemUtils::writeFile(dir.file("link.png"), image.data(), 3));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.png")));
    EXPECT_EQ(TestSupport::readFile(path), "nnn");
    EXPECT_EQ(permissions(path), 0640u);
    EXPECT_EQ(
        listing(dir.path()), (std::vector<std::string> { "link.png", "new.png", "old.png", "reference" }));
}

// What each kind of replacement does with what lies at the path: a user's file is saved
// through a link, which stays, and keeps the permissions of the file it replaces; a file of
// the program's own replaces a link itself, leaving the file it names alone, and is private
// to the user. A writer that fails, or a replacement abandoned unfinished, leaves the old
// file as it was and nothing beside it.
TEST(FileSystemUtilsTest, EachKindOfReplacementTreatsLinksAndPermissionsAsItSays)
{
    using Replaced = FileSystemUtils::Replaced;
    enum class At { File, Link, Nothing };
    const struct {
        const char* name;
        Replaced kind;
        At at;
        bool linkStays;
        unsigned mode; // of the file that holds the new bytes; 0: what open() gives a new file
    } cases[] = {
        { "user file over a file", Replaced::UserFile, At::File, false, 0640 },
        { "user file through a link", Replaced::UserFile, At::Link, true, 0640 },
        { "new user file", Replaced::UserFile, At::Nothing, false, 0 },
        { "own file over a file", Replaced::OwnFile, At::File, false, 0600 },
        { "own file over a link", Replaced::OwnFile, At::Link, false, 0600 },
        { "new own file", Replaced::OwnFile, At::Nothing, false, 0600 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string path = dir.file("saved");
        const std::string linked = dir.file("linked");
        if (c.at != At::Nothing) {
            ASSERT_TRUE(TestSupport::writeFile(linked, "old"));
            ASSERT_EQ(::chmod(linked.c_str(), 0640), 0);
        }
        if (c.at == At::File) {
            ASSERT_EQ(::rename(linked.c_str(), path.c_str()), 0);
        }
        if (c.at == At::Link) {
            ASSERT_EQ(::symlink("linked", path.c_str()), 0);
        }
        const std::vector<std::string> before = listing(dir.path());

        // A writer that fails halfway, as on a full disk.
        EXPECT_FALSE(FileSystemUtils::replaceFile(path, c.kind, [](int fd) {
            FileSystemUtils::writeAll(fd, "half", 4);
            return false;
        }));
        {
            FileSystemUtils::Replacement abandoned(path, c.kind);
            ASSERT_GE(abandoned.descriptor(), 0);
            ASSERT_TRUE(FileSystemUtils::writeAll(abandoned.descriptor(), "abandoned", 9));
        }
        EXPECT_EQ(listing(dir.path()), before) << "something left beside the target";
        if (c.at != At::Nothing) {
            EXPECT_EQ(TestSupport::readFile(path), "old");
        }

        ASSERT_TRUE(FileSystemUtils::replaceFile(
            path, c.kind, [](int fd) { return FileSystemUtils::writeAll(fd, "new", 3); }));
        EXPECT_EQ(TestSupport::readFile(path), "new");
        EXPECT_EQ(std::filesystem::is_symlink(path), c.linkStays);
        if (c.at == At::Link) {
            EXPECT_EQ(TestSupport::readFile(linked), c.linkStays ? "new" : "old");
        }
        if (c.mode != 0) {
            EXPECT_EQ(permissions(path), c.mode);
        } else {
            const int reference = ::open(dir.file("reference").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ASSERT_GE(reference, 0);
            ::close(reference);
            EXPECT_EQ(permissions(path), permissions(dir.file("reference")));
        }
    }
}

// A user's file without any write bit is not replaced, also when the program runs as root,
// who may write anything: directly, through a link, by writeFile and by a Replacement, which
// makes no new file. With one write bit, for anyone, it is replaced and keeps its mode. A
// link that names nothing becomes the new regular file; a file with a second hard link is
// replaced under the name saved to, the other name keeping the old contents.
TEST(FileSystemUtilsTest, AUserFileWithoutAWriteBitIsNotReplaced)
{
    using Replaced = FileSystemUtils::Replaced;
    const auto writeNew = [](int fd) { return FileSystemUtils::writeAll(fd, "new", 3); };
    for (const unsigned mode : { 0444u, 0400u, 0555u, 0000u }) {
        SCOPED_TRACE(mode);
        TestSupport::TempDir dir;
        const std::string path = dir.file("kept.gpx");
        ASSERT_TRUE(TestSupport::writeFile(path, "old"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::symlink("kept.gpx", dir.file("link.gpx").c_str()), 0);
        const std::vector<std::string> before = listing(dir.path());

        EXPECT_TRUE(FileSystemUtils::isWriteProtected(path));
        EXPECT_TRUE(FileSystemUtils::isWriteProtected(dir.file("link.gpx")));
        EXPECT_FALSE(FileSystemUtils::replaceFile(path, Replaced::UserFile, writeNew));
        EXPECT_FALSE(FileSystemUtils::replaceFile(dir.file("link.gpx"), Replaced::UserFile, writeNew));
        EXPECT_FALSE(FileSystemUtils::writeFile(path, reinterpret_cast<const unsigned char*>("new"), 3));
        {
            FileSystemUtils::Replacement replacement(path, Replaced::UserFile);
            EXPECT_EQ(replacement.descriptor(), -1);
            EXPECT_TRUE(replacement.writeProtected());
        }
        EXPECT_EQ(listing(dir.path()), before) << "nothing made beside it";
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        EXPECT_EQ(TestSupport::readFile(path), "old");
        EXPECT_EQ(permissions(path), 0644u);
    }
    for (const unsigned mode : { 0644u, 0464u, 0446u, 0200u }) {
        SCOPED_TRACE(mode);
        TestSupport::TempDir dir;
        const std::string path = dir.file("open.gpx");
        ASSERT_TRUE(TestSupport::writeFile(path, "old"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_FALSE(FileSystemUtils::isWriteProtected(path));
        FileSystemUtils::Replacement replacement(path, Replaced::UserFile);
        EXPECT_FALSE(replacement.writeProtected());
        ASSERT_GE(replacement.descriptor(), 0);
        ASSERT_TRUE(FileSystemUtils::writeAll(replacement.descriptor(), "new", 3));
        ASSERT_TRUE(replacement.finish(true));
        ASSERT_EQ(::chmod(path.c_str(), mode | 0400), 0);
        EXPECT_EQ(TestSupport::readFile(path), "new");
    }
    // Only a user's files: the program's own are replaced whatever their mode.
    {
        TestSupport::TempDir dir;
        const std::string path = dir.file("index");
        ASSERT_TRUE(TestSupport::writeFile(path, "old"));
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        EXPECT_TRUE(FileSystemUtils::replaceFile(path, Replaced::OwnFile, writeNew));
        EXPECT_EQ(TestSupport::readFile(path), "new");
    }

    TestSupport::TempDir dir;
    ASSERT_EQ(::symlink("missing/target.gpx", dir.file("dangling.gpx").c_str()), 0);
    ASSERT_TRUE(FileSystemUtils::replaceFile(dir.file("dangling.gpx"), Replaced::UserFile, writeNew));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("dangling.gpx")));
    EXPECT_EQ(TestSupport::readFile(dir.file("dangling.gpx")), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    ASSERT_TRUE(TestSupport::writeFile(dir.file("first.gpx"), "old"));
    ASSERT_EQ(::link(dir.file("first.gpx").c_str(), dir.file("second.gpx").c_str()), 0);
    ASSERT_TRUE(FileSystemUtils::replaceFile(dir.file("first.gpx"), Replaced::UserFile, writeNew));
    EXPECT_EQ(TestSupport::readFile(dir.file("first.gpx")), "new");
    EXPECT_EQ(TestSupport::readFile(dir.file("second.gpx")), "old");
}
