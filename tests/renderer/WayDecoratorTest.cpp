/*
 * Checks how WayDecorator places symbols and path text along a way given as blocks of points,
 * reading back the containers it appends to an output vector. With the scale factor at 1, symbols
 * keep a 30-pixel margin at each segment end and step 200 pixels unless a repeat gap is given.
 * Path text is measured with a fake paint, and each named segment is followed by a 500-pixel
 * stretch with no text. The fixture resets the process-wide map scale factor around every test
 * because one test raises it to 2.
 */
#include "FakeDrawing.h"

#include "core/MapSettings.h"
#include "renderer/WayDecorator.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MapGenerator;
using namespace RendererTestSupport;
using MapCore::Point;

namespace {

using Way = std::vector<std::vector<Point>>;

class WayDecoratorTest : public ::testing::Test {
protected:
    // The scale factor is shared by the whole process, so it is set before each test and restored
    // after it; without TearDown the factor of 2 from the scale test would carry into later tests.
    void SetUp() override { MapCore::MapSettings::setScaleFactor(1.0f); }
    void TearDown() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    std::vector<std::shared_ptr<SymbolContainer>> symbols(const Way& way, bool repeat, float gap = 0)
    {
        // Passing a copy keeps each case's way as written, whatever renderSymbol does with the way
        // it is handed.
        Way copy = way;
        std::vector<std::shared_ptr<SymbolContainer>> out;
        WayDecorator::renderSymbol(bitmap, false, repeat, gap, copy, out);
        return out;
    }

    // Placed containers are expected to carry this very pointer, so they are compared by identity.
    std::shared_ptr<FakeBitmap> bitmap = fakeBitmap(8, 8);
};

} // namespace

TEST_F(WayDecoratorTest, RepeatingSymbolsAreStepApartAndCarryTheOwedDistance)
{
    // 1050 pixels to the right, then 1000 down.
    auto placed = symbols({ { { 0, 0 }, { 1050, 0 }, { 1050, 1000 } } }, true);
    ASSERT_GE(placed.size(), 6u);
    const double along[] = { 30, 230, 430, 630, 830 };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(placed[i]->x, along[i], 1e-3) << i;
        EXPECT_NEAR(placed[i]->y, 0, 1e-9) << i;
        // Rotation is in degrees along the segment: 0 for rightward, 90 for downward, since y
        // grows down.
        EXPECT_NEAR(placed[i]->rotation, 0, 1e-4) << i;
    }
    // Not at 1030 (20 pixels before the end): the second segment starts afresh 30 in.
    EXPECT_NEAR(placed[5]->x, 1050, 1e-9);
    EXPECT_NEAR(placed[5]->y, 30, 1e-3);
    EXPECT_NEAR(placed[5]->rotation, 90, 1e-4);
    // This overload hands over no priority or force-draw, so the containers get -1 and false.
    EXPECT_EQ(placed[5]->priority, -1);
    EXPECT_FALSE(placed[5]->forceDraw);
    EXPECT_EQ(placed[5]->bitmap, bitmap);

    // 980 pixels leave 150 after the symbol at 830: 50 are still owed into the next segment.
    auto carried = symbols({ { { 0, 0 }, { 980, 0 }, { 980, 1000 } } }, true);
    ASSERT_GE(carried.size(), 6u);
    EXPECT_NEAR(carried[4]->x, 830, 1e-3);
    EXPECT_NEAR(carried[5]->y, 50, 1e-3);
    // Once the owed 50 is paid, the 200-pixel step resumes inside the new segment: 50 + 200 = 250.
    EXPECT_NEAR(carried[6]->y, 250, 1e-3);
}

TEST_F(WayDecoratorTest, SymbolCountsOnShortWaysAndSingleSymbols)
{
    struct Case {
        const char* name;
        Way way;
        bool repeat;
        float gap;
        size_t count;
    };
    // Traced: a segment needs more than twice the 30-pixel margin, so 60 gives none and 61 gives
    // one at 30. A gap of 100 on 500 pixels places symbols at 30, 130, 230, 330 and 430, because
    // 530 is past 470. Only the first block is decorated, so the 5000-pixel second block adds
    // nothing.
    const Case cases[] = {
        { "segments of exactly 60 pixels", { { { 0, 0 }, { 60, 0 }, { 60, 60 } } }, true, 0, 0 },
        { "one segment of 61 pixels", { { { 0, 0 }, { 61, 0 } } }, true, 0, 1 },
        { "single symbol on a long way", { { { 0, 0 }, { 5000, 0 } } }, false, 0, 1 },
        { "repeat gap of 100", { { { 0, 0 }, { 500, 0 } } }, true, 100, 5 },
        { "one point", { { { 0, 0 } } }, true, 0, 0 },
        { "no block", {}, true, 0, 0 },
        { "only the first block", { { { 0, 0 }, { 10, 0 } }, { { 0, 0 }, { 5000, 0 } } }, true, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(symbols(c.way, c.repeat, c.gap).size(), c.count) << c.name;

    // A single symbol goes on the first segment longer than 60 pixels.
    auto single = symbols({ { { 0, 0 }, { 50, 0 }, { 50, 70 }, { 500, 70 } } }, false);
    // The first segment is only 50 long, so the symbol goes 30 pixels into the second, which runs
    // 70 down from (50, 0). The third segment is never used.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NEAR(single[0]->x, 50, 1e-9);
    EXPECT_NEAR(single[0]->y, 30, 1e-3);
}

TEST_F(WayDecoratorTest, DistancesFollowTheMapScaleFactor)
{
    MapCore::MapSettings::setScaleFactor(2.0f);
    // Margin and first distance 60, step 400.
    auto placed = symbols({ { { 0, 0 }, { 1000, 0 } } }, true);
    // A fourth symbol would sit at 1260, past the 1000-pixel end.
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_NEAR(placed[0]->x, 60, 1e-3);
    EXPECT_NEAR(placed[1]->x, 460, 1e-3);
    EXPECT_NEAR(placed[2]->x, 860, 1e-3);
}

TEST_F(WayDecoratorTest, SubPixelRepeatGapStillEnds)
{
    // A gap that truncates to 0 would never advance; it counts as one pixel.
    auto placed = symbols({ { { 0, 0 }, { 200, 0 } } }, true, 0.5f);
    // From 30 to 169, keeping 30 pixels clear of the end.
    ASSERT_EQ(placed.size(), 140u);
    EXPECT_NEAR(placed[1]->x - placed[0]->x, 1, 1e-3);
    EXPECT_NEAR(placed.back()->x, 169, 1e-3);
}

TEST_F(WayDecoratorTest, LineSymbolInstructionIsHandedOver)
{
    FakeAdapter adapter;
    MapRenderTheme::LineSymbolBuilder builder(adapter, "lineSymbol",
        { { "align-center", "true" }, { "repeat", "1" }, { "repeat-gap", "100" } }, "");
    auto lineSymbol = builder.build();
    lineSymbol->bitmap = bitmap;
    Way way { { { 0, 0 }, { 0, 500 } } };
    std::vector<std::shared_ptr<SymbolContainer>> out;
    WayDecorator::renderSymbol(lineSymbol.get(), way, out);
    // At scale factor 1 the 100-pixel repeat gap stays 100, so the 500-pixel vertical way gets
    // symbols at y 30, 130, 230, 330 and 430.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(out[0]->alignCenter);
    EXPECT_NEAR(out[1]->y, 130, 1e-3);
    EXPECT_NEAR(out[1]->rotation, 90, 1e-4);
}

namespace {

// Takes the way by value, so each call hands renderText its own copy.
std::vector<std::shared_ptr<WayTextContainer>> names(
    const std::string& text, MapRenderTheme::Paint* fill, MapRenderTheme::Paint* stroke, Way way)
{
    std::vector<std::shared_ptr<WayTextContainer>> out;
    WayDecorator::renderText(text, fill, stroke, way, out);
    return out;
}

} // namespace

TEST_F(WayDecoratorTest, PathTextNeedsASegmentLongerThanTheTextPlusTen)
{
    auto fill = fakePaint();
    // Ten code points: 100 pixels.
    const std::string text = "0123456789";
    // A lone 110-pixel segment is not longer than 100 + 10, so nothing is written. The next call
    // adds a segment from 110 to 221, which is 111 long and is written.
    EXPECT_EQ(names(text, fill.get(), nullptr, { { { 0, 0 }, { 110, 0 } } }).size(), 0u);
    auto written = names(text, fill.get(), nullptr, { { { 0, 0 }, { 110, 0 }, { 221, 0 } } });
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]->segment, (std::vector<double> { 110, 0, 221, 0 }));
    EXPECT_DOUBLE_EQ(written[0]->length, 111);
    EXPECT_EQ(written[0]->text, text);
    EXPECT_EQ(written[0]->textPaint, fill.get());
    EXPECT_EQ(written[0]->haloPaint, nullptr);
    // The fake paint's counters stay at zero: nothing was measured outside a lock, and every lock
    // was released by the end.
    EXPECT_EQ(fill->unlockedMeasures, 0);
    EXPECT_EQ(fill->lockDepth, 0);
}

TEST_F(WayDecoratorTest, PathTextSkipsFiveHundredPixelsAfterANamedSegment)
{
    auto fill = fakePaint();
    auto stroke = fakePaint();
    // Segment lengths 200 (named), 300, 199, 2 (the skip runs out here), 200 (named).
    auto written = names("abc", fill.get(), stroke.get(),
        { { { 0, 0 }, { 200, 0 }, { 500, 0 }, { 699, 0 }, { 701, 0 }, { 901, 0 } } });
    // The 199-pixel segment could hold "abc" but lies inside the skip: 200 pixels remain after the
    // 300 and 1 after the 199. So the text goes on the segment starting at 701.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]->segment[0], 0);
    EXPECT_EQ(written[1]->segment[0], 701);
    EXPECT_EQ(written[1]->haloPaint, stroke.get());
}

TEST_F(WayDecoratorTest, PathTextRunsLeftToRightWhicheverWayTheWayRuns)
{
    auto fill = fakePaint();
    auto forward = names("a", fill.get(), nullptr, { { { 10, 100 }, { 200, 20 } } });
    auto backward = names("a", fill.get(), nullptr, { { { 200, 20 }, { 10, 100 } } });
    ASSERT_EQ(forward.size(), 1u);
    ASSERT_EQ(backward.size(), 1u);
    // The written segment always runs with x increasing, so both directions give the same points
    // and the same angle.
    EXPECT_EQ(forward[0]->segment, backward[0]->segment);
    EXPECT_EQ(forward[0]->segment, (std::vector<double> { 10, 100, 200, 20 }));
    EXPECT_DOUBLE_EQ(forward[0]->angle, backward[0]->angle);
    EXPECT_DOUBLE_EQ(forward[0]->angle, std::atan2(-80.0, 190.0));

    // Straight up: equal x keeps the way's own first point first.
    auto vertical = names("a", fill.get(), nullptr, { { { 50, 200 }, { 50, 0 } } });
    ASSERT_EQ(vertical.size(), 1u);
    // -acos(0) is -π/2, pointing up on a screen where y grows downward.
    EXPECT_DOUBLE_EQ(vertical[0]->angle, -std::acos(0.0));
}

TEST_F(WayDecoratorTest, PathTextWithoutFillWritesNothing)
{
    auto stroke = fakePaint();
    const Way way { { { 0, 0 }, { 500, 0 } } };
    // Without a fill paint nothing is written, even when a halo stroke is given.
    EXPECT_TRUE(names("a", nullptr, stroke.get(), way).empty());
    EXPECT_TRUE(names("a", nullptr, nullptr, way).empty());

    FakeAdapter adapter;
    MapRenderTheme::PathTextBuilder builder(adapter, "pathText", { { "k", "name" } });
    auto pathText = builder.build();
    Way copy = way;
    std::vector<std::shared_ptr<WayTextContainer>> out;
    // The instruction overload passes the instruction's own fill and stroke as the text and halo
    // paints.
    WayDecorator::renderText("a", pathText.get(), copy, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->textPaint, pathText->fill.get());
    EXPECT_EQ(out[0]->haloPaint, pathText->stroke.get());
}
