#pragma once

// The value syntax of SVG attributes: colours, numbers and url references.

#include "graphics/svg/SvgAggHeaders.h"

#include <cstddef>

namespace agg {
namespace svg {

// One entry of the colour table: a name of at most 21 bytes, zero-padded, and its colour.
struct named_color {
    char name[22];
    int8u r, g, b, a;
};

// The 147 colour keywords of SVG 1.1, opaque, sorted by name for a binary search, and last
// "zzzzzzzzzzz", fully transparent.
extern const named_color colors[148];
constexpr std::size_t color_count = 148;

// The comparator of the colour table's binary search: strcmp on the names.
bool cmp_color(const named_color& a, const named_color& b);

// A colour text after leading spaces: "#rgb", "#" and hexadecimal digits, "rgb(r,g,b)" or a
// colour name (case-sensitive). Throws agg::svg::exception for an unknown name.
rgba8 parse_color(const char* text);

// A number after leading spaces, divided by 100 when the text ends with "%". Throws for a
// value that is not finite or beyond max_number.
double parse_double(const char* text);

// The text between "#" and ")", in a new array the caller deletes with delete[]; an empty
// text when either is missing.
char* parse_url(const char* text);

// The number at the start of `text`, read like strtod in the "C" locale whatever the
// process locale: 0 when no number starts there. Sets `end` past the number. Throws for
// "inf", "nan", overflow and magnitudes beyond max_number.
double read_number(const char* text, const char** end = nullptr);

} // namespace svg
} // namespace agg
