#pragma once

#include "graphics/AGGMutex.h"
#include "graphics/AGGPaint.h"
#include "mapview/OverlayItem.h"

#include <memory>

namespace MapGenerator {

// A circle of a radius in metres on the ground around a geographic centre, drawn with the
// second paint (an outline, say) and then the first. Its hit area is the square around
// the circle of the last draw.
class CircleOverlay final : public OverlayItem {
public:
    CircleOverlay(const MapCore::GeoPoint& centre, float radiusMetres, std::shared_ptr<AGGPaint> firstPaint,
        std::shared_ptr<AGGPaint> secondPaint);

    // True whenever a paint is present, also when the circle lies off the canvas.
    bool draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin,
        float distance) override;
    // Within the square of the last draw, bounds included, read under the circle's lock;
    // false without paints.
    bool isUnderPixelPosition(float x, float y) override;

    // Metres on the ground at the latitude in map pixels at the zoom level.
    static float metersToPixels(double latitude, float metres, uint8_t zoom);

    // Under m_mutex.
    void setCentre(double latitude, double longitude);
    void setRadius(float metres);

    // Guards the centre, the radius and the box.
    AGGMutex m_mutex;
    double m_latitude = 0;
    double m_longitude = 0;
    std::shared_ptr<AGGPaint> m_firstPaint;
    std::shared_ptr<AGGPaint> m_secondPaint;
    float m_radius = 0;
    double m_left = -1;
    double m_top = -1;
    double m_right = -1;
    double m_bottom = 1;
};

} // namespace MapGenerator
