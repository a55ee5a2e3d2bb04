#pragma once

#include "rendertheme/Bitmap.h"
#include "rendertheme/BitmapProperties.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <string>

namespace MapRenderTheme {

// The drawing factory through which a theme decodes bitmaps and creates paints.
// No virtual destructor: implementations are held through pointers of their own type.
class GraphicAdapter {
public:
    // Implementations map BLACK, CYAN, TRANSPARENT and WHITE to 0x000000FF, 0x00FFFFFF,
    // 0x00000000 and 0xFFFFFFFF; any other value gives black.
    enum Color { BLACK = 0, CYAN = 1, TRANSPARENT = 2, WHITE = 3 };

    // Decodes the file named by properties->src, sized as the properties ask (times the
    // map scale factor when the flag is set); null when nothing could be decoded.
    virtual std::shared_ptr<Bitmap> decodeStream(const std::shared_ptr<BitmapProperties>& properties,
                                                 bool scaleBySettings) = 0;
    virtual int getColor(Color color) = 0;
    // A new paint in its initial state, never shared with another caller.
    virtual std::shared_ptr<Paint> getPaint() = 0;
    // The RGBA value of a theme colour text.
    virtual int parseColor(const std::string& text) = 0;

protected:
    GraphicAdapter() = default;
    GraphicAdapter(const GraphicAdapter&) = default;
    GraphicAdapter& operator=(const GraphicAdapter&) = default;
    ~GraphicAdapter() = default;
};

} // namespace MapRenderTheme
