#pragma once

#include "graphics/svg/SvgAggHeaders.h"
#include "graphics/svg/SvgPathTokenizer.h"

#include <exception>
#include <memory>

namespace agg {
namespace svg {

class path_renderer;

// Reads an SVG document with expat and fills a path renderer with its paths, attributes and
// gradients. Errors throw agg::svg::exception; unsupported elements are reported on the
// standard error stream and skipped, their children still read.
class parser {
public:
    explicit parser(path_renderer& path);
    ~parser();
    parser(const parser&) = delete;
    parser& operator=(const parser&) = delete;

    // Reads the file (at most max_document_bytes) into the path renderer.
    void parse(const char* fname);

    const char* title() const { return m_title; }
    // The view box as read from the "svg" element: x 0, y 0, width and height -1 without one.
    double view_box_x() const { return m_view_box[0]; }
    double view_box_y() const { return m_view_box[1]; }
    double view_box_width() const { return m_view_box[2]; }
    double view_box_height() const { return m_view_box[3]; }

private:
    static void start_element(void* data, const char* el, const char** attr);
    static void end_element(void* data, const char* el);
    static void content(void* data, const char* s, int len);

    void on_start(const char* el, const char** attr);
    void on_end(const char* el);

    void parse_svg(const char** attr);
    void parse_attr(const char** attr);
    void parse_path(const char** attr);
    void parse_poly(const char** attr, bool close_flag);
    // Applies a shape's presentation attributes and reads the numbers of its geometry
    // attributes `names` into `values` (left as they are when absent).
    void parse_shape_attributes(const char** attr, const char* const* names, double* values, unsigned count);
    void parse_rect(const char** attr);
    void parse_line(const char** attr);
    void parse_circle(const char** attr);
    void parse_ellipse(const char** attr);
    void parse_gradient(const char** attr, bool radial);
    void parse_gradient_stop(const char** attr);
    // The "name: value" pairs of a style value from `begin` to `end`, itself a style value
    // nested `nesting` deep.
    void parse_style(const char* begin, const char* end, unsigned nesting);
    // A transform list, its later functions applied to the coordinates first.
    void parse_transform(const char* str, trans_affine& mtx);
    void parse_path_data(const char* str);

    // A presentation attribute; false when the name is none.
    bool parse_attr(const char* name, const char* value);
    // One "name: value" pair of a style value nested `nesting` deep, trimmed.
    bool parse_name_value(const char* nv_start, const char* nv_end, unsigned nesting);

    // The numbers between the parentheses that follow `str`, at most `max_na` of them;
    // returns the length read up to and with the ")".
    unsigned parse_transform_args(const char* str, double* args, unsigned max_na, unsigned* na);
    // One transform function each: sets `mtx` and returns the length read.
    unsigned parse_matrix(const char* str, trans_affine& mtx);
    unsigned parse_translate(const char* str, trans_affine& mtx);
    unsigned parse_rotate(const char* str, trans_affine& mtx);
    unsigned parse_scale(const char* str, trans_affine& mtx);
    unsigned parse_skew_x(const char* str, trans_affine& mtx);
    unsigned parse_skew_y(const char* str, trans_affine& mtx);

    enum { buf_size = 1024, title_size = 256 };

    path_renderer& m_path;
    path_tokenizer m_tokenizer;
    std::unique_ptr<char[]> m_buf;
    char m_title[title_size];
    unsigned m_title_len;
    bool m_title_flag;
    bool m_path_flag;
    rgba8 m_stop_color;
    double m_view_box[4];

    // An error raised inside an expat callback: kept here and thrown once expat has
    // returned, so that no exception unwinds through expat's C frames.
    std::exception_ptr m_error;
};

} // namespace svg
} // namespace agg
