/*
 * Tests AGGBitmap: the target size for each scaling mode, decoding raster and SVG symbols, format
 * detection, saving, scaling, rotation and layout conversions. ScaleFactorScope sets the global
 * map scale factor for one test and restores it afterwards. Tests that decode, encode or scale
 * hold a PluginScope for their whole run; a scope built from nulls makes saving and scaling fail.
 */
#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "graphics/JpgFileReader.h"
#include "graphics/PngFileReader.h"
#include "tests/graphics/ImagingFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ImagingFixtures;
using MapGenerator::AGGBitmap;
using MapGenerator::CustSize;
using MapRenderTheme::BitmapProperties;
using MapRenderTheme::RenderDefs;

namespace {

// Sets the map scale factor (and with it the scaled tile size) for one test.
class ScaleFactorScope {
public:
    // The previous factor is captured before it is overwritten, so the destructor can restore it
    // even when the scopes nest.
    explicit ScaleFactorScope(float factor)
        : m_previous(MapCore::MapSettings::getScaleFactor())
    {
        MapCore::MapSettings::setScaleFactor(factor);
    }
    ~ScaleFactorScope() { MapCore::MapSettings::setScaleFactor(m_previous); }

private:
    float m_previous;
};

// Builds the properties that one symbol request passes to AGGBitmap, with width and height read
// according to the scaling mode.
std::shared_ptr<BitmapProperties> request(RenderDefs::Scaling scaling, float scale, float width, float height)
{
    auto properties = std::make_shared<BitmapProperties>();
    properties->scaling = scaling;
    properties->scale = scale;
    properties->width = width;
    properties->height = height;
    return properties;
}

std::shared_ptr<AGGBitmap> bitmapFrom(const std::vector<unsigned char>& bgra, int w, int h)
{
    // The const_cast only satisfies the signature; the 4 is the bytes per pixel of the BGRA
    // vector.
    return AGGBitmap::getBitmapFromData(const_cast<unsigned char*>(bgra.data()), w, h, 4);
}

TEST(AGGBitmap, TargetSizesForEveryScalingMode)
{
    struct Case {
        const char* name;
        RenderDefs::Scaling scaling;
        float scale, width, height;
        float factor;
        bool bySettings;
        int imageW, imageH;
        int expectW, expectH;
    };
    // Worked cases. DEFAULT gives image × scale × factor (64 × 1.5 × 2 = 192) when bySettings is
    // true, and image × scale (96) when it is false. A scale of 0 behaves like 1 (64 × 2 = 128).
    // TILING sets the longer side to the tile size and keeps the aspect: 100 × 50 becomes 256 ×
    // 128. The factor still applies when bySettings is false (512 × 256). SIZE gives 20 × 1.5 =
    // 30. PERCENT gives 64 × 25% × 2 = 32 and 32 × 50% × 2 = 32.
    const Case cases[] = {
        {"default 1.5 by factor 2", RenderDefs::Scaling::DEFAULT, 1.5f, 0, 0, 2, true, 64, 32, 192, 96},
        {"default 1.5 without settings", RenderDefs::Scaling::DEFAULT, 1.5f, 0, 0, 2, false, 64, 32, 96, 48},
        {"default scale 0 by factor 2", RenderDefs::Scaling::DEFAULT, 0, 0, 0, 2, true, 64, 32, 128, 64},
        {"tiling wide", RenderDefs::Scaling::TILING, 1, 0, 0, 1, true, 100, 50, 256, 128},
        {"tiling tall", RenderDefs::Scaling::TILING, 1, 0, 0, 1, true, 50, 100, 128, 256},
        {"tiling square", RenderDefs::Scaling::TILING, 1, 0, 0, 1, true, 100, 100, 256, 256},
        {"tiling ignores the factor flag", RenderDefs::Scaling::TILING, 1, 0, 0, 2, false, 100, 50, 512, 256},
        {"size by factor 1.5", RenderDefs::Scaling::SIZE, 1, 20, 10, 1.5f, true, 64, 32, 30, 15},
        {"percent 50", RenderDefs::Scaling::PERCENT, 1, 50, 50, 1, true, 64, 32, 32, 16},
        {"percent by factor 2", RenderDefs::Scaling::PERCENT, 1, 25, 50, 2, true, 64, 32, 32, 32},
        {"unknown mode keeps the size", static_cast<RenderDefs::Scaling>(9), 3, 5, 5, 2, true, 64, 32, 64, 32},
    };
    for (const Case& c : cases) {
        // A fresh scope on each pass, because the cases use different factors.
        ScaleFactorScope factor(c.factor);
        auto properties = request(c.scaling, c.scale, c.width, c.height);
        CustSize target(0, 0);
        AGGBitmap::getBitmapTargetSize(properties.get(), c.bySettings,
                                       CustSize(static_cast<float>(c.imageW), static_cast<float>(c.imageH)), target);
        EXPECT_FLOAT_EQ(target.width, static_cast<float>(c.expectW)) << c.name;
        EXPECT_FLOAT_EQ(target.height, static_cast<float>(c.expectH)) << c.name;
    }
}

TEST(AGGBitmap, DecodedSymbolsComeOutAtTheTargetSize)
{
    TestSupport::TempDir dir;
    const std::string png = dir.file("symbol.png");
    // The source is a 64 × 32 picture encoded as PNG, so each case below either scales it or takes
    // it at its own size.
    ASSERT_TRUE(TestSupport::writeFile(png, encodeWithQt(makeQuadrants(64, 32), 64, 32, "PNG")));
    ScaleFactorScope factor(2);
    auto plugins = PluginScope::qtSet();
    struct Case {
        RenderDefs::Scaling scaling;
        float scale, width, height;
        bool bySettings;
        int w, h;
    };
    const Case cases[] = {{RenderDefs::Scaling::DEFAULT, 1.5f, 0, 0, true, 192, 96},
                          {RenderDefs::Scaling::DEFAULT, 1.5f, 0, 0, false, 96, 48},
                          {RenderDefs::Scaling::DEFAULT, 1, 0, 0, false, 64, 32},
                          {RenderDefs::Scaling::SIZE, 1, 10.7f, 5.9f, false, 10, 5}};
    for (const Case& c : cases) {
        auto properties = request(c.scaling, c.scale, c.width, c.height);
        properties->src = png;
        auto bitmap = AGGBitmap::getBitmapFromFile(properties, c.bySettings, false);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->getWidth(), c.w);
        EXPECT_EQ(bitmap->getHeight(), c.h);
        EXPECT_EQ(bitmap->getBytesPerPixel(), 4);
        // The decoded bitmap keeps the very properties object it was asked with.
        EXPECT_EQ(bitmap->m_properties, properties);
        // Scaled or copied, the quadrants stay where they were.
        const Bgra topLeft = pixelAt(bitmap->getPixels(), c.w, c.w / 4, c.h / 4);
        const Bgra bottomRight = pixelAt(bitmap->getPixels(), c.w, 3 * c.w / 4, 3 * c.h / 4);
        // Bilinear weights may truncate a full channel to 254.
        EXPECT_GE(topLeft.r, 254);
        EXPECT_EQ(topLeft.b, 0);
        EXPECT_GE(bottomRight.r, 254);
        EXPECT_GE(bottomRight.b, 254);
    }
    // A target that truncates to nothing leaves nothing to draw.
    auto empty = request(RenderDefs::Scaling::SIZE, 1, 0.4f, 10);
    empty->src = png;
    // 0.4 wide truncates to 0, so no bitmap is returned.
    EXPECT_FALSE(AGGBitmap::getBitmapFromFile(empty, false, false));
    // Without a scaler, only an image of the right size decodes.
    PluginScope noScaler(std::make_shared<QtImageProcessor>(), std::make_shared<QtImageProcessor>(), nullptr,
                         nullptr);
    auto own = request(RenderDefs::Scaling::DEFAULT, 1, 0, 0);
    own->src = png;
    EXPECT_TRUE(AGGBitmap::getBitmapFromFile(own, false, false));
    own->scale = 2;
    // Scale 2 needs a 128 × 64 target, which nothing can produce here.
    EXPECT_FALSE(AGGBitmap::getBitmapFromFile(own, false, false));
}

TEST(AGGBitmap, SvgSymbolsAreRenderedAtTwiceTheTargetSize)
{
    TestSupport::TempDir dir;
    const std::string svg = dir.file("dot.svg");
    ASSERT_TRUE(TestSupport::writeFile(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                                            "<circle cx='8' cy='8' r='4' fill='#0000ff'/></svg>"));
    // With factor 1 the target is the 16 × 16 declared size; the SVG is rendered at twice that, 32
    // × 32.
    ScaleFactorScope factor(1);
    auto plugins = PluginScope::qtSet();
    auto properties = request(RenderDefs::Scaling::DEFAULT, 1, 0, 0);
    properties->src = svg;
    auto bitmap = AGGBitmap::getBitmapFromSVGFile(properties, true);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getWidth(), 32);
    EXPECT_EQ(bitmap->getHeight(), 32);
    const Bgra centre = pixelAt(bitmap->getPixels(), 32, 16, 16);
    const Bgra corner = pixelAt(bitmap->getPixels(), 32, 1, 1);
    // The centre lies inside the blue circle of radius 4 (8 at this size), while the corner lies
    // outside it and stays transparent.
    EXPECT_EQ(centre.b, 255);
    EXPECT_EQ(centre.a, 255);
    EXPECT_EQ(corner.a, 0);
}

TEST(AGGBitmap, DetectionOfResourcePathsAndData)
{
    // Resource paths are judged by suffix; an upper-case suffix is recognised too.
    EXPECT_EQ(AGGBitmap::getImageFormatFromFile(":/symbols/Bus.PNG"), 0);
    EXPECT_EQ(AGGBitmap::getImageFormatFromFile(":/tiles/tile.jpg"), 1);
    unsigned char pngStart[5] = {0x89, 'P', 'N', 'G', 0x0D};
    // For data, the length passed decides the result: the same leading bytes give 2 with a length
    // of 4 and 0 with a length of 5.
    EXPECT_EQ(AGGBitmap::getImageFormatFromData(pngStart, 4), 2);
    EXPECT_EQ(AGGBitmap::getImageFormatFromData(pngStart, 5), 0);
    unsigned char other[5] = {0xFF, 0xD8, 0xFF, 0xE0, 0};
    EXPECT_EQ(AGGBitmap::getImageFormatFromData(other, 5), 1);
}

TEST(AGGBitmap, SavingPicksTheCodecByPathOrFormat)
{
    TestSupport::TempDir dir;
    auto plugins = PluginScope::qtSet();
    auto bitmap = bitmapFrom(makeQuadrants(16, 16), 16, 16);
    struct Case {
        const char* file;
        const char* format;
        bool png;
    };
    // A known path suffix decides the codec over the format argument ("upper.PNG" with "jpg" gives
    // PNG; "plain.jpg" with "PNG" does not). The format is used only when the suffix is unknown
    // ("data.dat" with "png").
    const Case cases[] = {{"upper.PNG", "jpg", true}, {"data.dat", "png", true}, {"photo.jpeg", "", false},
                          {"plain.jpg", "PNG", false}};
    for (const Case& c : cases) {
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(AGGBitmap::saveBitmapToFile(path, bitmap.get(), c.format, 90)) << c.file;
        const std::string bytes = TestSupport::readFile(path);
        ASSERT_GE(bytes.size(), 4u);
        // Bytes 1 to 3 of a PNG file spell "PNG"; any other codec's output fails this check.
        EXPECT_EQ(bytes.substr(1, 3) == "PNG", c.png) << c.file;
    }
    // With no processors installed, saving fails even for a PNG path.
    PluginScope none(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(AGGBitmap::saveBitmapToFile(dir.file("x.png"), bitmap.get(), "png", 90));
}

TEST(AGGBitmap, SavedPngReadsBackIntoBitmaps)
{
    TestSupport::TempDir dir;
    auto plugins = PluginScope::qtSet();
    const std::vector<unsigned char> picture = makeBgraPicture(6, 5);
    auto bitmap = bitmapFrom(picture, 6, 5);
    const std::string path = dir.file("tile.png");
    ASSERT_TRUE(AGGBitmap::saveBitmapToFile(path, bitmap.get(), "png", 100));

    // Into a new bitmap from memory, and into an existing bitmap of the same size.
    std::string bytes = TestSupport::readFile(path);
    // An empty format and a null target make the decoder pick the codec itself and allocate a new
    // bitmap.
    auto decoded = AGGBitmap::getBitmapFromCompressedData(reinterpret_cast<unsigned char*>(bytes.data()),
                                                          static_cast<int>(bytes.size()), "", nullptr);
    ASSERT_TRUE(decoded);
    AGGBitmap pooled(6, 5, 4);
    // The format argument says "jpg", yet the PNG file still loads into the same-sized bitmap.
    ASSERT_TRUE(pooled.loadFromFile(path, "jpg"));
    for (const unsigned char* pixels : {decoded->getPixels(), pooled.getPixels()}) {
        for (int i = 0; i < 6 * 5; ++i) {
            const Bgra got = pixelAt(pixels, 6, i % 6, i / 6);
            const Bgra want = pixelAt(picture.data(), 6, i % 6, i / 6);
            EXPECT_EQ(got.a, want.a);
            // Colours are compared only where the pixel is visible, since a fully transparent
            // pixel need not keep its colour through PNG.
            if (want.a != 0) {
                EXPECT_EQ(got.b, want.b);
                EXPECT_EQ(got.r, want.r);
            }
        }
    }

    // A target of another size receives the image scaled to its own size.
    auto target = std::make_shared<AGGBitmap>(12, 10, 4);
    auto result = AGGBitmap::getBitmapFromCompressedData(reinterpret_cast<unsigned char*>(bytes.data()),
                                                         static_cast<int>(bytes.size()), "", target);
    // The target object itself is returned, filled and resized to its own 12 × 10 rather than the
    // image's 6 × 5.
    EXPECT_EQ(result, target);
    EXPECT_EQ(target->getWidth(), 12);
    // A failed decode leaves the target untouched.
    std::memset(target->getPixels(), 0x42, 12 * 10 * 4);
    // The data starts like a PNG but cannot be decoded, so the PNG path is chosen and then fails.
    std::string garbage = "\x89PNGgarbage-garbage";
    EXPECT_FALSE(AGGBitmap::getBitmapFromCompressedData(reinterpret_cast<unsigned char*>(garbage.data()),
                                                        static_cast<int>(garbage.size()), "", target));
    EXPECT_EQ(target->getPixels()[0], 0x42);
}

TEST(AGGBitmap, ScalingReturnsTheSourceForItsOwnSize)
{
    auto plugins = PluginScope::qtSet();
    auto source = bitmapFrom(makeQuadrants(8, 8), 8, 8);
    source->m_properties = std::make_shared<BitmapProperties>();
    // Asking for the source's own size returns the same pointer, not a copy.
    EXPECT_EQ(AGGBitmap::scaleBitmap(source, 8, 8, false), source);
    auto scaled = AGGBitmap::scaleBitmap(source, 4, 2, false);
    ASSERT_TRUE(scaled);
    EXPECT_NE(scaled, source);
    EXPECT_EQ(scaled->getWidth(), 4);
    EXPECT_EQ(scaled->getHeight(), 2);
    // The scaled copy shares the source's properties object.
    EXPECT_EQ(scaled->m_properties, source->m_properties);
    // A zero dimension, a null source or a missing scaler each give null.
    EXPECT_FALSE(AGGBitmap::scaleBitmap(source, 0, 8, false));
    EXPECT_FALSE(AGGBitmap::scaleBitmap(nullptr, 4, 4, false));
    PluginScope noScaler(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(AGGBitmap::scaleBitmap(source, 4, 2, false));
}

TEST(AGGBitmap, RotationKeepsThePictureCentred)
{
    // An opaque 4 × 4 square in the middle of a transparent 10 × 10 bitmap.
    std::vector<unsigned char> picture(10 * 10 * 4, 0);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x)
            std::memset(&picture[(y * 10 + x) * 4], 200, 4);
    auto bitmap = bitmapFrom(picture, 10, 10);

    // Angle 0 still returns a new object holding the same bytes.
    auto same = bitmap->getRotatedBitmap(0, 0, 0);
    ASSERT_TRUE(same);
    EXPECT_NE(same, bitmap);
    ASSERT_EQ(same->getWidth(), 10);
    EXPECT_EQ(0, std::memcmp(same->getPixels(), picture.data(), picture.size()));

    auto turned = bitmap->getRotatedBitmap(45, 0, 0);
    ASSERT_TRUE(turned);
    const int w = turned->getWidth();
    const int h = turned->getHeight();
    // A 45° turn needs a larger bitmap to hold the diagonal, and the new corners lie outside the
    // picture.
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 10);
    for (const auto& corner : {std::pair<int, int>{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(pixelAt(turned->getPixels(), w, corner.first, corner.second).a, 0);
    // The opaque part stays around the centre, symmetric to within a pixel.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pixelAt(turned->getPixels(), w, x, y).a > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    ASSERT_GE(maxX, 0);
    // The centre of the opaque pixels' bounding box is compared with the bitmap's centre, (w − 1)
    // / 2.
    EXPECT_NEAR((minX + maxX) / 2.0, (w - 1) / 2.0, 1.0);
    EXPECT_NEAR((minY + maxY) / 2.0, (h - 1) / 2.0, 1.0);

    // Positive angles turn clockwise on screen: a mark on the top edge goes to the right edge.
    std::vector<unsigned char> marked(5 * 3 * 4, 0);
    // One opaque pixel at (2, 0), the middle of the top edge of a 5 × 3 bitmap.
    std::memset(&marked[(0 * 5 + 2) * 4], 255, 4);
    auto quarter = bitmapFrom(marked, 5, 3)->getRotatedBitmap(90, 0, 0);
    ASSERT_TRUE(quarter);
    ASSERT_EQ(quarter->getWidth(), 3);
    ASSERT_EQ(quarter->getHeight(), 5);
    // After 90°, the size swaps to 3 × 5 and the mark lands at (2, 2), the middle of the right
    // edge.
    EXPECT_EQ(pixelAt(quarter->getPixels(), 3, 2, 2).a, 255);
}

TEST(AGGBitmap, PlanarAndInterleavedLayoutsAreInverse)
{
    const std::vector<unsigned char> picture = makeBgraPicture(3, 2);
    auto bitmap = bitmapFrom(picture, 3, 2);
    auto planar = AGGBitmap::getPlanarBitmap(bitmap.get());
    ASSERT_TRUE(planar);
    // Plane k holds byte k of every pixel.
    const int plane = 3 * 2;
    for (int i = 0; i < plane; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(planar->getPixels()[k * plane + i], picture[i * 4 + k]);
    auto back = AGGBitmap::getInterleavedBitmap(planar->getPixels(), 3, 2, 4);
    EXPECT_EQ(0, std::memcmp(back->getPixels(), picture.data(), picture.size()));
}

TEST(AGGBitmap, LayoutHelpers)
{
    AGGBitmap bitmap(2, 1, 4);
    unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    // Each RGB triple fills the first three bytes of a pixel in order, and the fourth byte becomes
    // 255.
    bitmap.setImageDataFromRGBBuffer(rgb);
    const unsigned char filled[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_EQ(0, std::memcmp(bitmap.getPixels(), filled, 8));
    // Swapping exchanges bytes 0 and 2 of each pixel and leaves byte 1 and the alpha alone.
    bitmap.swapRB();
    const unsigned char swapped[8] = {3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(0, std::memcmp(bitmap.getPixels(), swapped, 8));

    // Only whole groups are touched, and opaque sets every alpha.
    unsigned char data[7] = {1, 2, 3, 4, 5, 6, 7};
    // Seven bytes hold one whole 4-byte group; the three trailing bytes are left as they were, and
    // true sets the group's alpha to 255.
    AGGBitmap::swapRB(data, 7, true);
    const unsigned char expected[7] = {3, 2, 1, 255, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(data, expected, 7));

    // destroy zeroes the dimensions, but the pixel pointer stays non-null.
    bitmap.destroy();
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getHeight(), 0);
    EXPECT_NE(bitmap.getPixels(), nullptr);

    AGGBitmap empty;
    EXPECT_EQ(empty.getPixels(), nullptr);
    EXPECT_EQ(empty.getBytesPerPixel(), 0);
    // A negative dimension gives a 0-wide bitmap with no pixel buffer at all.
    AGGBitmap negative(-5, 10, 4);
    EXPECT_EQ(negative.getWidth(), 0);
    EXPECT_EQ(negative.getPixels(), nullptr);
}

} // namespace
