#pragma once

#include "graphics/AGGMutex.h"
#include "mapview/Overlay.h"

#include <memory>
#include <vector>

namespace MapGenerator {

// An ordered list of items, drawn in list order (the last on top) and hit-tested in list
// order (the first hit wins). Owners change m_items under the overlay controller's lock
// and then ask the overlay thread to redraw.
class ListOverlay : public Overlay {
public:
    ListOverlay() = default;

    void draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, float distance) override;
    std::shared_ptr<OverlayItem> isUnderPixelPosition(float x, float y) override;

    AGGMutex m_mutex;
    std::vector<std::shared_ptr<OverlayItem>> m_items;
};

} // namespace MapGenerator
