// The SVG reader's parsing: stored geometry and attributes, document sizes, and the error
// texts of malformed documents.

#include "graphics/svg/SvgParser.h"
#include "graphics/svg/AGGSVGRenderer.h"
#include "graphics/svg/SvgException.h"
#include "graphics/svg/SvgPathRenderer.h"
#include "graphics/svg/SvgValues.h"
#include "tests/graphics/SvgFixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace SvgFixtures;

namespace {

// One stored entry: the command returned by the storage together with its coordinates.
struct Vertex {
    unsigned cmd;
    double x, y;
};

// The stored vertices of path `index`, up to its end.
std::vector<Vertex> pathVertices(const agg::svg::path_renderer& paths, unsigned index)
{
    std::vector<Vertex> vertices;
    const agg::path_storage& storage = paths.storage();
    // All paths share one storage. Each path's attributes give its first vertex index, and the
    // path runs up to the next stop command.
    for (unsigned i = paths.attributes(index).index; i < storage.total_vertices(); ++i) {
        Vertex v { 0, 0, 0 };
        v.cmd = storage.vertex(i, &v.x, &v.y);
        if (agg::is_stop(v.cmd))
            break;
        vertices.push_back(v);
    }
    return vertices;
}

// Parses a document text into `paths`; the error text, or empty on success.
std::string parseText(const std::string& text, agg::svg::path_renderer& paths)
{
    TestSupport::TempDir dir;
    const std::string path = writeDocument(dir, "doc.svg", text);
    // Parse errors arrive as agg::svg::exception, whose message is returned. An empty string means
    // success, which the tests compare against.
    try {
        agg::svg::parser parser(paths);
        parser.parse(path.c_str());
    } catch (const agg::svg::exception& e) {
        return e.msg();
    }
    return std::string();
}

TEST(SvgParser, CircleIsFourCubicArcsWithControlPointsAt056OfTheRadius)
{
    agg::svg::path_renderer paths;
    ASSERT_EQ(parseText(document("<circle cx='50' cy='50' r='10'/>"), paths), "");
    const std::vector<Vertex> v = pathVertices(paths, 0);
    ASSERT_GE(v.size(), 4u);
    EXPECT_TRUE(agg::is_move_to(v[0].cmd));
    EXPECT_DOUBLE_EQ(v[0].x, 50);
    EXPECT_DOUBLE_EQ(v[0].y, 40);
    EXPECT_EQ(v[1].cmd, unsigned(agg::path_cmd_curve4));
    // The first control point lies 0.56 of the radius along the tangent: 50 + 0.56 × 10 = 55.6.
    // The second sits 5.6 above the arc's end (60, 50), at y 44.4.
    EXPECT_DOUBLE_EQ(v[1].x, 55.6);
    EXPECT_DOUBLE_EQ(v[1].y, 40);
    EXPECT_DOUBLE_EQ(v[2].x, 60);
    EXPECT_DOUBLE_EQ(v[2].y, 44.4);
    EXPECT_DOUBLE_EQ(v[3].x, 60);
    EXPECT_DOUBLE_EQ(v[3].y, 50);
    // Closed after four arcs back at the start.
    ASSERT_EQ(v.size(), 14u);
    // One move, four arcs of three vertices each and the closing command make 14 entries. The
    // thirteenth entry is the arc's end back at the start (50, 40).
    EXPECT_DOUBLE_EQ(v[12].x, 50);
    EXPECT_DOUBLE_EQ(v[12].y, 40);
    EXPECT_TRUE(agg::is_end_poly(v[13].cmd));
    EXPECT_TRUE(agg::is_closed(v[13].cmd));
}

TEST(SvgParser, PathDataBecomesMovesLinesAndCloses)
{
    agg::svg::path_renderer paths;
    ASSERT_EQ(parseText(document("<path d='M 0 0 10 0 10 10 z'/><path d='m 1 1 2 2'/><path d='M1 1 M5 5'/>"),
                  paths),
        "");
    // Pairs after the first M become lines, and z adds a closed end-of-polygon entry: a move, two
    // lines and the close.
    const std::vector<Vertex> triangle = pathVertices(paths, 0);
    ASSERT_EQ(triangle.size(), 4u);
    EXPECT_TRUE(agg::is_move_to(triangle[0].cmd));
    EXPECT_TRUE(agg::is_line_to(triangle[1].cmd));
    EXPECT_TRUE(agg::is_line_to(triangle[2].cmd));
    EXPECT_DOUBLE_EQ(triangle[2].x, 10);
    EXPECT_DOUBLE_EQ(triangle[2].y, 10);
    EXPECT_TRUE(agg::is_closed(triangle[3].cmd));

    const std::vector<Vertex> relative = pathVertices(paths, 1);
    ASSERT_EQ(relative.size(), 2u);
    EXPECT_TRUE(agg::is_move_to(relative[0].cmd));
    EXPECT_TRUE(agg::is_line_to(relative[1].cmd));
    // Relative pairs add to the current point: (1, 1) plus (2, 2) is (3, 3).
    EXPECT_DOUBLE_EQ(relative[1].x, 3);
    EXPECT_DOUBLE_EQ(relative[1].y, 3);

    // A move written right after a move is a line.
    const std::vector<Vertex> moves = pathVertices(paths, 2);
    // Still two entries, because the second M does not start a new sub-path.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(agg::is_line_to(moves[1].cmd));
}

TEST(SvgParser, AttributesCollectThroughGroupsAndStyles)
{
    agg::svg::path_renderer paths;
    ASSERT_EQ(
        parseText(document("<g opacity='0.5' stroke='blue' stroke-width='3'>"
                           "<rect width='1' height='1' transform='translate(10,0) scale(2)' opacity='0.5'/>"
                           "<g style='stroke-linecap:round;stroke-linejoin:bevel;fill-rule:nonzero;"
                           "stroke-miterlimit:7;fill:none'><rect width='1' height='1'/></g></g>"
                           "<rect width='1' height='1' stroke='url(#grad)' fill='url(#other)'/>"),
            paths),
        "");
    // Groups add no paths of their own, so the three rectangles are the three paths.
    ASSERT_EQ(paths.path_count(), 3u);
    const agg::svg::path_attributes& first = paths.attributes(0);
    // The group's opacity 0.5 times the rectangle's own 0.5 gives 0.25. The stroke colour and
    // width come from the group alone.
    EXPECT_DOUBLE_EQ(first.opacity, 0.25);
    EXPECT_TRUE(first.stroke_flag);
    EXPECT_EQ(first.stroke_color.b, 255);
    EXPECT_DOUBLE_EQ(first.stroke_width, 3);
    double x = 1, y = 1;
    // The later function applies first: (1, 1) scaled by 2 is (2, 2), then moved by 10 is (12, 2).
    first.transform.transform(&x, &y);
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 2);

    const agg::svg::path_attributes& second = paths.attributes(1);
    // Only the outer group's 0.5 reaches this path. The inner style sets cap, join, fill rule and
    // miter limit, and fill:none turns fill off.
    EXPECT_DOUBLE_EQ(second.opacity, 0.5);
    EXPECT_EQ(second.line_cap, agg::round_cap);
    EXPECT_EQ(second.line_join, agg::bevel_join);
    EXPECT_FALSE(second.even_odd_flag);
    EXPECT_DOUBLE_EQ(second.miter_limit, 7);
    EXPECT_FALSE(second.fill_flag);

    // Outside the groups the defaults are back.
    const agg::svg::path_attributes& third = paths.attributes(2);
    // The defaults are full opacity, even-odd fill, fill on and stroke width 1. Values written as
    // url(#...) are kept as gradient ids without the hash.
    EXPECT_DOUBLE_EQ(third.opacity, 1);
    EXPECT_TRUE(third.even_odd_flag);
    EXPECT_TRUE(third.fill_flag);
    EXPECT_STREQ(third.stroke_gradient_id, "grad");
    EXPECT_STREQ(third.fill_gradient_id, "other");
    EXPECT_DOUBLE_EQ(third.stroke_width, 1);
}

TEST(SvgParser, ColoursByNameHexAndRgb)
{
    struct ColourCase {
        const char* text;
        int r, g, b, a;
    };
    // Leading spaces are skipped, and a missing rgb() value reads as 0. A hex text of neither 3
    // nor 6 digits ends up in blue as 0x12. The all-z name is the table's end mark, with every
    // channel 0, alpha included.
    const ColourCase cases[] = {
        { "red", 255, 0, 0, 255 },
        { "rgb(255,0,0)", 255, 0, 0, 255 },
        { "#f00", 255, 0, 0, 255 },
        { "  #ff0000", 255, 0, 0, 255 },
        { "aliceblue", 240, 248, 255, 255 },
        { "yellowgreen", 154, 205, 50, 255 },
        { "rgb(10,20)", 10, 20, 0, 255 },
        { "#12", 0, 0, 0x12, 255 },
        { "zzzzzzzzzzz", 0, 0, 0, 0 },
    };
    for (const ColourCase& c : cases) {
        const agg::rgba8 colour = agg::svg::parse_color(c.text);
        EXPECT_EQ(colour.r, c.r) << c.text;
        EXPECT_EQ(colour.g, c.g) << c.text;
        EXPECT_EQ(colour.b, c.b) << c.text;
        EXPECT_EQ(colour.a, c.a) << c.text;
    }
    // The table is sorted for its binary search and holds the 147 keywords and the end mark.
    for (size_t i = 1; i < agg::svg::color_count; ++i)
        EXPECT_TRUE(agg::svg::cmp_color(agg::svg::colors[i - 1], agg::svg::colors[i]))
            << agg::svg::colors[i].name;

    // Lookup is case sensitive: 'Red' throws just like an unknown or overlong name.
    const char* unknown[] = { "Red", "notacolour", "averyveryverylongcolourname" };
    for (const char* text : unknown)
        EXPECT_THROW(agg::svg::parse_color(text), agg::svg::exception) << text;
}

TEST(SvgParser, NumbersAndReferences)
{
    // Leading spaces are skipped, a percent sign divides by 100, a unit suffix is ignored, and
    // text without a number reads as 0.
    EXPECT_DOUBLE_EQ(agg::svg::parse_double("  2.5"), 2.5);
    EXPECT_DOUBLE_EQ(agg::svg::parse_double("50%"), 0.5);
    EXPECT_DOUBLE_EQ(agg::svg::parse_double("12px"), 12);
    EXPECT_DOUBLE_EQ(agg::svg::parse_double("+1e2"), 100);
    EXPECT_DOUBLE_EQ(agg::svg::parse_double("abc"), 0);
    // An underflowing exponent reads as 0. Overflow, nan, infinity and even the finite 5e9 throw.
    EXPECT_DOUBLE_EQ(agg::svg::parse_double("1e-999"), 0);
    for (const char* bad : { "1e999", "nan", "-inf", "5e9" })
        EXPECT_THROW(agg::svg::parse_double(bad), agg::svg::exception) << bad;

    // The id comes back in a char array owned by the unique_ptr. Spaces before the hash are
    // skipped, and the id keeps everything up to the closing parenthesis, inner and trailing
    // spaces included. A missing parenthesis or hash gives an empty id.
    for (const auto& c : std::vector<std::pair<const char*, const char*>> { { "url(#grad)", "grad" },
             { "url( #a b )", "a b " }, { "url(#open", "" }, { "url(nohash)", "" } }) {
        std::unique_ptr<char[]> id(agg::svg::parse_url(c.first));
        EXPECT_STREQ(id.get(), c.second) << c.first;
    }
}

TEST(SvgParser, NumbersKeepTheirDecimalPointUnderADecimalCommaLocale)
{
    // The current locale's name is copied, because the string setlocale returns may be overwritten
    // by the next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup generates it)";
    agg::svg::path_renderer paths;
    const std::string error = parseText(
        document("<circle cx='50.5' cy='50' r='10' opacity='0.5' transform='translate(0.25)'/>"), paths);
    // Results are read before the locale is restored and asserted only afterwards, so a failing
    // assertion cannot leave the decimal-comma locale in place. The path count guards against
    // reading a path that a failed parse never stored.
    const double opacity = paths.path_count() ? paths.attributes(0).opacity : 0.0;
    const std::vector<Vertex> v = paths.path_count() ? pathVertices(paths, 0) : std::vector<Vertex>();
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(error, "");
    EXPECT_DOUBLE_EQ(opacity, 0.5);
    ASSERT_GE(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0].x, 50.5);
    // Stored vertices carry no transform: 50.5 stays 50.5 despite translate(0.25). The first
    // control point is 50.5 + 0.56 × 10 = 56.1.
    EXPECT_DOUBLE_EQ(v[1].x, 56.1);
}

TEST(SvgParser, DocumentSizeFromTheViewBoxOrElseTheCoordinates)
{
    struct SizeCase {
        const char* name;
        std::string text;
        bool opens;
        float width, height;
    };
    // A view box wins over width and height. Without one, the size is the spread of the
    // coordinates as written: the path from (2, 3) to (12, 8) plus the rectangle inside it give 10
    // by 5, whatever the scale. A zero extent fails to open and leaves both sizes 0.
    const SizeCase cases[] = {
        { "view box", "<svg viewBox='0 0 24 16' width='48' height='32'><rect width='1' height='1'/></svg>",
            true, 24, 16 },
        { "view box with commas", "<svg viewBox='0,0,14,14'><rect width='1' height='1'/></svg>", true, 14,
            14 },
        { "coordinates as written, before transforms",
            "<svg><path d='M2 3 L12 8' transform='scale(5)'/><rect x='4' y='4' width='1' height='1'/></svg>",
            true, 10, 5 },
        { "no svg element", "<g><rect x='1' y='1' width='3' height='2'/></g>", true, 3, 2 },
        { "no extent", "<svg><path d='M2 3 L2 8'/></svg>", false, 0, 0 },
        { "empty view box and no paths", "<svg viewBox='0 0 0 0'/>", false, 0, 0 },
    };
    TestSupport::TempDir dir;
    for (const SizeCase& c : cases) {
        // A fresh renderer for each case, while the one file name is overwritten every time.
        AGGSVGRenderer renderer;
        EXPECT_EQ(renderer.openFile(writeDocument(dir, "size.svg", c.text).c_str()), c.opens) << c.name;
        EXPECT_FLOAT_EQ(renderer.getWidth(), c.width) << c.name;
        EXPECT_FLOAT_EQ(renderer.getHeight(), c.height) << c.name;
    }
}

TEST(SvgParser, MalformedDocumentsThrowTheirMessages)
{
    struct ErrorCase {
        std::string body;
        const char* message;
    };
    const std::string stopStyle = "<linearGradient id='g'><stop style='fill:red'/></linearGradient>";
    // Messages must match exactly, including the trailing newline some carry and the six decimals
    // of printed numbers.
    const ErrorCase cases[] = {
        { "<path d='M 0 0 L 10'/>", "parse_path: Unexpected end of path" },
        { "<path d='M 0 0 L 10 Z'/>", "parse_path: Command L: bad or missing parameters" },
        { "<path d='M 0 0 F 1 1'/>", "parse_path: Invalid Command F" },
        { "<path d='M 0 0 p'/>", "parse_path: Invalid Command p" },
        { "<path d='10 10'/>", "parse_path: Invalid Command 1" },
        { "<path d='M 0 0 L 1 x'/>", "path_tokenizer::next : Invalid Character x" },
        { "<path d='M0 0'><path d='M0 0'/></path>", "start_element: Nested path" },
        { "<svg viewBox='0 0 10'/>", "parse_svg (viewBox): Too few coordinates" },
        { "<svg width='-1'/>", "parse_svg: Invalid width or height\n" },
        { "<circle r='-1'/>", "parse_circle: Invalid radius: -1.000000" },
        { "<ellipse rx='-2' ry='1'/>", "parse_ellipse: Invalid x-radius: -2.000000" },
        { "<ellipse rx='2' ry='-1'/>", "parse_ellipse: Invalid y-radius: -1.000000" },
        { "<rect width='-3' height='1'/>", "parse_rect: Invalid width: -3.000000" },
        { "<rect width='3' height='-1'/>", "parse_rect: Invalid height: -1.000000" },
        { "<polygon points='1,2,3'/>", "parse_poly: Odd number of coordinates" },
        { "<polyline points=''/>", "parse_poly: Too few coordinates" },
        { "<rect width='1' height='1' transform='matrix(1 2 3)'/>",
            "parse_matrix: Invalid number of arguments" },
        { "<rect width='1' height='1' transform='rotate(1 2)'/>",
            "parse_rotate: Invalid number of arguments" },
        { "<rect width='1' height='1' transform='translate 10'/>", "parse_transform_args: Invalid syntax" },
        { "<rect width='1' height='1' transform='scale(1 2 3)'/>",
            "parse_transform_args: Too many arguments" },
        { "<rect width='1' height='1' fill='Red'/>", "parse_color: Invalid color name 'Red'" },
        { "<stop offset='0'/>", "parse_gradient_stop() outside of gradient tag!\n" },
        { stopStyle, "cur_attr : Attribute stack is empty" },
        { "<svg viewBox='0 0 1 1'><g><rect/>", "no element found at line 1\n" },
        { "<g></svg>", "mismatched tag at line 1\n" },
    };
    for (const ErrorCase& c : cases) {
        agg::svg::path_renderer paths;
        // Bodies opening with <svg are whole documents, and the rest are wrapped in the default
        // one. So '<g></svg>' meets a closing tag that does not match its group, and the unclosed
        // document ends before its elements do.
        const std::string text = c.body.rfind("<svg", 0) == 0 ? c.body : document(c.body);
        EXPECT_EQ(parseText(text, paths), c.message) << c.body;
    }

    agg::svg::path_renderer paths;
    agg::svg::parser parser(paths);
    try {
        // The message for a file that cannot be opened names the path as given.
        parser.parse("/nonexistent/folder/icon.svg");
        ADD_FAILURE() << "a missing file parsed";
    } catch (const agg::svg::exception& e) {
        EXPECT_STREQ(e.msg(), "Couldn't open file /nonexistent/folder/icon.svg");
    }
}

TEST(SvgParser, TitleKeepsItsFirst255BytesWithControlsAsSpaces)
{
    TestSupport::TempDir dir;
    // The entity &#233; becomes the two UTF-8 bytes of é, and the tab and newline become spaces,
    // so the first 13 bytes are 3 + 2 + 8. The 400 x characters push the title past 255 bytes,
    // where it is cut.
    const std::string text = document("<title>Caf&#233;\tand\nbar" + std::string(400, 'x') + "</title>");
    agg::svg::path_renderer paths;
    agg::svg::parser parser(paths);
    parser.parse(writeDocument(dir, "title.svg", text).c_str());
    const std::string title = parser.title();
    ASSERT_EQ(title.size(), 255u);
    EXPECT_EQ(title.substr(0, 13), "Caf\xc3\xa9 and bar");
}

} // namespace
