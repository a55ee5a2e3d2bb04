// The ZIP adapter: archives the writer makes read back entry by entry, limits and damage
// refuse an entry, and files that are no whole archive do not open.

#include "core/ZipArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using MapCore::ZipArchiveReader;

namespace {

// Writes the archive through the product's writer.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    MapCore::ZipFileWriter zip;
    if (!zip.open(path))
        return false;
    for (const auto& entry : entries) {
        if (!zip.beginEntry(entry.first, entry.second.size())
            || !zip.write(entry.second.data(), entry.second.size()))
            return false;
    }
    return zip.close();
}

std::string nameOf(ZipArchiveReader& reader, size_t index)
{
    ZipArchiveReader::EntryStat stat;
    return reader.entryStat(index, stat) ? stat.name : "(none)";
}

std::string extract(const std::string& path, size_t index, uint64_t limit)
{
    ZipArchiveReader reader;
    std::string data;
    if (!reader.open(path) || !reader.extractToMemory(index, data, limit))
        return "(none)";
    return data;
}

std::string pseudoRandomDigits(size_t count)
{
    std::string digits;
    for (uint32_t state = 1; digits.size() < count;) {
        state = state * 1103515245u + 12345u;
        digits += static_cast<char>('0' + (state >> 16) % 10);
    }
    return digits;
}

} // namespace

TEST(ZipArchiveTest, EntryNames)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("names.zip");
    const std::string longest(ZipArchiveReader::MAX_NAME_LENGTH, 'n');
    ASSERT_TRUE(writeZip(path,
        { { "first/Entry.kml", "one" }, { "second.txt", "two" }, { longest, "" }, { longest + "n", "" } }));
    ZipArchiveReader reader;
    ASSERT_TRUE(reader.open(path));
    ASSERT_EQ(reader.entryCount(), 4u);
    EXPECT_EQ(nameOf(reader, 0), "first/Entry.kml") << "whole, in the case it was written";
    EXPECT_EQ(nameOf(reader, 1), "second.txt");
    EXPECT_EQ(nameOf(reader, 2), longest);
    EXPECT_EQ(nameOf(reader, 3), "(none)") << "a name beyond the limit";
    EXPECT_EQ(nameOf(reader, 4), "(none)") << "beyond the last entry";
    reader.close();
    EXPECT_EQ(reader.entryCount(), 0u);
    EXPECT_EQ(nameOf(reader, 0), "(none)") << "closed already";
}

TEST(ZipArchiveTest, ExtractingToMemory)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("data.zip");
    const std::string big(2 << 20, 'x');
    const std::string digits = pseudoRandomDigits(65536);
    ASSERT_TRUE(writeZip(
        path, { { "Doc.KML", "<kml/>" }, { "big.bin", big }, { "digits", digits }, { "empty", "" } }));
    EXPECT_EQ(extract(path, 0, 1 << 20), "<kml/>");
    EXPECT_EQ(extract(path, 4, 1 << 20), "(none)") << "beyond the last entry";
    EXPECT_EQ(extract(path, 3, 1 << 20), "");
    EXPECT_TRUE(extract(path, 1, 1 << 20) == "(none)") << "inflates beyond the limit";
    EXPECT_TRUE(extract(path, 1, 4 << 20) == big);

    // A damaged entry is refused, not handed out.
    std::string bytes = TestSupport::readFile(path);
    EXPECT_TRUE(extract(path, 2, 1 << 20) == digits);
    const size_t start = bytes.find("digits") + 6;
    const size_t end = bytes.find("PK\x03\x04", start);
    ASSERT_NE(end, std::string::npos);
    for (size_t at = start + (end - start) / 2; at < start + (end - start) / 2 + 8; ++at)
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    ASSERT_TRUE(TestSupport::writeFile(dir.file("damaged.zip"), bytes));
    EXPECT_TRUE(extract(dir.file("damaged.zip"), 2, 1 << 20) == "(none)");
    EXPECT_EQ(extract(dir.file("damaged.zip"), 0, 1 << 20), "<kml/>");

    // Entries that are no plain file, or that lie about their size, are refused too.
    const std::string hostile = dir.file("hostile.zip");
    ASSERT_TRUE(ZipFixtures::writeZip(hostile,
        { ZipFixtures::folder("theme/"), { "theme/link", "/tmp", ZipFixtures::Entry::Kind::SymbolicLink, {} },
            { "theme/liar.png", std::string(1 << 20, 'z'), ZipFixtures::Entry::Kind::File, 1000 },
            ZipFixtures::file("theme/ok.xml", "fine") }));
    EXPECT_EQ(extract(hostile, 0, 1 << 20), "(none)") << "folder";
    EXPECT_EQ(extract(hostile, 1, 1 << 20), "(none)") << "link";
    EXPECT_EQ(extract(hostile, 2, 1 << 20), "(none)") << "inflates beyond its declared size";
    EXPECT_EQ(extract(hostile, 3, 1 << 20), "fine");
}

// ZIP64 fields only where an entry's size needs them: archives of ordinary size are read by
// tools that know no ZIP64. An entry announced at 5 GiB gets them and reads back all the same.
TEST(ZipArchiveTest, WriterUsesZip64OnlyForEntriesThatNeedIt)
{
    TestSupport::TempDir dir;
    const std::string small = dir.file("small.zip");
    ASSERT_TRUE(writeZip(small, { { "doc.kml", pseudoRandomDigits(100000) }, { "empty", "" } }));
    EXPECT_EQ(ZipFixtures::zip64RecordsIn(TestSupport::readFile(small)), "");

    const std::string large = dir.file("large.zip");
    {
        MapCore::ZipFileWriter zip;
        ASSERT_TRUE(zip.open(large));
        ASSERT_TRUE(zip.beginEntry("large", uint64_t(5) << 30));
        ASSERT_TRUE(zip.write("0123456789", 10));
        ASSERT_TRUE(zip.beginEntry("after", 3));
        ASSERT_TRUE(zip.write("abc", 3));
        ASSERT_TRUE(zip.close());
    }
    EXPECT_EQ(ZipFixtures::zip64RecordsIn(TestSupport::readFile(large)),
        "entry 0 local header: version needed 4.5\nentry 0 local header: ZIP64 extra field\n");
    EXPECT_EQ(extract(large, 0, 1 << 20), "0123456789");
    EXPECT_EQ(extract(large, 1, 1 << 20), "abc");

    // More bytes than announced would not fit the entry's fields: the archive fails.
    MapCore::ZipFileWriter zip;
    ASSERT_TRUE(zip.open(dir.file("short.zip")));
    ASSERT_TRUE(zip.beginEntry("short", 3));
    EXPECT_FALSE(zip.write("abcd", 4));
    EXPECT_FALSE(zip.close());
}

// Through a descriptor: the archive goes into the file the descriptor names, which stays
// open and the caller's.
TEST(ZipArchiveTest, WriterThroughADescriptor)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("through.zip");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        MapCore::ZipFileWriter zip;
        ASSERT_TRUE(zip.open(fd));
        ASSERT_TRUE(zip.beginEntry("doc.kml", 5));
        ASSERT_TRUE(zip.write("hello", 5));
        ASSERT_TRUE(zip.close());
    }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor was closed";
    ::close(fd);
    EXPECT_EQ(extract(path, 0, 1 << 20), "hello");
}

TEST(ZipArchiveTest, OnlyWholeArchivesOpen)
{
    TestSupport::TempDir dir;
    const std::string good = dir.file("good.zip");
    ASSERT_TRUE(writeZip(good, { { "t/theme.xml", "<rendertheme/>" }, { "t/d", pseudoRandomDigits(300) } }));
    const std::string bytes = TestSupport::readFile(good);
    ASSERT_GT(bytes.size(), 22u);
    // The end record gives no entries beside a central directory that has some.
    std::string noEntries = bytes;
    const size_t record = noEntries.rfind("PK\x05\x06");
    ASSERT_NE(record, std::string::npos);
    noEntries.replace(record + 8, 4, std::string(4, '\0'));

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        { "plain text", "not an archive" },
        { "an empty file", "" },
        { "an end record without entries", noEntries },
    };
    ZipArchiveReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestSupport::writeFile(dir.file("case.zip"), c.bytes));
        EXPECT_FALSE(reader.open(dir.file("case.zip")));
        EXPECT_EQ(reader.entryCount(), 0u);
    }
    EXPECT_FALSE(reader.open(dir.file("missing.zip")));
    // Cut anywhere, the archive is refused (the sanitizers watch the reading).
    for (size_t length = 0; length < bytes.size(); ++length) {
        ASSERT_TRUE(TestSupport::writeFile(dir.file("cut.zip"), bytes.substr(0, length)));
        EXPECT_FALSE(reader.open(dir.file("cut.zip"))) << "cut at " << length;
    }

    // An empty archive, which minizip itself cannot open, opens with no entries.
    ASSERT_TRUE(writeZip(dir.file("empty.zip"), {}));
    ASSERT_TRUE(reader.open(dir.file("empty.zip")));
    EXPECT_EQ(reader.entryCount(), 0u);
    ASSERT_TRUE(reader.open(good)) << "the reader opens another archive after a failure";
    EXPECT_EQ(reader.entryCount(), 2u);
}
