/*
 * Tests AGGGraphics: parsing colour texts into RGBA integers, the fixed adapter colours, handing
 * out paints, and decoding symbol files. decodeStream is checked for its SVG suffix rule and its
 * null or missing input, and then against every image named by the sample theme at two scale
 * factors.
 */
#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGGraphics.h"
#include "graphics/AGGPaint.h"
#include "tests/graphics/ImagingFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QString>

#include <regex>
#include <set>

using namespace ImagingFixtures;
using MapGenerator::AGGGraphics;
using MapRenderTheme::BitmapProperties;
using MapRenderTheme::GraphicAdapter;

namespace {

TEST(AGGGraphics, ParsesColourTexts)
{
    struct Case {
        const char* text;
        uint32_t value;
    };
    // Results are RGBA integers. "#RRGGBB" gets alpha FF, and "#AARRGGBB" moves its leading alpha
    // to the low byte. Hex digits are read up to the first invalid one and the rest count as zero:
    // "#12G456" gives 0x120000FF. Three-digit, over-long, non-ASCII and unknown or capitalised
    // names fall back to opaque black, 0x000000FF.
    const Case cases[] = {
        {"#FF0000", 0xFF0000FFu},   {"#80FF0000", 0xFF000080u}, {"#00ff7f", 0x00FF7FFFu},  {"#abc", 0x000000FFu},
        {"#GG0000", 0x000000FFu},   {"", 0x000000FFu},          {"#", 0x000000FFu},        {"#12G456", 0x12000000u | 0xFFu},
        {"#80FF00GG", 0xFF000080u}, {"Red", 0x000000FFu},       {"red", 0xFF0000FFu},      {"darkgray", 0x696969FFu},
        {"green", 0x00FF00FFu},     {"gray", 0xBEBEBEFFu},      {"lightgray", 0xD3D3D3FFu}, {"white", 0xFFFFFFFFu},
        {"cyan", 0x00FFFFFFu},      {"magenta", 0xFF00FFFFu},   {"yellow", 0xFFFF00FFu},   {"blue", 0x0000FFFFu},
        {"rubbish \xff\xfe", 0x000000FFu}, {"#FF000000FF", 0x000000FFu},
    };
    AGGGraphics graphics;
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(graphics.parseColor(c.text)), c.value) << '"' << c.text << '"';
}

TEST(AGGGraphics, NamedAdapterColours)
{
    AGGGraphics graphics;
    EXPECT_EQ(graphics.getColor(GraphicAdapter::CYAN), 0x00FFFFFF);
    EXPECT_EQ(graphics.getColor(GraphicAdapter::TRANSPARENT), 0);
    EXPECT_EQ(static_cast<uint32_t>(graphics.getColor(GraphicAdapter::WHITE)), 0xFFFFFFFFu);
    EXPECT_EQ(graphics.getColor(GraphicAdapter::BLACK), 0x000000FF);
    // A colour value outside the enum also gives opaque black.
    EXPECT_EQ(graphics.getColor(static_cast<GraphicAdapter::Color>(7)), 0x000000FF);
    ASSERT_TRUE(AGGGraphics::INSTANCE);
    // Every call gives a paint of its own.
    auto a = graphics.getPaint();
    // getPaint and getPaintStatic each return a new paint, so the two pointers differ, and a new
    // paint starts black.
    auto b = graphics.getPaintStatic();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getColor(), MapGenerator::AGGPaint::BLACK);
}

TEST(AGGGraphics, SvgSuffixIsMatchedExactly)
{
    TestSupport::TempDir dir;
    const std::string svgText = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                "<rect width='8' height='8' fill='#00ff00'/></svg>";
    const std::string lower = dir.file("leaf.svg");
    const std::string upper = dir.file("leaf.SVG");
    ASSERT_TRUE(TestSupport::writeFile(lower, svgText));
    ASSERT_TRUE(TestSupport::writeFile(upper, svgText));
    auto plugins = PluginScope::qtSet();
    AGGGraphics graphics;

    auto properties = std::make_shared<BitmapProperties>();
    properties->src = lower;
    // The exact lower-case ".svg" suffix sets properties->svg and renders the 8 × 8 image at twice
    // its size.
    auto bitmap = graphics.decodeStream(properties, false);
    EXPECT_TRUE(properties->svg);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getWidth(), 16);

    // Upper case goes the PNG and JPEG way and is not marked as SVG.
    auto other = std::make_shared<BitmapProperties>();
    other->src = upper;
    // The result is not checked, only that the upper-case file is not marked as SVG.
    graphics.decodeStream(other, false);
    EXPECT_FALSE(other->svg);

    // A null request and a missing file both give null.
    EXPECT_FALSE(graphics.decodeStream(nullptr, false));
    auto missing = std::make_shared<BitmapProperties>();
    missing->src = dir.file("missing.png");
    EXPECT_FALSE(graphics.decodeStream(missing, false));
}

// Every image the sample theme names decodes at the theme's size: its own size (the theme
// asks for no other) times the map scale factor.
TEST(AGGGraphics, SampleThemeSymbolsAllDecode)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string folder = TestSupport::testDataPath("rendertheme-osmarender/");
    const std::string theme = TestSupport::readFile(folder + "osmarender.xml");
    ASSERT_FALSE(theme.empty());
    std::set<std::string> sources;
    // The capture takes the path after "jar:" and an optional slash; the set removes repeats.
    const std::regex source("src=\"jar:/?([^\"]+)\"");
    for (auto it = std::sregex_iterator(theme.begin(), theme.end(), source); it != std::sregex_iterator(); ++it)
        sources.insert((*it)[1].str());
    // More than 30 distinct sources shows that the pattern really matched the theme.
    ASSERT_GT(sources.size(), 30u);

    auto plugins = PluginScope::qtSet();
    const float previous = MapCore::MapSettings::getScaleFactor();
    for (float factor : {1.0f, 2.0f}) {
        MapCore::MapSettings::setScaleFactor(factor);
        for (const std::string& relative : sources) {
            const std::string path = folder + relative;
            // QImageReader reads only the header size, giving the expected size independently of
            // AGGGraphics.
            const QSize own = QImageReader(QString::fromUtf8(path.c_str())).size();
            ASSERT_TRUE(own.isValid()) << path;
            auto properties = std::make_shared<BitmapProperties>();
            properties->src = path;
            auto bitmap = AGGGraphics::INSTANCE->decodeStream(properties, true);
            ASSERT_TRUE(bitmap) << path;
            // The expected size is own size × factor, truncated as the int cast does.
            EXPECT_EQ(bitmap->getWidth(), static_cast<int>(own.width() * factor)) << path;
            EXPECT_EQ(bitmap->getHeight(), static_cast<int>(own.height() * factor)) << path;
            // Symbols are drawn over the map: something in each is visible.
            bool visible = false;
            for (int i = 0; i < bitmap->getWidth() * bitmap->getHeight() && !visible; ++i)
                visible = bitmap->getPixels()[i * 4 + 3] != 0;
            EXPECT_TRUE(visible) << path;
        }
    }
    MapCore::MapSettings::setScaleFactor(previous);
}

} // namespace
