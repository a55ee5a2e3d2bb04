/*
 * Collects gradient stops and attributes as the parser meets them. realize then turns the
 * attributes into a mapping from the 256-unit gradient square to user space, and builds the colour
 * table from the stops sorted by offset.
 */
#include "graphics/svg/SvgGradient.h"

#include "graphics/svg/SvgValues.h"

#include <algorithm>
#include <cmath>

namespace agg {
namespace svg {

gradient::gradient()
    : m_num_stops(0)
    , m_kind(0)
    , m_opacity(1.0)
    , m_has_table(false)
{
}

gradient::~gradient() = default;

void gradient::add_stop(double offset, rgba8 color)
{
    m_stops.push_back(stop { offset, color });
    ++m_num_stops;
}

const char* gradient::attribute(const char* name) const
{
    const auto found = m_attributes.find(name);
    return found == m_attributes.end() ? nullptr : found->second.c_str();
}

double gradient::number_attribute(const char* name, double fallback) const
{
    const char* text = attribute(name);
    if (!text)
        return fallback;
    while (*text == ' ')
        ++text;
    return read_number(text);
}

namespace {

// A table position of an offset in 0 … 1: 0 … 256, rounded.
int tablePosition(double offset)
{
    return int(std::lround(offset * gradient::table_size));
}

} // namespace

void gradient::build_table(double opacity)
{
    m_opacity = opacity;
    // The work is done on a copy, so m_stops keeps document order and the table can be rebuilt at
    // another opacity.
    std::vector<stop> stops = m_stops;
    std::stable_sort(
        stops.begin(), stops.end(), [](const stop& a, const stop& b) { return a.offset < b.offset; });
    // After the stable sort, equal offsets sit in document order, so the first stop given at an
    // offset wins and later ones at that offset are dropped.
    stops.erase(std::unique(stops.begin(), stops.end(),
                    [](const stop& a, const stop& b) { return a.offset == b.offset; }),
        stops.end());
    m_has_table = !stops.empty();
    if (!m_has_table)
        return;
    for (stop& s : stops) {
        // An opacity that would push the alpha outside 0 … 1 leaves that stop's alpha as it was.
        const double alpha = s.color.a / 255.0 * opacity;
        if (alpha >= 0.0 && alpha <= 1.0)
            s.color.a = int8u(alpha * 255.0 + 0.5);
    }

    int entry = 0;
    // Entries before the first stop take its colour. For example, stops at 0.25 red and 0.75 blue
    // fill entries 0 … 63 red, blend entries 64 … 191 from red toward blue, and fill entries 192 …
    // 255 blue.
    const int first = std::min(tablePosition(stops.front().offset), int(table_size));
    for (; entry < first; ++entry)
        m_table[entry] = stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const int end = std::min(tablePosition(stops[i].offset), int(table_size));
        // Stops that round to the same entry add no entries, but the later one still starts the
        // next blend.
        if (end <= entry)
            continue;
        color_interpolator<rgba8> ci(stops[i - 1].color, stops[i].color, unsigned(end - entry));
        for (; entry < end; ++entry, ++ci)
            m_table[entry] = ci.color();
    }
    for (; entry < table_size; ++entry)
        m_table[entry] = stops.back().color;
}

void linear_gradient::realize()
{
    const double x1 = number_attribute("x1", -128.0);
    const double y1 = number_attribute("y1", -128.0);
    const double x2 = number_attribute("x2", 128.0);
    const double y2 = number_attribute("y2", -128.0);
    // Maps three corners of the gradient square so that x runs from (x1, y1) to (x2, y2) and y
    // runs perpendicular at the same scale. For example, 0, 0, 10, 0 gives the corners (0, 0),
    // (10, 0) and (10, 10).
    const double parallelogram[6] = { x1, y1, x2, y2, x2 - (y2 - y1), y2 + (x2 - x1) };
    trans_affine mapping(-128.0, -128.0, 128.0, 128.0, parallelogram);
    // multiply appends, so gradient coordinates pass through this geometry first and then through
    // the gradientTransform already held.
    mapping.multiply(m_transform);
    m_transform = mapping;
    m_kind = 0;
    build_table(1.0);
}

void radial_gradient::realize()
{
    const double cx = number_attribute("cx", 0.0);
    const double cy = number_attribute("cy", 0.0);
    const double r = number_attribute("r", 100.0);
    // The square maps the gradient origin to (cx, cy) and the distance 128 to r.
    const double square[6] = { cx - r, cy - r, cx + r, cy - r, cx + r, cy + r };
    trans_affine mapping(-128.0, -128.0, 128.0, 128.0, square);
    mapping.multiply(m_transform);
    m_transform = mapping;
    m_kind = 1;
    build_table(1.0);
}

} // namespace svg
} // namespace agg
