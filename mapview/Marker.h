#pragma once

#include "graphics/AGGBitmap.h"
#include "graphics/AGGMutex.h"
#include "graphics/AGGPaint.h"
#include "mapview/OverlayItem.h"

#include <atomic>
#include <memory>

namespace MapGenerator {

// A bitmap pinned to a geographic position: centred on it (the default), standing on it
// with the middle of its lower edge (bottom anchor, which wins over the centre anchor), or
// with its top-left corner there (neither). Turned about its centre by the rotation.
// The hit area is the unrotated box of the last draw.
class Marker final : public OverlayItem {
public:
    Marker(const MapCore::GeoPoint& position, std::shared_ptr<AGGBitmap> bitmap);

    bool draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin,
        float distance) override;
    // Bounds included; false without a bitmap or while hidden. The hit test and the box's
    // size read the box under the marker's lock: the overlay thread writes it at every draw.
    bool isUnderPixelPosition(float x, float y) override;
    float getHeight() override;
    float getWidth() override;

    // Whether the box touches the canvas, edges included.
    static bool intersect(
        MapRenderTheme::Bitmap& canvas, double left, double top, double right, double bottom);

    // Under m_mutex.
    void setPosition(double latitude, double longitude);
    void setRotation(float degrees);
    void setBitmap(std::shared_ptr<AGGBitmap> bitmap);

    // Read without the lock by draw, so that a hidden marker costs nothing.
    std::atomic<bool> m_visible { true };
    // The last drawn box in canvas pixels; the values before the first draw make a box that
    // only the line x = -1, -1 <= y <= 1 lies in.
    double m_left = -1;
    double m_top = -1;
    double m_right = -1;
    double m_bottom = 1;
    // Only blends the bitmap onto the canvas.
    AGGPaint m_paint;
    // Guards the fields below and the box.
    AGGMutex m_mutex;
    bool m_centerAnchor = true;
    bool m_bottomAnchor = false;
    float m_rotation = 0;
    std::shared_ptr<AGGBitmap> m_bitmap;
    double m_latitude = 0;
    double m_longitude = 0;
};

} // namespace MapGenerator
