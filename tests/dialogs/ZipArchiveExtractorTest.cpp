// The ZIP extractor over archives written by the tests: folders and files land below the
// target folder, hostile names, links and sizes refuse the archive before anything is
// written, and damaged or truncated archives fail without harm.

#include "dialogs/ZipArchiveExtractor.h"

#include "tests/dialogs/FolderSnapshot.h"
#include "tests/dialogs/ZipFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

using ZipFixtures::Entry;

namespace {

// Shorthand for converting the test's std::string paths into QString.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// "<missing>" sets a missing file apart from an empty one, because empty.txt must read as "".
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A target folder "cache/styles" inside a temporary root that holds sentinel files.
class ZipArchiveExtractorTest : public ::testing::Test {
protected:
    // Sentinel files sit one and two levels above the target folder, so any write that escapes
    // through "../" changes the snapshot taken by outside().
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(q(root.file("cache/styles"))));
        ASSERT_TRUE(TestSupport::writeFile(root.file("sentinel.xml"), "outer"));
        ASSERT_TRUE(TestSupport::writeFile(root.file("cache/sentinel.xml"), "cache"));
    }

    std::string styles() const { return root.file("cache/styles"); }
    // Archives are written into root, outside the target folder, which means they appear in
    // outside(); a test that compares snapshots removes its archive first.
    std::string archive(const std::vector<Entry>& entries, const char* name = "test.zip")
    {
        const std::string path = root.file(name);
        EXPECT_TRUE(ZipFixtures::writeZip(path, entries));
        return path;
    }
    // Everything outside the styles folder.
    QMap<QString, QByteArray> outside() const
    {
        // Snapshots the whole temporary root except the styles folder, so it holds the sentinels
        // plus any stray file written outside the target.
        return FolderSnapshot::take(q(root.path()), { q(styles()) });
    }
    // Strips the styles prefix and its slash, so ".../cache/styles/theme/theme.xml" becomes
    // "theme/theme.xml"; the map's keys come sorted, which is why the expected lists are written
    // in sorted order.
    QStringList unpacked() const
    {
        QStringList paths;
        for (const QString& path : FolderSnapshot::take(q(styles())).keys())
            paths.append(path.mid(int(styles().size()) + 1));
        return paths;
    }

    TestSupport::TempDir root;
};

} // namespace

TEST_F(ZipArchiveExtractorTest, UnpacksFoldersAndFilesCreatingTheFoldersFilesNeed)
{
    const std::string path = archive({ ZipFixtures::folder("theme/"), ZipFixtures::folder("theme/symbols/"),
        ZipFixtures::file("theme/theme.xml", "<rendertheme/>"),
        ZipFixtures::file("theme/symbols/a.png", "png a"),
        // No folder entry for "loose/" or "deep/er/": they are made.
        ZipFixtures::file("loose/other.xml", "other"),
        ZipFixtures::file("deep/er/b..png", "dots inside a name are harmless"),
        ZipFixtures::file("top.xml", "top"), ZipFixtures::file("empty.txt", "") });
    ASSERT_TRUE(ZipArchiveExtractor::extractArchiveToDirectory(path, styles(), false));
    // The folders made implicitly, "deep", "deep/er" and "loose", are listed next to the folders
    // the archive declares.
    EXPECT_EQ(unpacked(),
        (QStringList { "deep", "deep/er", "deep/er/b..png", "empty.txt", "loose", "loose/other.xml", "theme",
            "theme/symbols", "theme/symbols/a.png", "theme/theme.xml", "top.xml" }));
    EXPECT_EQ(contentOf(q(styles() + "/theme/theme.xml")), "<rendertheme/>");
    EXPECT_EQ(contentOf(q(styles() + "/loose/other.xml")), "other");
    EXPECT_EQ(contentOf(q(styles() + "/empty.txt")), "");

    // Unpacking again replaces the files with the archive's.
    ASSERT_TRUE(TestSupport::writeFile(styles() + "/top.xml", "edited by hand"));
    // The same archive again, now with a trailing slash on the target, must succeed and overwrite
    // the hand-edited file.
    ASSERT_TRUE(ZipArchiveExtractor::extractArchiveToDirectory(path, styles() + "/", false));
    EXPECT_EQ(contentOf(q(styles() + "/top.xml")), "top");

    // A target folder that does not exist yet is made, with its parents.
    ASSERT_TRUE(ZipArchiveExtractor::extractArchiveToDirectory(path, root.file("new/one"), false));
    EXPECT_EQ(contentOf(q(root.file("new/one/theme/symbols/a.png"))), "png a");
}

TEST_F(ZipArchiveExtractorTest, SkipFlagLeavesOutMacFoldersAndHiddenFiles)
{
    const std::string path = archive({ ZipFixtures::folder("_MACOSX/"),
        ZipFixtures::file("_MACOSX/._theme.xml", "fork"), ZipFixtures::file(".hidden", "dot"),
        ZipFixtures::folder(".config/"), ZipFixtures::file("theme.xml", "theme") });
    // With the skip flag set, "_MACOSX" and its content and the file ".hidden" are left out, but
    // the folder ".config" is kept.
    ASSERT_TRUE(ZipArchiveExtractor::extractArchiveToDirectory(path, styles(), true));
    EXPECT_EQ(unpacked(), (QStringList { ".config", "theme.xml" }))
        << "folders beginning with \".\" are kept";

    // Removes the styles folder itself, so the second run without skipping lists only what it
    // writes.
    QDir(q(styles())).removeRecursively();
    ASSERT_TRUE(ZipArchiveExtractor::extractArchiveToDirectory(path, styles(), false));
    EXPECT_EQ(
        unpacked(), (QStringList { ".config", ".hidden", "_MACOSX", "_MACOSX/._theme.xml", "theme.xml" }));
}

TEST_F(ZipArchiveExtractorTest, EmptyArchiveUnpacksNothingAndSucceeds)
{
    ASSERT_TRUE(ZipArchiveExtractor::extractArchiveToDirectory(archive({}), styles(), false));
    EXPECT_TRUE(unpacked().isEmpty());
}

TEST_F(ZipArchiveExtractorTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    // The process id makes the name unique between concurrent runs; the path is checked after
    // every case to make sure nothing was written there.
    const std::string absolute = "/tmp/tessaline-evil-" + std::to_string(::getpid()) + ".xml";
    Entry link { "theme/link", "/tmp", Entry::Kind::SymbolicLink, std::nullopt };
    Entry linkToFile { "theme/evil.xml", "../../sentinel.xml", Entry::Kind::SymbolicLink, std::nullopt };
    // One MiB of zero bytes compresses to very little while the entry declares 2^30 bytes, so only
    // the declared size can trigger the refusal.
    Entry bomb { "theme/bomb.png", std::string(1 << 20, '\0'), Entry::Kind::File, uint64_t(1) << 30 };
    // Each of the five entries declares one byte less than MAX_ENTRY_BYTES and passes the
    // per-entry limit alone; it is their total that the case expects to be refused.
    std::vector<Entry> manyLargeEntries;
    for (int i = 0; i < 5; ++i)
        manyLargeEntries.push_back({ "theme/big" + std::to_string(i), "small", Entry::Kind::File,
            ZipArchiveExtractor::MAX_ENTRY_BYTES - 1 });

    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    const std::vector<Case> cases = {
        { "parent folder", { ZipFixtures::file("../evil.xml", "x") } },
        { "parent folder after a folder", { ZipFixtures::file("theme/../../evil.xml", "x") } },
        { "parent folders up to /tmp",
            { ZipFixtures::file("../../../../../../../../../../../.." + absolute, "x") } },
        { "absolute name", { ZipFixtures::file(absolute, "x") } },
        { "backslash", { ZipFixtures::file("..\\evil.xml", "x") } },
        { "drive letter", { ZipFixtures::file("C:evil.xml", "x") } },
        { "drive letter with a root", { ZipFixtures::file("c:/evil.xml", "x") } },
        { "folder entry outside", { ZipFixtures::folder("../outside/") } },
        { "link to a folder outside, then a file through it",
            { link, ZipFixtures::file("theme/link/evil.xml", "x") } },
        { "link to a file outside", { linkToFile } },
        { "1 GB declared in a small archive", { bomb } },
        { "entries that add up beyond the archive limit", manyLargeEntries },
    };
    const QMap<QString, QByteArray> before = outside();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with harmless entries, so a refusal only counts if it comes before any
        // of them has been written.
        std::vector<Entry> entries
            = { ZipFixtures::folder("theme/"), ZipFixtures::file("theme/ok.xml", "fine") };
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        const std::string path = archive(entries, "hostile.zip");
        EXPECT_FALSE(ZipArchiveExtractor::extractArchiveToDirectory(path, styles(), false));
        EXPECT_TRUE(unpacked().isEmpty())
            << "nothing is written, not even the harmless entries: " << unpacked().join(", ").toStdString();
        // The archive lives in root, so it is removed before outside() is compared with the
        // snapshot taken before the loop.
        QFile::remove(q(path));
        EXPECT_EQ(outside(), before);
        EXPECT_FALSE(QFile::exists(q(absolute)));
        // A name such as "c:/evil.xml" read as rooted must not land at the filesystem root.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/evil.xml")));
    }
}

TEST_F(ZipArchiveExtractorTest, EntryThatInflatesBeyondItsDeclaredSizeFailsAndKeepsTheFileThere)
{
    // Declares 1000 bytes; the data inflates to a megabyte.
    const Entry liar { "theme/a.png", std::string(1 << 20, 'z'), Entry::Kind::File, 1000 };
    ASSERT_TRUE(QDir().mkpath(q(styles() + "/theme")));
    ASSERT_TRUE(TestSupport::writeFile(styles() + "/theme/a.png", "the old picture"));
    const std::string path = archive({ ZipFixtures::file("theme/first.xml", "first"), liar });
    // The first entry is written before the lying one fails, and the existing a.png must keep its
    // old content rather than being truncated or partly overwritten.
    EXPECT_FALSE(ZipArchiveExtractor::extractArchiveToDirectory(path, styles(), false));
    EXPECT_EQ(contentOf(q(styles() + "/theme/a.png")), "the old picture");
    EXPECT_EQ(contentOf(q(styles() + "/theme/first.xml")), "first") << "entries before the failure stay";
    EXPECT_EQ(unpacked(), (QStringList { "theme", "theme/a.png", "theme/first.xml" }))
        << "no temporary file is left";
}

TEST_F(ZipArchiveExtractorTest, NotAZipTruncatedOrDamagedArchivesFailWithoutHarm)
{
    ASSERT_TRUE(TestSupport::writeFile(root.file("plain.zip"), "this is plain text, not an archive"));
    ASSERT_TRUE(TestSupport::writeFile(root.file("empty.zip"), ""));
    const QMap<QString, QByteArray> before = outside();
    // "missing.zip" is never created, so opening it fails as well.
    for (const char* name : { "plain.zip", "empty.zip", "missing.zip" }) {
        EXPECT_FALSE(ZipArchiveExtractor::extractArchiveToDirectory(root.file(name), styles(), false))
            << name;
        EXPECT_TRUE(unpacked().isEmpty()) << name;
    }
    EXPECT_EQ(outside(), before);

    // Every truncation, and every byte of a small archive flipped in turn: nothing may
    // crash, read out of bounds (the sanitizers watch) or write outside the target.
    std::string digits;
    // A fixed linear congruential sequence yields the same 3000 digits on every run, giving the
    // archive a data stream that deflate cannot shrink to nearly nothing.
    for (uint32_t state = 1; digits.size() < 3000;) {
        state = state * 1103515245u + 12345u;
        digits += static_cast<char>('0' + (state >> 16) % 10);
    }
    const std::string good = TestSupport::readFile(
        archive({ ZipFixtures::folder("t/"), ZipFixtures::file("t/theme.xml", "<rendertheme/>"),
                    ZipFixtures::file("t/d", digits) },
            "good.zip"));
    ASSERT_FALSE(good.empty());
    const std::string damaged = root.file("damaged.zip");
    // The target lies inside the styles folder, which outside() ignores, so only writes that
    // escape it show up in the comparison.
    const std::string target = root.file("cache/styles/target");
    const QMap<QString, QByteArray> untouched = outside();
    int damagedAccepted = 0;
    // Every proper prefix of the good archive, from zero bytes up to one byte short, must be
    // refused.
    for (size_t length = 0; length < good.size(); ++length) {
        ASSERT_TRUE(TestSupport::writeFile(damaged, good.substr(0, length)));
        EXPECT_FALSE(ZipArchiveExtractor::extractArchiveToDirectory(damaged, target, false))
            << "cut at " << length;
        QDir(q(target)).removeRecursively();
    }
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bytes = good;
        // XOR with 0x5A changes four bits, so every position really does differ from the good
        // byte.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        ASSERT_TRUE(TestSupport::writeFile(damaged, bytes));
        // The bool adds 0 or 1, counting the flipped archives that were still accepted.
        damagedAccepted += ZipArchiveExtractor::extractArchiveToDirectory(damaged, target, false);
        QDir(q(target)).removeRecursively();
    }
    QFile::remove(q(damaged));
    EXPECT_EQ(outside(), untouched);
    // Data and checksums are guarded: most flips must fail (flips in dates, attributes
    // and unused fields may pass).
    EXPECT_LT(damagedAccepted, int(good.size()) / 2);
}
