#include "tests/graphics/Agg2DCanvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Agg2DTesting;

namespace {

struct TextJob {
    const char* font;
    double size;
    std::string text;
};

// Measures and draws one text in a fresh context; returns the width and the pixels.
std::pair<double, std::vector<uint8_t>> render(const TextJob& job, bool freshFont)
{
    Canvas c(160, 48);
    c.clearBlack();
    c.ctx.flipText(true);
    c.ctx.noLine();
    c.ctx.fillColor(255, 0, 0, 255);
    const std::string path = TestSupport::resourceDir() + "/fonts/" + job.font;
    c.ctx.font(path.c_str(), job.size, false, false, Agg2D::VectorFontCache, 0.0);
    if (freshFont)
        c.ctx.setFontHeight(float(job.size));
    std::vector<unsigned int> text = utf32(job.text);
    const double width = c.ctx.textWidth(text);
    c.ctx.text(4, 36, text);
    return {width, c.pixels()};
}

} // namespace

TEST(Agg2DTextThreads, TwoThreadsMeasureAndDrawThroughTheirOwnContexts)
{
    // The same face at two sizes and a second face: a shared face's size must belong to
    // whichever context loads glyphs or kerning from it.
    const TextJob jobs[] = {{"DejaVuSans.ttf", 11, "AVATAR Wavy"},
                            {"DejaVuSans.ttf", 23, "AV Tessaline"},
                            {"DejaVuSerif.ttf", 17, "Kerning To"}};
    std::pair<double, std::vector<uint8_t>> expected[3];
    for (int i = 0; i < 3; ++i) {
        expected[i] = render(jobs[i], false);
        ASSERT_GT(expected[i].first, 20.0);
    }

    auto worker = [&](int first, int* failures) {
        for (int round = 0; round < 12; ++round) {
            const int index = (first + round) % 3;
            // Each round uses a new context, so glyphs are prepared and kerned afresh.
            const auto got = render(jobs[index], round % 2 == 1);
            if (got.first != expected[index].first || got.second != expected[index].second)
                ++*failures;
        }
    };
    int failuresA = 0, failuresB = 0;
    std::thread a(worker, 0, &failuresA);
    std::thread b(worker, 1, &failuresB);
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}
