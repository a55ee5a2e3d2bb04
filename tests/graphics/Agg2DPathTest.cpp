/*
 * Drives the Agg2D drawing context through small Canvas buffers. Each test sets context state,
 * draws, then reads back pixels or queried values. The state covered is fill and line flags,
 * attach and clip, dashes, transforms, blend mode, gamma and gradients. State persists between
 * draws within a test, so the order of setter calls before each draw decides what is painted. The
 * helpers supply black and white reference pixels and a loose red check that rejects part-covered
 * edge pixels. They also give scalar formulas for four blend operators, which the compositing test
 * compares channel by channel with the context's output.
 */
#include "tests/graphics/Agg2DCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Agg2DTesting;

namespace {

const Pixel kBlack{0, 0, 0, 255};
const Pixel kWhite{255, 255, 255, 255};

// Accepts only a nearly pure red, so a half-covered edge pixel such as (128, 0, 0) over black does
// not count.
bool isRed(const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; }

// Channels run 0 to 1: below one half it multiplies, above it screens; for example s = 0.8, d =
// 0.5 gives 1 - 2 * 0.2 * 0.5 = 0.8. Overlay reuses it with the arguments swapped.
double hardLight(double s, double d) { return s <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d); }

double softLight(double s, double d)
{
    // A dark source darkens d by (1 - 2s) * d * (1 - d). A light source moves d towards dd, a
    // cubic below d = 0.25 and a square root above it. For example, s = 200/255 and d = 40/255
    // give dd of about 0.394 and a result of about 0.29.
    if (2 * s <= 1)
        return d - (1 - 2 * s) * d * (1 - d);
    const double dd = d <= 0.25 ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
    return d + (2 * s - 1) * (dd - d);
}

// A source of exactly 1 is handled apart to avoid dividing by zero: any non-black destination goes
// to 1. Otherwise d / (1 - s) is capped at 1, so s = 0.5 and d = 0.4 give 0.8.
double colorDodge(double s, double d) { return s >= 1 ? (d > 0 ? 1.0 : 0.0) : std::min(1.0, d / (1 - s)); }

// A zero source is handled apart: only an already white destination stays 1. Otherwise s = 0.5 and
// d = 0.6 give 1 - min(1, 0.8) = 0.2.
double colorBurn(double s, double d) { return s <= 0 ? (d >= 1 ? 1.0 : 0.0) : 1 - std::min(1.0, (1 - d) / s); }

} // namespace

TEST(Agg2DState, FreshContextFillsWhiteAndStrokesBlackThenFollowsNoFillAndNoLine)
{
    Canvas c(64, 64);
    c.ctx.clearAll(0, 0, 255, 255);
    // Half-pixel corners centre the default 1 px stroke on pixel row 10. It spans 10.0 to 11.0 and
    // makes that row exactly black.
    c.ctx.rectangle(10.5, 10.5, 50.5, 50.5);
    EXPECT_EQ(c.at(30, 30), kWhite);
    EXPECT_EQ(c.at(30, 10), kBlack);

    c.ctx.clearAll(0, 0, 255, 255);
    c.ctx.noLine();
    c.ctx.rectangle(10.5, 10.5, 50.5, 50.5);
    EXPECT_EQ(c.at(30, 30), kWhite);
    // Without the stroke, row 10 is only half covered by the fill starting at 10.5. White over
    // blue gives a red of about 128, hence a bound rather than an exact value.
    EXPECT_GT(c.at(30, 10).r, 100) << "fill only: the edge is not stroked black";

    c.ctx.clearAll(0, 0, 255, 255);
    c.ctx.fillColor(255, 255, 255, 255);
    c.ctx.lineColor(0, 0, 0, 255);
    c.ctx.noFill();
    c.ctx.rectangle(10.5, 10.5, 50.5, 50.5);
    EXPECT_EQ(c.at(30, 30), (Pixel{0, 0, 255, 255})) << "stroke only leaves the inside";
    EXPECT_EQ(c.at(30, 10), kBlack);

    // noFill then noLine: fill only, with a transparent fill; a fill colour alone does not
    // bring the stroke back.
    c.ctx.clearAll(0, 0, 255, 255);
    // The noFill from above still holds. The later noLine replaces it, leaving fill only, and the
    // fill colour is the transparent one noFill left behind.
    c.ctx.noLine();
    c.ctx.rectangle(10.5, 10.5, 50.5, 50.5);
    EXPECT_EQ(c.at(30, 30), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(c.at(30, 10), (Pixel{0, 0, 255, 255}));
    c.ctx.lineColor(0, 0, 0, 255);
    // The flag is still fill only, so giving the fill an opaque colour paints the interior. Row 11
    // lies wholly inside the 10.5 to 50.5 edges.
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.rectangle(10.5, 10.5, 50.5, 50.5);
    EXPECT_TRUE(isRed(c.at(30, 30)));
    EXPECT_TRUE(isRed(c.at(30, 11)));
}

TEST(Agg2DState, DrawLineCustFollowsTheDrawPathFlag)
{
    Canvas c(40, 40);
    c.clearBlack();
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.lineWidth(3);
    // noLine and noFill each set the single draw-path flag, so the last call decides. Here that is
    // fill only, and the repeated lineColor does not undo it.
    c.ctx.noLine();
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.drawLineCust(5, 20.5, 35, 20.5);
    EXPECT_EQ(c.countRed(), 0) << "fill only: a two-point path has no area";
    // noFill turns the flag to stroke only, so the same two points now draw the 3 px red line
    // around y = 20.5.
    c.ctx.noFill();
    c.ctx.drawLineCust(5, 20.5, 35, 20.5);
    EXPECT_TRUE(isRed(c.at(20, 20)));
}

TEST(Agg2DState, FirstAttachInitialisesLaterAttachesKeepTheState)
{
    std::vector<uint8_t> a(32 * 32 * 4), b(16 * 16 * 4);
    Agg2D ctx;
    // This width is set before any buffer is attached. The first attach resets to defaults, so the
    // 7 is lost.
    ctx.lineWidth(7);
    ctx.attach(a.data(), 32, 32, 32 * 4);
    EXPECT_DOUBLE_EQ(ctx.lineWidth(), 1.0) << "the first attach resets to the defaults";
    EXPECT_EQ(ctx.clipBox().x2, 32.0);

    ctx.lineWidth(3);
    ctx.fillColor(255, 0, 0, 255);
    ctx.rotate(0.5);
    // A later attach swaps only the buffer. The width of 3, the red fill and the rotation survive,
    // and the rotation reads back as sin(0.5) in the second matrix entry.
    ctx.attach(b.data(), 16, 16, 16 * 4);
    EXPECT_DOUBLE_EQ(ctx.lineWidth(), 3.0);
    EXPECT_EQ(ctx.fillColor().r, 255);
    EXPECT_EQ(ctx.fillColor().g, 0);
    EXPECT_NEAR(ctx.transformations().affineMatrix[1], std::sin(0.5), 1e-12);
    EXPECT_EQ(ctx.clipBox().x2, 32.0) << "the stored clip box stays";
}

TEST(Agg2DState, AttachingALargerBufferKeepsTheRasterizerClip)
{
    std::vector<uint8_t> pixels(512 * 512 * 4, 0);
    Agg2D ctx;
    ctx.initialize(256, 256);
    // After initialize, this attach keeps the 256 × 256 clip, as the checks below show.
    ctx.attach(pixels.data(), 512, 512, 512 * 4);
    ctx.clearAll(0, 0, 0, 255);
    // The byte index is (y * 512 + x) * 4 + channel, so this is the alpha byte of the last pixel,
    // (511, 511).
    EXPECT_EQ(pixels[(511 * 512 + 511) * 4 + 3], 255) << "clearAll ignores the clip";
    ctx.noLine();
    ctx.fillColor(255, 0, 0, 255);
    ctx.rectangle(0, 0, 512, 512);
    // Offset 2 is where the red fill lands, so each pixel's bytes run blue, green, red, alpha.
    EXPECT_EQ(pixels[(100 * 512 + 100) * 4 + 2], 255);
    EXPECT_EQ(pixels[(300 * 512 + 300) * 4 + 2], 0) << "paths stay clipped to 256 x 256";
    EXPECT_EQ(pixels[(100 * 512 + 300) * 4 + 2], 0);
}

TEST(Agg2DState, NegativeStrideMakesRowZeroTheLastRowInMemory)
{
    const unsigned w = 8, h = 6;
    std::vector<uint8_t> pixels(w * h * 4, 0);
    Agg2D ctx;
    // A negative stride counts rows back from the end of memory. A rectangle over row 0 therefore
    // lands in memory row h - 1 = 5, byte ((5 * 8) + 3) * 4 + 2 = 174 for x = 3.
    ctx.attach(pixels.data(), w, h, -int(w * 4));
    ctx.clearAll(0, 0, 0, 255);
    ctx.noLine();
    ctx.fillColor(255, 0, 0, 255);
    ctx.rectangle(0, 0, w, 1);
    EXPECT_EQ(pixels[((h - 1) * w + 3) * 4 + 2], 255);
    EXPECT_EQ(pixels[(0 * w + 3) * 4 + 2], 0);
}

TEST(Agg2DState, DetachedContextDrawsNothing)
{
    // Attaching no pixels detaches the context from the buffer it drew on before: nothing
    // drawn afterwards reaches that buffer, whatever size the call claims.
    Canvas c(100, 100);
    c.clearBlack();
    // The buffer the canvas owns keeps its black clear, since the context no longer points at it.
    c.ctx.attach(nullptr, 100, 100, 400);
    c.ctx.clearAll(255, 0, 0, 255);
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.rectangle(0, 0, 50, 50);
    c.ctx.line(0, 0, 100, 100);
    EXPECT_EQ(c.countRed(0), 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(c.at(x, y), (Pixel { 0, 0, 0, 255 })) << x << "," << y;
}

TEST(Agg2DClip, ClipBoxIsOrderedIntersectedAndClearsRespectIt)
{
    Canvas c(128, 128);
    c.clearBlack();
    // The corners are given reversed and are ordered into 50 to 100. Columns 50 and 99 are inside,
    // 49 and 101 outside, and inBox uses the same box.
    c.ctx.clipBox(100, 100, 50, 50);
    c.ctx.noLine();
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.rectangle(0, 0, 128, 128);
    EXPECT_TRUE(isRed(c.at(50, 50)));
    EXPECT_TRUE(isRed(c.at(99, 99)));
    EXPECT_FALSE(isRed(c.at(49, 49)));
    EXPECT_FALSE(isRed(c.at(101, 101)));
    EXPECT_TRUE(c.ctx.inBox(60, 60));
    EXPECT_FALSE(c.ctx.inBox(40, 60));

    c.clearBlack();
    // A box wholly off the buffer leaves an empty clip. Both the rectangle and clearClipBox are
    // dropped, while clearAll below fills the whole buffer anyway.
    c.ctx.clipBox(-10, -10, -1, -1);
    c.ctx.rectangle(0, 0, 128, 128);
    c.ctx.clearClipBox(0, 255, 0, 255);
    EXPECT_EQ(c.at(0, 0), kBlack) << "an empty clip lets nothing through";
    c.ctx.clearAll(0, 255, 0, 255);
    EXPECT_EQ(c.at(127, 127), (Pixel{0, 255, 0, 255}));

    c.ctx.clipBox(10, 10, 20, 20);
    // clearClipBox paints only the 10 to 20 box: (15, 15) turns red and (25, 25) keeps the green
    // from clearAll.
    c.ctx.clearClipBox(255, 0, 0, 255);
    EXPECT_TRUE(isRed(c.at(15, 15)));
    EXPECT_FALSE(isRed(c.at(25, 25)));
}

TEST(Agg2DFill, AntiAliasedEdgeGetsPartialCoverage)
{
    Canvas c(32, 32);
    c.clearBlack();
    c.ctx.noLine();
    c.ctx.fillColor(255, 255, 255, 255);
    // The left edge at 10.5 covers half of column 10, giving 255 * 0.5, about 128. Column 11 is
    // fully inside and column 9 fully outside.
    c.ctx.rectangle(10.5, 0, 20, 32);
    EXPECT_NEAR(c.at(10, 5).r, 128, 2);
    EXPECT_EQ(c.at(11, 5).r, 255);
    EXPECT_EQ(c.at(9, 5).r, 0);
}

TEST(Agg2DFill, EvenOddRuleLeavesTheInnerSquareOpen)
{
    Canvas c(40, 40);
    for (bool evenOdd : {false, true}) {
        c.clearBlack();
        c.ctx.noLine();
        c.ctx.fillColor(255, 0, 0, 255);
        c.ctx.fillEvenOdd(evenOdd);
        c.ctx.resetPath();
        // Both circles wind the same way, so under the non-zero rule the inner disc has winding 2
        // and stays filled. Under even-odd it is crossed twice and left open, while (10, 20), 10
        // px from the centre, sits in the ring either way.
        c.ctx.addEllipse(20, 20, 15, 15, Agg2D::CCW);
        c.ctx.addEllipse(20, 20, 5, 5, Agg2D::CCW);
        c.ctx.drawPath(Agg2D::FillOnly);
        EXPECT_TRUE(isRed(c.at(10, 20)));
        EXPECT_EQ(isRed(c.at(20, 20)), !evenOdd);
    }
}

TEST(Agg2DStroke, WidthsCapsAndJoins)
{
    // Stroke widths: a horizontal line centred on a pixel boundary covers width rows.
    for (int width : {2, 4, 6, 8}) {
        Canvas c(40, 40);
        c.clearBlack();
        c.ctx.lineColor(255, 0, 0, 255);
        c.ctx.lineCap(Agg2D::CapButt);
        c.ctx.lineWidth(width);
        c.ctx.line(5, 20, 35, 20);
        int rows = 0;
        for (int y = 0; y < 40; ++y)
            rows += isRed(c.at(20, y)) ? 1 : 0;
        EXPECT_EQ(rows, width) << "width " << width;
    }

    struct CapCase {
        Agg2D::LineCap cap;
        bool beyondEnd;    // pixel 3 px past the end on the axis
        bool cornerBeyond; // pixel 4 px past the end and 4 px off the axis
    } caps[] = {{Agg2D::CapButt, false, false}, {Agg2D::CapSquare, true, true}, {Agg2D::CapRound, true, false}};
    for (const CapCase& k : caps) {
        Canvas c(60, 40);
        c.clearBlack();
        c.ctx.lineColor(255, 0, 0, 255);
        c.ctx.lineWidth(10);
        c.ctx.lineCap(k.cap);
        c.ctx.line(20, 20, 40, 20);
        EXPECT_EQ(isRed(c.at(43, 20)), k.beyondEnd) << "cap " << k.cap;
        EXPECT_EQ(isRed(c.at(44, 24)), k.cornerBeyond) << "cap " << k.cap;
    }

    // The outer corner of the 10 px strokes meeting at (40, 40) differs by join. Miter fills the
    // square up to (45, 45). Round stops at radius 5, which puts (44, 44) at about 5.7 px outside.
    // Bevel cuts along x + y = 85, and 44 + 44 = 88 lies beyond it. (41, 41) is inside with every
    // join.
    for (Agg2D::LineJoin join : {Agg2D::JoinMiter, Agg2D::JoinRound, Agg2D::JoinBevel}) {
        Canvas c(60, 60);
        c.clearBlack();
        c.ctx.noFill();
        c.ctx.lineColor(255, 0, 0, 255);
        c.ctx.lineWidth(10);
        c.ctx.lineJoin(join);
        c.ctx.resetPath();
        c.ctx.moveTo(10, 40);
        c.ctx.lineTo(40, 40);
        c.ctx.lineTo(40, 10);
        c.ctx.drawPath(Agg2D::StrokeOnly);
        // The outer corner of the square made by the two strokes.
        EXPECT_EQ(isRed(c.at(44, 44)), join == Agg2D::JoinMiter) << "join " << join;
        EXPECT_TRUE(isRed(c.at(41, 41))) << "join " << join;
    }
}

TEST(Agg2DStroke, DashesPatternEveryLaterStrokeUntilSwitchedOff)
{
    Canvas c(120, 20);
    auto strokeAcross = [&c]() {
        c.clearBlack();
        c.ctx.lineColor(255, 0, 0, 255);
        c.ctx.lineCap(Agg2D::CapButt);
        c.ctx.lineWidth(4);
        c.ctx.line(0, 10, 120, 10);
    };

    std::vector<float> dashes{10, 5};
    // setDashes switches the public dash flag on, and it stays on for every later stroke.
    c.ctx.setDashes(dashes);
    EXPECT_TRUE(c.ctx.m_dashesEnabled);
    strokeAcross();
    // The period is 15: dashes cover 0 to 10 and 15 to 25, gaps 10 to 15 and 25 to 30. So x 5 and
    // 17 are red, 12 and 27 dark.
    EXPECT_TRUE(isRed(c.at(5, 10)));
    EXPECT_FALSE(isRed(c.at(12, 10)));
    EXPECT_TRUE(isRed(c.at(17, 10)));
    EXPECT_FALSE(isRed(c.at(27, 10)));

    std::vector<float> none;
    // An empty list leaves dashing on with nothing to draw. Clearing the public flag below is what
    // turns dashing off.
    c.ctx.setDashes(none);
    strokeAcross();
    EXPECT_EQ(c.countRed(), 0) << "dashing with no pair draws nothing";
    c.ctx.m_dashesEnabled = false;
    strokeAcross();
    EXPECT_TRUE(isRed(c.at(12, 10)));

    // 20 pairs: only the first 16, (2, 2) each, make the pattern: it repeats after 64.
    std::vector<float> many;
    for (int i = 0; i < 16; ++i) {
        many.push_back(2);
        many.push_back(2);
    }
    for (int i = 0; i < 4; ++i) {
        many.push_back(1);
        many.push_back(60);
    }
    c.ctx.setDashes(many);
    strokeAcross();
    // If the later pairs counted, x 64 would start a 1 px dash followed by a 60 px gap and x 68
    // would be dark. With the 64 px period, a new 2, 2 cycle starts there instead: dash 64 to 66,
    // gap 66 to 68, dash from 68.
    EXPECT_TRUE(isRed(c.at(68, 10)));
    EXPECT_FALSE(isRed(c.at(66, 10)));
}

TEST(Agg2DStroke, DegenerateDashPatternsDrawNothingAndReturn)
{
    // A zero-length pattern or negative lengths would never advance along the line.
    const std::vector<std::vector<float>> patterns{{0, 0}, {-5, 2}, {2, -5, 0, 0}, {NAN, 1}};
    for (const auto& pattern : patterns) {
        Canvas c(60, 20);
        c.clearBlack();
        std::vector<float> list = pattern;
        c.ctx.setDashes(list);
        c.ctx.lineColor(255, 0, 0, 255);
        c.ctx.line(0, 10, 60, 10);
        EXPECT_EQ(c.countRed(), 0);
    }
    // A valid pair beside an invalid one still dashes.
    Canvas c(60, 20);
    c.clearBlack();
    std::vector<float> mixed{-1, 3, 10, 5};
    // The checks match the plain 10, 5 pattern starting at x 0, just as in the previous test.
    c.ctx.setDashes(mixed);
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.lineCap(Agg2D::CapButt);
    c.ctx.lineWidth(4);
    c.ctx.line(0, 10, 60, 10);
    EXPECT_TRUE(isRed(c.at(5, 10)));
    EXPECT_FALSE(isRed(c.at(12, 10)));

    // A pattern far too fine for a long line is not dashed vertex by vertex.
    std::vector<float> fine{1e-6f, 1e-6f};
    c.clearBlack();
    c.ctx.setDashes(fine);
    // This 2e8 px line at a 2e-6 px period would need about 1e14 dashes.
    c.ctx.line(-1e8, 10, 1e8, 10);
    EXPECT_EQ(c.countRed(), 0);
}

TEST(Agg2DPath, DrawPathFlagsAndShapes)
{
    Canvas c(40, 40);
    c.clearBlack();
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.resetPath();
    c.ctx.moveTo(5, 5);
    c.ctx.lineTo(35, 5);
    c.ctx.lineTo(35, 35);
    c.ctx.closePolygon();
    // A value outside the named flags draws nothing, even with a closed path and a red fill.
    c.ctx.drawPath(static_cast<Agg2D::DrawPathFlag>(4));
    EXPECT_EQ(c.countRed(), 0);
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.lineWidth(0);
    // This flag fills the still-stored triangle with the line colour. The zero width does not
    // matter because nothing is stroked.
    c.ctx.drawPath(Agg2D::FillWithLineColor);
    EXPECT_TRUE(isRed(c.at(30, 10))) << "fill with the line colour, even at width 0";

    double triangle[] = {5, 5, 35, 5, 5, 35};
    c.clearBlack();
    c.ctx.noLine();
    c.ctx.fillColor(255, 0, 0, 255);
    // The triangle's hypotenuse is x + y = 40: (10, 10) sums to 20, inside, and (30, 30) sums to
    // 60, outside. A count of 0 draws nothing.
    c.ctx.polygon(triangle, 3);
    EXPECT_TRUE(isRed(c.at(10, 10)));
    EXPECT_FALSE(isRed(c.at(30, 30)));
    c.clearBlack();
    c.ctx.polygon(triangle, 0);
    EXPECT_EQ(c.countRed(), 0);

    c.clearBlack();
    c.ctx.ellipse(20, 20, 10, 5);
    EXPECT_TRUE(isRed(c.at(20, 20)));
    // With rx 10 and ry 5 around (20, 20), y 28 lies 8 px below the centre, past the vertical
    // radius.
    EXPECT_FALSE(isRed(c.at(20, 28)));

    c.clearBlack();
    c.ctx.star(20, 20, 5, 15, 0, 0);
    EXPECT_EQ(c.countRed(), 0) << "a star with no ray";
    // The last argument 0 draws nothing; 5 draws a shape covering the centre.
    c.ctx.star(20, 20, 5, 15, 0, 5);
    EXPECT_TRUE(isRed(c.at(20, 20)));

    c.clearBlack();
    c.ctx.roundedRect(5, 5, 35, 35, 8);
    EXPECT_TRUE(isRed(c.at(20, 20)));
    // A radius-8 corner pulls the outline away from (5, 5), so that corner pixel stays dark.
    EXPECT_FALSE(isRed(c.at(5, 5))) << "the corner is rounded off";
}

TEST(Agg2DPath, RelativeCommandsAndArcToOnAnEmptyPath)
{
    Canvas c(60, 60);
    c.clearBlack();
    c.ctx.noFill();
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.lineWidth(2);
    c.ctx.resetPath();
    // On an empty path there is no start point to arc from, so arcTo only sets (20, 20) as the
    // current point.
    c.ctx.arcTo(10, 10, 0, false, false, 20, 20); // only moves to (20, 20)
    c.ctx.lineTo(50, 20);
    // The relative vertical line starts from the current point (50, 20).
    c.ctx.verLineRel(20); // to (50, 40)
    c.ctx.drawPath(Agg2D::StrokeOnly);
    EXPECT_TRUE(isRed(c.at(35, 20)));
    EXPECT_TRUE(isRed(c.at(50, 30)));
    // The strokes are 30 + 20 px long at width 2, roughly 100 pixels. An arc from (0, 0) would add
    // many more.
    EXPECT_EQ(c.countRed(64) < 120, true) << "no arc was drawn from the origin";
    EXPECT_FALSE(isRed(c.at(10, 10)));
}

TEST(Agg2DTransform, LengthsScalesAndViewport)
{
    Agg2D ctx;
    // The one-argument form maps a length, not a point. A rotation keeps lengths, a scale of 2
    // doubles them, and screenToWorld inverts.
    EXPECT_NEAR(ctx.worldToScreen(10.0), 10.0, 1e-5);
    ctx.rotate(0.7);
    EXPECT_NEAR(ctx.worldToScreen(10.0), 10.0, 1e-5);
    ctx.resetTransformations();
    ctx.scale(2, 2);
    EXPECT_NEAR(ctx.worldToScreen(10.0), 20.0, 1e-5);
    EXPECT_NEAR(ctx.screenToWorld(20.0), 10.0, 1e-5);

    ctx.resetTransformations();
    // The 100 × 50 world box goes into 200 × 200 with a uniform scale of min(2, 4) = 2. The box is
    // widened vertically to 100 and centred, so world y 0 maps to (0 + 25) * 2 = 50 and (100, 50)
    // maps to (200, 150).
    ctx.viewport(0, 0, 100, 50, 0, 0, 200, 200, Agg2D::XMidYMid);
    double x = 0, y = 0;
    ctx.worldToScreen(x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9) << "the world box grows to 100 high, shifted by -25";
    x = 100;
    y = 50;
    ctx.worldToScreen(x, y);
    EXPECT_NEAR(x, 200, 1e-9);
    EXPECT_NEAR(y, 150, 1e-9);

    ctx.resetTransformations();
    // Anisotropic scales each axis on its own, x by 2 and y by 4, so (100, 50) maps to (200, 200).
    ctx.viewport(0, 0, 100, 50, 0, 0, 200, 200, Agg2D::Anisotropic);
    x = 100;
    y = 50;
    ctx.worldToScreen(x, y);
    EXPECT_NEAR(x, 200, 1e-9);
    EXPECT_NEAR(y, 200, 1e-9);

    ctx.resetTransformations();
    ctx.translate(3.3, 4.7);
    x = 1.2;
    y = 2.2;
    // The screen point (4.5, 6.9) snaps to the pixel centre (4.5, 6.5), the floor plus a half, and
    // is handed back in world units. That is why the checks add the translation back.
    ctx.alignPoint(x, y);
    EXPECT_NEAR(x + 3.3, 4.5, 1e-9);
    EXPECT_NEAR(y + 4.7, 6.5, 1e-9);
}

TEST(Agg2DTransform, ShapesFollowTheWorldTransform)
{
    Canvas c(64, 64);
    c.clearBlack();
    c.ctx.noLine();
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.scale(2, 2);
    // The scale maps the world rectangle 5 to 10 onto pixels 10 to 20, so (15, 15) is inside and
    // (8, 8) outside.
    c.ctx.rectangle(5, 5, 10, 10);
    EXPECT_TRUE(isRed(c.at(15, 15)));
    EXPECT_FALSE(isRed(c.at(8, 8)));
}

TEST(Agg2DCompositing, EachOperatorOnAKnownPairOfPixels)
{
    // Destination opaque (40, 80, 160). Porter-Duff operators get a half-transparent
    // source, the separable blend operators an opaque one; expected values follow the SVG
    // compositing formulas in premultiplied form.
    const double dr = 40 / 255.0, dg = 80 / 255.0, db = 160 / 255.0;
    const double sa = 128 / 255.0;
    const double sr = 200 / 255.0, sg = 100 / 255.0, sb = 50 / 255.0;
    // Rounds a premultiplied channel the way an 8-bit store would: 200 * 128/255 is about 100.4,
    // stored as 100.
    auto pre = [sa](double v) { return std::round(v * 255 * sa) / 255; };
    struct Case {
        Agg2D::BlendMode mode;
        double r, g, b, a;
    };
    const double Sr = pre(sr), Sg = pre(sg), Sb = pre(sb);
    // With an opaque destination, every term with 1 - da vanishes. Clear and SrcOut become empty,
    // SrcIn equals Src, DstOver equals Dst, SrcAtop equals SrcOver and Xor equals DstOut.
    const Case porterDuff[] = {
        {Agg2D::BlendClear, 0, 0, 0, 0},
        {Agg2D::BlendSrc, Sr, Sg, Sb, sa},
        {Agg2D::BlendDst, dr, dg, db, 1},
        {Agg2D::BlendSrcOver, Sr + dr * (1 - sa), Sg + dg * (1 - sa), Sb + db * (1 - sa), 1},
        {Agg2D::BlendDstOver, dr, dg, db, 1},
        {Agg2D::BlendSrcIn, Sr, Sg, Sb, sa},
        {Agg2D::BlendDstIn, dr * sa, dg * sa, db * sa, sa},
        {Agg2D::BlendSrcOut, 0, 0, 0, 0},
        {Agg2D::BlendDstOut, dr * (1 - sa), dg * (1 - sa), db * (1 - sa), 1 - sa},
        {Agg2D::BlendSrcAtop, Sr + dr * (1 - sa), Sg + dg * (1 - sa), Sb + db * (1 - sa), 1},
        {Agg2D::BlendDstAtop, dr * sa, dg * sa, db * sa, sa},
        {Agg2D::BlendXor, dr * (1 - sa), dg * (1 - sa), db * (1 - sa), 1 - sa},
        {Agg2D::BlendAdd, std::min(1.0, Sr + dr), std::min(1.0, Sg + dg), std::min(1.0, Sb + db), 1},
    };
    struct BlendCase {
        Agg2D::BlendMode mode;
        double (*f)(double, double);
    };
    const BlendCase blends[] = {
        {Agg2D::BlendMultiply, [](double s, double d) { return s * d; }},
        {Agg2D::BlendScreen, [](double s, double d) { return s + d - s * d; }},
        {Agg2D::BlendOverlay, [](double s, double d) { return hardLight(d, s); }},
        {Agg2D::BlendDarken, [](double s, double d) { return std::min(s, d); }},
        {Agg2D::BlendLighten, [](double s, double d) { return std::max(s, d); }},
        {Agg2D::BlendColorDodge, [](double s, double d) { return colorDodge(s, d); }},
        {Agg2D::BlendColorBurn, [](double s, double d) { return colorBurn(s, d); }},
        {Agg2D::BlendHardLight, [](double s, double d) { return hardLight(s, d); }},
        {Agg2D::BlendSoftLight, [](double s, double d) { return softLight(s, d); }},
        {Agg2D::BlendDifference, [](double s, double d) { return std::fabs(s - d); }},
        {Agg2D::BlendExclusion, [](double s, double d) { return s + d - 2 * s * d; }},
    };

    // Clears a 4 × 4 canvas to the destination colour, fills it wholly with the source at the
    // given alpha under the mode, and returns an interior pixel.
    auto run = [](Agg2D::BlendMode mode, int alpha) {
        Canvas c(4, 4);
        c.ctx.clearAll(40, 80, 160, 255);
        c.ctx.blendMode(mode);
        c.ctx.noLine();
        c.ctx.fillColor(200, 100, 50, unsigned(alpha));
        c.ctx.rectangle(0, 0, 4, 4);
        return c.at(1, 1);
    };
    auto expectNear = [](const Pixel& got, double r, double g, double b, double a, int mode) {
        // Converts each 0 to 1 expectation to 0 to 255 by rounding, then compares with a tolerance
        // of 2 passed to near.
        const Pixel want{int(std::lround(r * 255)), int(std::lround(g * 255)),
                         int(std::lround(b * 255)), int(std::lround(a * 255))};
        EXPECT_TRUE(near(got, want, 2)) << "mode " << mode << ": got " << got << ", want " << want;
    };
    for (const Case& k : porterDuff)
        expectNear(run(k.mode, 128), k.r, k.g, k.b, k.a, k.mode);
    for (const BlendCase& k : blends)
        expectNear(run(k.mode, 255), k.f(sr, dr), k.f(sg, dg), k.f(sb, db), 1.0, k.mode);

    // Mode 24 blends plainly; values outside the operator table do too.
    for (int mode : {24, 30, -1}) {
        // An opaque source painted plainly replaces the destination, so the exact source colour
        // comes back.
        const Pixel p = run(static_cast<Agg2D::BlendMode>(mode), 255);
        EXPECT_EQ(p, (Pixel{200, 100, 50, 255})) << "mode " << mode;
    }
}

TEST(Agg2DGamma, MasterAlphaAndGammaMapCoverage)
{
    Canvas c(32, 32);
    c.clearBlack();
    c.ctx.noLine();
    // The default white fill at half master alpha over black gives 255 * 0.5, about 128.
    c.ctx.masterAlpha(0.5);
    c.ctx.rectangle(0, 0, 32, 32);
    EXPECT_NEAR(c.at(5, 5).r, 128, 1);

    c.clearBlack();
    c.ctx.masterAlpha(1.0);
    c.ctx.antiAliasGamma(2.0);
    c.ctx.rectangle(10.5, 0, 20, 32);
    // Half coverage: trunc((128 / 255)^2 * 255 + 0.5) = 64.
    EXPECT_NEAR(c.at(10, 5).r, 64, 1);
    EXPECT_EQ(c.at(12, 5).r, 255);

    c.ctx.antiAliasGamma(1.0);
    // The negative alpha is clamped rather than wrapped, so the white fill leaves black untouched.
    c.ctx.masterAlpha(-3.0);
    c.clearBlack();
    c.ctx.rectangle(0, 0, 32, 32);
    EXPECT_EQ(c.at(5, 5).r, 0) << "a negative master alpha hides, it does not wrap";
}

TEST(Agg2DGradient, LinearGradientRunsFromFirstToSecondColour)
{
    Canvas c(100, 10);
    c.clearBlack();
    c.ctx.noLine();
    // The gradient runs along x from 0 to 100, red to blue. At x 50 the red channel is about half,
    // 128 within 8.
    c.ctx.fillLinearGradient(0, 0, 100, 0, Agg2D::Color(255, 0, 0, 255), Agg2D::Color(0, 0, 255, 255), 1.0);
    c.ctx.rectangle(0, 0, 100, 10);
    EXPECT_GT(c.at(2, 5).r, 240);
    EXPECT_GT(c.at(97, 5).b, 240);
    EXPECT_NEAR(c.at(50, 5).r, 128, 8);

    c.clearBlack();
    // A radius of 40 around (50, 5) keeps the centre red. x 95 is 45 px away, past the radius, so
    // it gets the outer blue.
    c.ctx.fillRadialGradient(50, 5, 40, Agg2D::Color(255, 0, 0, 255), Agg2D::Color(0, 0, 255, 255), 1.0);
    c.ctx.rectangle(0, 0, 100, 10);
    EXPECT_GT(c.at(50, 5).r, 240);
    EXPECT_GT(c.at(95, 5).b, 240);
}

TEST(Agg2DDegenerate, BadCoordinatesDrawNothingAndNeverCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each value is fed to every shape call below, one coordinate at a time. NaN, the infinities,
    // 1e300 and 1e15 must all leave the buffer black.
    for (double bad : {nan, inf, -inf, 1e300, -1e300, 1e15}) {
        Canvas c(32, 32);
        c.clearBlack();
        c.ctx.fillColor(255, 0, 0, 255);
        c.ctx.lineColor(255, 0, 0, 255);
        c.ctx.lineWidth(3);
        c.ctx.line(bad, 5, 10, 10);
        c.ctx.rectangle(2, 2, bad, 20);
        c.ctx.ellipse(bad, 10, 5, 5);
        c.ctx.ellipse(10, 10, bad, bad);
        c.ctx.roundedRect(0, 0, bad, 30, 4);
        c.ctx.roundedRect(0, 0, 30, 30, bad);
        c.ctx.arc(10, 10, bad, 5, 0, 3);
        c.ctx.star(10, 10, bad, 5, 0, 5);
        c.ctx.curve(0, 0, bad, bad, 30, 30);
        double xy[] = {0, 0, bad, 10, 20, 20};
        c.ctx.polygon(xy, 3);
        c.ctx.polyline(xy, 3);
        std::vector<float> dashes{4, 2};
        c.ctx.setDashes(dashes);
        c.ctx.line(0, 10, bad, 10);
        // Dashing is switched off again, so the last two calls test the bad clip box and line
        // width on their own.
        c.ctx.m_dashesEnabled = false;
        c.ctx.clipBox(bad, 0, 32, 32);
        c.ctx.lineWidth(bad);
        c.ctx.line(0, 10, 30, 10);
        EXPECT_EQ(c.countRed(), 0) << "coordinate " << bad;
    }

    // Empty paths, zero and negative sizes.
    Canvas c(32, 32);
    c.clearBlack();
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.resetPath();
    // An empty path is drawn, closed and drawn again. A zero-width rectangle, a zero-radius
    // ellipse and null point lists with positive and negative counts follow. None of them may
    // paint.
    c.ctx.drawPath(Agg2D::FillAndStroke);
    c.ctx.closePolygon();
    c.ctx.drawPath(Agg2D::FillAndStroke);
    c.ctx.noLine();
    c.ctx.rectangle(10, 10, 10, 30);
    c.ctx.ellipse(10, 10, 0, 0);
    c.ctx.polygon(nullptr, 5);
    c.ctx.polygon(nullptr, -5);
    EXPECT_EQ(c.countRed(), 0);
    // Corners (20, 20) and (10, 10) still enclose 10 to 20 on both axes, so (15, 15) is filled.
    c.ctx.rectangle(20, 20, 10, 10);
    EXPECT_TRUE(isRed(c.at(15, 15))) << "a reversed rectangle is still a rectangle";
}

TEST(Agg2DDegenerate, FarButFiniteLinesStillCrossTheBuffer)
{
    Canvas c(32, 32);
    c.clearBlack();
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.lineWidth(2);
    // Both ends are far outside, yet the line must still be clipped into the 32 px buffer and
    // cover the middle row.
    c.ctx.line(-1e8, 16, 1e8, 16);
    EXPECT_TRUE(isRed(c.at(16, 16)));
    std::vector<float> dashes{4, 2};
    c.clearBlack();
    c.ctx.lineCap(Agg2D::CapButt);
    c.ctx.setDashes(dashes);
    // A solid 2 px line over 32 columns would cover 64 pixels. A 4 on, 2 off pattern leaves about
    // two thirds of that, so the count must fall strictly between 0 and 64.
    c.ctx.line(-1e5, 16, 1e5, 16);
    EXPECT_GT(c.countRed(), 0);
    EXPECT_LT(c.countRed(), 64);
}
