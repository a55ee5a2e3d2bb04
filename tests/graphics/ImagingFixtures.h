#pragma once

// Header-only shared fixtures of the image plug-in and bitmap tests: small images made in code and a
// scope that installs plug-ins into the bitmap class and restores the previous ones.

#include "graphics/AGGBitmap.h"
#include "graphics/ImageFormatInterface.h"
#include "graphics/ImageScalerInterface.h"
#include "graphics/QtImageProcessor.h"
#include "graphics/QtSVGProcessor.h"
#include "graphics/SimpleImageScaler.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ImagingFixtures {

// One pixel of the bitmap layout.
struct Bgra {
    unsigned char b, g, r, a;
};

// A w × h picture in the bitmap layout with distinct, partly transparent pixels.
std::vector<unsigned char> makeBgraPicture(int w, int h);

// Four solid quadrants (red, green, blue, white), opaque: survives lossy JPEG coding.
std::vector<unsigned char> makeQuadrants(int w, int h);

Bgra pixelAt(const unsigned char* pixels, int width, int x, int y);

// Encoded images built with Qt from bitmap-layout pixels: "PNG" or "JPG".
std::string encodeWithQt(const std::vector<unsigned char>& bgra, int w, int h, const char* format, int quality = 95);

// Installs the given plug-ins for the lifetime of the scope.
class PluginScope {
public:
    PluginScope(std::shared_ptr<ImageFormatInterface> png, std::shared_ptr<ImageFormatInterface> jpg,
                std::shared_ptr<ImageFormatInterface> svg, std::shared_ptr<ImageScalerInterface> scaler);
    ~PluginScope();
    PluginScope(const PluginScope&) = delete;
    PluginScope& operator=(const PluginScope&) = delete;

    // The application's set: Qt PNG and JPEG codecs, the Qt SVG codec and the bilinear scaler.
    static std::unique_ptr<PluginScope> qtSet();

private:
    std::shared_ptr<ImageFormatInterface> m_png, m_jpg, m_svg;
    std::shared_ptr<ImageScalerInterface> m_scaler;
};



inline std::vector<unsigned char> makeBgraPicture(int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(10 + 20 * x);
            p[1] = static_cast<unsigned char>(200 - 30 * y);
            p[2] = static_cast<unsigned char>(40 + 7 * (x + y));
            // Opaque, half and fully transparent pixels side by side.
            p[3] = static_cast<unsigned char>((x + y) % 3 == 0 ? 255 : (x + y) % 3 == 1 ? 128 : 0);
        }
    }
    return pixels;
}

inline std::vector<unsigned char> makeQuadrants(int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    const Bgra colours[4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Bgra c = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = c.a;
        }
    }
    return pixels;
}

inline Bgra pixelAt(const unsigned char* pixels, int width, int x, int y)
{
    const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    return Bgra{p[0], p[1], p[2], p[3]};
}

inline std::string encodeWithQt(const std::vector<unsigned char>& bgra, int w, int h, const char* format, int quality)
{
    const QImage image(bgra.data(), w, h, w * 4, QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline PluginScope::PluginScope(std::shared_ptr<ImageFormatInterface> png, std::shared_ptr<ImageFormatInterface> jpg,
                         std::shared_ptr<ImageFormatInterface> svg, std::shared_ptr<ImageScalerInterface> scaler)
    : m_png(MapGenerator::AGGBitmap::m_pngProcessor)
    , m_jpg(MapGenerator::AGGBitmap::m_jpgProcessor)
    , m_svg(MapGenerator::AGGBitmap::m_svgProcessor)
    , m_scaler(MapGenerator::AGGBitmap::m_imageScaler)
{
    MapGenerator::AGGBitmap::m_pngProcessor = std::move(png);
    MapGenerator::AGGBitmap::m_jpgProcessor = std::move(jpg);
    MapGenerator::AGGBitmap::m_svgProcessor = std::move(svg);
    MapGenerator::AGGBitmap::m_imageScaler = std::move(scaler);
}

inline PluginScope::~PluginScope()
{
    MapGenerator::AGGBitmap::m_pngProcessor = m_png;
    MapGenerator::AGGBitmap::m_jpgProcessor = m_jpg;
    MapGenerator::AGGBitmap::m_svgProcessor = m_svg;
    MapGenerator::AGGBitmap::m_imageScaler = m_scaler;
}

inline std::unique_ptr<PluginScope> PluginScope::qtSet()
{
    return std::make_unique<PluginScope>(std::make_shared<QtImageProcessor>(), std::make_shared<QtImageProcessor>(),
                                         std::make_shared<QtSVGProcessor>(), std::make_shared<SimpleImageScaler>(1));
}

} // namespace ImagingFixtures
