#pragma once

// The start of the embedding facade's tests: the process-wide settings a facade changes,
// put back after each test, facades over the build's fonts, map files handed over as file
// objects, and a bitmap's pixels as an image for the raster comparisons.

#include "core/MapSettings.h"
#include "core/SimpleCFile.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "graphics/StandardFontProvider.h"
#include "mapview/FrameBuffer.h"
#include "mapview/TessalineMapRenderer.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <cstring>
#include <memory>
#include <set>
#include <string>

// Every facade installs its scale factor, codecs, scaler and font provider for the whole
// process; the guard puts back what was installed when it was made, so that the other
// tests of the executable render as they expect.
class ProcessWideState {
public:
    ProcessWideState()
        : m_scaleFactor(MapCore::MapSettings::getScaleFactor())
        , m_png(MapGenerator::AGGBitmap::m_pngProcessor)
        , m_jpg(MapGenerator::AGGBitmap::m_jpgProcessor)
        , m_svg(MapGenerator::AGGBitmap::m_svgProcessor)
        , m_scaler(MapGenerator::AGGBitmap::m_imageScaler)
        , m_fonts(MapGenerator::AGGPaint::m_fontProvider)
    {
    }
    ~ProcessWideState()
    {
        MapCore::MapSettings::setScaleFactor(m_scaleFactor);
        MapGenerator::AGGBitmap::m_pngProcessor = m_png;
        MapGenerator::AGGBitmap::m_jpgProcessor = m_jpg;
        MapGenerator::AGGBitmap::m_svgProcessor = m_svg;
        MapGenerator::AGGBitmap::m_imageScaler = m_scaler;
        MapGenerator::AGGPaint::m_fontProvider = m_fonts;
    }
    ProcessWideState(const ProcessWideState&) = delete;
    ProcessWideState& operator=(const ProcessWideState&) = delete;

private:
    float m_scaleFactor;
    std::shared_ptr<ImageFormatInterface> m_png;
    std::shared_ptr<ImageFormatInterface> m_jpg;
    std::shared_ptr<ImageFormatInterface> m_svg;
    std::shared_ptr<ImageScalerInterface> m_scaler;
    std::shared_ptr<FontProviderInterface> m_fonts;
};

namespace Facade {

inline std::shared_ptr<FontProviderInterface> fonts()
{
    return std::make_shared<StandardFontProvider>((TestSupport::resourceDir() + "/fonts/").c_str());
}

// The file object a host hands over: opened for reading, or merely naming the path when
// it does not open (SQLite opens tile files by their name).
inline std::unique_ptr<TessalineFileInterface> file(const std::string& path)
{
    auto opened = std::make_unique<SimpleCFile>();
    opened->openFile(path, "rb");
    return opened;
}

inline bool samePixels(MapGenerator::AGGBitmap& a, MapGenerator::AGGBitmap& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && a.getPixels() && b.getPixels()
        && std::memcmp(a.getPixels(), b.getPixels(), size_t(a.getWidth()) * size_t(a.getHeight()) * 4) == 0;
}

// The distinct pixel values of a bitmap, as read from memory.
inline std::set<uint32_t> colours(MapGenerator::AGGBitmap& bitmap)
{
    std::set<uint32_t> found;
    const size_t count = size_t(bitmap.getWidth()) * size_t(bitmap.getHeight());
    for (size_t i = 0; i < count; ++i) {
        uint32_t value;
        std::memcpy(&value, bitmap.getPixels() + i * 4, 4);
        found.insert(value);
    }
    return found;
}

// The bitmap's bytes (blue, green, red, alpha) are the memory layout of the toolkit's
// ARGB32 on a little-endian machine: an image over them, without copying.
inline QImage image(MapGenerator::AGGBitmap& bitmap)
{
    return QImage(bitmap.getPixels(), bitmap.getWidth(), bitmap.getHeight(), bitmap.getWidth() * 4,
        QImage::Format_ARGB32);
}

} // namespace Facade
