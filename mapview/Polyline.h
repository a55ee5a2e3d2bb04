#pragma once

#include "graphics/AGGBitmap.h"
#include "graphics/AGGMutex.h"
#include "graphics/AGGPaint.h"
#include "mapview/OverlayItem.h"
#include "mapview/PolygonalChain.h"
#include "renderer/Rect.h"

#include <memory>
#include <vector>

namespace MapGenerator {

// A line through the points of a chain, stroked with a paint or drawn with a pattern
// bitmap along it. Only the runs that touch the canvas go into the path.
class Polyline final : public OverlayItem {
public:
    Polyline(std::shared_ptr<PolygonalChain> chain, std::shared_ptr<AGGPaint> paint);

    bool draw(const MapCore::BoundingBox& box, uint8_t zoom,
        const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin,
        float distance) override;
    // Lines are not picked by a pointer.
    bool isUnderPixelPosition(float, float) override { return false; }

    // Whether the segment from (x1, y1) to (x2, y2) touches the rectangle, edges included.
    static bool isSegmentInBox(const Rect<float>& box, float x1, float y1, float x2, float y2);

    AGGMutex m_mutex;
    std::shared_ptr<PolygonalChain> m_chain;
    std::shared_ptr<AGGPaint> m_paint;
    // Drawn along the line instead of a plain stroke when set.
    std::shared_ptr<AGGBitmap> m_patternBitmap;

private:
    // The kept points of the last draw, kept to spare an allocation per redraw.
    std::vector<float> m_points;
};

} // namespace MapGenerator
