#pragma once

#include "core/MapTypes.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGMatrix.h"
#include "graphics/AGGMutex.h"
#include "graphics/Agg2D.h"
#include "mapview/PausableThread.h"

#include <atomic>
#include <memory>
#include <string>

namespace MapGenerator {

class MapView;

// The overlay thread: draws every overlay of the view into a picture of its own, off the
// GUI thread, and shows it above the tiles. Between redraws the shown picture follows
// panning and zooming through a transform, as the frame buffer's picture does.
//
// m_mutex guards the two bitmaps, the transform and the drawing, and also the view's list
// of overlays and their items: whoever changes them takes it, then asks for a redraw.
// Lock order: the view lock, then the frame buffer's lock, then this one; inside it an
// overlay's lock, an item's lock, a chain's lock.
class OverlayController : public PausableThread {
    Q_OBJECT

public:
    static const char* const THREAD_NAME;

    OverlayController(MapView* mapView, QObject* parent);
    // Ends the loop first, then waits for a redraw that holds the lock to end.
    ~OverlayController() override;

    // Draws the overlays into the back bitmap and swaps it to the front. Without bitmaps it
    // does nothing; without a view position it shows a cleared picture.
    void redraw();
    // New bitmaps of the view's size, and a redraw request. False while the view has no
    // size yet: both requests stay for later. The same size as before only ends the resize
    // request.
    bool changeSize();
    // Makes the picture drawn for one map position show where that position lies now.
    void adjustMatrix(const MapCore::MapPosition& drawn, const MapCore::MapPosition& current);
    // Under the thread lock: a redraw if one is requested.
    void checkRedraw();
    // Under the thread lock: changeSize if a resize is requested, else true.
    bool checkSize();
    // Move or scale the shown picture with the map; the frame buffer passes on every change
    // of its own display transform.
    void postScale(float sx, float sy, float px, float py);
    void postTranslate(float dx, float dy);
    // The bitmaps live until the next size change; nothing to recycle early.
    void recycleBitmaps() { }

    // Under the lock: lays the shown picture, as drawn, over an opaque bitmap of its size
    // at (0, 0). The picture holds premultiplied colours (the drawing context's blending
    // leaves them so); blending it as plain colours would darken every translucent pixel.
    void blendPictureOnto(MapRenderTheme::Bitmap& target);

    // Publish a request, then wake the thread (unless a pause is requested: it would only
    // pause again, and the request waits for proceed).
    void requestRedraw();
    void requestResize();

    bool isRedrawRequested() const { return m_redrawRequested; }
    bool isResizeRequested() const { return m_resizeRequested; }

    AGGMutex m_mutex;
    // The picture on show and the one being drawn; 4 bytes per pixel, straight alpha.
    std::shared_ptr<AGGBitmap> m_frontBitmap;
    std::shared_ptr<AGGBitmap> m_backBitmap;
    std::atomic<bool> m_resizeRequested { true };
    int m_width = 0;
    int m_height = 0;
    MapView* m_mapView;
    // Where the front bitmap is to be shown, in view pixels.
    std::shared_ptr<AGGMatrix> m_matrix;
    Agg2D m_agg2d;
    std::atomic<bool> m_redrawRequested { false };

protected:
    void afterRun() override { }
    void doWork() override;
    std::string getThreadName() override { return THREAD_NAME; }
    QThread::Priority getThreadPriority() override { return QThread::LowPriority; }
    // A resize or a redraw is requested, unless the view had no size at the last step and
    // no request has come since.
    bool hasWork() override;

private:
    // Every request counts up; a step that found the view without a size remembers the
    // count it started with, and the thread sleeps until the count moves on.
    std::atomic<unsigned> m_requestSerial { 0 };
    unsigned m_stepSerial = 0;
    std::atomic<bool> m_waitingForSize { false };
    std::atomic<unsigned> m_sizelessSerial { 0 };
};

} // namespace MapGenerator
