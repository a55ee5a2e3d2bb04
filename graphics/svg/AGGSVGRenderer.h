#pragma once

#include "graphics/svg/SvgPathRenderer.h"

// One SVG document read by the engine's own SVG reader, rasterised at any size into a
// buffer of 32-bit pixels (blue, green, red, alpha; straight alpha). One thread at a time.
class AGGSVGRenderer {
public:
    AGGSVGRenderer();

    // Reads the document, replacing the one held; false when it cannot be read or has no
    // positive size (the renderer is then empty).
    bool openFile(const char* path);
    // The document's size: its view box, or else the extent of its coordinates.
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }
    // Clears width × height pixels to transparent and draws the document stretched to them.
    // False when the drawing failed part way; the buffer then holds what was drawn.
    bool renderImage(unsigned char* buffer, int width, int height);

private:
    agg::svg::path_renderer m_path;
    float m_width;
    float m_height;
};
