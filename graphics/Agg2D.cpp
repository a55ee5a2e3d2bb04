/*
 * Draws vector shapes into a 4-byte-per-pixel buffer with AGG and keeps the state a canvas needs:
 * a path, an affine transform, solid or gradient fill and line paints, stroke and dash settings, a
 * clip box and a rasteriser. Shape methods clear m_path and rebuild it in world coordinates, then
 * call drawPath. drawPath checks the path, sends it through curve flattening, stroking or dashing
 * and the transform into the rasteriser, and render picks the scanline and the plain or
 * compositing renderer. attach must come before any drawing; the first attach also runs
 * initialize, which resets the settings and clips to the buffer. Transform changes that scale
 * refresh the flattening precision shared by the curve and stroke converters.
 */
#include "graphics/Agg2DInternal.h"

#include <agg_bezier_arc.h>
#include <agg_rounded_rect.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using Agg2DDetail::kMaxWorldCoordinate;
using Agg2DDetail::finiteWithin;
using Agg2DDetail::truncToInt;

namespace {

// Gives a full turn of 2 * kPi for ellipses and the angle step between star points.
const double kPi = 3.14159265358979323846;
// A dashed stroke whose pattern would repeat more often than this along its path is not
// drawn: the dasher would emit that many vertices before clipping.
const double kMaxDashesPerPath = 1.0e6;

// Coverage mapping of the rasteriser: gamma curve, then master alpha, held to [0, 1].
struct MasterAlphaGamma {
    // Exponent applied to the raw coverage before the alpha factor.
    double gamma;
    double alpha;
    // Example: gamma 1 and alpha 0.5 turn coverage 0.8 into 0.4. A NaN result fails the v > 0 test
    // and becomes 0, so the result always stays in [0, 1].
    double operator()(double x) const
    {
        const double v = std::pow(x, gamma) * alpha;
        if (!(v > 0.0))
            return 0.0;
        return v < 1.0 ? v : 1.0;
    }
};

// Turns a stored cap into AGG's enum; any int outside butt..round falls back to butt, so no
// undefined enum value reaches the stroker.
agg::line_cap_e aggCap(int cap)
{
    return (cap >= agg::butt_cap && cap <= agg::round_cap) ? agg::line_cap_e(cap) : agg::butt_cap;
}

// Same guard for joins: values outside miter_join..miter_join_round become a miter join.
agg::line_join_e aggJoin(int join)
{
    return (join >= agg::miter_join && join <= agg::miter_join_round) ? agg::line_join_e(join)
                                                                      : agg::miter_join;
}

// True only when every value passes finiteWithin against kMaxWorldCoordinate; an empty list is
// true.
bool allWithin(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!finiteWithin(v, kMaxWorldCoordinate))
            return false;
    }
    return true;
}

} // namespace

// Each converter and renderer is built on a member initialised before it, so the whole chain works
// on the one m_path, m_transform and m_rbuf. Drawing state changes later therefore take effect
// with no rewiring.
Agg2D::Agg2D()
    : m_dashesEnabled(false),
      m_pixFormat(m_rbuf),
      m_pixFormatComp(m_rbuf),
      m_renBase(m_pixFormat),
      m_renBaseComp(m_pixFormatComp),
      m_renSolid(m_renBase),
      m_renSolidComp(m_renBaseComp),
      m_clipBox(0, 0, 0, 0),
      m_blendMode(BlendAlpha),
      m_imageBlendMode(BlendDst),
      m_imageBlendColor(0, 0, 0, 255),
      m_masterAlpha(1.0),
      m_antiAliasGamma(1.0),
      m_fillColor(255, 255, 255, 255),
      m_lineColor(0, 0, 0, 255),
      m_fillGradient(),
      m_lineGradient(),
      m_lineCap(CapRound),
      m_lineJoin(JoinRound),
      m_fillGradientFlag(0),
      m_lineGradientFlag(0),
      m_fillGradientMatrix(),
      m_lineGradientMatrix(),
      m_fillGradientD1(0.0),
      m_lineGradientD1(0.0),
      m_fillGradientD2(100.0),
      m_lineGradientD2(100.0),
      m_textAngle(0.0),
      m_textAlignX(AlignLeft),
      m_textAlignY(AlignBottom),
      m_textHints(true),
      m_fontHeight(0.0),
      m_fontCacheType(RasterFontCache),
      m_imageFilter(Bilinear),
      m_imageResample(NoResample),
      m_imageFilterLut(agg::image_filter_bilinear(), true),
      m_convCurve(m_path),
      m_convStroke(m_convCurve),
      m_convDash(m_convCurve),
      m_convDashStroke(m_convDash),
      m_pathTransform(m_convCurve, m_transform),
      m_strokeTransform(m_convStroke, m_transform),
      m_dashStrokeTransform(m_convDashStroke, m_transform),
      m_evenOddFlag(false),
      m_lineWidth(1.0),
      m_drawPathFlag(FillAndStroke),
      m_initialized(false),
      m_approxScale(1.0),
      m_dashPeriod(0.0),
      m_fontEngine(32),
      m_fontCacheManager(m_fontEngine)
{
    // The plain and the dashed stroker are set alike so that turning dashes on or off keeps the
    // cap, join and width.
    m_convStroke.line_cap(aggCap(m_lineCap));
    m_convDashStroke.line_cap(aggCap(m_lineCap));
    m_convStroke.line_join(aggJoin(m_lineJoin));
    m_convDashStroke.line_join(aggJoin(m_lineJoin));
    m_convStroke.width(m_lineWidth);
    m_convDashStroke.width(m_lineWidth);
}

Agg2D::~Agg2D() {}

// Later attachments keep every setting. Only the renderers' clipping is reset to the whole new
// buffer, while m_clipBox and the rasteriser's clip box keep their old values until clipBox is
// called.
void Agg2D::attach(unsigned char* buf, unsigned width, unsigned height, int stride)
{
    // Attaching no pixels detaches: an empty buffer that nothing can be drawn into.
    if (!buf || width == 0 || height == 0) {
        // Cleared together so that a detached buffer holds no stale pointer or stride.
        buf = 0;
        width = 0;
        height = 0;
        stride = 0;
    }
    m_rbuf.attach(buf, width, height, stride);
    m_renBase.reset_clipping(true);
    m_renBaseComp.reset_clipping(true);
    // A first attach with no pixels initialises with a 0 by 0 clip box.
    if (!m_initialized)
        initialize(width, height);
}

void Agg2D::attach(Image& img)
{
    // Takes the pointer, size and stride of the image's own row buffer.
    attach(img.renBuf.buf(), img.renBuf.width(), img.renBuf.height(), img.renBuf.stride());
}

// fillColor and lineColor also clear any gradient. gamma_none matches master alpha 1 and gamma 1,
// the values stored just before it.
void Agg2D::initialize(unsigned width, unsigned height)
{
    resetTransformations();
    lineWidth(1.0);
    lineColor(0, 0, 0, 255);
    fillColor(255, 255, 255, 255);
    textAlignment(AlignLeft, AlignBottom);
    clipBox(0, 0, width, height);
    lineCap(CapRound);
    lineJoin(JoinRound);
    flipText(false);
    imageFilter(Bilinear);
    imageResample(NoResample);
    m_masterAlpha = 1.0;
    m_antiAliasGamma = 1.0;
    m_rasterizer.gamma(agg::gamma_none());
    blendMode(BlendAlpha);
    m_initialized = true;
}

// The renderers get truncated integer boxes and the rasteriser gets doubles. Resetting the
// rasteriser drops any cells it already holds, so clipBox must not be called between adding a path
// and rendering it.
void Agg2D::clipBox(double x1, double y1, double x2, double y2)
{
    m_clipBox = agg::rect_d(x1, y1, x2, y2);
    const int ix1 = truncToInt(x1);
    const int iy1 = truncToInt(y1);
    const int ix2 = truncToInt(x2);
    const int iy2 = truncToInt(y2);
    m_renBase.clip_box(ix1, iy1, ix2, iy2);
    m_renBaseComp.clip_box(ix1, iy1, ix2, iy2);

    // The rasteriser clips in double precision; keep its box finite.
    auto held = [](double v) {
        // Only NaN compares unequal to itself; it becomes 0. Other values are held to
        // ±kMaxPixelCoordinate, so 1e300 becomes the maximum.
        if (!(v == v))
            return 0.0;
        return std::max(-Agg2DDetail::kMaxPixelCoordinate,
                        std::min(Agg2DDetail::kMaxPixelCoordinate, v));
    };
    m_rasterizer.reset();
    m_rasterizer.clip_box(held(x1), held(y1), held(x2), held(y2));
}

bool Agg2D::inBox(double worldX, double worldY) const
{
    // The parameters are copies, so only the local values move into screen space before the
    // truncated test against the base renderer's clip box.
    worldToScreen(worldX, worldY);
    return m_renBase.inbox(truncToInt(worldX), truncToInt(worldY));
}

// Writes the whole buffer regardless of the clip box, with no blending.
void Agg2D::clearAll(Color c)
{
    const unsigned width = m_rbuf.width();
    const unsigned height = m_rbuf.height();
    if (!m_rbuf.buf() || width == 0 || height == 0)
        return;
    // One row is filled pixel by pixel in doubling runs; every other row is a copy of it.
    const size_t rowBytes = size_t(width) * 4;
    unsigned char* first = m_rbuf.row_ptr(0);
    unsigned char pixel[4];
    pixel[ComponentOrder::R] = c.r;
    pixel[ComponentOrder::G] = c.g;
    pixel[ComponentOrder::B] = c.b;
    pixel[ComponentOrder::A] = c.a;
    std::memcpy(first, pixel, 4);
    // Each pass copies what is already filled, doubling the run. Example: width 5 gives 20 row
    // bytes; done goes 4, 8, 16 and then 20, the last run being held to the 4 bytes left.
    for (size_t done = 4; done < rowBytes;) {
        const size_t run = std::min(done, rowBytes - done);
        std::memcpy(first + done, first, run);
        done += run;
    }
    // Rows are reached through row_ptr, so any stride padding between rows is left untouched.
    for (unsigned y = 1; y < height; ++y)
        std::memcpy(m_rbuf.row_ptr(int(y)), first, rowBytes);
}

void Agg2D::clearAll(unsigned r, unsigned g, unsigned b, unsigned a)
{
    clearAll(Color(r, g, b, a));
}

void Agg2D::clearClipBox(Color c)
{
    // copy_bar overwrites without blending, and only inside the plain renderer's clip box.
    const agg::rect_i& box = m_renBase.clip_box();
    m_renBase.copy_bar(box.x1, box.y1, box.x2, box.y2, c);
}

void Agg2D::clearClipBox(unsigned r, unsigned g, unsigned b, unsigned a)
{
    clearClipBox(Color(r, g, b, a));
}

void Agg2D::blendMode(BlendMode m)
{
    m_blendMode = m;
    // Only the 24 operators index AGG's operator table; any other mode blends plainly.
    if (useCompositing())
        m_pixFormatComp.comp_op(unsigned(m));
}

void Agg2D::imageBlendColor(unsigned r, unsigned g, unsigned b, unsigned a)
{
    imageBlendColor(Color(r, g, b, a));
}

void Agg2D::masterAlpha(double a)
{
    // Master alpha and gamma are combined into one function, so changing either rebuilds it from
    // both stored values.
    m_masterAlpha = a;
    updateRasterizerGamma();
}

void Agg2D::antiAliasGamma(double g)
{
    m_antiAliasGamma = g;
    updateRasterizerGamma();
}

void Agg2D::updateRasterizerGamma()
{
    MasterAlphaGamma function;
    function.gamma = m_antiAliasGamma;
    function.alpha = m_masterAlpha;
    m_rasterizer.gamma(function);
}

void Agg2D::fillColor(Color c)
{
    // A solid colour replaces any gradient on the fill side.
    m_fillColor = c;
    m_fillGradientFlag = 0;
}

void Agg2D::fillColor(unsigned r, unsigned g, unsigned b, unsigned a)
{
    fillColor(Color(r, g, b, a));
}

void Agg2D::noFill()
{
    // Transparent fill plus stroke-only mode: drawPath skips the fill even if FillOnly is
    // requested, because it tests fill alpha.
    fillColor(Color(0, 0, 0, 0));
    m_drawPathFlag = StrokeOnly;
}

void Agg2D::lineColor(Color c)
{
    m_lineColor = c;
    m_lineGradientFlag = 0;
}

void Agg2D::lineColor(unsigned r, unsigned g, unsigned b, unsigned a)
{
    lineColor(Color(r, g, b, a));
}

void Agg2D::noLine()
{
    lineColor(Color(0, 0, 0, 0));
    // Transparent line plus fill-only mode; drawPath's line test fails on alpha 0.
    m_drawPathFlag = FillOnly;
}

// Builds a 256-entry table: c1, then a blend centred on index 128 whose width grows with profile,
// then c2. Example: profile 0.5 gives start 65 and end 191. Profile 0 gives start 128 and end 129,
// a hard step. NaN counts as 0 and values above 1 as 1.
void Agg2D::setGradientTable(GradientArray& table, Color c1, Color c2, double profile)
{
    if (!(profile >= 0.0))
        profile = 0.0;
    if (profile > 1.0)
        profile = 1.0;
    int start = 128 - int(profile * 127.0);
    int end = 128 + int(profile * 127.0);
    if (end <= start)
        end = start + 1;
    for (int i = 0; i < start; ++i)
        table[i] = c1;
    for (int i = start; i < end; ++i)
        table[i] = c1.gradient(c2, double(i - start) / double(end - start));
    for (int i = end; i < 256; ++i)
        table[i] = c2;
}

// The matrix rotates the gradient axis onto x, moves it to (x1, y1) and applies the current
// transform, then it is inverted so screen pixels map back to distance along the axis. D2 is the
// axis length. Later transform changes do not move the gradient.
void Agg2D::fillLinearGradient(double x1, double y1, double x2, double y2, Color c1, Color c2,
                               double profile)
{
    setGradientTable(m_fillGradient, c1, c2, profile);
    const double angle = std::atan2(y2 - y1, x2 - x1);
    m_fillGradientMatrix.reset();
    m_fillGradientMatrix *= agg::trans_affine_rotation(angle);
    m_fillGradientMatrix *= agg::trans_affine_translation(x1, y1);
    m_fillGradientMatrix *= m_transform;
    m_fillGradientMatrix.invert();
    m_fillGradientD1 = 0.0;
    m_fillGradientD2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    m_fillGradientFlag = 1;
    // An opaque placeholder so that drawPath's fill alpha test lets the gradient fill through.
    m_fillColor = Color(0, 0, 0, 255);
}

// Same as the fill version, for strokes; the opaque line colour keeps drawPath's line test
// passing.
void Agg2D::lineLinearGradient(double x1, double y1, double x2, double y2, Color c1, Color c2,
                               double profile)
{
    setGradientTable(m_lineGradient, c1, c2, profile);
    const double angle = std::atan2(y2 - y1, x2 - x1);
    m_lineGradientMatrix.reset();
    m_lineGradientMatrix *= agg::trans_affine_rotation(angle);
    m_lineGradientMatrix *= agg::trans_affine_translation(x1, y1);
    m_lineGradientMatrix *= m_transform;
    m_lineGradientMatrix.invert();
    m_lineGradientD1 = 0.0;
    m_lineGradientD2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    m_lineGradientFlag = 1;
    m_lineColor = Color(0, 0, 0, 255);
}

void Agg2D::fillRadialGradient(double x, double y, double r, Color c1, Color c2, double profile)
{
    // The table and flag are set first; the shared overload below only sets geometry.
    setGradientTable(m_fillGradient, c1, c2, profile);
    m_fillGradientFlag = 2;
    m_fillColor = Color(0, 0, 0, 255);
    fillRadialGradient(x, y, r);
}

void Agg2D::lineRadialGradient(double x, double y, double r, Color c1, Color c2, double profile)
{
    setGradientTable(m_lineGradient, c1, c2, profile);
    m_lineGradientFlag = 2;
    m_lineColor = Color(0, 0, 0, 255);
    lineRadialGradient(x, y, r);
}

// Two blends of 128 entries each: c1 to c2, then c2 to c3. Both index 127 and index 128 hold c2.
void Agg2D::fillRadialGradient(double x, double y, double r, Color c1, Color c2, Color c3)
{
    for (int i = 0; i < 128; ++i)
        m_fillGradient[i] = c1.gradient(c2, double(i) / 127.0);
    for (int i = 128; i < 256; ++i)
        m_fillGradient[i] = c2.gradient(c3, double(i - 128) / 127.0);
    m_fillGradientFlag = 2;
    m_fillColor = Color(0, 0, 0, 255);
    fillRadialGradient(x, y, r);
}

void Agg2D::lineRadialGradient(double x, double y, double r, Color c1, Color c2, Color c3)
{
    for (int i = 0; i < 128; ++i)
        m_lineGradient[i] = c1.gradient(c2, double(i) / 127.0);
    for (int i = 128; i < 256; ++i)
        m_lineGradient[i] = c2.gradient(c3, double(i - 128) / 127.0);
    m_lineGradientFlag = 2;
    m_lineColor = Color(0, 0, 0, 255);
    lineRadialGradient(x, y, r);
}

// Changes only the centre and radius and keeps the table and flag. The radius goes through the
// scalar worldToScreen. The matrix is a plain translation, so the gradient stays circular on
// screen even under skew or unequal scaling.
void Agg2D::fillRadialGradient(double x, double y, double r)
{
    m_fillGradientD2 = worldToScreen(r);
    worldToScreen(x, y);
    m_fillGradientMatrix.reset();
    m_fillGradientMatrix *= agg::trans_affine_translation(x, y);
    m_fillGradientMatrix.invert();
    m_fillGradientD1 = 0.0;
}

void Agg2D::lineRadialGradient(double x, double y, double r)
{
    m_lineGradientD2 = worldToScreen(r);
    worldToScreen(x, y);
    m_lineGradientMatrix.reset();
    m_lineGradientMatrix *= agg::trans_affine_translation(x, y);
    m_lineGradientMatrix.invert();
    m_lineGradientD1 = 0.0;
}

void Agg2D::lineWidth(double w)
{
    // Both stroke converters get the width, so it survives a switch between plain and dashed
    // strokes.
    m_lineWidth = w;
    m_convStroke.width(w);
    m_convDashStroke.width(w);
}

void Agg2D::lineCap(LineCap cap)
{
    m_lineCap = cap;
    m_convStroke.line_cap(aggCap(cap));
    m_convDashStroke.line_cap(aggCap(cap));
}

void Agg2D::lineJoin(LineJoin join)
{
    m_lineJoin = join;
    m_convStroke.line_join(aggJoin(join));
    m_convDashStroke.line_join(aggJoin(join));
}

void Agg2D::fillEvenOdd(bool evenOddFlag)
{
    m_evenOddFlag = evenOddFlag;
    // The rasteriser holds the rule, and it applies to every later fill.
    m_rasterizer.filling_rule(evenOddFlag ? agg::fill_even_odd : agg::fill_non_zero);
}

// Dashing stays enabled even when no pair is kept. Example: {4, 2, -1, 3, 5} keeps (4, 2), skips
// (-1, 3) and ignores the unpaired 5, for a period of 6.
void Agg2D::setDashes(std::vector<float>& list)
{
    m_dashesEnabled = true;
    m_convDash.remove_all_dashes();
    m_dashPeriod = 0.0;
    // AGG's dasher holds 16 pairs. A negative or non-finite length would make it walk
    // backwards for ever, so such pairs are left out; an unpaired last value is ignored.
    int pairs = 0;
    for (size_t i = 0; i + 1 < list.size() && pairs < 16; i += 2) {
        const double dash = list[i];
        const double gap = list[i + 1];
        if (!(std::isfinite(dash) && std::isfinite(gap) && dash >= 0.0 && gap >= 0.0))
            continue;
        m_convDash.add_dash(dash, gap);
        m_dashPeriod += dash + gap;
        ++pairs;
    }
    // A pattern of zero length would never advance along the path: no dash at all.
    if (pairs > 0 && !(m_dashPeriod > 0.0)) {
        m_convDash.remove_all_dashes();
        m_dashPeriod = 0.0;
    }
}

// ----------------------------------------------------------------- transformations

Agg2D::Transformations Agg2D::transformations() const
{
    Transformations tr;
    m_transform.store_to(tr.affineMatrix);
    return tr;
}

void Agg2D::transformations(const Transformations& tr)
{
    // Replaces the whole matrix instead of composing with it.
    m_transform.load_from(tr.affineMatrix);
    updateApproximationScale();
}

void Agg2D::resetTransformations()
{
    m_transform.reset();
}

void Agg2D::affine(const agg::trans_affine& tr)
{
    // The new matrix applies after the existing one, on its output.
    m_transform *= tr;
    updateApproximationScale();
}

void Agg2D::affine(const Transformations& tr)
{
    affine(agg::trans_affine(tr.affineMatrix[0], tr.affineMatrix[1], tr.affineMatrix[2],
                             tr.affineMatrix[3], tr.affineMatrix[4], tr.affineMatrix[5]));
}

void Agg2D::rotate(double angle)
{
    m_transform *= agg::trans_affine_rotation(angle);
}

void Agg2D::scale(double sx, double sy)
{
    m_transform *= agg::trans_affine_scaling(sx, sy);
    updateApproximationScale();
}

void Agg2D::skew(double sx, double sy)
{
    m_transform *= agg::trans_affine_skewing(sx, sy);
}

void Agg2D::translate(double x, double y)
{
    m_transform *= agg::trans_affine_translation(x, y);
}

void Agg2D::parallelogram(double x1, double y1, double x2, double y2, const double* para)
{
    // Maps the rectangle (x1, y1)-(x2, y2) onto the parallelogram whose three corners are the six
    // doubles at para. Null does nothing.
    if (!para)
        return;
    m_transform *= agg::trans_affine(x1, y1, x2, y2, para);
    updateApproximationScale();
}

// A degenerate world or screen box gets only the translation from world origin to screen origin.
// Otherwise each axis gets its own scale unless opt keeps the aspect ratio.
void Agg2D::viewport(double worldX1, double worldY1, double worldX2, double worldY2,
                     double screenX1, double screenY1, double screenX2, double screenY2,
                     ViewportOption opt)
{
    agg::trans_affine mapping;
    if (std::fabs(worldX1 - worldX2) < 1e-30 || std::fabs(worldY1 - worldY2) < 1e-30 ||
        std::fabs(screenX1 - screenX2) < 1e-30 || std::fabs(screenY1 - screenY2) < 1e-30) {
        mapping = agg::trans_affine_translation(screenX1 - worldX1, screenY1 - worldY1);
    } else {
        double kx = (screenX2 - screenX1) / (worldX2 - worldX1);
        double ky = (screenY2 - screenY1) / (worldY2 - worldY1);
        // Example: world 0..100 by 0..50 onto screen 0..200 by 0..200 gives kx 2 and ky 4. Because
        // ky > kx, the world height grows from 50 to 100. With ay 0.5 the world range becomes
        // -25..75, so both scales are 2.
        if (opt >= XMinYMin && opt <= XMaxYMax) {
            // Alignment within the screen box: 0 min, 0.5 mid, 1 max on each axis.
            const double ax = 0.5 * double((opt - 1) % 3);
            const double ay = 0.5 * double((opt - 1) / 3);
            if (ky > kx) {
                const double oldHeight = worldY2 - worldY1;
                const double newHeight = (screenY2 - screenY1) / kx;
                worldY1 += (oldHeight - newHeight) * ay;
                worldY2 = worldY1 + newHeight;
            } else {
                const double oldWidth = worldX2 - worldX1;
                const double newWidth = (screenX2 - screenX1) / ky;
                worldX1 += (oldWidth - newWidth) * ax;
                worldX2 = worldX1 + newWidth;
            }
            kx = (screenX2 - screenX1) / (worldX2 - worldX1);
            ky = (screenY2 - screenY1) / (worldY2 - worldY1);
        }
        // The world corner moves to the origin, is scaled, then moves to the screen corner, in
        // that order.
        mapping = agg::trans_affine_translation(-worldX1, -worldY1);
        mapping *= agg::trans_affine_scaling(kx, ky);
        mapping *= agg::trans_affine_translation(screenX1, screenY1);
    }
    m_transform *= mapping;
    updateApproximationScale();
}

void Agg2D::worldToScreen(double& x, double& y) const
{
    m_transform.transform(&x, &y);
}

void Agg2D::screenToWorld(double& x, double& y) const
{
    m_transform.inverse_transform(&x, &y);
}

// Transforms the vector (s, s) and scales its length by 1/√2, so a uniform scale k gives k * s.
// Example: scale 2 and s 3 give (6, 6), length 8.485, result 6. Translation cancels between the
// two points.
double Agg2D::worldToScreen(double scalar) const
{
    double x1 = 0.0, y1 = 0.0, x2 = scalar, y2 = scalar;
    worldToScreen(x1, y1);
    worldToScreen(x2, y2);
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) * 0.7071068;
}

double Agg2D::screenToWorld(double scalar) const
{
    double x1 = 0.0, y1 = 0.0, x2 = scalar, y2 = scalar;
    screenToWorld(x1, y1);
    screenToWorld(x2, y2);
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) * 0.7071068;
}

// Snaps to the pixel centre in screen space and maps back, so one-pixel lines land on whole
// pixels.
void Agg2D::alignPoint(double& x, double& y) const
{
    worldToScreen(x, y);
    x = std::floor(x) + 0.5;
    y = std::floor(y) + 0.5;
    screenToWorld(x, y);
}

void Agg2D::updateApproximationScale()
{
    // Twice the screen length of one world unit. Curve flattening and round joins and caps get
    // finer as the view zooms in, and all three converters share the value.
    m_approxScale = worldToScreen(1.0) * 2.0;
    m_convCurve.approximation_scale(m_approxScale);
    m_convStroke.approximation_scale(m_approxScale);
    m_convDashStroke.approximation_scale(m_approxScale);
}

// ----------------------------------------------------------------- shapes

void Agg2D::line(double x1, double y1, double x2, double y2)
{
    // Always stroked, whatever m_drawPathFlag says; drawLineCust below follows the flag instead.
    m_path.remove_all();
    addLine(x1, y1, x2, y2);
    drawPath(StrokeOnly);
}

void Agg2D::drawLineCust(double x1, double y1, double x2, double y2)
{
    m_path.remove_all();
    addLine(x1, y1, x2, y2);
    drawPath(m_drawPathFlag);
}

void Agg2D::triangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    m_path.remove_all();
    m_path.move_to(x1, y1);
    m_path.line_to(x2, y2);
    m_path.line_to(x3, y3);
    // Closed, so a stroke also draws the third edge and its joins.
    m_path.close_polygon();
    drawPath(m_drawPathFlag);
}

void Agg2D::rectangle(double x1, double y1, double x2, double y2)
{
    m_path.remove_all();
    m_path.move_to(x1, y1);
    m_path.line_to(x2, y1);
    m_path.line_to(x2, y2);
    m_path.line_to(x1, y2);
    m_path.close_polygon();
    drawPath(m_drawPathFlag);
}

void Agg2D::roundedRect(double x1, double y1, double x2, double y2, double r)
{
    m_path.remove_all();
    // The corner arcs are flattened here, in proportion to their size: far-away or
    // non-finite corners would yield endless vertices.
    if (!allWithin({x1, y1, x2, y2, r}))
        return;
    // normalize_radius shrinks radii that do not fit the rectangle. The flattening scale comes
    // from the current transform.
    agg::rounded_rect rc(x1, y1, x2, y2, r);
    rc.normalize_radius();
    rc.approximation_scale(worldToScreen(1.0) * 2.0);
    m_path.concat_path(rc, 0);
    drawPath(m_drawPathFlag);
}

void Agg2D::roundedRect(double x1, double y1, double x2, double y2, double rx, double ry)
{
    m_path.remove_all();
    if (!allWithin({x1, y1, x2, y2, rx, ry}))
        return;
    agg::rounded_rect rc;
    rc.rect(x1, y1, x2, y2);
    rc.radius(rx, ry);
    rc.normalize_radius();
    m_path.concat_path(rc, 0);
    drawPath(m_drawPathFlag);
}

void Agg2D::roundedRect(double x1, double y1, double x2, double y2, double rxBottom,
                        double ryBottom, double rxTop, double ryTop)
{
    m_path.remove_all();
    if (!allWithin({x1, y1, x2, y2, rxBottom, ryBottom, rxTop, ryTop}))
        return;
    agg::rounded_rect rc;
    rc.rect(x1, y1, x2, y2);
    // Bottom and top corners take their own x and y radii.
    rc.radius(rxBottom, ryBottom, rxTop, ryTop);
    rc.normalize_radius();
    rc.approximation_scale(worldToScreen(1.0) * 2.0);
    m_path.concat_path(rc, 0);
    drawPath(m_drawPathFlag);
}

void Agg2D::ellipse(double cx, double cy, double rx, double ry)
{
    m_path.remove_all();
    // A full 2π sweep becomes Bézier curves; m_convCurve flattens them at draw time.
    agg::bezier_arc arc(cx, cy, rx, ry, 0, 2 * kPi);
    m_path.concat_path(arc, 0);
    m_path.close_polygon();
    drawPath(m_drawPathFlag);
}

void Agg2D::arc(double cx, double cy, double rx, double ry, double start, double sweep)
{
    m_path.remove_all();
    // Left open and always stroked.
    agg::bezier_arc arc(cx, cy, rx, ry, start, sweep);
    m_path.concat_path(arc, 0);
    drawPath(StrokeOnly);
}

void Agg2D::star(double cx, double cy, double r1, double r2, double startAngle, int numRays)
{
    // Alternates outer points on r2 with inner points on r1, each π / numRays apart, giving 2 *
    // numRays vertices. Example: 5 rays step 36 degrees. With numRays ≤ 0 the path stays empty,
    // closePolygon does nothing and nothing is drawn.
    m_path.remove_all();
    if (numRays > 0) {
        const double da = kPi / double(numRays);
        double a = startAngle;
        for (int i = 0; i < numRays; ++i) {
            const double x = std::cos(a) * r2 + cx;
            const double y = std::sin(a) * r2 + cy;
            if (i)
                m_path.line_to(x, y);
            else
                m_path.move_to(x, y);
            a += da;
            m_path.line_to(std::cos(a) * r1 + cx, std::sin(a) * r1 + cy);
            a += da;
        }
    }
    closePolygon();
    drawPath(m_drawPathFlag);
}

void Agg2D::curve(double x1, double y1, double x2, double y2, double x3, double y3)
{
    m_path.remove_all();
    m_path.move_to(x1, y1);
    // A quadratic curve from (x1, y1) through control (x2, y2) to (x3, y3), stroked only.
    m_path.curve3(x2, y2, x3, y3);
    drawPath(StrokeOnly);
}

void Agg2D::curve(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4)
{
    m_path.remove_all();
    m_path.move_to(x1, y1);
    m_path.curve4(x2, y2, x3, y3, x4, y4);
    drawPath(StrokeOnly);
}

void Agg2D::polygon(double* xy, int numPoints)
{
    m_path.remove_all();
    // xy must hold numPoints x,y pairs, that is 2 * numPoints doubles. A null pointer or no points
    // leaves an empty path that draws nothing.
    if (xy && numPoints > 0) {
        m_path.move_to(xy[0], xy[1]);
        for (int i = 1; i < numPoints; ++i)
            m_path.line_to(xy[2 * i], xy[2 * i + 1]);
        closePolygon();
    }
    drawPath(m_drawPathFlag);
}

void Agg2D::polyline(double* xy, int numPoints)
{
    m_path.remove_all();
    if (xy && numPoints > 0) {
        m_path.move_to(xy[0], xy[1]);
        for (int i = 1; i < numPoints; ++i)
            m_path.line_to(xy[2 * i], xy[2 * i + 1]);
        closePolygon();
    }
    drawPath(StrokeOnly);
}

// ----------------------------------------------------------------- path commands

void Agg2D::resetPath() { m_path.remove_all(); }
// These append to m_path without clearing it and draw nothing; drawPath renders the result, and
// any shape method clears it first.
void Agg2D::moveTo(double x, double y) { m_path.move_to(x, y); }
void Agg2D::moveRel(double dx, double dy) { m_path.move_rel(dx, dy); }
void Agg2D::lineTo(double x, double y) { m_path.line_to(x, y); }
void Agg2D::lineRel(double dx, double dy) { m_path.line_rel(dx, dy); }
void Agg2D::horLineTo(double x) { m_path.hline_to(x); }
void Agg2D::horLineRel(double dx) { m_path.hline_rel(dx); }
void Agg2D::verLineTo(double y) { m_path.vline_to(y); }
void Agg2D::verLineRel(double dy) { m_path.vline_rel(dy); }

void Agg2D::arcTo(double rx, double ry, double angle, bool largeArcFlag, bool sweepFlag, double x,
                  double y)
{
    // An SVG-style elliptical arc from the last point to (x, y).
    m_path.arc_to(rx, ry, angle, largeArcFlag, sweepFlag, x, y);
}

void Agg2D::arcRel(double rx, double ry, double angle, bool largeArcFlag, bool sweepFlag,
                   double dx, double dy)
{
    m_path.arc_rel(rx, ry, angle, largeArcFlag, sweepFlag, dx, dy);
}

void Agg2D::quadricCurveTo(double xCtrl, double yCtrl, double xTo, double yTo)
{
    m_path.curve3(xCtrl, yCtrl, xTo, yTo);
}

void Agg2D::quadricCurveRel(double dxCtrl, double dyCtrl, double dxTo, double dyTo)
{
    m_path.curve3_rel(dxCtrl, dyCtrl, dxTo, dyTo);
}

// With no control point given, AGG reflects the previous control point.
void Agg2D::quadricCurveTo(double xTo, double yTo) { m_path.curve3(xTo, yTo); }
void Agg2D::quadricCurveRel(double dxTo, double dyTo) { m_path.curve3_rel(dxTo, dyTo); }

void Agg2D::cubicCurveTo(double xCtrl1, double yCtrl1, double xCtrl2, double yCtrl2, double xTo,
                         double yTo)
{
    m_path.curve4(xCtrl1, yCtrl1, xCtrl2, yCtrl2, xTo, yTo);
}

void Agg2D::cubicCurveRel(double dxCtrl1, double dyCtrl1, double dxCtrl2, double dyCtrl2,
                          double dxTo, double dyTo)
{
    m_path.curve4_rel(dxCtrl1, dyCtrl1, dxCtrl2, dyCtrl2, dxTo, dyTo);
}

void Agg2D::cubicCurveTo(double xCtrl2, double yCtrl2, double xTo, double yTo)
{
    m_path.curve4(xCtrl2, yCtrl2, xTo, yTo);
}

void Agg2D::cubicCurveRel(double dxCtrl2, double dyCtrl2, double dxTo, double dyTo)
{
    m_path.curve4_rel(dxCtrl2, dyCtrl2, dxTo, dyTo);
}

void Agg2D::addEllipse(double cx, double cy, double rx, double ry, Direction dir)
{
    // The sign of the sweep sets the winding. The ellipse is appended, so an opposite-winding or
    // even-odd ellipse can cut a hole in an earlier shape.
    agg::bezier_arc arc(cx, cy, rx, ry, 0, (dir == CCW) ? 2 * kPi : -2 * kPi);
    m_path.concat_path(arc, 0);
    closePolygon();
}

void Agg2D::addLine(double x1, double y1, double x2, double y2)
{
    m_path.move_to(x1, y1);
    m_path.line_to(x2, y2);
}

void Agg2D::closePolygon()
{
    double lastX, lastY;
    // Only a path ending in a vertex is closed, so an empty or already closed path gets no extra
    // close command.
    if (agg::is_vertex(m_path.last_vertex(&lastX, &lastY)))
        m_path.end_poly(agg::path_flags_close);
}

// ----------------------------------------------------------------- rendering

bool Agg2D::pathIsDrawable() const
{
    // Every vertex command is checked, curve control points included, since AGG stores them as
    // vertices. Close and stop commands carry no coordinates and are skipped.
    const unsigned total = m_path.total_vertices();
    for (unsigned i = 0; i < total; ++i) {
        double x, y;
        const unsigned cmd = m_path.vertex(i, &x, &y);
        if (agg::is_vertex(cmd) &&
            !(finiteWithin(x, kMaxWorldCoordinate) && finiteWithin(y, kMaxWorldCoordinate)))
            return false;
    }
    return true;
}

bool Agg2D::dashCountIsBounded() const
{
    // Without a pattern the dasher is never used, so any length passes.
    if (!(m_dashPeriod > 0.0))
        return true;
    // The control polygon is never shorter than the curves it describes.
    double length = 0.0;
    double lastX = 0.0, lastY = 0.0;
    bool haveLast = false;
    const unsigned total = m_path.total_vertices();
    for (unsigned i = 0; i < total; ++i) {
        double x, y;
        const unsigned cmd = m_path.vertex(i, &x, &y);
        // A move_to starts a subpath and adds no length.
        if (agg::is_move_to(cmd)) {
            haveLast = true;
        } else if (agg::is_vertex(cmd) && haveLast) {
            length += std::sqrt((x - lastX) * (x - lastX) + (y - lastY) * (y - lastY));
        } else if (!agg::is_vertex(cmd)) {
            continue;
        }
        lastX = x;
        lastY = y;
        haveLast = true;
    }
    // Example: a control polygon 2e7 long with period 6 needs about 3.3e6 dashes, above the limit,
    // so the stroke is skipped.
    return length / m_dashPeriod <= kMaxDashesPerPath;
}

void Agg2D::addPathToRasterizer(bool fillSide)
{
    // Fills go through flattening and the transform. Strokes are built before the transform, so
    // widths are in world units and scale with the view. A dashed stroke with too many dashes adds
    // nothing.
    if (fillSide) {
        addToRasterizer(m_pathTransform);
    } else if (m_dashesEnabled) {
        if (dashCountIsBounded())
            addToRasterizer(m_dashStrokeTransform);
    } else {
        addToRasterizer(m_strokeTransform);
    }
}

void Agg2D::drawPath(DrawPathFlag flag)
{
    // Leftover cells from an earlier draw are cleared, so an undrawable path renders nothing.
    m_rasterizer.reset();
    if (!pathIsDrawable())
        return;
    // Round joins and caps are flattened in proportion to the width: a huge width would
    // yield endless vertices.
    const bool lineVisible =
        m_lineColor.a != 0 && m_lineWidth > 0.0 && m_lineWidth <= kMaxWorldCoordinate;
    switch (flag) {
    case FillOnly:
        if (m_fillColor.a) {
            addPathToRasterizer(true);
            render(true);
        }
        break;
    case StrokeOnly:
        if (lineVisible) {
            addPathToRasterizer(false);
            render(false);
        }
        break;
    case FillAndStroke:
        if (m_fillColor.a) {
            addPathToRasterizer(true);
            render(true);
        }
        if (lineVisible) {
            // Cleared again so the fill's cells are not painted a second time in the line colour.
            m_rasterizer.reset();
            addPathToRasterizer(false);
            render(false);
        }
        break;
    // Fills the path's inside with the line paint; the line alpha therefore decides whether
    // anything is drawn.
    case FillWithLineColor:
        if (m_lineColor.a) {
            addPathToRasterizer(true);
            render(false);
        }
        break;
    default:
        break;
    }
}

void Agg2D::render(bool fillColor)
{
    // Solid fills go through the packed scanline, which blends the inside of a shape run
    // by run; strokes are mostly edge and gain nothing from it.
    const int gradient = fillColor ? m_fillGradientFlag : m_lineGradientFlag;
    // Only fills without a linear (1) or radial (2) gradient use the packed scanline. Gradient
    // fills and all strokes use the plain one, each through the compositing renderer when
    // useCompositing is true.
    const bool packed = fillColor && gradient != 1 && gradient != 2;
    if (packed && useCompositing())
        renderWithPaint(m_renBaseComp, m_renSolidComp, m_rasterizer, m_packedScanline, fillColor);
    else if (packed)
        renderWithPaint(m_renBase, m_renSolid, m_rasterizer, m_packedScanline, fillColor);
    else if (useCompositing())
        renderWithPaint(m_renBaseComp, m_renSolidComp, m_rasterizer, m_scanline, fillColor);
    else
        renderWithPaint(m_renBase, m_renSolid, m_rasterizer, m_scanline, fillColor);
}
