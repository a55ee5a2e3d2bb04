#include "graphics/Agg2DInternal.h"

#include <agg_renderer_scanline.h>

#include <cmath>
#include <mutex>

namespace {

typedef std::lock_guard<std::recursive_mutex> EngineLock;

} // namespace

void Agg2D::flipText(bool flip)
{
    m_fontEngine.flip_y(flip);
}

void Agg2D::textAlignment(TextAlignment alignX, TextAlignment alignY)
{
    m_textAlignX = alignX;
    m_textAlignY = alignY;
}

void Agg2D::font(const char* fileName, double height, bool /*bold*/, bool /*italic*/,
                 FontCacheType ch, double angle)
{
    EngineLock lock(FontEngine::engine_mutex());
    m_textAngle = angle;
    m_fontHeight = height;
    m_fontCacheType = ch;
    // A font that cannot be loaded leaves the engine without a face: text then has no
    // glyphs, which is the intended failure result.
    m_fontEngine.load_font(fileName, 0,
                           (ch == VectorFontCache) ? agg::glyph_ren_outline : agg::glyph_ren_agg_gray8);
    m_fontEngine.hinting(m_textHints);
    m_fontEngine.height((ch == VectorFontCache) ? height : worldToScreen(height));
}

void Agg2D::setFontHeight(float fontHeight)
{
    EngineLock lock(FontEngine::engine_mutex());
    m_fontHeight = fontHeight;
    m_fontEngine.height((m_fontCacheType == VectorFontCache) ? m_fontHeight
                                                             : worldToScreen(m_fontHeight));
}

double Agg2D::textWidth(std::vector<unsigned int>& text)
{
    EngineLock lock(FontEngine::engine_mutex());
    double x = 0.0;
    double y = 0.0;
    bool first = true;
    for (unsigned int code : text) {
        const agg::glyph_cache* glyph = m_fontCacheManager.glyph(code);
        if (!glyph)
            continue;
        if (!first)
            m_fontCacheManager.add_kerning(&x, &y);
        first = false;
        x += glyph->advance_x;
        y += glyph->advance_y;
    }
    return (m_fontCacheType == VectorFontCache) ? x : screenToWorld(x);
}

template <class Adaptor, class EmbeddedScanline>
void Agg2D::render(Adaptor& ras, EmbeddedScanline& sl)
{
    if (useCompositing())
        renderWithPaint(m_renBaseComp, m_renSolidComp, ras, sl, true);
    else
        renderWithPaint(m_renBase, m_renSolid, ras, sl, true);
}

template void Agg2D::render<Agg2D::FontCacheManager::gray8_adaptor_type,
                            Agg2D::FontCacheManager::gray8_scanline_type>(
    Agg2D::FontCacheManager::gray8_adaptor_type&, Agg2D::FontCacheManager::gray8_scanline_type&);

void Agg2D::text(double x, double y, std::vector<unsigned int>& text, bool roundOff, double ddx,
                 double ddy)
{
    if (text.empty())
        return;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(ddx) && std::isfinite(ddy)))
        return;
    EngineLock lock(FontEngine::engine_mutex());

    double dx = 0.0;
    double dy = 0.0;
    switch (m_textAlignX) {
    case AlignCenter:
        dx = -textWidth(text) * 0.5;
        break;
    case AlignRight:
        dx = -textWidth(text);
        break;
    default:
        break;
    }

    double asc = fontHeight();
    const agg::glyph_cache* capital = m_fontCacheManager.glyph('H');
    if (capital)
        asc = capital->bounds.y2 - capital->bounds.y1;
    if (m_fontCacheType == RasterFontCache)
        asc = screenToWorld(asc);

    switch (m_textAlignY) {
    case AlignCenter:
        dy = -asc * 0.5;
        break;
    case AlignTop:
        dy = -asc;
        break;
    default:
        break;
    }
    if (m_fontEngine.flip_y())
        dy = -dy;

    double startX = x + dx;
    double startY = y + dy;
    if (roundOff) {
        startX = Agg2DDetail::truncToInt(startX);
        startY = Agg2DDetail::truncToInt(startY);
    }
    startX += ddx;
    startY += ddy;

    agg::trans_affine glyphTransform;
    glyphTransform *= agg::trans_affine_translation(-x, -y);
    glyphTransform *= agg::trans_affine_rotation(m_textAngle);
    glyphTransform *= agg::trans_affine_translation(x, y);

    if (m_fontCacheType == RasterFontCache)
        worldToScreen(startX, startY);
    // Raster glyphs land on whole pixels: far-away starts would overflow the integer
    // offsets of the scanline adaptors.
    const bool startUsable =
        Agg2DDetail::finiteWithin(startX, Agg2DDetail::kMaxPixelCoordinate) &&
        Agg2DDetail::finiteWithin(startY, Agg2DDetail::kMaxPixelCoordinate);

    // Kerning pairs only glyphs of this text, not the capital looked up above.
    m_fontCacheManager.reset_last_glyph();
    for (size_t i = 0; i < text.size(); ++i) {
        const agg::glyph_cache* glyph = m_fontCacheManager.glyph(text[i]);
        if (!glyph)
            continue;
        if (i > 0)
            m_fontCacheManager.add_kerning(&startX, &startY);
        if (glyph->data_type == agg::glyph_data_outline) {
            m_path.remove_all();
            m_fontCacheManager.init_embedded_adaptors(glyph, startX, startY);
            agg::conv_transform<FontCacheManager::path_adaptor_type> outline(
                m_fontCacheManager.path_adaptor(), glyphTransform);
            m_path.concat_path(outline, 0);
            drawPath(FillAndStroke);
        } else if (glyph->data_type == agg::glyph_data_gray8 && startUsable) {
            m_fontCacheManager.init_embedded_adaptors(glyph, startX, startY);
            render(m_fontCacheManager.gray8_adaptor(), m_fontCacheManager.gray8_scanline());
        } else if (glyph->data_type == agg::glyph_data_mono && startUsable) {
            m_fontCacheManager.init_embedded_adaptors(glyph, startX, startY);
            RendererBase& base = m_renBase;
            agg::renderer_scanline_bin_solid<RendererBase> ren(base);
            ren.color(m_fillColor);
            agg::render_scanlines(m_fontCacheManager.mono_adaptor(),
                                  m_fontCacheManager.mono_scanline(), ren);
        }
        startX += glyph->advance_x;
        startY += glyph->advance_y;
    }
}
