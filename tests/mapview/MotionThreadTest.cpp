// The zoom animation and panning threads at work beside the tile worker while the view is
// redrawn, paused, switched and destroyed, also run under ThreadSanitizer.

#include "mapview/MapMover.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "mapview/TouchEventHandler.h"
#include "mapview/ZoomAnimator.h"
#include "tests/mapview/ManualClock.h"
#include "tests/mapview/ViewFixture.h"
#include "tests/support/ProcessCounts.h"

#include <chrono>
#include <thread>

using namespace MapGenerator;

namespace {

const MapCore::GeoPoint VADUZ(47.14, 9.52);

const char* const THREADS = "/proc/self/task";

class MotionThreadTest : public ViewFixture { };

// Panning by keys and drags and zooming by steps and pinches, all at once with redraws on
// this thread, a pause and a map switch; then the view is destroyed while everything moves.
TEST_F(MotionThreadTest, AnimationAndPanningWhileTheViewIsRedrawnAndDestroyed)
{
    // The first threads of a process start the sanitizer's and Qt's own helpers, which
    // stay: counted from after one view's whole life.
    {
        TestMapView warmUp(64, 64);
        ASSERT_TRUE(
            warmUp.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("andorra.map")));
    }
    const int threads = TestSupport::settledCount(THREADS);
    {
        TestMapView view(384, 256);
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
        EXPECT_EQ(TestSupport::countEntries(THREADS), threads + 4)
            << "tile worker, panning, zoom animation and overlay threads";
        auto position = view.getMapViewPosition();
        position->setCenter(VADUZ);
        position->setZoomLevel(13);

        MapMover* mover = view.getMapMover();
        mover->moveLeft();
        mover->moveUp();
        auto touch = view.getTouchEventHandler();
        for (int i = 0; i < 12; ++i) {
            if (i % 4 == 0)
                position->zoom(i % 8 == 0 ? 1 : -1, 1.0f);
            touch->onActionDown(100, 100, 1);
            touch->onActionMove(100 + i, 100 - i);
            touch->onActionUp(100 + i, 100 - i);
            if (i == 5) {
                touch->onScaleBegin(200, 100);
                touch->onScale(1.2f);
                touch->onScaleEnd();
            }
            if (i == 7) {
                view.onPause();
                view.onResume();
            }
            view.redraw();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The content goes right and down while the panning thread goes on: the view goes
        // west and north.
        EXPECT_TRUE(TestSupport::pollUntil([&] {
            const auto moved = position->getMapPosition()->geoPoint;
            return moved.longitude < VADUZ.longitude && moved.latitude > VADUZ.latitude;
        })) << position->getMapPosition()->geoPoint.toString();

        // A map switch stops the panning and leaves no animation running.
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
        EXPECT_EQ(view.getMapMover()->getHorizontalSpeed(), 0.0f);
        EXPECT_FALSE(view.isZoomAnimatorRunning());

        // Destroyed while panning, animating and rendering.
        view.getMapMover()->moveRight();
        view.getMapViewPosition()->zoom(1, 1.0f);
    }
    EXPECT_TRUE(TestSupport::settlesAt(THREADS, threads));
}

// Every redraw of the panning thread, and every tile it draws, asks whether a zoom
// animation runs; the teardown stops every thread before it releases any, so a panning
// step that is still drawing never reads a released animation thread.
TEST_F(MotionThreadTest, DestroyingWhilePanningMidStep)
{
    TestMapView view(512, 384);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    auto position = view.getMapViewPosition();
    position->setCenter(VADUZ);
    position->setZoomLevel(14);
    // Steps of 1.6 pixels one after the other, without pausing: the thread is nearly
    // always inside a redraw.
    view.getMapMover()->setClock(std::make_shared<ManualClock>(1));
    view.getMapMover()->moveLeft();
    EXPECT_TRUE(TestSupport::pollUntil([&] {
        return position->getMapPosition()->geoPoint.longitude < VADUZ.longitude - 0.001;
    })) << "the map was panning";
    view.destroy();
    EXPECT_EQ(view.getZoomAnimator(), nullptr);
    EXPECT_EQ(view.getMapMover(), nullptr);
    EXPECT_EQ(view.getMapWorker(), nullptr);
}

// The scale bar is redrawn by the panning and animation threads' redraws while this
// thread reads it under its lock.
TEST_F(MotionThreadTest, ScaleBarReadWhileThreadsRedrawIt)
{
    TestMapView view(256, 256);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    view.getMapViewPosition()->setCenter(VADUZ);
    view.getMapViewPosition()->setZoomLevel(8);
    view.getMapMover()->moveDown();
    auto bar = view.getMapScaleBar();
    std::string label;
    for (int i = 0; i < 8; ++i) {
        view.getMapViewPosition()->zoom(1, 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        MapCore::CoreMutexLocker locker(bar->getLock());
        label = bar->getLabel();
        EXPECT_GT(bar->getBitmap()->getPixels()[(25 * 150 + 20) * 4 + 3], 0) << "the bar is drawn";
    }
    view.getMapMover()->stopMoving();
    ASSERT_TRUE(view.finishZoomAnimation());
    view.redraw();
    MapCore::CoreMutexLocker locker(bar->getLock());
    EXPECT_EQ(bar->getLabel(), "200 m") << "zoom 16 at about 47 degrees north: 1.6 m per pixel";
}

} // namespace
