/*
 * Draws a marker's bitmap into an overlay canvas and records the box it covered for hit tests.
 * draw converts the stored position to map pixels at the given zoom and subtracts the canvas
 * origin. It then shifts the result by the anchor and blends the bitmap, turned when the rotation
 * asks for it. The setters, the box readers and draw all take m_mutex, so a change never lands
 * partway through a draw.
 */
#include "mapview/Marker.h"

#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGMatrix.h"

#include <algorithm>
#include <cmath>

namespace MapGenerator {

namespace {

const double kPi = 3.14159265358979323846;
// Smaller turns, and any to the left of upright, draw the bitmap unrotated.
const float kMinRotationDegrees = 0.1f;

} // namespace

Marker::Marker(const MapCore::GeoPoint& position, std::shared_ptr<AGGBitmap> bitmap)
    : m_bitmap(std::move(bitmap))
    , m_latitude(position.latitude)
    , m_longitude(position.longitude)
{
}

bool Marker::intersect(MapRenderTheme::Bitmap& canvas, double left, double top, double right, double bottom)
{
    // Edges count: a box spanning x from -10 to 0 touches a canvas at x = 0 and is drawn.
    return right >= 0 && bottom >= 0 && left <= canvas.getWidth() && top <= canvas.getHeight();
}

void Marker::setPosition(double latitude, double longitude)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_latitude = latitude;
    m_longitude = longitude;
}

void Marker::setRotation(float degrees)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_rotation = degrees;
}

void Marker::setBitmap(std::shared_ptr<AGGBitmap> bitmap)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_bitmap = std::move(bitmap);
}

bool Marker::draw(const MapCore::BoundingBox&, uint8_t zoom,
    const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, const MapCore::Point& origin, float)
{
    if (!m_visible)
        return false;
    MapCore::CoreMutexLocker locker(m_mutex);
    // Returning here leaves the previous box in place, so hit tests keep using the last drawn one.
    if (!m_bitmap || !m_bitmap->getPixels() || !canvas)
        return false;
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const int width = m_bitmap->getWidth();
    const int height = m_bitmap->getHeight();
    // Whole pixels, truncated toward zero, kept in doubles: far from the canvas at a deep
    // zoom level the offset exceeds an int.
    double x
        = std::trunc(MapCore::MercatorProjection::longitudeToPixelX(m_longitude, zoom, tileSize) - origin.x);
    double y
        = std::trunc(MapCore::MercatorProjection::latitudeToPixelY(m_latitude, zoom, tileSize) - origin.y);
    // A 32 by 48 bitmap at pixel (100, 200) gets its top-left corner at (84, 152) with the bottom
    // anchor, and at (84, 176) when centred.
    if (m_bottomAnchor) {
        x -= width / 2;
        y -= height;
    } else if (m_centerAnchor) {
        x -= width / 2;
        y -= height / 2;
    }
    // The box is stored before the canvas test, so a marker drawn off the canvas keeps an
    // off-canvas box and cannot be hit.
    m_left = x;
    m_top = y;
    m_right = x + width;
    m_bottom = y + height;
    if (!intersect(*canvas, m_left, m_top, m_right, m_bottom))
        return false;

    m_paint.setCanvasShader(canvas);
    Agg2D& agg = m_paint.m_agg2d;
    // The row stride is width times bytes per pixel.
    Agg2D::Image image(m_bitmap->getPixels(), static_cast<unsigned>(width), static_cast<unsigned>(height),
        width * m_bitmap->getBytesPerPixel());
    if (m_rotation > kMinRotationDegrees) {
        AGGMatrix matrix;
        matrix.rotate(static_cast<float>(m_rotation * kPi / 180.0), static_cast<float>(width / 2),
            static_cast<float>(height / 2));
        matrix.translate(static_cast<float>(x), static_cast<float>(y));
        // The transformed image is drawn over the whole clip box: narrow it to the turned
        // bitmap's bounds, one pixel wider for the filter.
        double xs[4] = { 0, double(width), double(width), 0 };
        double ys[4] = { 0, 0, double(height), double(height) };
        // The four corners, transformed into canvas pixels, give the turned bitmap's bounding box
        // through their extremes.
        for (int i = 0; i < 4; ++i)
            matrix.m_matrix.transform(&xs[i], &ys[i]);
        const double minX = std::max(0.0, std::floor(*std::min_element(xs, xs + 4)) - 1);
        const double minY = std::max(0.0, std::floor(*std::min_element(ys, ys + 4)) - 1);
        const double maxX
            = std::min(double(canvas->getWidth()), std::ceil(*std::max_element(xs, xs + 4)) + 1);
        const double maxY
            = std::min(double(canvas->getHeight()), std::ceil(*std::max_element(ys, ys + 4)) + 1);
        // The range is empty when the turned bitmap lies wholly outside the canvas; the blend is
        // then skipped.
        if (minX < maxX && minY < maxY) {
            agg.clipBox(minX, minY, maxX, maxY);
            agg.blendImage(image, matrix.m_matrix);
        }
    } else {
        // Unrotated: the bitmap is blended at (x, y) with full opacity, 255.
        agg.blendImage(image, x, y, 255);
    }
    return true;
}

bool Marker::isUnderPixelPosition(float x, float y)
{
    if (!m_visible)
        return false;
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_bitmap && m_left <= x && x <= m_right && m_top <= y && y <= m_bottom;
}

float Marker::getHeight()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    // Before the first draw, the initial box gives a height of 2 and a width of 0.
    return static_cast<float>(m_bottom - m_top);
}

float Marker::getWidth()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return static_cast<float>(m_right - m_left);
}

} // namespace MapGenerator
