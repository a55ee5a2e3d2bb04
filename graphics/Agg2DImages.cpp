/*
 * Puts images onto the target in four ways: a rectangle blended or copied at a point, a
 * whole-buffer blend through a caller matrix, a path filled with an image sampled through the
 * world transform and a chosen filter, and patterns that stroke or tile the stored path. It also
 * holds the Image view helpers for alpha conversion and the filter-table setter. Each route checks
 * coordinates against AGG's fixed-point limits and returns without drawing when nothing usable is
 * left. The matrix and filled routes reset the shared rasteriser and load it from m_path. They
 * then invert the image-to-screen mapping and let a span generator sample the source through it.
 */
#include "graphics/Agg2DInternal.h"

#include <agg_image_accessors.h>
#include <agg_pattern_filters_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_renderer_outline_image.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_pattern_rgba.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using Agg2DDetail::finiteWithin;

namespace {

// Beyond this distance from the buffer origin, in image or buffer pixels, AGG's 24.8
// fixed-point image and line coordinates would overflow.
const double kMaxSubpixelSafe = 4194304.0;
// Outline pattern lines are cut to this box before they reach AGG's integer line code.
const double kMaxPatternCoordinate = 1048576.0;

// Reads an image view as the pixel source of a line pattern.
class PatternSource {
public:
    // Holds a reference, so the image must outlive the pattern built over it; patternStrokeWith
    // keeps both on its stack.
    explicit PatternSource(const Agg2D::Image& img) : m_img(img) {}
    // AGG's line pattern asks its source for width and height; the height is the pattern's extent
    // across the stroked line.
    double width() const { return m_img.renBuf.width(); }
    double height() const { return m_img.renBuf.height(); }
    // No bounds check is made, so x and y must lie inside the image. Bytes are stored blue, green,
    // red, alpha, so bytes 10, 20, 30, 255 give Color(30, 20, 10, 255).
    Agg2D::Color pixel(int x, int y) const
    {
        const unsigned char* p = m_img.renBuf.row_ptr(y) + x * 4;
        return Agg2D::Color(p[2], p[1], p[0], p[3]);
    }

private:
    const Agg2D::Image& m_img;
};

// Liang-Barsky clip of the segment (x1, y1)-(x2, y2) to the square |v| <= limit; false
// when nothing of it is left.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double limit)
{
    // t0 and t1 bound the part of the segment that lies in the square, as fractions of its length
    // measured from (x1, y1).
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    // Each pair describes one edge (left, right, low y, high y): a point at parameter t is inside
    // that edge when p·t ≤ q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 + limit, limit - x1, y1 + limit, limit - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: either it lies wholly outside (q < 0), or this
        // edge cuts nothing.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // p < 0 means the segment enters through this edge, raising t0; p > 0 means it leaves,
        // lowering t1. An empty interval means it misses the square.
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    // The base point is kept because x1 and y1 are overwritten first. Example with limit 1 and
    // segment (-2, 0)-(2, 0): t0 = 0.25 and t1 = 0.75, giving (-1, 0)-(1, 0).
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

// True when the inverse mapping takes every corner of the box to finite points near
// enough to the image for fixed-point interpolation.
bool inverseIsUsable(const agg::trans_affine& inverse, const agg::rect_i& box)
{
    // Far edges lie one pixel past the inclusive box. An affine map sends the box to a
    // parallelogram whose extremes are its corners, so four checks bound every pixel.
    const double xs[2] = {double(box.x1), double(box.x2) + 1.0};
    const double ys[2] = {double(box.y1), double(box.y2) + 1.0};
    for (double x : xs) {
        for (double y : ys) {
            double tx = x, ty = y;
            inverse.transform(&tx, &ty);
            if (!(finiteWithin(tx, kMaxSubpixelSafe) && finiteWithin(ty, kMaxSubpixelSafe)))
                return false;
        }
    }
    return true;
}

} // namespace

// ----------------------------------------------------------------- Image

Agg2D::Image::Image(unsigned char* buf, unsigned width, unsigned height, int stride)
{
    attach(buf, width, height, stride);
}

void Agg2D::Image::attach(unsigned char* buf, unsigned width, unsigned height, int stride)
{
    // Any null or zero input collapses to a fully empty view, so isEmpty holds and stride is
    // ignored.
    if (!buf || width == 0 || height == 0)
        renBuf.attach(0, 0, 0, 0);
    else
        renBuf.attach(buf, width, height, stride);
}

void Agg2D::Image::premultiply()
{
    if (isEmpty())
        return;
    for (unsigned y = 0; y < renBuf.height(); ++y) {
        unsigned char* p = renBuf.row_ptr(int(y));
        for (unsigned x = 0; x < renBuf.width(); ++x, p += 4) {
            const unsigned alpha = p[3];
            for (int c = 0; c < 3; ++c) {
                // Computes c·a/255, rounded, without a division: c = 200 and a = 128 give t =
                // 25728 and (25728 + 100) >> 8 = 100.
                const unsigned t = unsigned(p[c]) * alpha + 128;
                p[c] = (unsigned char)((t + (t >> 8)) >> 8);
            }
        }
    }
}

void Agg2D::Image::demultiply()
{
    if (isEmpty())
        return;
    for (unsigned y = 0; y < renBuf.height(); ++y) {
        unsigned char* p = renBuf.row_ptr(int(y));
        for (unsigned x = 0; x < renBuf.width(); ++x, p += 4) {
            const unsigned alpha = p[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = p[c];
                // Zero alpha or a zero channel gives 0, and a channel at or above alpha saturates
                // to 255. Otherwise the result is v·255/a rounded: v = 100 and a = 128 give (25500
                // + 64) / 128 = 199.
                if (v * alpha == 0)
                    p[c] = 0;
                else if (v >= alpha)
                    p[c] = 255;
                else
                    p[c] = (unsigned char)((v * 255 + alpha / 2) / alpha);
            }
        }
    }
}

// ----------------------------------------------------------------- state

void Agg2D::imageFilter(ImageFilter f)
{
    // Stored before the switch, so NoFilter and values without a case keep the previous weight
    // table.
    m_imageFilter = f;
    switch (f) {
    case NoFilter:
        break;
    case Bilinear:
        // true asks AGG to normalise the weights so they sum to one.
        m_imageFilterLut.calculate(agg::image_filter_bilinear(), true);
        break;
    case Hanning:
        m_imageFilterLut.calculate(agg::image_filter_hanning(), true);
        break;
    case Hermite:
        m_imageFilterLut.calculate(agg::image_filter_hermite(), true);
        break;
    case Quadric:
        m_imageFilterLut.calculate(agg::image_filter_quadric(), true);
        break;
    case Bicubic:
        m_imageFilterLut.calculate(agg::image_filter_bicubic(), true);
        break;
    case CatmullRom:
        m_imageFilterLut.calculate(agg::image_filter_catrom(), true);
        break;
    case Spline16:
        m_imageFilterLut.calculate(agg::image_filter_spline16(), true);
        break;
    case Spline36:
        m_imageFilterLut.calculate(agg::image_filter_spline36(), true);
        break;
    case Blackman144:
        m_imageFilterLut.calculate(agg::image_filter_blackman144(), true);
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------- blending at a point

// The source rectangle clipped to the image, and the offset that puts its corner
// (imgX1, imgY1) on the anchor even when that corner lies outside the image; false when
// nothing is left or the anchor is out of integer range.
bool Agg2D::placeImageRect(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX,
                           double dstY, agg::rect_i& rect, int& dx, int& dy) const
{
    // Only the anchor is transformed; the source rectangle keeps its pixel size.
    worldToScreen(dstX, dstY);
    if (!(finiteWithin(dstX, Agg2DDetail::kMaxPixelCoordinate) &&
          finiteWithin(dstY, Agg2DDetail::kMaxPixelCoordinate)))
        return false;
    // int() truncates toward zero, so 2.7 lands on 2 and -0.5 on 0. The difference is taken in 64
    // bits. An anchor of 100 with imgX1 = -20 gives offset 120, which places clipped start column
    // 0 at 120.
    const int64_t offsetX = int64_t(int(dstX)) - imgX1;
    const int64_t offsetY = int64_t(int(dstY)) - imgY1;
    if (img.isEmpty())
        return false;
    // imgX2 and imgY2 are inclusive, so they are capped at width() - 1 and height() - 1.
    rect = agg::rect_i(std::max(imgX1, 0), std::max(imgY1, 0), std::min(imgX2, img.width() - 1),
                       std::min(imgY2, img.height() - 1));
    if (rect.x1 > rect.x2 || rect.y1 > rect.y2)
        return false;
    // The offset itself must fit AGG's integer pixel range, even when the anchor already did.
    if (std::llabs(offsetX) > int64_t(Agg2DDetail::kMaxPixelCoordinate) ||
        std::llabs(offsetY) > int64_t(Agg2DDetail::kMaxPixelCoordinate))
        return false;
    dx = int(offsetX);
    dy = int(offsetY);
    return true;
}

void Agg2D::blendImage(Image& img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX,
                       double dstY, unsigned alpha)
{
    agg::rect_i rect;
    int dx, dy;
    if (!placeImageRect(img, imgX1, imgY1, imgX2, imgY2, dstX, dstY, rect, dx, dy))
        return;
    PixFormat source(img.renBuf);
    // Only the low eight bits count: 255 is full strength and 128 about half.
    const agg::cover_type cover = agg::cover_type(alpha & 255);
    // Named operators go to the compositing stack and anything else to the plain alpha blend;
    // cover scales the whole image.
    if (useCompositing())
        m_renBaseComp.blend_from(source, &rect, dx, dy, cover);
    else
        m_renBase.blend_from(source, &rect, dx, dy, cover);
}

void Agg2D::blendImage(Image& img, double dstX, double dstY, unsigned alpha)
{
    // Inclusive last indices cover the whole image.
    blendImage(img, 0, 0, img.width() - 1, img.height() - 1, dstX, dstY, alpha);
}

void Agg2D::copyImage(Image& img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX,
                      double dstY)
{
    agg::rect_i rect;
    int dx, dy;
    if (!placeImageRect(img, imgX1, imgY1, imgX2, imgY2, dstX, dstY, rect, dx, dy))
        return;
    // copy_from writes pixels verbatim on the plain stack; blend mode and alpha play no part.
    m_renBase.copy_from(img.renBuf, &rect, dx, dy);
}

void Agg2D::copyImage(Image& img, double dstX, double dstY)
{
    copyImage(img, 0, 0, img.width() - 1, img.height() - 1, dstX, dstY);
}

// ----------------------------------------------------------------- blending through a matrix

void Agg2D::blendImage(Image& img, agg::trans_affine& matrix)
{
    // The shape is the whole buffer; the renderer's clip box and the image's extent limit what is
    // painted.
    const double w = m_rbuf.width();
    const double h = m_rbuf.height();
    // Overwrites the shared path, so anything being built with path commands is lost.
    m_path.remove_all();
    m_path.move_to(0, 0);
    m_path.line_to(0, h);
    m_path.line_to(w, h);
    m_path.line_to(w, 0);
    m_path.close_polygon();
    // Reset before the early returns so no stale cells stay in the rasteriser.
    m_rasterizer.reset();
    if (img.isEmpty() || w == 0 || h == 0)
        return;

    // matrix maps image to screen, but the spans need screen to image; the world transform is not
    // applied here.
    agg::trans_affine inverse = matrix;
    inverse.invert();
    // The clip-box corners must map back near the image, or the fixed-point interpolator would
    // overflow.
    if (!inverseIsUsable(inverse, m_renBase.clip_box()))
        return;
    // The raw path is used because the rectangle is already in buffer pixels.
    if (!addToRasterizer(m_path))
        return;

    typedef agg::span_interpolator_linear<> Interpolator;
    typedef agg::span_image_filter_rgba_bilinear_clip<PixFormat, Interpolator> SpanGen;
    Interpolator interpolator(inverse);
    PixFormat source(img.renBuf);
    // Pixels that map outside the image take this fully transparent colour, so the blend leaves
    // them unchanged.
    SpanGen spans(source, Color(0, 0, 0, 0), interpolator);
    // Local span buffer, freed on return.
    SpanAllocator allocator;
    agg::renderer_scanline_aa<RendererBase, SpanAllocator, SpanGen> ren(m_renBase, allocator, spans);
    agg::render_scanlines(m_rasterizer, m_scanline, ren);
}

// ----------------------------------------------------------------- transformed images

void Agg2D::transformImage(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                           double dstX1, double dstY1, double dstX2, double dstY2)
{
    // Rebuilds the shared path as the destination rectangle, replacing any path under
    // construction.
    resetPath();
    moveTo(dstX1, dstY1);
    lineTo(dstX2, dstY1);
    lineTo(dstX2, dstY2);
    lineTo(dstX1, dstY2);
    closePolygon();
    // Three corners in order (x1, y1), (x2, y1), (x2, y2); the fourth follows from them.
    const double parallelogram[6] = {dstX1, dstY1, dstX2, dstY1, dstX2, dstY2};
    renderImage(img, imgX1, imgY1, imgX2, imgY2, parallelogram);
}

void Agg2D::transformImage(const Image& img, double dstX1, double dstY1, double dstX2,
                           double dstY2)
{
    // These are edge coordinates: the whole image spans 0..width(), not 0..width() - 1 as in
    // blendImage.
    transformImage(img, 0, 0, img.width(), img.height(), dstX1, dstY1, dstX2, dstY2);
}

void Agg2D::transformImage(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                           const double* parallelogram)
{
    resetPath();
    // The path was already cleared, so a null parallelogram leaves it empty.
    if (!parallelogram)
        return;
    moveTo(parallelogram[0], parallelogram[1]);
    lineTo(parallelogram[2], parallelogram[3]);
    lineTo(parallelogram[4], parallelogram[5]);
    // The fourth corner completes the parallelogram: (0, 0), (10, 0), (10, 5) give (0 + 10 - 10, 0
    // + 5 - 0) = (0, 5).
    lineTo(parallelogram[0] + parallelogram[4] - parallelogram[2],
           parallelogram[1] + parallelogram[5] - parallelogram[3]);
    closePolygon();
    renderImage(img, imgX1, imgY1, imgX2, imgY2, parallelogram);
}

void Agg2D::transformImage(const Image& img, const double* parallelogram)
{
    transformImage(img, 0, 0, img.width(), img.height(), parallelogram);
}

void Agg2D::transformImagePath(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                               double dstX1, double dstY1, double dstX2, double dstY2)
{
    // No path is built here. The caller's current path is the filled shape, and the rectangle only
    // fixes the mapping.
    const double parallelogram[6] = {dstX1, dstY1, dstX2, dstY1, dstX2, dstY2};
    renderImage(img, imgX1, imgY1, imgX2, imgY2, parallelogram);
}

void Agg2D::transformImagePath(const Image& img, double dstX1, double dstY1, double dstX2,
                               double dstY2)
{
    transformImagePath(img, 0, 0, img.width(), img.height(), dstX1, dstY1, dstX2, dstY2);
}

void Agg2D::transformImagePath(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                               const double* parallelogram)
{
    renderImage(img, imgX1, imgY1, imgX2, imgY2, parallelogram);
}

void Agg2D::transformImagePath(const Image& img, const double* parallelogram)
{
    renderImage(img, 0, 0, img.width(), img.height(), parallelogram);
}

namespace {

// Lets the lambda below build the scanline renderer for either base renderer type from one call
// site.
template <class SpanGen> struct ImageSpanRenderer {
    template <class BaseRen>
    static void run(BaseRen& base, Agg2D::Rasterizer& ras, Agg2D::Scanline& sl,
                    Agg2D::SpanAllocator& allocator, SpanGen& spans)
    {
        agg::renderer_scanline_aa<BaseRen, Agg2D::SpanAllocator, SpanGen> ren(base, allocator, spans);
        agg::render_scanlines(ras, sl, ren);
    }
};

} // namespace

void Agg2D::renderImage(const Image& img, int x1, int y1, int x2, int y2, const double* parl)
{
    // Reset first, so a call that returns early leaves nothing to render.
    m_rasterizer.reset();
    if (img.isEmpty() || !parl || !pathIsDrawable())
        return;
    // AGG's rectangle-to-parallelogram constructor maps the image corners (x1, y1), (x2, y1), (x2,
    // y2) onto the three given points. The world transform follows, and inversion then turns the
    // result into screen-to-image.
    agg::trans_affine matrix(x1, y1, x2, y2, parl);
    matrix *= m_transform;
    matrix.invert();
    // Checked on the inverted matrix over the integer clip box.
    if (!inverseIsUsable(matrix, m_renBase.clip_box()))
        return;
    // The shape goes through curve flattening and the world transform before rasterising.
    if (!addToRasterizer(m_pathTransform))
        return;

    typedef agg::span_interpolator_linear<> Interpolator;
    // Samples outside the image repeat the nearest edge pixel.
    typedef agg::image_accessor_clone<PixFormat> Accessor;
    Interpolator interpolator(matrix);
    // The pixel format wants a mutable buffer; the span generators only read from it.
    PixFormat source(const_cast<agg::rendering_buffer&>(img.renBuf));
    Accessor accessor(source);

    // One renderer per span generator, on the stack of the blend mode.
    auto draw = [&](auto& spans) {
        typedef typename std::remove_reference<decltype(spans)>::type SpanGen;
        if (useCompositing())
            ImageSpanRenderer<SpanGen>::run(m_renBaseComp, m_rasterizer, m_scanline, m_allocator, spans);
        else
            ImageSpanRenderer<SpanGen>::run(m_renBase, m_rasterizer, m_scanline, m_allocator, spans);
    };

    // Nearest-neighbour sampling, with no weight table.
    if (m_imageFilter == NoFilter) {
        agg::span_image_filter_rgba_nn<Accessor, Interpolator> spans(accessor, interpolator);
        draw(spans);
        return;
    }
    bool resample = m_imageResample == ResampleAlways;
    if (m_imageResample == ResampleOnZoomOut) {
        double sx, sy;
        // This is the scale of the screen-to-image matrix; above 1 means more than one source
        // pixel per screen pixel. A 1000-pixel image drawn at 800 gives 1.25 and resamples; drawn
        // at 900 it gives about 1.11 and does not.
        interpolator.transformer().scaling_abs(&sx, &sy);
        resample = sx > 1.125 || sy > 1.125;
    }
    if (resample) {
        agg::span_image_resample_rgba_affine<Accessor> spans(accessor, interpolator,
                                                             m_imageFilterLut);
        draw(spans);
    } else if (m_imageFilter == Bilinear) {
        agg::span_image_filter_rgba_bilinear<Accessor, Interpolator> spans(accessor, interpolator);
        draw(spans);
    } else if (m_imageFilterLut.diameter() == 2) {
        agg::span_image_filter_rgba_2x2<Accessor, Interpolator> spans(accessor, interpolator,
                                                                      m_imageFilterLut);
        draw(spans);
    } else {
        agg::span_image_filter_rgba<Accessor, Interpolator> spans(accessor, interpolator,
                                                                  m_imageFilterLut);
        draw(spans);
    }
}

// ----------------------------------------------------------------- patterns

template <class Pattern> void Agg2D::patternStrokeWith(Image& img)
{
    if (img.isEmpty() || !pathIsDrawable())
        return;
    typedef agg::renderer_outline_image<RendererBase, Pattern> RendererImage;
    typedef agg::rasterizer_outline_aa<RendererImage> RasterizerOutline;

    agg::pattern_filter_bilinear_rgba8 filter;
    PatternSource source(img);
    Pattern pattern(filter, source);
    RendererImage ren(m_renBase, pattern);
    // Scale 1 and start 0 run the pattern at natural size from the start of each line.
    ren.scale_x(1.0);
    ren.start_x(0.0);
    // Lines are cut to the buffer grown by the pattern's thickness; AGG keeps the
    // pattern's phase across the cut.
    const agg::rect_i& box = m_renBase.clip_box();
    // A margin of the image height plus two pixels keeps line ends that reach into the buffer from
    // being cut short.
    const double margin = double(img.height()) + 2.0;
    ren.clip_box(box.x1 - margin, box.y1 - margin, box.x2 + 1 + margin, box.y2 + 1 + margin);

    RasterizerOutline ras(ren);
    // Accurate miter joins, and line ends are left unrounded.
    ras.line_join(agg::outline_miter_accurate_join);
    ras.round_cap(false);

    // Any vertex beyond kMaxPatternCoordinate switches the whole path to the segment-cutting route
    // below.
    bool farAway = false;
    const unsigned total = m_path.total_vertices();
    for (unsigned i = 0; i < total && !farAway; ++i) {
        double x, y;
        // Only real vertices are checked; stop and end-polygon commands carry no meaningful
        // coordinates.
        if (agg::is_vertex(m_path.vertex(i, &x, &y)) &&
            !(finiteWithin(x, kMaxPatternCoordinate) && finiteWithin(y, kMaxPatternCoordinate)))
            farAway = true;
    }

    if (!farAway) {
        // The path's coordinates are buffer pixels: no transform, curves as stored.
        for (unsigned i = 0; i < total; ++i) {
            double x, y;
            const unsigned cmd = m_path.vertex(i, &x, &y);
            ras.add_vertex(x, y, cmd);
        }
        ras.render(false);
        return;
    }

    // Far-away vertices: hand over each segment cut to a box that AGG's integer line
    // coordinates can hold.
    double startX = 0, startY = 0, lastX = 0, lastY = 0, penX = 0, penY = 0;
    bool haveLast = false, penDown = false;
    // Cuts one segment to the box and keeps the outline continuous: a move_to is issued only when
    // the cut start differs from where the pen is.
    auto segment = [&](double x1, double y1, double x2, double y2) {
        if (!clipSegment(x1, y1, x2, y2, kMaxPatternCoordinate))
            return;
        if (!penDown || x1 != penX || y1 != penY) {
            ras.move_to_d(x1, y1);
            penDown = true;
        }
        ras.line_to_d(x2, y2);
        penX = x2;
        penY = y2;
    };
    for (unsigned i = 0; i < total; ++i) {
        double x, y;
        const unsigned cmd = m_path.vertex(i, &x, &y);
        // A move_to starts a new subpath and lifts the pen, recording the start for a later close.
        if (agg::is_move_to(cmd)) {
            startX = lastX = x;
            startY = lastY = y;
            haveLast = true;
            penDown = false;
        } else if (agg::is_vertex(cmd)) {
            if (haveLast)
                segment(lastX, lastY, x, y);
            lastX = x;
            lastY = y;
            haveLast = true;
        } else if (agg::is_end_poly(cmd) && agg::is_closed(cmd) && haveLast) {
            segment(lastX, lastY, startX, startY);
            lastX = startX;
            lastY = startY;
        }
    }
    ras.render(false);
}

void Agg2D::patternStroke(Image& img)
{
    patternStrokeWith<agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8>>(img);
}

void Agg2D::patternStrokePow2(Image& img)
{
    patternStrokeWith<agg::line_image_pattern_pow2<agg::pattern_filter_bilinear_rgba8>>(img);
}

void Agg2D::patternFill(Image& img)
{
    // Reset first so an early return leaves nothing behind.
    m_rasterizer.reset();
    if (img.isEmpty() || !pathIsDrawable())
        return;
    // Vertices as stored: no world transform and no curve flattening.
    if (!addToRasterizer(m_path))
        return;
    // Repeat wrapping in both directions: AGG masks coordinates for power-of-two sizes and takes a
    // remainder otherwise.
    typedef agg::image_accessor_wrap<PixFormat, agg::wrap_mode_repeat_auto_pow2,
                                     agg::wrap_mode_repeat_auto_pow2>
        Accessor;
    typedef agg::span_pattern_rgba<Accessor> SpanGen;
    PixFormat source(img.renBuf);
    Accessor accessor(source);
    // Offsets 0, 0 put a tile corner at buffer pixel (0, 0).
    SpanGen spans(accessor, 0, 0);
    SpanAllocator allocator;
    // Plain stack only; the blend mode is not consulted.
    agg::renderer_scanline_aa<RendererBase, SpanAllocator, SpanGen> ren(m_renBase, allocator, spans);
    agg::render_scanlines(m_rasterizer, m_scanline, ren);
}
