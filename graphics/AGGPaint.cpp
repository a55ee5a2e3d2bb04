#include "graphics/AGGPaint.h"

#include "core/MapSettings.h"
#include "core/StringHelpers.h"

#include <climits>
#include <cstdint>

using MapRenderTheme::RenderDefs;

namespace MapGenerator {

const int AGGPaint::WHITE = static_cast<int>(0xFFFFFFFFu);
const int AGGPaint::BLACK = 0x000000FF;
std::atomic<int> AGGPaint::s_instanceCount{0};
std::shared_ptr<FontProviderInterface> AGGPaint::m_fontProvider;
AGGMutex AGGPaint::m_fontMutex;

AGGPaint::AGGPaint()
{
    // Initialising now, rather than at the first attach, makes every later attach only
    // rebind the pixels: what the theme sets on the paint survives tile after tile.
    const unsigned tileSize = static_cast<unsigned>(MapCore::MapSettings::getTileSizeScaled());
    m_agg2d.initialize(tileSize, tileSize);
    m_color = BLACK;
    m_strokeWidth = 0;
    m_agg2d.flipText(true);
    m_style = Agg2D::StrokeOnly;
    m_agg2d.antiAliasGamma(1.0);
    m_instanceNumber = s_instanceCount++;
    m_textSize = 0;
}

AGGPaint::~AGGPaint()
{
    m_fontPath.clear();
    m_bitmapShader.reset();
    m_canvas.reset();
}

float AGGPaint::getTextHeight(const std::string&) { return static_cast<float>(m_agg2d.fontHeight()); }

float AGGPaint::getTextWidth(const std::string& text)
{
    // Every label is measured: one buffer per thread keeps its capacity from text to text.
    thread_local std::vector<uint32_t> codePoints;
    codePoints.clear();
    MapCore::StringHelpers::convertTextToUTF32(text, codePoints);
    updateFont();
    return static_cast<float>(m_agg2d.textWidth(codePoints));
}

void AGGPaint::setBitmapShader(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap) { m_bitmapShader = bitmap; }

void AGGPaint::setColor(int rgba)
{
    m_color = rgba;
    const uint32_t value = static_cast<uint32_t>(rgba);
    setColor(static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
             static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

void AGGPaint::setColor(int r, int g, int b, int a)
{
    m_agg2d.lineColor(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b),
                      static_cast<unsigned>(a));
    m_agg2d.fillColor(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b),
                      static_cast<unsigned>(a));
}

void AGGPaint::setDashPathEffect(std::vector<float>& intervals)
{
    // The context's stored pairs stay; only the switch goes off.
    if (intervals.empty() || intervals.size() % 2 != 0)
        m_agg2d.m_dashesEnabled = false;
    else
        m_agg2d.setDashes(intervals);
}

void AGGPaint::setStrokeCap(RenderDefs::Cap cap)
{
    switch (cap) {
    case RenderDefs::Cap::BUTT:
        m_agg2d.lineCap(Agg2D::CapButt);
        break;
    case RenderDefs::Cap::ROUND:
        m_agg2d.lineCap(Agg2D::CapRound);
        break;
    default:
        m_agg2d.lineCap(Agg2D::CapSquare);
        break;
    }
}

void AGGPaint::setStrokeWidth(float width)
{
    m_strokeWidth = width;
    m_agg2d.lineWidth(width);
}

void AGGPaint::setStyle(RenderDefs::Style style)
{
    const uint32_t value = static_cast<uint32_t>(m_color);
    const unsigned r = value >> 24, g = (value >> 16) & 0xFF, b = (value >> 8) & 0xFF, a = value & 0xFF;
    int flag = Agg2D::FillAndStroke;
    // noLine and noFill also set the context's own draw-path flag to fill or stroke only.
    if (style == RenderDefs::Style::FILL) {
        m_agg2d.noLine();
        m_agg2d.fillColor(r, g, b, a);
        flag = Agg2D::FillOnly;
    } else if (style == RenderDefs::Style::STROKE) {
        m_agg2d.noFill();
        m_agg2d.lineColor(r, g, b, a);
        flag = Agg2D::StrokeOnly;
    }
    m_style = flag;
}

void AGGPaint::setTextAlign(RenderDefs::Align align)
{
    switch (align) {
    case RenderDefs::Align::CENTER:
        m_agg2d.textAlignment(Agg2D::AlignCenter, Agg2D::AlignCenter);
        break;
    case RenderDefs::Align::LEFT:
        m_agg2d.textAlignment(Agg2D::AlignLeft, Agg2D::AlignCenter);
        break;
    case RenderDefs::Align::RIGHT:
        m_agg2d.textAlignment(Agg2D::AlignRight, Agg2D::AlignCenter);
        break;
    default:
        break;
    }
}

void AGGPaint::setTextSize(float size)
{
    m_textSize = size;
    m_agg2d.setFontHeight(size);
}

void AGGPaint::setTypeface(RenderDefs::FontFamily family, RenderDefs::FontStyle style, bool noUnicodeFont)
{
    // Looked up on every call: paints made before the provider is installed still get fonts.
    std::shared_ptr<FontProviderInterface> provider = m_fontProvider;
    if (!provider)
        return;
    m_bold = style == RenderDefs::FontStyle::BOLD || style == RenderDefs::FontStyle::BOLD_ITALIC;
    m_italic = style == RenderDefs::FontStyle::ITALIC || style == RenderDefs::FontStyle::BOLD_ITALIC;
    const bool unicode = MapCore::MapSettings::getInstance()->useUnifont && !noUnicodeFont;
    m_fontPath = provider->getPathToFontFile(family, style, unicode);
    // The file decides the face; the flags are handed on for the record only.
    m_agg2d.font(m_fontPath.c_str(), m_agg2d.fontHeight(), m_bold, m_italic, Agg2D::VectorFontCache, 0.0);
}

void AGGPaint::updateFont() { setTextSize(m_textSize); }

void AGGPaint::lockFont() { m_fontMutex.lock(nullptr, 0); }

void AGGPaint::unlockFont() { m_fontMutex.unlock(nullptr, 0); }

bool AGGPaint::isCanvas(MapRenderTheme::Bitmap& bitmap)
{
    const int width = bitmap.getWidth();
    return bitmap.getPixels() && width > 0 && width <= INT_MAX / 4 && bitmap.getHeight() > 0
        && bitmap.getBytesPerPixel() == 4;
}

bool AGGPaint::setCanvasShader(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap)
{
    if (!bitmap)
        return false;
    if (!isCanvas(*bitmap)) {
        // Detached rather than left on the last canvas: whatever is drawn next must not
        // land in a bitmap that another owner may have taken back.
        m_canvas.reset();
        m_agg2d.attach(nullptr, 0, 0, 0);
        return false;
    }
    m_canvas = bitmap;
    const int width = bitmap->getWidth();
    const int height = bitmap->getHeight();
    m_agg2d.attach(
        bitmap->getPixels(), static_cast<unsigned>(width), static_cast<unsigned>(height), width * 4);
    m_agg2d.clipBox(0, 0, width, height);
    return true;
}

} // namespace MapGenerator
