/*
 * Keeps a map view's centre and zoom level in three atomics that writers publish under a sequence
 * counter, so readers get a consistent snapshot without taking the lock. Each change runs as a
 * callback through changeWithPicture. Under the position lock, the callback stores the new values
 * and returns how the picture already shown must translate or scale. That move goes to the frame
 * buffer's followPosition when the view has a frame buffer. The public setters then call
 * changed(), which notifies the view and redraws; the Internal variants leave that to their
 * caller, so setMapPosition makes one redraw for both centre and zoom.
 */
#include "mapview/MapViewPosition.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapView.h"
#include "mapview/MapViewProjection.h"
#include "mapview/ZoomAnimator.h"

#include <algorithm>
#include <cmath>

using MapCore::MercatorProjection;

namespace MapGenerator {

MapViewPosition::MapViewPosition(MapView* mapView)
    : m_mapView(mapView)
{
}

std::shared_ptr<MapCore::MapPosition> MapViewPosition::getMapPosition() const
{
    double latitude;
    double longitude;
    uint8_t zoomLevel;
    // Sequentially consistent throughout: a few loads per snapshot, and no fences for the
    // thread checker to miss.
    for (;;) {
        // Seqlock read: a writer makes the counter odd before storing and even again after. A
        // reader retries when it sees an odd value or a changed one. For example, it reads 4 and
        // then 6 because a store ran in between, so it retries.
        const uint32_t before = m_sequence.load();
        latitude = m_latitude.load();
        longitude = m_longitude.load();
        zoomLevel = m_zoomLevel.load();
        if ((before & 1) == 0 && m_sequence.load() == before)
            break;
    }
    return std::make_shared<MapCore::MapPosition>(MapCore::GeoPoint(latitude, longitude), zoomLevel);
}

double MapViewPosition::latitudeOnMap(double latitude)
{
    // std::clamp would pin an infinity to an edge, so non-finite values skip it and are returned
    // unchanged.
    if (!std::isfinite(latitude))
        return latitude;
    return std::clamp(latitude, MercatorProjection::LATITUDE_MIN, MercatorProjection::LATITUDE_MAX);
}

void MapViewPosition::store(double latitude, double longitude, uint8_t zoomLevel)
{
    // Writers hold m_lock, so only one store runs at a time and the counter is odd exactly while
    // one is in progress.
    m_sequence.fetch_add(1);
    m_latitude.store(latitudeOnMap(latitude));
    m_longitude.store(longitude);
    m_zoomLevel.store(zoomLevel);
    m_sequence.fetch_add(1);
}

void MapViewPosition::setCenter(const MapCore::GeoPoint& point)
{
    setCenterInternal(point);
    changed();
}

void MapViewPosition::changed()
{
    // The view hears of the change before the redraw it asks for.
    m_mapView->onPositionChanged();
    m_mapView->redraw();
}

void MapViewPosition::setCenterInternal(const MapCore::GeoPoint& point)
{
    changeWithPicture([&] {
        MapCore::CoreMutexLocker locker(m_lock);
        // The old and new snapshots are taken under the lock, so no other writer can change the
        // position between them.
        const auto old = getMapPosition();
        store(point.latitude, point.longitude, old->zoomLevel);
        const auto now = getMapPosition();
        auto projection = m_mapView->getProjection();
        // Both points are projected at the old zoom level, so the difference is the pure pan. A
        // centre moved 100 pixels east gives x = -100, and the picture slides 100 pixels left.
        const auto oldPixel = projection->toPoint(old->geoPoint, nullptr, old->zoomLevel);
        const auto newPixel = projection->toPoint(now->geoPoint, nullptr, old->zoomLevel);
        return FrameBuffer::PictureMove::translation(
            static_cast<float>(oldPixel->x - newPixel->x), static_cast<float>(oldPixel->y - newPixel->y));
    });
}

void MapViewPosition::moveCenter(float dx, float dy)
{
    MapCore::GeoPoint centre;
    {
        // The lock is released before setCenterInternal, which takes it again.
        MapCore::CoreMutexLocker locker(m_lock);
        const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
        const uint8_t zoom = m_zoomLevel;
        const double mapSize = static_cast<double>(MercatorProjection::getMapSize(zoom, tileSize));
        const double x = MercatorProjection::longitudeToPixelX(m_longitude, zoom, tileSize);
        const double y = MercatorProjection::latitudeToPixelY(m_latitude, zoom, tileSize);
        // Subtracting dx moves the centre opposite to the content, and clamping keeps it on the
        // map. At zoom 0 with 256-pixel tiles, centre x 128 and dx 200 give -72, which stops at 0,
        // the left edge.
        const double newX = std::clamp(x - dx, 0.0, mapSize);
        const double newY = std::clamp(y - dy, 0.0, mapSize);
        centre = MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(newY, zoom, tileSize),
            MercatorProjection::pixelXToLongitude(newX, zoom, tileSize));
    }
    setCenterInternal(centre);
    changed();
}

void MapViewPosition::setMapPosition(const std::shared_ptr<MapCore::MapPosition>& position)
{
    // A null position changes nothing and does not redraw.
    if (!position)
        return;
    // The centre is set first, as a translation at the old level, and the zoom is then scaled
    // about the view's middle.
    setCenterInternal(position->geoPoint);
    setZoomLevelInternal(position->zoomLevel);
    changed();
}

uint8_t MapViewPosition::limitZoomLevel(int level)
{
    const auto controls = m_mapView->getZoomControls();
    // Without zoom controls the minimum is 0. When the minimum exceeds the maximum, the minimum
    // wins. With a range of 0 to 18, level 25 becomes 18 and -3 becomes 0.
    const int minimum = controls ? controls->getZoomLevelMin() : 0;
    const int maximum = m_mapView->getZoomLevelMax();
    return static_cast<uint8_t>(std::max(minimum, std::min(level, maximum)));
}

float MapViewPosition::setZoomLevelNew(int level)
{
    const uint8_t newLevel = limitZoomLevel(level);
    const uint8_t oldLevel = m_zoomLevel;
    if (newLevel == oldLevel)
        return 1.0f;
    // Only the zoom level changes; the centre is republished from its current atomics so that the
    // counter covers all three values.
    store(m_latitude, m_longitude, newLevel);
    if (auto controls = m_mapView->getZoomControls())
        controls->onZoomLevelChange(newLevel);
    // For example, going from 10 to 12 gives 4 and from 12 to 10 gives 0.25.
    return std::pow(2.0f, static_cast<float>(newLevel - oldLevel));
}

void MapViewPosition::changeWithPicture(const std::function<FrameBuffer::PictureMove()>& change)
{
    // Without a frame buffer, the change still runs and its picture move is discarded.
    if (auto frameBuffer = m_mapView->getFrameBuffer())
        frameBuffer->followPosition(change);
    else
        change();
}

void MapViewPosition::setZoomLevel(uint8_t level)
{
    setZoomLevelInternal(level);
    changed();
}

void MapViewPosition::setZoomLevelInternal(uint8_t level)
{
    changeWithPicture([&] {
        MapCore::CoreMutexLocker locker(m_lock);
        const float factor = setZoomLevelNew(level);
        // The pivot is the integer half of the size: a width of 801 pivots at 400.
        return FrameBuffer::PictureMove::scaling(factor, static_cast<float>(m_mapView->getWidth() / 2),
            static_cast<float>(m_mapView->getHeight() / 2));
    });
}

void MapViewPosition::setZoomLevelInternal(uint8_t level, float pivotX, float pivotY)
{
    changeWithPicture([&] {
        MapCore::CoreMutexLocker locker(m_lock);
        return FrameBuffer::PictureMove::scaling(setZoomLevelNew(level), pivotX, pivotY);
    });
}

void MapViewPosition::zoom(int levelDelta, float startScale)
{
    float factor;
    int width;
    int height;
    {
        MapCore::CoreMutexLocker locker(m_lock);
        // The factor is computed under the lock and the lock is released before the animator
        // starts. When the level is already at its limit, the factor is 1.
        factor = setZoomLevelNew(static_cast<int>(m_zoomLevel) + levelDelta);
        width = m_mapView->getWidth();
        height = m_mapView->getHeight();
    }
    const float pivotX = static_cast<float>(width / 2);
    const float pivotY = static_cast<float>(height / 2);
    // The animation scales the picture from startScale to the new level over a few frames
    // and redraws at its end, also when the level stayed.
    if (ZoomAnimator* animator = m_mapView->getZoomAnimator()) {
        animator->startAnimation(startScale, factor, pivotX, pivotY);
        m_mapView->onPositionChanged();
        return;
    }
    // A view whose threads are gone shows the new level at once.
    changeWithPicture([&] { return FrameBuffer::PictureMove::scaling(factor, pivotX, pivotY); });
    changed();
}

void MapViewPosition::zoomWithoutAnimation(int levelDelta, int pivotX, int pivotY)
{
    changeWithPicture([&] {
        MapCore::CoreMutexLocker locker(m_lock);
        return zoomAbout(levelDelta, pivotX, pivotY);
    });
    changed();
}

// Worked example: a zoom from 10 to 11 gives factor 2. With an 800x600 view, pivot (600, 300) and
// oldX 1000, the map pixel under the pivot is 1200 and becomes 2400. Then newX is (1000 - 400 +
// 600) * 2 - 600 + 400 = 2200, which again puts 2400 under the pivot.
FrameBuffer::PictureMove MapViewPosition::zoomAbout(int levelDelta, int pivotX, int pivotY)
{
    const auto old = getMapPosition();
    const uint8_t level = limitZoomLevel(static_cast<int>(old->zoomLevel) + levelDelta);
    // A level stopped by the range stores nothing and leaves the picture in place.
    if (level == old->zoomLevel)
        return FrameBuffer::PictureMove::translation(0.0f, 0.0f);

    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const int width = m_mapView->getWidth();
    const int height = m_mapView->getHeight();
    // ldexp gives the exact power of two for the level difference, negative when zooming out.
    const double factor = std::ldexp(1.0, static_cast<int>(level) - static_cast<int>(old->zoomLevel));
    // The map pixel under the pivot, as the projection has it, is under the pivot at the
    // new level too; a centre that would leave the map stops at its edge.
    const double oldX
        = MercatorProjection::longitudeToPixelX(old->geoPoint.longitude, old->zoomLevel, tileSize);
    const double oldY
        = MercatorProjection::latitudeToPixelY(old->geoPoint.latitude, old->zoomLevel, tileSize);
    const double mapSize = static_cast<double>(MercatorProjection::getMapSize(level, tileSize));
    const double newX = std::clamp((oldX - width / 2 + pivotX) * factor - pivotX + width / 2, 0.0, mapSize);
    const double newY = std::clamp((oldY - height / 2 + pivotY) * factor - pivotY + height / 2, 0.0, mapSize);
    const MapCore::MapPosition now(
        MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(newY, level, tileSize),
            MercatorProjection::pixelXToLongitude(newX, level, tileSize)),
        level);
    store(now.geoPoint.latitude, now.geoPoint.longitude, level);
    if (auto controls = m_mapView->getZoomControls())
        controls->onZoomLevelChange(level);

    // The picture is placed by whole-pixel view origins (FrameBuffer::getViewOrigin): scaled
    // about the pivot, the old one lands where the new origin has it up to what the two
    // roundings and a centre stopped at the edge leave over, which a shift makes up.
    long long oldLeft;
    long long oldTop;
    long long newLeft;
    long long newTop;
    FrameBuffer::getViewOrigin(*old, width, height, oldLeft, oldTop);
    FrameBuffer::getViewOrigin(now, width, height, newLeft, newTop);
    const double restX
        = factor * static_cast<double>(oldLeft + pivotX) - pivotX - static_cast<double>(newLeft);
    const double restY = factor * static_cast<double>(oldTop + pivotY) - pivotY - static_cast<double>(newTop);
    // The move shifts before it scales: the shift, scaled, is the rest.
    return { static_cast<float>(restX / factor), static_cast<float>(restY / factor),
        static_cast<float>(factor), static_cast<float>(pivotX), static_cast<float>(pivotY) };
}

std::shared_ptr<MapCore::BoundingBox> MapViewPosition::getBoundingBox()
{
    // The lock keeps writers out while the three atomics are read directly.
    MapCore::CoreMutexLocker locker(m_lock);
    return boundingBox(m_latitude, m_longitude, m_zoomLevel);
}

std::shared_ptr<MapCore::BoundingBox> MapViewPosition::getBoundingBox(const MapCore::MapPosition& position)
{
    return boundingBox(position.geoPoint.latitude, position.geoPoint.longitude, position.zoomLevel);
}

std::shared_ptr<MapCore::BoundingBox> MapViewPosition::boundingBox(
    double latitude, double longitude, uint8_t zoom)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const double x = MercatorProjection::longitudeToPixelX(longitude, zoom, tileSize);
    const double y = MercatorProjection::latitudeToPixelY(latitude, zoom, tileSize);
    const double halfWidth = m_mapView->getWidth() / 2;
    const double halfHeight = m_mapView->getHeight() / 2;
    const double mapSize = static_cast<double>(MercatorProjection::getMapSize(zoom, tileSize));
    // Pixel y grows southwards, so the minimum latitude comes from the bottom edge at y +
    // halfHeight. Every edge is clamped to [0, mapSize].
    const double minLatitude
        = MercatorProjection::pixelYToLatitude(std::min(mapSize, y + halfHeight), zoom, tileSize);
    const double minLongitude
        = MercatorProjection::pixelXToLongitude(std::max(0.0, x - halfWidth), zoom, tileSize);
    const double maxLatitude
        = MercatorProjection::pixelYToLatitude(std::max(0.0, y - halfHeight), zoom, tileSize);
    const double maxLongitude
        = MercatorProjection::pixelXToLongitude(std::min(mapSize, x + halfWidth), zoom, tileSize);
    return std::make_shared<MapCore::BoundingBox>(minLatitude, minLongitude, maxLatitude, maxLongitude);
}

MapCore::GeoPoint MapViewPosition::getGeoPointForPosition(float x, float y, bool)
{
    // The bool argument is ignored, and the conversion truncates toward zero, so -0.5 becomes
    // pixel 0.
    return m_mapView->getProjection()->fromPixels(static_cast<int>(x), static_cast<int>(y));
}

std::optional<MapCore::GeoPoint> MapViewPosition::getGeoPointOnMap(float x, float y)
{
    // This uses the same truncation as getGeoPointForPosition; the projection decides whether the
    // pixel lies on the map.
    return m_mapView->getProjection()->fromPixelsOnMap(static_cast<int>(x), static_cast<int>(y));
}

} // namespace MapGenerator
