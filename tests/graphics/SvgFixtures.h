#pragma once

// Shared fixtures of the SVG reader tests: documents written from inline text into a
// temporary folder and rasterised through SvgFileReader.

#include "graphics/SvgFileReader.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace SvgFixtures {

// One pixel of the bitmap layout (blue, green, red, alpha in memory), read back as RGBA.
struct Rgba {
    int r, g, b, a;
};

// A rendered document; `ok` is false when the reader returned no image.
struct Rendering {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    Rgba at(int x, int y) const
    {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return Rgba { p[2], p[1], p[0], p[3] };
    }
};

// A document of the given body inside an svg element with a 20 × 20 view box (or the
// given opening tag).
inline std::string document(const std::string& body,
    const std::string& svgTag = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                "viewBox=\"0 0 20 20\">")
{
    return svgTag + body + "</svg>";
}

// Writes `text` into a file of the folder and returns its path.
inline std::string writeDocument(
    const TestSupport::TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.file(name);
    TestSupport::writeFile(path, text);
    return path;
}

// Renders a file through the codec at the requested size (below 1: the document's own).
inline Rendering render(SvgFileReader& reader, const std::string& path, int width, int height)
{
    Rendering result;
    int w = 0, h = 0;
    unsigned char* pixels = reader.loadImageFromFile(path.c_str(), w, h, nullptr, width, height);
    if (!pixels)
        return result;
    result.ok = true;
    result.width = w;
    result.height = h;
    result.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    std::free(pixels);
    return result;
}

// Writes and renders a document text in a fresh folder with a fresh reader.
inline Rendering renderText(const std::string& text, int width, int height)
{
    TestSupport::TempDir dir;
    SvgFileReader reader;
    return render(reader, writeDocument(dir, "doc.svg", text), width, height);
}

} // namespace SvgFixtures
