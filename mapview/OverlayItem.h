#pragma once

#include "core/MapTypes.h"
#include "mapview/PayloadInterface.h"
#include "rendertheme/Bitmap.h"

#include <cstdint>
#include <memory>

namespace MapGenerator {

// Something drawn above the map: a line, a filled shape, a pinned bitmap or a circle.
// Positions are geographic; an item draws each at its map pixel at the zoom level minus
// the origin, the map pixel of the canvas's top-left corner. Items are drawn on the
// overlay thread and hit-tested on the GUI thread.
//
// No virtual destructor: items are always held through shared pointers made with their
// concrete type, and the protected destructor keeps a delete through this class from
// compiling.
class OverlayItem {
public:
    // box: the visible area (items do not use it); distance: the ground distance in
    // kilometres that 10 pixels cover at the view centre. False when nothing was drawn.
    virtual bool draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin, float distance)
        = 0;
    // Canvas pixels of the picture last drawn.
    virtual bool isUnderPixelPosition(float x, float y) = 0;
    virtual float getHeight() { return 0; }
    virtual float getWidth() { return 0; }

    // The owner's object this item stands for (a track segment, a waypoint); null unless
    // the owner sets it. Items never look into it.
    std::shared_ptr<PayloadInterface> m_payload;

protected:
    OverlayItem() = default;
    OverlayItem(const OverlayItem&) = delete;
    OverlayItem& operator=(const OverlayItem&) = delete;
    ~OverlayItem() = default;
};

} // namespace MapGenerator
