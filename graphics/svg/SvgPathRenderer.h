#pragma once

#include "graphics/svg/SvgAggHeaders.h"
#include "graphics/svg/SvgGradient.h"
#include "graphics/svg/SvgLimits.h"

#include <memory>
#include <vector>

namespace agg {
namespace svg {

// The drawing attributes of one path, and of each level of the attribute stack.
struct path_attributes {
    unsigned index;
    rgba8 fill_color;
    rgba8 stroke_color;
    double opacity;
    bool fill_flag;
    bool stroke_flag;
    bool even_odd_flag;
    line_join_e line_join;
    line_cap_e line_cap;
    double miter_limit;
    double stroke_width;
    trans_affine transform;
    char stroke_gradient_id[max_gradient_id];
    char fill_gradient_id[max_gradient_id];

    path_attributes();
    path_attributes(const path_attributes& attr, unsigned idx);
};

// The pixel format the rasteriser writes: blue, green, red, alpha with straight alpha, so
// that anti-aliased edges over the transparent background keep their colour.
typedef pixfmt_alpha_blend_rgba<blender_rgba_plain<rgba8, order_bgra>, rendering_buffer> svg_pixfmt;

// A document's paths in one AGG path storage with one attribute record per path, its
// gradients, and the rasterising of all of it. Coordinates are stored as written; each
// record keeps the transform that maps them to the document's user space.
class path_renderer {
public:
    path_renderer();
    ~path_renderer();
    path_renderer(const path_renderer&) = delete;
    path_renderer& operator=(const path_renderer&) = delete;

    // Empties paths, attributes, the attribute stack and the gradients.
    void remove_all();

    // One path: begin_path pushes a copy of the current attributes and starts a new path in
    // the storage; end_path stores the attributes as the path's record and pops them.
    void begin_path();
    void end_path();

    // Path data; `rel` takes the coordinates relative to the current point. After
    // close_subpath the current point is the start of the closed sub-path.
    void move_to(double x, double y, bool rel = false);
    void line_to(double x, double y, bool rel = false);
    void hline_to(double x, bool rel = false);
    void vline_to(double y, bool rel = false);
    void curve3(double x1, double y1, double x, double y, bool rel = false);
    // A quadratic curve whose control point reflects the previous one.
    void curve3(double x, double y, bool rel = false);
    void curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel = false);
    // A cubic curve whose first control point reflects the previous one.
    void curve4(double x2, double y2, double x, double y, bool rel = false);
    // An SVG elliptical arc; the angle in degrees.
    void arc_to(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x, double y,
        bool rel = false);
    void close_subpath();
    // Appends the vertices of an AGG vertex source (a shape) to the current path.
    template <class VertexSource> void add_shape(VertexSource& source)
    {
        m_storage.concat_path(source);
        check_vertex_count();
    }

    // Attributes.
    path_attributes& cur_attr();
    void push_attr();
    void pop_attr();
    void fill(const rgba8& color);
    void fill_none();
    void fill_url(const char* id);
    void fill_opacity(double op);
    void stroke(const rgba8& color);
    void stroke_none();
    void stroke_url(const char* id);
    void stroke_opacity(double op);
    void even_odd(bool flag);
    void stroke_width(double w);
    void line_join(line_join_e join);
    void line_cap(line_cap_e cap);
    void miter_limit(double ml);
    void opacity(double op);
    trans_affine& transform();

    // Gradients: a gradient element starts one and its end tag realizes it.
    void start_gradient(bool radial);
    gradient* current_gradient() { return m_gradient; }
    void end_gradient();

    // Counter-clockwise orientation for every polygon, as the fill's contour expects.
    void arrange_orientations();
    // The bounding box of all stored coordinates as written; false when there are none.
    bool bounding_rect(double* x1, double* y1, double* x2, double* y2);

    // Rasterises every path, in document order, through `mtx` (user space to pixels).
    // False when a path is too large to render, makes a vertex beyond max_raster_coordinate,
    // or more than `vertex_budget` vertices would reach the rasteriser; the buffer then
    // holds what was drawn before.
    bool render(
        rendering_buffer& buffer, const trans_affine& mtx, std::size_t vertex_budget = max_rendered_vertices);

    const path_storage& storage() const { return m_storage; }
    unsigned path_count() const { return unsigned(m_attr_storage.size()); }
    const path_attributes& attributes(unsigned i) const { return m_attr_storage[i]; }

private:
    struct render_state;

    // Begins a new sub-path at the current point when a drawing command follows a close.
    void ensure_sub_path();
    void to_absolute(double& x, double& y, bool rel) const;
    // Makes (x, y) the current point once a command has added its vertices.
    void end_segment(double x, double y);
    void check_vertex_count() const;
    bool path_extent_fits(unsigned path_id, const trans_affine& mtx) const;
    gradient* find_gradient(const char* id);
    void render_paint(render_state& state, const path_attributes& attr, const char* gradient_id, rgba8 color,
        const trans_affine& mtx);

    path_storage m_storage;
    std::vector<path_attributes> m_attr_storage;
    std::vector<path_attributes> m_attr_stack;
    std::vector<std::unique_ptr<gradient>> m_gradients;
    gradient* m_gradient;

    // The current point and the start of the current sub-path, in coordinates as written.
    double m_cur_x, m_cur_y;
    double m_start_x, m_start_y;
};

} // namespace svg
} // namespace agg
