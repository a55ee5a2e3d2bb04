// Halos of several threads' contexts share the process's stored glyph stroke outlines.

#include "tests/graphics/Agg2DCanvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Agg2DTesting;

namespace {

// A haloed text in a fresh context; the halo width picks the stored outlines.
std::vector<uint8_t> haloedText(double haloWidth, const std::string& text)
{
    // Each call builds its own canvas and context and draws twice: a white halo stroke of the
    // given width, then the glyphs filled red over it, so the returned bytes show both the halo
    // and the glyph bodies.
    Canvas c(160, 40);
    c.clearBlack();
    c.ctx.flipText(true);
    const std::string path = TestSupport::resourceDir() + "/fonts/DejaVuSans.ttf";
    c.ctx.font(path.c_str(), 15, false, false, Agg2D::VectorFontCache, 0.0);
    std::vector<unsigned int> codes = utf32(text);
    c.ctx.noFill();
    c.ctx.lineColor(255, 255, 255, 255);
    c.ctx.lineWidth(haloWidth);
    c.ctx.text(6.3, 28.6, codes);
    c.ctx.noLine();
    c.ctx.fillColor(255, 0, 0, 255);
    c.ctx.text(6.3, 28.6, codes);
    return c.pixels();
}

} // namespace

TEST(Agg2DHaloThreads, TwoThreadsDrawHalosOfTwoWidths)
{
    TESSALINE_REQUIRE_TESTDATA();
    const double widths[] = { 2.0, 4.5 };
    const std::string texts[] = { "Haloed Street", "Zwei Breiten" };
    // The reference images are rendered on the main thread before any worker starts; the assert
    // makes sure the two widths really give different pictures, so an outline of the wrong width
    // would be caught.
    std::vector<uint8_t> expected[2];
    for (int i = 0; i < 2; ++i)
        expected[i] = haloedText(widths[i], texts[i]);
    ASSERT_NE(expected[0], expected[1]);

    auto worker = [&](int first, int* failures) {
        for (int round = 0; round < 10; ++round) {
            // The first argument offsets the alternation: in round 0 thread a draws index 0 and
            // thread b index 1, in round 1 the reverse, so the two widths are always drawn at
            // once.
            const int index = (first + round) % 2;
            if (haloedText(widths[index], texts[index]) != expected[index])
                ++*failures;
        }
    };
    // Each thread counts into its own integer, and these are read only after both joins.
    int failuresA = 0, failuresB = 0;
    std::thread a(worker, 0, &failuresA);
    std::thread b(worker, 1, &failuresB);
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}
