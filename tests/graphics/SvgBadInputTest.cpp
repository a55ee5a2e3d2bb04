// Hostile and broken SVG documents: each is refused as a failure, or renders what it
// soundly can, without crashing, hanging or reading out of bounds.

#include "graphics/svg/AGGSVGRenderer.h"
#include "graphics/svg/SvgException.h"
#include "graphics/svg/SvgLimits.h"
#include "graphics/svg/SvgParser.h"
#include "graphics/svg/SvgPathRenderer.h"
#include "tests/graphics/SvgFixtures.h"

#include <gtest/gtest.h>

#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime; GCC ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#define TESSALINE_HEAP_HOOKS 1
#else
#define TESSALINE_HEAP_HOOKS 0
#endif

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using namespace SvgFixtures;

namespace {

// A document that reads but whose rendering the limits stop.
enum class Outcome { Refused, Renders, RenderFails };

struct BadCase {
    const char* name;
    std::string text;
    Outcome outcome;
    // For a document that renders: its pixels at (5, 10) and (15, 10), red and alpha.
    int leftRed = 0, leftAlpha = 0, rightRed = 0, rightAlpha = 0;
};

std::string repeat(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(SvgBadInput, EachCaseFailsAsAFailureOrRendersSoundly)
{
    const std::string bomb = "<?xml version='1.0'?><!DOCTYPE svg ["
                             "<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
                             "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                             "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
                             "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                             "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
                             "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
                             "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>"
                             "<svg viewBox='0 0 10 10'><title>&g;</title><rect width='5' height='5'/></svg>";
    // Expanding to 136 MiB, 86 times this document's size: each entity sixteen of the one
    // before, the document's bytes in a comment ahead of the expansion.
    const std::string largeExpansion = "<?xml version='1.0'?><!DOCTYPE svg [<!--" + std::string(1600000, 'x')
        + "--><!ENTITY a '" + std::string(1024, 'a')
        + "'>"
          "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
          "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
          "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
          "<!ENTITY e '"
        + repeat("&d;", 34)
        + "'>]><svg viewBox='0 0 10 10'><title>&e;</title><rect width='5' height='5'/></svg>";
    const std::string id63(63, 'i');
    const std::string id64(64, 'i');
    const std::string redHalf = "<rect x='10' width='10' height='20' fill='red'/>";

    const std::vector<BadCase> cases = {
        { "truncated document", "<svg viewBox='0 0 20 20'><rect width='5' height='5'/><path d='M0 0 L",
            Outcome::Refused },
        { "unterminated path", document("<path d='M 0 0 L 10 10 L 5'/>"), Outcome::Refused },
        { "unterminated attribute", document("<path d='M 0 0 L 10 10/>"), Outcome::Refused },
        { "100,000 nested groups",
            document(repeat("<g>", 100000) + "<rect width='5' height='5'/>" + repeat("</g>", 100000)),
            Outcome::Refused },
        { "10 million path commands", document("<path d='M0 0" + repeat("h1", 10000000) + "'/>"),
            Outcome::Refused },
        { "100,001 paths", document(repeat("<path d='M0 0 h5 v5'/>", 100001)), Outcome::Refused },
        { "1,025 gradients", document(repeat("<linearGradient/>", 1025) + "<rect width='5' height='5'/>"),
            Outcome::Refused },
        { "257 stops in one gradient",
            document("<linearGradient>" + repeat("<stop offset='0.5'/>", 257)
                + "</linearGradient><rect width='5' height='5'/>"),
            Outcome::Refused },
        { "63-byte gradient id",
            document("<linearGradient id='" + id63
                + "'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='red'/>"
                  "</linearGradient><rect width='20' height='20' fill='url(#"
                + id63 + ")'/>"),
            Outcome::Renders, 255, 255, 255, 255 },
        { "64-byte gradient id", document("<rect width='20' height='20' fill='url(#" + id64 + ")'/>"),
            Outcome::Refused },
        { "1e999 as a length", document("<rect width='1e999' height='10'/>"), Outcome::Refused },
        { "1e999 in path data", document("<path d='M0 0 L1e999 5 L5 5 z'/>"), Outcome::Refused },
        { "1e999 in a transform", document("<rect width='5' height='5' transform='scale(1e999)'/>"),
            Outcome::Refused },
        { "nan as a radius", document("<circle cx='5' cy='5' r='nan'/>"), Outcome::Refused },
        { "nan in path data", document("<path d='M nan 0 L 5 5'/>"), Outcome::Refused },
        { "nan in the view box", "<svg viewBox='0 0 nan 10'><rect width='5' height='5'/></svg>",
            Outcome::Refused },
        { "unknown element, its children read",
            document("<blink><rect width='20' height='20' fill='red'/></blink>"), Outcome::Renders, 255, 255,
            255, 255 },
        { "gradient referring to itself",
            document("<linearGradient id='g' xlink:href='#g'/><rect width='10' height='20' fill='url(#g)'/>"
                + redHalf),
            Outcome::Renders, 0, 0, 255, 255 },
        { "gradients referring to each other",
            document("<linearGradient id='a' xlink:href='#b'/><linearGradient id='b' xlink:href='#a'/>"
                     "<rect width='10' height='20' fill='url(#a)' stroke='url(#b)'/>"
                + redHalf),
            Outcome::Renders, 0, 0, 255, 255 },
        { "entity expansion bomb", bomb, Outcome::Refused },
        { "entity expansion beyond its bound in bytes", largeExpansion, Outcome::Refused },
        { "style nested 100,000 deep",
            document("<rect width='20' height='20' style='" + repeat("style:", 100000) + "fill:red'/>"),
            Outcome::Refused },
        { "style nested in a style", document("<rect width='20' height='20' style='style: style:fill:red'/>"),
            Outcome::Renders, 255, 255, 255, 255 },
        { "path far beyond the image",
            document("<rect width='900000000' height='900000000' fill='red'/>" + redHalf),
            Outcome::RenderFails },
        { "stroke far wider than the image",
            document("<line x1='0' y1='5' x2='10' y2='5' stroke='red' stroke-width='900000000'/>"),
            Outcome::RenderFails },
        { "stroke of a negative width far wider than the image",
            document("<line x1='0' y1='5' x2='10' y2='5' stroke='red' stroke-width='-900000000'/>"),
            Outcome::RenderFails },
        // The fill's outline gets miters of no number at the sharp corners the skew makes.
        { "near-vertical skew under a miter limit below 1",
            document("<path d='M7.5 0 l0 1 l10 0.5' transform='rotate(89.9999) skewX(89.9999)' "
                     "stroke-miterlimit='0.5'/>"),
            Outcome::RenderFails },
        { "transforms that overflow when composed",
            document(repeat("<g transform='scale(1e8)'>", 50) + "<rect width='1' height='1'/>"
                + repeat("</g>", 50)),
            Outcome::RenderFails },
    };

    TestSupport::TempDir dir;
    for (const BadCase& c : cases) {
        const std::string path = writeDocument(dir, "bad.svg", c.text);
        SvgFileReader reader;
        const Rendering image = render(reader, path, 20, 20);
        switch (c.outcome) {
        case Outcome::Refused: {
            EXPECT_FALSE(image.ok) << c.name;
            int w = -7, h = -7;
            EXPECT_FALSE(SvgFileReader().getImageDimensions(path.c_str(), w, h)) << c.name;
            EXPECT_EQ(w, -7) << c.name;
            break;
        }
        case Outcome::RenderFails: {
            EXPECT_FALSE(image.ok) << c.name;
            AGGSVGRenderer renderer;
            EXPECT_TRUE(renderer.openFile(path.c_str())) << c.name;
            break;
        }
        case Outcome::Renders:
            ASSERT_TRUE(image.ok) << c.name;
            // What cannot paint stays transparent; the rest of the document renders.
            EXPECT_EQ(image.at(5, 10).r, c.leftRed) << c.name;
            EXPECT_EQ(image.at(5, 10).a, c.leftAlpha) << c.name;
            EXPECT_EQ(image.at(15, 10).r, c.rightRed) << c.name;
            EXPECT_EQ(image.at(15, 10).a, c.rightAlpha) << c.name;
            break;
        }
    }
}

// Bytes allocated on the heap, counted through the address sanitizer's allocation hooks
// while a counter is running: the most held at once since it started.
class HeapPeak {
public:
    HeapPeak()
    {
#if TESSALINE_HEAP_HOOKS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        m_available = installed;
#endif
        s_current = 0;
        s_peak = 0;
        s_running = m_available;
    }
    ~HeapPeak() { s_running = false; }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    bool available() const { return m_available; }
    long long peak() const { return s_peak; }

private:
#if TESSALINE_HEAP_HOOKS
    static void onMalloc(const volatile void*, size_t size)
    {
        if (!s_running)
            return;
        const long long now = s_current += static_cast<long long>(size);
        long long peak = s_peak;
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) { }
    }
    static void onFree(const volatile void* pointer)
    {
        if (s_running && pointer)
            s_current -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
    }
#endif

    bool m_available = false;
    static std::atomic<bool> s_running;
    static std::atomic<long long> s_current;
    static std::atomic<long long> s_peak;
};

std::atomic<bool> HeapPeak::s_running { false };
std::atomic<long long> HeapPeak::s_current { 0 };
std::atomic<long long> HeapPeak::s_peak { 0 };

// The error, or an empty text, of reading the document with the parser itself.
std::string parseError(const std::string& path)
{
    agg::svg::path_renderer paths;
    agg::svg::parser parser(paths);
    try {
        parser.parse(path.c_str());
    } catch (const agg::svg::exception& e) {
        return e.msg();
    }
    return std::string();
}

// A symbol of a few hundred bytes whose entities, nested five deep, would expand to 120 MiB
// inside one attribute is refused by the parser's amplification bound once its output
// passes the bound's threshold, as expat would refuse it by default, at the cost of an
// ordinary symbol's memory. A style made of nested entities of ordinary size still reads.
TEST(SvgBadInput, NestedEntitiesExpandNoFurtherThanTheParsersDefault)
{
    const std::string sixteen = "'&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;&X;'>";
    const auto level = [&sixteen](char name, char below) {
        std::string entity = std::string("<!ENTITY ") + name + " " + sixteen;
        for (char& c : entity)
            if (c == 'X')
                c = below;
        return entity;
    };
    // 120 bytes, sixteen times over at five levels: 120 MiB.
    const std::string bomb = "<?xml version='1.0'?>\n<!DOCTYPE svg [\n<!ENTITY a '" + std::string(120, 'a') + "'>\n"
        + level('b', 'a') + "\n" + level('c', 'b') + "\n" + level('d', 'c') + "\n" + level('e', 'd') + "\n"
        + level('f', 'e') + "\n]>\n"
        + document("<title>symbol</title><rect width='20' height='20' fill='red' class='&f;'/>");
    ASSERT_LT(bomb.size(), 1024u);
    const std::string nestedStyle = "<?xml version='1.0'?><!DOCTYPE svg ["
                                    "<!ENTITY red 'fill:red'><!ENTITY none 'stroke:none'>"
                                    "<!ENTITY plain '&red;;&none;'><!ENTITY shape 'opacity:1;&plain;'>]>"
        + document("<rect x='10' width='10' height='20' style='&shape;'/>");

    TestSupport::TempDir dir;
    const std::string bombPath = writeDocument(dir, "bomb.svg", bomb);
    const std::string stylePath = writeDocument(dir, "style.svg", nestedStyle);
    const std::string amplificationError = XML_ErrorString(XML_ERROR_AMPLIFICATION_LIMIT_BREACH);

    long long symbolPeak = 0;
    {
        HeapPeak heap;
        EXPECT_EQ(parseError(stylePath), "");
        symbolPeak = heap.peak();
    }
    long long bombPeak = 0;
    {
        HeapPeak heap;
        EXPECT_NE(parseError(bombPath).find(amplificationError), std::string::npos) << parseError(bombPath);
        bombPeak = heap.peak();
    }
    SvgFileReader reader;
    EXPECT_FALSE(render(reader, bombPath, 20, 20).ok);
    const Rendering image = render(reader, stylePath, 20, 20);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.at(5, 10).a, 0);
    EXPECT_EQ(image.at(15, 10).r, 255);
    EXPECT_EQ(image.at(15, 10).a, 255);

    if (!HeapPeak().available())
        GTEST_SKIP() << "the heap is counted only under the address sanitizer";
    // The parser's threshold is a megabyte of output; its pool may double that.
    EXPECT_LT(bombPeak - symbolPeak, 4LL * 1024 * 1024) << "bomb " << bombPeak << ", symbol " << symbolPeak;
}

// The rendering stops, as a failure, once it has handed its budget of vertices to the
// rasteriser: wide round joins make many vertices of few.
TEST(SvgBadInput, RenderingStopsAtItsVertexBudget)
{
    TestSupport::TempDir dir;
    const std::string path = writeDocument(dir, "joins.svg",
        document("<path fill='none' stroke='red' stroke-width='40' stroke-linejoin='round' d='M0 0"
            + repeat(" l1 9 1 -9", 2000) + "'/>"));
    agg::svg::path_renderer paths;
    agg::svg::parser parser(paths);
    parser.parse(path.c_str());
    std::vector<unsigned char> pixels(20 * 20 * 4);
    agg::rendering_buffer buffer(pixels.data(), 20, 20, 20 * 4);
    const agg::trans_affine identity;
    EXPECT_TRUE(paths.render(buffer, identity, 1000000));
    EXPECT_FALSE(paths.render(buffer, identity, 10000));
    EXPECT_LT(paths.storage().total_vertices(), 10000u);
}

// The outline of the right half of the 20 × 20 view box in `count` points, most of them
// along its top edge; clockwise on screen, or the other way round.
std::string rightHalfPoints(int count, bool clockwise)
{
    std::vector<std::string> points;
    const int topPoints = count - 3;
    for (int i = 0; i < topPoints; ++i)
        points.push_back(std::to_string(10.0 + 10.0 * i / (topPoints - 1)) + ",0");
    points.insert(points.end(), { "20,20", "10,20", "10,10" });
    if (!clockwise)
        std::reverse(points.begin(), points.end());
    std::string text;
    for (const std::string& point : points)
        text += point + " ";
    return text;
}

// Paths stored in AGG's blocks of 256 vertices that they fill exactly read and render like
// any other, in either orientation: the orientation pass at opening stays inside the
// vertices the paths hold.
TEST(SvgBadInput, PathsThatFillWholeVertexBlocksRender)
{
    struct Case {
        const char* name;
        std::string element; // with %s for the points
        int points;
    };
    const std::vector<Case> cases = {
        { "polyline of 256 points", "<polyline fill='red' points='%s'/>", 256 },
        { "polygon of 255 points", "<polygon fill='red' points='%s'/>", 255 },
        { "polygon of 511 points", "<polygon fill='red' points='%s'/>", 511 },
        // 5 vertices with the close, the stop between the paths, and 250.
        { "two paths of 256 vertices together",
            "<polygon fill='red' points='10,0 20,0 20,20 10,20'/><polyline fill='red' points='%s'/>", 250 },
    };
    for (const Case& c : cases) {
        Rgba edges[2][2];
        for (bool clockwise : { true, false }) {
            std::string element = c.element;
            element.replace(element.find("%s"), 2, rightHalfPoints(c.points, clockwise));
            const Rendering image = renderText(document(element), 20, 20);
            ASSERT_TRUE(image.ok) << c.name;
            EXPECT_EQ(image.at(15, 10).r, 255) << c.name;
            EXPECT_EQ(image.at(15, 10).a, 255) << c.name;
            EXPECT_EQ(image.at(5, 10).a, 0) << c.name;
            edges[clockwise][0] = image.at(9, 10);
            edges[clockwise][1] = image.at(10, 10);
        }
        // Both orientations are arranged alike, so the fill's outline lies alike.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(edges[0][i].a, edges[1][i].a) << c.name;
    }
}

// Every prefix of a small document is malformed XML and is refused.
TEST(SvgBadInput, EveryTruncationIsRefused)
{
    const std::string text = document("<title>t</title><g fill='#0a0' transform='rotate(30 10 10)'>"
                                      "<linearGradient id='g'><stop offset='0' stop-color='red'/>"
                                      "<stop offset='1' stop-color='blue'/></linearGradient>"
                                      "<path d='M2 2 C5 1 8 1 10 4 S15 8 18 18 Q10 15 2 18 A8 8 0 0 1 2 2z'/>"
                                      "<circle cx='10' cy='10' r='3' fill='url(#g)'/></g>");
    TestSupport::TempDir dir;
    SvgFileReader whole;
    ASSERT_TRUE(render(whole, writeDocument(dir, "whole.svg", text), 16, 16).ok);
    for (size_t length = 0; length < text.size(); ++length) {
        SvgFileReader reader;
        const std::string path = writeDocument(dir, "cut.svg", text.substr(0, length));
        EXPECT_FALSE(render(reader, path, 16, 16).ok) << "cut at " << length;
    }
}

// Bytes of a document overwritten one at a time: whatever still reads renders or is
// refused as a whole, and a document that reads has a positive size.
TEST(SvgBadInput, FlippedBytesNeverBreakTheReader)
{
    const std::string text
        = document("<g stroke='#123' stroke-width='2'><path d='M2 2 l6 0 0 6 z m9 9 h5 v5'/>"
                   "<rect x='1' y='12' width='6' height='6' rx='2'/>"
                   "<polygon points='12,2 18,2 15,8' transform='skewX(10)'/></g>");
    const char replacements[] = { '\0', '<', '\'', '9', '-', ')' };
    TestSupport::TempDir dir;
    int opened = 0, refused = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        for (char replacement : replacements) {
            std::string flipped = text;
            flipped[i] = replacement;
            const std::string path = writeDocument(dir, "flip.svg", flipped);
            AGGSVGRenderer renderer;
            if (!renderer.openFile(path.c_str())) {
                ++refused;
                continue;
            }
            ++opened;
            EXPECT_GT(renderer.getWidth(), 0.0f);
            EXPECT_GT(renderer.getHeight(), 0.0f);
            std::vector<unsigned char> pixels(16 * 16 * 4);
            renderer.renderImage(pixels.data(), 16, 16);
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
