/*
 * Tests the image scaler and the font provider through their public calls. Images are row-major
 * 32-bit pixels, and every byte of a pixel encodes its source column and row, so each destination
 * pixel shows which source pixel it came from. scaleImage takes the source, its width, height,
 * bytes per pixel and row stride in bytes, then the destination width, height and buffer. Mode 0
 * picks the nearest pixel and mode 1 blends neighbours. The font cases map each family and style
 * to a file under the provider's directory.
 */
#include "graphics/SimpleImageScaler.h"
#include "graphics/StandardFontProvider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using MapRenderTheme::RenderDefs;

// A 32-bit pixel value whose four channels all tell the source column and row apart.
uint32_t marker(int x, int y) { return 0x01010101u * static_cast<uint32_t>(x * 16 + y); }

// Pixel (x, y) sits at index y * w + x, so rows are w * 4 bytes apart, which matches the stride
// each test passes.
std::vector<uint32_t> makeImage(int w, int h)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * w + x] = marker(x, y);
    return pixels;
}

unsigned char* bytes(std::vector<uint32_t>& pixels) { return reinterpret_cast<unsigned char*>(pixels.data()); }

TEST(SimpleImageScaler, NearestNeighbourPicksTheDocumentedColumns)
{
    SimpleImageScaler scaler(0);
    {
        auto source = makeImage(4, 1);
        std::vector<uint32_t> out(2);
        // Reducing 4 × 1 to 2 × 1 with a 16-byte stride: destination column x takes source column
        // x × 4 / 2, which gives columns 0 and 2.
        scaler.scaleImage(bytes(source), 4, 1, 4, 16, 2, 1, bytes(out));
        EXPECT_EQ(out[0], marker(0, 0));
        EXPECT_EQ(out[1], marker(2, 0));
    }
    {
        auto source = makeImage(2, 2);
        std::vector<uint32_t> out(16);
        scaler.scaleImage(bytes(source), 2, 2, 4, 8, 4, 4, bytes(out));
        // Doubling 2 to 4: x × 2 / 4 truncates to 0, 0, 1, 1, and the same holds for rows.
        const int expectedColumn[4] = {0, 0, 1, 1};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(out[y * 4 + x], marker(expectedColumn[x], expectedColumn[y])) << x << "," << y;
    }
}

TEST(SimpleImageScaler, NearestNeighbourCopiesAnyPixelWidth)
{
    // Three bytes per pixel: every destination pixel is a whole source pixel.
    const unsigned char source[6] = {1, 2, 3, 4, 5, 6};
    unsigned char out[12];
    // 0xEE marks bytes the scaler never wrote, so a partial copy fails the comparison.
    std::memset(out, 0xEE, sizeof out);
    // A stride of 6 bytes is two 3-byte pixels, so the scaler must copy whole pixels rather than
    // 32-bit words.
    SimpleImageScaler(0).scaleImage(const_cast<unsigned char*>(source), 2, 1, 3, 6, 4, 1, out);
    const unsigned char expected[12] = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));
}

TEST(SimpleImageScaler, BilinearWeightsTheRightNeighbourByQuarterSteps)
{
    // One channel differs between the two columns: 0 on the left, 200 on the right.
    std::vector<uint32_t> source = {0x000000FFu, 0x000000FFu | (200u << 8), 0x000000FFu, 0x000000FFu | (200u << 8)};
    std::vector<uint32_t> out(16);
    // Both source rows are alike, so only the horizontal blend shows.
    SimpleImageScaler(1).scaleImage(bytes(source), 2, 2, 4, 8, 4, 4, bytes(out));
    // Column x takes x quarters of the right neighbour: 200 × 1 / 4 = 50, rising to 150 at x = 3,
    // never the full 200.
    const uint32_t expectedGreen[4] = {0, 50, 100, 150};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ((out[y * 4 + x] >> 8) & 0xFF, expectedGreen[x]) << x << "," << y;
            // The low byte is 255 in both source columns, so any blend keeps it at 255.
            EXPECT_EQ(out[y * 4 + x] & 0xFF, 0xFFu);
        }
    }
}

TEST(SimpleImageScaler, EqualSizesReturnTheSourceAndLeaveTheDestination)
{
    auto source = makeImage(3, 2);
    std::vector<uint32_t> out(6, 0xDEADBEEFu);
    for (int mode : {0, 1}) {
        SimpleImageScaler scaler(mode);
        // With equal sizes, both modes return the source pointer itself and copy nothing into the
        // destination.
        EXPECT_EQ(scaler.scaleImage(bytes(source), 3, 2, 4, 12, 3, 2, bytes(out)), bytes(source));
        for (uint32_t v : out)
            EXPECT_EQ(v, 0xDEADBEEFu);
    }
}

TEST(SimpleImageScaler, AllocatesAClearedDestinationWhenNoneIsGiven)
{
    auto source = makeImage(2, 2);
    for (int mode : {0, 1}) {
        // With a null destination the scaler allocates the 3 × 3 result. Freeing it with std::free
        // requires a malloc-compatible allocation.
        unsigned char* result = SimpleImageScaler(mode).scaleImage(bytes(source), 2, 2, 4, 8, 3, 3, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, bytes(source));
        uint32_t first;
        std::memcpy(&first, result, 4);
        EXPECT_EQ(first, marker(0, 0));
        std::free(result);
    }
    // An empty destination is returned without being written.
    unsigned char* empty = SimpleImageScaler(1).scaleImage(bytes(source), 2, 2, 4, 8, 0, 5, nullptr);
    // A 0 × 5 destination still yields a non-null pointer that must be freed.
    EXPECT_NE(empty, nullptr);
    std::free(empty);
}

// Run under AddressSanitizer: one-pixel and odd sources, enlarged and reduced, must stay
// inside the source and the destination.
TEST(SimpleImageScaler, OnePixelAndOddSizesStayInBounds)
{
    struct Case {
        int sw, sh, dw, dh;
    };
    // Sources of one pixel, one row or one column are both enlarged and reduced. The 1 × 1 to
    // 100000 × 1 case stretches one pixel across a very long row.
    const Case cases[] = {{1, 1, 7, 5}, {1, 9, 3, 4}, {9, 1, 4, 3}, {3, 5, 1, 1},
                          {5, 3, 11, 13}, {1, 1, 100000, 1}, {7, 7, 3, 2}, {2, 1, 1, 9}};
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            auto source = makeImage(c.sw, c.sh);
            std::vector<uint32_t> out(static_cast<size_t>(c.dw) * c.dh);
            SimpleImageScaler(mode).scaleImage(bytes(source), c.sw, c.sh, 4, c.sw * 4, c.dw, c.dh, bytes(out));
            // Every destination pixel is a blend of source pixels; the top-left one is the
            // source's top-left pixel exactly.
            EXPECT_EQ(out[0], marker(0, 0)) << "mode " << mode << " " << c.sw << "x" << c.sh << "->" << c.dw
                                            << "x" << c.dh;
            // A single-pixel source has nothing to blend with, so every destination pixel equals
            // it in both modes.
            if (c.sw == 1 && c.sh == 1) {
                for (uint32_t v : out)
                    ASSERT_EQ(v, marker(0, 0));
            }
        }
    }
}

TEST(StandardFontProvider, MapsFamiliesAndStylesToFiles)
{
    struct Case {
        RenderDefs::FontFamily family;
        RenderDefs::FontStyle style;
        const char* file;
    };
    // DEFAULT_BOLD stays bold for any style, and its italic styles map to the bold oblique file.
    // Family 9 and style 7 fall back to the plain sans file.
    const Case cases[] = {
        {RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::BOLD_ITALIC, "DejaVuSerif-BoldItalic.ttf"},
        {RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::BOLD, "DejaVuSerif-Bold.ttf"},
        {RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::ITALIC, "DejaVuSerif-Italic.ttf"},
        {RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::NORMAL, "DejaVuSerif.ttf"},
        {RenderDefs::FontFamily::DEFAULT_BOLD, RenderDefs::FontStyle::ITALIC, "DejaVuSans-BoldOblique.ttf"},
        {RenderDefs::FontFamily::DEFAULT_BOLD, RenderDefs::FontStyle::BOLD_ITALIC, "DejaVuSans-BoldOblique.ttf"},
        {RenderDefs::FontFamily::DEFAULT_BOLD, RenderDefs::FontStyle::BOLD, "DejaVuSans-Bold.ttf"},
        {RenderDefs::FontFamily::DEFAULT_BOLD, RenderDefs::FontStyle::NORMAL, "DejaVuSans-Bold.ttf"},
        {RenderDefs::FontFamily::MONOSPACE, RenderDefs::FontStyle::NORMAL, "DejaVuSansMono.ttf"},
        {RenderDefs::FontFamily::MONOSPACE, RenderDefs::FontStyle::BOLD_ITALIC, "DejaVuSansMono-BoldOblique.ttf"},
        {RenderDefs::FontFamily::MONOSPACE, RenderDefs::FontStyle::ITALIC, "DejaVuSansMono-Oblique.ttf"},
        {RenderDefs::FontFamily::SANS_SERIF, RenderDefs::FontStyle::ITALIC, "DejaVuSans-Oblique.ttf"},
        {RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::BOLD, "DejaVuSans-Bold.ttf"},
        {static_cast<RenderDefs::FontFamily>(9), static_cast<RenderDefs::FontStyle>(7), "DejaVuSans.ttf"},
    };
    // The directory is prefixed exactly as given, with no separator added, so it keeps its
    // trailing slash.
    StandardFontProvider provider("/fonts/");
    for (const Case& c : cases) {
        EXPECT_EQ(provider.getPathToFontFile(c.family, c.style, false), std::string("/fonts/") + c.file) << c.file;
        // With the last argument true, family and style are ignored and the same fixed file is
        // returned.
        EXPECT_EQ(provider.getPathToFontFile(c.family, c.style, true), "/fonts/unifont-6.3.20131020.ttf");
    }
}

} // namespace
