/*
 * Draws a circle with a radius in metres around a geographic centre onto a canvas, with up to two
 * paints. The setters and draw share the centre and radius under a mutex; draw also records the
 * circle's pixel bounds, which isUnderPixelPosition tests, so a hit test reflects the last draw.
 */
#include "mapview/CircleOverlay.h"

#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"

namespace MapGenerator {

CircleOverlay::CircleOverlay(const MapCore::GeoPoint& centre, float radiusMetres,
    std::shared_ptr<AGGPaint> firstPaint, std::shared_ptr<AGGPaint> secondPaint)
    : m_latitude(centre.latitude)
    , m_longitude(centre.longitude)
    , m_firstPaint(std::move(firstPaint))
    , m_secondPaint(std::move(secondPaint))
    , m_radius(radiusMetres)
{
}

// Metres divided by the ground resolution at that latitude and zoom; 100 metres where one pixel
// spans 2 metres gives 50 pixels.
float CircleOverlay::metersToPixels(double latitude, float metres, uint8_t zoom)
{
    return static_cast<float>(metres
        / MapCore::MercatorProjection::calculateGroundResolution(
            latitude, zoom, MapCore::MapSettings::getTileSizeScaledInt()));
}

void CircleOverlay::setCentre(double latitude, double longitude)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_latitude = latitude;
    m_longitude = longitude;
}

void CircleOverlay::setRadius(float metres)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_radius = metres;
}

bool CircleOverlay::draw(const MapCore::BoundingBox&, uint8_t zoom,
    const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin, float)
{
    // With neither paint, or no canvas, nothing is drawn or recorded and false is returned.
    if ((!m_firstPaint && !m_secondPaint) || !canvas)
        return false;
    MapCore::CoreMutexLocker locker(m_mutex);
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // Pixel position relative to the canvas origin.
    const double cx = static_cast<float>(
        MapCore::MercatorProjection::longitudeToPixelX(m_longitude, zoom, tileSize) - origin.x);
    const double cy = static_cast<float>(
        MapCore::MercatorProjection::latitudeToPixelY(m_latitude, zoom, tileSize) - origin.y);
    // Uses the centre's latitude, because the ground resolution changes with latitude.
    const double r = metersToPixels(m_latitude, m_radius, zoom);
    m_left = cx - r;
    m_top = cy - r;
    m_right = cx + r;
    m_bottom = cy + r;
    // Drawn only when the bounding square touches the canvas; true is returned either way.
    if (m_right >= 0 && m_left <= canvas->getWidth() && m_bottom >= 0 && m_top <= canvas->getHeight()) {
        // The second paint is drawn first, so the first ends on top.
        AGGPaint* const paints[] = { m_secondPaint.get(), m_firstPaint.get() };
        for (AGGPaint* paint : paints) {
            if (paint) {
                paint->setCanvasShader(canvas);
                paint->m_agg2d.ellipse(cx, cy, r, r);
            }
        }
    }
    return true;
}

bool CircleOverlay::isUnderPixelPosition(float x, float y)
{
    if (!m_firstPaint && !m_secondPaint)
        return false;
    MapCore::CoreMutexLocker locker(m_mutex);
    // Bounds are inclusive and come from the last draw that passed its checks.
    return m_left <= x && x <= m_right && m_top <= y && y <= m_bottom;
}

} // namespace MapGenerator
