/*
 * Installs the concrete codecs, image scaler and font provider into the static hooks that
 * AGGBitmap and AGGPaint draw through.
 */
#include "graphics/StandardPlugins.h"

#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "graphics/QtImageProcessor.h"
#include "graphics/QtSVGProcessor.h"
#include "graphics/SimpleImageScaler.h"
#include "graphics/StandardFontProvider.h"

#include <memory>

namespace MapGenerator {

void installStandardPlugins(const std::string& fontDirectory)
{
    AGGPaint::m_fontProvider = std::make_shared<StandardFontProvider>(fontDirectory.c_str());
    // One QtImageProcessor instance serves both the PNG and the JPEG hook, so both formats go
    // through the same object.
    auto qtCodec = std::make_shared<QtImageProcessor>();
    AGGBitmap::m_pngProcessor = qtCodec;
    AGGBitmap::m_jpgProcessor = qtCodec;
    AGGBitmap::m_svgProcessor = std::make_shared<QtSVGProcessor>();
    AGGBitmap::m_imageScaler = std::make_shared<SimpleImageScaler>(1);
}

} // namespace MapGenerator
