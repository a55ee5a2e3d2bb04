// The drawing context's shortcuts against the plain way of drawing the same thing: clearing
// row by row, and glyph halos stroked once per glyph and font and then reused.

#include "tests/graphics/Agg2DCanvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Agg2DTesting;

namespace {

std::string sansPath()
{
    return TestSupport::resourceDir() + "/fonts/DejaVuSans.ttf";
}

const uint8_t kPadding = 0xAB;

struct ClearCase {
    const char* name;
    unsigned width;
    unsigned height;
    unsigned paddingBytes;
    bool bottomUp;
};

// A halo drawn by text() from the glyph stroke cache.
void cachedHalo(Canvas& c, unsigned int code, double x, double y)
{
    std::vector<unsigned int> text { code };
    c.ctx.noFill();
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.text(x, y, text);
}

// The same halo as a stroke of the path text() leaves behind: drawn with invisible paints,
// the path holds the glyph's outline, which drawPath strokes the plain way.
void pathHalo(Canvas& c, unsigned int code, double x, double y)
{
    std::vector<unsigned int> text { code };
    c.ctx.noFill();
    c.ctx.lineColor(0, 0, 0, 0);
    c.ctx.text(x, y, text);
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.drawPath(Agg2D::StrokeOnly);
}

struct Difference {
    int pixels = 0; // pixels that differ at all
    int large = 0; // pixels whose red differs by more than a quarter
    int ink = 0; // pixels with red ink in the reference
};

Difference compare(const Canvas& a, const Canvas& b)
{
    Difference d;
    for (unsigned y = 0; y < a.height(); ++y) {
        for (unsigned x = 0; x < a.width(); ++x) {
            const Pixel p = a.at(int(x), int(y));
            const Pixel q = b.at(int(x), int(y));
            d.ink += q.r > 127 ? 1 : 0;
            if (!(p == q))
                ++d.pixels;
            if (std::abs(p.r - q.r) > 64)
                ++d.large;
        }
    }
    return d;
}

void prepare(Canvas& c, double size)
{
    c.clearBlack();
    c.ctx.flipText(true);
    c.ctx.font(sansPath().c_str(), size, false, false, Agg2D::VectorFontCache, 0.0);
}

} // namespace

TEST(Agg2DFastPaths, ClearAllWritesEveryPixelOfEveryRowAndNoPadding)
{
    const ClearCase cases[] = {
        { "one pixel", 1, 1, 0, false },
        { "odd width, padded rows", 7, 3, 5, false },
        { "bottom-up, padded rows", 5, 4, 8, true },
        { "tile", 256, 256, 0, false },
    };
    for (const ClearCase& cc : cases) {
        const unsigned rowBytes = cc.width * 4 + cc.paddingBytes;
        std::vector<uint8_t> memory(size_t(rowBytes) * cc.height, kPadding);
        Agg2D ctx;
        ctx.attach(memory.data(), cc.width, cc.height, cc.bottomUp ? -int(rowBytes) : int(rowBytes));
        ctx.clearAll(10, 20, 30, 40);
        for (unsigned row = 0; row < cc.height; ++row) {
            const uint8_t* p = &memory[size_t(row) * rowBytes];
            for (unsigned x = 0; x < cc.width; ++x, p += 4) {
                ASSERT_EQ(p[0], 30) << cc.name << ": blue first, at " << x << ", " << row;
                ASSERT_EQ(p[1], 20) << cc.name;
                ASSERT_EQ(p[2], 10) << cc.name;
                ASSERT_EQ(p[3], 40) << cc.name;
            }
            for (unsigned i = 0; i < cc.paddingBytes; ++i)
                ASSERT_EQ(p[i], kPadding) << cc.name << ": padding of row " << row;
        }
    }
}

// Fills render their runs of equal coverage as one; a fill with the line colour renders
// pixel by pixel. Both give the same pixels, in plain blending and in compositing.
TEST(Agg2DFastPaths, PackedFillsEqualPixelByPixelFills)
{
    struct FillCase {
        const char* name;
        Agg2D::BlendMode mode;
        unsigned alpha;
        bool evenOdd;
    };
    const FillCase cases[] = {
        { "opaque", Agg2D::BlendAlpha, 255, false },
        { "translucent", Agg2D::BlendAlpha, 97, false },
        { "even-odd", Agg2D::BlendAlpha, 180, true },
        { "multiply", Agg2D::BlendMultiply, 200, false },
        { "xor", Agg2D::BlendXor, 140, false },
    };
    const double star[] = { 40.3, 2.7, 52.1, 70.4, 3.6, 24.9, 77.2, 26.3, 27.8, 71.5 };
    for (const FillCase& fc : cases) {
        Canvas packed(80, 80), plain(80, 80);
        for (Canvas* c : { &packed, &plain }) {
            for (unsigned y = 0; y < 80; ++y)
                for (unsigned x = 0; x < 80; ++x)
                    c->set(int(x), int(y), Pixel { int(x * 3), int(y * 3), 90, int(128 + x) });
            c->ctx.blendMode(fc.mode);
            c->ctx.fillEvenOdd(fc.evenOdd);
            c->ctx.resetPath();
            c->ctx.moveTo(star[0], star[1]);
            for (int i = 2; i < 10; i += 2)
                c->ctx.lineTo(star[i], star[i + 1]);
            c->ctx.closePolygon();
        }
        const std::vector<uint8_t> background = packed.pixels();
        packed.ctx.fillColor(200, 60, 30, fc.alpha);
        packed.ctx.drawPath(Agg2D::FillOnly);
        plain.ctx.lineColor(200, 60, 30, fc.alpha);
        plain.ctx.drawPath(Agg2D::FillWithLineColor);
        EXPECT_EQ(packed.pixels(), plain.pixels()) << fc.name;
        EXPECT_NE(packed.pixels(), background) << fc.name << ": the fill drew";
    }
}

// Unturned halos are the plain stroke to the last bit, whatever the glyph, size, width and
// join, and however the cases follow each other in one context (a stale outline of another
// width, size or join would show).
TEST(Agg2DFastPaths, CachedHalosEqualThePlainStrokeOfTheGlyph)
{
    TESSALINE_REQUIRE_TESTDATA();
    struct HaloCase {
        unsigned int code;
        double size;
        double width;
        Agg2D::LineJoin join;
    };
    const HaloCase cases[] = {
        { 'o', 11, 2, Agg2D::JoinRound },
        { 'o', 11, 6, Agg2D::JoinRound },
        { 'o', 11, 2, Agg2D::JoinRound },
        { 'S', 20, 3, Agg2D::JoinRound },
        { 'S', 20, 3, Agg2D::JoinMiter },
        { 'g', 14.5, 1, Agg2D::JoinRound },
        { 'W', 9, 4.5, Agg2D::JoinBevel },
        { 0xE4, 25, 2, Agg2D::JoinRound },
    };
    Canvas cached(64, 64), plain(64, 64);
    for (const HaloCase& hc : cases) {
        for (Canvas* c : { &cached, &plain }) {
            prepare(*c, hc.size);
            c->ctx.lineWidth(hc.width);
            c->ctx.lineJoin(hc.join);
        }
        cachedHalo(cached, hc.code, 20.37, 40.61);
        pathHalo(plain, hc.code, 20.37, 40.61);
        const Difference d = compare(cached, plain);
        EXPECT_GT(d.ink, 20) << "glyph " << hc.code << " drew a halo";
        EXPECT_EQ(d.pixels, 0) << "glyph " << hc.code << ", size " << hc.size << ", width " << hc.width;
    }
}

// Turned text and a world transform place the stored outline as the glyph is placed; the
// stroke of the turned outline differs from the turned stroke only in rounding.
TEST(Agg2DFastPaths, CachedHalosFollowTextAngleAndWorldTransform)
{
    TESSALINE_REQUIRE_TESTDATA();
    const double angles[] = { 0.3, -1.2, 2.5 };
    Canvas cached(96, 96), plain(96, 96);
    for (double angle : angles) {
        for (bool scaled : { false, true }) {
            for (Canvas* c : { &cached, &plain }) {
                prepare(*c, 16);
                c->ctx.resetTransformations();
                if (scaled)
                    c->ctx.scale(1.5, 1.5);
                c->ctx.textAngle(angle);
                c->ctx.lineWidth(3);
            }
            cachedHalo(cached, 'R', 30.2, 40.7);
            pathHalo(plain, 'R', 30.2, 40.7);
            const Difference d = compare(cached, plain);
            EXPECT_GT(d.ink, 40);
            EXPECT_LE(d.large * 50, d.ink) << "angle " << angle << (scaled ? ", scaled" : "");
        }
    }
}

// Contexts share the stored outlines; each still gets the halo of its own width.
TEST(Agg2DFastPaths, ContextsWithOneFontAndTwoHaloWidthsKeepTheirOwn)
{
    TESSALINE_REQUIRE_TESTDATA();
    Canvas thin(48, 48), wide(48, 48), thinPlain(48, 48), widePlain(48, 48);
    for (Canvas* c : { &thin, &wide, &thinPlain, &widePlain })
        prepare(*c, 18);
    for (Canvas* c : { &thin, &thinPlain })
        c->ctx.lineWidth(1.5);
    for (Canvas* c : { &wide, &widePlain })
        c->ctx.lineWidth(5);
    // Interleaved, so that each context meets the outline the other one stored last.
    for (int round = 0; round < 2; ++round) {
        cachedHalo(thin, 'a', 12.5, 30.25);
        cachedHalo(wide, 'a', 12.5, 30.25);
        pathHalo(thinPlain, 'a', 12.5, 30.25);
        pathHalo(widePlain, 'a', 12.5, 30.25);
    }
    EXPECT_EQ(compare(thin, thinPlain).pixels, 0);
    EXPECT_EQ(compare(wide, widePlain).pixels, 0);
    EXPECT_GT(compare(wide, widePlain).ink, compare(thin, thinPlain).ink + 20);
}

// A text with more distinct glyphs than the cache keeps starts it afresh midway; the
// glyphs after that and later texts are still stroked right.
TEST(Agg2DFastPaths, MoreDistinctGlyphsThanTheCacheHolds)
{
    TESSALINE_REQUIRE_TESTDATA();
    Canvas cached(64, 64), plain(64, 64);
    prepare(cached, 8);
    prepare(plain, 8);
    cached.ctx.lineWidth(2);
    plain.ctx.lineWidth(2);
    std::vector<unsigned int> many;
    // Latin, IPA, Greek and Cyrillic, then Latin and Greek extended: well over a thousand
    // glyphs of the font.
    for (unsigned int code = 0x100; code < 0x530; ++code)
        many.push_back(code);
    for (unsigned int code = 0x1E00; code < 0x2000; ++code)
        many.push_back(code);
    cached.ctx.noFill();
    cached.ctx.lineColor(255, 0, 0, 255);
    cached.ctx.text(2, 30, many);
    EXPECT_GT(cached.countRed(), 100);

    prepare(cached, 8);
    cachedHalo(cached, 0x4D0, 20.5, 40.5);
    pathHalo(plain, 0x4D0, 20.5, 40.5);
    EXPECT_EQ(compare(cached, plain).pixels, 0);
}
