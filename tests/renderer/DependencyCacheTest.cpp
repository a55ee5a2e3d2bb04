#include "PlacementFixtures.h"

#include "core/MapSettings.h"
#include "renderer/LabelPlacement.h"

#include <gtest/gtest.h>

using namespace MapGenerator;
using namespace RendererTestSupport;

namespace {

const uint8_t ZOOM = 8;

struct Drawn {
    Labels labels;
    Symbols symbols;
    Labels areaLabels;
};

class DependencyCacheTest : public ::testing::Test {
protected:
    void SetUp() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    // One tile's placement, as the renderer runs it.
    Drawn draw(long long x, long long y, Labels labels, Symbols symbols = {}, Labels areaLabels = {},
        WayNames wayNames = {})
    {
        auto tile = std::make_shared<MapCore::Tile>(x, y, ZOOM);
        Drawn drawn;
        placement.placeLabels(labels, symbols, areaLabels, wayNames, tile, drawn.labels);
        drawn.symbols = symbols;
        drawn.areaLabels = areaLabels;
        return drawn;
    }

    std::shared_ptr<DependencyOnTile> record(long long x, long long y)
    {
        return placement.dependencyCache->findRecord(MapCore::Tile(x, y, ZOOM));
    }

    static std::vector<const PointTextContainer*> withText(const Labels& labels, const std::string& text)
    {
        std::vector<const PointTextContainer*> found;
        for (const auto& label : labels)
            if (label->text == text)
                found.push_back(label.get());
        return found;
    }

    LabelPlacement placement;
    SceneBuilder scene;
};

} // namespace

// A 3 x 3 block of tiles around (10, 10): the centre is drawn first.
TEST_F(DependencyCacheTest, LabelCrossingTheRightBorderIsDrawnOnTheNeighbourAtTheMatchingPosition)
{
    // "Bridge" is 60 x 10; centred on x = 240 it spans 210..270, past the right edge at 256.
    Drawn centre = draw(10, 10, { scene.label("Bridge", 240, 100) });
    auto onCentre = withText(centre.labels, "Bridge");
    // Placed, plus the copy the tile recorded for itself: both at the same spot.
    ASSERT_EQ(onCentre.size(), 2u);
    for (const PointTextContainer* label : onCentre) {
        EXPECT_DOUBLE_EQ(label->x, 210);
        EXPECT_DOUBLE_EQ(label->y, 100);
    }
    ASSERT_TRUE(record(10, 10)->drawn);
    ASSERT_EQ(record(11, 10)->labels.size(), 1u);
    EXPECT_FALSE(record(11, 10)->drawn);
    EXPECT_TRUE(record(11, 10)->symbols.empty());
    for (auto [x, y] :
        { std::pair { 9, 9 }, { 10, 9 }, { 11, 9 }, { 9, 10 }, { 9, 11 }, { 10, 11 }, { 11, 11 } })
        EXPECT_TRUE(record(x, y)->labels.empty()) << x << "," << y;

    // The neighbour has its own "Bridge" with the same paints, and a label in the way of the
    // recorded one.
    Drawn right = draw(11, 10,
        { scene.label("Bridge", -10, 100), scene.label("Mill", 20, 105), scene.label("Farm", 150, 200) });
    auto onRight = withText(right.labels, "Bridge");
    ASSERT_EQ(onRight.size(), 1u) << "the neighbour's own copy gives way to the recorded one";
    EXPECT_DOUBLE_EQ(onRight[0]->x, 210 - 256);
    EXPECT_DOUBLE_EQ(onRight[0]->y, 100);
    EXPECT_EQ(onRight[0]->textPaint, scene.textPaint);
    EXPECT_EQ(onRight[0]->haloPaint, scene.haloPaint);
    EXPECT_TRUE(withText(right.labels, "Mill").empty()) << "its only candidate hits the recorded label";
    EXPECT_EQ(withText(right.labels, "Farm").size(), 1u);
    // The centre is drawn: nothing of the neighbour is recorded back into it.
    EXPECT_EQ(record(10, 10)->labels.size(), 1u);
}

TEST_F(DependencyCacheTest, DrawingTheNeighbourFirstDropsCrossingItems)
{
    draw(11, 10, {});
    ASSERT_TRUE(record(11, 10)->drawn);

    auto symbol = SceneBuilder::symbol(232, 92);
    Drawn centre = draw(10, 10, { scene.label("Bridge", 240, 100), scene.label("Tower", 240, 160, symbol) },
        { symbol, SceneBuilder::symbol(250, 20) }, { scene.label("Lake", 240, 220) });
    EXPECT_TRUE(withText(centre.labels, "Bridge").empty()) << "its one candidate reaches past the drawn edge";
    // With a symbol, the left candidate stays inside: 240 - 8 - 50 - 4.
    auto tower = withText(centre.labels, "Tower");
    ASSERT_EQ(tower.size(), 1u);
    EXPECT_DOUBLE_EQ(tower[0]->x, 178);
    EXPECT_TRUE(centre.areaLabels.empty()) << "the area label reaches past the drawn edge";
    ASSERT_EQ(centre.symbols.size(), 1u) << "the symbol at 250 reaches past the drawn edge";
    EXPECT_EQ(centre.symbols[0], symbol);
    EXPECT_TRUE(record(11, 10)->labels.empty());
}

TEST_F(DependencyCacheTest, TilesWhoseHashesCollideKeepSeparateRecords)
{
    // (5, 40) and (6, 9) share a hash code.
    ASSERT_EQ(MapCore::Tile(5, 40, ZOOM).hashCode(), MapCore::Tile(6, 9, ZOOM).hashCode());
    draw(5, 40, { scene.label("Bridge", 240, 100) }, { SceneBuilder::symbol(250, 20) });
    ASSERT_EQ(record(5, 40)->labels.size(), 1u);

    Drawn other = draw(6, 9, { scene.label("Bridge", 240, 100) });
    EXPECT_NE(record(5, 40), record(6, 9));
    // Nothing of the first tile's record reaches the second, and the second's right
    // neighbour is not taken for drawn: its label crosses and is placed and recorded.
    ASSERT_EQ(withText(other.labels, "Bridge").size(), 2u);
    EXPECT_TRUE(other.symbols.empty());
    EXPECT_EQ(record(7, 9)->labels.size(), 1u);
    EXPECT_EQ(record(6, 40)->labels.size(), 1u);
    EXPECT_EQ(record(6, 40)->symbols.size(), 1u);

    // Column 0 and column -1 share a hash code as well: the left neighbour of a tile in
    // column 0 is its own tile, not the tile itself.
    Drawn edge = draw(0, 3, { scene.label("Quay", 10, 100) });
    EXPECT_EQ(withText(edge.labels, "Quay").size(), 2u);
    ASSERT_TRUE(record(-1, 3));
    EXPECT_FALSE(record(-1, 3)->drawn);
    EXPECT_EQ(record(-1, 3)->labels.size(), 1u);
    EXPECT_DOUBLE_EQ(record(-1, 3)->labels[0]->point.x, -10 + 256);
}

TEST_F(DependencyCacheTest, CornerItemsReachTheDiagonalNeighbourThroughUpAndDown)
{
    // A 16 x 16 symbol over the bottom-right corner.
    draw(10, 10, {}, { SceneBuilder::symbol(250, 250) });
    struct Case {
        long long x, y;
        double px, py;
    };
    const Case cases[]
        = { { 10, 11, 250, -6 }, { 11, 11, -6, -6 }, { 11, 10, -6, 250 }, { 10, 10, 250, 250 } };
    for (const Case& c : cases) {
        auto r = record(c.x, c.y);
        ASSERT_EQ(r->symbols.size(), 1u) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(r->symbols[0]->point.x, c.px) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(r->symbols[0]->point.y, c.py) << c.x << "," << c.y;
    }
    const auto& description = record(10, 10)->symbols[0]->value;
    EXPECT_EQ(record(11, 11)->symbols[0]->value, description) << "one description for all tiles";
    EXPECT_EQ(description->tiles.size(), 4u);

    // A drawn diagonal neighbour gets nothing; the edge neighbours still do.
    draw(21, 21, {});
    draw(20, 20, {}, { SceneBuilder::symbol(250, 250) });
    EXPECT_EQ(record(20, 21)->symbols.size(), 1u);
    EXPECT_EQ(record(21, 20)->symbols.size(), 1u);
    EXPECT_TRUE(record(21, 21)->symbols.empty());
}

TEST_F(DependencyCacheTest, SymbolEdgeTestsDiffer)
{
    // A symbol at y = 0 does not cross the top; a label's symbol touching the top does, and
    // takes the label along. Way names are never recorded.
    auto touching = SceneBuilder::symbol(92, 0);
    auto& cache = *placement.dependencyCache;
    MapCore::Tile tile(10, 10, ZOOM);
    cache.generateTileAndDependencyOnTile(&tile);
    Labels labels { scene.label("Peak", 100, 60, touching) };
    Symbols symbols { touching };
    Labels areaLabels;
    WayNames wayNames { scene.wayName("Road", -50, 100, 300, 100) };
    cache.fillDependencyOnTile(labels, symbols, areaLabels, wayNames);
    auto up = record(10, 9);
    ASSERT_EQ(up->labels.size(), 1u);
    EXPECT_DOUBLE_EQ(up->labels[0]->point.y, 60 + 256);
    EXPECT_TRUE(up->symbols.empty());
    EXPECT_TRUE(record(9, 10)->labels.empty());
    EXPECT_TRUE(record(11, 10)->labels.empty());

    // Up drawn now: the same symbol a pixel higher is removed before anything is recorded.
    MapCore::Tile below(10, 11, ZOOM);
    cache.generateTileAndDependencyOnTile(&below);
    Symbols crossing { SceneBuilder::symbol(92, -1), SceneBuilder::symbol(92, 0) };
    cache.removeSymbolsFromDrawnAreas(crossing);
    ASSERT_EQ(crossing.size(), 1u);
    EXPECT_EQ(crossing[0]->y, 0);
}

TEST_F(DependencyCacheTest, TileItemsCollidingWithRecordedItemsGo)
{
    // The left neighbour records for this tile a 60 x 10 label at (-50, 100) and a 16 x 16
    // symbol at (-6, 150): boxes -50..10 x 90..100 and -6..10 x 150..166. The left edge is
    // drawn, so every item here starts at x >= 0.
    enum Kind { SYMBOL, FORCED_SYMBOL, AREA_LABEL };
    struct Case {
        const char* name;
        Kind kind;
        double x, y; // symbol: top-left corner; area label "ab" (20 x 10): centre and bottom
        bool kept;
    };
    const Case cases[] = {
        { "symbol touching the recorded label", SYMBOL, 10, 96, false },
        { "symbol right of the recorded label", SYMBOL, 11, 96, true },
        { "forced symbol on the recorded label", FORCED_SYMBOL, 0, 90, true },
        { "symbol within the recorded symbol's margin", SYMBOL, 12, 150, false },
        { "symbol beyond the recorded symbol's margin", SYMBOL, 13, 150, true },
        { "symbol touching the margin below", SYMBOL, 0, 168, false },
        { "symbol below the margin", SYMBOL, 0, 169, true },
        { "forced symbol on the recorded symbol", FORCED_SYMBOL, 0, 150, true },
        { "area label touching the recorded label", AREA_LABEL, 20, 95, false },
        { "area label right of the recorded label", AREA_LABEL, 21, 95, true },
        { "area label touching the recorded symbol", AREA_LABEL, 20, 170, false },
        { "area label right of the recorded symbol", AREA_LABEL, 21, 170, true },
    };
    for (const Case& c : cases) {
        placement = LabelPlacement();
        draw(9, 10, { scene.label("Bridge", 236, 100) }, { SceneBuilder::symbol(250, 150) });
        ASSERT_EQ(record(10, 10)->labels.size(), 1u);
        ASSERT_DOUBLE_EQ(record(10, 10)->labels[0]->point.x, -50);
        ASSERT_EQ(record(10, 10)->symbols.size(), 1u);

        Symbols symbols;
        Labels areaLabels;
        if (c.kind == AREA_LABEL)
            areaLabels.push_back(scene.label("ab", c.x, c.y));
        else
            symbols.push_back(SceneBuilder::symbol(c.x, c.y, 16, c.kind == FORCED_SYMBOL));
        Drawn drawn = draw(10, 10, {}, symbols, areaLabels);
        const size_t own = c.kind == AREA_LABEL ? drawn.areaLabels.size() : drawn.symbols.size() - 1;
        EXPECT_EQ(own, c.kept ? 1u : 0u) << c.name;
        // The recorded items are appended unchecked.
        ASSERT_EQ(drawn.labels.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(drawn.labels[0]->x, -50) << c.name;
        EXPECT_DOUBLE_EQ(drawn.symbols.back()->x, -6) << c.name;
    }
}

TEST_F(DependencyCacheTest, EmptyTileIsStillMarkedDrawnAndGetsWhatWasRecorded)
{
    // A caption with a background fill: 60 + 2 * 2 wide, 14 high, centred on 240.
    auto background = fakePaint();
    auto caption = std::make_shared<PointTextContainer>(
        "Bridge", 240, 100, scene.textPaint, scene.haloPaint, background, nullptr, 2.0f, 1.5f, true, 9);
    draw(10, 10, { caption });
    Drawn right = draw(11, 10, {});
    EXPECT_TRUE(record(11, 10)->drawn);
    ASSERT_EQ(right.labels.size(), 1u);
    const PointTextContainer& rebuilt = *right.labels[0];
    EXPECT_EQ(rebuilt.text, "Bridge");
    EXPECT_EQ(rebuilt.symbol, nullptr);
    EXPECT_DOUBLE_EQ(rebuilt.x, 208 - 256);
    EXPECT_EQ(rebuilt.backgroundFill, background);
    EXPECT_EQ(rebuilt.backgroundRounded, 1.5f);
    EXPECT_EQ(rebuilt.width(), 64);
    EXPECT_EQ(rebuilt.height(), 14);
    EXPECT_TRUE(rebuilt.forceDraw);
    EXPECT_EQ(rebuilt.priority, 9);
}

TEST_F(DependencyCacheTest, RecordsStayBounded)
{
    placement.dependencyCache = std::make_shared<DependencyCache>(20);
    // Each tile's own label (40 wide, spanning 220..260) crosses into the next tile.
    auto name = [](long long x) { return "B" + std::to_string(1000 + x).substr(1); };
    for (long long x = 0; x < 200; ++x)
        draw(x, 5, { scene.label(name(x), 240, 100) });
    EXPECT_LE(placement.dependencyCache->recordCount(), 20u);
    // The tile drawn last and the neighbour it recorded for are kept; early tiles are gone.
    ASSERT_TRUE(record(199, 5));
    EXPECT_TRUE(record(199, 5)->drawn);
    EXPECT_EQ(record(200, 5)->labels.size(), 1u);
    EXPECT_FALSE(record(0, 5));

    // A tile drawn again after its record was dropped counts as new: nothing breaks.
    Drawn again = draw(0, 5, { scene.label(name(0), 240, 100) });
    EXPECT_EQ(withText(again.labels, name(0)).size(), 2u);
}
