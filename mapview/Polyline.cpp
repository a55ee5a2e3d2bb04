#include "mapview/Polyline.h"

#include "core/CoreMutex.h"

namespace MapGenerator {

namespace {

enum OutCode { LEFT = 1, TOP = 2, RIGHT = 4, BOTTOM = 8 };

int outCode(const Rect<float>& box, float x, float y)
{
    int code = 0;
    if (x < box.left)
        code += LEFT;
    if (x > box.right)
        code += RIGHT;
    if (y < box.top)
        code += TOP;
    if (y > box.bottom)
        code += BOTTOM;
    return code;
}

} // namespace

Polyline::Polyline(std::shared_ptr<PolygonalChain> chain, std::shared_ptr<AGGPaint> paint)
    : m_chain(std::move(chain))
    , m_paint(std::move(paint))
{
}

bool Polyline::isSegmentInBox(const Rect<float>& box, float x1, float y1, float x2, float y2)
{
    const int endCode = outCode(box, x2, y2);
    if (endCode == 0)
        return true;
    // Moves the start point onto the edge it lies beyond until it is inside or both ends
    // lie beyond one edge; each move clears a bit that cannot come back.
    for (;;) {
        const int startCode = outCode(box, x1, y1);
        if (startCode == 0)
            return true;
        if (startCode & endCode)
            return false;
        if (startCode & (LEFT | RIGHT)) {
            const float edge = (startCode & LEFT) ? box.left : box.right;
            y1 += (y2 - y1) * (edge - x1) / (x2 - x1);
            x1 = edge;
        } else {
            const float edge = (startCode & TOP) ? box.top : box.bottom;
            x1 += (x2 - x1) * (edge - y1) / (y2 - y1);
            y1 = edge;
        }
    }
}

bool Polyline::draw(const MapCore::BoundingBox&, uint8_t zoom,
    const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin, float distance)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    if (!m_chain || !m_paint || !canvas)
        return false;
    m_points.clear();
    if (!m_chain->draw(zoom, origin, false, m_points, distance) || m_points.size() < 4)
        return false;

    m_paint->setCanvasShader(canvas);
    Agg2D& agg = m_paint->m_agg2d;
    agg.resetPath();
    const Rect<float> box(
        0, 0, static_cast<float>(canvas->getWidth()), static_cast<float>(canvas->getHeight()));

    // A run is a stretch of consecutive segments that touch the canvas; a segment that
    // misses it ends the run at its own start point, the end of the last visible segment.
    bool runOpen = false;
    const size_t count = m_points.size() / 2;
    for (size_t i = 0; i + 1 < count; ++i) {
        const float x1 = m_points[2 * i], y1 = m_points[2 * i + 1];
        const float x2 = m_points[2 * i + 2], y2 = m_points[2 * i + 3];
        if (isSegmentInBox(box, x1, y1, x2, y2)) {
            if (runOpen)
                agg.lineTo(x1, y1);
            else
                agg.moveTo(x1, y1);
            runOpen = true;
        } else if (runOpen) {
            agg.lineTo(x1, y1);
            runOpen = false;
        }
    }
    if (runOpen)
        agg.lineTo(m_points[2 * count - 2], m_points[2 * count - 1]);

    if (m_patternBitmap && m_patternBitmap->getPixels()) {
        // The pattern strokes the path itself, in place of the paint's plain stroke.
        Agg2D::Image pattern(m_patternBitmap->getPixels(), static_cast<unsigned>(m_patternBitmap->getWidth()),
            static_cast<unsigned>(m_patternBitmap->getHeight()),
            m_patternBitmap->getWidth() * m_patternBitmap->getBytesPerPixel());
        agg.patternStrokePow2(pattern);
    } else {
        agg.drawPath(static_cast<Agg2D::DrawPathFlag>(m_paint->m_style));
    }
    return true;
}

} // namespace MapGenerator
