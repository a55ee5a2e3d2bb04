/*
 * Tests for the renderer's containers. Point text labels take their boundary, paints, background
 * and priority from a caption or from explicit paints. Symbol containers copy their fields from
 * symbol instructions, and shapes report their type. The priority sort puts the highest priority
 * first and keeps equal priorities in insertion order. The helpers build a caption through the
 * theme builder with a fake adapter, and get the fake paint behind a shared paint so its measuring
 * counters can be checked.
 */
#include "FakeDrawing.h"

#include "renderer/PointTextContainer.h"
#include "renderer/PrioritySort.h"
#include "renderer/ShapeContainer.h"
#include "renderer/SymbolContainer.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <gtest/gtest.h>

using namespace MapGenerator;
using namespace RendererTestSupport;
using MapRenderTheme::AttributeList;

namespace {

// Builds a caption from theme attributes as a theme would, and applies a text scale of 1.0 before
// a label uses it.
std::shared_ptr<MapRenderTheme::Caption> caption(const AttributeList& attributes)
{
    FakeAdapter adapter;
    MapRenderTheme::CaptionBuilder builder(adapter, "caption", attributes);
    std::shared_ptr<MapRenderTheme::Caption> built = builder.build();
    built->scaleTextSize(1.0f);
    return built;
}

// The cast is unchecked, so the paint must really be a FakePaint; any other paint type is
// undefined behaviour.
FakePaint& fake(const std::shared_ptr<MapRenderTheme::Paint>& paint)
{
    return static_cast<FakePaint&>(*paint);
}

} // namespace

TEST(PointTextContainerTest, CaptionBoundaryIsTheTextMeasuredUnderTheFontLock)
{
    auto plain = caption({ { "k", "name" } });
    PointTextContainer label("Wien", 5, 6, plain.get());
    EXPECT_EQ(label.boundary->left, 0);
    EXPECT_EQ(label.boundary->top, 0);
    // The fake paint measures 10 pixels per code point and the text size in height, so "Wien"
    // gives 4 × 10 = 40 by 10. The boundary starts at 0,0 no matter where the label is placed.
    EXPECT_EQ(label.boundary->right, 40);
    EXPECT_EQ(label.boundary->bottom, 10);
    EXPECT_EQ(label.backgroundExtent, 0);
    EXPECT_FALSE(label.backgroundFill);
    EXPECT_FALSE(label.backgroundStroke);
    EXPECT_EQ(label.textPaint, plain->fill);
    EXPECT_EQ(label.haloPaint, plain->stroke);

    // The halo paint measures; the font lock is held while it does and released after.
    FakePaint& halo = fake(plain->stroke);
    EXPECT_GT(halo.measures, 0);
    EXPECT_EQ(halo.unlockedMeasures, 0);
    EXPECT_EQ(halo.lockDepth, 0);
    EXPECT_EQ(fake(plain->fill).measures, 0);
}

TEST(PointTextContainerTest, CaptionBackgroundGrowsTheBoundaryByTwiceItsExtent)
{
    auto framed = caption({ { "k", "name" }, { "bg-rect-over", "2" }, { "bg-rect-stroke", "#000000" },
        { "bg-rect-stroke-width", "1" }, { "bg-rect-rounded", "3" }, { "priority", "7" },
        { "force-draw", "true" } });
    PointTextContainer label("Wien", 0, 0, framed.get());
    // With a background extent of 3 the box grows on every side: 40 + 2 × 3 = 46 wide and 10 + 2 ×
    // 3 = 16 high.
    EXPECT_EQ(label.width(), 46);
    EXPECT_EQ(label.height(), 16);
    EXPECT_EQ(label.backgroundExtent, 3);
    EXPECT_EQ(label.backgroundOver, 2);
    EXPECT_EQ(label.backgroundRounded, 3);
    EXPECT_FALSE(label.backgroundFill);
    EXPECT_EQ(label.backgroundStroke, framed->bgRectStroke);
    EXPECT_EQ(label.priority, 7);
    EXPECT_TRUE(label.forceDraw);

    // A fill alone grows by the margin only.
    PointTextContainer filled("Wien", 0, 0, fakePaint(), nullptr, fakePaint(), nullptr, 2.0f, 0.0f, false, 0);
    // The margin of 2.0 is added on both sides: 40 + 4 = 44 and 10 + 4 = 14.
    EXPECT_EQ(filled.width(), 44);
    EXPECT_EQ(filled.height(), 14);
}

TEST(PointTextContainerTest, MeasuringPaintFallsBackToTheTextPaintOrAUnitBox)
{
    auto text = fakePaint(12);
    // Without a halo, the text paint of size 12 measures: "abc" is 3 × 10 = 30 wide and 12 high.
    PointTextContainer textOnly("abc", 1, 2, text, nullptr, nullptr, false, 0);
    EXPECT_EQ(textOnly.width(), 30);
    EXPECT_EQ(textOnly.height(), 12);
    EXPECT_GT(text->measures, 0);

    // With no paint at all, the boundary stays a 1 × 1 box instead of being zero-sized.
    PointTextContainer none("abc", 1, 2, nullptr, nullptr, nullptr, false, 0);
    EXPECT_EQ(none.width(), 1);
    EXPECT_EQ(none.height(), 1);

    // Code points, not bytes: "Straße" is six.
    PointTextContainer utf8("Stra\xC3\x9F"
                            "e",
        0, 0, fakePaint(), false, 0);
    // Six code points times 10 gives 60, where counting the bytes would give 70.
    EXPECT_EQ(utf8.width(), 60);
    EXPECT_FALSE(utf8.haloPaint);
}

TEST(SymbolContainerTest, InstructionsHandOverTheirFields)
{
    FakeAdapter adapter;
    MapRenderTheme::SymbolBuilder symbolBuilder(
        adapter, "symbol", { { "priority", "4" }, { "force-draw", "true" } }, "");
    auto symbol = symbolBuilder.build();
    symbol->bitmap = fakeBitmap(15, 15);
    SymbolContainer point(symbol.get(), MapCore::Point(93, 94));
    EXPECT_EQ(point.bitmap, symbol->bitmap);
    EXPECT_EQ(point.x, 93);
    EXPECT_EQ(point.y, 94);
    EXPECT_FALSE(point.alignCenter);
    EXPECT_EQ(point.rotation, 0);
    EXPECT_TRUE(point.forceDraw);
    EXPECT_EQ(point.priority, 4);

    // The value is read without regard to case, so "TRUE" turns alignment on.
    MapRenderTheme::LineSymbolBuilder lineBuilder(adapter, "lineSymbol", { { "align-center", "TRUE" } }, "");
    auto lineSymbol = lineBuilder.build();
    // The third argument is the rotation in degrees, taken along the line.
    SymbolContainer along(lineSymbol.get(), MapCore::Point(1, 2), 45.0f);
    EXPECT_TRUE(along.alignCenter);
    EXPECT_EQ(along.rotation, 45.0f);
    EXPECT_FALSE(along.forceDraw);
    // A symbol without a priority attribute gets -1.
    EXPECT_EQ(along.priority, -1);
}

TEST(ShapeContainerTest, ShapesReportTheirType)
{
    auto center = std::make_shared<MapCore::Point>(1, 2);
    std::shared_ptr<ShapeContainer> circle = std::make_shared<CircleContainer>(center, 3.0f);
    std::shared_ptr<ShapeContainer> way
        = std::make_shared<WayContainer>(std::vector<std::vector<MapCore::Point>> { { { 0, 0 }, { 1, 1 } } });
    EXPECT_EQ(circle->getShapeType(), CIRCLE);
    EXPECT_EQ(way->getShapeType(), WAY);
}

TEST(PrioritySortTest, HighestFirstAndEqualPrioritiesKeepTheirOrder)
{
    // Many equal keys: an unstable sort would reorder them.
    std::vector<std::shared_ptr<SymbolContainer>> symbols;
    std::vector<std::shared_ptr<PointTextContainer>> labels;
    for (int i = 0; i < 40; ++i) {
        // Every third index gets priority 5: indices 0, 3, … 39, so 14 of the 40 entries, mixed in
        // with the others.
        const int priority = (i % 3 == 0) ? 5 : 1;
        // x records the insertion index, so within each tie x must rise strictly after sorting.
        symbols.push_back(std::make_shared<SymbolContainer>(nullptr, MapCore::Point(i, 0), false, priority));
        labels.push_back(std::make_shared<PointTextContainer>("t", i, 0, nullptr, false, priority));
    }
    sortByDescendingPriority(symbols);
    sortByDescendingPriority(labels);
    for (size_t i = 1; i < symbols.size(); ++i) {
        ASSERT_GE(symbols[i - 1]->priority, symbols[i]->priority);
        if (symbols[i - 1]->priority == symbols[i]->priority) {
            EXPECT_LT(symbols[i - 1]->x, symbols[i]->x) << i;
        }
        ASSERT_GE(labels[i - 1]->priority, labels[i]->priority);
        if (labels[i - 1]->priority == labels[i]->priority) {
            EXPECT_LT(labels[i - 1]->x, labels[i]->x) << i;
        }
    }
    EXPECT_EQ(symbols.front()->priority, 5);
    // Index 0 has priority 5 and was inserted first, so a stable descending sort must put it at
    // the front.
    EXPECT_EQ(symbols.front()->x, 0);
}
