#pragma once

#include <cstddef>

namespace agg {
namespace svg {

// Bounds on what one document may ask of the reader and the rasteriser. Map symbols hold a
// few hundred vertices and a handful of groups; the limits leave room for far larger
// drawings while keeping a hostile document from exhausting memory or time.

// Bytes of one document file.
constexpr std::size_t max_document_bytes = 64u * 1024 * 1024;
// Bytes the XML parser may produce from one document: its own and those that its entity
// references expand to, together. Room for a document of the largest size to double; a
// smaller document may expand no more than the parser's own default factor allows.
constexpr std::size_t max_expanded_bytes = 2 * max_document_bytes;
// Style values nested in style values ("style:style:fill:red"). A style pair is read like
// an attribute, so such nesting reads, but no drawing needs more than a level or two.
constexpr unsigned max_style_nesting = 16;
// Nesting of groups and paths on the attribute stack.
constexpr std::size_t max_attribute_depth = 1024;
// Paths (attribute records) in one document.
constexpr std::size_t max_paths = 100000;
// Stored vertices of all paths of one document (about 17 bytes each).
constexpr std::size_t max_vertices = 1u << 20;
// Gradients in one document, and colour stops in one gradient.
constexpr std::size_t max_gradients = 1024;
constexpr std::size_t max_gradient_stops = 256;
// Magnitude of any number read from the document. Larger values are no drawing anyone
// means, and would make curve and arc approximation produce unbounded vertex counts.
constexpr double max_number = 1.0e9;
// Extent in pixels of one path's control points, and of a stroke width, after the image
// transform; a path beyond it ends the rendering as a failure.
constexpr double max_pixel_extent = 16777216.0;
// Magnitude in pixels of any vertex handed to the rasteriser. The contour and stroke
// generators can place vertices far beyond a path's control points, or make them no
// numbers at all (the miters of nearly parallel edges, as a near-vertical skew makes them,
// under a miter limit below 1); such a vertex ends the rendering as a failure.
constexpr double max_raster_coordinate = 1.0e15;
// Vertices handed to the rasteriser while rendering one document.
constexpr std::size_t max_rendered_vertices = 8u * 1024 * 1024;
// Magnitude at which gradient-space coordinates are held before AGG's integer gradient
// arithmetic sees them: the radial gradient squares them in sixteenths of a unit, which
// overflows a few thousand units out. Gradients end at 128 and pad beyond, so holding
// farther pixels at this distance changes no colour.
constexpr double max_gradient_coordinate = 256.0;
// Length of a gradient id stored in an attribute record, including its terminating zero.
constexpr std::size_t max_gradient_id = 64;

} // namespace svg
} // namespace agg
