#pragma once

#include "graphics/AGGMutex.h"
#include "mapview/CircleOverlay.h"
#include "mapview/Marker.h"
#include "mapview/Overlay.h"

#include <atomic>
#include <memory>

namespace MapGenerator {

// The device's position: an accuracy circle and a position marker, turned by the bearing.
// Nothing is drawn or hit until the owner shows the overlay; the owner also gives the
// marker its bitmap.
class LocationOverlay final : public Overlay {
public:
    LocationOverlay();

    void draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, float distance) override;
    // The circle before the marker.
    std::shared_ptr<OverlayItem> isUnderPixelPosition(float x, float y) override;

    // A latitude or longitude that is NaN or out of range becomes 0; accuracy in metres,
    // bearing in degrees clockwise from north.
    bool setLocation(double latitude, double longitude, float accuracy, float bearing);

    AGGMutex m_mutex;
    std::shared_ptr<CircleOverlay> m_circle;
    std::shared_ptr<Marker> m_marker;
    std::atomic<bool> m_shown { false };
    std::atomic<bool> m_showCircle { true };
    std::atomic<bool> m_showMarker { true };
};

} // namespace MapGenerator
