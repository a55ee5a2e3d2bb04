#pragma once

// Helpers shared by the drawing context's source files; not part of its interface.

#include "graphics/Agg2D.h"
#include "graphics/FiniteVertexGuard.h"

#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>

#include <cmath>

namespace Agg2DDetail {

// Largest magnitude of a world coordinate the context draws. Beyond it curve flattening,
// round joins and dashes would produce unbounded numbers of vertices; such input is
// degenerate and draws nothing.
const double kMaxWorldCoordinate = 1.0e9;
// Largest magnitude of a screen coordinate handed to the rasteriser.
const double kMaxScreenCoordinate = 1.0e15;
// Buffer positions used as integers stay well inside int range.
const double kMaxPixelCoordinate = 1073741824.0;

inline bool finiteWithin(double v, double limit) { return std::fabs(v) <= limit; }

// Truncates toward zero as an int, with NaN as 0 and far values held at the edge of the
// range any buffer can have.
inline int truncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v > kMaxPixelCoordinate)
        v = kMaxPixelCoordinate;
    if (v < -kMaxPixelCoordinate)
        v = -kMaxPixelCoordinate;
    return int(v);
}

} // namespace Agg2DDetail

template <class VertexSource> bool Agg2D::addToRasterizer(VertexSource& vs)
{
    MapGenerator::FiniteVertexGuard<VertexSource> guard(vs, Agg2DDetail::kMaxScreenCoordinate);
    m_rasterizer.add_path(guard);
    if (guard.bad()) {
        m_rasterizer.reset();
        return false;
    }
    return true;
}

// Renders scanlines from `source` with the fill or line paint: its linear or radial
// gradient, or its solid colour.
template <class BaseRen, class SolidRen, class Source, class Sl>
void Agg2D::renderWithPaint(BaseRen& base, SolidRen& solid, Source& source, Sl& sl, bool fillSide)
{
    typedef agg::span_interpolator_linear<> Interpolator;
    const int kind = fillSide ? m_fillGradientFlag : m_lineGradientFlag;
    agg::trans_affine& matrix = fillSide ? m_fillGradientMatrix : m_lineGradientMatrix;
    GradientArray& table = fillSide ? m_fillGradient : m_lineGradient;
    const double d1 = fillSide ? m_fillGradientD1 : m_lineGradientD1;
    const double d2 = fillSide ? m_fillGradientD2 : m_lineGradientD2;

    if (kind == 1) {
        agg::gradient_x function;
        Interpolator interpolator(matrix);
        agg::span_gradient<Color, Interpolator, agg::gradient_x, GradientArray> spans(
            interpolator, function, table, d1, d2);
        agg::renderer_scanline_aa<BaseRen, SpanAllocator, decltype(spans)> ren(base, m_allocator,
                                                                               spans);
        agg::render_scanlines(source, sl, ren);
    } else if (kind == 2) {
        agg::gradient_circle function;
        Interpolator interpolator(matrix);
        agg::span_gradient<Color, Interpolator, agg::gradient_circle, GradientArray> spans(
            interpolator, function, table, d1, d2);
        agg::renderer_scanline_aa<BaseRen, SpanAllocator, decltype(spans)> ren(base, m_allocator,
                                                                               spans);
        agg::render_scanlines(source, sl, ren);
    } else {
        solid.color(fillSide ? m_fillColor : m_lineColor);
        agg::render_scanlines(source, sl, solid);
    }
}
