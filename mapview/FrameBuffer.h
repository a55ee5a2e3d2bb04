#pragma once

#include "core/MapTypes.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGMatrix.h"
#include "graphics/AGGMutex.h"
#include "graphics/Agg2D.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace MapGenerator {

class MapView;

// The picture of the map that the map widget shows: a front bitmap, a back bitmap of the
// same view size, and a display transform saying how the front bitmap is shifted and
// scaled on screen. Pans and zooms only change the transform, so the old picture follows
// the input at once; the next tile drawn first bakes the transform into the picture
// (front through the transform into the back bitmap, swap, reset) and is then placed at
// its exact whole-pixel position for the current view position.
//
// Readers (the widget's paint handler, the image export) take getLock(), then read the
// front bitmap and the transform; they change neither.
//
// A tile is placed by the view position as it is while the lock is held, and the view
// position's writers change the position and the transform as one step under the lock
// (followPosition): whatever the picture shows, a tile lands where that picture has it.
// Lock order: this lock, then the view position's; this lock, then the overlay thread's.
class FrameBuffer {
public:
    // Opaque light grey, red in the high byte, alpha in the low byte.
    static constexpr uint32_t MAP_VIEW_BACKGROUND = 0xEEEEEEFF;

    explicit FrameBuffer(MapView* mapView);
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Draws a tile of the current zoom level at its place in the view. False, and nothing
    // changed, for a tile of another zoom level, one wholly outside the view, a bitmap that
    // is not a tile of the current tile size, or while a zoom animation runs.
    bool drawBitmap(const MapCore::Tile& tile, const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap);
    // Fills a whole 4-byte bitmap with a colour read as red, green, blue, alpha from the
    // high byte down. Takes no lock.
    static void eraseColor(MapRenderTheme::Bitmap* bitmap, uint32_t colour);

    // Append a scaling about a pivot (p becomes (p − pivot)·s + pivot) or a translation to
    // the display transform.
    void matrixPostScale(float sx, float sy, float pivotX, float pivotY);
    void matrixPostTranslate(float dx, float dy);

    // How a change of the view position moves the picture: a translation, or a scaling
    // about a pivot (a factor of 1 leaves the picture as it is).
    struct PictureMove {
        static PictureMove translation(float dx, float dy) { return { dx, dy, 1.0f, 0.0f, 0.0f }; }
        static PictureMove scaling(float factor, float pivotX, float pivotY)
        {
            return { 0.0f, 0.0f, factor, pivotX, pivotY };
        }
        float dx;
        float dy;
        float factor;
        float pivotX;
        float pivotY;
    };
    // Runs a change of the view position and applies the move of the picture it returns,
    // both under the lock: a tile drawn between the two would be placed by a position the
    // picture does not show yet, and the move would then carry it away from its place. A
    // zoom animation that runs meanwhile has its pivot moved along.
    void followPosition(const std::function<PictureMove()>& changePosition);
    // Runs a frame of the zoom animation and applies the scaling it returns, both under the
    // lock, so that the frame scales about its pivot as the last move of the position left it.
    void scaleFrame(const std::function<PictureMove()>& frame);

    // Fills both bitmaps, where they exist, with the background colour; the transform stays.
    void clear(bool lock);
    // New bitmaps of the view's current size, filled with the background colour.
    void onSizeChanged();
    // Detaches the drawing context from the bitmaps.
    void destroy(bool lock);
    // Saves the front bitmap (PNG or JPEG by the path's ending or the format); false without
    // one or when writing fails.
    bool compress(const std::string& path, int quality, const std::string& format);

    // The top-left corner of the view in map pixels of the position's zoom level: the
    // centre's map pixel, rounded down to a whole pixel, less half the view's size in
    // whole pixels. The redraw and the frame buffer place tiles by it alike.
    static void getViewOrigin(
        const MapCore::MapPosition& position, int width, int height, long long& left, long long& top);

    // Whether the frame buffer has bitmaps to draw into.
    bool hasPicture();

    // For readers, under getLock().
    AGGMutex& getLock() { return m_lock; }
    std::shared_ptr<AGGBitmap> getFrontBitmap() const { return m_frontBitmap; }
    std::shared_ptr<AGGMatrix> getMatrix() const { return m_matrix; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    void fillBoth();
    // The transform changes; the caller holds the lock.
    void postScale(float sx, float sy, float pivotX, float pivotY);
    void postTranslate(float dx, float dy);
    // Draws the front bitmap through the display transform into the back bitmap, swaps
    // them and resets the transform; the caller holds the lock.
    void bakeTransform();
    // Fills what lies outside the map in the front bitmap with the background: a baked
    // picture may carry a part of the old one there, where no tile ever comes. (left, top)
    // is the view's top-left corner in map pixels, mapSize the map's size at its zoom level.
    void eraseOutsideMap(long long left, long long top, long long mapSize);
    void attachCanvas(const std::shared_ptr<AGGBitmap>& bitmap);

    MapView* m_mapView;
    AGGMutex m_lock;
    std::shared_ptr<AGGMatrix> m_matrix;
    int m_height = 0;
    int m_width = 0;
    std::shared_ptr<AGGBitmap> m_frontBitmap;
    std::shared_ptr<AGGBitmap> m_backBitmap;
    std::unique_ptr<Agg2D> m_canvas;
    // The front bitmap holds only the background (new or cleared, no tile drawn since):
    // baking a transform into it changes no pixel and is skipped.
    bool m_frontBlank = true;
};

} // namespace MapGenerator
