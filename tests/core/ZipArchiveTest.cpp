#include "core/ZipArchive.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    MapCore::ZipFileWriter zip;
    if (!zip.open(path))
        return false;
    for (const auto& entry : entries) {
        if (!zip.beginEntry(entry.first) || !zip.write(entry.second.data(), entry.second.size()))
            return false;
    }
    return zip.close();
}

std::string extract(const std::string& path, const char* name, mz_uint flags, size_t limit)
{
    size_t size = 0;
    void* data = MapCore::extractZipEntryToHeap(path.c_str(), name, &size, flags, limit);
    if (!data)
        return "(none)";
    std::string text(static_cast<const char*>(data), size);
    mz_free(data);
    return text;
}

} // namespace

TEST(ZipArchiveTest, EntryNames)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("names.zip");
    ASSERT_TRUE(writeZip(path, { { "first/Entry.kml", "one" }, { "second.txt", "two" } }));
    mz_zip_archive archive;
    ASSERT_TRUE(mz_zip_reader_init_file(&archive, path.c_str(), 0));
    char name[8];
    EXPECT_EQ(mz_zip_reader_get_filename(&archive, 0, name, sizeof name), 16u) << "the whole length plus one";
    EXPECT_STREQ(name, "first/E") << "cut to the buffer";
    EXPECT_EQ(mz_zip_reader_get_filename(&archive, 1, nullptr, 0), 11u);
    EXPECT_EQ(mz_zip_reader_get_filename(&archive, 2, name, sizeof name), 0u);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(mz_zip_reader_end(&archive));
    EXPECT_FALSE(mz_zip_reader_end(&archive)) << "closed already";

    ASSERT_TRUE(TestSupport::writeFile(dir.file("plain.zip"), "not an archive"));
    EXPECT_FALSE(mz_zip_reader_init_file(&archive, dir.file("plain.zip").c_str(), 0));
    EXPECT_FALSE(mz_zip_reader_init_file(&archive, dir.file("missing.zip").c_str(), 0));
}

TEST(ZipArchiveTest, ExtractingToMemory)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("data.zip");
    const std::string big(2 << 20, 'x');
    std::string digits;
    for (uint32_t state = 1; digits.size() < 65536;) {
        state = state * 1103515245u + 12345u;
        digits += static_cast<char>('0' + (state >> 16) % 10);
    }
    ASSERT_TRUE(writeZip(path, { { "Doc.KML", "<kml/>" }, { "big.bin", big }, { "digits", digits }, { "empty", "" } }));
    EXPECT_EQ(extract(path, "doc.kml", 0, 1 << 20), "<kml/>") << "names match without regard to case";
    EXPECT_EQ(extract(path, "doc.kml", MZ_ZIP_FLAG_CASE_SENSITIVE, 1 << 20), "(none)");
    EXPECT_EQ(extract(path, "Doc.KML", MZ_ZIP_FLAG_CASE_SENSITIVE, 1 << 20), "<kml/>");
    EXPECT_EQ(extract(path, "missing", 0, 1 << 20), "(none)");
    EXPECT_EQ(extract(path, "empty", 0, 1 << 20), "");
    EXPECT_TRUE(extract(path, "big.bin", 0, 1 << 20) == "(none)") << "inflates beyond the limit";
    EXPECT_TRUE(extract(path, "big.bin", 0, 4 << 20) == big);

    // A damaged entry is refused, not handed out.
    std::string bytes = TestSupport::readFile(path);
    EXPECT_TRUE(extract(path, "digits", 0, 1 << 20) == digits);
    const size_t start = bytes.find("digits") + 6;
    const size_t end = bytes.find("PK\x03\x04", start);
    ASSERT_NE(end, std::string::npos);
    for (size_t at = start + (end - start) / 2; at < start + (end - start) / 2 + 8; ++at)
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    ASSERT_TRUE(TestSupport::writeFile(dir.file("damaged.zip"), bytes));
    EXPECT_TRUE(extract(dir.file("damaged.zip"), "digits", 0, 1 << 20) == "(none)");
    EXPECT_EQ(extract(dir.file("damaged.zip"), "doc.kml", 0, 1 << 20), "<kml/>");
}
