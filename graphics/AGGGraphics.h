#pragma once

#include "rendertheme/GraphicAdapter.h"

#include <memory>
#include <string>

namespace MapGenerator {

// The process-wide factory through which a render theme decodes its symbols, creates its
// paints and reads colours. Stateless: any thread may use it.
class AGGGraphics : public MapRenderTheme::GraphicAdapter {
public:
    AGGGraphics() = default;

    // SVG for a source ending in ".svg" (case-sensitive), otherwise PNG or JPEG by content.
    std::shared_ptr<MapRenderTheme::Bitmap> decodeStream(
        const std::shared_ptr<MapRenderTheme::BitmapProperties>& properties, bool scaleBySettings) override;
    int getColor(Color color) override;
    std::shared_ptr<MapRenderTheme::Paint> getPaint() override;
    // "#RRGGBB", "#AARRGGBB" or one of the named colours; anything else is opaque black.
    int parseColor(const std::string& text) override;

    std::shared_ptr<MapRenderTheme::Paint> getPaintStatic();

    static std::shared_ptr<AGGGraphics> INSTANCE;
};

} // namespace MapGenerator
