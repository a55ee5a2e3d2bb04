/*
 * Builds the accuracy circle and the marker once in the constructor, both at (0, 0) with radius 0
 * and no marker bitmap; setLocation later moves, sizes and turns them. draw and
 * isUnderPixelPosition return early while m_shown is false and consult m_showCircle and
 * m_showMarker. draw paints the circle beneath the marker.
 */
#include "mapview/LocationOverlay.h"

#include "core/CoordinatesUtil.h"
#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "rendertheme/RenderDefs.h"

#include <cmath>

namespace MapGenerator {

namespace {

std::shared_ptr<AGGPaint> makePaint(int rgba, MapRenderTheme::RenderDefs::Style style)
{
    auto paint = std::make_shared<AGGPaint>();
    paint->setColor(rgba);
    paint->setStyle(style);
    return paint;
}

double validCoordinate(double value, double minimum, double maximum)
{
    // NaN needs its own test: every comparison with NaN is false, so the range check alone would
    // let it through. The bounds are inclusive, so a value equal to the minimum or maximum is
    // kept.
    return (std::isnan(value) || value < minimum || value > maximum) ? 0.0 : value;
}

} // namespace

LocationOverlay::LocationOverlay()
{
    using MapRenderTheme::RenderDefs;
    // Red, green, blue, alpha, red in the high byte.
    auto fill = makePaint(0x4DB5818C, RenderDefs::Style::FILL);
    auto outline = makePaint(static_cast<int>(0xC8C8C864u), RenderDefs::Style::STROKE);
    // The outline is two pixels wide at scale factor 1 and grows with the map's scale factor.
    outline->setStrokeWidth(2.0f * MapCore::MapSettings::getScaleFactor());
    m_circle = std::make_shared<CircleOverlay>(MapCore::GeoPoint(0, 0), 0.0f, fill, outline);
    m_marker = std::make_shared<Marker>(MapCore::GeoPoint(0, 0), nullptr);
}

bool LocationOverlay::setLocation(double latitude, double longitude, float accuracy, float bearing)
{
    using MapCore::CoordinatesUtil;
    latitude = validCoordinate(latitude, CoordinatesUtil::LATITUDE_MIN, CoordinatesUtil::LATITUDE_MAX);
    longitude = validCoordinate(longitude, CoordinatesUtil::LONGITUDE_MIN, CoordinatesUtil::LONGITUDE_MAX);
    m_marker->setPosition(latitude, longitude);
    m_marker->setRotation(bearing);
    m_circle->setCentre(latitude, longitude);
    m_circle->setRadius(accuracy);
    // The call reports success even when a coordinate was replaced by 0.
    return true;
}

void LocationOverlay::draw(const MapCore::BoundingBox& box, uint8_t zoom,
    const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, float distance)
{
    if (!m_shown)
        return;
    // The origin is computed before m_mutex is taken, since it depends only on the box and the
    // zoom.
    const MapCore::Point origin = canvasOrigin(box, zoom);
    MapCore::CoreMutexLocker locker(m_mutex);
    if (m_showCircle)
        m_circle->draw(box, zoom, canvas, origin, distance);
    if (m_showMarker)
        m_marker->draw(box, zoom, canvas, origin, distance);
}

std::shared_ptr<OverlayItem> LocationOverlay::isUnderPixelPosition(float x, float y)
{
    if (!m_shown)
        return nullptr;
    if (m_showCircle && m_circle->isUnderPixelPosition(x, y))
        return m_circle;
    if (m_showMarker && m_marker->isUnderPixelPosition(x, y))
        return m_marker;
    return nullptr;
}

} // namespace MapGenerator
