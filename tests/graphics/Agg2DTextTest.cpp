/*
 * Tests Agg2D text output and font handling. It covers widths, alignment, position offsets, filled
 * versus stroked glyph outlines, vector and raster glyph caches, damaged or missing font files,
 * degenerate sizes and the FreeType engine's shared face table. setUpText puts every canvas into
 * one state: flipped text, fill only, red, and a vector-cached font from the test resources. Tests
 * compare measured widths and ink bounding boxes, or whole pixel buffers of two canvases drawn in
 * different ways. The face-table test reads a static face count shared by every engine, so faces
 * opened by its canvases count toward it.
 */
#include "tests/graphics/Agg2DCanvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>

using namespace Agg2DTesting;

namespace {

std::string fontPath(const char* name)
{
    return TestSupport::resourceDir() + "/fonts/" + name;
}

std::string sansPath() { return fontPath("DejaVuSans.ttf"); }

// A context drawing red text on black in a vector font, rows running downwards as the
// paints set it up.
void setUpText(Canvas& c, double size)
{
    c.clearBlack();
    c.ctx.flipText(true);
    c.ctx.noLine();
    c.ctx.fillColor(255, 0, 0, 255);
    // With the vector cache, glyphs are drawn as outlines through the path pipeline and follow the
    // fill and line state. The stroke test below relies on that.
    c.ctx.font(sansPath().c_str(), size, false, false, Agg2D::VectorFontCache, 0.0);
}

} // namespace

TEST(Agg2DText, WidthsGrowWithSizeAndKerningNarrowsAV)
{
    Canvas c(16, 16);
    setUpText(c, 10);
    std::vector<unsigned int> text = utf32("Tessaline Map");
    const double w10 = c.ctx.textWidth(text);
    // Only the height changes, with no reload. Each doubling must widen the text at least 1.6
    // times rather than exactly twice.
    c.ctx.setFontHeight(20);
    const double w20 = c.ctx.textWidth(text);
    c.ctx.setFontHeight(40);
    const double w40 = c.ctx.textWidth(text);
    EXPECT_GT(w10, 30);
    EXPECT_GT(w20, w10 * 1.6);
    EXPECT_GT(w40, w20 * 1.6);
    EXPECT_DOUBLE_EQ(c.ctx.fontHeight(), 40);

    std::vector<unsigned int> a = utf32("A"), v = utf32("V"), av = utf32("AV");
    // The kerned pair must be more than 1 px narrower than A and V measured apart.
    EXPECT_LT(c.ctx.textWidth(av), c.ctx.textWidth(a) + c.ctx.textWidth(v) - 1.0);

    std::vector<unsigned int> empty;
    EXPECT_EQ(c.ctx.textWidth(empty), 0.0);

    // A code point the font does not map draws the missing-glyph shape and advances.
    std::vector<unsigned int> unmapped{0x10FFFD};
    EXPECT_GT(c.ctx.textWidth(unmapped), 5.0);
}

TEST(Agg2DText, BoldAndItalicFlagsDoNotChangeTheFace)
{
    Canvas c(16, 16);
    setUpText(c, 20);
    std::vector<unsigned int> text = utf32("Regular");
    const double regular = c.ctx.textWidth(text);
    c.ctx.font(sansPath().c_str(), 20, true, true, Agg2D::VectorFontCache, 0.0);
    // Both style flags set give the same width as the plain face.
    EXPECT_DOUBLE_EQ(c.ctx.textWidth(text), regular);
}

TEST(Agg2DText, HorizontalAlignmentMovesTheTextAsItsWidthSays)
{
    std::vector<unsigned int> text = utf32("HHHH");
    struct Case {
        Agg2D::TextAlignment align;
        double shift; // times the width
    } cases[] = {{Agg2D::AlignLeft, 0.0}, {Agg2D::AlignCenter, -0.5}, {Agg2D::AlignRight, -1.0}};
    for (const Case& k : cases) {
        Canvas c(200, 60);
        setUpText(c, 20);
        const double width = c.ctx.textWidth(text);
        c.ctx.textAlignment(k.align, Agg2D::AlignBottom);
        c.ctx.text(100, 40, text);
        int x1, y1, x2, y2;
        ASSERT_TRUE(c.inkBox(&x1, &y1, &x2, &y2)) << k.align;
        const double expectedLeft = 100 + k.shift * width;
        EXPECT_NEAR(x1, expectedLeft, 4.0) << "alignment " << k.align;
        EXPECT_NEAR(x2, expectedLeft + width, 5.0) << "alignment " << k.align;
        // AlignBottom puts the baseline at y 40, so the flat foot of the H ends between rows 37
        // and 40.
        EXPECT_LE(y2, 40) << "the baseline is at y";
        EXPECT_GE(y2, 37);
    }
}

TEST(Agg2DText, VerticalCentringWithFlipPutsTheBaselineHalfACapitalBelow)
{
    std::vector<unsigned int> text = utf32("HH");
    Canvas top(100, 100), centre(100, 100);
    setUpText(top, 30);
    setUpText(centre, 30);
    top.ctx.text(20, 50, text);
    centre.ctx.textAlignment(Agg2D::AlignLeft, Agg2D::AlignCenter);
    centre.ctx.text(20, 50, text);
    int x1, y1, x2, y2, cx1, cy1, cx2, cy2;
    ASSERT_TRUE(top.inkBox(&x1, &y1, &x2, &y2));
    ASSERT_TRUE(centre.inkBox(&cx1, &cy1, &cx2, &cy2));
    // The default alignment puts the baseline at y 50. If the H spans rows 29 to 50, 22 px,
    // centring moves it down 11 to 40 to 61, centred on 50.5.
    const int capital = y2 - y1 + 1;
    EXPECT_NEAR(cy2 - y2, capital / 2.0, 1.5) << "moved down by half the H";
    EXPECT_NEAR((cy1 + cy2) / 2.0, 50, 1.5) << "the H is centred on y";
    EXPECT_EQ(cx1, x1);
}

TEST(Agg2DText, TruncatedStartAndExtraOffset)
{
    std::vector<unsigned int> text = utf32("Hi");
    Canvas truncated(80, 60), plain(80, 60);
    setUpText(truncated, 20);
    setUpText(plain, 20);
    // Truncation drops the fractions to (10, 30) and the extra offsets add (2, 3). The result is
    // pixel for pixel the text drawn at (12, 33).
    truncated.ctx.text(10.7, 30.9, text, true, 2.0, 3.0);
    plain.ctx.text(12.0, 33.0, text);
    EXPECT_EQ(truncated.pixels(), plain.pixels());
    EXPECT_GT(plain.countRed(), 20);
}

TEST(Agg2DText, EmptyTextLeavesThePathAndFillVersusStrokeStyle)
{
    Canvas c(120, 120);
    setUpText(c, 100);
    c.ctx.resetPath();
    c.ctx.moveTo(0, 0);
    c.ctx.lineTo(10, 0);
    c.ctx.lineTo(10, 10);
    c.ctx.lineTo(0, 10);
    c.ctx.closePolygon();
    std::vector<unsigned int> empty;
    // Empty text leaves the square path alone, so the fill afterwards still paints it red at (5,
    // 5).
    c.ctx.text(50, 50, empty);
    c.ctx.drawPath(Agg2D::FillOnly);
    EXPECT_EQ(c.at(5, 5).r, 255) << "the path survived the empty text";

    // A capital I is a solid bar: filled, its middle is painted; stroked, only its rim.
    std::vector<unsigned int> bar = utf32("I");
    c.clearBlack();
    c.ctx.text(30, 100, bar);
    int x1, y1, x2, y2;
    ASSERT_TRUE(c.inkBox(&x1, &y1, &x2, &y2));
    const int midX = (x1 + x2) / 2, midY = (y1 + y2) / 2;
    EXPECT_EQ(c.at(midX, midY).r, 255);

    c.clearBlack();
    c.ctx.noFill();
    c.ctx.lineColor(255, 0, 0, 255);
    c.ctx.lineWidth(1.0);
    // With a stroke of 1 px and no fill, the middle stays black. The left ink edge stays within 1
    // px of the filled one.
    c.ctx.text(30, 100, bar);
    EXPECT_EQ(c.at(midX, midY).r, 0);
    int sx1, sy1, sx2, sy2;
    ASSERT_TRUE(c.inkBox(&sx1, &sy1, &sx2, &sy2));
    EXPECT_NEAR(sx1, x1, 1);
}

TEST(Agg2DText, RasterCacheDrawsAndMeasuresLikeTheVectorCache)
{
    std::vector<unsigned int> text = utf32("Raster");
    Canvas c(120, 40);
    setUpText(c, 16);
    const double vectorWidth = c.ctx.textWidth(text);
    c.ctx.font(sansPath().c_str(), 16, false, false, Agg2D::RasterFontCache, 0.0);
    // Switching to the raster cache must keep the width within 2 px of the vector measurement.
    // Drawing must still paint.
    EXPECT_NEAR(c.ctx.textWidth(text), vectorWidth, 2.0);
    c.ctx.text(5, 30, text);
    EXPECT_GT(c.countRed(), 30);
}

TEST(Agg2DText, BrokenFontFilesDrawNoGlyphsAndNeverCrash)
{
    TestSupport::TempDir dir;
    const std::string good = TestSupport::readFile(sansPath());
    ASSERT_GT(good.size(), 10000u);
    std::vector<std::string> variants;
    // The first four variants are not a font, empty, the first 1200 bytes and half the file. They
    // must load nothing, so width is 0 and nothing is drawn. The twelve damaged copies after them
    // only must not crash.
    variants.push_back("this is not a font at all");
    variants.push_back(std::string());
    variants.push_back(good.substr(0, 1200));
    variants.push_back(good.substr(0, good.size() / 2));
    // Flipped bytes in the table directory and inside the tables.
    for (int i = 0; i < 12; ++i) {
        std::string damaged = good;
        // The first six touch byte 9 of each of the first six 16-byte records after the 12-byte
        // header. The other six land at 1000 + i * 7919, so i = 6 gives 48514. Each flips one byte
        // and sets the next to 0xFF.
        const size_t at = (i < 6) ? size_t(12 + i * 16 + 9) : size_t(1000 + i * 7919);
        damaged[at] = char(damaged[at] ^ 0x5A);
        damaged[at + 1] = char(0xFF);
        variants.push_back(damaged);
    }
    std::vector<unsigned int> text = utf32("Broken AV");
    for (size_t i = 0; i < variants.size(); ++i) {
        const std::string path = dir.file("broken" + std::to_string(i) + ".ttf");
        ASSERT_TRUE(TestSupport::writeFile(path, variants[i]));
        Canvas c(100, 40);
        c.clearBlack();
        c.ctx.fillColor(255, 0, 0, 255);
        c.ctx.font(path.c_str(), 16, false, false, Agg2D::VectorFontCache, 0.0);
        const double width = c.ctx.textWidth(text);
        c.ctx.text(5, 30, text);
        if (i < 4) {
            EXPECT_EQ(width, 0.0) << "variant " << i;
            EXPECT_EQ(c.countRed(), 0) << "variant " << i;
        }
    }

    Canvas c(100, 40);
    c.clearBlack();
    // A missing file and a null path both leave no face, and the width is 0.
    c.ctx.font(dir.file("missing.ttf").c_str(), 16, false, false, Agg2D::VectorFontCache, 0.0);
    EXPECT_EQ(c.ctx.textWidth(text), 0.0);
    c.ctx.font(nullptr, 16, false, false, Agg2D::VectorFontCache, 0.0);
    EXPECT_EQ(c.ctx.textWidth(text), 0.0);
}

TEST(Agg2DText, DegenerateTextInputDrawsNothing)
{
    Canvas c(60, 40);
    setUpText(c, 16);
    std::vector<unsigned int> text = utf32("Odd");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN or huge positions and a NaN offset must not paint.
    c.ctx.text(nan, 20, text);
    c.ctx.text(1e300, 20, text);
    c.ctx.text(5, 20, text, true, nan, 0);
    EXPECT_EQ(c.countRed(), 0);
    // Sizes of zero or less leave FreeType's smallest size: specks at most.
    c.ctx.setFontHeight(-5);
    c.ctx.text(5, 20, text);
    c.ctx.setFontHeight(nan);
    c.ctx.text(5, 20, text);
    EXPECT_LT(c.countRed(), 10);
    // A huge height must still give a finite, positive width.
    c.ctx.setFontHeight(1e12f);
    const double huge = c.ctx.textWidth(text);
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GT(huge, 0.0) << "a text of three glyphs has a width";
}

TEST(Agg2DFontEngine, FaceTableSharesFacesKeepsItsLimitAndEvictsTheOldestUnusedFace)
{
    typedef agg::font_engine_freetype_base Engine;
    TestSupport::TempDir dir;
    const std::string good = TestSupport::readFile(sansPath());
    std::vector<std::string> paths;
    // 34 byte-identical copies under different names count as separate faces in the table.
    for (int i = 0; i < 34; ++i) {
        paths.push_back(dir.file("face" + std::to_string(i) + ".ttf"));
        ASSERT_TRUE(TestSupport::writeFile(paths.back(), good));
    }

    // Two contexts on one file share one face; the first keeps it in use throughout.
    Canvas user(200, 40);
    setUpText(user, 20);
    user.ctx.font(paths[0].c_str(), 20, false, false, Agg2D::VectorFontCache, 0.0);
    const unsigned before = Engine::m_num_faces;
    {
        Agg2D other;
        // A second context opening the same file reuses the face, so the count is unchanged.
        other.font(paths[0].c_str(), 12, false, false, Agg2D::VectorFontCache, 0.0);
        EXPECT_EQ(Engine::m_num_faces, before);
    }

    // An engine walking through files 1 ... 33: the table stays at its limit of 32 and
    // drops the oldest faces that nobody uses, never the one still in use.
    agg::font_engine_freetype_int32 walker(32);
    for (int i = 1; i <= 33; ++i)
        ASSERT_TRUE(walker.load_font(paths[i].c_str(), 0, agg::glyph_ren_outline));
    EXPECT_EQ(Engine::m_num_faces, 32u);
    // Files 0 and 1 to 33 make 34 faces for 32 places. The two oldest unused, files 1 and 2, are
    // dropped, and file 0 stays because user still holds it.
    EXPECT_GE(walker.find_face(paths[0].c_str()), 0);
    EXPECT_EQ(walker.find_face(paths[1].c_str()), -1);
    EXPECT_EQ(walker.find_face(paths[2].c_str()), -1);
    for (int i = 3; i <= 33; ++i)
        EXPECT_EQ(walker.find_face(paths[i].c_str()), walker.find_face(paths[3].c_str()) + (i - 3));

    // The face in use still serves new glyphs, at its own user's size.
    std::vector<unsigned int> fresh = utf32("Qwz");
    Canvas reference(200, 40);
    setUpText(reference, 20);
    const double expected = reference.ctx.textWidth(fresh);
    // The other context set the shared face to size 12, yet user still measures at its own 20,
    // matching a fresh context.
    EXPECT_DOUBLE_EQ(user.ctx.textWidth(fresh), expected);
    user.ctx.text(5, 30, fresh);
    EXPECT_GT(user.countRed(), 20);

    // Selecting file 1 again opens it anew and drops the oldest unused face, file 3.
    ASSERT_TRUE(walker.load_font(paths[1].c_str(), 0, agg::glyph_ren_outline));
    EXPECT_EQ(walker.find_face(paths[3].c_str()), -1);
    EXPECT_GE(walker.find_face(paths[1].c_str()), 0);
    EXPECT_EQ(Engine::m_num_faces, 32u);

    // A missing file: the full table has dropped its oldest unused face, and the engine
    // has none.
    EXPECT_FALSE(walker.load_font(dir.file("missing.ttf").c_str(), 0, agg::glyph_ren_outline));
    // Before failing, the full table dropped its oldest unused face, leaving 31. The engine ends
    // with no face and prepares no glyph.
    EXPECT_EQ(Engine::m_num_faces, 31u);
    EXPECT_FALSE(walker.has_face());
    EXPECT_FALSE(walker.prepare_glyph('A'));
    EXPECT_FALSE(walker.load_font(dir.file("missing.ttf").c_str(), 0, agg::glyph_ren_outline));
    EXPECT_EQ(Engine::m_num_faces, 31u) << "below the limit nothing is dropped";
}

TEST(Agg2DText, ContextsSharingAFaceKeepTheirOwnSizes)
{
    // The face's size was last set by the larger context; the smaller one still measures,
    // kerns and draws at its own size.
    std::vector<unsigned int> text = utf32("Wavy AVATAR");
    Canvas reference(200, 40);
    setUpText(reference, 11);
    const double expected = reference.ctx.textWidth(text);
    reference.ctx.text(4, 30, text);

    Canvas small(200, 40), big(200, 40);
    setUpText(small, 11);
    setUpText(big, 23);
    // All three canvases open the same file, and big set the size last. small's width and pixels
    // still equal those reference produced before big existed.
    EXPECT_DOUBLE_EQ(small.ctx.textWidth(text), expected);
    small.ctx.text(4, 30, text);
    EXPECT_EQ(small.pixels(), reference.pixels());
    EXPECT_GT(big.ctx.textWidth(text), expected * 1.8);
}
