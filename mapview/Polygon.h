#pragma once

#include "graphics/AGGMutex.h"
#include "graphics/AGGPaint.h"
#include "mapview/OverlayItem.h"
#include "mapview/PolygonalChain.h"

#include <memory>
#include <vector>

namespace MapGenerator {

// A filled shape of one or more rings, each closed and filled with the even-odd rule:
// first with the second paint (an outline, say), then with the first.
class Polygon final : public OverlayItem {
public:
    Polygon(std::vector<std::shared_ptr<PolygonalChain>> rings, std::shared_ptr<AGGPaint> firstPaint,
        std::shared_ptr<AGGPaint> secondPaint);

    bool draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin,
        float distance) override;
    bool isUnderPixelPosition(float, float) override { return false; }

    AGGMutex m_mutex;
    std::shared_ptr<AGGPaint> m_firstPaint;
    std::shared_ptr<AGGPaint> m_secondPaint;
    std::vector<std::shared_ptr<PolygonalChain>> m_rings;

private:
    std::vector<float> m_points;
};

} // namespace MapGenerator
