#include "PlacementFixtures.h"

#include "core/MapSettings.h"
#include "renderer/LabelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MapGenerator;
using namespace RendererTestSupport;

namespace {

class LabelPlacementTest : public ::testing::Test {
protected:
    void SetUp() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    // Runs the whole placement for a tile nobody has drawn around.
    Labels place(Labels labels, Symbols& symbols, Labels& areaLabels)
    {
        WayNames wayNames;
        auto tile = std::make_shared<MapCore::Tile>(100, 100, 10);
        Labels result;
        placement.placeLabels(labels, symbols, areaLabels, wayNames, tile, result);
        return result;
    }

    LabelPlacement placement;
    SceneBuilder scene;
};

} // namespace

TEST_F(LabelPlacementTest, OutOfTileTestsAreStrict)
{
    struct Case {
        const char* name;
        double x, y;
        bool removed;
    };
    // Area labels 40 x 10, x already centred.
    const Case areaCases[] = {
        { "x at the right edge", 256, 50, false },
        { "x past the right edge", 256.5, 50, true },
        { "top at the bottom edge", 50, 266, false },
        { "top past the bottom edge", 50, 266.5, true },
        { "right end at the left edge", -40, 50, false },
        { "right end past the left edge", -40.5, 50, true },
        { "y + h at the top edge", 50, -10, false },
        { "y + h past the top edge", 50, -10.5, true },
    };
    for (const Case& c : areaCases)
        EXPECT_EQ(placement.removeOutOfTileAreaLabelsHelper(scene.label("abcd", c.x, c.y)), c.removed)
            << c.name;

    // Point labels 40 x 10, x the centre of the text.
    const Case labelCases[] = {
        { "left end at the right edge", 276, 50, false },
        { "left end past the right edge", 276.5, 50, true },
        { "top at the bottom edge", 50, 266, false },
        { "top past the bottom edge", 50, 266.5, true },
        { "right end at the left edge", -20, 50, false },
        { "right end past the left edge", -20.5, 50, true },
        { "reference line at the top edge", 50, 0, false },
        { "reference line above the top", 50, -0.5, true },
    };
    for (const Case& c : labelCases)
        EXPECT_EQ(placement.removeOutOfTileLabelsHelper(scene.label("abcd", c.x, c.y)), c.removed) << c.name;

    // Symbols 16 x 16 by their top-left corner.
    const Case symbolCases[] = {
        { "at the right edge", 256, 50, false },
        { "past the right edge", 256.5, 50, true },
        { "at the bottom edge", 50, 256, false },
        { "past the bottom edge", 50, 256.5, true },
        { "touching the left edge", -16, 50, false },
        { "past the left edge", -16.5, 50, true },
        { "touching the top edge", 50, -16, false },
        { "past the top edge", 50, -16.5, true },
    };
    for (const Case& c : symbolCases)
        EXPECT_EQ(placement.removeOutOfTileSymbolsHelper(SceneBuilder::symbol(c.x, c.y)), c.removed)
            << c.name;
}

TEST_F(LabelPlacementTest, AreaLabelsOverlapWithATwoPixelMargin)
{
    struct Case {
        const char* name;
        double x, y;
        bool removed;
    };
    // The earlier label spans 10..50 and 10..20; its box with the margin is 8..52, 8..22.
    const Case cases[] = {
        { "left edge 2 pixels right of the right edge", 52, 10, true },
        { "left edge 3 pixels right of the right edge", 53, 10, false },
        { "top 2 pixels below the bottom", 20, 22, true },
        { "top 3 pixels below the bottom", 20, 23, false },
        { "right end 2 pixels left of the left edge", -32, 10, true },
        { "right end 3 pixels left of the left edge", -33, 10, false },
    };
    for (const Case& c : cases) {
        Labels areaLabels { scene.label("abcd", 10, 10), scene.label("efgh", c.x, c.y) };
        placement.removeOverlappingAreaLabels(areaLabels);
        EXPECT_EQ(areaLabels.size(), c.removed ? 1u : 2u) << c.name;
        EXPECT_EQ(areaLabels[0]->text, "abcd") << c.name;
    }

    // Removal keeps testing the successor at the same index.
    Labels chain { scene.label("a", 10, 10), scene.label("b", 12, 10), scene.label("c", 14, 10),
        scene.label("d", 100, 10) };
    placement.removeOverlappingAreaLabels(chain);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1]->text, "d");
}

TEST_F(LabelPlacementTest, SymbolOverlapAndForcedSymbols)
{
    auto shared = fakeBitmap(16, 16);
    struct Case {
        const char* name;
        std::shared_ptr<SymbolContainer> later;
        bool removed;
    };
    // The earlier symbol covers 10..26; with the margin 8..28.
    const Case cases[] = {
        { "touching the margin", SceneBuilder::symbol(28, 10), true },
        { "one pixel beyond the margin", SceneBuilder::symbol(29, 10), false },
        { "forced, other bitmap, same place", SceneBuilder::symbol(10, 10, 16, true), false },
        { "forced, same bitmap object", SceneBuilder::symbol(10, 10, 16, true, shared), true },
        { "forced, same bitmap, apart", SceneBuilder::symbol(40, 10, 16, true, shared), false },
    };
    for (const Case& c : cases) {
        Symbols symbols { SceneBuilder::symbol(10, 10, 16, false, shared), c.later };
        placement.removeOverlappingSymbols(symbols);
        EXPECT_EQ(symbols.size(), c.removed ? 1u : 2u) << c.name;
    }
}

TEST_F(LabelPlacementTest, SymbolsGiveWayToAreaLabelsUnlessForced)
{
    // The area label spans 100..140 and 40..50 (y is its bottom); with the margin 98..142, 38..52.
    struct Case {
        const char* name;
        std::shared_ptr<SymbolContainer> symbol;
        bool removed;
    };
    const Case cases[] = {
        { "touching the right margin", SceneBuilder::symbol(142, 40), true },
        { "beyond the right margin", SceneBuilder::symbol(143, 40), false },
        { "touching the bottom margin", SceneBuilder::symbol(110, 52), true },
        { "beyond the bottom margin", SceneBuilder::symbol(110, 53), false },
        { "above, touching the top margin", SceneBuilder::symbol(110, 22), true },
        { "forced, on the label", SceneBuilder::symbol(110, 40, 16, true), false },
    };
    for (const Case& c : cases) {
        Symbols symbols { c.symbol };
        Labels areaLabels { scene.label("abcd", 100, 50) };
        placement.removeOverlappingSymbolsWithAreaLabels(symbols, areaLabels);
        EXPECT_EQ(symbols.empty(), c.removed) << c.name;
    }
}

TEST_F(LabelPlacementTest, EqualWayNamesAtOnePlaceAreWrittenOnce)
{
    struct Case {
        const char* name;
        std::string laterText;
        double x1, y1, x2, y2;
        bool removed;
    };
    // The earlier segment runs from (0, 100) up to (50, 80): its corners widen to (-4, 96)
    // and (54, 84), so its box spans 84..96 vertically, inside the segment's own 80..100.
    const Case cases[] = {
        { "same text, inside the box", "Main", 10, 90, 20, 95, true },
        { "same text, within the segment but below the box", "Main", 10, 97, 20, 99, false },
        { "same text, within the widening to the right", "Main", 54, 90, 80, 90, true },
        { "same text, beyond the widening", "Main", 55, 90, 80, 90, false },
        { "other text at the same place", "High", 0, 100, 50, 80, false },
    };
    for (const Case& c : cases) {
        WayNames names { scene.wayName("Main", 0, 100, 50, 80),
            scene.wayName(c.laterText, c.x1, c.y1, c.x2, c.y2) };
        placement.removeOverlappingWaynames(names);
        EXPECT_EQ(names.size(), c.removed ? 1u : 2u) << c.name;
    }
}

TEST_F(LabelPlacementTest, LabelsLoseSymbolsThatAreNotInTheList)
{
    auto kept = SceneBuilder::symbol(10, 10);
    auto dropped = SceneBuilder::symbol(10, 10);
    Labels labels { scene.label("a", 0, 0, kept), scene.label("b", 0, 0, dropped), scene.label("c", 0, 0) };
    Symbols symbols { kept };
    placement.removeEmptySymbolReferences(labels, symbols);
    EXPECT_EQ(labels[0]->symbol, kept);
    EXPECT_EQ(labels[1]->symbol, nullptr);
    EXPECT_EQ(labels[2]->symbol, nullptr);
}

TEST_F(LabelPlacementTest, FourCandidateSweepOnSmallScenes)
{
    // A label of 40 x 10 at (100, 100) around a 15 x 15 symbol centred on the point:
    // candidates up (80, 89), down (80, 121), left (49, 105), right (111, 105 - 0.1f).
    auto symbolAt = [] { return SceneBuilder::symbol(93, 93, 15); };

    struct Case {
        const char* name;
        Symbols others; // further symbols, before the label's own
        double x, y; // where the label goes; NAN when it is not placed
    };
    const double lifted = 105 - static_cast<double>(0.1f);
    const Case cases[] = {
        { "up is free", {}, 80, 89 },
        { "up blocked: right is a tenth higher than left", { SceneBuilder::symbol(80, 70) }, 111, lifted },
        { "up and right blocked", { SceneBuilder::symbol(80, 70), SceneBuilder::symbol(130, 95) }, 49, 105 },
        { "only down left",
            { SceneBuilder::symbol(80, 70), SceneBuilder::symbol(130, 95), SceneBuilder::symbol(40, 95) }, 80,
            121 },
        { "all four blocked",
            { SceneBuilder::symbol(80, 70), SceneBuilder::symbol(130, 95), SceneBuilder::symbol(40, 95),
                SceneBuilder::symbol(80, 115) },
            NAN, NAN },
    };
    for (const Case& c : cases) {
        LabelPlacement fresh;
        Symbols symbols = c.others;
        auto own = symbolAt();
        symbols.push_back(own);
        Labels areaLabels;
        Labels labels { scene.label("abcd", 100, 100, own) };
        WayNames wayNames;
        auto tile = std::make_shared<MapCore::Tile>(7, 7, 10);
        Labels result;
        fresh.placeLabels(labels, symbols, areaLabels, wayNames, tile, result);
        if (std::isnan(c.x)) {
            EXPECT_TRUE(result.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(result.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(result[0]->x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(result[0]->y, c.y) << c.name;
        EXPECT_EQ(result[0]->symbol, own) << c.name;
        EXPECT_NE(result[0], labels[0]) << c.name << ": placed labels are new objects";
    }
}

TEST_F(LabelPlacementTest, LabelsWithoutSymbolHaveOneCandidate)
{
    // Placed at (x - w/2, y) when free; gone when a symbol covers that spot.
    Symbols none;
    Labels noAreas;
    Labels free = place({ scene.label("abcd", 100, 100) }, none, noAreas);
    ASSERT_EQ(free.size(), 1u);
    EXPECT_DOUBLE_EQ(free[0]->x, 80);
    EXPECT_DOUBLE_EQ(free[0]->y, 100);

    placement = LabelPlacement();
    Symbols blocking { SceneBuilder::symbol(90, 85) };
    EXPECT_TRUE(place({ scene.label("abcd", 100, 100) }, blocking, noAreas).empty());
    EXPECT_EQ(blocking.size(), 1u);
}

TEST_F(LabelPlacementTest, SweepOutcomes)
{
    Symbols none;
    Labels noAreas;
    struct Case {
        const char* name;
        Labels labels;
        std::vector<std::string> placed; // in the order placement returns them
    };
    const Case cases[] = {
        // Equal reference lines: only the candidate entered first can be chosen.
        { "equal y, far apart", { scene.label("a", 50, 100), scene.label("b", 200, 100) }, { "a" } },
        { "second box reaches into the first",
            { scene.label("abcd", 100, 100), scene.label("efgh", 110, 105) }, { "abcd" } },
        { "second just below the first", { scene.label("abcd", 100, 100), scene.label("efgh", 110, 111) },
            { "abcd", "efgh" } },
        { "second to the right", { scene.label("abcd", 100, 100), scene.label("efgh", 141, 105) },
            { "abcd", "efgh" } },
        { "top first, whatever the list order",
            { scene.label("low", 100, 200), scene.label("high", 100, 50) }, { "high", "low" } },
    };
    for (const Case& c : cases) {
        LabelPlacement fresh;
        Symbols symbols;
        Labels areaLabels;
        WayNames wayNames;
        auto tile = std::make_shared<MapCore::Tile>(3, 3, 10);
        Labels labels = c.labels;
        Labels result;
        fresh.placeLabels(labels, symbols, areaLabels, wayNames, tile, result);
        std::vector<std::string> texts;
        for (const auto& label : result)
            texts.push_back(label->text);
        EXPECT_EQ(texts, c.placed) << c.name;
    }
}

TEST_F(LabelPlacementTest, LabelWhoseSymbolWasDroppedIsPlacedAtItsPoint)
{
    // Two symbols on one spot: the later one goes, and its label keeps one candidate.
    auto first = SceneBuilder::symbol(92, 92);
    auto second = SceneBuilder::symbol(94, 92);
    Symbols symbols { first, second };
    Labels areaLabels;
    Labels result = place({ scene.label("abcd", 100, 160, second) }, symbols, areaLabels);
    ASSERT_EQ(symbols.size(), 1u);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_DOUBLE_EQ(result[0]->x, 80);
    EXPECT_DOUBLE_EQ(result[0]->y, 160);
    EXPECT_EQ(result[0]->symbol, nullptr);
}

TEST_F(LabelPlacementTest, AreaLabelsAreCentredThinnedAndBlockCandidates)
{
    Symbols symbols;
    // Centred to 80..120; the second overlaps it and goes; the third lies outside the tile.
    Labels areaLabels { scene.label("abcd", 100, 50), scene.label("efgh", 110, 52),
        scene.label("ijkl", 400, 50) };
    // A label whose only candidate (80, 60) lies within the area label's margin below.
    Labels result = place({ scene.label("mnop", 100, 60) }, symbols, areaLabels);
    ASSERT_EQ(areaLabels.size(), 1u);
    EXPECT_DOUBLE_EQ(areaLabels[0]->x, 80);
    EXPECT_TRUE(result.empty());
}

TEST_F(LabelPlacementTest, PlacedLabelsKeepTheirCaptionBackground)
{
    auto fill = fakePaint();
    auto label = std::make_shared<PointTextContainer>(
        "abcd", 100, 100, scene.textPaint, scene.haloPaint, fill, nullptr, 3.0f, 2.0f, false, 5);
    Symbols symbols;
    Labels areaLabels;
    Labels result = place({ label }, symbols, areaLabels);
    ASSERT_EQ(result.size(), 1u);
    // The candidate was made for the grown box (46 wide), so the label is centred on it.
    EXPECT_DOUBLE_EQ(result[0]->x, 77);
    EXPECT_EQ(result[0]->backgroundFill, fill);
    EXPECT_EQ(result[0]->backgroundExtent, 3.0f);
    EXPECT_EQ(result[0]->backgroundRounded, 2.0f);
    EXPECT_EQ(result[0]->width(), 46);
    EXPECT_EQ(result[0]->priority, 5);
}

TEST_F(LabelPlacementTest, TwoCandidateVariantPlacesAboveTheSymbol)
{
    auto own = SceneBuilder::symbol(93, 93, 15);
    Symbols symbols;
    Labels areaLabels;
    Labels labels { scene.label("abcd", 100, 100, own) };
    Labels result;
    placement.processTwoPointGreedy(labels, symbols, areaLabels, result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_DOUBLE_EQ(result[0]->x, 80 - static_cast<double>(0.1f));
    EXPECT_DOUBLE_EQ(result[0]->y, 86);
}

namespace {

// The texts of placed labels, in the order placement returns them.
std::vector<std::string> textsOf(const Labels& labels)
{
    std::vector<std::string> texts;
    for (const auto& label : labels)
        texts.push_back(label->text);
    return texts;
}

} // namespace

TEST_F(LabelPlacementTest, HigherPriorityWinsOverAnOverlappingLabelAboveIt)
{
    Symbols symbols;
    Labels areaLabels;
    // The village's line (100) lies above the town's (105), and their boxes overlap.
    Labels result
        = place({ scene.label("Town", 105, 105, nullptr, 90), scene.label("Village", 100, 100, nullptr, 80) },
            symbols, areaLabels);
    EXPECT_EQ(textsOf(result), std::vector<std::string>({ "Town" }));
}

TEST_F(LabelPlacementTest, LowerPriorityTakesAnotherFreeCandidate)
{
    // The village's symbol of 16 x 16 is centred on (100, 100); its label's candidates are up
    // (80, 88), down (80, 122), left (48, 105) and right (112, 105 - 0.1f). The town's name,
    // with no symbol, sits at (40, 90) and touches the up candidate's box.
    auto village = SceneBuilder::symbol(92, 92);
    Symbols symbols { village };
    Labels areaLabels;
    Labels result
        = place({ scene.label("town", 60, 90, nullptr, 90), scene.label("vill", 100, 100, village, 80) },
            symbols, areaLabels);
    ASSERT_EQ(textsOf(result), std::vector<std::string>({ "town", "vill" }));
    EXPECT_DOUBLE_EQ(result[0]->x, 40);
    EXPECT_DOUBLE_EQ(result[0]->y, 90);
    // The highest free candidate is the right one.
    EXPECT_DOUBLE_EQ(result[1]->x, 112);
    EXPECT_DOUBLE_EQ(result[1]->y, 105 - static_cast<double>(0.1f));
    EXPECT_EQ(result[1]->symbol, village);
}

TEST_F(LabelPlacementTest, PeakNameWinsOverTheNeighbouringPeaksElevation)
{
    // Names 8 pixels above their peaks (priority 45), elevations 17 below (44). The first
    // peak's elevation (box 80..120 by 67..77) lies over the second peak's name (84..124 by
    // 70..80).
    Symbols symbols;
    Labels areaLabels;
    Labels result = place(
        { scene.label("Alph", 100, 60 - 8, nullptr, 45), scene.label("Beta", 104, 88 - 8, nullptr, 45),
            scene.label("2300", 100, 60 + 17, nullptr, 44), scene.label("1900", 104, 88 + 17, nullptr, 44) },
        symbols, areaLabels);
    EXPECT_EQ(textsOf(result), std::vector<std::string>({ "Alph", "Beta", "1900" }));
}

TEST_F(LabelPlacementTest, EqualPrioritiesKeepTheTopDownSweep)
{
    // One priority, symbols and labels without them mixed; the positions are what the
    // top-down sweep gives for the whole list.
    const int priority = 80;
    auto first = SceneBuilder::symbol(92, 92);
    auto second = SceneBuilder::symbol(132, 97);
    Symbols symbols { first, second };
    Labels areaLabels;
    Labels result = place(
        { scene.label("abcd", 100, 100, first, priority), scene.label("efghij", 140, 105, second, priority),
            // The same line as the first's up candidate, far to the right.
            scene.label("same", 220, 88, nullptr, priority),
            // Overlaps nothing but lies in the height band of a label placed
            // to its right.
            scene.label("left", 20, 92, nullptr, priority), scene.label("low", 100, 200, nullptr, priority) },
        symbols, areaLabels);
    struct Placed {
        std::string text;
        double x, y;
    };
    std::vector<Placed> placed;
    for (const auto& label : result)
        placed.push_back({ label->text, label->x, label->y });
    // "same" shares its line with the first label's up candidate, which entered first;
    // "left" is dropped by the first label's placement although their boxes do not meet.
    const std::vector<Placed> expected
        = { { "abcd", 80, 88 }, { "efghij", 152, 110 - static_cast<double>(0.1f) }, { "low", 85, 200 } };
    ASSERT_EQ(placed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(placed[i].text, expected[i].text) << i;
        EXPECT_DOUBLE_EQ(placed[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(placed[i].y, expected[i].y) << i;
    }
}
