// Map switches and teardown while the tile worker is busy, also run under
// ThreadSanitizer: nothing is left behind, no thread, no open file.

#include "mapview/MapViewPosition.h"
#include "tests/mapview/ViewFixture.h"
#include "tests/support/ProcessCounts.h"

using MapGenerator::MapJobProcessor;
using TestSupport::countEntries;
using TestSupport::settlesAt;

namespace {

class MapViewTeardown : public ViewFixture {
protected:
    // The first threads of a process make bookkeeping that stays (Qt's event file, the
    // thread checker's own thread): counted from after one view's whole life.
    void SetUp() override
    {
        ViewFixture::SetUp();
        if (IsSkipped())
            return;
        TestMapView warmUp(64, 64);
        ASSERT_TRUE(
            warmUp.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("andorra.map")));
    }
};

TEST_F(MapViewTeardown, OpeningAnotherMapManyTimesLeavesNothingBehind)
{
    const int threads = TestSupport::settledCount("/proc/self/task");
    const int files = TestSupport::settledCount("/proc/self/fd");
    {
        // Small, so that each switch finds the worker busy with a tile or two.
        TestMapView view(64, 64);
        const std::string maps[] = { mapPath("liechtenstein.map"), mapPath("andorra.map") };
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, maps[i % 2])) << i;
            // Work for the worker to be busy with when the next switch comes.
            view.getMapViewPosition()->moveCenter(float(i % 7) * 40 - 120, 70);
        }
        EXPECT_TRUE(view.waitUntilIdle());
        EXPECT_EQ(view.getMapPath(), maps[1]);
        EXPECT_EQ(TestSupport::settledCount("/proc/self/task"), threads + 4)
            << "the tile worker, the panning, zoom animation and overlay threads";
    }
    EXPECT_TRUE(settlesAt("/proc/self/task", threads));
    EXPECT_TRUE(settlesAt("/proc/self/fd", files));
}

TEST_F(MapViewTeardown, DestroyingTheViewWhileTheWorkerIsBusy)
{
    const int threads = TestSupport::settledCount("/proc/self/task");
    for (int i = 0; i < 5; ++i) {
        auto view = std::make_unique<TestMapView>(1280, 800);
        ASSERT_TRUE(
            view->switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
        EXPECT_FALSE(view->isIdle()) << "the worker has a whole view to render";
        view.reset();
    }
    EXPECT_TRUE(settlesAt("/proc/self/task", threads));
}

// A view that is paused and resumed, and a map switch while paused, keep working.
TEST_F(MapViewTeardown, SwitchingWhilePaused)
{
    TestMapView view(256, 256);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    view.onPause();
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("andorra.map")));
    EXPECT_TRUE(view.getJobQueue()->isEmpty()) << "a paused view does not redraw";
    view.onResume();
    view.redraw();
    EXPECT_TRUE(view.waitUntilIdle());
    EXPECT_GT(view.repaints, 0);
}

} // namespace
