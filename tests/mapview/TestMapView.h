#pragma once

// A map view without a window for the tests: a fixed size, and a count of its repaint
// requests. Stops the view's threads first thing in its destructor, as every subclass of
// the view must.

#include "core/MapTypes.h"
#include "mapview/AbstractMapWorker.h"
#include "mapview/JobQueue.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "mapview/ZoomAnimator.h"
#include "renderer/MapJobProcessor.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// Gives a view every per-map object of a vector map (threads, position, frame buffer of
// the view's size) without opening a file: it shows the background, so that the overlays are
// all there is to see. (A file that fails to open leaves a view as it was.)
inline void buildViewWithoutMap(MapGenerator::MapView& view)
{
    view.destroy();
    view.initialize(MapGenerator::MapJobProcessor::VECTOR_MAP, nullptr);
    view.onSizeChanged(view.getWidth(), view.getHeight());
}

class TestMapView : public MapGenerator::MapView {
public:
    TestMapView(int width = 1280, int height = 800)
        : m_width(width)
        , m_height(height)
    {
    }
    ~TestMapView() override { destroy(); }

    int getWidth() override { return m_width; }
    int getHeight() override { return m_height; }
    void requestPaint() override { ++repaints; }

    // Changes the size the view reports, as a window resize would, and tells the view.
    void resize(int width, int height)
    {
        m_width = width;
        m_height = height;
        onSizeChanged(width, height);
    }

    // Waits until the tile worker has worked off every queued job; false after
    // TestSupport::WORK_TIMEOUT_MS.
    bool waitUntilIdle()
    {
        return TestSupport::pollUntil([this] { return isIdle(); });
    }

    // Builds the view without a map (buildViewWithoutMap) at the position. A view with a
    // size returns once the overlay thread has worked off the build's requests and drawn
    // once more at the new position, so that a test starts from a settled picture drawn
    // where the view now is.
    bool openWithoutMap(const MapCore::GeoPoint& centre, uint8_t zoom)
    {
        buildViewWithoutMap(*this);
        getMapViewPosition()->setZoomLevel(zoom);
        getMapViewPosition()->setCenter(centre);
        if (!getOverlayController())
            return false;
        if (m_width < 1 || m_height < 1)
            return true;
        if (!waitUntilOverlaysDrawn())
            return false;
        getOverlayController()->requestRedraw();
        return waitUntilOverlaysDrawn();
    }

    // Waits until the overlay thread has drawn every request and sleeps; false after
    // TestSupport::WORK_TIMEOUT_MS.
    bool waitUntilOverlaysDrawn()
    {
        MapGenerator::OverlayController* controller = getOverlayController();
        return TestSupport::pollUntil([controller] {
            return !controller->isRedrawRequested() && !controller->isResizeRequested()
                && controller->isAsleep();
        });
    }

    // Waits until the zoom animation has ended, its last redraw included, and its thread
    // sleeps again; false after TestSupport::WORK_TIMEOUT_MS.
    bool finishZoomAnimation()
    {
        return TestSupport::pollUntil([this] {
            return !isZoomAnimatorRunning() && (!getZoomAnimator() || getZoomAnimator()->isAsleep());
        });
    }

    std::atomic<int> repaints { 0 };

private:
    std::atomic<int> m_width;
    std::atomic<int> m_height;
};
