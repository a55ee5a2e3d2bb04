#pragma once

// A small pixel buffer with a drawing context attached, and pixel probes.

#include "graphics/Agg2D.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace Agg2DTesting {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(r " << p.r << ", g " << p.g << ", b " << p.b << ", a " << p.a << ")";
}

inline bool near(const Pixel& p, const Pixel& q, int tolerance)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance && std::abs(p.a - q.a) <= tolerance;
}

// Pixels in memory order blue, green, red, alpha, rows top-down without padding.
class Canvas {
public:
    Canvas(unsigned width, unsigned height)
        : m_width(width), m_height(height), m_pixels(size_t(width) * height * 4, 0)
    {
        ctx.attach(m_pixels.data(), width, height, int(width * 4));
    }

    Pixel at(int x, int y) const
    {
        const uint8_t* p = &m_pixels[(size_t(y) * m_width + size_t(x)) * 4];
        return Pixel{p[2], p[1], p[0], p[3]};
    }

    void set(int x, int y, const Pixel& px)
    {
        uint8_t* p = &m_pixels[(size_t(y) * m_width + size_t(x)) * 4];
        p[0] = uint8_t(px.b);
        p[1] = uint8_t(px.g);
        p[2] = uint8_t(px.r);
        p[3] = uint8_t(px.a);
    }

    // Opaque black everywhere.
    void clearBlack() { ctx.clearAll(0, 0, 0, 255); }

    // Number of pixels whose red channel exceeds the threshold.
    int countRed(int threshold = 127) const
    {
        int n = 0;
        for (unsigned y = 0; y < m_height; ++y)
            for (unsigned x = 0; x < m_width; ++x)
                if (at(int(x), int(y)).r > threshold)
                    ++n;
        return n;
    }

    // Columns or rows holding a pixel whose red channel exceeds the threshold: the ink's
    // bounding box; false when there is no ink.
    bool inkBox(int* x1, int* y1, int* x2, int* y2, int threshold = 127) const
    {
        *x1 = int(m_width);
        *y1 = int(m_height);
        *x2 = -1;
        *y2 = -1;
        for (unsigned y = 0; y < m_height; ++y)
            for (unsigned x = 0; x < m_width; ++x)
                if (at(int(x), int(y)).r > threshold) {
                    *x1 = std::min(*x1, int(x));
                    *y1 = std::min(*y1, int(y));
                    *x2 = std::max(*x2, int(x));
                    *y2 = std::max(*y2, int(y));
                }
        return *x2 >= 0;
    }

    unsigned width() const { return m_width; }
    unsigned height() const { return m_height; }
    uint8_t* data() { return m_pixels.data(); }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }

    Agg2D ctx;

private:
    unsigned m_width;
    unsigned m_height;
    std::vector<uint8_t> m_pixels;
};

// An owned image of one colour, viewed as an Agg2D::Image.
struct TestImage {
    TestImage(unsigned w, unsigned h, const Pixel& fill) : width(w), height(h), pixels(size_t(w) * h * 4)
    {
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                set(int(x), int(y), fill);
        image.attach(pixels.data(), w, h, int(w * 4));
    }
    void set(int x, int y, const Pixel& px)
    {
        uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
        p[0] = uint8_t(px.b);
        p[1] = uint8_t(px.g);
        p[2] = uint8_t(px.r);
        p[3] = uint8_t(px.a);
    }
    unsigned width, height;
    std::vector<uint8_t> pixels;
    Agg2D::Image image;
};

inline std::vector<unsigned int> utf32(const std::string& ascii)
{
    return std::vector<unsigned int>(ascii.begin(), ascii.end());
}

} // namespace Agg2DTesting
