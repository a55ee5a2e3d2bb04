#pragma once

// Drawing classes that draw nothing: a render theme loads against them and its builders
// run without the graphics backend, fonts or image files. Every reader returns zero.

#include "rendertheme/Bitmap.h"
#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

// A bitmap of no pixels; its properties stay at their defaults until someone sets them.
class DummyBitmap : public Bitmap {
public:
    void destroy() override { }
    int getHeight() override { return 0; }
    unsigned char* getPixels() override { return nullptr; }
    int getWidth() override { return 0; }
};

// A paint that keeps only its bitmap shader.
class DummyPaint : public Paint {
public:
    int getColor() override { return 0; }
    float getTextHeight(const std::string&) override { return 0; }
    float getTextWidth(const std::string&) override { return 0; }
    float getStrokeWidth() override { return 0; }
    void setBitmapShader(const std::shared_ptr<Bitmap>& bitmap) override { m_bitmapShader = bitmap; }
    std::shared_ptr<Bitmap>& getBitmapShader() override { return m_bitmapShader; }
    void setColor(int) override { }
    void setDashPathEffect(std::vector<float>&) override { }
    void setStrokeCap(RenderDefs::Cap) override { }
    void setStrokeWidth(float) override { }
    void setStyle(RenderDefs::Style) override { }
    void setTextAlign(RenderDefs::Align) override { }
    void setTextSize(float) override { }
    void setTypeface(RenderDefs::FontFamily, RenderDefs::FontStyle, bool) override { }
    void destroy() override { }
    void updateFont() override { }
    void lockFont() override { }
    void unlockFont() override { }

private:
    std::shared_ptr<Bitmap> m_bitmapShader;
};

// Hands out a new dummy bitmap for every image a theme asks for, without reading it, and
// a new dummy paint for every paint; every colour is 0.
class DummyGraphicAdapter : public GraphicAdapter {
public:
    std::shared_ptr<Bitmap> decodeStream(const std::shared_ptr<BitmapProperties>&, bool) override
    {
        return std::make_shared<DummyBitmap>();
    }
    int getColor(Color) override { return 0; }
    std::shared_ptr<Paint> getPaint() override { return std::make_shared<DummyPaint>(); }
    int parseColor(const std::string&) override { return 0; }
};

} // namespace MapRenderTheme
