// Small inline documents rasterised through SvgFileReader, checked by pixel probes and by
// relations between pixels.

#include "tests/graphics/SvgFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace SvgFixtures;

namespace {

// A probe: the pixel at (x, y) and the colour it must have. Channels within `tolerance`;
// a probe with a = 0 asks for a transparent pixel whatever its colour.
struct Probe {
    // Pixel coordinates in the rendered image, one pixel per unit at the default 20 by 20 size.
    int x, y;
    Rgba expected;
};

// Its zero alpha makes a probe check transparency only.
constexpr Rgba kClear { 0, 0, 0, 0 };
constexpr Rgba kBlack { 0, 0, 0, 255 };
constexpr Rgba kRed { 255, 0, 0, 255 };
constexpr Rgba kLime { 0, 255, 0, 255 };
constexpr Rgba kBlue { 0, 0, 255, 255 };

// One document body, its probes and the image size. 20 by 20 matches the default view box, so
// units and pixels coincide unless a case asks for another size.
struct Case {
    const char* name;
    std::string body;
    std::vector<Probe> probes;
    int width = 20;
    int height = 20;
};

void expectProbes(const Rendering& image, const std::vector<Probe>& probes, const std::string& name)
{
    // Each channel may differ by up to 3, which absorbs rounding at the sampled pixels; half
    // opacity, for instance, gives about 128.
    constexpr int tolerance = 3;
    for (const Probe& probe : probes) {
        const Rgba got = image.at(probe.x, probe.y);
        const Rgba& want = probe.expected;
        const std::string where
            = name + " at (" + std::to_string(probe.x) + ", " + std::to_string(probe.y) + ")";
        if (want.a == 0) {
            EXPECT_EQ(got.a, 0) << where;
            continue;
        }
        EXPECT_NEAR(got.r, want.r, tolerance) << where;
        EXPECT_NEAR(got.g, want.g, tolerance) << where;
        EXPECT_NEAR(got.b, want.b, tolerance) << where;
        EXPECT_NEAR(got.a, want.a, tolerance) << where;
    }
}

TEST(SvgRendering, DocumentsGiveTheirPixels)
{
    // Worked numbers: orange is 255, 165, 0, and #abc doubles each digit to 0xaa, 0xbb, 0xcc.
    // rgb(1, 2,300) keeps 300 − 256 = 44. Group 0.5 times path 0.5 gives 0.25 × 255 ≈ 64, and
    // fill-opacity 0.5 or 50% gives about 128, while 1.5 is ignored and leaves full red. A square
    // cap adds half of width 4, so a line starting at x 5 reaches x 3. A rounded rect's corner
    // pixel (2, 2) stays clear while its edge midpoint (10, 2) fills.
    const std::vector<Case> cases = {
        // Path data.
        { "absolute path", "<path d='M2 2 L18 2 L18 18 L2 18 Z' fill='#f00'/>",
            { { 10, 10, kRed }, { 3, 16, kRed }, { 0, 0, kClear }, { 19, 10, kClear } } },
        { "relative path", "<path d='m2 2 h16 v16 h-16 z' fill='#00f'/>",
            { { 10, 10, kBlue }, { 0, 19, kClear } } },
        { "pairs after a move are lines", "<path d='m2 2 16 0 0 16 -16 0 z' fill='#00f'/>",
            { { 10, 10, kBlue }, { 16, 16, kBlue } } },
        { "relative move after close starts at the closed sub-path's start",
            "<path d='M2 2 h6 v6 h-6 z m10 0 h6 v6 h-6 z' fill='lime'/>",
            { { 5, 5, kLime }, { 15, 5, kLime }, { 15, 12, kClear } } },
        { "line after close starts at the closed sub-path's start",
            "<path d='M2 2 h6 v6 h-6 z l0 10 h6 z' fill='lime'/>", { { 3, 10, kLime }, { 17, 15, kClear } } },
        { "cubic curve", "<path d='M2 18 C2 2 18 2 18 18 Z'/>",
            { { 10, 14, kBlack }, { 2, 3, kClear }, { 17, 3, kClear } } },
        { "smooth cubic reflects its control point", "<path d='M2 10 C2 2 10 2 10 10 S18 18 18 10 Z'/>",
            { { 5, 7, kBlack }, { 14, 12, kBlack }, { 5, 12, kClear }, { 14, 7, kClear } } },
        { "quadratic and smooth quadratic", "<path d='M2 10 Q6 0 10 10 T18 10 Z'/>",
            { { 6, 7, kBlack }, { 14, 12, kBlack }, { 14, 7, kClear } } },
        { "arc with sweep", "<path d='M2 10 A8 8 0 0 1 18 10 Z'/>",
            { { 10, 5, kBlack }, { 10, 15, kClear } } },
        { "arc without sweep, relative", "<path d='M2 10 a8 8 0 0 0 16 0 Z'/>",
            { { 10, 15, kBlack }, { 10, 5, kClear } } },
        { "even-odd by default", "<path d='M2 2 h16 v16 h-16 z M6 6 h8 v8 h-8 z'/>",
            { { 4, 10, kBlack }, { 10, 10, kClear } } },
        { "non-zero on request, inner polygon turned",
            "<path d='M2 2 h16 v16 h-16 z M6 6 v8 h8 v-8 z' fill-rule='nonzero'/>",
            { { 4, 10, kBlack }, { 10, 10, kBlack } } },
        // Shapes.
        { "circle", "<circle cx='10' cy='10' r='6' fill='red'/>",
            { { 10, 10, kRed }, { 10, 5, kRed }, { 10, 2, kClear }, { 4, 4, kClear } } },
        { "ellipse", "<ellipse cx='10' cy='10' rx='8' ry='3'/>",
            { { 3, 10, kBlack }, { 10, 5, kClear }, { 10, 15, kClear } } },
        { "rect", "<rect x='4' y='4' width='12' height='6'/>",
            { { 10, 7, kBlack }, { 10, 12, kClear }, { 1, 7, kClear } } },
        { "rounded rect", "<rect x='2' y='2' width='16' height='16' rx='6'/>",
            { { 10, 10, kBlack }, { 10, 2, kBlack }, { 2, 2, kClear }, { 17, 17, kClear } } },
        { "line", "<line x1='2' y1='10' x2='18' y2='10' stroke='#000' stroke-width='4'/>",
            { { 10, 10, kBlack }, { 10, 9, kBlack }, { 10, 5, kClear }, { 0, 10, kClear } } },
        { "polyline", "<polyline points='2,2 18,2 18,18' fill='none' stroke='blue' stroke-width='2'/>",
            { { 10, 2, kBlue }, { 18, 10, kBlue }, { 10, 10, kClear } } },
        { "polygon", "<polygon points='2,2 18,2 10,18' fill='lime'/>",
            { { 10, 8, kLime }, { 3, 16, kClear } } },
        // Groups and transforms.
        { "nested groups compose their transforms",
            "<g transform='translate(10,0)'><g transform='scale(2)'><rect width='2' height='2' "
            "fill='red'/></g></g>",
            { { 12, 2, kRed }, { 8, 2, kClear }, { 16, 2, kClear } } },
        { "the later function of a list applies first",
            "<rect width='2' height='2' fill='red' transform='translate(10,0) scale(2)'/>",
            { { 12, 2, kRed }, { 8, 2, kClear }, { 16, 2, kClear } } },
        { "rotation about a point", "<rect x='8' y='2' width='4' height='8' transform='rotate(90 10 10)'/>",
            { { 14, 10, kBlack }, { 10, 4, kClear } } },
        { "matrix", "<rect width='4' height='4' transform='matrix(1 0 0 1 12 12)'/>",
            { { 14, 14, kBlack }, { 2, 2, kClear } } },
        { "a group's attributes reach its children and end with it",
            "<g fill='red'><rect width='10' height='10'/></g><rect x='10' y='10' width='10' height='10'/>",
            { { 5, 5, kRed }, { 15, 15, kBlack } } },
        // Colours and opacity.
        { "colour by name", "<rect width='20' height='20' fill='orange'/>",
            { { 10, 10, { 255, 165, 0, 255 } } } },
        { "colour as #rgb", "<rect width='20' height='20' fill='#abc'/>",
            { { 10, 10, { 0xaa, 0xbb, 0xcc, 255 } } } },
        { "colour as #rrggbb", "<rect width='20' height='20' fill='#123456'/>",
            { { 10, 10, { 0x12, 0x34, 0x56, 255 } } } },
        { "colour as rgb() keeps each value's low byte",
            "<rect width='20' height='20' fill='rgb(1, 2,300)'/>", { { 10, 10, { 1, 2, 44, 255 } } } },
        { "the last name of the table is transparent", "<rect width='20' height='20' fill='zzzzzzzzzzz'/>",
            { { 10, 10, kClear } } },
        { "opacity of a group and a path multiply",
            "<g opacity='0.5'><rect width='20' height='20' fill='red' opacity='0.5'/></g>",
            { { 10, 10, { 255, 0, 0, 64 } } } },
        { "fill-opacity", "<rect width='20' height='20' fill='red' fill-opacity='0.5'/>",
            { { 10, 10, { 255, 0, 0, 128 } } } },
        { "fill-opacity in percent", "<rect width='20' height='20' fill='red' fill-opacity='50%'/>",
            { { 10, 10, { 255, 0, 0, 128 } } } },
        { "fill-opacity beyond 1 is ignored", "<rect width='20' height='20' fill='red' fill-opacity='1.5'/>",
            { { 10, 10, kRed } } },
        { "style pairs, trimmed", "<rect width='20' height='20' style=' fill : #00f ; fill-opacity:0.5 '/>",
            { { 10, 10, { 0, 0, 255, 128 } } } },
        { "stroke-opacity",
            "<rect x='5' y='5' width='10' height='10' fill='none' stroke='lime' stroke-width='2' "
            "stroke-opacity='0.5'/>",
            { { 5, 10, { 0, 255, 0, 128 } }, { 10, 10, kClear } } },
        { "fill none", "<rect width='20' height='20' fill='none'/>", { { 10, 10, kClear } } },
        // Gradients.
        { "a missing gradient draws nothing, the rest renders",
            "<rect width='10' height='20' fill='url(#nothing)'/><rect x='10' width='10' height='20' "
            "fill='red'/>",
            { { 5, 10, kClear }, { 15, 10, kRed } } },
        { "a stroke given only as a gradient is drawn",
            "<linearGradient id='g'><stop offset='0' stop-color='lime'/><stop offset='1' "
            "stop-color='lime'/></linearGradient>"
            "<rect x='5' y='5' width='10' height='10' fill='none' stroke='url(#g)' stroke-width='2'/>",
            { { 5, 10, kLime }, { 10, 10, kClear } } },
        { "a colour replaces an inherited gradient",
            "<defs><linearGradient id='g'><stop offset='0' stop-color='lime'/><stop offset='1' "
            "stop-color='lime'/></linearGradient></defs>"
            "<g fill='url(#g)'><rect width='20' height='20' fill='red'/></g>",
            { { 10, 10, kRed } } },
        // Strokes.
        { "butt cap ends at the end point",
            "<line x1='5' y1='10' x2='15' y2='10' stroke='#000' stroke-width='4' stroke-linecap='butt'/>",
            { { 3, 10, kClear }, { 10, 10, kBlack } } },
        { "square cap extends by half the width",
            "<line x1='5' y1='10' x2='15' y2='10' stroke='#000' stroke-width='4' stroke-linecap='square'/>",
            { { 3, 10, kBlack }, { 3, 8, kBlack } } },
        // View box.
        { "view box stretched to twice its size", "<rect width='10' height='10' fill='red'/>",
            { { 18, 18, kRed }, { 22, 22, kClear } }, 40, 40 },
        { "view box squeezed vertically", "<rect width='10' height='10' fill='red'/>",
            { { 18, 8, kRed }, { 22, 8, kClear }, { 18, 12, kClear } }, 40, 20 },
    };
    // Each case renders in a fresh folder and reader inside the default 20 by 20 view box. The 40
    // by 40 case scales by 2. The 40 by 20 case scales x by 2 and y by 1, so the 10 unit rectangle
    // ends at pixel 20 across and 10 down, leaving (22, 8) and (18, 12) clear.
    for (const Case& c : cases) {
        const Rendering image = renderText(document(c.body), c.width, c.height);
        // A missing image or wrong size ends the whole test, since the probes would then index
        // outside the pixels.
        ASSERT_TRUE(image.ok) << c.name;
        ASSERT_EQ(image.width, c.width) << c.name;
        ASSERT_EQ(image.height, c.height) << c.name;
        expectProbes(image, c.probes, c.name);
    }
}

// Mean alpha of a pixel block.
int alphaAt(const Rendering& image, int x, int y)
{
    return image.at(x, y).a;
}

TEST(SvgRendering, RoundCapsAndJoinsLieBetweenTheSquareAndTheFlatOnes)
{
    // The line runs from x 5 to 15 with width 4, covering y 8 to 12. Pixels (3, 8) and (4, 8) lie
    // past its start at the stroke's edge: a butt cap leaves them empty, a square cap covers them
    // and a round cap covers part. Returning -1 for a failed image makes the comparisons below
    // fail.
    auto capAlpha = [](const char* cap) {
        const Rendering image = renderText(
            document(
                std::string(
                    "<line x1='5' y1='10' x2='15' y2='10' stroke='#000' stroke-width='4' stroke-linecap='")
                + cap + "'/>"),
            20, 20);
        EXPECT_TRUE(image.ok) << cap;
        // Just beyond the end point, off the axis.
        return image.ok ? alphaAt(image, 3, 8) + alphaAt(image, 4, 8) : -1;
    };
    const int butt = capAlpha("butt"), round = capAlpha("round"), square = capAlpha("square");
    EXPECT_EQ(butt, 0);
    EXPECT_GT(round, butt);
    EXPECT_GT(square, round);

    // The polyline turns sharply at its apex (10, 4). The probed pixels above it are reached most
    // by the miter's tip, less by a round join and least by a bevel, which cuts the corner.
    auto joinAlpha = [](const char* join) {
        const Rendering image = renderText(
            document(
                std::string("<polyline points='2,18 10,4 18,18' fill='none' stroke='#000' stroke-width='3' "
                            "stroke-linejoin='")
                + join + "'/>"),
            20, 20);
        EXPECT_TRUE(image.ok) << join;
        // Above the apex at (10, 4), where only the miter's tip reaches far.
        return image.ok ? alphaAt(image, 10, 1) + alphaAt(image, 9, 2) + alphaAt(image, 10, 2) : -1;
    };
    const int miter = joinAlpha("miter"), roundJoin = joinAlpha("round"), bevel = joinAlpha("bevel");
    EXPECT_GT(miter, roundJoin);
    EXPECT_GT(roundJoin, bevel);
}

// The red channel along a row: its values left to right.
std::vector<int> redRow(const Rendering& image, int y)
{
    std::vector<int> row;
    for (int x = 0; x < image.width; ++x)
        row.push_back(image.at(x, y).r);
    return row;
}

TEST(SvgRendering, LinearGradientRunsFromItsFirstToItsLastStop)
{
    // Red at offset 0 to blue at offset 1.
    const std::string stops = "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f'/>";
    // Both patterns spell the same gradient from x 0 to x 20 across the 20 by 20 rectangle. The
    // xlink prefix of the second is declared by the default opening tag of document().
    const char* gradients[] = {
        "<linearGradient id='g' x1='0' y1='0' x2='20' y2='0'>%s</linearGradient>",
        // Inside defs, which is skipped, and with its stops borrowed through a reference.
        "<defs><linearGradient id='base'>%s</linearGradient>"
        "<linearGradient id='g' xlink:href='#base' x1='0' y1='0' x2='20' y2='0'/></defs>",
    };
    for (const char* pattern : gradients) {
        std::string defs = pattern;
        // Puts the two stops where the pattern's %s stands.
        defs.replace(defs.find("%s"), 2, stops);
        const Rendering image
            = renderText(document(defs + "<rect width='20' height='20' fill='url(#g)'/>"), 20, 20);
        ASSERT_TRUE(image.ok) << pattern;
        // Pixels 0, 10 and 19 of the middle row: near pure red, an even mix around 128 each, and
        // near pure blue, fully opaque in the middle.
        const Rgba left = image.at(0, 10), middle = image.at(10, 10), right = image.at(19, 10);
        EXPECT_GT(left.r, 230) << pattern;
        EXPECT_LT(left.b, 25) << pattern;
        EXPECT_GT(right.b, 230) << pattern;
        EXPECT_LT(right.r, 25) << pattern;
        EXPECT_NEAR(middle.r, 128, 12) << pattern;
        EXPECT_NEAR(middle.b, 128, 12) << pattern;
        EXPECT_EQ(middle.a, 255) << pattern;
        // Red must never rise from left to right along the row.
        const std::vector<int> row = redRow(image, 10);
        for (size_t x = 1; x < row.size(); ++x)
            EXPECT_LE(row[x], row[x - 1]) << pattern << " at " << x;
        // The same colour down a column.
        EXPECT_EQ(image.at(10, 2).r, middle.r) << pattern;
    }
}

TEST(SvgRendering, RadialGradientDarkensFromItsCentre)
{
    const Rendering image = renderText(
        document("<radialGradient id='r' cx='10' cy='10' r='10'><stop offset='0' stop-color='white'/>"
                 "<stop offset='100%' stop-color='black'/></radialGradient>"
                 "<rect width='20' height='20' fill='url(#r)'/>"),
        20, 20);
    ASSERT_TRUE(image.ok);
    // The centre (10, 10) is white, and (0, 10), at the radius 10, is black.
    EXPECT_GT(image.at(10, 10).r, 230);
    EXPECT_LT(image.at(0, 10).r, 25);
    // Symmetric about the centre, and falling with the distance.
    EXPECT_NEAR(image.at(5, 10).r, image.at(10, 5).r, 4);
    // (5, 10) and (10, 5) both lie 5 from the centre, so they match within 4. Red falls from 3 to
    // 6 pixels out.
    EXPECT_GT(image.at(10, 10).r, image.at(7, 10).r);
    EXPECT_GT(image.at(7, 10).r, image.at(4, 10).r);
    // Beyond the radius the last colour pads.
    EXPECT_LT(image.at(0, 0).r, 5);
    // (0, 0) lies about 14.1 from the centre, beyond the radius, and pads with opaque black.
    EXPECT_EQ(image.at(0, 0).a, 255);
}

// Gradients far smaller than the image: the pixel at the gradient's start takes the first
// colour and everything beyond its end pads with the last, however many gradient lengths
// away it lies.
TEST(SvgRendering, GradientsMuchSmallerThanTheImagePaint)
{
    const std::string stops = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>";
    struct Case {
        const char* name;
        std::string body;
        int startX, startY; // a pixel whose centre is the gradient's start
        int padX, padY; // a pixel beyond its end
    };
    // Pixel (0, 0) has its centre at (0.5, 0.5), which is the first case's centre, with a radius
    // of half a pixel. The linear case also starts there and ends 0.01 later. translate(10.5 10.5)
    // moves the second gradient to the centre of pixel (10, 10). In the third case, cx 1050 and r
    // 10 under scale(0.01) become centre (10.5, 10.5) and radius 0.1.
    const std::vector<Case> cases = {
        { "radial gradient in bounding-box numbers",
            "<radialGradient id='g' cx='0.5' cy='0.5' r='0.5'>" + stops
                + "</radialGradient><rect width='20' height='20' fill='url(#g)'/>",
            0, 0, 10, 10 },
        { "radial gradient shrunk by its own transform",
            "<radialGradient id='g' gradientTransform='translate(10.5 10.5) scale(0.001)'>" + stops
                + "</radialGradient><rect width='20' height='20' fill='url(#g)'/>",
            10, 10, 15, 10 },
        { "radial gradient shrunk by the path's transform",
            "<radialGradient id='g' cx='1050' cy='1050' r='10'>" + stops
                + "</radialGradient><rect width='2000' height='2000' transform='scale(0.01)' "
                  "fill='url(#g)'/>",
            10, 10, 0, 19 },
        { "linear gradient shorter than a pixel",
            "<linearGradient id='g' x1='0.5' y1='0' x2='0.51' y2='0'>" + stops
                + "</linearGradient><rect width='20' height='20' fill='url(#g)'/>",
            0, 0, 19, 19 },
    };
    for (const Case& c : cases) {
        const Rendering image = renderText(document(c.body), 20, 20);
        ASSERT_TRUE(image.ok) << c.name;
        const Rgba start = image.at(c.startX, c.startY), pad = image.at(c.padX, c.padY);
        EXPECT_GT(start.r, 200) << c.name;
        EXPECT_LT(start.b, 55) << c.name;
        EXPECT_EQ(start.a, 255) << c.name;
        // The table's last entry, interpolated a 256th short of the last stop.
        for (const Rgba& padded : { pad, image.at(19, 0) }) {
            // Padded pixels must be nearly pure blue and fully opaque.
            EXPECT_LT(padded.r, 5) << c.name;
            EXPECT_GT(padded.b, 250) << c.name;
            EXPECT_EQ(padded.a, 255) << c.name;
        }
    }
}

TEST(SvgRendering, GradientOpacityFollowsThePath)
{
    // The top rectangle uses the gradient as it is, and the bottom one adds path opacity 0.5.
    const Rendering image = renderText(
        document("<linearGradient id='g' x1='0' y1='0' x2='20' y2='0'><stop offset='0' stop-color='red'/>"
                 "<stop offset='1' stop-color='red' stop-opacity='0.5'/></linearGradient>"
                 "<rect width='20' height='10' fill='url(#g)'/>"
                 "<rect y='10' width='20' height='10' fill='url(#g)' opacity='0.5'/>"),
        20, 20);
    ASSERT_TRUE(image.ok);
    // The left end is fully opaque, and the right end's stop-opacity 0.5 gives about 128.
    EXPECT_NEAR(image.at(0, 5).a, 255, 5);
    EXPECT_NEAR(image.at(19, 5).a, 128, 6);
    // The second path rebuilds the table at half opacity.
    EXPECT_NEAR(image.at(0, 15).a, 128, 4);
    // Path opacity 0.5 gives 128 at the left, and 0.5 times stop-opacity 0.5 gives 0.25 × 255 ≈ 64
    // at the right.
    EXPECT_NEAR(image.at(19, 15).a, 64, 6);
    // Red stays 255 at partial alpha, so the colour channels of the result are not scaled by
    // alpha.
    EXPECT_EQ(image.at(10, 15).r, 255);
}

} // namespace
