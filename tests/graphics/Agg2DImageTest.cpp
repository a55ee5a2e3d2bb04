/*
 * Checks the drawing context's image operations against pixels worked out by hand: premultiplying
 * and demultiplying an image's bytes, blending an image at a point, from a sub-rectangle or
 * through a matrix, copying, filtered transforms, degenerate inputs, and pattern strokes and
 * fills. Each test builds a TestImage of known colours as the source and a Canvas as the
 * destination, runs one operation, then reads pixels back with at() or countRed(). Expected pixels
 * are written in red, green, blue, alpha order, while the raw byte checks index memory, which
 * holds blue first.
 */
#include "tests/graphics/Agg2DCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Agg2DTesting;

namespace {

// kBlack is what clearBlack() leaves, and kGreen is what clearAll(0, 255, 0, 255) leaves.
const Pixel kBlack{0, 0, 0, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

} // namespace

TEST(Agg2DImage, PremultiplyAndDemultiplyUseTheirOwnRounding)
{
    // Premultiply scales each colour byte by alpha/255: blue 200*128/255 = 100.4 gives 100, green
    // 50.2 gives 50, red 25.1 gives 25, and the alpha-0 pixel ends up with blue 0.
    TestImage img(2, 1, Pixel{50, 100, 200, 128});
    img.set(1, 0, Pixel{10, 20, 30, 0});
    img.image.premultiply();
    EXPECT_EQ(img.pixels[0], 100); // blue
    EXPECT_EQ(img.pixels[1], 50);  // green
    EXPECT_EQ(img.pixels[2], 25);  // red
    EXPECT_EQ(img.pixels[3], 128);
    EXPECT_EQ(img.pixels[4], 0);
    // Demultiply scales back by 255/alpha and rounds to nearest: 100*255/128 = 199.2 gives 199,
    // 50*255/128 = 99.6 gives 100, and 25 gives 49.8, so 50.
    img.image.demultiply();
    EXPECT_EQ(img.pixels[0], 199);
    EXPECT_EQ(img.pixels[1], 100);
    EXPECT_EQ(img.pixels[2], 50);
    EXPECT_EQ(img.pixels[3], 128);

    // Red 200 under alpha 100 would become 510, so it is clamped to 255; blue 0 stays 0.
    TestImage over(1, 1, Pixel{200, 90, 0, 100});
    over.image.demultiply();
    EXPECT_EQ(over.pixels[2], 255) << "a colour byte at or above alpha becomes 255";
    EXPECT_EQ(over.pixels[0], 0);
}

TEST(Agg2DImage, BlendAtAPointTransformsOnlyTheAnchor)
{
    TestImage img(3, 2, kRed);
    Canvas c(40, 40);
    c.clearBlack();
    // The anchor 10.7, 5.2 is truncated to 10, 5, so the 3 x 2 image covers columns 10 to 12 and
    // rows 5 to 6; rounding would have put red on column 13.
    c.ctx.blendImage(img.image, 10.7, 5.2, 255);
    EXPECT_EQ(c.at(10, 5), kRed);
    EXPECT_EQ(c.at(12, 6), kRed);
    EXPECT_EQ(c.at(9, 5), kBlack);
    EXPECT_EQ(c.at(13, 5), kBlack);
    EXPECT_EQ(c.at(10, 7), kBlack);

    c.clearBlack();
    // Under scale 2 only the anchor moves, to 21.4, 10.4 and so to 21, 10; the image keeps its 3 x
    // 2 pixels, hence exactly 6 red pixels.
    c.ctx.scale(2, 2);
    c.ctx.blendImage(img.image, 10.7, 5.2, 255);
    EXPECT_EQ(c.at(21, 10), kRed);
    EXPECT_EQ(c.at(23, 11), kRed);
    EXPECT_EQ(c.at(24, 10), kBlack) << "the image is not scaled";
    EXPECT_EQ(c.countRed(), 6);
}

TEST(Agg2DImage, BlendAtAPointHonoursSourceAlphaAndCoverage)
{
    TestImage img(3, 1, kRed);
    img.set(1, 0, Pixel{255, 0, 0, 0});
    Canvas c(8, 8);
    c.ctx.clearAll(0, 255, 0, 255);
    c.ctx.blendImage(img.image, 0, 0, 255);
    EXPECT_EQ(c.at(0, 0), kRed);
    EXPECT_EQ(c.at(1, 0), kGreen) << "a transparent source pixel leaves the destination";

    c.ctx.clearAll(0, 255, 0, 255);
    // 1920 is 7 * 256 + 128, so the blend uses alpha 128: red 0 and green 255 mixed half and half
    // give about 128 and 127.
    c.ctx.blendImage(img.image, 0, 0, 128 + 256 * 7); // only the low byte counts
    const Pixel half = c.at(0, 0);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.g, 127, 2);

    // A rectangle of the image, partly outside it, keeps its corner on the anchor.
    TestImage two(2, 2, kRed);
    c.ctx.clearAll(0, 255, 0, 255);
    // The rectangle from -1, -1 to 0, 0 reaches left of and above the image, and its corner goes
    // to 3, 3. Image pixel 0, 0 therefore lands on 4, 4, and the part outside the image draws
    // nothing, which leaves one red pixel.
    c.ctx.blendImage(two.image, -1, -1, 0, 0, 3, 3, 255);
    EXPECT_EQ(c.at(4, 4), kRed);
    EXPECT_EQ(c.at(3, 3), kGreen);
    EXPECT_EQ(c.countRed(), 1);
}

TEST(Agg2DImage, BlendModeChangesPointBlendingButNotTheOtherImageOperations)
{
    TestImage img(2, 2, kRed);
    Canvas c(16, 16);
    c.ctx.clearAll(0, 255, 0, 255);
    // BlendDst keeps the destination in point blending; the three operations after it are expected
    // to draw red regardless of the mode.
    c.ctx.blendMode(Agg2D::BlendDst);
    c.ctx.blendImage(img.image, 0, 0, 255);
    EXPECT_EQ(c.at(0, 0), kGreen) << "dst keeps the destination";

    c.ctx.copyImage(img.image, 4, 0);
    EXPECT_EQ(c.at(4, 0), kRed);

    agg::trans_affine shift = agg::trans_affine_translation(8, 0);
    c.ctx.blendImage(img.image, shift);
    EXPECT_EQ(c.at(8, 0), kRed);

    c.ctx.resetPath();
    c.ctx.moveTo(0, 8);
    c.ctx.lineTo(16, 8);
    c.ctx.lineTo(16, 12);
    c.ctx.lineTo(0, 12);
    c.ctx.closePolygon();
    // The image is solid red, so any pixel inside the band from y 8 to 12 shows whether the fill
    // drew, whatever its tiling.
    c.ctx.patternFill(img.image);
    EXPECT_EQ(c.at(5, 9), kRed);
}

TEST(Agg2DImage, BlendThroughTheIdentityMatrixReproducesTheImage)
{
    TestImage img(4, 3, kRed);
    img.set(1, 1, Pixel{10, 20, 30, 255});
    img.set(3, 2, Pixel{200, 100, 50, 255});
    Canvas c(10, 10);
    c.ctx.clearAll(0, 255, 0, 255);
    agg::trans_affine identity;
    // The identity places image pixel x, y on buffer pixel x, y, including the two odd-coloured
    // pixels; everything outside the 4 x 3 image keeps the green background.
    c.ctx.blendImage(img.image, identity);
    EXPECT_EQ(c.at(0, 0), kRed);
    EXPECT_EQ(c.at(1, 1), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(c.at(3, 2), (Pixel{200, 100, 50, 255}));
    EXPECT_EQ(c.at(4, 0), kGreen);
    EXPECT_EQ(c.at(0, 3), kGreen);
    EXPECT_EQ(c.at(9, 9), kGreen);

    // The current path is now the buffer rectangle.
    c.ctx.noLine();
    c.ctx.fillColor(0, 0, 255, 255);
    // Because the path is now the whole buffer rectangle, this fill reaches 9, 9, far outside the
    // image.
    c.ctx.drawPath(Agg2D::FillOnly);
    EXPECT_EQ(c.at(9, 9), (Pixel{0, 0, 255, 255}));

    // Scaled by two: the image covers 8 x 8 buffer pixels; samples outside it are
    // transparent.
    TestImage red(4, 4, kRed);
    c.ctx.clearAll(0, 255, 0, 255);
    agg::trans_affine twice = agg::trans_affine_scaling(2.0);
    // Scaled by 2, the 4 x 4 image covers buffer columns and rows 0 to 7, so 4, 4 and 6, 2 are red
    // and 9, 9 lies beyond it.
    c.ctx.blendImage(red.image, twice);
    EXPECT_EQ(c.at(4, 4), kRed);
    EXPECT_EQ(c.at(6, 2), kRed);
    EXPECT_EQ(c.at(9, 9), kGreen);
}

TEST(Agg2DImage, CopyImageHandlesOverlapWithTheAttachedBuffer)
{
    Canvas c(8, 8);
    c.clearBlack();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            c.set(x, y, Pixel{x * 10, y * 10, 0, 255});
    Agg2D::Image self(c.data(), 8, 8, 8 * 4);
    // The source rectangle 0, 0 to 5, 5 of the canvas's own pixels is copied onto 2, 2 to 7, 7,
    // overlapping itself. At 7, 7 the test expects the original 50, 50 of pixel 5, 5. A forward
    // copy would already have overwritten 5, 5 with the value of 3, 3 and would give 30, 30.
    c.ctx.copyImage(self, 0, 0, 5, 5, 2, 2);
    EXPECT_EQ(c.at(2, 2), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(c.at(7, 7), (Pixel{50, 50, 0, 255}));
    EXPECT_EQ(c.at(4, 6), (Pixel{20, 40, 0, 255}));
    // 1, 1 lies outside the destination rectangle and keeps its value.
    EXPECT_EQ(c.at(1, 1), (Pixel{10, 10, 0, 255}));
}

TEST(Agg2DImage, TransformedImagesWithEveryFilter)
{
    // Two columns, red and blue, stretched to 40 x 20: each filter keeps the colours of
    // the halves' centres.
    TestImage img(2, 1, kRed);
    img.set(1, 0, Pixel{0, 0, 255, 255});
    // Filters 0 to 9 and resample modes 0 to 2 are walked through their enum values. Columns 8 and
    // 31 lie well inside the red and blue halves of the 40-pixel width, away from column 20, where
    // filters mix the two colours.
    for (int filter = 0; filter <= 9; ++filter) {
        for (int resample = 0; resample <= 2; ++resample) {
            Canvas c(40, 20);
            c.clearBlack();
            c.ctx.imageFilter(static_cast<Agg2D::ImageFilter>(filter));
            c.ctx.imageResample(static_cast<Agg2D::ImageResample>(resample));
            c.ctx.transformImage(img.image, 0, 0, 40, 20);
            const Pixel left = c.at(8, 10);
            const Pixel right = c.at(31, 10);
            EXPECT_GT(left.r, 180) << "filter " << filter << " resample " << resample;
            EXPECT_LT(left.b, 80) << "filter " << filter;
            EXPECT_GT(right.b, 180) << "filter " << filter;
            EXPECT_LT(right.r, 80) << "filter " << filter;
        }
    }

    // Reduced onto a 2-pixel-wide target with resampling on zoom-out.
    TestImage wide(64, 4, kRed);
    Canvas c(8, 8);
    c.clearBlack();
    c.ctx.imageFilter(Agg2D::Bicubic);
    c.ctx.imageResample(Agg2D::ResampleOnZoomOut);
    // The 64 x 4 image is squeezed to 2 x 2: 0, 0 must still be red, and 4, 4, outside the target,
    // must stay black.
    c.ctx.transformImage(wide.image, 0, 0, 2, 2);
    EXPECT_GT(c.at(0, 0).r, 200);
    EXPECT_EQ(c.at(4, 4), kBlack);
}

TEST(Agg2DImage, DegenerateImagesAndMatricesDrawNothing)
{
    Canvas c(16, 16);
    c.clearBlack();
    Agg2D::Image empty;
    Agg2D::Image nullImage(nullptr, 10, 10, 40);
    TestImage img(2, 2, kRed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every operation runs once on an image with no pixels and once on an image whose pointer is
    // null but whose size is not; none of them may change the canvas.
    for (Agg2D::Image* image : {&empty, &nullImage}) {
        c.ctx.blendImage(*image, 0, 0, 255);
        c.ctx.copyImage(*image, 0, 0);
        agg::trans_affine identity;
        c.ctx.blendImage(*image, identity);
        c.ctx.transformImage(*image, 0, 0, 10, 10);
        c.ctx.resetPath();
        c.ctx.moveTo(0, 0);
        c.ctx.lineTo(10, 10);
        c.ctx.lineTo(0, 10);
        c.ctx.patternStroke(*image);
        c.ctx.patternStrokePow2(*image);
        c.ctx.patternFill(*image);
    }
    // Each of the following calls has a degenerate input: a zero or near-zero matrix, a NaN or
    // huge anchor, a rectangle beyond the 2 x 2 image or spanning the int range, an empty source
    // rectangle, an all-zero parallelogram, or a null one. The red count below checks that none of
    // them drew.
    agg::trans_affine singular(0, 0, 0, 0, 3, 3);
    c.ctx.blendImage(img.image, singular);
    agg::trans_affine tiny = agg::trans_affine_scaling(1e-9);
    c.ctx.blendImage(img.image, tiny);
    c.ctx.blendImage(img.image, nan, 3, 255);
    c.ctx.blendImage(img.image, 1e300, 3, 255);
    c.ctx.blendImage(img.image, 5, 5, 5, 5, 0, 0, 255); // rectangle outside the image
    c.ctx.blendImage(img.image, std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 1, 0, 0, 255);
    c.ctx.copyImage(img.image, -1e300, 0);
    c.ctx.transformImage(img.image, 1, 1, 1, 1, 0, 0, 10, 10); // empty source rectangle
    c.ctx.transformImage(img.image, nan, 0, 10, 10);
    const double para[6] = {0, 0, 0, 0, 0, 0};
    c.ctx.transformImage(img.image, para);
    c.ctx.transformImage(img.image, nullptr);
    EXPECT_EQ(c.countRed(), 0);
}

TEST(Agg2DPattern, PatternStrokeIsAsThickAsTheImageIsHigh)
{
    TestImage img(8, 7, kRed);
    Canvas c(64, 32);
    c.clearBlack();
    // The width of 30 is set to show that the stroke ignores it: the band should be as high as the
    // image's 7 rows, 6 to 8 with antialiased edges.
    c.ctx.lineWidth(30);
    c.ctx.resetPath();
    c.ctx.moveTo(4, 16);
    c.ctx.lineTo(60, 16);
    c.ctx.patternStroke(img.image);
    int rows = 0;
    // Column 30 is far from both line ends, so it crosses the band at full thickness.
    for (int y = 0; y < 32; ++y)
        rows += c.at(30, y).r > 127 ? 1 : 0;
    EXPECT_GE(rows, 6);
    EXPECT_LE(rows, 8);
}

TEST(Agg2DPattern, Pow2PatternRepeatsEveryPowerOfTwoColumns)
{
    // Column 0 is red, the rest green: the red channel along the line shows the period.
    auto redAlongLine = [](unsigned width, bool pow2) {
        // Only column 0 is red, so one red mark appears per repetition of the image along the
        // line.
        TestImage img(width, 3, kGreen);
        for (int y = 0; y < 3; ++y)
            img.set(0, y, kRed);
        Canvas c(160, 16);
        c.clearBlack();
        c.ctx.resetPath();
        c.ctx.moveTo(0, 8);
        c.ctx.lineTo(160, 8);
        if (pow2)
            c.ctx.patternStrokePow2(img.image);
        else
            c.ctx.patternStroke(img.image);
        std::vector<int> red;
        for (int x = 0; x < 160; ++x)
            red.push_back(c.at(x, 8).r);
        return red;
    };
    auto periodic = [](const std::vector<int>& red, int period) {
        // Starting at 4 and stopping before 150 keeps the comparison away from the line's ends; a
        // red difference above 8 breaks the period.
        for (int x = 4; x + period < 150; ++x)
            if (std::abs(red[x] - red[x + period]) > 8)
                return false;
        return true;
    };
    const std::vector<int> pow16 = redAlongLine(16, true);
    const std::vector<int> pow20 = redAlongLine(20, true);
    const std::vector<int> plain20 = redAlongLine(20, false);
    EXPECT_TRUE(periodic(pow16, 16));
    // With a 20-wide image, the pow2 stroke still repeats every 16 columns, while the plain stroke
    // repeats every 20 and not every 16.
    EXPECT_TRUE(periodic(pow20, 16)) << "only the first 16 columns repeat";
    EXPECT_TRUE(periodic(plain20, 20));
    EXPECT_FALSE(periodic(plain20, 16));
    EXPECT_GT(*std::max_element(pow20.begin(), pow20.end()), 100) << "the marks are drawn";
}

TEST(Agg2DPattern, PatternFillTilesFromTheBufferOriginAndIgnoresTheTransform)
{
    // A 4 x 4 checker of red and green 2 x 2 cells.
    TestImage img(4, 4, kGreen);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            img.set(x, y, kRed);
            img.set(x + 2, y + 2, kRed);
        }
    Canvas c(32, 32);
    c.clearBlack();
    // A scale of 3 would move the first square to 3 to 27; the expectations below use the
    // untransformed coordinates, so the fill must ignore the transform.
    c.ctx.scale(3, 3);
    c.ctx.resetPath();
    c.ctx.moveTo(1, 1);
    c.ctx.lineTo(9, 1);
    c.ctx.lineTo(9, 9);
    c.ctx.lineTo(1, 9);
    c.ctx.closePolygon();
    c.ctx.moveTo(17, 3);
    c.ctx.lineTo(27, 3);
    c.ctx.lineTo(27, 13);
    c.ctx.lineTo(17, 13);
    c.ctx.closePolygon();
    c.ctx.patternFill(img.image);
    for (int y : {4, 5, 6, 7, 8}) {
        for (int x : {2, 3, 5, 6, 18, 20, 23, 25}) {
            // A pixel is red when x and y fall in the same half of a 4-pixel period counted from
            // buffer 0, 0. At 5, 4 both remainders are below 2, so red; at 3, 5 the x remainder is
            // 3, so green.
            const bool red = ((x % 4) < 2) == ((y % 4) < 2);
            EXPECT_EQ(c.at(x, y), red ? kRed : kGreen) << x << "," << y;
        }
    }
    // 12, 5 lies between the two squares as drawn, but inside the first square if it had been
    // scaled by 3.
    EXPECT_EQ(c.at(12, 5), kBlack) << "drawn at the untransformed coordinates";
    EXPECT_EQ(c.at(28, 28), kBlack);
}

TEST(Agg2DPattern, PatternStrokeFollowsStoredCoordinatesEvenFarAway)
{
    TestImage img(4, 3, kRed);
    Canvas c(32, 32);
    c.clearBlack();
    // Scaled by 4, the line would lie on row 40, outside the 32 rows, so red on row 10 shows that
    // the stroke uses the stored coordinates.
    c.ctx.scale(4, 4);
    c.ctx.resetPath();
    c.ctx.moveTo(2, 10);
    c.ctx.lineTo(30, 10);
    c.ctx.patternStroke(img.image);
    EXPECT_GT(c.at(20, 10).r, 127);
    EXPECT_EQ(c.at(20, 30), kBlack);

    c.clearBlack();
    c.ctx.resetPath();
    // Even with endpoints half a billion units away, the stroke must still pass through the
    // visible part, at 16, 20.
    c.ctx.moveTo(-5e8, 20);
    c.ctx.lineTo(5e8, 20);
    c.ctx.patternStroke(img.image);
    EXPECT_GT(c.at(16, 20).r, 127);
}
