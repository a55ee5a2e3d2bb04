/*
 * Fills a shape's rings on the overlay thread. Under the polygon's lock, each ring's chain writes
 * its closed canvas coordinates into one reused buffer, and each paint that is set fills that path
 * with the even-odd rule, the second paint before the first.
 */
#include "mapview/Polygon.h"

#include "core/CoreMutex.h"

namespace MapGenerator {

namespace {

// points[0] and points[1] always exist here, because a chain that draws appends at least its first
// kept point.
void fillRing(AGGPaint& paint, const std::vector<float>& points)
{
    Agg2D& agg = paint.m_agg2d;
    agg.resetPath();
    agg.moveTo(points[0], points[1]);
    for (size_t i = 2; i + 1 < points.size(); i += 2)
        agg.lineTo(points[i], points[i + 1]);
    agg.drawPath(static_cast<Agg2D::DrawPathFlag>(paint.m_style));
}

} // namespace

Polygon::Polygon(std::vector<std::shared_ptr<PolygonalChain>> rings, std::shared_ptr<AGGPaint> firstPaint,
    std::shared_ptr<AGGPaint> secondPaint)
    : m_firstPaint(std::move(firstPaint))
    , m_secondPaint(std::move(secondPaint))
    , m_rings(std::move(rings))
{
}

bool Polygon::draw(const MapCore::BoundingBox&, uint8_t zoom,
    const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin, float distance)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    // False only when nothing could be drawn at all; a ring that fails to draw later does not make
    // the result false.
    if (m_rings.empty() || (!m_firstPaint && !m_secondPaint) || !canvas)
        return false;
    // Second paint first, so that the first paint lies on top.
    AGGPaint* const paints[] = { m_secondPaint.get(), m_firstPaint.get() };
    for (AGGPaint* paint : paints) {
        if (paint) {
            // Both paints are set up once, before any ring, so every ring uses the same rule and
            // canvas.
            paint->m_agg2d.fillEvenOdd(true);
            paint->setCanvasShader(canvas);
        }
    }
    for (const std::shared_ptr<PolygonalChain>& ring : m_rings) {
        // Each ring starts from an empty buffer, and clear keeps the buffer's capacity for the
        // next ring.
        m_points.clear();
        if (!ring || !ring->draw(zoom, origin, true, m_points, distance))
            continue;
        for (AGGPaint* paint : paints) {
            if (paint)
                fillRing(*paint, m_points);
        }
    }
    return true;
}

} // namespace MapGenerator
