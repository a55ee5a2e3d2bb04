#include "ThemeFakes.h"

#include "core/MapSettings.h"
#include "rendertheme/RenderDefs.h"
#include "rendertheme/TextKey.h"
#include "rendertheme/XmlUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MapRenderTheme;
using namespace ThemeFakes;
using MapCore::Tag;


TEST(RenderDefs, NameTablesLookUpUpperCasedValuesAndFillOnce)
{
    RenderDefs::initMaps();
    const size_t sizes[] = { RenderDefs::FontFamilyMap.size(), RenderDefs::FontStyleMap.size(),
                             RenderDefs::StyleMap.size(),      RenderDefs::AlignMap.size(),
                             RenderDefs::CapMap.size(),        RenderDefs::PositionMap.size(),
                             RenderDefs::ScalingMap.size() };
    EXPECT_EQ(sizes[0], 5u);
    EXPECT_EQ(sizes[6], 4u);
    RenderDefs::initMaps();
    EXPECT_EQ(RenderDefs::FontFamilyMap.size(), sizes[0]);
    EXPECT_EQ(RenderDefs::CapMap.size(), sizes[4]);

    for (const char* text : { "square", "Square", "sQuArE", "SQUARE" }) {
        RenderDefs::Cap cap = RenderDefs::Cap::ROUND;
        EXPECT_TRUE(RenderDefs::lookup(RenderDefs::CapMap, text, cap)) << text;
        EXPECT_EQ(static_cast<int>(cap), 2) << text;
    }
    RenderDefs::FontFamily family = RenderDefs::FontFamily::DEFAULT;
    EXPECT_TRUE(RenderDefs::lookup(RenderDefs::FontFamilyMap, "sans_serif", family));
    EXPECT_EQ(static_cast<int>(family), 3);

    // A miss keeps the default; non-ASCII bytes are not folded.
    RenderDefs::Scaling scaling = RenderDefs::Scaling::SIZE;
    EXPECT_FALSE(RenderDefs::lookup(RenderDefs::ScalingMap, "tilïng", scaling));
    EXPECT_FALSE(RenderDefs::lookup(RenderDefs::ScalingMap, "", scaling));
    EXPECT_EQ(scaling, RenderDefs::Scaling::SIZE);
    EXPECT_EQ(RenderDefs::toUpperAscii("stra\xc3\x9f" "e"), "STRA\xc3\x9f" "E");
}

TEST(TextKey, SharedInstancesAndFirstValue)
{
    auto name = TextKey::getInstance("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name.get(), TextKey::getInstance("name").get());
    EXPECT_EQ(TextKey::getInstance("ref")->key, "ref");
    EXPECT_EQ(TextKey::getInstance("addr:housenumber").get(), TextKey::TEXT_KEY_HOUSENUMBER.get());
    EXPECT_EQ(TextKey::getInstance("ele").get(), TextKey::TEXT_KEY_ELEVATION.get());
    EXPECT_FALSE(TextKey::getInstance("Name"));
    EXPECT_FALSE(TextKey::getInstance(""));

    std::vector<Tag> tags { Tag("highway", "primary"), Tag("name", "A"), Tag("name", "B") };
    EXPECT_EQ(name->getValue(tags), "A");
    std::vector<Tag> none { Tag("highway", "primary") };
    EXPECT_EQ(name->getValue(none), "");
    std::vector<Tag> empty;
    EXPECT_EQ(name->getValue(empty), "");
}

TEST(Bitmap, BaseCopiesPropertiesAndReportsFourBytesPerPixel)
{
    BitmapProperties properties;
    properties.src = "a.png";
    properties.scaleIconSize = { 1.0f, 2.0f };
    properties.scale = 3.0f;
    properties.width = 4.0f;
    properties.height = 5.0f;
    properties.svg = true;
    properties.scaling = RenderDefs::Scaling::PERCENT;
    FakeBitmap bitmap { BitmapProperties() };
    EXPECT_EQ(bitmap.getBitmapProperties().scale, 1.0f);
    bitmap.setBitmapProperties(properties);
    const BitmapProperties& copy = bitmap.getBitmapProperties();
    EXPECT_EQ(copy.src, "a.png");
    EXPECT_EQ(copy.scaleIconSize, properties.scaleIconSize);
    EXPECT_EQ(copy.scale, 3.0f);
    EXPECT_EQ(copy.width, 4.0f);
    EXPECT_EQ(copy.height, 5.0f);
    EXPECT_TRUE(copy.svg);
    EXPECT_EQ(copy.scaling, RenderDefs::Scaling::PERCENT);
    bitmap.setBitmapProperties(bitmap.getBitmapProperties());
    EXPECT_EQ(bitmap.getBitmapProperties().src, "a.png");
    EXPECT_EQ(bitmap.getBytesPerPixel(), 4);
}

TEST(XmlUtils, NumberParsers)
{
    SettingsScope settings(1.0f, 2.0f);
    struct Case {
        const char* text;
        float asFloat;
        int asInteger;
    };
    const Case cases[] = {
        { "1.5", 1.5f, 1 },          { "1.5dp", 3.0f, 2 },      { "1.5DP", 1.5f, 1 },
        { "dp", 0.0f, 0 },           { "", 0.0f, 0 },           { "p", 0.0f, 0 },
        { "  -2.25x", -2.25f, -2 },  { "7dp", 14.0f, 14 },      { "abc", 0.0f, 0 },
        { "16777217", 16777216.0f, 16777216 }, { "99999999999999", 1e14f, 2147483520 },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(XmlUtils::parseFloat("x", c.text), c.asFloat) << c.text;
        EXPECT_EQ(XmlUtils::parseInteger("x", c.text), c.asInteger) << c.text;
    }
    EXPECT_EQ(XmlUtils::parseNonNegativeFloat("x", "-3"), 1.0f);
    EXPECT_EQ(XmlUtils::parseNonNegativeFloat("x", "0"), 0.0f);
    EXPECT_EQ(XmlUtils::parseNonNegativeInteger("x", "-3"), 1);
    EXPECT_EQ(XmlUtils::parseNonNegativeInteger("x", "12"), 12);
}

TEST(XmlUtils, BooleansAndFloatLists)
{
    struct Case {
        const char* text;
        bool value;
    };
    for (const Case& c : { Case { "true", true }, Case { "TRUE", true }, Case { "tRuE", true },
                           Case { "false", false }, Case { "False", false }, Case { "2", true },
                           Case { "0", false }, Case { "yes", false }, Case { "", false } })
        EXPECT_EQ(XmlUtils::parseBoolean("x", c.text), c.value) << c.text;

    struct ListCase {
        const char* text;
        std::vector<float> values;
    };
    for (const ListCase& c : { ListCase { "2,3", { 3.0f, 4.5f } }, ListCase { "", { 0.0f } },
                               ListCase { "2,,3", { 3.0f, 0.0f, 4.5f } }, ListCase { "2,", { 3.0f, 0.0f } },
                               ListCase { ",2", { 0.0f, 3.0f } } }) {
        std::vector<float> out { 9.0f };
        EXPECT_TRUE(XmlUtils::parseFloatArray("x", c.text, out, 1.5f));
        std::vector<float> expected { 9.0f };
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(out, expected) << c.text;
    }
}

TEST(XmlUtils, NumbersIgnoreTheProcessLocale)
{
    TestSupport::LocaleScope decimalComma(TestSupport::DECIMAL_COMMA_LOCALE);
    TESSALINE_REQUIRE_LOCALE(decimalComma);
    const float value = XmlUtils::parseFloat("x", "0.25");
    std::vector<float> list;
    XmlUtils::parseFloatArray("x", "1.5,2.5", list, 1.0f);
    const float nonNegative = XmlUtils::parseNonNegativeFloat("x", "12.75");

    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(list, (std::vector<float> { 1.5f, 2.5f }));
    EXPECT_EQ(nonNegative, 12.75f);
}

TEST(XmlUtils, SplitByDelimiter)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    for (const Case& c : { Case { "", {} }, Case { "a", { "a" } }, Case { "a|b", { "a", "b" } },
                           Case { "a||b", { "a", "", "b" } }, Case { "|a", { "", "a" } }, Case { "a|", { "a" } },
                           Case { "|", { "" } } }) {
        std::vector<std::string> pieces;
        splitByDelimiter(c.text, '|', pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(XmlUtils, SourcesResolveAgainstThePrefixOrTheEmbeddedResources)
{
    struct Case {
        const char* src;
        const char* path;
    };
    for (const Case& c : { Case { "file:x.png", "/t/x.png" }, Case { "file:/x.png", "/t/x.png" },
                           Case { "x.png", "/t/x.png" }, Case { "jar:symbols/x.png", ":/symbols/x.png" },
                           Case { "jar:/symbols/x.png", ":/symbols/x.png" },
                           Case { "qrc:symbols/x.png", ":/symbols/x.png" },
                           Case { "qrc:/symbols/x.png", ":/symbols/x.png" } })
        EXPECT_EQ(XmlUtils::resolveSource("/t/", c.src), c.path) << c.src;

    FakeGraphicAdapter adapter;
    auto properties = std::make_shared<BitmapProperties>();
    properties->src = "file:/dot.png";
    auto bitmap = XmlUtils::createBitmap(adapter, "/t/", properties);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(properties->src, "/t/dot.png"); // resolved in place
    EXPECT_EQ(adapter.decodedSources, (std::vector<std::string> { "/t/dot.png" }));
    EXPECT_EQ(adapter.scaleFlags.at(0), MapCore::MapSettings::getInstance()->scaleThemeBitmaps);

    EXPECT_FALSE(XmlUtils::createBitmap(adapter, "/t/", nullptr));
    EXPECT_FALSE(XmlUtils::createBitmap(adapter, "/t/", std::make_shared<BitmapProperties>()));
    EXPECT_EQ(adapter.decodedSources.size(), 1u);
}

TEST(XmlUtils, SymbolSizesAreBounded)
{
    FakeGraphicAdapter adapter;
    struct Case {
        float width, height, scale;
        RenderDefs::Scaling scaling;
        bool decoded;
        float expectWidth, expectHeight, expectScale;
    };
    const float huge = 1e30f;
    const Case cases[] = {
        { -3, -4, -1, RenderDefs::Scaling::DEFAULT, true, 0, 0, 0 },
        { huge, huge, huge, RenderDefs::Scaling::DEFAULT, true, XmlUtils::MAX_SYMBOL_SIZE,
          XmlUtils::MAX_SYMBOL_SIZE, XmlUtils::MAX_SYMBOL_SCALE },
        { NAN, 10, NAN, RenderDefs::Scaling::DEFAULT, true, 0, 10, 1 },
        { 0, 10, 1, RenderDefs::Scaling::SIZE, false, 0, 10, 1 },
        { -5, 10, 1, RenderDefs::Scaling::PERCENT, false, 0, 10, 1 },
        { 20, 10, 1, RenderDefs::Scaling::SIZE, true, 20, 10, 1 },
    };
    for (const Case& c : cases) {
        auto properties = std::make_shared<BitmapProperties>();
        properties->src = "a.png";
        properties->width = c.width;
        properties->height = c.height;
        properties->scale = c.scale;
        properties->scaling = c.scaling;
        const auto bitmap = XmlUtils::createBitmap(adapter, "", properties);
        EXPECT_EQ(static_cast<bool>(bitmap), c.decoded) << c.width;
        EXPECT_EQ(properties->width, c.expectWidth);
        EXPECT_EQ(properties->height, c.expectHeight);
        EXPECT_EQ(properties->scale, c.expectScale);
    }
}
