/*
 * Reads an SVG file with expat and turns its elements into calls on a path_renderer. Groups push
 * and pop attribute records; each shape element opens a path, adds its vertices and ends it;
 * gradient elements create gradients that the stop elements after them fill. Presentation
 * attributes and style declarations go through one attribute dispatcher, whatever element carries
 * them. Expat's C callbacks catch any exception, store it and stop the parser, and parse rethrows
 * it once XML_Parse returns. The whole file is read into memory under a size cap before expat sees
 * it, and entity expansion is bounded by a factor derived from that size.
 */
#include "graphics/svg/SvgParser.h"

#include "graphics/svg/SvgException.h"
#include "graphics/svg/SvgLimits.h"
#include "graphics/svg/SvgPathRenderer.h"
#include "graphics/svg/SvgValues.h"

// Debian's expat is built with DTD support; its header declares the entity expansion limits
// only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace agg {
namespace svg {

namespace {

// Expat's protection against entity expansion bombs starts once this much output is made;
// past it no document may expand its input more than expat's default factor.
constexpr unsigned long long entity_expansion_threshold = 1024 * 1024;
// The factor expat allows by default, should its feature list not tell.
constexpr float fallback_amplification = 100.0f;

// The factor by which expat lets a document's entities expand it unless told otherwise.
float default_amplification()
{
    // Walks expat's runtime feature list up to its end marker. A value below 1 under the
    // default-amplification feature is treated as missing.
    for (const XML_Feature* feature = XML_GetFeatureList(); feature && feature->feature != XML_FEATURE_END;
         ++feature) {
        if (feature->feature == XML_FEATURE_BILLION_LAUGHS_ATTACK_PROTECTION_MAXIMUM_AMPLIFICATION_DEFAULT)
            return feature->value >= 1 ? float(feature->value) : fallback_amplification;
    }
    return fallback_amplification;
}

// These deleters let unique_ptr release the file and the expat parser on every return or throw out
// of parse.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct xml_parser_freer {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that can belong to a number in a transform's argument list; any other character
// separates arguments.
bool is_transform_numeric(char c)
{
    return (c >= '0' && c <= '9') || std::strchr("+-.eE", c) != nullptr;
}

bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// The view box starts with a negative width and height until a viewBox attribute replaces them.
parser::parser(path_renderer& path)
    : m_path(path)
    , m_buf(new char[buf_size])
    , m_title_len(0)
    , m_title_flag(false)
    , m_path_flag(false)
    , m_stop_color(rgba8(0, 0, 0, 255))
    , m_view_box { 0.0, 0.0, -1.0, -1.0 }
{
    // The title stays empty until character data arrives inside a title element.
    m_title[0] = 0;
}

parser::~parser() = default;

void parser::parse(const char* fname)
{
    std::unique_ptr<XML_ParserStruct, xml_parser_freer> xml(XML_ParserCreate(nullptr));
    if (!xml)
        throw exception("Couldn't allocate memory for parser");
    // Clears an error left by a previous parse, so it is not rethrown for this document.
    m_error = nullptr;
    // The callbacks receive expat's parser, which they need to stop it on an error, and
    // find this object as its user data.
    XML_SetUserData(xml.get(), this);
    XML_UseParserAsHandlerArg(xml.get());
    XML_SetElementHandler(xml.get(), start_element, end_element);
    XML_SetCharacterDataHandler(xml.get(), content);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(xml.get(), entity_expansion_threshold);

    std::unique_ptr<std::FILE, file_closer> fd(std::fopen(fname, "rb"));
    if (!fd)
        throw exception("Couldn't open file %s", fname);

    // The whole document goes to expat in one piece: fed in small blocks, expat scans a
    // token that spans many blocks again for every block, which makes one long attribute
    // (megabytes of path data) cost quadratic time.
    std::vector<char> document;
    for (;;) {
        // Reads blocks of buf_size bytes; a block shorter than that ends the loop.
        const std::size_t len = std::fread(m_buf.get(), 1, buf_size, fd.get());
        // The check comes before appending, so a file of exactly max_document_bytes is accepted
        // and the vector never grows past the cap.
        if (document.size() + len > max_document_bytes)
            throw exception("parse: Document too large");
        document.insert(document.end(), m_buf.get(), m_buf.get() + len);
        if (len < buf_size)
            break;
    }
    // Expat bounds the bytes it produces to this factor times the document bytes read so far
    // (once past the activation threshold). From the whole size the factor makes a bound in
    // bytes for a large document; a small one keeps expat's own factor, never a looser one,
    // so that a symbol of a few hundred bytes cannot expand to more than the threshold.
    static const float expat_amplification = default_amplification();
    // Worked numbers, with expat's factor at 100: a 1 MiB document gives 128 MiB / 1 MiB = 128,
    // then min(128, 100) = 100. A 64 MiB document gives 2. An empty one divides by 1 and ends at
    // expat's factor. The outer max keeps the factor at least 1.
    const float bytes_amplification = float(max_expanded_bytes) / float(std::max<std::size_t>(document.size(), 1));
    const float amplification = std::max(std::min(bytes_amplification, expat_amplification), 1.0f);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(xml.get(), amplification);
    // The document size fits an int because of the cap above. XML_TRUE marks this as the final
    // piece.
    const XML_Status status = XML_Parse(xml.get(), document.data(), int(document.size()), XML_TRUE);
    // A handler's exception is rethrown before the status is looked at. Stopping the parser from a
    // handler also makes XML_Parse fail, and the stored exception names the actual cause.
    if (m_error)
        std::rethrow_exception(m_error);
    if (status != XML_STATUS_OK)
        throw exception("%s at line %d\n", XML_ErrorString(XML_GetErrorCode(xml.get())),
            int(XML_GetCurrentLineNumber(xml.get())));

    // Control characters collected in the title, such as newlines, become spaces.
    for (unsigned i = 0; i < m_title_len; ++i)
        if (static_cast<unsigned char>(m_title[i]) < ' ')
            m_title[i] = ' ';
}

void parser::start_element(void* data, const char* el, const char** attr)
{
    // With XML_UseParserAsHandlerArg the first argument is expat's parser, not the user data, so
    // the parser object is fetched through it.
    XML_Parser xml = static_cast<XML_Parser>(data);
    parser& self = *static_cast<parser*>(XML_GetUserData(xml));
    // After one failure, further handler calls do nothing, so only the first exception is kept.
    if (self.m_error)
        return;
    // Exceptions must not unwind through expat's C frames. Each one is captured for parse to
    // rethrow, and the parser is stopped without the option to resume.
    try {
        self.on_start(el, attr);
    } catch (...) {
        self.m_error = std::current_exception();
        XML_StopParser(xml, XML_FALSE);
    }
}

void parser::end_element(void* data, const char* el)
{
    XML_Parser xml = static_cast<XML_Parser>(data);
    parser& self = *static_cast<parser*>(XML_GetUserData(xml));
    if (self.m_error)
        return;
    try {
        self.on_end(el);
    } catch (...) {
        self.m_error = std::current_exception();
        XML_StopParser(xml, XML_FALSE);
    }
}

void parser::content(void* data, const char* s, int len)
{
    parser& self = *static_cast<parser*>(XML_GetUserData(static_cast<XML_Parser>(data)));
    // Text is collected only inside a title element; other character data is dropped.
    if (!self.m_title_flag || len <= 0)
        return;
    // m_title_len never exceeds title_size - 1, so room does not wrap. Text beyond the buffer is
    // cut, and the title stays terminated across several calls.
    const unsigned room = title_size - 1 - self.m_title_len;
    const unsigned n = std::min(unsigned(len), room);
    std::memcpy(self.m_title + self.m_title_len, s, n);
    self.m_title_len += n;
    self.m_title[self.m_title_len] = 0;
}

// Dispatches on the element name. Unknown elements are reported on stderr, but their child
// elements still reach this function.
void parser::on_start(const char* el, const char** attr)
{
    if (std::strcmp(el, "title") == 0) {
        m_title_flag = true;
    } else if (std::strcmp(el, "g") == 0) {
        // The new record is pushed before the group's attributes are read, so they apply to it.
        // The matching pop_attr in on_end discards them.
        m_path.push_attr();
        parse_attr(attr);
    } else if (std::strcmp(el, "path") == 0) {
        if (m_path_flag)
            throw exception("start_element: Nested path");
        // The path's attributes, its data included, are read between begin_path and end_path.
        // m_path_flag is set only afterwards, so a path element inside another path throws.
        m_path.begin_path();
        parse_path(attr);
        m_path.end_path();
        m_path_flag = true;
    } else if (std::strcmp(el, "rect") == 0) {
        parse_rect(attr);
    } else if (std::strcmp(el, "line") == 0) {
        parse_line(attr);
    } else if (std::strcmp(el, "polyline") == 0) {
        parse_poly(attr, false);
    } else if (std::strcmp(el, "polygon") == 0) {
        parse_poly(attr, true);
    } else if (std::strcmp(el, "circle") == 0) {
        parse_circle(attr);
    } else if (std::strcmp(el, "ellipse") == 0) {
        parse_ellipse(attr);
    } else if (std::strcmp(el, "svg") == 0) {
        parse_svg(attr);
    } else if (std::strcmp(el, "linearGradient") == 0) {
        parse_gradient(attr, false);
    } else if (std::strcmp(el, "radialGradient") == 0) {
        parse_gradient(attr, true);
    } else if (std::strcmp(el, "stop") == 0) {
        parse_gradient_stop(attr);
    } else {
        std::fprintf(stderr, "SVGParser igoring tag: \"%s\"\n", el);
    }
}

void parser::on_end(const char* el)
{
    // Only elements that changed parser state on start need an end action; the end tags of shapes,
    // svg and stop do nothing.
    if (std::strcmp(el, "title") == 0)
        m_title_flag = false;
    else if (std::strcmp(el, "g") == 0)
        m_path.pop_attr();
    else if (std::strcmp(el, "path") == 0)
        m_path_flag = false;
    else if (std::strcmp(el, "linearGradient") == 0 || std::strcmp(el, "radialGradient") == 0)
        m_path.end_gradient();
}

void parser::parse_svg(const char** attr)
{
    // Width and height are only checked to be non-negative and are not kept.
    for (unsigned i = 0; attr[i]; i += 2) {
        if (std::strcmp(attr[i], "width") == 0 || std::strcmp(attr[i], "height") == 0) {
            if (parse_double(attr[i + 1]) < 0.0)
                throw exception("parse_svg: Invalid width or height\n");
        } else if (std::strcmp(attr[i], "viewBox") == 0) {
            m_tokenizer.set_path_str(attr[i + 1]);
            unsigned n = 0;
            // Reading stops at four numbers or at the first command letter; numbers after the
            // fourth are ignored.
            while (n < 4 && m_tokenizer.next() && !m_tokenizer.last_command())
                m_view_box[n++] = m_tokenizer.last_number();
            if (n < 4)
                throw exception("parse_svg (viewBox): Too few coordinates");
        }
    }
}

void parser::parse_attr(const char** attr)
{
    for (unsigned i = 0; attr[i]; i += 2)
        parse_attr(attr[i], attr[i + 1]);
}

void parser::parse_path(const char** attr)
{
    // Recognised presentation attributes apply to the open path. "d" is not one of them, so it
    // falls through to the path data reader; any other attribute is ignored.
    for (unsigned i = 0; attr[i]; i += 2)
        if (!parse_attr(attr[i], attr[i + 1]) && std::strcmp(attr[i], "d") == 0)
            parse_path_data(attr[i + 1]);
}

void parser::parse_path_data(const char* str)
{
    m_tokenizer.set_path_str(str);
    // The previous command, written or repeated by further numbers.
    char last = 0;
    while (m_tokenizer.next()) {
        char cmd = m_tokenizer.last_command();
        // For example, "L 1 2 3 4" gives line_to(1, 2), and then, with 3 read again, line_to(3,
        // 4).
        if (cmd == 0) {
            // A number without a command repeats the previous command.
            if (last == 0)
                throw exception("parse_path: Invalid Command %c", m_tokenizer.token_start());
            if (last == 'Z' || last == 'z')
                throw exception("parse_path: Command %c: bad or missing parameters", last);
            // unget puts the number back, so the repeated command reads it as its first argument.
            m_tokenizer.unget();
            cmd = last;
        }
        // Lower-case commands are relative to the current point.
        const bool rel = cmd >= 'a' && cmd <= 'z';
        switch (cmd) {
        case 'M':
        case 'm': {
            // For example, in "M 1 2 m 3 4" last is 'M', not 'm', so the second command is a
            // relative move, not a line.
            const double x = m_tokenizer.next(cmd);
            const double y = m_tokenizer.next(cmd);
            // Pairs after a move, and a move right after a move, are lines.
            if (last == cmd)
                m_path.line_to(x, y, rel);
            else
                m_path.move_to(x, y, rel);
            break;
        }
        case 'L':
        case 'l': {
            const double x = m_tokenizer.next(cmd);
            m_path.line_to(x, m_tokenizer.next(cmd), rel);
            break;
        }
        case 'H':
        case 'h':
            m_path.hline_to(m_tokenizer.next(cmd), rel);
            break;
        case 'V':
        case 'v':
            m_path.vline_to(m_tokenizer.next(cmd), rel);
            break;
        case 'C':
        case 'c': {
            double a[6];
            for (double& v : a)
                v = m_tokenizer.next(cmd);
            m_path.curve4(a[0], a[1], a[2], a[3], a[4], a[5], rel);
            break;
        }
        case 'S':
        case 's': {
            double a[4];
            for (double& v : a)
                v = m_tokenizer.next(cmd);
            m_path.curve4(a[0], a[1], a[2], a[3], rel);
            break;
        }
        case 'Q':
        case 'q': {
            double a[4];
            for (double& v : a)
                v = m_tokenizer.next(cmd);
            m_path.curve3(a[0], a[1], a[2], a[3], rel);
            break;
        }
        case 'T':
        case 't': {
            const double x = m_tokenizer.next(cmd);
            m_path.curve3(x, m_tokenizer.next(cmd), rel);
            break;
        }
        case 'A':
        case 'a': {
            double a[7];
            for (double& v : a)
                v = m_tokenizer.next(cmd);
            // The arguments are rx, ry, the x-axis rotation, the large-arc and sweep flags, and
            // the end point. Any nonzero number counts as a true flag.
            m_path.arc_to(a[0], a[1], a[2], a[3] != 0.0, a[4] != 0.0, a[5], a[6], rel);
            break;
        }
        case 'Z':
        case 'z':
            m_path.close_subpath();
            break;
        default:
            throw exception("parse_path: Invalid Command %c", cmd);
        }
        // last keeps the exact letter, so a repeated command keeps its case and therefore its
        // relative mode.
        last = cmd;
    }
}

// Applies one presentation attribute to the current attribute record. It returns false for a name
// it does not know, which callers use to route that name to shape geometry instead.
bool parser::parse_attr(const char* name, const char* value)
{
    if (std::strcmp(name, "style") == 0) {
        parse_style(value, value + std::strlen(value), 0);
    } else if (std::strcmp(name, "fill") == 0 || std::strcmp(name, "stroke") == 0) {
        // "fill" and "stroke" share this branch and are told apart only by their first letter.
        const bool fill = name[0] == 'f';
        if (std::strcmp(value, "none") == 0) {
            if (fill)
                m_path.fill_none();
            else
                m_path.stroke_none();
        } else if (starts_with(value, "url")) {
            // parse_url returns a new[] string, owned here until the id has been passed on.
            std::unique_ptr<char[]> id(parse_url(value));
            if (fill)
                m_path.fill_url(id.get());
            else
                m_path.stroke_url(id.get());
        } else if (fill) {
            m_path.fill(parse_color(value));
        } else {
            m_path.stroke(parse_color(value));
        }
    } else if (std::strcmp(name, "fill-opacity") == 0) {
        m_path.fill_opacity(parse_double(value));
    } else if (std::strcmp(name, "fill-rule") == 0) {
        // Any value other than "evenodd" selects the non-zero rule.
        m_path.even_odd(std::strcmp(value, "evenodd") == 0);
    } else if (std::strcmp(name, "stroke-width") == 0) {
        m_path.stroke_width(parse_double(value));
    } else if (std::strcmp(name, "stroke-linecap") == 0) {
        // Unknown cap or join names leave the current setting unchanged.
        if (std::strcmp(value, "butt") == 0)
            m_path.line_cap(butt_cap);
        else if (std::strcmp(value, "square") == 0)
            m_path.line_cap(square_cap);
        else if (std::strcmp(value, "round") == 0)
            m_path.line_cap(round_cap);
    } else if (std::strcmp(name, "stroke-linejoin") == 0) {
        if (std::strcmp(value, "miter") == 0)
            m_path.line_join(miter_join);
        else if (std::strcmp(value, "round") == 0)
            m_path.line_join(round_join);
        else if (std::strcmp(value, "bevel") == 0)
            m_path.line_join(bevel_join);
    } else if (std::strcmp(name, "stroke-miterlimit") == 0) {
        m_path.miter_limit(parse_double(value));
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
        m_path.stroke_opacity(parse_double(value));
    } else if (std::strcmp(name, "opacity") == 0) {
        m_path.opacity(parse_double(value));
    } else if (std::strcmp(name, "transform") == 0) {
        trans_affine mtx;
        parse_transform(value, mtx);
        // premultiply makes the element's own transform apply to its coordinates before the
        // transform the record already holds.
        m_path.transform().premultiply(mtx);
    } else if (std::strcmp(name, "stop-color") == 0) {
        m_stop_color = parse_color(value);
    } else if (std::strcmp(name, "stop-opacity") == 0) {
        const double op = parse_double(value);
        // An opacity outside 0 … 1 is ignored and leaves the alpha of the stop colour as it was.
        if (op >= 0.0 && op <= 1.0)
            m_stop_color.a = int8u(op * 255.0 + 0.5);
    } else {
        return false;
    }
    return true;
}

bool parser::parse_name_value(const char* nv_start, const char* nv_end, unsigned nesting)
{
    // A pair without a colon, such as the empty one between ";;", is skipped.
    const char* colon = std::find(nv_start, nv_end, ':');
    if (colon == nv_end)
        return false;
    const char* name_end = colon;
    // Both name and value are trimmed of blanks: " fill : red " becomes "fill" and "red".
    while (nv_start < name_end && is_space(*nv_start))
        ++nv_start;
    while (name_end > nv_start && is_space(name_end[-1]))
        --name_end;
    const char* value = colon + 1;
    while (value < nv_end && is_space(*value))
        ++value;
    while (nv_end > value && is_space(nv_end[-1]))
        --nv_end;
    const std::string name_text(nv_start, name_end);
    // A nested style is read in place: a copy of its value at every level would make deep
    // nesting cost quadratic time and memory.
    if (name_text == "style") {
        parse_style(value, nv_end, nesting + 1);
        return true;
    }
    const std::string value_text(value, nv_end);
    // An unknown name returns false here, and parse_style drops that result, so unknown style
    // properties are ignored.
    return parse_attr(name_text.c_str(), value_text.c_str());
}

void parser::parse_style(const char* begin, const char* end, unsigned nesting)
{
    // Level 0 is the style attribute itself, so 16 nested levels are read and a 17th throws. Pairs
    // applied before the throw stay applied.
    if (nesting > max_style_nesting)
        throw exception("parse_style: Style nested too deeply");
    while (begin < end) {
        const char* pair_end = std::find(begin, end, ';');
        parse_name_value(begin, pair_end, nesting);
        // The last pair needs no trailing semicolon. A trailing semicolon leaves an empty
        // remainder, which ends the loop.
        begin = pair_end == end ? end : pair_end + 1;
    }
}

void parser::parse_shape_attributes(
    const char** attr, const char* const* names, double* values, unsigned count)
{
    // Presentation attributes take precedence over geometry names. A geometry name given twice
    // keeps its last value, and unknown names are ignored.
    for (unsigned i = 0; attr[i]; i += 2) {
        if (parse_attr(attr[i], attr[i + 1]))
            continue;
        for (unsigned k = 0; k < count; ++k) {
            if (std::strcmp(attr[i], names[k]) == 0) {
                values[k] = parse_double(attr[i + 1]);
                break;
            }
        }
    }
}

void parser::parse_rect(const char** attr)
{
    static const char* const names[] = { "x", "y", "width", "height", "rx", "ry" };
    // A radius below 0 stands for one not given.
    double v[] = { 0, 0, 0, 0, -1, -1 };
    // begin_path comes before the attributes are read, so their fill, stroke and transform land on
    // this shape's record.
    m_path.begin_path();
    parse_shape_attributes(attr, names, v, 6);
    const double x = v[0], y = v[1], w = v[2], h = v[3];
    double rx = v[4], ry = v[5];
    if (w < 0.0)
        throw exception("parse_rect: Invalid width: %f", w);
    if (h < 0.0)
        throw exception("parse_rect: Invalid height: %f", h);
    // A radius that is not given takes the other one's value.
    if (rx < 0.0)
        rx = ry;
    if (ry < 0.0)
        ry = rx;
    // A zero width or height still records a path, just without vertices.
    if (w != 0.0 && h != 0.0) {
        if (rx > 0.0 || ry > 0.0) {
            rounded_rect shape(x, y, x + w, y + h, 0.0);
            shape.radius(rx, ry);
            // normalize_radius scales the radii down when they do not fit the rectangle's sides.
            shape.normalize_radius();
            shape.approximation_scale(1.0);
            m_path.add_shape(shape);
        } else {
            // The plain rectangle starts at (x, y) and runs through the corners clockwise in
            // y-down coordinates.
            m_path.move_to(x, y);
            m_path.line_to(x + w, y);
            m_path.line_to(x + w, y + h);
            m_path.line_to(x, y + h);
            m_path.close_subpath();
        }
    }
    m_path.end_path();
}

void parser::parse_line(const char** attr)
{
    static const char* const names[] = { "x1", "y1", "x2", "y2" };
    double v[] = { 0, 0, 0, 0 };
    m_path.begin_path();
    parse_shape_attributes(attr, names, v, 4);
    m_path.move_to(v[0], v[1]);
    m_path.line_to(v[2], v[3]);
    // A line encloses no area; filled, the fill's half-pixel contour would draw a sliver
    // with miter spikes beyond its ends.
    m_path.fill_none();
    m_path.end_path();
}

namespace {

// Four cubic arcs through the ends of the axes; each control point lies 0.56 of the radius
// from its on-curve point along the tangent.
void add_elliptic_outline(path_renderer& path, double cx, double cy, double rx, double ry)
{
    // For example, r = 10 puts each control point 5.6 units from its axis end.
    const double kx = 0.56 * rx;
    const double ky = 0.56 * ry;
    path.move_to(cx, cy - ry);
    // The outline starts at the top axis end, passes the right, bottom and left ends in turn, then
    // closes.
    path.curve4(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    path.curve4(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    path.curve4(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    path.curve4(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    path.close_subpath();
}

} // namespace

void parser::parse_circle(const char** attr)
{
    static const char* const names[] = { "cx", "cy", "r" };
    double v[] = { 0, 0, 0 };
    m_path.begin_path();
    parse_shape_attributes(attr, names, v, 3);
    const double r = v[2];
    if (r < 0.0)
        throw exception("parse_circle: Invalid radius: %f", r);
    // A zero radius still records an empty path, as a zero rx or ry does for an ellipse.
    if (r != 0.0)
        add_elliptic_outline(m_path, v[0], v[1], r, r);
    m_path.end_path();
}

void parser::parse_ellipse(const char** attr)
{
    static const char* const names[] = { "cx", "cy", "rx", "ry" };
    double v[] = { 0, 0, 0, 0 };
    m_path.begin_path();
    parse_shape_attributes(attr, names, v, 4);
    const double rx = v[2], ry = v[3];
    if (rx < 0.0)
        throw exception("parse_ellipse: Invalid x-radius: %f", rx);
    if (ry < 0.0)
        throw exception("parse_ellipse: Invalid y-radius: %f", ry);
    if (rx != 0.0 && ry != 0.0)
        add_elliptic_outline(m_path, v[0], v[1], rx, ry);
    m_path.end_path();
}

void parser::parse_poly(const char** attr, bool close_flag)
{
    std::vector<double> coords;
    m_path.begin_path();
    for (unsigned i = 0; attr[i]; i += 2) {
        // Only "points" supplies coordinates; several such attributes append to one list.
        if (parse_attr(attr[i], attr[i + 1]) || std::strcmp(attr[i], "points") != 0)
            continue;
        m_tokenizer.set_path_str(attr[i + 1]);
        while (m_tokenizer.next()) {
            // Any command letter in points throws, unlike path data, where letters are commands.
            if (m_tokenizer.last_command())
                throw exception("path_tokenizer::next : Invalid Character %c", m_tokenizer.last_command());
            // The cap counts coordinates, two per vertex.
            if (coords.size() >= 2 * max_vertices)
                throw exception("parse_path: Too many vertices");
            coords.push_back(m_tokenizer.last_number());
        }
    }
    if (coords.size() % 2 != 0)
        throw exception("parse_poly: Odd number of coordinates");
    // Missing points throw too; a single pair records only a move.
    if (coords.size() < 2)
        throw exception("parse_poly: Too few coordinates");
    m_path.move_to(coords[0], coords[1]);
    for (std::size_t k = 2; k < coords.size(); k += 2)
        m_path.line_to(coords[k], coords[k + 1]);
    if (close_flag)
        m_path.close_subpath();
    m_path.end_path();
}

void parser::parse_gradient(const char** attr, bool radial)
{
    m_path.start_gradient(radial);
    gradient& g = *m_path.current_gradient();
    for (unsigned i = 0; attr[i]; i += 2) {
        if (std::strcmp(attr[i], "id") == 0) {
            g.set_id(attr[i + 1]);
        } else if (std::strcmp(attr[i], "gradientTransform") == 0) {
            trans_affine mtx;
            parse_transform(attr[i + 1], mtx);
            g.transform().premultiply(mtx);
        } else {
            // Other attributes, such as x1 or cx, are kept as text for realize to read.
            g.set_attribute(attr[i], attr[i + 1]);
        }
    }
}

void parser::parse_gradient_stop(const char** attr)
{
    gradient* g = m_path.current_gradient();
    if (!g)
        throw exception("parse_gradient_stop() outside of gradient tag!\n");
    // The limit counts every stop added, including those that build_table later drops as
    // duplicates.
    if (g->stop_count() >= int(max_gradient_stops))
        throw exception("parse_gradient_stop: Too many stops");
    // A stop without colour attributes is opaque black, the initial value of "stop-color".
    m_stop_color = rgba8(0, 0, 0, 255);
    double offset = 0.0;
    // Only offset, style, stop-color and stop-opacity are read. A style goes through the general
    // dispatcher, so the stop-color and stop-opacity inside it set m_stop_color just as the
    // attributes do.
    for (unsigned i = 0; attr[i]; i += 2) {
        const char* name = attr[i];
        if (std::strcmp(name, "offset") == 0)
            offset = parse_double(attr[i + 1]);
        else if (std::strcmp(name, "style") == 0 || std::strcmp(name, "stop-color") == 0
            || std::strcmp(name, "stop-opacity") == 0)
            parse_attr(name, attr[i + 1]);
    }
    // Offsets are clamped: 1.5 becomes 1, and -0.2 becomes 0.
    g->add_stop(std::min(std::max(offset, 0.0), 1.0), m_stop_color);
}

void parser::parse_transform(const char* str, trans_affine& mtx)
{
    // Scans character by character. A lower-case letter that starts a known function consumes that
    // function through its ")"; anything else is skipped one character at a time.
    while (*str) {
        if (*str >= 'a' && *str <= 'z') {
            trans_affine step;
            unsigned len = 0;
            if (starts_with(str, "matrix"))
                len = parse_matrix(str, step);
            else if (starts_with(str, "translate"))
                len = parse_translate(str, step);
            else if (starts_with(str, "rotate"))
                len = parse_rotate(str, step);
            else if (starts_with(str, "scale"))
                len = parse_scale(str, step);
            else if (starts_with(str, "skewX"))
                len = parse_skew_x(str, step);
            else if (starts_with(str, "skewY"))
                len = parse_skew_y(str, step);
            // Worked example: in "translate(10,0) scale(2)" the scale ends up applied first, so
            // the point (1, 0) becomes (2, 0) and then (12, 0).
            if (len) {
                // The later function of a list applies to the coordinates first.
                mtx.premultiply(step);
                str += len;
                continue;
            }
        }
        ++str;
    }
}

unsigned parser::parse_transform_args(const char* str, double* args, unsigned max_na, unsigned* na)
{
    *na = 0;
    const char* ptr = str;
    // The arguments lie between the first "(" and the first ")" after it; if either is missing,
    // the call throws.
    while (*ptr && *ptr != '(')
        ++ptr;
    if (*ptr == 0)
        throw exception("parse_transform_args: Invalid syntax");
    const char* end = ptr;
    while (*end && *end != ')')
        ++end;
    if (*end == 0)
        throw exception("parse_transform_args: Invalid syntax");

    while (ptr < end) {
        if (!is_transform_numeric(*ptr)) {
            ++ptr;
            continue;
        }
        if (*na >= max_na)
            throw exception("parse_transform_args: Too many arguments");
        // read_number starts at the first numeric character, and the whole run of numeric
        // characters is then skipped. Commas and spaces act as separators.
        args[(*na)++] = read_number(ptr);
        while (ptr < end && is_transform_numeric(*ptr))
            ++ptr;
    }
    // The length counts from the function name through the closing ")", so parse_transform resumes
    // right after it.
    return unsigned(end + 1 - str);
}

unsigned parser::parse_matrix(const char* str, trans_affine& mtx)
{
    double args[6] = { 0, 0, 0, 0, 0, 0 };
    unsigned na = 0;
    const unsigned len = parse_transform_args(str, args, 6, &na);
    // Exactly six numbers are needed; fewer throw here, and more already throw while the arguments
    // are read.
    if (na != 6)
        throw exception("parse_matrix: Invalid number of arguments");
    mtx = trans_affine(args[0], args[1], args[2], args[3], args[4], args[5]);
    return len;
}

unsigned parser::parse_translate(const char* str, trans_affine& mtx)
{
    double args[2] = { 0, 0 };
    unsigned na = 0;
    const unsigned len = parse_transform_args(str, args, 2, &na);
    // Missing arguments stay 0, so "translate(5)" moves by (5, 0).
    mtx = trans_affine_translation(args[0], args[1]);
    return len;
}

unsigned parser::parse_rotate(const char* str, trans_affine& mtx)
{
    double args[3] = { 0, 0, 0 };
    unsigned na = 0;
    const unsigned len = parse_transform_args(str, args, 3, &na);
    if (na == 1) {
        mtx = trans_affine_rotation(deg2rad(args[0]));
    } else if (na == 3) {
        // The centred form moves the centre to the origin, rotates, and moves it back; each *=
        // applies after the steps before it.
        mtx = trans_affine_translation(-args[1], -args[2]);
        mtx *= trans_affine_rotation(deg2rad(args[0]));
        mtx *= trans_affine_translation(args[1], args[2]);
    } else {
        // Two arguments, or none, throw.
        throw exception("parse_rotate: Invalid number of arguments");
    }
    return len;
}

unsigned parser::parse_scale(const char* str, trans_affine& mtx)
{
    double args[2] = { 0, 0 };
    unsigned na = 0;
    const unsigned len = parse_transform_args(str, args, 2, &na);
    // A single argument scales both axes by the same amount.
    if (na == 1)
        args[1] = args[0];
    mtx = trans_affine_scaling(args[0], args[1]);
    return len;
}

unsigned parser::parse_skew_x(const char* str, trans_affine& mtx)
{
    double arg = 0;
    unsigned na = 0;
    const unsigned len = parse_transform_args(str, &arg, 1, &na);
    // Angles are in degrees, as for rotate.
    mtx = trans_affine_skewing(deg2rad(arg), 0.0);
    return len;
}

unsigned parser::parse_skew_y(const char* str, trans_affine& mtx)
{
    double arg = 0;
    unsigned na = 0;
    const unsigned len = parse_transform_args(str, &arg, 1, &na);
    mtx = trans_affine_skewing(0.0, deg2rad(arg));
    return len;
}

} // namespace svg
} // namespace agg
