#pragma once

#include "graphics/AGGMutex.h"
#include "graphics/Agg2D.h"
#include "graphics/FontProviderInterface.h"
#include "rendertheme/Paint.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace MapGenerator {

// A theme paint: a drawing context of its own that carries the paint's colour, stroke,
// dash, text and font settings. Drawing code attaches the context to a bitmap with
// setCanvasShader and draws through m_agg2d, passing m_style to drawPath.
// Text measuring and drawing run under m_fontMutex, which the callers take.
class AGGPaint : public MapRenderTheme::Paint {
public:
    AGGPaint();
    ~AGGPaint() override;
    AGGPaint(const AGGPaint&) = delete;
    AGGPaint& operator=(const AGGPaint&) = delete;

    int getColor() override { return m_color; }
    // The current text size; the text is not examined.
    float getTextHeight(const std::string& text) override;
    // Re-applies this paint's own text size first: faces are shared by every context.
    float getTextWidth(const std::string& text) override;
    float getStrokeWidth() override { return m_strokeWidth; }
    void setBitmapShader(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap) override;
    std::shared_ptr<MapRenderTheme::Bitmap>& getBitmapShader() override { return m_bitmapShader; }
    // RGBA, red in the high byte: both the line and the fill colour of the context.
    void setColor(int rgba) override;
    // Pairs of dash and gap lengths; an empty or odd-length list turns dashing off.
    void setDashPathEffect(std::vector<float>& intervals) override;
    void setStrokeCap(MapRenderTheme::RenderDefs::Cap cap) override;
    void setStrokeWidth(float width) override;
    void setStyle(MapRenderTheme::RenderDefs::Style style) override;
    void setTextAlign(MapRenderTheme::RenderDefs::Align align) override;
    void setTextSize(float size) override;
    void setTypeface(MapRenderTheme::RenderDefs::FontFamily family, MapRenderTheme::RenderDefs::FontStyle style,
                     bool noUnicodeFont) override;
    // Nothing to release early: the destructor does it.
    void destroy() override {}
    void updateFont() override;
    void lockFont() override;
    void unlockFont() override;

    // Line and fill colour of the context only; the stored colour stays.
    void setColor(int r, int g, int b, int a);
    // Whether the context can draw on the bitmap: pixels of a positive size, 4 bytes each,
    // the one layout the context writes.
    static bool isCanvas(MapRenderTheme::Bitmap& bitmap);
    // Attaches the context to the bitmap and clips to it; null keeps the last attachment.
    // A bitmap that is no canvas is refused: the context is detached and draws nothing
    // until the next attachment. True when attached.
    bool setCanvasShader(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap);

    Agg2D m_agg2d;
    // The draw-path flag for this paint's paths: 0 fill, 1 stroke, 2 both.
    int m_style = Agg2D::StrokeOnly;
    int m_instanceNumber = 0;
    float m_strokeWidth = 0;
    std::shared_ptr<MapRenderTheme::Bitmap> m_canvas;
    std::shared_ptr<MapRenderTheme::Bitmap> m_bitmapShader;
    int m_color = BLACK;
    std::string m_fontPath;
    bool m_bold = false;
    bool m_italic = false;
    float m_textSize = 0;

    static const int WHITE;
    static const int BLACK;
    // Paints are created on several threads (theme loading, the scale bar); the counter is
    // atomic so that numbering them is not a data race.
    static std::atomic<int> s_instanceCount;
    static std::shared_ptr<FontProviderInterface> m_fontProvider;
    static AGGMutex m_fontMutex;
};

} // namespace MapGenerator
