/*
 * Tests AGGPaint by drawing through its m_agg2d context onto cleared BGRA bitmaps: colour byte
 * order, fill against stroke, dashes, caps, font choice, text measuring and alignment, and which
 * canvases it accepts. FontScope installs the fonts folder as the shared font provider and, on
 * exit, restores the previous provider and turns useUnifont off. Text drawing and measuring sit
 * between lockFont and unlockFont, with updateFont called before drawing.
 */
#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "graphics/StandardFontProvider.h"
#include "tests/graphics/ImagingFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace ImagingFixtures;
using MapGenerator::AGGBitmap;
using MapGenerator::AGGPaint;
using MapRenderTheme::RenderDefs;

namespace {

std::shared_ptr<AGGBitmap> clearedBitmap(int w, int h)
{
    auto bitmap = std::make_shared<AGGBitmap>(w, h, 4);
    // Zeroing makes every pixel start fully transparent, so any alpha above 0 comes from drawing.
    std::memset(bitmap->getPixels(), 0, static_cast<size_t>(w) * h * 4);
    return bitmap;
}

std::vector<unsigned int> utf32(const char* text)
{
    std::vector<unsigned int> out;
    // Each byte is widened to one code point, which matches Unicode only for ASCII text.
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// Installs the font provider over the build's font folder for one test.
class FontScope {
public:
    FontScope()
        : m_previous(AGGPaint::m_fontProvider)
    {
        AGGPaint::m_fontProvider =
            std::make_shared<StandardFontProvider>((TestSupport::resourceDir() + "/fonts/").c_str());
    }
    ~FontScope()
    {
        AGGPaint::m_fontProvider = m_previous;
        MapCore::MapSettings::getInstance()->useUnifont = false;
    }

private:
    std::shared_ptr<FontProviderInterface> m_previous;
};

void fillSquare(AGGPaint& paint, double x1, double y1, double x2, double y2)
{
    paint.m_agg2d.resetPath();
    paint.m_agg2d.moveTo(x1, y1);
    paint.m_agg2d.lineTo(x2, y1);
    paint.m_agg2d.lineTo(x2, y2);
    paint.m_agg2d.lineTo(x1, y2);
    paint.m_agg2d.closePolygon();
    // The paint's m_style is passed as the draw flag; the tests below show FILL as 0 and STROKE as
    // 1.
    paint.m_agg2d.drawPath(static_cast<Agg2D::DrawPathFlag>(paint.m_style));
}

TEST(AGGPaint, NewPaintState)
{
    AGGPaint paint;
    EXPECT_EQ(paint.getColor(), 0x000000FF);
    // A new paint is opaque black with stroke width 0 and style 1, which the stroke test shows to
    // be STROKE.
    EXPECT_EQ(paint.getStrokeWidth(), 0);
    EXPECT_EQ(paint.m_style, 1);
    // Text height is the text size, whatever the text: 0 before a size is set, and 13.5
    // afterwards, even for empty text and after destroy.
    EXPECT_EQ(paint.getTextHeight("anything"), 0);
    EXPECT_EQ(paint.getTextHeight(""), 0);
    EXPECT_FALSE(paint.getBitmapShader());
    AGGPaint second;
    // Instance numbers go up by one for each paint created.
    EXPECT_EQ(second.m_instanceNumber, paint.m_instanceNumber + 1);
    paint.setTextSize(13.5f);
    EXPECT_FLOAT_EQ(paint.getTextHeight(""), 13.5f);
    paint.destroy();
    EXPECT_FLOAT_EQ(paint.getTextHeight("x"), 13.5f);
}

TEST(AGGPaint, RedPaintDrawsRedPixels)
{
    // RGBA integers in, BGRA bytes out, straight alpha.
    struct Case {
        uint32_t rgba;
        Bgra expected;
    };
    const Case cases[] = {{0xFF0000FFu, {0, 0, 255, 255}}, {0x00FF00FFu, {0, 255, 0, 255}},
                          {0x0000FFFFu, {255, 0, 0, 255}}, {0x123456FFu, {0x56, 0x34, 0x12, 255}}};
    for (const Case& c : cases) {
        auto bitmap = clearedBitmap(20, 20);
        AGGPaint paint;
        paint.setColor(static_cast<int>(c.rgba));
        paint.setStyle(RenderDefs::Style::FILL);
        paint.setCanvasShader(bitmap);
        fillSquare(paint, 2, 2, 18, 18);
        const Bgra got = pixelAt(bitmap->getPixels(), 20, 10, 10);
        EXPECT_EQ(got.b, c.expected.b) << std::hex << c.rgba;
        EXPECT_EQ(got.g, c.expected.g) << std::hex << c.rgba;
        EXPECT_EQ(got.r, c.expected.r) << std::hex << c.rgba;
        EXPECT_EQ(got.a, c.expected.a) << std::hex << c.rgba;
        EXPECT_EQ(pixelAt(bitmap->getPixels(), 20, 0, 0).a, 0);
    }
}

TEST(AGGPaint, StyleDecidesFillOrStrokeAcrossLaterColourChanges)
{
    auto bitmap = clearedBitmap(40, 40);
    AGGPaint fill;
    fill.setStrokeWidth(6);
    fill.setStyle(RenderDefs::Style::FILL);
    fill.setColor(0x00FF00FF);
    EXPECT_EQ(fill.m_style, 0);
    fill.setCanvasShader(bitmap);
    fillSquare(fill, 10, 10, 30, 30);
    EXPECT_EQ(pixelAt(bitmap->getPixels(), 40, 20, 20).g, 255);
    // No stroke: a pixel just outside the edge, inside the stroke's width, stays empty.
    EXPECT_EQ(pixelAt(bitmap->getPixels(), 40, 8, 20).a, 0);

    auto strokeTarget = clearedBitmap(40, 40);
    AGGPaint stroke;
    stroke.setStrokeWidth(4);
    stroke.setStyle(RenderDefs::Style::STROKE);
    stroke.setColor(0xFF0000FF);
    EXPECT_EQ(stroke.m_style, 1);
    stroke.setCanvasShader(strokeTarget);
    fillSquare(stroke, 10, 10, 30, 30);
    // The inside of a stroked square stays empty, while the edge at x = 10 is red.
    EXPECT_EQ(pixelAt(strokeTarget->getPixels(), 40, 20, 20).a, 0);
    EXPECT_EQ(pixelAt(strokeTarget->getPixels(), 40, 10, 20).r, 255);
}

TEST(AGGPaint, DashesFollowTheIntervalList)
{
    // Counts the on-off changes along a stroked horizontal line.
    auto transitions = [](std::vector<float> intervals) {
        auto bitmap = clearedBitmap(60, 10);
        AGGPaint paint;
        paint.setColor(static_cast<int>(0x000000FFu));
        paint.setStrokeWidth(2);
        paint.setStrokeCap(RenderDefs::Cap::BUTT);
        paint.setDashPathEffect(intervals);
        paint.setCanvasShader(bitmap);
        paint.m_agg2d.resetPath();
        paint.m_agg2d.moveTo(0, 5);
        paint.m_agg2d.lineTo(60, 5);
        paint.m_agg2d.drawPath(static_cast<Agg2D::DrawPathFlag>(paint.m_style));
        int changes = 0;
        bool previous = pixelAt(bitmap->getPixels(), 60, 0, 5).a > 128;
        for (int x = 1; x < 60; ++x) {
            const bool on = pixelAt(bitmap->getPixels(), 60, x, 5).a > 128;
            changes += on != previous;
            previous = on;
        }
        return changes;
    };
    // A 6 px period over 60 px gives about 10 dashes and so nearly 20 changes; 15 leaves room for
    // the ends.
    EXPECT_GE(transitions({4, 2}), 15);
    // A single interval or an empty list turns dashing off, so the line is drawn solid with no
    // changes.
    EXPECT_EQ(transitions({4}), 0);
    EXPECT_EQ(transitions({}), 0);

    // Switching dashes off again keeps later strokes solid.
    AGGPaint paint;
    std::vector<float> dashes = {4, 2};
    paint.setDashPathEffect(dashes);
    EXPECT_TRUE(paint.m_agg2d.m_dashesEnabled);
    std::vector<float> odd = {1, 2, 3};
    // An odd-length list disables dashes that were on before.
    paint.setDashPathEffect(odd);
    EXPECT_FALSE(paint.m_agg2d.m_dashesEnabled);
}

TEST(AGGPaint, StrokeCapsMapToTheContext)
{
    AGGPaint paint;
    paint.setStrokeCap(RenderDefs::Cap::BUTT);
    EXPECT_EQ(paint.m_agg2d.lineCap(), Agg2D::CapButt);
    paint.setStrokeCap(RenderDefs::Cap::ROUND);
    EXPECT_EQ(paint.m_agg2d.lineCap(), Agg2D::CapRound);
    paint.setStrokeCap(RenderDefs::Cap::SQUARE);
    EXPECT_EQ(paint.m_agg2d.lineCap(), Agg2D::CapSquare);
    paint.setStrokeCap(static_cast<RenderDefs::Cap>(9));
    EXPECT_EQ(paint.m_agg2d.lineCap(), Agg2D::CapSquare);
    paint.setStrokeWidth(2.5f);
    EXPECT_DOUBLE_EQ(paint.m_agg2d.lineWidth(), 2.5);
}

TEST(AGGPaint, TypefaceFollowsTheProviderAndTheUnicodeSetting)
{
    {
        AGGPaint paint;
        std::shared_ptr<FontProviderInterface> previous = AGGPaint::m_fontProvider;
        AGGPaint::m_fontProvider.reset();
        // With no provider, no font path is set, bold stays off and widths come out as 0.
        paint.setTypeface(RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::BOLD, false);
        EXPECT_TRUE(paint.m_fontPath.empty());
        EXPECT_FALSE(paint.m_bold);
        paint.setTextSize(20);
        EXPECT_EQ(paint.getTextWidth("abc"), 0);
        AGGPaint::m_fontProvider = previous;
    }
    FontScope fonts;
    AGGPaint paint;
    MapCore::MapSettings::getInstance()->useUnifont = true;
    paint.setTypeface(RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::BOLD, false);
    // With useUnifont on and the last argument false, the unifont face is chosen whatever the
    // family.
    EXPECT_NE(paint.m_fontPath.find("/unifont-6.3.20131020.ttf"), std::string::npos);
    // With the last argument true, the family's own face is used even though useUnifont is on.
    paint.setTypeface(RenderDefs::FontFamily::SERIF, RenderDefs::FontStyle::BOLD, true);
    EXPECT_NE(paint.m_fontPath.find("/DejaVuSerif-Bold.ttf"), std::string::npos);
    EXPECT_TRUE(paint.m_bold);
    EXPECT_FALSE(paint.m_italic);
    paint.setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::BOLD_ITALIC, true);
    EXPECT_TRUE(paint.m_bold && paint.m_italic);
}

TEST(AGGPaint, MeasuresTextAtItsOwnSize)
{
    FontScope fonts;
    AGGPaint small;
    AGGPaint large;
    for (AGGPaint* paint : {&small, &large})
        paint->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::NORMAL, true);
    small.setTextSize(10);
    large.setTextSize(30);
    // One lock covers the measurements of both paints, as the font mutex is process-wide.
    small.lockFont();
    const float wideText = small.getTextWidth("WWWW");
    const float narrowText = small.getTextWidth("iiii");
    const float largeWidth = large.getTextWidth("WWWW");
    // The face is shared: measuring with the small paint after the large one is still small.
    const float smallAgain = small.getTextWidth("WWWW");
    const float empty = small.getTextWidth("");
    small.unlockFont();
    EXPECT_GT(wideText, narrowText);
    EXPECT_GT(narrowText, 0);
    // Three times the size should give about three times the width, within 10%.
    EXPECT_NEAR(largeWidth / wideText, 3.0, 0.3);
    EXPECT_FLOAT_EQ(smallAgain, wideText);
    EXPECT_EQ(empty, 0);
}

TEST(AGGPaint, TextDrawnOntoABitmapSurvivesAPngRoundTrip)
{
    FontScope fonts;
    TestSupport::TempDir dir;
    auto plugins = PluginScope::qtSet();
    auto bitmap = std::make_shared<AGGBitmap>(160, 48, 4);
    AGGPaint paint;
    paint.setCanvasShader(bitmap);
    // An opaque white background makes every ink pixel differ from the background in red.
    paint.m_agg2d.clearAll(255, 255, 255, 255);
    paint.setTypeface(RenderDefs::FontFamily::DEFAULT_BOLD, RenderDefs::FontStyle::NORMAL, true);
    paint.setTextSize(28);
    paint.setStyle(RenderDefs::Style::FILL);
    // 0x0000C0FF is blue at 0xC0, so ink pixels have low red and higher blue.
    paint.setColor(static_cast<int>(0x0000C0FFu));
    paint.setTextAlign(RenderDefs::Align::LEFT);
    auto text = utf32("Vaduz");
    paint.lockFont();
    paint.updateFont();
    paint.m_agg2d.text(8, 24, text);
    paint.unlockFont();

    const std::string path = dir.file("label.png");
    ASSERT_TRUE(AGGBitmap::saveBitmapToFile(path, bitmap.get(), "png", 100));
    AGGBitmap back(160, 48, 4);
    ASSERT_TRUE(back.loadFromFile(path, "png"));
    // Saving and reloading as PNG must keep every byte, including the antialiased edges.
    EXPECT_EQ(0, std::memcmp(back.getPixels(), bitmap->getPixels(), 160 * 48 * 4));

    // The ink is blue, starts right of the anchor and stays within the measured width.
    int inked = 0, minX = 160, maxX = -1;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 160; ++x) {
            const Bgra p = pixelAt(back.getPixels(), 160, x, y);
            if (p.r < 100) {
                ++inked;
                EXPECT_GT(p.b, p.r);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    EXPECT_GT(inked, 150);
    // Ink may start one pixel left of the anchor at x = 8 because of antialiasing.
    EXPECT_GE(minX, 7);
    paint.lockFont();
    const float width = paint.getTextWidth("Vaduz");
    paint.unlockFont();
    // The ink may end at most 2 px beyond anchor + measured width.
    EXPECT_LE(maxX, 8 + static_cast<int>(width) + 2);
}

TEST(AGGPaint, UnknownAlignmentKeepsThePreviousOne)
{
    FontScope fonts;
    // Where the ink of a text anchored at x = 80 starts.
    auto inkStart = [](AGGPaint& paint) {
        auto bitmap = clearedBitmap(160, 40);
        paint.setCanvasShader(bitmap);
        auto text = utf32("MMM");
        paint.lockFont();
        paint.updateFont();
        paint.m_agg2d.text(80, 20, text);
        paint.unlockFont();
        // Columns are scanned before rows, so the result is the leftmost inked column.
        for (int x = 0; x < 160; ++x)
            for (int y = 0; y < 40; ++y)
                if (pixelAt(bitmap->getPixels(), 160, x, y).a > 128)
                    return x;
        return -1;
    };
    AGGPaint paint;
    paint.setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::NORMAL, true);
    paint.setTextSize(20);
    paint.setStyle(RenderDefs::Style::FILL);
    paint.setTextAlign(RenderDefs::Align::LEFT);
    const int left = inkStart(paint);
    paint.setTextAlign(RenderDefs::Align::CENTER);
    const int centre = inkStart(paint);
    // 3 is outside the enum, so CENTER stays in force and the ink starts where it did before.
    paint.setTextAlign(static_cast<RenderDefs::Align>(3));
    const int unchanged = inkStart(paint);
    paint.setTextAlign(RenderDefs::Align::RIGHT);
    const int right = inkStart(paint);
    // Left-aligned ink starts at the anchor, centred ink at least 10 px further left, and
    // right-aligned ink further left again.
    EXPECT_GE(left, 79);
    EXPECT_LT(centre, left - 10);
    EXPECT_EQ(unchanged, centre);
    EXPECT_LT(right, centre - 10);
}

TEST(AGGPaint, CanvasAndPatternBitmapsAreHeld)
{
    AGGPaint paint;
    auto canvas = clearedBitmap(8, 8);
    paint.setCanvasShader(canvas);
    EXPECT_EQ(paint.m_canvas, canvas);
    // A null canvas is ignored, so the previous one stays.
    paint.setCanvasShader(nullptr);
    EXPECT_EQ(paint.m_canvas, canvas);
    std::shared_ptr<MapRenderTheme::Bitmap> pattern = clearedBitmap(4, 4);
    paint.setBitmapShader(pattern);
    EXPECT_EQ(paint.getBitmapShader(), pattern);
    // A null pattern, unlike a null canvas, clears the shader.
    paint.setBitmapShader(nullptr);
    EXPECT_FALSE(paint.getBitmapShader());
}

TEST(AGGPaint, ACanvasWithoutFourBytesPerPixelIsRefusedAndDrawsNowhere)
{
    AGGPaint paint;
    paint.setStyle(RenderDefs::Style::FILL);
    paint.setColor(0xFF0000FF);
    auto previous = clearedBitmap(16, 16);
    ASSERT_TRUE(paint.setCanvasShader(previous));

    for (int bytesPerPixel : { 3, 1 }) {
        SCOPED_TRACE(bytesPerPixel);
        auto wrong = std::make_shared<AGGBitmap>(16, 16, bytesPerPixel);
        const size_t size = 16 * 16 * static_cast<size_t>(bytesPerPixel);
        std::memset(wrong->getPixels(), 0, size);
        EXPECT_FALSE(AGGPaint::isCanvas(*wrong));
        // Refusing a canvas also clears the one held before, so later drawing has no target at
        // all.
        EXPECT_FALSE(paint.setCanvasShader(wrong));
        EXPECT_FALSE(paint.m_canvas);
        // Under AddressSanitizer a context writing 4 bytes per pixel into these rows fails here.
        fillSquare(paint, -4, -4, 20, 20);
        // No byte of the refused bitmap is written.
        EXPECT_EQ(std::count(wrong->getPixels(), wrong->getPixels() + size, 0), static_cast<long>(size));
        EXPECT_EQ(pixelAt(previous->getPixels(), 16, 8, 8).a, 0) << "the last canvas stays untouched";
    }
    EXPECT_TRUE(AGGPaint::isCanvas(*previous));
    // The earlier 4-byte bitmap is accepted again, and drawing then reaches it: (8, 8) turns red.
    EXPECT_TRUE(paint.setCanvasShader(previous));
    fillSquare(paint, 0, 0, 16, 16);
    EXPECT_EQ(pixelAt(previous->getPixels(), 16, 8, 8).r, 255);
}

} // namespace
