/*
 * Builds each theme instruction (line, area, circle, symbol, line symbol, caption, path text) from
 * attribute lists through a fake graphic adapter. It then checks the parsed values and the fake
 * paints and bitmaps they configure. While a SettingsScope with a first factor of 2 is active, the
 * lengths, widths, gaps, offsets and font sizes read from attributes come out doubled. Rendering
 * goes to a RecordingCallback, whose call strings show which render calls an instruction answers
 * and with what level, radius or text. Calls made after destroy show that they still run.
 */
#include "ThemeFakes.h"

#include "rendertheme/ShapeInstructions.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <gtest/gtest.h>

using namespace MapRenderTheme;
using namespace ThemeFakes;
using MapCore::Tag;
using Calls = std::vector<std::string>;

namespace {

// Colours are RGBA with alpha in the low byte, so this is opaque black, the colour the builders
// default to; TRANSPARENT_COLOR has alpha zero.
const int BLACK = 0x000000FF;
const int TRANSPARENT_COLOR = 0;

} // namespace

TEST(ShapeInstructions, LineReadsItsAttributesAndScalesFromTheLoadedWidth)
{
    FakeGraphicAdapter adapter;
    {
        SettingsScope scale(2.0f, 1.0f);
        auto line = LineBuilder(adapter, "line",
                                { { "stroke-dasharray", "4,2" }, { "stroke-linecap", "Butt" },
                                  { "stroke", "#ff0000" }, { "stroke-width", "1.5" } },
                                3, "/p/")
                        .build();
        FakePaint* paint = fake(line->paint);
        // Under the first factor of 2, the dashes 4,2 become 8,4 and the width 1.5 becomes 3.
        EXPECT_EQ(paint->dashes, (std::vector<float> { 8.0f, 4.0f }));
        EXPECT_EQ(paint->cap, RenderDefs::Cap::BUTT);
        // "#ff0000" gains full alpha in the low byte: 0xFF0000FF.
        EXPECT_EQ(paint->color, static_cast<int>(0xFF0000FF));
        EXPECT_EQ(paint->style, RenderDefs::Style::STROKE);
        EXPECT_EQ(line->strokeWidth, 3.0f);
        EXPECT_EQ(line->level, 3);
    }
    auto line = LineBuilder(adapter, "line", { { "stroke-width", "2" }, { "stroke-linecap", "bevel" } }, 0, "")
                    .build();
    FakePaint* paint = fake(line->paint);
    EXPECT_EQ(paint->cap, RenderDefs::Cap::ROUND); // an unknown cap keeps the default
    EXPECT_EQ(paint->color, BLACK);
    // Each call starts again from the loaded width 2, so 2 × 3 = 6 both times.
    line->scaleStrokeWidth(3.0f);
    line->scaleStrokeWidth(3.0f);
    EXPECT_EQ(paint->strokeWidth, 6.0f); // derived from the loaded width, never accumulated
    EXPECT_FALSE(paint->shaderSet);

    RecordingCallback callback;
    std::vector<Tag> tags;
    line->renderNode(callback, tags);
    line->renderWay(callback, tags);
    // Of the two render calls, only one records anything: a line with the level 0 given to the
    // builder.
    EXPECT_EQ(callback.calls, Calls { "line L0" });
    EXPECT_EQ(callback.paints.at(0), line->paint);
}

TEST(ShapeInstructions, AreaDefaultsPatternAndDestroy)
{
    FakeGraphicAdapter adapter;
    auto area = AreaBuilder(adapter, "area", {}, 1, "/p/").build();
    EXPECT_EQ(fake(area->fill)->color, BLACK);
    EXPECT_EQ(fake(area->fill)->style, RenderDefs::Style::FILL);
    EXPECT_EQ(fake(area->stroke)->color, TRANSPARENT_COLOR);
    EXPECT_EQ(fake(area->stroke)->style, RenderDefs::Style::STROKE);
    EXPECT_EQ(fake(area->stroke)->cap, RenderDefs::Cap::ROUND);
    area->scaleStrokeWidth(2.0f);
    EXPECT_EQ(fake(area->stroke)->strokeWidth, 2.0f);
    EXPECT_TRUE(adapter.decodedSources.empty());

    auto patterned = AreaBuilder(adapter, "area",
                                 { { "src", "file:marsh.png" }, { "w", "-3" }, { "symbol-scaling", "size" },
                                   { "h", "12" } },
                                 2, "/p/")
                         .build();
    // A negative size asks for nothing to draw: nothing is decoded, the plain colour stays.
    EXPECT_TRUE(adapter.decodedSources.empty());
    // A symbol turns a negative size into 1, but an area with a negative pattern width is left
    // with an empty shader.
    EXPECT_TRUE(fake(patterned->fill)->shaderSet);
    EXPECT_FALSE(fake(patterned->fill)->shader);

    auto pattern = AreaBuilder(adapter, "area", { { "src", "jar:patterns/marsh.png" }, { "fill", "#00ff00" } }, 3, "/p/")
                       .build();
    ASSERT_TRUE(fake(pattern->fill)->shader);
    // The jar: prefix becomes the Qt resource prefix ":/"; the symbol test shows that "jar:/" does
    // not double the slash.
    EXPECT_EQ(fake(pattern->fill)->shader->getBitmapProperties().src, ":/patterns/marsh.png");

    // The paint pointer is copied first so the fake can still be checked after destroy.
    auto fillPaint = area->fill;
    area->destroy();
    EXPECT_TRUE(fake(fillPaint)->destroyed);
    RecordingCallback callback;
    std::vector<Tag> tags;
    area->renderWay(callback, tags);
    // After destroy, renderWay still reports the area, with both fill and stroke paints null.
    ASSERT_EQ(callback.paints.size(), 2u);
    EXPECT_FALSE(callback.paints[0]);
    EXPECT_FALSE(callback.paints[1]);
    area->scaleStrokeWidth(2.0f); // nothing left to scale, nothing breaks
}

TEST(ShapeInstructions, CircleRadiusFollowsTheZoomOnlyWhenAsked)
{
    FakeGraphicAdapter adapter;
    RecordingCallback callback;
    std::vector<Tag> tags;

    // r and radius are read alike. This stroke width of 2 is applied at build time without waiting
    // for scaleStrokeWidth.
    auto fixed = CircleBuilder(adapter, "circle", { { "r", "5" }, { "stroke-width", "2" } }, 4).build();
    EXPECT_EQ(fake(fixed->stroke)->strokeWidth, 2.0f); // set at once
    fixed->scaleStrokeWidth(3.0f);
    fixed->renderNode(callback, tags);
    fixed->renderWay(callback, tags);

    auto scaled = CircleBuilder(adapter, "circle", { { "radius", "5" }, { "scale-radius", "TRUE" } }, 5).build();
    scaled->scaleStrokeWidth(1.5f);
    scaled->renderNode(callback, tags);
    EXPECT_EQ(fake(scaled->stroke)->strokeWidth, 1.5f);
    // Only renderNode records a circle. The fixed one keeps radius 5 after scaling by 3, while
    // scale-radius "TRUE" makes the other 5 × 1.5 = 7.5.
    EXPECT_EQ(callback.calls, (Calls { "circle L4 r5.000000", "circle L5 r7.500000" }));
    EXPECT_EQ(fake(fixed->fill)->color, TRANSPARENT_COLOR);
}

TEST(SymbolInstructions, SizesFlagsAndSources)
{
    FakeGraphicAdapter adapter;
    auto symbol = SymbolBuilder(adapter, "symbol",
                                { { "src", "jar:/symbols/cafe.png" }, { "w", "10" }, { "symbol-width", "20" },
                                  { "h", "-3" }, { "scale", "-2" }, { "priority", "5" }, { "force-draw", "true" },
                                  { "scale-icon-size", "1,2" } },
                                "/p/")
                      .build();
    // The width comes from symbol-width (20) even though w (10) is also given.
    EXPECT_EQ(symbol->bitmapProperties->width, 20.0f);
    // A negative h and a negative scale both come out as 1.
    EXPECT_EQ(symbol->bitmapProperties->height, 1.0f);
    EXPECT_EQ(symbol->bitmapProperties->scale, 1.0f);
    EXPECT_EQ(symbol->bitmapProperties->scaleIconSize, (std::vector<float> { 1.0f, 2.0f }));
    EXPECT_EQ(symbol->priority, 5);
    EXPECT_TRUE(symbol->forceDraw);
    ASSERT_TRUE(symbol->bitmap);
    EXPECT_EQ(symbol->bitmapProperties->src, ":/symbols/cafe.png");

    auto huge = SymbolBuilder(adapter, "symbol", { { "src", "a.png" }, { "w", "100000000" }, { "scale", "1e9" } }, "")
                    .build();
    // Out-of-range sizes are clamped to the XmlUtils limits.
    EXPECT_EQ(huge->bitmapProperties->width, XmlUtils::MAX_SYMBOL_SIZE);
    EXPECT_EQ(huge->bitmapProperties->scale, XmlUtils::MAX_SYMBOL_SCALE);

    auto bare = SymbolBuilder(adapter, "symbol", {}, "/p/").build();
    EXPECT_FALSE(bare->bitmap);
    EXPECT_EQ(bare->priority, -1);
    RecordingCallback callback;
    std::vector<Tag> tags;
    bare->renderNode(callback, tags);
    bare->renderWay(callback, tags);
    // A symbol answers both calls, recording "symbol" for a node and "areaSymbol" for a way.
    EXPECT_EQ(callback.calls, (Calls { "symbol ", "areaSymbol " }));

    // The bitmap pointer is copied first because destroy clears the field through which the fake
    // would be reached.
    auto bitmap = symbol->bitmap;
    symbol->destroy();
    EXPECT_FALSE(symbol->bitmap);
    EXPECT_TRUE(static_cast<FakeBitmap*>(bitmap.get())->destroyed);
}

TEST(SymbolInstructions, LineSymbolFlags)
{
    FakeGraphicAdapter adapter;
    SettingsScope scale(2.0f, 1.0f);
    struct Case {
        const char* alignCenter;
        const char* repeat;
        bool expectAlign, expectRepeat;
    };
    // Traced: align-center is true only for "TRUE", not for "1" or "yes". Repeat takes "1" and
    // "True" as true and "0" as false.
    for (const Case& c : { Case { "TRUE", "1", true, true }, Case { "1", "0", false, false },
                           Case { "yes", "True", false, true } }) {
        auto symbol = LineSymbolBuilder(adapter, "lineSymbol",
                                        { { "align-center", c.alignCenter }, { "repeat", c.repeat },
                                          { "repeat-gap", "3" }, { "w", "-3" } },
                                        "")
                          .build();
        EXPECT_EQ(symbol->alignCenter, c.expectAlign) << c.alignCenter;
        EXPECT_EQ(symbol->repeat, c.expectRepeat) << c.repeat;
        // The gap 3 doubles to 6 under the scope, and w -3 becomes 1.
        EXPECT_EQ(symbol->repeatGap, 6.0f);
        EXPECT_EQ(symbol->bitmapProperties->width, 1.0f);
        RecordingCallback callback;
        std::vector<Tag> tags;
        symbol->renderNode(callback, tags);
        symbol->renderWay(callback, tags);
        // Of the two calls, only one records anything: "lineSymbol".
        EXPECT_EQ(callback.calls, Calls { "lineSymbol " });
    }
}

TEST(TextInstructions, CaptionTextSizesAndBackground)
{
    FakeGraphicAdapter adapter;
    SettingsScope scale(2.0f, 1.0f);
    auto caption = CaptionBuilder(adapter, "caption",
                                  { { "k", "name" }, { "dy", "-10" }, { "font-size", "12" },
                                    { "font-family", "serif" }, { "font-style", "Bold_Italic" },
                                    { "bg-rect-stroke-width", "2" }, { "bg-rect-fill", "#ff0000" },
                                    { "priority", "7" } })
                       .build();
    // Under the first factor, -10 becomes -20 and 12 becomes 24.
    EXPECT_EQ(caption->dy, -20.0f);
    EXPECT_EQ(caption->fontSize, 24.0f);
    EXPECT_EQ(caption->priority, 7);
    // A bg-rect stroke width alone makes no stroke paint; only the fill colour was given, so only
    // bgRectFill exists.
    EXPECT_FALSE(caption->bgRectStroke);
    ASSERT_TRUE(caption->bgRectFill);
    EXPECT_EQ(fake(caption->bgRectFill)->color, static_cast<int>(0xFF0000FF));
    // Fill and halo paints are set up alike, and "Bold_Italic" is read regardless of case.
    for (FakePaint* paint : { fake(caption->fill), fake(caption->stroke) }) {
        EXPECT_EQ(paint->align, RenderDefs::Align::LEFT);
        EXPECT_TRUE(paint->typefaceSet);
        EXPECT_FALSE(paint->keepOffUnicode);
        EXPECT_EQ(paint->family, RenderDefs::FontFamily::SERIF);
        EXPECT_EQ(paint->fontStyle, RenderDefs::FontStyle::BOLD_ITALIC);
    }
    caption->scaleTextSize(1.5f);
    // The loaded size is multiplied on both paints: 24 × 1.5 = 36.
    EXPECT_EQ(fake(caption->fill)->textSize, 36.0f);
    EXPECT_EQ(fake(caption->stroke)->textSize, 36.0f);

    auto plain = CaptionBuilder(adapter, "caption", {}).build();
    // With no font-size the size is 10, even under the same scope that read 12 as 24.
    EXPECT_EQ(plain->fontSize, 10.0f);
    EXPECT_FALSE(plain->bgRectFill);
    EXPECT_FALSE(plain->bgRectStroke);
    EXPECT_EQ(fake(plain->fill)->fontStyle, RenderDefs::FontStyle::NORMAL);

    auto path = PathTextBuilder(adapter, "pathText", { { "dx", "3" }, { "dy", "-10" }, { "k", "ref" } }).build();
    EXPECT_EQ(path->dx, 6.0f);
    EXPECT_EQ(path->dy, -20.0f);
    // Path text centres its paints, where captions align left.
    EXPECT_EQ(fake(path->fill)->align, RenderDefs::Align::CENTER);
    EXPECT_EQ(fake(path->stroke)->align, RenderDefs::Align::CENTER);

    caption->destroy();
    // destroy drops the fill paint and the text key, and the later scaleTextSize runs with them
    // gone.
    EXPECT_FALSE(caption->fill);
    EXPECT_FALSE(caption->textKey);
    caption->scaleTextSize(2.0f);
}

TEST(TextInstructions, TextComesFromTheKeyAndIsUpperCasedAsAscii)
{
    FakeGraphicAdapter adapter;
    struct Case {
        const char* name;
        AttributeList attributes;
        std::vector<Tag> tags;
        Calls expected;
    };
    // With two name tags, only the first value is used.
    const std::vector<Tag> wien { Tag("name", "Wien"), Tag("name", "Vienna") };
    // Traced: upper-case accepts "true" and "1" and changes only ASCII letters, leaving multi-byte
    // characters as they are. A missing tag, an empty value, a key not taken as a text key, or no
    // k at all produces no call.
    const Case cases[] = {
        { "first name", { { "k", "name" } }, wien, { "caption Wien", "areaCaption Wien", "pathText Wien" } },
        { "upper-cased", { { "k", "name" }, { "upper-case", "true" } }, wien,
          { "caption WIEN", "areaCaption WIEN", "pathText WIEN" } },
        { "non-ASCII stays", { { "k", "name" }, { "upper-case", "1" } }, { Tag("name", "Stra\xc3\x9f" "e") },
          { "caption STRA\xc3\x9f" "E", "areaCaption STRA\xc3\x9f" "E", "pathText STRA\xc3\x9f" "E" } },
        { "missing tag", { { "k", "ref" } }, wien, {} },
        { "empty value", { { "k", "ref" } }, { Tag("ref", "") }, {} },
        { "not a text key", { { "k", "highway" } }, { Tag("highway", "x") }, {} },
        { "no key", {}, wien, {} },
    };
    for (const Case& c : cases) {
        auto caption = CaptionBuilder(adapter, "caption", c.attributes).build();
        auto path = PathTextBuilder(adapter, "pathText", c.attributes).build();
        RecordingCallback callback;
        std::vector<Tag> tags = c.tags;
        caption->renderNode(callback, tags);
        caption->renderWay(callback, tags);
        path->renderNode(callback, tags);
        // The four render calls give at most three records: caption, areaCaption and one pathText.
        // scaleStrokeWidth on path text adds no record.
        path->renderWay(callback, tags);
        path->scaleStrokeWidth(2.0f);
        EXPECT_EQ(callback.calls, c.expected) << c.name;
    }
}
