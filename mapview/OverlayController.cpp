#include "mapview/OverlayController.h"

#include "core/CoordinatesUtil.h"
#include "core/CoreMutex.h"
#include "graphics/ImageLimits.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/Overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace MapGenerator {

using MapCore::CoreMutexLocker;

const char* const OverlayController::THREAD_NAME = "OverlayController";

OverlayController::OverlayController(MapView* mapView, QObject* parent)
    : PausableThread(parent)
    , m_mapView(mapView)
    , m_matrix(std::make_shared<AGGMatrix>())
{
}

OverlayController::~OverlayController()
{
    interruptAndWait();
    // A redraw started from another thread ends before the bitmaps go.
    m_mutex.lock(nullptr, 0);
    m_mutex.unlock(nullptr, 0);
    m_agg2d.attach(nullptr, 0, 0, 0);
    m_matrix.reset();
    m_frontBitmap.reset();
    m_backBitmap.reset();
}

void OverlayController::requestRedraw()
{
    m_redrawRequested = true;
    ++m_requestSerial;
    if (!isPauseRequested())
        wake();
}

void OverlayController::requestResize()
{
    m_resizeRequested = true;
    ++m_requestSerial;
    if (!isPauseRequested())
        wake();
}

bool OverlayController::hasWork()
{
    if (!m_resizeRequested && !m_redrawRequested)
        return false;
    return !(m_waitingForSize && m_sizelessSerial == m_requestSerial);
}

void OverlayController::doWork()
{
    m_stepSerial = m_requestSerial;
    if (!checkSize())
        return;
    checkRedraw();
}

bool OverlayController::checkSize()
{
    lock(nullptr, 0);
    const bool result = m_resizeRequested ? changeSize() : true;
    unlock(nullptr, 0);
    return result;
}

void OverlayController::checkRedraw()
{
    lock(nullptr, 0);
    if (m_redrawRequested) {
        m_redrawRequested = false;
        redraw();
    }
    unlock(nullptr, 0);
}

bool OverlayController::changeSize()
{
    const int width = m_mapView ? m_mapView->getWidth() : 0;
    const int height = m_mapView ? m_mapView->getHeight() : 0;
    if (width <= 0 || height <= 0) {
        // Retrying at once would keep the thread busy; the view's size change wakes it.
        m_sizelessSerial = m_stepSerial;
        m_waitingForSize = true;
        return false;
    }
    m_waitingForSize = false;
    if (width == m_width && height == m_height) {
        // Nothing to resize. A redraw asked for meanwhile (the map moved) still runs: the
        // shown picture would otherwise keep a stale place until the next one.
        m_resizeRequested = false;
        return true;
    }
    std::shared_ptr<AGGBitmap> front, back;
    // A size beyond what an image may have (or memory gives) leaves no picture, as the frame
    // buffer has none: nothing is drawn until a usable size comes.
    if (isAcceptableImageSize(width, height)) {
        front = std::make_shared<AGGBitmap>(width, height, 4);
        back = std::make_shared<AGGBitmap>(width, height, 4);
        if (!front->getPixels() || !back->getPixels()) {
            front.reset();
            back.reset();
        }
    }
    if (!front) {
        CoreMutexLocker locker(m_mutex);
        m_width = width;
        m_height = height;
        m_frontBitmap.reset();
        m_backBitmap.reset();
        m_resizeRequested = false;
        return false;
    }
    // Transparent until the first redraw has drawn into them.
    for (AGGBitmap* bitmap : { front.get(), back.get() }) {
        Agg2D agg;
        agg.attach(bitmap->getPixels(), unsigned(width), unsigned(height), width * 4);
        agg.clearAll(0, 0, 0, 0);
    }
    {
        CoreMutexLocker locker(m_mutex);
        m_width = width;
        m_height = height;
        m_frontBitmap = std::move(front);
        m_backBitmap = std::move(back);
    }
    m_resizeRequested = false;
    m_redrawRequested = true;
    return true;
}

void OverlayController::redraw()
{
    if (!m_frontBitmap || !m_backBitmap)
        return;
    {
        CoreMutexLocker locker(m_mutex);
        AGGBitmap& back = *m_backBitmap;
        m_agg2d.attach(back.getPixels(), unsigned(back.getWidth()), unsigned(back.getHeight()),
            back.getWidth() * back.getBytesPerPixel());
        m_agg2d.clearAll(0, 0, 0, 0);

        std::shared_ptr<MapViewPosition> position = m_mapView ? m_mapView->getMapViewPosition() : nullptr;
        std::shared_ptr<MapViewProjection> projection = m_mapView ? m_mapView->getProjection() : nullptr;
        std::shared_ptr<MapCore::MapPosition> drawn = position ? position->getMapPosition() : nullptr;
        if (drawn && projection) {
            // The ground distance of 10 pixels at the view centre thins the lines. Both ends
            // come from the drawn position: taken from two snapshots, a move between them
            // could make the distance thousands of kilometres, and the chains would keep a
            // thinning that drops all but their first point until the zoom level changes.
            const int cx = back.getWidth() / 2, cy = back.getHeight() / 2;
            const MapCore::GeoPoint west = projection->fromPixels(cx - 5, cy, *drawn);
            const MapCore::GeoPoint east = projection->fromPixels(cx + 5, cy, *drawn);
            const float distance = static_cast<float>(MapCore::CoordinatesUtil::getHaversineDistanceKM(
                west.latitude, west.longitude, east.latitude, east.longitude));
            // The area, the zoom level and the transform all belong to the drawn position: an
            // area of the live one, moved meanwhile, would put every item off its place.
            const std::shared_ptr<MapCore::BoundingBox> box = position->getBoundingBox(*drawn);
            for (const std::shared_ptr<Overlay>& overlay : m_mapView->getOverlays()) {
                if (overlay)
                    overlay->draw(*box, drawn->zoomLevel, m_backBitmap, distance);
            }
            // The view may have moved while the overlays were drawn.
            const std::shared_ptr<MapCore::MapPosition> current = position->getMapPosition();
            adjustMatrix(*drawn, *current);
            std::swap(m_frontBitmap, m_backBitmap);
        }
    }
    if (m_mapView)
        m_mapView->requestPaint();
}

void OverlayController::adjustMatrix(const MapCore::MapPosition& drawn, const MapCore::MapPosition& current)
{
    if (!m_frontBitmap || !m_mapView)
        return;
    std::shared_ptr<MapViewProjection> projection = m_mapView->getProjection();
    if (!projection)
        return;
    const std::shared_ptr<MapCore::Point> from
        = projection->toPoint(drawn.geoPoint, nullptr, drawn.zoomLevel);
    const std::shared_ptr<MapCore::Point> to
        = projection->toPoint(current.geoPoint, nullptr, drawn.zoomLevel);
    const float scale = static_cast<float>(std::pow(2.0, int(current.zoomLevel) - int(drawn.zoomLevel)));
    m_matrix->resetMatrix();
    m_matrix->translate(static_cast<float>(from->x - to->x), static_cast<float>(from->y - to->y));
    m_matrix->scale(scale, scale, static_cast<float>(m_frontBitmap->getWidth() / 2),
        static_cast<float>(m_frontBitmap->getHeight() / 2));
}

void OverlayController::blendPictureOnto(MapRenderTheme::Bitmap& target)
{
    CoreMutexLocker locker(m_mutex);
    AGGBitmap* picture = m_frontBitmap.get();
    if (!picture || !picture->getPixels() || !target.getPixels() || target.getBytesPerPixel() != 4)
        return;
    const int width = std::min(picture->getWidth(), target.getWidth());
    const int height = std::min(picture->getHeight(), target.getHeight());
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = picture->getPixels() + size_t(y) * size_t(picture->getWidth()) * 4;
        unsigned char* destination = target.getPixels() + size_t(y) * size_t(target.getWidth()) * 4;
        for (int x = 0; x < width; ++x, source += 4, destination += 4) {
            const unsigned alpha = source[3];
            if (alpha == 0)
                continue;
            const unsigned rest = 255 - alpha;
            for (int channel = 0; channel < 4; ++channel)
                destination[channel]
                    = static_cast<unsigned char>(source[channel] + (destination[channel] * rest + 127) / 255);
        }
    }
}

void OverlayController::postScale(float sx, float sy, float px, float py)
{
    CoreMutexLocker locker(m_mutex);
    m_matrix->scale(sx, sy, px, py);
}

void OverlayController::postTranslate(float dx, float dy)
{
    CoreMutexLocker locker(m_mutex);
    m_matrix->translate(dx, dy);
}

} // namespace MapGenerator
