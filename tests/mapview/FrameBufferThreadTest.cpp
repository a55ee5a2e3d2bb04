// The frame buffer against a view that moves while a tile worker waits for the frame
// buffer's lock, also run under ThreadSanitizer. Each test holds the lock, lets the other
// thread run into it and only then makes its move, so the interleaving is forced, not left
// to chance.

#include "core/MapSettings.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/PlacedView.h"
#include "tests/mapview/TileJobs.h"
#include "tests/support/CallOnThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace MapGenerator;
using MapCore::Tile;
using TestSupport::CallOnThread;

namespace {

const int T = 256;
// The view's top-left corner before the pan: the corner of tile (100, 200).
const long long LEFT = 100 * T;
const long long TOP = 200 * T;

uint32_t pixel(FrameBuffer& frameBuffer, long long x, long long y)
{
    const auto front = frameBuffer.getFrontBitmap();
    uint32_t value;
    std::memcpy(&value, front->getPixels() + (size_t(y) * front->getWidth() + size_t(x)) * 4, 4);
    return value;
}

// The colour at the middle of a tile's place in a view whose top-left corner is (left, top).
uint32_t tileMiddle(FrameBuffer& frameBuffer, const Tile& tile, long long left, long long top)
{
    return pixel(frameBuffer, tile.tileX * T + T / 2 - left, tile.tileY * T + T / 2 - top);
}

class FrameBufferThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        view = PlacedView::viewAt(3 * T, 2 * T, LEFT, TOP);
    }

    // A tile of the picture before the pan, and the tile the worker has produced.
    bool drawOlder(FrameBuffer& frameBuffer)
    {
        return frameBuffer.drawBitmap(older, TileJobs::tileBitmap(T, OLDER));
    }
    bool drawWorked(FrameBuffer& frameBuffer)
    {
        return frameBuffer.drawBitmap(worked, TileJobs::tileBitmap(T, WORKED));
    }
    // The view one tile further east.
    void pan()
    {
        view->getMapViewPosition()->setCenterInternal(PlacedView::centreFor(3 * T, 2 * T, LEFT + T, TOP));
    }

    // Both tiles where the panned view shows them.
    void expectPlacedForThePannedView(FrameBuffer& frameBuffer)
    {
        EXPECT_EQ(tileMiddle(frameBuffer, older, LEFT + T, TOP), OLDER) << "the older picture moved along";
        EXPECT_EQ(tileMiddle(frameBuffer, worked, LEFT + T, TOP), WORKED) << "the worker's tile at its place";
    }

    static constexpr uint32_t OLDER = 0xFF0000FFu;
    static constexpr uint32_t WORKED = 0xFF00FF00u;
    const Tile older { 101, 200, PlacedView::ZOOM };
    const Tile worked { 102, 201, PlacedView::ZOOM };
    std::unique_ptr<TestMapView> view;
};

} // namespace

// A worker that waits for the lock while the view pans one tile east, and the pan's move of
// the picture gets the lock first: the worker's tile lands where the panned view shows it,
// beside the older picture moved along. Drawn where the view was before, it would sit one
// tile off, and it would stay there: the redraw after the pan had already passed, and the
// tile now in the memory cache would not be queued again.
TEST_F(FrameBufferThreadTest, TileWaitingForTheLockIsPlacedForTheViewThatHoldsThen)
{
    // A frame buffer of this view that the view's own moves leave alone, so that the test
    // can move its picture while it holds its lock.
    FrameBuffer frameBuffer(view.get());
    frameBuffer.onSizeChanged();
    ASSERT_TRUE(drawOlder(frameBuffer));

    bool drawn = false;
    AGGMutex& lock = frameBuffer.getLock();
    lock.lock(nullptr, 0);
    CallOnThread worker([&] { drawn = drawWorked(frameBuffer); });
    const bool waited = worker.waitUntilAsleep();
    if (waited) {
        pan();
        // What the pan does to this picture, under the lock the test holds.
        frameBuffer.getMatrix()->translate(-T, 0);
    }
    lock.unlock(nullptr, 0);
    worker.join();
    ASSERT_TRUE(waited) << "the worker did not wait for the lock";
    ASSERT_TRUE(drawn);
    expectPlacedForThePannedView(frameBuffer);
}

// A pan changes the view position and moves the picture as one step under the frame
// buffer's lock, so a worker never places a tile by a position whose move the picture has
// not made yet: such a tile would be carried one pan away from its place by that move.
// While the test holds the lock, the waiting pan has not moved the position; once it is
// let go, the worker's tile lands at its place whichever of the two goes first.
TEST_F(FrameBufferThreadTest, PanMovesThePositionAndThePictureInOneStep)
{
    FrameBuffer& frameBuffer = *view->getFrameBuffer();
    const MapCore::GeoPoint before = view->getMapViewPosition()->getMapPosition()->geoPoint;
    ASSERT_TRUE(drawOlder(frameBuffer));

    bool drawn = false;
    AGGMutex& lock = frameBuffer.getLock();
    lock.lock(nullptr, 0);
    CallOnThread panning([&] { pan(); });
    const bool panWaited = panning.waitUntilAsleep();
    const bool unmoved = view->getMapViewPosition()->getMapPosition()->geoPoint == before;
    CallOnThread worker([&] { drawn = drawWorked(frameBuffer); });
    const bool workerWaited = worker.waitUntilAsleep();
    lock.unlock(nullptr, 0);
    panning.join();
    worker.join();
    ASSERT_TRUE(panWaited && workerWaited) << "the pan and the worker did not both wait for the lock";
    EXPECT_TRUE(unmoved) << "the position moved before the picture could";
    ASSERT_TRUE(drawn);
    // The next tile bakes the pan into the picture.
    ASSERT_TRUE(
        frameBuffer.drawBitmap(Tile(101, 201, PlacedView::ZOOM), TileJobs::tileBitmap(T, 0xFFFF0000u)));
    expectPlacedForThePannedView(frameBuffer);
}
