// The canvas rasteriser on small bitmaps with real paints: clearing, the drawing order of
// layers, levels and list entries, patterns, symbols, labels with backgrounds, way names
// and the debug marks, checked by pixel probes.

#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGGraphics.h"
#include "graphics/AGGPaint.h"
#include "renderer/CanvasRasterer.h"
#include "renderer/TileBox.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/renderer/RenderProbes.h"
#include "tests/renderer/TileTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace MapGenerator;
using MapCore::Point;
using MapRenderTheme::Paint;
using MapRenderTheme::RenderDefs;
using RenderProbes::near;
using RenderProbes::pixel;

namespace {

// Colours are written as 0xRRGGBBAA: red in the top byte, alpha in the lowest. They are compared
// directly with what pixel() returns and are cast to int only to hand them to the rasteriser.
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t RED = 0xFF0000FF;
constexpr uint32_t GREEN = 0x00FF00FF;
constexpr uint32_t BLUE = 0x0000FFFF;
constexpr uint32_t YELLOW = 0xFFFF00FF;

// Each test starts with a 64 by 64 white canvas set on the rasterer. Paints stored in keep stay
// alive for as long as the fixture does.
class CanvasRastererTest : public TileTestFixture {
protected:
    void SetUp() override { canvas(64); }

    // Replaces the canvas with a new square bitmap of four bytes per pixel, sets it on the
    // rasterer and clears it to white. Tests that need more room call this again, and the earlier
    // bitmap is dropped.
    void canvas(int size)
    {
        bitmap = std::make_shared<AGGBitmap>(size, size, 4);
        rasterer.setCanvasBitmap(bitmap);
        rasterer.fill(static_cast<int>(WHITE));
    }

    // Each call takes a new paint from the graphics singleton. The colour's bits pass through
    // unchanged as an int.
    static std::shared_ptr<Paint> paint(RenderDefs::Style style, uint32_t colour, float strokeWidth = 1)
    {
        auto p = AGGGraphics::INSTANCE->getPaint();
        p->setStyle(style);
        p->setColor(static_cast<int>(colour));
        p->setStrokeWidth(strokeWidth);
        return p;
    }

    // The text paints use the default family in its normal style, so tests measure glyphs in one
    // typeface.
    static std::shared_ptr<Paint> textPaint(RenderDefs::Style style, uint32_t colour, float size, float strokeWidth = 1)
    {
        auto p = paint(style, colour, strokeWidth);
        p->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::NORMAL, false);
        p->setTextSize(size);
        return p;
    }

    // A single closed block of five points, where the last repeats the first, covering
    // left..left+size by top..top+size.
    static std::shared_ptr<ShapeContainer> square(double left, double top, double size)
    {
        return std::make_shared<WayContainer>(std::vector<std::vector<Point>> {
            { Point(left, top), Point(left + size, top), Point(left + size, top + size), Point(left, top + size),
              Point(left, top) } });
    }

    // A bitmap of one opaque colour.
    static std::shared_ptr<AGGBitmap> solid(int width, int height, uint32_t colour)
    {
        // Bytes go in the order blue, green, red, alpha. For GREEN 0x00FF00FF, blue comes from
        // bits 8 to 15 (0), green from bits 16 to 23 (255), red from bits 24 to 31 (0) and alpha
        // from the low byte (255).
        auto b = std::make_shared<AGGBitmap>(width, height, 4);
        for (int i = 0; i < width * height; ++i) {
            unsigned char* p = b->getPixels() + i * 4;
            p[0] = (colour >> 8) & 0xFF;
            p[1] = (colour >> 16) & 0xFF;
            p[2] = (colour >> 24) & 0xFF;
            p[3] = colour & 0xFF;
        }
        return b;
    }

    // The way drawn whole, without any shortcut, through the paint's own context onto a
    // white bitmap of the canvas's size; with a pattern, the one given (a line pattern as
    // the rasteriser scales it).
    std::shared_ptr<AGGBitmap> drawnWhole(Paint& themePaint, const std::vector<std::vector<Point>>& blocks,
        const std::shared_ptr<AGGBitmap>& pattern = nullptr) const
    {
        // The width is used for both sides, because every canvas in these tests is square.
        const int size = bitmap->getWidth();
        auto whole = std::make_shared<AGGBitmap>(size, size, 4);
        // Setting every byte to 0xFF gives opaque white, the same as WHITE, so unchanged pixels
        // compare equal to the canvas background.
        std::memset(whole->getPixels(), 0xFF, static_cast<size_t>(size) * size * 4);
        // The theme paint is taken to be an AGGPaint, and its own Agg2D context draws the
        // reference. The reference therefore uses exactly the paint's stroke width, dashes and
        // style.
        auto& context = static_cast<AGGPaint&>(themePaint);
        // Sends the paint's drawing to the reference bitmap instead of the canvas.
        context.setCanvasShader(whole);
        Agg2D& agg = context.m_agg2d;
        // Clears any path left in the shared context, so that the reference holds only these
        // blocks.
        agg.resetPath();
        // Each block starts a subpath of its own with moveTo, so consecutive blocks are not joined
        // to one another.
        for (const auto& block : blocks) {
            agg.moveTo(block[0].x, block[0].y);
            for (size_t i = 1; i < block.size(); ++i)
                agg.lineTo(block[i].x, block[i].y);
        }
        if (!pattern) {
            // The paint's style is passed straight through as the Agg2D draw flag, so fill, stroke
            // or both follow the paint.
            agg.drawPath(static_cast<Agg2D::DrawPathFlag>(context.m_style));
            return whole;
        }
        Agg2D::Image view(pattern->getPixels(), static_cast<unsigned>(pattern->getWidth()),
            static_cast<unsigned>(pattern->getHeight()), pattern->getWidth() * 4);
        // A fill-only paint lays the pattern inside the area. Any other style strokes the pattern
        // along the path.
        if (context.m_style == Agg2D::FillOnly)
            agg.patternFill(view);
        else
            agg.patternStroke(view);
        return whole;
    }

    // Pixels of the canvas that differ from the other bitmap by more than rounding.
    int differingPixels(AGGBitmap& other) const
    {
        // A pixel counts as differing only when near() finds a channel more than 2 apart. This
        // absorbs rounding between the clipped drawing and the whole one.
        int differing = 0;
        for (int y = 0; y < bitmap->getHeight(); ++y)
            for (int x = 0; x < bitmap->getWidth(); ++x)
                differing += !near(pixel(*bitmap, x, y), pixel(other, x, y), 2);
        return differing;
    }

    // The canvas the rasterer draws into. The probes read this bitmap.
    std::shared_ptr<AGGBitmap> bitmap;
    CanvasRasterer rasterer;
    // Theme paints outlive the containers that point at them.
    std::vector<std::shared_ptr<Paint>> keep;
};

TEST_F(CanvasRastererTest, FillClearsTheWholeBitmapToTheColour)
{
    struct Case {
        uint32_t colour;
        unsigned char bgra[4];
    };
    // Each colour is paired with the bytes expected in memory. The last case has four distinct
    // bytes to show the order: 0x11223344 is stored as 33 22 11 44.
    const Case cases[] = {
        { 0xEEEEEEFF, { 238, 238, 238, 255 } },
        { 0x000000FF, { 0, 0, 0, 255 } },
        { 0xFFFFFF00, { 255, 255, 255, 0 } },
        { 0x11223344, { 0x33, 0x22, 0x11, 0x44 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        rasterer.fill(static_cast<int>(c.colour));
        // 64 * 64 is the size of the canvas made in SetUp.
        for (int i = 0; i < 64 * 64; ++i)
            ASSERT_EQ(std::memcmp(bitmap->getPixels() + i * 4, c.bgra, 4), 0) << "pixel " << i;
    }
}

TEST_F(CanvasRastererTest, ShapesGoLayerByLayerThenLevelByLevelAndEarlierEntriesEndOnTop)
{
    auto red = paint(RenderDefs::Style::FILL, RED);
    auto green = paint(RenderDefs::Style::FILL, GREEN);
    auto blue = paint(RenderDefs::Style::FILL, BLUE);
    auto yellow = paint(RenderDefs::Style::FILL, YELLOW);
    auto outline = paint(RenderDefs::Style::STROKE, BLUE, 2);
    keep = { red, green, blue, yellow, outline };

    // WayLists is indexed first by layer and then by level. Here there are two layers, each with
    // two levels.
    CanvasRasterer::WayLists ways(2, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(2));
    // One level list: the first entry is drawn last.
    ways[0][0].push_back(std::make_shared<ShapePaintContainer>(square(4, 4, 20), red.get()));
    // Green is pushed after red onto the same square, yet red is expected at (14, 14). A list is
    // therefore drawn from its end to its start.
    ways[0][0].push_back(std::make_shared<ShapePaintContainer>(square(4, 4, 20), green.get()));
    // Level 1 of layer 0 lies under level 0 of layer 1.
    ways[1][0].push_back(std::make_shared<ShapePaintContainer>(square(36, 4, 20), yellow.get()));
    // Blue is in layer 0, level 1, and yellow in layer 1, level 0. Yellow wins at (46, 14), which
    // means the whole of layer 0 is drawn before layer 1, whatever the level.
    ways[0][1].push_back(std::make_shared<ShapePaintContainer>(square(36, 4, 20), blue.get()));
    // Blocks of fewer than two points make no path; a null paint is passed over.
    auto dots = std::make_shared<WayContainer>(
        std::vector<std::vector<Point>> { { Point(10, 40) }, {}, { Point(20, 50) } });
    // The blocks here are a single point, an empty block and another single point. Neither the
    // points nor the empty block draws anything, which keeps the lower left quarter white.
    ways[0][1].push_back(std::make_shared<ShapePaintContainer>(dots, outline.get()));
    // This entry has no paint. It must be skipped and its square left undrawn.
    ways[0][1].push_back(std::make_shared<ShapePaintContainer>(square(4, 36, 20), nullptr));
    // A circle, filled, with a stroke-only paint around it.
    auto centre = std::make_shared<Point>(46, 46);
    // The red disc has radius 6. The 2 pixel blue ring of radius 12 passes through (46, 34), 12
    // above the centre. At (46, 38), 8 above the centre, the pixel lies between the two and stays
    // white.
    ways[1][1].push_back(std::make_shared<ShapePaintContainer>(std::make_shared<CircleContainer>(centre, 6), red.get()));
    ways[1][1].push_back(
        std::make_shared<ShapePaintContainer>(std::make_shared<CircleContainer>(centre, 12), outline.get()));

    rasterer.drawWays(ways);

    EXPECT_EQ(pixel(*bitmap, 14, 14), RED);
    EXPECT_EQ(pixel(*bitmap, 46, 14), YELLOW);
    EXPECT_EQ(pixel(*bitmap, 46, 46), RED);
    EXPECT_EQ(pixel(*bitmap, 46, 38), WHITE) << "stroke paints do not fill";
    EXPECT_EQ(pixel(*bitmap, 46, 34), BLUE);
    // This region holds only the dots and the square without a paint, so every pixel in it must
    // stay white.
    for (int y = 30; y < 64; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(pixel(*bitmap, x, y), WHITE) << x << "," << y;
}

TEST_F(CanvasRastererTest, WaysReachingFarBeyondTheTileStillDrawTheirPartsInside)
{
    auto plain = paint(RenderDefs::Style::STROKE, RED, 3);
    // Dashes of 4 on and 4 off. Comparing with the whole way afterwards shows whether clipping has
    // shifted their phase.
    auto dashed = paint(RenderDefs::Style::STROKE, RED, 3);
    std::vector<float> dashes { 4, 4 };
    dashed->setDashPathEffect(dashes);
    keep = { plain, dashed };
    struct Case {
        const char* name;
        std::vector<std::vector<Point>> blocks;
        std::vector<Point> drawn;
    };
    // Each case lists points inside the tile that a plain stroke must cover, even though the way's
    // vertices lie hundreds or thousands of pixels away.
    const std::vector<Case> cases {
        { "across the tile", { { Point(-5000, 32), Point(5000, 32) } }, { Point(2, 32), Point(61, 32) } },
        { "out and back in",
          { { Point(20, 10), Point(-900, 10), Point(-900, -900), Point(-900, 50), Point(20, 50) } },
          { Point(10, 10), Point(10, 50) } },
        { "in from far away and out again",
          { { Point(-777, -613), Point(-333, 20), Point(-3, 20), Point(30, 45), Point(90, 45), Point(900, 903) } },
          { Point(14, 33), Point(40, 45) } },
        { "past a corner", { { Point(-100, 140), Point(140, -100) } }, { Point(1, 39), Point(20, 20) } },
        { "second block", { { Point(-300, -300), Point(-200, -300) }, { Point(32, -300), Point(32, 300) } },
          { Point(32, 5), Point(32, 60) } },
    };
    for (const Case& c : cases) {
        for (const auto& stroke : { plain, dashed }) {
            SCOPED_TRACE(std::string(c.name) + (stroke == plain ? ", plain" : ", dashed"));
            rasterer.fill(static_cast<int>(WHITE));
            CanvasRasterer::WayLists ways(1, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(1));
            ways[0][0].push_back(
                std::make_shared<ShapePaintContainer>(std::make_shared<WayContainer>(c.blocks), stroke.get()));
            rasterer.drawWays(ways);
            for (const Point& p : c.drawn)
                EXPECT_TRUE(stroke != plain || pixel(*bitmap, int(p.x), int(p.y)) != WHITE) << p.toString();

            // The same pixels as the whole way stroked as it is: dashes keep their phase.
            EXPECT_EQ(differingPixels(*drawnWhole(*stroke, c.blocks)), 0);
            EXPECT_GT(RenderProbes::extentOf(*bitmap, [](uint32_t p) { return p != WHITE; }).count, 0);
        }
    }
    // Wholly beyond the tile: nothing.
    rasterer.fill(static_cast<int>(WHITE));
    // A vertical line at x = -10 with width 3 reaches only to x = -8.5, so no pixel of the tile is
    // touched.
    CanvasRasterer::WayLists ways(1, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(1));
    ways[0][0].push_back(std::make_shared<ShapePaintContainer>(
        std::make_shared<WayContainer>(std::vector<std::vector<Point>> { { Point(-10, -10), Point(-10, 80) } }),
        plain.get()));
    rasterer.drawWays(ways);
    EXPECT_EQ(RenderProbes::extentOf(*bitmap, [](uint32_t p) { return p != WHITE; }).count, 0);
}

TEST_F(CanvasRastererTest, FillsPatternsAndDashesBeyondTheTileDrawWhatTheWholeWayDraws)
{
    // Two colours, so that a pattern's phase shows.
    auto striped = [](int width, int height) {
        // The top half is black and the bottom half green. The memset clears only the three colour
        // bytes, so alpha stays 255.
        auto b = solid(width, height, GREEN);
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width; ++x)
                std::memset(b->getPixels() + (y * width + x) * 4, 0, 3);
        return b;
    };
    auto area = paint(RenderDefs::Style::FILL, RED);
    auto patternArea = paint(RenderDefs::Style::FILL, RED);
    patternArea->setBitmapShader(striped(8, 8));
    // 48 x 8 at width 8 is drawn 8 wide and 48 high: a band reaching 24 pixels to each side.
    auto band = paint(RenderDefs::Style::STROKE, RED, 8);
    auto bandPattern = striped(48, 8);
    band->setBitmapShader(bandPattern);
    // drawnWhole draws a pattern as it is given, so the reference gets the band pattern already
    // scaled to the 8 by 48 size the rasteriser uses.
    auto bandAsDrawn = AGGBitmap::scaleBitmap(bandPattern, 8, 48, false);
    ASSERT_TRUE(bandAsDrawn);
    auto dashed = paint(RenderDefs::Style::STROKE, BLUE, 3);
    std::vector<float> dashes { 6, 3 };
    dashed->setDashPathEffect(dashes);
    keep = { area, patternArea, band, dashed };

    struct Drawn {
        const char* name;
        std::shared_ptr<Paint> paint;
        std::shared_ptr<AGGBitmap> pattern;
    };
    // Each paint is paired with the pattern the reference should use. Paints without one draw
    // plainly, and the area pattern is its shader bitmap unscaled.
    const Drawn paints[] = {
        { "area", area, nullptr },
        { "pattern area", patternArea, std::static_pointer_cast<AGGBitmap>(patternArea->getBitmapShader()) },
        { "pattern band", band, bandAsDrawn },
        { "dashed line", dashed, nullptr },
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Point>> blocks;
        std::vector<const char*> inking; // the paints that draw into the tile
    };
    // A closed rectangle of five points, drawn clockwise from its top left corner.
    auto box = [](double left, double top, double right, double bottom) {
        return std::vector<Point> { Point(left, top), Point(right, top), Point(right, bottom),
            Point(left, bottom), Point(left, top) };
    };
    const std::vector<Case> cases {
        { "far beyond the right", { box(1000, -300, 1400, 300) }, {} },
        { "far beyond the top, in two blocks",
            { box(-500, -900, 500, -700), { Point(-400, -60), Point(400, -60) } }, {} },
        { "20 above the tile", { { Point(-300, -20), Point(300, -20) } }, { "pattern band" } },
        { "40 above the tile", { { Point(-300, -40), Point(300, -40) } }, {} },
        { "around the whole tile", { box(-700, -600, 800, 900) }, { "area", "pattern area" } },
        { "across from far away", { { Point(-5000, 32), Point(5000, 40) } },
            { "pattern band", "dashed line" } },
    };
    for (const Case& c : cases) {
        for (const Drawn& d : paints) {
            SCOPED_TRACE(std::string(c.name) + ", " + d.name);
            rasterer.fill(static_cast<int>(WHITE));
            CanvasRasterer::WayLists ways(
                1, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(1));
            ways[0][0].push_back(std::make_shared<ShapePaintContainer>(
                std::make_shared<WayContainer>(c.blocks), d.paint.get()));
            rasterer.drawWays(ways);

            const auto whole = drawnWhole(*d.paint, c.blocks, d.pattern);
            // The two drawings must match even when the expected result is that nothing is drawn.
            EXPECT_EQ(differingPixels(*whole), 0);
            const bool inks = std::find_if(c.inking.begin(), c.inking.end(), [&](const char* name) {
                return std::string(name) == d.name;
            }) != c.inking.end();
            const int inked = RenderProbes::extentOf(*whole, [](uint32_t p) { return p != WHITE; }).count;
            // Whether the reference drew anything must agree with the case's list of inking
            // paints.
            EXPECT_EQ(inked > 0, inks) << inked << " pixels";
        }
    }
}

TEST(TileBoxTest, AWayReachesTheBoxWhenItsBoundingBoxMeetsIt)
{
    // A 64 pixel tile with a margin of 10 on every side: edges at -10 and 74 on both axes.
    const TileBox box { -10, -10, 74, 74 };
    struct Case {
        const char* name;
        std::vector<std::vector<Point>> blocks;
        bool reaches;
    };
    const double nan = std::nan("");
    // Only bounding boxes are tested. A way whose corner passes outside the box while its bounding
    // box still meets it counts as reaching. The edge at 74 is included, and 75 or -11 lie just
    // outside. Single points and NaN coordinates do not widen the box.
    const std::vector<Case> cases {
        { "inside", { { Point(10, 10), Point(20, 20) } }, true },
        { "across", { { Point(-500, 30), Point(500, 30) } }, true },
        { "around", { { Point(-500, -500), Point(500, -500), Point(500, 500), Point(-500, 500) } }, true },
        { "its bounding box only", { { Point(-100, 30), Point(-100, -100), Point(30, -100) } }, true },
        { "on the edge", { { Point(74, 30), Point(90, 30) } }, true },
        { "beyond the right", { { Point(75, 0), Point(900, 64) } }, false },
        { "beyond the left", { { Point(-900, 0), Point(-11, 64) } }, false },
        { "beyond the top", { { Point(0, -900), Point(64, -11) } }, false },
        { "beyond the bottom", { { Point(0, 75), Point(64, 900) } }, false },
        { "beyond a corner", { { Point(-100, -100), Point(-11, -11) } }, false },
        { "single points count for nothing", { { Point(30, 30) }, { Point(100, 100), Point(200, 200) } },
            false },
        { "a later block inside", { { Point(100, 100), Point(200, 200) }, { Point(5, 5), Point(6, 6) } },
            true },
        { "no points", { {} }, false },
        { "NaN passed over", { { Point(nan, nan), Point(100, 100), Point(200, 100) } }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.reachedBy(c.blocks), c.reaches) << c.name;
}

TEST_F(CanvasRastererTest, PatternsFillAreasAndStrokeLines)
{
    auto fill = paint(RenderDefs::Style::FILL, RED);
    // A green 4 by 4 pattern on a fill paint. The pattern replaces the paint's red colour inside
    // the area.
    fill->setBitmapShader(solid(4, 4, GREEN));
    auto line = paint(RenderDefs::Style::STROKE, RED, 4);
    // A blue pattern on a 4 pixel line. According to the next test, this 16 by 8 pattern at width
    // 4 draws a band 8 rows high around y 48.
    line->setBitmapShader(solid(16, 8, BLUE));
    keep = { fill, line };

    CanvasRasterer::WayLists ways(1, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(1));
    ways[0][0].push_back(std::make_shared<ShapePaintContainer>(square(4, 4, 24), fill.get()));
    auto road = std::make_shared<WayContainer>(std::vector<std::vector<Point>> { { Point(2, 48), Point(62, 48) } });
    ways[0][0].push_back(std::make_shared<ShapePaintContainer>(road, line.get()));
    rasterer.drawWays(ways);

    EXPECT_EQ(pixel(*bitmap, 16, 16), GREEN) << "the pattern, not the paint colour, fills the area";
    // The tolerance of 40 allows for blending where the pattern is scaled.
    EXPECT_TRUE(near(pixel(*bitmap, 32, 48), BLUE, 40));
    // Pixels 8 above and 8 below the road lie outside its band and stay white.
    EXPECT_EQ(pixel(*bitmap, 32, 56), WHITE);
    EXPECT_EQ(pixel(*bitmap, 32, 40), WHITE);
}

TEST_F(CanvasRastererTest, LinePatternsScaleToTheStrokeWidthOrDrawNothingBelowAPixel)
{
    struct Case {
        const char* name;
        int width, height;
        float strokeWidth;
        int band; // rows of the line's band, 0 for nothing drawn
    };
    // The names give each case's scaled pattern size. A width below one pixel, a negative width or
    // a scaled size below one pixel means nothing is drawn. The road runs from -10 to 80 at y 32,
    // so it crosses the whole canvas.
    const Case cases[] = {
        { "16 x 16 at width 0.5", 16, 16, 0.5f, 0 },
        { "1 x 16 at width 8: scaled height 0.5", 1, 16, 8.0f, 0 },
        { "negative width", 16, 16, -4.0f, 0 },
        { "16 x 8 at width 4: 4 x 8", 16, 8, 4.0f, 8 },
        { "8 x 8 at width 2: 2 x 2", 8, 8, 2.0f, 2 },
        { "16 x 6 at width 16: unscaled", 16, 6, 16.0f, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rasterer.fill(static_cast<int>(WHITE));
        auto line = paint(RenderDefs::Style::STROKE, RED, c.strokeWidth);
        line->setBitmapShader(solid(c.width, c.height, BLUE));
        CanvasRasterer::WayLists ways(1, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(1));
        auto road = std::make_shared<WayContainer>(
            std::vector<std::vector<Point>> { { Point(-10, 32), Point(80, 32) } });
        ways[0][0].push_back(std::make_shared<ShapePaintContainer>(road, line.get()));
        rasterer.drawWays(ways);
        const auto drawn = RenderProbes::extentOf(*bitmap, [](uint32_t p) { return p != WHITE; });
        if (c.band == 0) {
            EXPECT_EQ(drawn.count, 0);
            continue;
        }
        ASSERT_GT(drawn.count, 0);
        // The band's edge pixels are blended; its thickness is the scaled height.
        EXPECT_NEAR(drawn.bottom - drawn.top + 1, c.band, 2);
        EXPECT_TRUE(near(pixel(*bitmap, 32, 32), BLUE, 60));
    }
}

TEST_F(CanvasRastererTest, ACanvasWithoutFourBytesPerPixelIsRefusedAndNothingIsDrawn)
{
    auto red = paint(RenderDefs::Style::FILL, RED);
    keep = { red };
    CanvasRasterer::WayLists ways(1, std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>(1));
    ways[0][0].push_back(std::make_shared<ShapePaintContainer>(square(-8, -8, 80), red.get()));
    std::vector<std::shared_ptr<SymbolContainer>> symbols {
        std::make_shared<SymbolContainer>(solid(10, 10, GREEN), Point(30, 30), false, 0.0f, false, 0),
    };
    MapCore::Tile tile(1, 2, 3);

    // Every byte is 0x5A, so any write by the rasterer would show up in the count below.
    auto threeBytes = std::make_shared<AGGBitmap>(64, 64, 3);
    const size_t size = 64 * 64 * 3;
    std::memset(threeBytes->getPixels(), 0x5A, size);
    EXPECT_FALSE(rasterer.setCanvasBitmap(threeBytes));
    // Refusing the bitmap also clears the canvas the rasterer held before.
    EXPECT_FALSE(rasterer.canvasBitmap);
    // Without a canvas, each of these drawing calls must do nothing, with no ink and no crash.
    rasterer.fill(static_cast<int>(BLUE));
    rasterer.drawWays(ways);
    rasterer.drawSymbols(symbols);
    rasterer.drawTileFrame();
    rasterer.drawTileCoordinates(tile);
    // Every byte of the refused bitmap still holds 0x5A.
    EXPECT_EQ(std::count(threeBytes->getPixels(), threeBytes->getPixels() + size, 0x5A),
        static_cast<long>(size));
    // The fixture's own bitmap, the canvas before the refusal, must not have been drawn into
    // either.
    EXPECT_EQ(RenderProbes::extentOf(*bitmap, [](uint32_t p) { return p != WHITE; }).count, 0)
        << "the last canvas stays untouched";

    // Once a valid bitmap is set again, drawing resumes. The 80 pixel square starting at -8 covers
    // the whole canvas.
    EXPECT_TRUE(rasterer.setCanvasBitmap(bitmap));
    rasterer.drawWays(ways);
    EXPECT_EQ(pixel(*bitmap, 5, 5), RED);
}

TEST_F(CanvasRastererTest, SymbolsTurnFromOneDegreeOnAndAreThenCentredOnTheirPoint)
{
    struct Case {
        const char* name;
        float rotation;
        bool alignCenter;
        bool centred;
    };
    // A rotation of magnitude 1 degree or more, or the centring flag, centres the 10 by 10 symbol
    // on its point. Otherwise the point is its top left corner. A rotation of 0.9 stays below the
    // threshold, and -1 meets it by magnitude.
    const Case cases[] = {
        { "unrotated", 0.0f, false, false },
        { "less than a degree", 0.9f, false, false },
        { "one degree back", -1.0f, false, true },
        { "aligned to the centre", 0.0f, true, true },
        { "half a turn", 180.0f, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rasterer.fill(static_cast<int>(WHITE));
        std::vector<std::shared_ptr<SymbolContainer>> symbols {
            std::make_shared<SymbolContainer>(solid(10, 10, RED), Point(30, 30), c.alignCenter, c.rotation, false, 0),
        };
        rasterer.drawSymbols(symbols);
        auto extent = RenderProbes::extentOf(*bitmap, [](uint32_t p) { return near(p, RED, 60); });
        // More than 80 of the symbol's 100 pixels must read as red, which allows for blending
        // along rotated edges.
        ASSERT_GT(extent.count, 80);
        const double expected = c.centred ? 30.0 : 35.0;
        // Probes report pixel indices. An uncentred symbol covers pixels 30 to 39, whose mean is
        // 34.5, hence expected minus 0.5.
        EXPECT_NEAR(extent.centreX(), expected - 0.5, 1.0);
        EXPECT_NEAR(extent.centreY(), expected - 0.5, 1.0);
    }

    // The list is drawn from its end: the first symbol ends on top.
    std::vector<std::shared_ptr<SymbolContainer>> stack {
        std::make_shared<SymbolContainer>(solid(10, 10, GREEN), Point(0, 0), false, 0.0f, false, 5),
        std::make_shared<SymbolContainer>(solid(10, 10, BLUE), Point(0, 0), false, 0.0f, false, 1),
        std::make_shared<SymbolContainer>(nullptr, Point(0, 0), false, 0.0f, false, 0),
    };
    // The entry without a bitmap is passed over, and green, first in the list, ends on top of
    // blue.
    rasterer.drawSymbols(stack);
    EXPECT_EQ(pixel(*bitmap, 5, 5), GREEN);
}

TEST_F(CanvasRastererTest, LabelBackgroundsFollowTheirPaints)
{
    auto text = textPaint(RenderDefs::Style::FILL, 0x000000FF, 10);
    auto fill = paint(RenderDefs::Style::FILL, YELLOW);
    auto stroke = paint(RenderDefs::Style::STROKE, BLUE, 1);
    struct Case {
        const char* name;
        std::shared_ptr<Paint> fill;
        std::shared_ptr<Paint> stroke;
        float rounded;
        bool outlined;
        uint32_t inside;
        bool squareCorner;
    };
    // Each case gives which edges of the rectangle are inked, the colour at its middle, and
    // whether the corner at (9, 14) is inked. Rounding makes that corner white, but a rounding of
    // 0.001 still draws it square.
    const Case cases[] = {
        { "outline only", nullptr, stroke, 0, true, WHITE, true },
        { "fill and outline", fill, stroke, 0, true, YELLOW, true },
        { "neither", nullptr, nullptr, 0, false, WHITE, false },
        { "barely rounded is square", nullptr, stroke, 0.001f, true, WHITE, true },
        { "rounded", nullptr, stroke, 6, true, WHITE, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rasterer.fill(static_cast<int>(WHITE));
        // An empty text keeps glyphs out of the probes: the box is 0 wide and 10 high and
        // grows by twice the extent of 10 + 1, so the rectangle runs from (9, 14) to (31, 46).
        std::vector<std::shared_ptr<PointTextContainer>> labels { std::make_shared<PointTextContainer>(
            "", 20, 30, text, nullptr, c.fill, c.stroke, 10.0f, c.rounded, false, 0) };
        rasterer.drawNodes(labels);
        for (Point edge : { Point(9, 30), Point(31, 30), Point(20, 14), Point(20, 46) })
            EXPECT_EQ(pixel(*bitmap, int(edge.x), int(edge.y)) != WHITE, c.outlined) << edge.toString();
        EXPECT_EQ(pixel(*bitmap, 20, 30), c.inside);
        EXPECT_EQ(pixel(*bitmap, 9, 14) != WHITE, c.squareCorner);
        // (5, 30) lies left of the rectangle's edge at x 9 and must stay white in every case.
        EXPECT_EQ(pixel(*bitmap, 5, 30), WHITE);
    }
}

TEST_F(CanvasRastererTest, PointLabelsStartAtTheirPointWithTheHaloUnderTheText)
{
    // A larger canvas gives the 14 pixel text and its halo room.
    canvas(128);
    auto text = textPaint(RenderDefs::Style::FILL, RED, 14);
    auto halo = textPaint(RenderDefs::Style::STROKE, BLUE, 14, 3);
    // As captions set them up: the text starts at x and is centred vertically on y.
    text->setTextAlign(RenderDefs::Align::LEFT);
    halo->setTextAlign(RenderDefs::Align::LEFT);
    std::vector<std::shared_ptr<PointTextContainer>> labels {
        std::make_shared<PointTextContainer>("Label", 20, 60, text, halo, nullptr, false, 0),
    };
    rasterer.drawNodes(labels);

    auto red = RenderProbes::extentOf(*bitmap, [](uint32_t p) { return near(p, RED, 60); });
    auto blue = RenderProbes::extentOf(*bitmap, [](uint32_t p) { return near(p, BLUE, 60); });
    ASSERT_GT(red.count, 20);
    // The halo must be about as large as the text, with at least half as many pixels.
    ASSERT_GT(blue.count, red.count / 2);
    EXPECT_NEAR(red.left, 20, 2);
    // The glyphs' extent must be no wider than the label's measured width, and more than 70
    // percent of it.
    EXPECT_LE(red.right - red.left, labels[0]->width());
    EXPECT_GT(red.right - red.left, 0.7 * labels[0]->width());
    // The text's vertical middle lies within 3 pixels of the label's y of 60.
    EXPECT_NEAR((red.top + red.bottom) / 2.0, 60, 3);
    // The halo runs around the glyphs, outside the text.
    EXPECT_LT(blue.left, red.left);
    EXPECT_GT(blue.right, red.right);
}

TEST_F(CanvasRastererTest, WayNamesRunAlongTheMiddleOfTheirSegment)
{
    canvas(160);
    auto text = textPaint(RenderDefs::Style::FILL, RED, 14);
    text->setTextAlign(RenderDefs::Align::CENTER);
    keep = { text };
    // The segment from (20, 20) to (120, 120) is about 141.4 pixels long and runs at 45 degrees.
    // Its middle is at (70, 70).
    const double length = std::hypot(100.0, 100.0);
    // The second name has no paint. The checks below count only red pixels, so it must not disturb
    // the first name.
    std::vector<std::shared_ptr<WayTextContainer>> names {
        std::make_shared<WayTextContainer>(20, 20, 120, 120, "Diagonal", text.get(), nullptr, std::atan2(100, 100),
                                           length),
        std::make_shared<WayTextContainer>(0, 150, 10, 150, "Nothing", nullptr, nullptr, 0.0, 10.0),
    };
    rasterer.drawWayNames(names);

    auto red = RenderProbes::extentOf(*bitmap, [](uint32_t p) { return near(p, RED, 80); });
    ASSERT_GT(red.count, 30);
    // A centred name along the segment is centred on its middle, (70, 70).
    EXPECT_NEAR(red.centreX(), 70, 5);
    EXPECT_NEAR(red.centreY(), 70, 5);
    // Along the diagonal both extents grow together: a text left horizontal would be far
    // wider than high.
    const double width = red.right - red.left;
    const double height = red.bottom - red.top;
    EXPECT_GT(height, 0.6 * width);
    EXPECT_GT(width, 40);
}

TEST_F(CanvasRastererTest, TileFrameAndCoordinatesLieOnTopAtTheLeft)
{
    // The canvas is one full tile in size, so the frame lies on its outermost pixels.
    const int t = static_cast<int>(MapCore::MapSettings::getTileSizeScaled());
    canvas(t);
    rasterer.drawTileFrame();
    MapCore::Tile tile(8601, 5752, 14);
    rasterer.drawTileCoordinates(tile);

    // Each edge is probed at its start, its middle and its end.
    for (int i : { 0, t / 2, t - 1 }) {
        EXPECT_NE(pixel(*bitmap, 0, i), WHITE);
        EXPECT_NE(pixel(*bitmap, i, 0), WHITE);
        EXPECT_NE(pixel(*bitmap, t - 1, i), WHITE);
        EXPECT_NE(pixel(*bitmap, i, t - 1), WHITE);
    }
    // The middle of the tile has neither frame nor text and stays white.
    EXPECT_EQ(pixel(*bitmap, t / 2, t / 2), WHITE);
    // Black text with a white halo, three lines starting at x 20.
    int textLeft = t;
    int black = 0;
    // Leaving out a 2 pixel margin keeps the frame's pixels out of the count of black text pixels.
    for (int y = 2; y < t - 2; ++y)
        for (int x = 2; x < t - 2; ++x)
            if (pixel(*bitmap, x, y) == 0x000000FF) {
                textLeft = std::min(textLeft, x);
                ++black;
            }
    // More than 100 black pixels shows that the three lines of coordinates were drawn.
    EXPECT_GT(black, 100);
    // The leftmost black pixel, the start of the text, lies within 3 pixels of x 20.
    EXPECT_NEAR(textLeft, 20, 3);
}

} // namespace
