/*
 * Draws and hit-tests the entries of m_items in list order, skipping null entries; drawing holds
 * m_mutex for the whole pass.
 */
#include "mapview/ListOverlay.h"

#include "core/CoreMutex.h"

namespace MapGenerator {

void ListOverlay::draw(const MapCore::BoundingBox& box, uint8_t zoom,
    const std::shared_ptr<MapRenderTheme::Bitmap>& canvas, float distance)
{
    // The origin depends only on the box and the zoom, so it is computed before the lock and
    // shared by every item.
    const MapCore::Point origin = canvasOrigin(box, zoom);
    MapCore::CoreMutexLocker locker(m_mutex);
    for (const std::shared_ptr<OverlayItem>& item : m_items) {
        if (item)
            item->draw(box, zoom, canvas, origin, distance);
    }
}

std::shared_ptr<OverlayItem> ListOverlay::isUnderPixelPosition(float x, float y)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    for (const std::shared_ptr<OverlayItem>& item : m_items) {
        if (item && item->isUnderPixelPosition(x, y))
            return item;
    }
    return nullptr;
}

} // namespace MapGenerator
