/*
 * Tests that opening a map file reads every header field, refuses malformed headers with one exact
 * message each, and handles zoom ranges, tag tables, debug files and reopening. Some tests patch
 * bytes of the sample file at fixed offsets and open the copy from disk through openPath. Others
 * build a file in memory with MapFileWriter and open it through TestMaps::open or openFile. After
 * a failed open, the tests expect the database to report no open file and no file info.
 */
#include "mapreader/MapDatabase.h"
#include "tests/mapreader/MapFileWriter.h"
#include "tests/mapreader/TestMaps.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using MapReader::FileOpenResult;
using MapReader::MapDatabase;
using TestMaps::openPath;

namespace {

// Field offsets of the sample "file_header/output.map": every optional field set, three
// sub-files, no tags.
const size_t AT_HEADER_SIZE = 20;
// These positions hold only for the sample file. The cases write 4 bytes at the header size and
// version, 8 at the file size and map date, and 2 at the tile size; the projection, start zoom,
// language length and sub-file count are patched one byte at a time.
const size_t AT_VERSION = 24;
const size_t AT_FILE_SIZE = 28;
const size_t AT_MAP_DATE = 36;
const size_t AT_TILE_SIZE = 60;
const size_t AT_PROJECTION = 63;
const size_t AT_START_ZOOM = 80;
const size_t AT_LANGUAGE_LENGTH = 81;
const size_t AT_SUB_FILE_COUNT = 136;
// Within the first entry, base, minimum and maximum zoom are one byte each at +0, +1 and +2. The
// 8-byte start address is at +3 and the 8-byte size at +11.
const size_t AT_FIRST_ENTRY = 137; // base zoom, minimum, maximum, start address, size

// Writes the low width bytes of value, most significant first, over existing bytes without growing
// the string. For example, 709 (0x2C5) at width 8 becomes six zero bytes, then 0x02, then 0xC5.
// Higher bytes of value are dropped.
void putBigEndian(std::string& bytes, size_t at, unsigned long long value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

} // namespace

TEST(MapFileHeaderTest, ReadsEveryFieldOfTheSampleHeader)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase database;
    auto result = openPath(database, TestSupport::testDataPath("mapsforge-v3/file_header/output.map"));
    ASSERT_EQ(result, FileOpenResult::SUCCESS);
    EXPECT_TRUE(database.hasOpenFile());

    auto info = database.getMapFileInfo();
    ASSERT_TRUE(info);
    // Bounds of input.xml.
    EXPECT_EQ(*info->boundingBox, MapCore::BoundingBox("0.1,0.2,0.3,0.4"));
    // Matches the 709-byte size that the next test asserts for the same file.
    EXPECT_EQ(info->fileSize, 709);
    EXPECT_EQ(info->fileVersion, 3);
    EXPECT_EQ(info->mapDate, 1335871456973LL);
    EXPECT_EQ(info->numberOfSubFiles, 3);
    EXPECT_EQ(info->projectionName, "Mercator");
    EXPECT_EQ(info->tilePixelSize, 256);
    EXPECT_FALSE(info->debugFile);
    EXPECT_EQ(info->startPosition, MapCore::GeoPoint(0.15, 0.25));
    EXPECT_EQ(info->startZoomLevel, 16);
    EXPECT_EQ(info->languagePreference, "en");
    EXPECT_EQ(info->comment, "testcomment");
    EXPECT_EQ(info->createdBy, "mapsforge-map-writer-0.3.1-SNAPSHOT");
    EXPECT_TRUE(info->poiTags.empty());
    EXPECT_TRUE(info->wayTags.empty());

    const auto& header = *database.getMapFileHeader();
    EXPECT_EQ(header.zoomLevelMinimum(), 0);
    EXPECT_EQ(header.zoomLevelMaximum(), 21);
    const struct {
        int zoom;
        int base;
        long long start;
        long long size;
    } expected[] = { { 0, 5, 194, 5 }, { 7, 5, 194, 5 }, { 8, 10, 199, 10 }, { 11, 10, 199, 10 }, { 12, 14, 209, 500 },
        { 21, 14, 209, 500 } };
    // Each sub-file is checked at both ends of its zoom range, so zooms 0 and 7 must both resolve
    // to the base-5 sub-file. Start and index start are equal here because the file is not a debug
    // file. The sub-files are contiguous: 194+5=199, 199+10=209, and 209+500=709, the file size.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.zoom);
        auto subFile = header.getSubFileParameter(e.zoom);
        ASSERT_TRUE(subFile);
        EXPECT_EQ(subFile->baseZoomLevel, e.base);
        EXPECT_EQ(subFile->startAddress, e.start);
        EXPECT_EQ(subFile->indexStartAddress, e.start);
        EXPECT_EQ(subFile->subFileSize, e.size);
    }
    auto base14 = header.getSubFileParameter(14);
    // 10 blocks wide times 10 high gives the 100 blocks checked below.
    EXPECT_EQ(base14->blocksWidth, 10);
    EXPECT_EQ(base14->blocksHeight, 10);
    EXPECT_EQ(base14->numberOfBlocks, 100);
    EXPECT_EQ(base14->indexEndAddress, 209 + 500);
    // 22 is one past the maximum zoom of 21, so no sub-file serves it.
    EXPECT_FALSE(header.getSubFileParameter(22));

    // Closing must drop the file info, and a read afterwards must yield no result.
    database.closeFile();
    EXPECT_FALSE(database.hasOpenFile());
    EXPECT_FALSE(database.getMapFileInfo());
    EXPECT_FALSE(database.readMapData(MapCore::Tile(0, 0, 0)));
}

// Each row patches or truncates a copy of the sample header; an empty message means the
// copy must open.
TEST(MapFileHeaderTest, EveryFailureMessageFromAPatchedSampleCopy)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string original = TestSupport::readFile(TestSupport::testDataPath("mapsforge-v3/file_header/output.map"));
    // The offsets above are only valid while the sample keeps this exact size.
    ASSERT_EQ(original.size(), 709u);

    struct Case {
        const char* name;
        std::function<void(std::string&)> patch;
        const char* message;
    };
    // Both helpers return closures that capture position and value by copy, so each case row owns
    // its own patch.
    const auto setByte = [](size_t at, int value) { return [=](std::string& b) { b[at] = static_cast<char>(value); }; };
    const auto setNumber = [](size_t at, unsigned long long value, int width) {
        return [=](std::string& b) { putBigEndian(b, at, value, width); };
    };
    // Several rows come in pairs on either side of a limit: map date 1,199,999,999,999 fails but
    // 1,200,000,000,000 opens, start zoom 22 opens but 23 fails, base zoom 20 opens but 21 fails.
    // Start address 69 fails, 70 opens, and 709 fails again. 0xFFFFFFF0 in four bytes is negative
    // when read as signed. Messages are compared verbatim.
    const Case cases[] = {
        { "file shorter than 24 bytes", [](std::string& b) { b.resize(23); }, "reading magic byte has failed" },
        { "magic", setByte(0, 'M'), "invalid magic byte" },
        { "header size 69", setNumber(AT_HEADER_SIZE, 69, 4), "invalid remaining header size" },
        { "header size 1,000,001", setNumber(AT_HEADER_SIZE, 1000001, 4), "invalid remaining header size" },
        { "header size negative", setNumber(AT_HEADER_SIZE, 0xFFFFFFF0u, 4), "invalid remaining header size" },
        { "header size 1,000,000 passes the field but not the read", setNumber(AT_HEADER_SIZE, 1000000, 4),
            "reading header data has failed" },
        { "header cut short", [](std::string& b) { b.resize(150); }, "reading header data has failed" },
        { "version 4", setNumber(AT_VERSION, 4, 4), "unsupported file version" },
        { "file size one byte more", setNumber(AT_FILE_SIZE, 710, 8), "invalid file size" },
        { "file one byte longer", [](std::string& b) { b.push_back('\0'); }, "invalid file size" },
        { "map date 1,199,999,999,999", setNumber(AT_MAP_DATE, 1199999999999ULL, 8), "invalid map date" },
        { "map date 1,200,000,000,000", setNumber(AT_MAP_DATE, 1200000000000ULL, 8), "" },
        { "tile size 512", setNumber(AT_TILE_SIZE, 512, 2), "unsupported tile pixel size" },
        { "projection", setByte(AT_PROJECTION, 'm'), "unsupported projection" },
        { "start zoom 22", setByte(AT_START_ZOOM, 22), "" },
        { "start zoom 23", setByte(AT_START_ZOOM, 23), "invalid map start zoom level" },
        { "language of 3 bytes", setByte(AT_LANGUAGE_LENGTH, 3), "invalid language preference" },
        { "no sub-files", setByte(AT_SUB_FILE_COUNT, 0), "invalid number of sub-files" },
        { "base zoom 20", setByte(AT_FIRST_ENTRY, 20), "" },
        { "base zoom 21", setByte(AT_FIRST_ENTRY, 21), "invalid base zooom level" },
        { "minimum zoom 23", setByte(AT_FIRST_ENTRY + 1, 23), "invalid minimum zoom level" },
        { "maximum zoom 23", setByte(AT_FIRST_ENTRY + 2, 23), "invalid maximum zoom level" },
        { "minimum 5 above maximum 4",
            [](std::string& b) {
                // Each byte alone is within range; only their order makes the range invalid.
                b[AT_FIRST_ENTRY + 1] = 5;
                b[AT_FIRST_ENTRY + 2] = 4;
            },
            "invalid zoom level range" },
        { "start address 69", setNumber(AT_FIRST_ENTRY + 3, 69, 8), "invalid start address" },
        { "start address 70", setNumber(AT_FIRST_ENTRY + 3, 70, 8), "" },
        { "start address at the file size", setNumber(AT_FIRST_ENTRY + 3, 709, 8), "invalid start address" },
        { "sub-file size 0", setNumber(AT_FIRST_ENTRY + 11, 0, 8), "invalid sub-file size" },
        { "sub-file size negative", setNumber(AT_FIRST_ENTRY + 11, 0x8000000000000000ULL, 8), "invalid sub-file size" },
    };

    // Every case overwrites the same path and opens it with a fresh database, so nothing carries
    // over between rows.
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the pristine bytes, so patches never accumulate.
        std::string bytes = original;
        c.patch(bytes);
        const std::string path = dir.file("patched.map");
        ASSERT_TRUE(TestSupport::writeFile(path, bytes));

        MapDatabase database;
        auto result = openPath(database, path);
        ASSERT_TRUE(result);
        // An empty message marks a patch that must still open.
        if (std::string(c.message).empty()) {
            EXPECT_EQ(result, FileOpenResult::SUCCESS) << result->getErrorMessage();
            EXPECT_TRUE(database.hasOpenFile());
            EXPECT_TRUE(database.getMapFileInfo());
        } else {
            EXPECT_NE(result, FileOpenResult::SUCCESS);
            EXPECT_FALSE(result->isSuccess());
            EXPECT_EQ(result->getErrorMessage(), c.message);
            EXPECT_FALSE(database.hasOpenFile());
            EXPECT_FALSE(database.getMapFileInfo());
        }
    }
}

TEST(MapFileHeaderTest, StartPositionOutOfRangeBecomesZeroWithoutFailing)
{
    MapFileWriter::MapFile file;
    // 20000000 comes back as 20, so the offsets are read in millionths of a degree. The first
    // offset, 100000000, would be 100; the open still succeeds and reports it as 0, while the
    // second value is kept.
    file.startPosition = MapFileWriter::Offset { 100000000, 20000000 };
    file.subFiles.push_back({});
    MapDatabase database;
    ASSERT_EQ(TestMaps::open(database, MapFileWriter::write(file)), FileOpenResult::SUCCESS);
    EXPECT_EQ(database.getMapFileInfo()->startPosition, MapCore::GeoPoint(0, 20));
    EXPECT_EQ(database.getMapFileInfo()->startZoomLevel, 8);
}

// An entry without '=' gets the whole text as both key and value. A leading '=' gives an empty
// key, and only the first '=' splits, so "note=a=b" has the value "a=b".
TEST(MapFileHeaderTest, TagTablesKeepFileOrderAndSplitAtTheFirstEqualsSign)
{
    MapFileWriter::MapFile file;
    file.poiTags = { "amenity=bench", "note=a=b", "bare" };
    file.wayTags = { "highway=primary", "=empty-key" };
    file.subFiles.push_back({});
    MapDatabase database;
    ASSERT_EQ(TestMaps::open(database, MapFileWriter::write(file)), FileOpenResult::SUCCESS);
    const auto info = database.getMapFileInfo();
    const std::vector<MapCore::Tag> poiTags { { "amenity", "bench" }, { "note", "a=b" }, { "bare", "bare" } };
    const std::vector<MapCore::Tag> wayTags { { "highway", "primary" }, { "", "empty-key" } };
    EXPECT_EQ(info->poiTags, poiTags);
    EXPECT_EQ(info->wayTags, wayTags);
}

TEST(MapFileHeaderTest, SubFileZoomRangesOverlapAndLeaveGaps)
{
    MapFileWriter::MapFile overlapping;
    // Zooms 5 to 7 are claimed by both sub-files; the expectations require the later one, base 10,
    // to serve them.
    overlapping.subFiles = { { 5, 0, 7, {}, false }, { 10, 5, 12, {}, false } };
    MapDatabase database;
    ASSERT_EQ(TestMaps::open(database, MapFileWriter::write(overlapping)), FileOpenResult::SUCCESS);
    auto header = database.getMapFileHeader();
    EXPECT_EQ(header->zoomLevelMaximum(), 12);
    for (int zoom = 0; zoom <= 12; ++zoom)
        EXPECT_EQ(header->getSubFileParameter(zoom)->baseZoomLevel, zoom < 5 ? 5 : 10) << zoom;
    EXPECT_FALSE(header->getSubFileParameter(13));

    MapFileWriter::MapFile gapped;
    gapped.subFiles = { { 5, 0, 5, {}, false }, { 12, 10, 14, {}, false } };
    ASSERT_EQ(TestMaps::open(database, MapFileWriter::write(gapped)), FileOpenResult::SUCCESS);
    header = database.getMapFileHeader();
    // Zooms 6 to 9 fall between the two ranges. Zooms 5 and 10 must still return a result even
    // though the sub-files were written with no data.
    for (int zoom = 6; zoom <= 9; ++zoom) {
        EXPECT_FALSE(header->getSubFileParameter(zoom)) << zoom;
        // No sub-file for the zoom level: no result, not an empty one.
        EXPECT_FALSE(database.readMapData(MapCore::Tile(0, 0, static_cast<uint8_t>(zoom))));
    }
    EXPECT_TRUE(database.readMapData(MapCore::Tile(0, 0, 5)));
    EXPECT_TRUE(database.readMapData(MapCore::Tile(0, 0, 10)));
}

TEST(MapFileHeaderTest, DebugFileIndexStartsAfterItsSignature)
{
    MapFileWriter::MapFile file;
    file.debug = true;
    file.subFiles.push_back({});
    MapDatabase database;
    ASSERT_EQ(TestMaps::open(database, MapFileWriter::write(file)), FileOpenResult::SUCCESS);
    EXPECT_TRUE(database.getMapFileInfo()->debugFile);
    auto subFile = database.getMapFileHeader()->getSubFileParameter(14);
    // In a debug file the index begins 16 bytes after the sub-file start, past its signature.
    EXPECT_EQ(subFile->indexStartAddress, subFile->startAddress + 16);
}

// A header whose fields run past the size it declares must not be read beyond it: the
// fields past that point do not belong to the header.
TEST(MapFileHeaderTest, FieldsRunningPastTheDeclaredHeaderSizeFailTheOpen)
{
    struct Case {
        const char* name;
        std::function<void(MapFileWriter::MapFile&)> change;
    };
    const Case cases[] = {
        { "one sub-file entry in 70 bytes", [](MapFileWriter::MapFile&) {} },
        { "long tag tables in 70 bytes",
            [](MapFileWriter::MapFile& f) { f.poiTags.assign(40, "amenity=restaurant"); } },
        { "comment longer than the header",
            [](MapFileWriter::MapFile& f) { f.comment = std::string(300, 'c'); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapFileWriter::MapFile file;
        // 70 is the smallest size the header check accepts (69 fails in the patched-sample test).
        // Even the default single sub-file entry does not fit, so the read past the declared size
        // must fail rather than spill into later bytes.
        file.remainingHeaderSize = 70;
        file.subFiles.push_back({});
        c.change(file);
        MapDatabase database;
        auto result = TestMaps::open(database, MapFileWriter::write(file));
        EXPECT_FALSE(result->isSuccess());
        EXPECT_EQ(result->getErrorMessage(), "reading header data has failed");
        EXPECT_FALSE(database.hasOpenFile());
    }
}

TEST(MapFileHeaderTest, OpeningAnotherFileClosesTheFirst)
{
    MapFileWriter::MapFile file;
    file.subFiles.push_back({});
    bool firstReleased = false;
    MapDatabase database;
    // The flag is set when the database releases the MemoryFile it was handed; openFile takes the
    // raw pointer.
    ASSERT_EQ(database.openFile(new MemoryFile(MapFileWriter::write(file), &firstReleased)), FileOpenResult::SUCCESS);
    file.comment = "second";
    ASSERT_EQ(TestMaps::open(database, MapFileWriter::write(file)), FileOpenResult::SUCCESS);
    EXPECT_TRUE(firstReleased);
    EXPECT_EQ(database.getMapFileInfo()->comment, "second");

    // A failing open leaves no file behind and releases the one it was given.
    bool brokenReleased = false;
    // This text is shorter than the 24 bytes the magic read needs, so the open fails at the first
    // step.
    auto result = database.openFile(new MemoryFile("mapsforge binary OSM", &brokenReleased));
    EXPECT_EQ(result->getErrorMessage(), "reading magic byte has failed");
    EXPECT_FALSE(database.hasOpenFile());
    EXPECT_TRUE(brokenReleased);
}
