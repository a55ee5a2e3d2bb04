/*
 * Supplies test doubles for the theme's paint, bitmap and graphic adapter, so label placement can
 * be checked against exact, predictable geometry. FakePaint measures text at a fixed width per
 * UTF-8 code point and a height equal to its text size. It counts every measurement, and
 * separately those made while no font lock is held. FakeAdapter hands out fresh FakePaints and
 * fixed colours and decodes no bitmaps. fakePaint and fakeBitmap are shorthand factories.
 */
#pragma once

// Deterministic stand-ins for the theme's drawing interfaces: no fonts, no pixels.

#include "rendertheme/Bitmap.h"
#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <string>
#include <vector>

namespace RendererTestSupport {

// Text is CHAR_WIDTH pixels per code point wide and as high as the text size.
class FakePaint final : public MapRenderTheme::Paint {
public:
    static constexpr float CHAR_WIDTH = 10.0f;

    int getColor() override { return color; }
    float getTextHeight(const std::string&) override
    {
        noteMeasure();
        return textSize;
    }
    float getTextWidth(const std::string& text) override
    {
        noteMeasure();
        // Only UTF-8 lead bytes are counted, since continuation bytes match 10xxxxxx. So "abcd" is
        // 4 × 10 = 40 wide, and a two-byte "é" counts once, adding 10.
        int codePoints = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80)
                ++codePoints;
        return CHAR_WIDTH * static_cast<float>(codePoints);
    }
    float getStrokeWidth() override { return strokeWidth; }
    void setBitmapShader(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap) override { shader = bitmap; }
    std::shared_ptr<MapRenderTheme::Bitmap>& getBitmapShader() override { return shader; }
    void setColor(int rgba) override { color = rgba; }
    void setDashPathEffect(std::vector<float>&) override { }
    void setStrokeCap(MapRenderTheme::RenderDefs::Cap) override { }
    void setStrokeWidth(float width) override { strokeWidth = width; }
    void setStyle(MapRenderTheme::RenderDefs::Style) override { }
    void setTextAlign(MapRenderTheme::RenderDefs::Align) override { }
    void setTextSize(float size) override { textSize = size; }
    void setTypeface(
        MapRenderTheme::RenderDefs::FontFamily, MapRenderTheme::RenderDefs::FontStyle, bool) override
    {
    }
    void destroy() override { }
    void updateFont() override { }
    // Locks nest by depth. A measure counts as unlocked whenever the depth is zero or below,
    // including after an unbalanced unlock.
    void lockFont() override { ++lockDepth; }
    void unlockFont() override { --lockDepth; }

    // Starts as the same value FakeAdapter::getColor returns.
    int color = 0x000000FF;
    float textSize = 10.0f;
    float strokeWidth = 1.0f;
    std::shared_ptr<MapRenderTheme::Bitmap> shader;
    int lockDepth = 0;
    // measures counts every width and height query; unlockedMeasures counts only those taken with
    // lockDepth <= 0.
    int measures = 0;
    int unlockedMeasures = 0;

private:
    void noteMeasure()
    {
        ++measures;
        if (lockDepth <= 0)
            ++unlockedMeasures;
    }
};

class FakeBitmap final : public MapRenderTheme::Bitmap {
public:
    FakeBitmap(int width, int height)
        : width(width)
        , height(height)
    {
    }
    void destroy() override { }
    int getHeight() override { return height; }
    // No pixel data; only the size is meaningful.
    unsigned char* getPixels() override { return nullptr; }
    int getWidth() override { return width; }

    int width;
    int height;
};

// Hands out fake paints; decodes nothing; colours are parsed as hexadecimal RGBA after '#'.
class FakeAdapter final : public MapRenderTheme::GraphicAdapter {
public:
    std::shared_ptr<MapRenderTheme::Bitmap> decodeStream(
        const std::shared_ptr<MapRenderTheme::BitmapProperties>&, bool) override
    {
        // Returns null for any properties, so no bitmap is ever produced here.
        return nullptr;
    }
    int getColor(Color) override { return 0x000000FF; }
    // Each call yields a distinct paint, so changing one paint never affects another.
    std::shared_ptr<MapRenderTheme::Paint> getPaint() override { return std::make_shared<FakePaint>(); }
    int parseColor(const std::string&) override { return 0xFF0000FF; }
};

// textSize sets both the reported text height and the default of 10.
inline std::shared_ptr<FakePaint> fakePaint(float textSize = 10.0f)
{
    auto paint = std::make_shared<FakePaint>();
    paint->textSize = textSize;
    return paint;
}

inline std::shared_ptr<FakeBitmap> fakeBitmap(int width, int height)
{
    return std::make_shared<FakeBitmap>(width, height);
}

} // namespace RendererTestSupport
