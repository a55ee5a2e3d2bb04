#include "mapview/FrameBuffer.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/ImageLimits.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "mapview/ZoomAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using MapCore::CoreMutexLocker;

namespace MapGenerator {

FrameBuffer::FrameBuffer(MapView* mapView)
    : m_mapView(mapView)
    , m_matrix(std::make_shared<AGGMatrix>())
    , m_canvas(std::make_unique<Agg2D>())
{
}

FrameBuffer::~FrameBuffer()
{
    m_mapView = nullptr;
    CoreMutexLocker locker(m_lock);
    m_canvas->attach(nullptr, 0, 0, 0);
}

void FrameBuffer::getViewOrigin(
    const MapCore::MapPosition& position, int width, int height, long long& left, long long& top)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const uint8_t zoom = position.zoomLevel;
    const double centreX
        = MapCore::MercatorProjection::longitudeToPixelX(position.geoPoint.longitude, zoom, tileSize);
    const double centreY
        = MapCore::MercatorProjection::latitudeToPixelY(position.geoPoint.latitude, zoom, tileSize);
    left = static_cast<long long>(std::floor(centreX)) - width / 2;
    top = static_cast<long long>(std::floor(centreY)) - height / 2;
}

void FrameBuffer::eraseColor(MapRenderTheme::Bitmap* bitmap, uint32_t colour)
{
    if (!bitmap || !bitmap->getPixels() || bitmap->getBytesPerPixel() != 4)
        return;
    const unsigned char pixel[4] = { static_cast<unsigned char>(colour >> 8), // blue
        static_cast<unsigned char>(colour >> 16), // green
        static_cast<unsigned char>(colour >> 24), // red
        static_cast<unsigned char>(colour) }; // alpha
    // The first row pixel by pixel, every further row as a copy of it: a whole view is
    // cleared at every pan, and block copies are several times faster.
    const size_t width = imageByteSize(bitmap->getWidth(), 1, 1);
    const size_t height = imageByteSize(1, bitmap->getHeight(), 1);
    if (width == 0 || height == 0)
        return;
    unsigned char* firstRow = bitmap->getPixels();
    unsigned char* out = firstRow;
    for (size_t i = 0; i < width; ++i, out += 4) {
        out[0] = pixel[0];
        out[1] = pixel[1];
        out[2] = pixel[2];
        out[3] = pixel[3];
    }
    const size_t rowBytes = width * 4;
    for (size_t row = 1; row < height; ++row)
        std::memcpy(firstRow + row * rowBytes, firstRow, rowBytes);
}

void FrameBuffer::attachCanvas(const std::shared_ptr<AGGBitmap>& bitmap)
{
    if (bitmap) {
        m_canvas->attach(bitmap->getPixels(), static_cast<unsigned>(bitmap->getWidth()),
            static_cast<unsigned>(bitmap->getHeight()), bitmap->getWidth() * 4);
        // The context sets its clip box only when first attached, which may have been to
        // no pixels at all; the transformed blend clips by it.
        m_canvas->clipBox(0, 0, bitmap->getWidth(), bitmap->getHeight());
    } else {
        m_canvas->attach(nullptr, 0, 0, 0);
    }
}

bool FrameBuffer::drawBitmap(const MapCore::Tile& tile, const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap)
{
    if (!m_mapView || !bitmap)
        return false;
    CoreMutexLocker locker(m_lock);
    // Taken under the lock: a pan or zoom that got the lock first has moved the picture,
    // and the tile must land where the moved picture has it.
    const auto position = m_mapView->getMapViewPosition()->getMapPosition();
    if (tile.zoomLevel != position->zoomLevel || m_mapView->isZoomAnimatorRunning() || !m_frontBitmap)
        return false;

    const long long tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    if (bitmap->getWidth() != tileSize || bitmap->getHeight() != tileSize || bitmap->getBytesPerPixel() != 4
        || !bitmap->getPixels())
        return false;
    long long left;
    long long top;
    getViewOrigin(*position, m_width, m_height, left, top);
    const long long tileX = tile.getPixelX(true);
    const long long tileY = tile.getPixelY(true);
    // A tile that only touches an edge of the view is still drawn.
    if (left - tileX > tileSize || tileX > left + m_width || top - tileY > tileSize || tileY > top + m_height)
        return false;

    if (!m_matrix->isIdentity()) {
        bakeTransform();
        eraseOutsideMap(left, top,
            MapCore::MercatorProjection::getMapSize(position->zoomLevel, static_cast<int>(tileSize)));
    }

    Agg2D::Image image(bitmap->getPixels(), static_cast<unsigned>(tileSize), static_cast<unsigned>(tileSize),
        static_cast<int>(tileSize) * 4);
    m_canvas->blendImage(image, static_cast<double>(tileX - left), static_cast<double>(tileY - top), 255);
    m_frontBlank = false;
    return true;
}

void FrameBuffer::bakeTransform()
{
    if (m_frontBlank) {
        m_matrix->resetMatrix();
        return;
    }
    eraseColor(m_backBitmap.get(), MAP_VIEW_BACKGROUND);
    attachCanvas(m_backBitmap);
    Agg2D::Image front(m_frontBitmap->getPixels(), static_cast<unsigned>(m_width),
        static_cast<unsigned>(m_height), m_width * 4);
    const agg::trans_affine& m = m_matrix->m_matrix;
    // Pans move the picture by whole pixels: a plain offset copy gives the same pixels as
    // the filtered blend (the front bitmap is opaque: tiles are blended onto an opaque
    // background) at a fraction of its cost.
    const bool wholePixelShift = m.sx == 1.0 && m.sy == 1.0 && m.shx == 0.0 && m.shy == 0.0
        && m.tx == std::trunc(m.tx) && m.ty == std::trunc(m.ty) && std::fabs(m.tx) <= m_width
        && std::fabs(m.ty) <= m_height;
    if (wholePixelShift)
        m_canvas->copyImage(front, m.tx, m.ty);
    else
        m_canvas->blendImage(front, m_matrix->m_matrix);
    m_matrix->resetMatrix();
    std::swap(m_frontBitmap, m_backBitmap);
}

void FrameBuffer::eraseOutsideMap(long long left, long long top, long long mapSize)
{
    // The map's rows and columns in view pixels, clamped to the view.
    const long long mapLeft = std::clamp(-left, 0LL, static_cast<long long>(m_width));
    const long long mapRight = std::clamp(mapSize - left, mapLeft, static_cast<long long>(m_width));
    const long long mapTop = std::clamp(-top, 0LL, static_cast<long long>(m_height));
    const long long mapBottom = std::clamp(mapSize - top, mapTop, static_cast<long long>(m_height));
    if (mapLeft == 0 && mapRight == m_width && mapTop == 0 && mapBottom == m_height)
        return;
    const uint32_t background = MAP_VIEW_BACKGROUND;
    const unsigned char pixel[4]
        = { static_cast<unsigned char>(background >> 8), static_cast<unsigned char>(background >> 16),
              static_cast<unsigned char>(background >> 24), static_cast<unsigned char>(background) };
    unsigned char* const pixels = m_frontBitmap->getPixels();
    const auto fill = [&](long long row, long long from, long long to) {
        unsigned char* out = pixels
            + (static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(from)) * 4;
        for (long long x = from; x < to; ++x, out += 4)
            std::memcpy(out, pixel, 4);
    };
    for (long long row = 0; row < m_height; ++row) {
        if (row < mapTop || row >= mapBottom) {
            fill(row, 0, m_width);
        } else {
            fill(row, 0, mapLeft);
            fill(row, mapRight, m_width);
        }
    }
}

void FrameBuffer::matrixPostScale(float sx, float sy, float pivotX, float pivotY)
{
    CoreMutexLocker locker(m_lock);
    postScale(sx, sy, pivotX, pivotY);
}

void FrameBuffer::matrixPostTranslate(float dx, float dy)
{
    CoreMutexLocker locker(m_lock);
    postTranslate(dx, dy);
}

void FrameBuffer::followPosition(const std::function<PictureMove()>& changePosition)
{
    CoreMutexLocker locker(m_lock);
    const PictureMove move = changePosition();
    if (move.dx != 0.0f || move.dy != 0.0f)
        postTranslate(move.dx, move.dy);
    // A factor of 1 leaves the picture as it is, so that setting the current zoom level
    // does not make the next tile re-render the whole picture.
    if (move.factor != 1.0f)
        postScale(move.factor, move.factor, move.pivotX, move.pivotY);
    // The animation's frames still to come scale about a place of the picture, which has
    // just moved.
    if (ZoomAnimator* animator = m_mapView ? m_mapView->getZoomAnimator() : nullptr)
        animator->followPicture(move);
}

void FrameBuffer::scaleFrame(const std::function<PictureMove()>& frame)
{
    CoreMutexLocker locker(m_lock);
    const PictureMove move = frame();
    postScale(move.factor, move.factor, move.pivotX, move.pivotY);
}

void FrameBuffer::postScale(float sx, float sy, float pivotX, float pivotY)
{
    m_matrix->scale(sx, sy, pivotX, pivotY);
    // The overlay picture follows the map, under this lock.
    if (OverlayController* overlays = m_mapView ? m_mapView->getOverlayController() : nullptr)
        overlays->postScale(sx, sy, pivotX, pivotY);
}

void FrameBuffer::postTranslate(float dx, float dy)
{
    m_matrix->translate(dx, dy);
    if (OverlayController* overlays = m_mapView ? m_mapView->getOverlayController() : nullptr)
        overlays->postTranslate(dx, dy);
}

void FrameBuffer::fillBoth()
{
    eraseColor(m_frontBitmap.get(), MAP_VIEW_BACKGROUND);
    eraseColor(m_backBitmap.get(), MAP_VIEW_BACKGROUND);
    m_frontBlank = true;
}

void FrameBuffer::clear(bool lock)
{
    if (lock)
        m_lock.lock(__FILE__, __LINE__);
    fillBoth();
    if (lock)
        m_lock.unlock(__FILE__, __LINE__);
}

void FrameBuffer::onSizeChanged()
{
    CoreMutexLocker locker(m_lock);
    attachCanvas(nullptr);
    m_canvas->resetTransformations();
    const int width = m_mapView ? m_mapView->getWidth() : 0;
    const int height = m_mapView ? m_mapView->getHeight() : 0;
    // A size beyond what an image may have leaves the frame buffer without a picture,
    // as before the first size change.
    if (!isAcceptableImageSize(width, height)) {
        m_width = 0;
        m_height = 0;
        m_frontBitmap.reset();
        m_backBitmap.reset();
        return;
    }
    m_width = width;
    m_height = height;
    m_frontBitmap = std::make_shared<AGGBitmap>(width, height, 4);
    m_backBitmap = std::make_shared<AGGBitmap>(width, height, 4);
    if (!m_frontBitmap->getPixels() || !m_backBitmap->getPixels()) {
        m_width = 0;
        m_height = 0;
        m_frontBitmap.reset();
        m_backBitmap.reset();
        return;
    }
    attachCanvas(m_frontBitmap);
    fillBoth();
}

void FrameBuffer::destroy(bool lock)
{
    if (lock)
        m_lock.lock(__FILE__, __LINE__);
    attachCanvas(nullptr);
    if (lock)
        m_lock.unlock(__FILE__, __LINE__);
}

bool FrameBuffer::hasPicture()
{
    CoreMutexLocker locker(m_lock);
    return m_frontBitmap != nullptr;
}

bool FrameBuffer::compress(const std::string& path, int quality, const std::string& format)
{
    CoreMutexLocker locker(m_lock);
    if (!m_frontBitmap)
        return false;
    return AGGBitmap::saveBitmapToFile(path, m_frontBitmap.get(), format, quality);
}

} // namespace MapGenerator
