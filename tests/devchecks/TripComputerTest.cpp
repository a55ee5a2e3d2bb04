// The trip-computer panel: its texts, its size changes and its picture, and the check that
// writes "tripComputer.bmp" for a person to look at.

#include "devchecks/MapControlsTest.h"
#include "devchecks/TripComputerControl.h"
#include "graphics/StandardPlugins.h"
#include "tests/renderer/RenderProbes.h"
#include "tests/support/TestSupport.h"

#include <QDebug>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>

using MapControls::TripComputerControl;
using RenderProbes::extentOf;
using RenderProbes::pixel;

namespace {

// Each code point becomes one char, which matches the ASCII texts this file expects.
std::string text(const std::vector<unsigned int>& codePoints)
{
    return std::string(codePoints.begin(), codePoints.end());
}

// Red text pixels: red clearly above the other channels.
bool isText(uint32_t rgba)
{
    // Red sits in the top byte, then green and blue, with alpha lowest; (200, 40, 40) counts as
    // text, since 200 > 100 and 200 > 40 + 60.
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    return r > 100 && r > g + 60 && r > b + 60;
}

bool isFrame(uint32_t rgba)
{
    // A frame pixel is a grey brighter than 90, with its channels within 5 of each other; the
    // panel background, near 14 in each channel, is too dark to count.
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    return r > 90 && std::abs(r - g) < 6 && std::abs(r - b) < 6;
}

class TripComputerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The fonts are installed once for the whole suite, before any control draws text.
        MapGenerator::installStandardPlugins(TestSupport::resourceDir() + "/fonts/");
    }
};

} // namespace

TEST_F(TripComputerTest, SetTimeWritesHoursMinutesAndSeconds)
{
    struct Case {
        long long milliseconds;
        const char* hoursMinutes;
        const char* seconds;
    };
    // For example, 3055333 ms is 3055 s, which is 50 min 55 s; zero and negative times show
    // dashes, and 1 ms already shows zeros.
    const Case cases[] = {
        { 0, "--:--", "--" },
        { -5000, "--:--", "--" },
        { 1, "00:00", "00" },
        { 3055333, "00:50", "55" },
        { 3599999, "00:59", "59" },
        { 3600000, "01:00", "00" },
        // No wrap at a day, nor at a hundred hours.
        { 90061000, "25:01", "01" },
        { 360000000, "100:00", "00" },
    };
    TripComputerControl control(240, 60, TripComputerControl::TWO_ROWS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        // With false the texts change, and the next test shows that the bitmap is left alone.
        control.setTime(c.milliseconds, false);
        EXPECT_EQ(text(control.m_timeHoursMinutes), c.hoursMinutes);
        EXPECT_EQ(text(control.m_timeSeconds), c.seconds);
    }
}

TEST_F(TripComputerTest, ValuesHaveTwoDecimalsUnderAnyLocaleAndLeaveTheBitmapAlone)
{
    TripComputerControl control(240, 60, TripComputerControl::TWO_ROWS);
    // The texts a control holds before any value is set.
    EXPECT_EQ(text(control.m_speed), "0.00");
    EXPECT_EQ(text(control.m_timeHoursMinutes), "--:--");
    EXPECT_EQ(text(control.m_speedUnit), "km/h");
    EXPECT_EQ(text(control.m_distanceUnit), "km");
    EXPECT_EQ(text(control.m_altitudeUnit), "m");

    auto& bitmap = *control.m_bitmap;
    const size_t bytes = size_t(bitmap.getWidth()) * size_t(bitmap.getHeight()) * 4;
    // Every byte is filled with 0x5A, so any drawing at all shows up as a change.
    std::memset(bitmap.getPixels(), 0x5A, bytes);

    // The current locale name is copied, because the string setlocale returns may be overwritten
    // by its next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German formatting uses a comma for decimals, so a value written through the C locale would
    // show "123,99" instead of the expected point.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // Two decimals each time: 100.2 must come out as "100.20".
    control.setValues(123.99f, 100.2f, 1999.55f, 3055333, false);
    // The locale is restored right after the call, before any check can fail.
    std::setlocale(LC_NUMERIC, previous.c_str());
    // Without the German locale the test still runs but proves less, and the message says which
    // locale was used.
    if (!german)
        std::cout << "de_DE.UTF-8 is not installed: the values were written under " << previous << "\n";

    EXPECT_EQ(text(control.m_speed), "123.99");
    EXPECT_EQ(text(control.m_distance), "100.20");
    EXPECT_EQ(text(control.m_altitude), "1999.55");
    EXPECT_EQ(text(control.m_timeHoursMinutes), "00:50");
    EXPECT_EQ(text(control.m_timeSeconds), "55");

    const std::vector<unsigned char> untouched(bytes, 0x5A);
    // setValues with false left every byte of the bitmap as it was filled.
    EXPECT_EQ(std::memcmp(bitmap.getPixels(), untouched.data(), bytes), 0);

    control.setUnits("mph", "mi", "ft");
    EXPECT_EQ(text(control.m_speedUnit), "mph");
    EXPECT_EQ(text(control.m_altitudeUnit), "ft");
    EXPECT_EQ(std::memcmp(bitmap.getPixels(), untouched.data(), bytes), 0);

    control.setTime(61000, true);
    // With true the control draws, so the bytes change.
    EXPECT_NE(std::memcmp(bitmap.getPixels(), untouched.data(), bytes), 0);
}

TEST_F(TripComputerTest, SizeChangesScaleTheLayout)
{
    TripComputerControl control(240, 60, TripComputerControl::TWO_ROWS);
    // The pointer is kept so that a replaced bitmap can be told from the original.
    auto original = control.m_bitmap;
    EXPECT_EQ(control.m_sx, 1.0f);
    EXPECT_EQ(control.m_sy, 1.0f);
    EXPECT_EQ(control.m_framePaint->getStrokeWidth(), 2.0f);

    // The same size only stores the layout.
    control.changeSize(240, 60, TripComputerControl::ONE_ROW);
    // Only the layout changed; the bitmap, the scales and the stroke stay as they were.
    EXPECT_EQ(control.m_align, TripComputerControl::ONE_ROW);
    EXPECT_EQ(control.m_bitmap, original);
    EXPECT_EQ(control.m_sx, 1.0f);
    EXPECT_EQ(control.m_sy, 1.0f);
    EXPECT_EQ(control.m_framePaint->getStrokeWidth(), 2.0f);

    struct Case {
        int width;
        int height;
        TripComputerControl::Align align;
        float sx;
        float sy;
    };
    // The two-row scales are width / 240 and height / 60, and the one-row scales are width / 480
    // and height / 30; for example, 960 x 45 gives 2 and 1.5.
    const Case cases[] = {
        { 480, 60, TripComputerControl::TWO_ROWS, 2.0f, 1.0f },
        { 120, 90, TripComputerControl::TWO_ROWS, 0.5f, 1.5f },
        { 480, 30, TripComputerControl::ONE_ROW, 1.0f, 1.0f },
        // Any layout value but 0 is one row.
        { 960, 45, static_cast<TripComputerControl::Align>(7), 2.0f, 1.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        control.changeSize(c.width, c.height, c.align);
        ASSERT_NE(control.m_bitmap, original);
        EXPECT_EQ(control.m_bitmap->getWidth(), c.width);
        EXPECT_EQ(control.m_bitmap->getHeight(), c.height);
        EXPECT_EQ(control.m_sx, c.sx);
        EXPECT_EQ(control.m_sy, c.sy);
        // The frame stroke follows the horizontal scale, at 2 * sx.
        EXPECT_EQ(control.m_framePaint->getStrokeWidth(), 2.0f * c.sx);
        // All three paints must draw on the new bitmap, not on the one it replaced.
        for (const auto& paint : { control.m_backgroundPaint, control.m_framePaint, control.m_textPaint })
            EXPECT_EQ(paint->m_canvas, control.m_bitmap);
    }
}

TEST_F(TripComputerTest, PanelPicture)
{
    TripComputerControl control(240, 60, TripComputerControl::TWO_ROWS);
    control.setValues(123.99f, 100.2f, 1999.55f, 3055333, true);
    auto& bitmap = *control.m_bitmap;

    // Transparent outside the rounded corners; inside, the background's alpha 180 over a
    // grey that blending onto the transparent picture darkens from 20 to 20 * 180 / 255.
    EXPECT_EQ(pixel(bitmap, 0, 0), 0u);
    // The grey of 20 at alpha 180 comes out as 14 (0x0E) in each channel, with 0xB4 = 180 as the
    // alpha.
    EXPECT_TRUE(RenderProbes::near(pixel(bitmap, 5, 30), 0x0E0E0EB4, 1)) << std::hex << pixel(bitmap, 5, 30);

    // The dashed divider on x = (240 - 2) / 2: grey dashes with gaps between y = 5 and 55.
    const auto divider = extentOf(bitmap, [](uint32_t p) { return isFrame(p); });
    // extentOf gives the box around the pixels its predicate accepts; here that box is a thin
    // column around x = 119.
    EXPECT_GE(divider.left, 117);
    EXPECT_LE(divider.right, 121);
    EXPECT_GE(divider.top, 4);
    EXPECT_LE(divider.bottom, 56);
    // Counts the non-grey pixels on x = 119 between y = 8 and 51; more than 10 of them means the
    // divider is dashed, not solid.
    int gaps = 0;
    for (int y = 8; y < 52; ++y)
        gaps += isFrame(pixel(bitmap, 119, y)) ? 0 : 1;
    EXPECT_GT(gaps, 10);

    // Texts in both halves; the left values end at the left anchor before the divider.
    const auto left = extentOf(bitmap, [](uint32_t p) { return isText(p); });
    // The count here is the number of red pixels anywhere on the panel.
    EXPECT_GT(left.count, 500);
    // The right half starts at x = 125, past the divider.
    int rightHalf = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 125; x < 240; ++x)
            rightHalf += isText(pixel(bitmap, x, y)) ? 1 : 0;
    EXPECT_GT(rightHalf, 200);

    // Twice the width and the same height: every text twice as large and twice as far out.
    TripComputerControl wide(480, 60, TripComputerControl::TWO_ROWS);
    // The same values at twice the width, so the text span of the two panels can be compared.
    wide.setValues(123.99f, 100.2f, 1999.55f, 3055333, true);
    const auto narrowTexts = extentOf(bitmap, [](uint32_t p) { return isText(p); });
    const auto wideTexts = extentOf(*wide.m_bitmap, [](uint32_t p) { return isText(p); });
    const double ratio
        = double(wideTexts.right - wideTexts.left) / double(narrowTexts.right - narrowTexts.left);
    // For example, a text span of 200 pixels on the narrow panel should be about 400 on the wide
    // one.
    EXPECT_NEAR(ratio, 2.0, 0.1);
    // Stroke width 4 = 2 * sx, with sx = 2.
    EXPECT_EQ(wide.m_framePaint->getStrokeWidth(), 4.0f);
}

TEST_F(TripComputerTest, OneRowHasThreeDividers)
{
    TripComputerControl control(480, 30, TripComputerControl::ONE_ROW);
    control.setValues(50, 12.5f, 430, 7200000, true);
    auto& bitmap = *control.m_bitmap;
    // x1 = (240 - 2) / 2, x2 = (480 - 2) / 2, x3 = (720 - 2) / 2.
    for (int x : { 119, 239, 359 }) {
        int grey = 0;
        for (int y = 5; y < 25; ++y)
            grey += isFrame(pixel(bitmap, x, y)) ? 1 : 0;
        // More than 3 grey pixels out of the 20 rows shows a dashed divider on that column.
        EXPECT_GT(grey, 3) << x;
    }
    // Nothing grey between them.
    for (int x : { 60, 180, 300, 420 }) {
        // These columns lie halfway between the dividers, where no pixel may be grey.
        for (int y = 0; y < 30; ++y)
            EXPECT_FALSE(isFrame(pixel(bitmap, x, y))) << x << ", " << y;
    }
}

TEST_F(TripComputerTest, EmptyPanelDrawsNothing)
{
    TripComputerControl control(0, 0, TripComputerControl::TWO_ROWS);
    // A panel of zero size must draw and take a time without crashing, and its bitmap stays 0
    // wide.
    control.drawControl();
    control.setTime(1000, true);
    EXPECT_EQ(control.m_bitmap->getWidth(), 0);
    TripComputerControl negative(-4, 10, TripComputerControl::ONE_ROW);
    negative.drawControl();
    // A negative width leaves the bitmap with no pixels at all.
    EXPECT_EQ(negative.m_bitmap->getPixels(), nullptr);
}

TEST_F(TripComputerTest, CheckWritesTripComputerPicture)
{
    const std::string output = TESSALINE_DEVCHECKS_OUTPUT_DIR;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(output)));
    // The old picture is removed so that only this run's check can produce the file that is
    // checked below.
    std::filesystem::remove(output + "/tripComputer.bmp");
    MapControlsTest(output).testTripComputer();
    QImage picture(QString::fromStdString(output + "/tripComputer.bmp"));
    ASSERT_FALSE(picture.isNull());
    // The picture has the 240 x 60 size of the panel.
    EXPECT_EQ(picture.size(), QSize(240, 60));
}
