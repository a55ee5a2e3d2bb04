// The drawing-context check: "test.bmp" for a person to look at, probed here for its
// shapes, its text, the solid circle and the two turned images; the UTF-8 report of the
// text line on standard output; and both picture checks' report of a failed save.

#include "devchecks/AggTesting.h"
#include "devchecks/MapControlsTest.h"
#include "graphics/StandardPlugins.h"
#include "tests/devchecks/DebugCapture.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

std::string fontFolder()
{
    return TestSupport::resourceDir() + "/fonts";
}

// Runs the check and returns what it wrote on standard output.
std::string runAggTesting(const std::string& textFile, const std::string& outputFolder)
{
    testing::internal::CaptureStdout();
    AggTesting(fontFolder(), textFile, outputFolder).test();
    return testing::internal::GetCapturedStdout();
}

bool isRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool isGreen(QRgb p)
{
    return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
}

} // namespace

TEST(DrawingChecksTest, PictureHoldsItsShapesTextCircleAndTurnedImages)
{
    const std::string output = TESSALINE_DEVCHECKS_OUTPUT_DIR;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(output)));
    std::filesystem::remove(output + "/test.bmp");
    const std::string printed = runAggTesting(TESSALINE_DEVCHECKS_TEXT, output);
    EXPECT_EQ(printed.find("Invalid"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;

    QImage picture(QString::fromStdString(output + "/test.bmp"));
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), QSize(512, 512));

    // The green disc, the black background, the red image and the green one turned past it.
    EXPECT_TRUE(isGreen(picture.pixel(330, 330)));
    EXPECT_EQ(picture.pixel(450, 450), qRgb(0, 0, 0));
    EXPECT_TRUE(isRed(picture.pixel(135, 216)));
    EXPECT_TRUE(isGreen(picture.pixel(58, 82)));
    // The rounded frame's right edge.
    EXPECT_TRUE(isGreen(picture.pixel(511, 256)));

    // The text line: red glyphs above the baseline at y = 20, starting at x = 50 (rows
    // above the circle's top).
    int textPixels = 0;
    int left = 512;
    for (int y = 4; y < 18; ++y)
        for (int x = 45; x < 512; ++x)
            if (isRed(picture.pixel(x, y))) {
                ++textPixels;
                left = std::min(left, x);
            }
    EXPECT_GT(textPixels, 200);
    EXPECT_GE(left, 50);
    EXPECT_LE(left, 53);

    // The circle around (40, 40) is solid: the dash pattern was switched off again. Its
    // lower half lies under the green image.
    for (int step = 36; step < 72; ++step) {
        const double angle = step * M_PI / 36;
        const int x = static_cast<int>(std::floor(40 + 20 * std::cos(angle)));
        const int y = static_cast<int>(std::floor(40 + 20 * std::sin(angle)));
        // The line is 2 pixels wide and smoothed: red shows within a pixel of the path, and
        // a gap of the dash pattern would be wider than that.
        int red = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                red = std::max(red, qRed(picture.pixel(x + dx, y + dy)));
        EXPECT_GT(red, 200) << "at " << x << ", " << y;
    }
}

TEST(DrawingChecksTest, TextLineReports)
{
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        { "plain", "Vaduz", "Length of line 1 is 5 source: 5\nUTF16 length: 5\n" },
        { "two-byte letters",
            "Stra\xC3\x9F"
            "e",
            "Length of line 1 is 6 source: 7\nUTF16 length: 6\n" },
        { "invalid byte in the middle",
            "Ab\xFF"
            "cd",
            "Invalid UTF-8 encoding detected at line 1\nThis part is fine: Ab\n"
            "Length of line 1 is 2 source: 5\nUTF16 length: 2\n" },
        // A code point above U+FFFF keeps only its low 16 bits on the way back.
        { "above U+FFFF", "x\xF0\x9F\x97\xBA",
            "Length of line 1 is 2 source: 5\nUTF16 length: 2\n"
            "Error in UTF-16 conversion at line: 1\n" },
        // U+1D800 leaves the lone surrogate D800 in its low bits: the conversion throws.
        { "surrogate in the low bits", "\xF0\x9D\xA0\x80",
            "Length of line 1 is 1 source: 4\nUTF16 length: 1\n"
            "Error in UTF-16 conversion at line: 1\n" },
        { "empty first line", "", "Length of line 1 is 0 source: 0\nUTF16 length: 0\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir folder;
        ASSERT_TRUE(TestSupport::writeFile(folder.file("utf8test.txt"), c.line + "\nsecond line\n"));
        EXPECT_EQ(runAggTesting(folder.file("utf8test.txt"), folder.path()), c.expected);
        EXPECT_TRUE(std::filesystem::exists(folder.file("test.bmp")));
    }
}

TEST(DrawingChecksTest, MissingTextFileEndsTheCheckWithoutAPicture)
{
    TestSupport::TempDir folder;
    EXPECT_EQ(runAggTesting(folder.file("absent.txt"), folder.path()), "Could not open file\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("test.bmp")));

    // An empty file has no first line: the picture is made without text.
    ASSERT_TRUE(TestSupport::writeFile(folder.file("empty.txt"), ""));
    EXPECT_EQ(runAggTesting(folder.file("empty.txt"), folder.path()), "");
    EXPECT_TRUE(std::filesystem::exists(folder.file("test.bmp")));
}

TEST(DrawingChecksTest, PicturesThatCannotBeSavedAreReported)
{
    TestSupport::TempDir folder;
    const std::string missingFolder = folder.file("absent");
    MapGenerator::installStandardPlugins(TestSupport::resourceDir() + "/fonts/");

    DebugCapture capture;
    testing::internal::CaptureStdout();
    AggTesting(fontFolder(), TESSALINE_DEVCHECKS_TEXT, missingFolder).test();
    testing::internal::GetCapturedStdout();
    MapControlsTest(missingFolder).testTripComputer();
    EXPECT_EQ(capture.lines(),
        std::vector<std::string>({ "OK", "Error saving test image", "Error saving test image" }));
}
