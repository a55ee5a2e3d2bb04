#include "graphics/Agg2DInternal.h"

#include <agg_renderer_scanline.h>

#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

typedef std::lock_guard<std::recursive_mutex> EngineLock;

struct StrokeVertex {
    double x;
    double y;
    unsigned cmd;
};
typedef std::vector<StrokeVertex> StrokeOutline;

// A stored outline as a vertex source.
class StrokeOutlineSource {
public:
    explicit StrokeOutlineSource(const StrokeOutline& outline) : m_outline(outline), m_next(0) {}
    void rewind(unsigned) { m_next = 0; }
    unsigned vertex(double* x, double* y)
    {
        if (m_next >= m_outline.size())
            return agg::path_cmd_stop;
        const StrokeVertex& v = m_outline[m_next++];
        *x = v.x;
        *y = v.y;
        return v.cmd;
    }

private:
    const StrokeOutline& m_outline;
    size_t m_next;
};

// What a glyph's stroke outline depends on besides the glyph and the font: every setting
// of the curve flattener and the stroker.
struct StrokeSettings {
    double width;
    double curveApproximationScale;
    double approximationScale;
    double miterLimit;
    double innerMiterLimit;
    int cap;
    int join;
    int innerJoin;

    bool operator==(const StrokeSettings& o) const
    {
        return width == o.width && curveApproximationScale == o.curveApproximationScale &&
               approximationScale == o.approximationScale && miterLimit == o.miterLimit &&
               innerMiterLimit == o.innerMiterLimit && cap == o.cap && join == o.join &&
               innerJoin == o.innerJoin;
    }
};

// Stroke outlines of glyphs, in the glyph's own coordinates (origin on the glyph's start
// point), shared by every context of the process: the paints that draw halos mostly share
// one font and one halo width. Stroking a glyph's flattened curves with round joins is a
// third of the work of drawing its halo; placing a stored outline by a translation and a
// turn gives the same shape up to rounding. Used under the font engine's mutex.
class GlyphStrokeCache {
public:
    // An outline takes a few kilobytes (more for large sizes and wide halos). Once this
    // many are stored, the next one starts the cache afresh: texts in large scripts.
    static const size_t kMaxOutlines = 1024;

    static GlyphStrokeCache& instance()
    {
        static GlyphStrokeCache cache;
        return cache;
    }

    // The outlines of one font (its signature covers face, size, hinting and flip) and
    // stroke, made if absent.
    std::unordered_map<unsigned, StrokeOutline>& outlinesOf(const char* fontSignature,
                                                             const StrokeSettings& settings)
    {
        for (Style& style : m_styles) {
            if (style.settings == settings && style.fontSignature == fontSignature)
                return style.outlines;
        }
        m_styles.push_back(Style{ fontSignature, settings, {} });
        return m_styles.back().outlines;
    }

    // Called before adding an outline: empties the cache when it is full. References
    // from outlinesOf are then no longer valid.
    bool makeRoom()
    {
        if (++m_count <= kMaxOutlines)
            return false;
        m_styles.clear();
        m_count = 1;
        return true;
    }

private:
    struct Style {
        std::string fontSignature;
        StrokeSettings settings;
        std::unordered_map<unsigned, StrokeOutline> outlines;
    };
    std::vector<Style> m_styles;
    size_t m_count = 0;
};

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

    // Dashes run along the placed path, so dashed strokes are made glyph by glyph.
    const bool strokeFromCache = m_fontCacheType == VectorFontCache && !m_dashesEnabled &&
                                 m_lineColor.a != 0 && m_lineWidth > 0.0 &&
                                 m_lineWidth <= Agg2DDetail::kMaxWorldCoordinate;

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
            if (strokeFromCache) {
                // As drawPath(FillAndStroke), with the stroke outline taken from the cache.
                if (m_fillColor.a)
                    drawPath(FillOnly);
                if (pathIsDrawable())
                    strokeGlyph(glyph, startX, startY, glyphTransform);
            } else {
                drawPath(FillAndStroke);
            }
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

void Agg2D::strokeGlyph(const agg::glyph_cache* glyph, double x, double y,
                        const agg::trans_affine& glyphTransform)
{
    StrokeSettings settings;
    settings.width = m_lineWidth;
    settings.curveApproximationScale = m_convCurve.approximation_scale();
    settings.approximationScale = m_convStroke.approximation_scale();
    settings.miterLimit = m_convStroke.miter_limit();
    settings.innerMiterLimit = m_convStroke.inner_miter_limit();
    settings.cap = m_convStroke.line_cap();
    settings.join = m_convStroke.line_join();
    settings.innerJoin = m_convStroke.inner_join();
    const char* fontSignature = m_fontEngine.font_signature();

    GlyphStrokeCache& cache = GlyphStrokeCache::instance();
    auto* outlines = &cache.outlinesOf(fontSignature, settings);
    auto found = outlines->find(glyph->glyph_index);
    if (found == outlines->end()) {
        if (cache.makeRoom())
            outlines = &cache.outlinesOf(fontSignature, settings);
        // The same pipeline as a stroke of the current path, on the glyph at the origin.
        m_fontCacheManager.init_embedded_adaptors(glyph, 0.0, 0.0);
        agg::conv_curve<FontCacheManager::path_adaptor_type> curves(m_fontCacheManager.path_adaptor());
        curves.approximation_scale(settings.curveApproximationScale);
        agg::conv_stroke<agg::conv_curve<FontCacheManager::path_adaptor_type>> stroke(curves);
        stroke.width(settings.width);
        stroke.line_cap(agg::line_cap_e(settings.cap));
        stroke.line_join(agg::line_join_e(settings.join));
        stroke.inner_join(agg::inner_join_e(settings.innerJoin));
        stroke.miter_limit(settings.miterLimit);
        stroke.inner_miter_limit(settings.innerMiterLimit);
        stroke.approximation_scale(settings.approximationScale);
        StrokeOutline outline;
        stroke.rewind(0);
        StrokeVertex v;
        while (!agg::is_stop(v.cmd = stroke.vertex(&v.x, &v.y)))
            outline.push_back(v);
        found = outlines->emplace(glyph->glyph_index, std::move(outline)).first;
    }

    // Placed as the glyph's outline is: at its start point, turned with the text, then
    // through the world transform.
    agg::trans_affine placement = agg::trans_affine_translation(x, y);
    placement *= glyphTransform;
    placement *= m_transform;
    StrokeOutlineSource source(found->second);
    agg::conv_transform<StrokeOutlineSource> placed(source, placement);
    m_rasterizer.reset();
    addToRasterizer(placed);
    render(false);
}
