#pragma once

#include "core/MapTypes.h"
#include "mapview/OverlayItem.h"
#include "rendertheme/Bitmap.h"

#include <cstdint>
#include <memory>

namespace MapGenerator {

// A layer of overlay items above the map, drawn by the overlay thread into its picture.
//
// No virtual destructor: overlays are held through shared pointers made with their
// concrete type.
class Overlay {
public:
    // distance: the ground distance in kilometres that 10 pixels cover at the view centre.
    virtual void draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, float distance)
        = 0;
    // The item under the canvas pixel, or null.
    virtual std::shared_ptr<OverlayItem> isUnderPixelPosition(float x, float y) = 0;

protected:
    Overlay() = default;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    ~Overlay() = default;

    // The map pixel of the box's top-left corner (west, north) at the zoom level: the
    // canvas origin of the items.
    static MapCore::Point canvasOrigin(const MapCore::BoundingBox& box, uint8_t zoom);
};

} // namespace MapGenerator
