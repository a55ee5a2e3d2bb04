#pragma once

#include "rendertheme/Bitmap.h"
#include "rendertheme/RenderDefs.h"

#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

// A paint that a theme configures. Colours are RGBA integers, red in the high byte.
// The theme calls only the setters, setBitmapShader and destroy; the readers and the font
// lock belong to the tile renderer.
class Paint {
public:
    virtual ~Paint() = default;

    virtual int getColor() = 0;
    // Height and width in pixels of UTF-8 text in the current font and size.
    virtual float getTextHeight(const std::string& text) = 0;
    virtual float getTextWidth(const std::string& text) = 0;
    virtual float getStrokeWidth() = 0;
    // A pattern drawn instead of the plain colour.
    virtual void setBitmapShader(const std::shared_ptr<Bitmap>& bitmap) = 0;
    // The paint's own pointer, null when it holds no pattern.
    virtual std::shared_ptr<Bitmap>& getBitmapShader() = 0;
    virtual void setColor(int rgba) = 0;
    // Alternating dash and gap lengths in pixels.
    virtual void setDashPathEffect(std::vector<float>& intervals) = 0;
    virtual void setStrokeCap(RenderDefs::Cap cap) = 0;
    virtual void setStrokeWidth(float width) = 0;
    virtual void setStyle(RenderDefs::Style style) = 0;
    virtual void setTextAlign(RenderDefs::Align align) = 0;
    virtual void setTextSize(float size) = 0;
    // The flag, when set, keeps the paint off the Unicode font; theme instructions pass false.
    virtual void setTypeface(RenderDefs::FontFamily family, RenderDefs::FontStyle style, bool noUnicodeFont) = 0;
    virtual void destroy() = 0;
    virtual void updateFont() = 0;
    // The process-wide font mutex under which all text measuring and drawing runs.
    virtual void lockFont() = 0;
    virtual void unlockFont() = 0;
};

} // namespace MapRenderTheme
