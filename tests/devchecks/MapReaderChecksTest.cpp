// The map-file reader checks pass on the four sample files, and each kind of wrong value
// stops the process with the expression that failed.

#include "devchecks/MapReaderTesting.h"
#include "tests/devchecks/CheckFailure.h"
#include "tests/devchecks/DebugCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using MapCore::GeoPoint;
using MapCore::Tag;

namespace {

// The source name that every check failure in this file is expected to report, compared by
// EXPECT_CHECK_FAILS with what the stopped process prints.
const char* const SOURCE = "tests/mapreadertesting";

std::string sampleFolder()
{
    // The MapReaderTesting routines are given this folder and build their sample paths beneath it;
    // the header test below, for one, reads file_header/output.map from it.
    return TestSupport::testDataPath("mapsforge-v3");
}

MapReader::PointOfInterest expectedPointOfInterest()
{
    // The values the point-of-interest check accepts: layer 7, latitude 0.04, longitude 0.08 and
    // these four tags; the death test below spoils one of them at a time from a fresh copy.
    return MapReader::PointOfInterest(7, GeoPoint(0.04, 0.08),
        { Tag("place", "country"), Tag("name", "x"), Tag("addr:housenumber", "y"), Tag("ele", "25") });
}

MapReader::Way expectedWay()
{
    // The values the way check accepts: one ring of three points, a label position of (0, 0) that
    // passes its isNull() check, layer 4 and three tags.
    return MapReader::Way({ { GeoPoint(0, 0), GeoPoint(0.04, 0.08), GeoPoint(0.08, 0) } }, GeoPoint(0, 0), 4,
        { Tag("highway", "motorway"), Tag("name", "x"), Tag("ref", "y") });
}

} // namespace

TEST(MapReaderChecksTest, SampleFilesPassEveryCheck)
{
    TESSALINE_REQUIRE_TESTDATA();
    // With an empty folder in its place, each of the file-based routines fails its first check
    // instead, as the missing-samples death test shows.
    MapReaderTesting testing(sampleFolder());
    // Each stops the test program with its message when a value is wrong.
    testing.test();
    testing.testDatabaseWithData();
    testing.testEmptyDatabase();
    testing.testDatabaseFileHeader();
    testing.testDatabaseDeltaEncoding();
}

namespace {

// The two numbers of a deserializer line "<expected> vs. <decoded>".
std::pair<long long, long long> printedPair(const std::string& printed)
{
    std::istringstream line(printed);
    // Starting at -1 means a line that stops parsing before a number leaves -1, which is none of
    // the values the tests below expect.
    long long wanted = -1;
    long long decoded = -1;
    std::string vs;
    // Whitespace separates the three fields, so a printed "7 vs. -2" gives the pair {7, -2}.
    line >> wanted >> vs >> decoded;
    EXPECT_EQ(vs, "vs.") << printed;
    return { wanted, decoded };
}

} // namespace

TEST(MapReaderChecksTest, DeserializerPrintsTenEqualPairs)
{
    DebugCapture capture;
    // The folder is empty because this routine is judged only by the lines it prints, which
    // DebugCapture gathers.
    MapReaderTesting(std::string()).testDeserializer();

    // The ten values testDeserializer prints as expected, in order; each must also be the number
    // printed beside it as its decoding.
    const std::vector<long long> expected { 0, 1, 127, 128, 257, 65536, 16777217, 1, 256, 257 };
    // An ASSERT, so that the loop never indexes past the captured lines.
    ASSERT_EQ(capture.lines().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto [wanted, decoded] = printedPair(capture.lines()[i]);
        EXPECT_EQ(wanted, expected[i]);
        EXPECT_EQ(decoded, wanted);
    }
}

// The second number is the routine's own decoding, not the value it was given: bytes
// with the high bit set, in every place, read as big-endian two's complement (32 bits) or
// unsigned (16 bits).
TEST(MapReaderChecksTest, DeserializerPrintsItsDecodingBesideAnyExpectedValue)
{
    DebugCapture capture;
    MapReaderTesting testing { std::string() };
    testing.testInt(0x12, 0x34, 0x56, 0x78, 7);
    // Only the sign bit set: 0x80 00 00 00 reads as -2147483648, and FF FF FF FE below reads as
    // -2.
    testing.testInt(0x80, 0x00, 0x00, 0x00, 7);
    testing.testInt(0xFF, 0xFF, 0xFF, 0xFE, 7);
    // A high bit in a middle byte leaves the sign alone, so 00 80 FF 01 decodes to the positive
    // 0x0080FF01.
    testing.testInt(0x00, 0x80, 0xFF, 0x01, 7);
    // Sixteen bits stay unsigned: FF FF is 65535, and 80 01 is 32768 + 1 = 32769.
    testing.testShort(0xFF, 0xFF, 7);
    testing.testShort(0x80, 0x01, 7);

    const std::vector<long long> decodings { 0x12345678, -2147483648LL, -2, 0x0080FF01, 65535, 32769 };
    ASSERT_EQ(capture.lines().size(), decodings.size());
    for (size_t i = 0; i < decodings.size(); ++i) {
        // Any failure in this round shows the captured line it came from.
        SCOPED_TRACE(capture.lines()[i]);
        const auto [wanted, decoded] = printedPair(capture.lines()[i]);
        // The first number is the 7 passed to every call, whatever the bytes were.
        EXPECT_EQ(wanted, 7);
        EXPECT_EQ(decoded, decodings[i]);
    }
}

TEST(MapReaderChecksTest, PointOfInterestWithinTheToleranceAndWayOfTheSamplePass)
{
    auto pointOfInterest = expectedPointOfInterest();
    // 0.0400005 is 5e-7 from 0.04, inside the 0.000001 the latitude check allows; the longitude
    // stays exactly 0.08, since that check asks for no difference at all.
    pointOfInterest.position = GeoPoint(0.0400005, 0.08);
    checkPointOfInterest(pointOfInterest);
    auto way = expectedWay();
    // The second point moves 9e-7 in each coordinate, and the way still passes its point
    // comparison.
    way.geoPoints[0][1] = GeoPoint(0.0400009, 0.0799991);
    checkWay(way);
}

using MapReaderCheckDeathTest = CheckDeathTest;

TEST_F(MapReaderCheckDeathTest, PointOfInterestValuesOutsideTheChecks)
{
    // One spoiled field per case: spoil changes a fresh expected point, and expression is the
    // failed check's text the stopped process must print.
    struct Case {
        const char* name;
        void (*spoil)(MapReader::PointOfInterest&);
        const char* expression;
    };
    // Latitude 0.040002 is 2e-6 off, twice the tolerance; longitude 0.0800001 is only 1e-7 off,
    // yet fails because that check demands exact equality.
    const Case cases[] = {
        { "layer", [](MapReader::PointOfInterest& p) { p.layer = 6; }, "7 == pointOfInterest.layer" },
        { "latitude", [](MapReader::PointOfInterest& p) { p.position = GeoPoint(0.040002, 0.08); },
            "abs(0.04 - pointOfInterest.position.latitude) <= 0.000001" },
        // An integer abs() would truncate this difference to 0 and let it pass.
        { "longitude", [](MapReader::PointOfInterest& p) { p.position = GeoPoint(0.04, 0.0800001); },
            "abs(0.08 - pointOfInterest.position.longitude) == 0" },
        { "tag count", [](MapReader::PointOfInterest& p) { p.tags.pop_back(); },
            "4 == pointOfInterest.tags.size()" },
        { "country", [](MapReader::PointOfInterest& p) { p.tags[0] = Tag("place", "city"); },
            "vectorContains<Tag>(pointOfInterest.tags, Tag(\"place=country\"))" },
        { "elevation", [](MapReader::PointOfInterest& p) { p.tags[3] = Tag("ele", "26"); },
            "vectorContains<Tag>(pointOfInterest.tags, Tag(\"ele=25\"))" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh point each round, so that one case's change never carries into the next.
        auto pointOfInterest = expectedPointOfInterest();
        c.spoil(pointOfInterest);
        // The call runs in a death test, since a failed check stops the process; source, function
        // and expression must all match.
        EXPECT_CHECK_FAILS(
            checkPointOfInterest(pointOfInterest), SOURCE, "checkPointOfInterest", c.expression);
    }
}

TEST_F(MapReaderCheckDeathTest, WayValuesOutsideTheChecks)
{
    // The layer is looked at before the label position.
    auto way = expectedWay();
    way.layer = 5;
    way.labelPosition = GeoPoint(0.05, 0.05);
    EXPECT_CHECK_FAILS(checkWay(way), SOURCE, "checkWay", "4 == way.layer");

    // Only the label position differs now, so the layer check passes and the label check is the
    // one that fails.
    way = expectedWay();
    way.labelPosition = GeoPoint(0.05, 0.05);
    EXPECT_CHECK_FAILS(checkWay(way), SOURCE, "checkWay", "way.labelPosition.isNull()");

    way = expectedWay();
    // 0.080002 is 2e-6 off the third point's latitude; checkWay hands the point comparison to
    // assertGeoPointsEquals, which is the function the failure names.
    way.geoPoints[0][2] = GeoPoint(0.080002, 0);
    EXPECT_CHECK_FAILS(checkWay(way), SOURCE, "assertGeoPointsEquals",
        "abs(geoPoint1->latitude - geoPoint2->latitude) < 0.000001");

    way = expectedWay();
    // A ring one point short fails on the sizes of the rings.
    way.geoPoints[0].pop_back();
    EXPECT_CHECK_FAILS(
        checkWay(way), SOURCE, "assertGeoPointsEquals", "geoPoints1[i].size() == geoPoints2[i].size()");

    way = expectedWay();
    // A second ring fails on the number of rings.
    way.geoPoints.push_back({ GeoPoint(1, 1) });
    EXPECT_CHECK_FAILS(
        checkWay(way), SOURCE, "assertGeoPointsEquals", "geoPoints1.size() == geoPoints2.size()");
}

TEST_F(MapReaderCheckDeathTest, MissingSamplesFailTheirChecksWithoutCrashing)
{
    // A temporary folder with no samples in it: each routine must stop on a failed check rather
    // than crash on the missing file.
    TestSupport::TempDir empty;
    MapReaderTesting testing(empty.path());
    EXPECT_CHECK_FAILS(
        testing.testDatabaseWithData(), SOURCE, "testDatabaseWithData", "fileOpenResult->isSuccess()");
    // The empty-database routine fails on its read result rather than on a file-open result.
    EXPECT_CHECK_FAILS(testing.testEmptyDatabase(), SOURCE, "testEmptyDatabase", "mapReadResult");
    EXPECT_CHECK_FAILS(
        testing.testDatabaseFileHeader(), SOURCE, "testDatabaseFileHeader", "fileOpenResult->isSuccess()");
    EXPECT_CHECK_FAILS(testing.testDatabaseDeltaEncoding(), SOURCE, "testDatabaseDeltaEncoding",
        "fileOpenResult->isSuccess()");
}

TEST_F(MapReaderCheckDeathTest, HeaderTextsAreComparedByteForByte)
{
    TESSALINE_REQUIRE_TESTDATA();
    // The sample header is read whole as bytes; each case below edits a copy of it, never the
    // sample itself.
    const std::string original = TestSupport::readFile(sampleFolder() + "/file_header/output.map");
    ASSERT_FALSE(original.empty());

    // Each replacement keeps the file's length.
    struct Case {
        std::string from;
        std::string to;
        const char* expression;
    };
    // Each case turns one header text into another of the same length and names the comparison
    // that must then fail.
    const Case cases[] = {
        { std::string("\x02"
                      "en"
                      "\x0b"),
            std::string("\x02"
                        "de"
                        "\x0b"),
            "LANGUAGE_PREFERENCE == mapFileInfo->languagePreference" },
        { "testcomment", "testcommenX", "COMMENT.compare(mapFileInfo->comment) == 0" },
        { "map-writer", "map-writeR", "CREATED_BY.compare(mapFileInfo->createdBy) == 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string bytes = original;
        // Only the first occurrence is replaced, and the ASSERT stops the case if the sample lacks
        // the text.
        const size_t at = bytes.find(c.from);
        ASSERT_NE(at, std::string::npos);
        // replace(at, to.size(), to) overwrites exactly as many bytes as it writes, so the file
        // keeps its length and every later offset.
        bytes.replace(at, c.to.size(), c.to);
        // A fresh folder for each case, laid out as file_header/output.map, which is where
        // testDatabaseFileHeader looks.
        TestSupport::TempDir folder;
        // create_directory makes the file_header folder the edited file is written into.
        std::filesystem::create_directory(folder.file("file_header"));
        ASSERT_TRUE(TestSupport::writeFile(folder.file("file_header/output.map"), bytes));
        MapReaderTesting testing(folder.path());
        EXPECT_CHECK_FAILS(testing.testDatabaseFileHeader(), SOURCE, "testDatabaseFileHeader", c.expression);
    }
}
