/*
 * Builds the paths an SVG reader feeds it and draws them with AGG. Geometry goes into one shared
 * path storage, and each path keeps one path_attributes record whose index is the vertex where
 * that path begins. Attribute setters act on the top of an attribute stack. begin_path pushes a
 * level and records the path. end_path copies the finished top level into that record and pops it.
 * Gradients are owned in a list and looked up by id. render walks the records in order and
 * rasterises each path's fill and then its stroke, drawing every vertex from one vertex budget.
 */
#include "graphics/svg/SvgPathRenderer.h"

#include "graphics/FiniteVertexGuard.h"
#include "graphics/svg/SvgException.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace agg {
namespace svg {

// Defaults are an opaque black fill and stroke, fill on, stroke off, even-odd rule, miter join,
// butt cap, miter limit 4 and width 1.
path_attributes::path_attributes()
    : index(0)
    , fill_color(rgba8(0, 0, 0, 255))
    , stroke_color(rgba8(0, 0, 0, 255))
    , opacity(1.0)
    , fill_flag(true)
    , stroke_flag(false)
    , even_odd_flag(true)
    , line_join(miter_join)
    , line_cap(butt_cap)
    , miter_limit(4.0)
    , stroke_width(1.0)
{
    // An empty id means plain colour: render_paint tests only the first character.
    stroke_gradient_id[0] = 0;
    fill_gradient_id[0] = 0;
}

// Same attributes as `attr`, but bound to the path whose vertices start at `idx` in the storage.
path_attributes::path_attributes(const path_attributes& attr, unsigned idx)
    : path_attributes(attr)
{
    index = idx;
}

namespace {

// Stops a vertex source once the rendering's budget of vertices is spent.
template <class VertexSource> class budget_guard {
public:
    // `remaining` is held by reference, so every guard built over one render_state spends the same
    // budget.
    budget_guard(VertexSource& source, std::size_t& remaining)
        : m_source(source)
        , m_remaining(remaining)
    {
    }
    void rewind(unsigned path_id) { m_source.rewind(path_id); }
    unsigned vertex(double* x, double* y)
    {
        // Once the budget is spent the stop command ends the outline early; rasterize_outline then
        // sees zero left and reports failure.
        if (m_remaining == 0)
            return path_cmd_stop;
        --m_remaining;
        return m_source.vertex(x, y);
    }

private:
    VertexSource& m_source;
    std::size_t& m_remaining;
};

// Hands one outline to the rasteriser with the fill rule, counting its vertices against the
// rendering's budget and checking each; false when the budget ran out or a vertex was no
// coordinate within max_raster_coordinate.
template <class Rasterizer, class VertexSource>
bool rasterize_outline(
    Rasterizer& ras, VertexSource& source, unsigned path_id, filling_rule_e rule, std::size_t& remaining)
{
    // The budget is counted inside and the finite check wraps it, so each vertex is both counted
    // and checked before it reaches the rasteriser.
    budget_guard<VertexSource> counted(source, remaining);
    MapGenerator::FiniteVertexGuard<budget_guard<VertexSource>> bounded(counted, max_raster_coordinate);
    // reset drops the previous outline, so each fill or stroke is rasterised on its own.
    ras.reset();
    ras.filling_rule(rule);
    ras.add_path(bounded, path_id);
    // An outline that uses up the last unit of the budget also fails: with a budget of 3 and three
    // vertices, remaining ends at 0.
    return !bounded.bad() && remaining > 0;
}

// The gradient-space coordinates of a span's pixels for AGG's gradient span generator,
// each held within max_gradient_coordinate. They are computed pixel by pixel: AGG's linear
// interpolator steps in integers that pixels far from a small gradient overflow.
class clamped_span_interpolator {
public:
    // Coordinates are handed out in 1/256 units, so a gradient-space x of 2.5 becomes 640.
    enum { subpixel_shift = 8, subpixel_scale = 1 << subpixel_shift };

    explicit clamped_span_interpolator(const trans_affine& mtx)
        : m_mtx(mtx)
        , m_x(0)
        , m_y(0)
    {
    }
    // The span length is ignored because coordinates() transforms each pixel from scratch.
    void begin(double x, double y, unsigned)
    {
        m_x = x;
        m_y = y;
    }
    void operator++() { m_x += 1.0; }
    void coordinates(int* x, int* y) const
    {
        double gx = m_x, gy = m_y;
        m_mtx.transform(&gx, &gy);
        *x = to_subpixel(gx);
        *y = to_subpixel(gy);
    }

private:
    // Clamps first and then scales: 3.0 gives 768, and anything beyond the limit gives the limit
    // times 256.
    static int to_subpixel(double v)
    {
        // NaN, from a matrix whose terms cancel at infinity, lands at the lower end.
        if (!(v > -max_gradient_coordinate))
            v = -max_gradient_coordinate;
        else if (v > max_gradient_coordinate)
            v = max_gradient_coordinate;
        return iround(v * subpixel_scale);
    }

    const trans_affine& m_mtx;
    double m_x, m_y;
};

// The 256 colours of a gradient's table, as AGG's span generator reads them.
struct color_table {
    // Points into the gradient's own table, so the gradient must outlive the span generator that
    // reads it.
    const rgba8* colors;
    static unsigned size() { return gradient::table_size; }
    const rgba8& operator[](unsigned i) const { return colors[i]; }
};

// Throws unless the id and its terminator fit in max_gradient_id bytes; an id of max_gradient_id -
// 1 characters is the longest accepted.
void copy_id(char* field, const char* id)
{
    const std::size_t length = std::strlen(id);
    if (length >= max_gradient_id)
        throw exception("parse_url: Gradient id too long '%.32s...'", id);
    std::memcpy(field, id, length + 1);
}

// A colour's alpha scaled by the path's opacity, when the product stays within 0 … 1.
rgba8 with_opacity(rgba8 color, double opacity)
{
    // Alpha 255 with opacity 0.5 gives 0.5 and so alpha 128; a negative or above-one product
    // leaves the colour as it was.
    const double alpha = color.a / 255.0 * opacity;
    if (alpha >= 0.0 && alpha <= 1.0)
        color.a = int8u(alpha * 255.0 + 0.5);
    return color;
}

} // namespace

path_renderer::path_renderer()
    : m_gradient(nullptr)
    , m_cur_x(0)
    , m_cur_y(0)
    , m_start_x(0)
    , m_start_y(0)
{
}

path_renderer::~path_renderer() = default;

// m_gradient is cleared with the list because it points into it.
void path_renderer::remove_all()
{
    m_storage.remove_all();
    m_attr_storage.clear();
    m_attr_stack.clear();
    m_gradients.clear();
    m_gradient = nullptr;
    m_cur_x = m_cur_y = m_start_x = m_start_y = 0;
}

// The limit is checked before anything changes, so a refused path leaves the stack and the storage
// as they were.
void path_renderer::begin_path()
{
    if (m_attr_storage.size() >= max_paths)
        throw exception("begin_path: Too many paths");
    // The pushed level copies its parent, so setters called now reach this path only and later
    // siblings start again from the parent.
    push_attr();
    const unsigned idx = m_storage.start_new_path();
    m_attr_storage.push_back(path_attributes(cur_attr(), idx));
    // Resetting the current point makes a relative first move_to count from the origin.
    m_cur_x = m_cur_y = m_start_x = m_start_y = 0;
}

void path_renderer::end_path()
{
    // Only checks that some path was begun; it does not pair this call with a particular
    // begin_path.
    if (m_attr_storage.empty())
        throw exception("end_path : The path was not begun");
    path_attributes attr = cur_attr();
    const unsigned idx = m_attr_storage.back().index;
    // The record keeps its storage index and takes every attribute set while the path was open.
    m_attr_storage.back() = path_attributes(attr, idx);
    pop_attr();
}

void path_renderer::check_vertex_count() const
{
    // Counts stored vertices, so curve control points are counted and flattened points are not.
    if (m_storage.total_vertices() > max_vertices)
        throw exception("parse_path: Too many vertices");
}

void path_renderer::ensure_sub_path()
{
    double x, y;
    // When the last stored command is no vertex, as at the path's start or after a close, a
    // sub-path is opened at the current point first; so "Z L 2 2" draws from the point the close
    // returned to.
    if (!is_vertex(m_storage.last_vertex(&x, &y)))
        m_storage.move_to(m_cur_x, m_cur_y);
}

void path_renderer::to_absolute(double& x, double& y, bool rel) const
{
    if (rel) {
        // A current point of (10, 5) and a relative (2, 3) give (12, 8).
        x += m_cur_x;
        y += m_cur_y;
    }
}

void path_renderer::end_segment(double x, double y)
{
    // The check follows the store, so the call that passes max_vertices throws after adding its
    // vertex.
    m_cur_x = x;
    m_cur_y = y;
    check_vertex_count();
}

void path_renderer::move_to(double x, double y, bool rel)
{
    to_absolute(x, y, rel);
    m_storage.move_to(x, y);
    // close_subpath returns the current point here.
    m_start_x = x;
    m_start_y = y;
    end_segment(x, y);
}

void path_renderer::line_to(double x, double y, bool rel)
{
    to_absolute(x, y, rel);
    ensure_sub_path();
    m_storage.line_to(x, y);
    end_segment(x, y);
}

void path_renderer::hline_to(double x, bool rel)
{
    // Made absolute here, so line_to need not handle it: current point (4, 7) with relative 3
    // draws to (7, 7).
    line_to(rel ? m_cur_x + x : x, m_cur_y);
}

void path_renderer::vline_to(double y, bool rel)
{
    line_to(m_cur_x, rel ? m_cur_y + y : y);
}

void path_renderer::curve3(double x1, double y1, double x, double y, bool rel)
{
    // Both points are offset from the same current point, not the control point from the end
    // point.
    to_absolute(x1, y1, rel);
    to_absolute(x, y, rel);
    ensure_sub_path();
    m_storage.curve3(x1, y1, x, y);
    end_segment(x, y);
}

// Only the end point is given; the storage works out the control point itself.
void path_renderer::curve3(double x, double y, bool rel)
{
    to_absolute(x, y, rel);
    ensure_sub_path();
    m_storage.curve3(x, y);
    end_segment(x, y);
}

void path_renderer::curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel)
{
    to_absolute(x1, y1, rel);
    to_absolute(x2, y2, rel);
    to_absolute(x, y, rel);
    ensure_sub_path();
    m_storage.curve4(x1, y1, x2, y2, x, y);
    end_segment(x, y);
}

void path_renderer::curve4(double x2, double y2, double x, double y, bool rel)
{
    to_absolute(x2, y2, rel);
    to_absolute(x, y, rel);
    ensure_sub_path();
    m_storage.curve4(x2, y2, x, y);
    end_segment(x, y);
}

void path_renderer::arc_to(
    double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x, double y, bool rel)
{
    // Only the end point is a position; radii and angle are not offset, and the angle is turned
    // from degrees to radians.
    to_absolute(x, y, rel);
    ensure_sub_path();
    m_storage.arc_to(rx, ry, deg2rad(angle), large_arc_flag, sweep_flag, x, y);
    end_segment(x, y);
}

void path_renderer::close_subpath()
{
    // The current point goes back to the sub-path's start, so a following relative command counts
    // from there.
    m_storage.end_poly(path_flags_close);
    m_cur_x = m_start_x;
    m_cur_y = m_start_y;
}

path_attributes& path_renderer::cur_attr()
{
    // Every attribute setter goes through here, so setting one with no path or group begun throws.
    if (m_attr_stack.empty())
        throw exception("cur_attr : Attribute stack is empty");
    return m_attr_stack.back();
}

void path_renderer::push_attr()
{
    if (m_attr_stack.size() >= max_attribute_depth)
        throw exception("push_attr : Attribute stack is too deep");
    // The first level starts from the defaults; deeper levels copy their parent, which is how
    // children inherit.
    m_attr_stack.push_back(m_attr_stack.empty() ? path_attributes() : m_attr_stack.back());
}

void path_renderer::pop_attr()
{
    if (m_attr_stack.empty())
        throw exception("pop_attr : Attribute stack is empty");
    m_attr_stack.pop_back();
}

void path_renderer::fill(const rgba8& color)
{
    path_attributes& attr = cur_attr();
    attr.fill_color = color;
    attr.fill_flag = true;
    // A colour replaces an inherited gradient.
    attr.fill_gradient_id[0] = 0;
}

void path_renderer::fill_none()
{
    // The colour and gradient id stay, so a later gradient or colour for this paint can switch the
    // fill back on.
    cur_attr().fill_flag = false;
}

// A gradient paint switches its flag on like a colour does: stroking is off by default, and
// a stroke given only as a gradient would otherwise never be drawn.
void path_renderer::fill_url(const char* id)
{
    path_attributes& attr = cur_attr();
    copy_id(attr.fill_gradient_id, id);
    attr.fill_flag = true;
}

void path_renderer::fill_opacity(double op)
{
    // Writes the alpha of the current colour, so a fill() after it replaces it; 0.5 gives 128 and
    // out-of-range values are ignored.
    if (op >= 0.0 && op <= 1.0)
        cur_attr().fill_color.a = int8u(op * 255.0 + 0.5);
}

void path_renderer::stroke(const rgba8& color)
{
    path_attributes& attr = cur_attr();
    attr.stroke_color = color;
    attr.stroke_flag = true;
    // As for the fill, a colour replaces an inherited gradient.
    attr.stroke_gradient_id[0] = 0;
}

void path_renderer::stroke_none()
{
    cur_attr().stroke_flag = false;
}

void path_renderer::stroke_url(const char* id)
{
    path_attributes& attr = cur_attr();
    copy_id(attr.stroke_gradient_id, id);
    attr.stroke_flag = true;
}

void path_renderer::stroke_opacity(double op)
{
    if (op >= 0.0 && op <= 1.0)
        cur_attr().stroke_color.a = int8u(op * 255.0 + 0.5);
}

void path_renderer::even_odd(bool flag)
{
    cur_attr().even_odd_flag = flag;
}

void path_renderer::stroke_width(double w)
{
    cur_attr().stroke_width = w;
}

void path_renderer::line_join(line_join_e join)
{
    cur_attr().line_join = join;
}

void path_renderer::line_cap(line_cap_e cap)
{
    cur_attr().line_cap = cap;
}

void path_renderer::miter_limit(double ml)
{
    cur_attr().miter_limit = ml;
}

void path_renderer::opacity(double op)
{
    // Multiplies into the inherited value: a group at 0.5 holding a path at 0.5 draws at 0.25.
    cur_attr().opacity *= op;
}

trans_affine& path_renderer::transform()
{
    // Returned by reference so the parser composes transforms straight into the current level.
    return cur_attr().transform;
}

void path_renderer::start_gradient(bool radial)
{
    // The limit is checked before the unfinished-gradient report, so a refused gradient changes
    // nothing.
    if (m_gradients.size() >= max_gradients)
        throw exception("start_gradient: Too many gradients");
    if (m_gradient)
        std::fprintf(stderr, "path_renderer::StartGradient() - ERROR: previous gradient (%s) not finished!\n",
            m_gradient->id().c_str());
    if (radial)
        m_gradients.push_back(std::make_unique<radial_gradient>());
    else
        m_gradients.push_back(std::make_unique<linear_gradient>());
    // The gradients are owned through unique_ptr, so this pointer stays valid as the list grows.
    m_gradient = m_gradients.back().get();
}

void path_renderer::end_gradient()
{
    if (!m_gradient) {
        std::fprintf(stderr, "path_renderer::EndGradient() - ERROR: no gradient started!\n");
        return;
    }
    // The gradient is realized before it stops being current.
    m_gradient->realize();
    m_gradient = nullptr;
}

// AGG's own pass over all paths reads the command one past the last vertex, which lies in a
// block never allocated when the paths fill whole blocks of 256 vertices; polygon by polygon
// the pass stays inside the storage.
void path_renderer::arrange_orientations()
{
    const unsigned total = m_storage.total_vertices();
    for (unsigned start = 0; start < total;)
        start = m_storage.arrange_polygon_orientation(start, path_flags_ccw);
}

bool path_renderer::bounding_rect(double* x1, double* y1, double* x2, double* y2)
{
    // Covers all paths in storage coordinates and counts control points, so the box can be larger
    // than the drawn shape; outputs are untouched when it returns false.
    bool found = false;
    for (unsigned i = 0; i < m_storage.total_vertices(); ++i) {
        double x, y;
        if (!is_vertex(m_storage.vertex(i, &x, &y)))
            continue;
        if (!found) {
            *x1 = *x2 = x;
            *y1 = *y2 = y;
            found = true;
        }
        *x1 = std::min(*x1, x);
        *y1 = std::min(*y1, y);
        *x2 = std::max(*x2, x);
        *y2 = std::max(*y2, y);
    }
    return found;
}

gradient* path_renderer::find_gradient(const char* id)
{
    // Searches in creation order, so with a duplicate id the earlier gradient wins.
    for (const auto& g : m_gradients)
        if (g->id() == id)
            return g.get();
    return nullptr;
}

bool path_renderer::path_extent_fits(unsigned path_id, const trans_affine& mtx) const
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool first = true;
    // Walks from the path's first vertex to the stop command that ends it.
    for (unsigned i = path_id; i < m_storage.total_vertices(); ++i) {
        double x, y;
        const unsigned cmd = m_storage.vertex(i, &x, &y);
        if (is_stop(cmd))
            break;
        if (!is_vertex(cmd))
            continue;
        mtx.transform(&x, &y);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        if (first) {
            x1 = x2 = x;
            y1 = y2 = y;
            first = false;
        }
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    // A path with no vertices fits, since its extent stays zero.
    return x2 - x1 <= max_pixel_extent && y2 - y1 <= max_pixel_extent;
}

// Members are built in declaration order, so pixf exists before base takes it.
struct path_renderer::render_state {
    typedef renderer_base<svg_pixfmt> base_renderer;
    typedef rasterizer_scanline_aa<rasterizer_sl_clip_dbl> rasterizer;

    render_state(rendering_buffer& buffer, std::size_t vertex_budget)
        : pixf(buffer)
        , base(pixf)
        , remaining(vertex_budget)
    {
        // Clipping to the buffer keeps spans inside the pixels being written.
        ras.clip_box(0, 0, buffer.width(), buffer.height());
    }

    svg_pixfmt pixf;
    base_renderer base;
    rasterizer ras;
    scanline_u8 sl;
    span_allocator<rgba8> alloc;
    std::size_t remaining;
};

void path_renderer::render_paint(render_state& state, const path_attributes& attr, const char* gradient_id,
    rgba8 color, const trans_affine& mtx)
{
    // A plain colour is drawn with its alpha scaled by the path's opacity.
    if (!gradient_id[0]) {
        render_scanlines_aa_solid(state.ras, state.sl, state.base, with_opacity(color, attr.opacity));
        return;
    }
    // A missing gradient paints nothing. One without stops borrows the table of the
    // gradient its reference names (one step only, so references cannot loop).
    gradient* found = find_gradient(gradient_id);
    if (!found)
        return;
    gradient* colors = found;
    if (found->stop_count() == 0) {
        const char* href = found->attribute("xlink:href");
        const char* hash = href ? std::strchr(href, '#') : nullptr;
        colors = hash ? find_gradient(hash + 1) : nullptr;
        if (!colors)
            return;
    }
    // The table is rebuilt only when its opacity differs from this path's, so paths sharing a
    // gradient and opacity reuse it.
    if (colors->table_opacity() != attr.opacity && colors->stop_count() > 0)
        colors->build_table(attr.opacity);
    if (!colors->has_table())
        return;

    // Pixels to gradient space; a degenerate gradient is not painted.
    trans_affine span_mtx = found->transform();
    // The gradient's own transform is applied first and then the path's pixel matrix; the inverse
    // maps pixels back to gradient space.
    span_mtx.multiply(mtx);
    const double det = span_mtx.determinant();
    // Also rejects a non-finite determinant, which an overflowing matrix would give.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return;
    span_mtx.invert();

    clamped_span_interpolator inter(span_mtx);
    color_table table { colors->table() };
    // Kind 1 paints by distance from the centre over 0…128; every other kind paints along x over
    // -128…128, in the space span_mtx maps to.
    if (found->kind() == 1) {
        gradient_circle shape;
        span_gradient<rgba8, clamped_span_interpolator, gradient_circle, color_table> spans(
            inter, shape, table, 0, 128);
        render_scanlines_aa(state.ras, state.sl, state.base, state.alloc, spans);
    } else {
        gradient_x shape;
        span_gradient<rgba8, clamped_span_interpolator, gradient_x, color_table> spans(
            inter, shape, table, -128, 128);
        render_scanlines_aa(state.ras, state.sl, state.base, state.alloc, spans);
    }
}

// Returns false as soon as one path is too large, its stroke too wide, the budget spent or a
// vertex out of range; paths already drawn stay in the buffer.
bool path_renderer::render(rendering_buffer& buffer, const trans_affine& image_mtx, std::size_t vertex_budget)
{
    render_state state(buffer, vertex_budget);
    conv_curve<path_storage> curved(m_storage);
    // The flattened curves are counted too: the contour and stroke generators gather a whole
    // polygon before they give out its first vertex.
    typedef budget_guard<conv_curve<path_storage>> counted_t;
    // The count sits on the flattened curves, so vertices made by flattening use up the budget
    // too.
    counted_t counted(curved, state.remaining);

    for (const path_attributes& attr : m_attr_storage) {
        trans_affine mtx = attr.transform;
        mtx.multiply(image_mtx);
        // The matrix scale sets how finely curves are flattened, so a zoomed-in path gets more
        // segments.
        const double scale = mtx.scale();
        if (!path_extent_fits(attr.index, mtx))
            return false;
        curved.approximation_scale(scale);
        // Reset on every path, because the previous path's stroke may have set 0.2.
        curved.angle_tolerance(0.0);

        if (attr.fill_flag) {
            // The fill runs through AGG's contour generator at its default width, which
            // offsets every outline by half a pixel.
            typedef conv_transform<counted_t> transformed_t;
            // The counted vertices are those before the transform, in path units.
            transformed_t transformed(counted, mtx);
            conv_contour<transformed_t> contour(transformed);
            contour.miter_limit(attr.miter_limit);
            if (!rasterize_outline(state.ras, contour, attr.index,
                    attr.even_odd_flag ? fill_even_odd : fill_non_zero, state.remaining))
                return false;
            render_paint(state, attr, attr.fill_gradient_id, attr.fill_color, mtx);
        }

        if (attr.stroke_flag) {
            // AGG strokes a negative width like its magnitude.
            const double pixel_width = std::fabs(attr.stroke_width) * scale;
            // Written as a negated test so that a NaN width is refused as well.
            if (!(pixel_width <= max_pixel_extent))
                return false;
            typedef conv_stroke<counted_t> stroked_t;
            stroked_t stroked(counted);
            // The width is in path units; the transform after the stroker scales it with the
            // matrix.
            stroked.width(attr.stroke_width);
            stroked.line_join(attr.line_join);
            stroked.line_cap(attr.line_cap);
            stroked.inner_join(inner_round);
            stroked.miter_limit(attr.miter_limit);
            stroked.approximation_scale(scale);
            // Wide strokes flatten curves by angle as well, so their outer edges stay smooth.
            if (pixel_width > 1.0)
                curved.angle_tolerance(0.2);
            conv_transform<stroked_t> transformed(stroked, mtx);
            if (!rasterize_outline(state.ras, transformed, attr.index, fill_non_zero, state.remaining))
                return false;
            // Paths are drawn in storage order and fill before stroke, so later paint covers
            // earlier.
            render_paint(state, attr, attr.stroke_gradient_id, attr.stroke_color, mtx);
        }
    }
    return true;
}

} // namespace svg
} // namespace agg
