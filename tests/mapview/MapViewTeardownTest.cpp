// Map switches and teardown while the tile worker is busy, also run under
// ThreadSanitizer: nothing is left behind, no thread, no open file.

#include "mapview/MapViewPosition.h"
#include "tests/mapview/ViewFixture.h"

#include <QDir>

#include <chrono>
#include <thread>

using MapGenerator::MapJobProcessor;

namespace {

int countEntries(const char* folder)
{
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Threads and open files of the process; a thread that has been joined may take a moment
// to leave the list, so the count is awaited.
bool settlesAt(const char* folder, int expected)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (countEntries(folder) != expected) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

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
    const int threads = countEntries("/proc/self/task");
    const int files = countEntries("/proc/self/fd");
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
        EXPECT_EQ(countEntries("/proc/self/task"), threads + 2) << "the tile worker and the overlay thread";
    }
    EXPECT_TRUE(settlesAt("/proc/self/task", threads));
    EXPECT_TRUE(settlesAt("/proc/self/fd", files));
}

TEST_F(MapViewTeardown, DestroyingTheViewWhileTheWorkerIsBusy)
{
    const int threads = countEntries("/proc/self/task");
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
