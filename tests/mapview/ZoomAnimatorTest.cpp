// The zoom animation, frame by frame on a clock the test moves: where the picture ends,
// how many frames it takes, and what the view does while it runs.

#include "mapview/ZoomAnimator.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/ManualClock.h"
#include "tests/mapview/TestMapView.h"
#include "tests/support/CallOnThread.h"

#include <gtest/gtest.h>

using namespace MapGenerator;

namespace {

// An animation thread that is never started: the test runs its frames itself.
class SteppedZoomAnimator : public ZoomAnimator {
public:
    using ZoomAnimator::doWork;
    using ZoomAnimator::getThreadName;
    using ZoomAnimator::getThreadPriority;
    using ZoomAnimator::hasWork;
    using ZoomAnimator::ZoomAnimator;

    // Frames until the animation ends; -1 when it does not end within 1000 frames.
    int runToEnd()
    {
        for (int frames = 1; frames <= 1000; ++frames) {
            doWork();
            if (!hasWork())
                return frames;
        }
        return -1;
    }
};

class ZoomAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view.resize(640, 480);
        view.getZoomAnimator()->setClock(std::make_shared<ManualClock>(100));
        view.getFrameBuffer()->getMatrix()->resetMatrix();
    }

    const agg::trans_affine& transform() { return view.getFrameBuffer()->getMatrix()->m_matrix; }

    // Whether the view has redrawn since the last call: every redraw brings the scale bar
    // up to date, which clears its request.
    bool redrawnSinceLastAsked()
    {
        auto bar = view.getMapScaleBar();
        const bool redrawn = !bar->isRedrawNecessary();
        bar->setRedrawNeeded(true);
        return redrawn;
    }

    TestMapView view;
};

// However long the frames take, the last one leaves the picture scaled by end / start
// about the pivot, and the view is redrawn only then.
TEST_F(ZoomAnimatorTest, EndsAtTheEndScaleAboutThePivot)
{
    struct Case {
        const char* name;
        long long frameMilliseconds;
        long long lateStart;
        int frames;
    };
    const Case cases[] = {
        { "slow machine, 100 ms frames", 100, 0, 4 },
        { "fast machine, 1 ms frames", 1, 0, 251 },
        { "15 ms frames", 15, 0, 18 },
        { "first frame after 1 s", 15, 1000, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualClock>(c.frameMilliseconds);
        SteppedZoomAnimator animator(&view);
        animator.setClock(clock);
        view.getFrameBuffer()->getMatrix()->resetMatrix();
        redrawnSinceLastAsked();

        EXPECT_FALSE(animator.hasWork());
        animator.startAnimation(1.0f, 2.0f, 300.0f, 200.0f);
        EXPECT_TRUE(animator.isAnimationRunning());
        clock->advance(c.lateStart);
        if (c.frames > 1) {
            animator.doWork();
            EXPECT_FALSE(redrawnSinceLastAsked()) << "no redraw before the last frame";
            EXPECT_GE(transform().sx, 1.0);
            EXPECT_LT(transform().sx, 2.0);
            EXPECT_EQ(animator.runToEnd() + 1, c.frames);
        } else {
            EXPECT_EQ(animator.runToEnd(), c.frames);
        }
        EXPECT_EQ(clock->sleeps, c.frames - 1) << "every frame but the last pauses";
        EXPECT_FALSE(animator.isAnimationRunning());
        EXPECT_TRUE(redrawnSinceLastAsked()) << "the last frame redraws";

        EXPECT_NEAR(transform().sx, 2.0, 1e-6);
        EXPECT_NEAR(transform().sy, 2.0, 1e-6);
        double x = 300;
        double y = 200;
        transform().transform(&x, &y);
        EXPECT_NEAR(x, 300, 1e-4) << "the pivot stays where it is";
        EXPECT_NEAR(y, 200, 1e-4);
    }
}

// From 1.0 to 1.0 the picture never changes, and the view is still redrawn after 250 ms.
TEST_F(ZoomAnimatorTest, SameScaleChangesNothingButRedraws)
{
    auto clock = std::make_shared<ManualClock>(50);
    SteppedZoomAnimator animator(&view);
    animator.setClock(clock);
    redrawnSinceLastAsked();
    const long long start = clock->now();
    animator.startAnimation(1.0f, 1.0f, 320.0f, 240.0f);
    while (animator.hasWork()) {
        animator.doWork();
        EXPECT_TRUE(view.getFrameBuffer()->getMatrix()->isIdentity());
        EXPECT_EQ(redrawnSinceLastAsked(), !animator.hasWork());
    }
    EXPECT_EQ(clock->now() - start, 250);
}

// A zoom out from a pinched 0.5 to a level down ends at 0.5; a restart during an animation
// begins afresh from its own start scale and time.
TEST_F(ZoomAnimatorTest, StartsAfreshWhenStartedAgain)
{
    auto clock = std::make_shared<ManualClock>(100);
    SteppedZoomAnimator animator(&view);
    animator.setClock(clock);
    animator.startAnimation(1.0f, 2.0f, 100.0f, 100.0f);
    animator.doWork();
    animator.doWork();
    const double reached = transform().sx;
    EXPECT_GT(reached, 1.0);
    animator.startAnimation(1.0f, 0.5f, 100.0f, 100.0f);
    EXPECT_EQ(animator.runToEnd(), 4);
    EXPECT_NEAR(transform().sx, reached * 0.5, 1e-6);
}

// While the view's animation runs, the view does not redraw and the frame buffer draws no
// tile; the last frame redraws.
TEST_F(ZoomAnimatorTest, ViewWaitsForTheAnimation)
{
    ZoomAnimator* animator = view.getZoomAnimator();
    animator->pause();
    animator->awaitPausing();
    animator->startAnimation(1.0f, 2.0f, 320.0f, 240.0f);
    EXPECT_TRUE(view.isZoomAnimatorRunning());

    const int repaints = view.repaints;
    view.redraw();
    EXPECT_EQ(view.repaints, repaints) << "redraw does nothing during the animation";
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    auto tile = std::make_shared<AGGBitmap>(tileSize, tileSize, 4);
    FrameBuffer::eraseColor(tile.get(), 0xFF0000FF);
    EXPECT_FALSE(view.getFrameBuffer()->drawBitmap(MapCore::Tile(0, 0, 0), tile));

    animator->proceed();
    ASSERT_TRUE(view.finishZoomAnimation());
    EXPECT_FALSE(view.isZoomAnimatorRunning());
    EXPECT_GT(view.repaints, repaints);
    EXPECT_TRUE(view.getFrameBuffer()->drawBitmap(MapCore::Tile(0, 0, 0), tile));
}

// The last frame scales the picture before the animation counts as ended, so that a tile
// drawn as soon as it has ended is never scaled by it. The test holds the frame buffer's
// lock and runs the last frame on a thread of its own: once that thread sleeps, the frame
// waits for the lock to scale, and the animation must still run.
TEST_F(ZoomAnimatorTest, TheLastFrameScalesBeforeTheAnimationEnds)
{
    auto clock = std::make_shared<ManualClock>(15);
    SteppedZoomAnimator animator(&view);
    animator.setClock(clock);
    animator.startAnimation(1.0f, 2.0f, 320.0f, 240.0f);
    clock->advance(1000);

    AGGMutex& lock = view.getFrameBuffer()->getLock();
    lock.lock(nullptr, 0);
    TestSupport::CallOnThread lastFrame([&] { animator.doWork(); });
    const bool waited = lastFrame.waitUntilAsleep();
    const bool runningWhileWaiting = animator.isAnimationRunning();
    lock.unlock(nullptr, 0);
    lastFrame.join();
    ASSERT_TRUE(waited) << "the last frame did not wait for the lock";
    EXPECT_TRUE(runningWhileWaiting) << "ended before the picture was scaled";
    EXPECT_FALSE(animator.isAnimationRunning());
    EXPECT_NEAR(transform().sx, 2.0, 1e-6);
}

// A zoom about a view pixel while an animation runs (a wheel step just after a zoom key):
// the frames still to come scale about the same place of the moved picture, so that once
// the animation has ended every pixel of the old picture sits where the new position shows
// its place, within the pixel that whole-pixel view origins may round away.
TEST_F(ZoomAnimatorTest, AZoomAboutAPixelDuringTheAnimationMovesItsPivotAlong)
{
    auto position = view.getMapViewPosition();
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // On a whole map pixel, so that a zoom about the view's middle is exact.
    position->setZoomLevelInternal(10);
    position->setCenterInternal(
        MapCore::GeoPoint(MapCore::MercatorProjection::pixelYToLatitude(90000, 10, tileSize),
            MapCore::MercatorProjection::pixelXToLongitude(140000, 10, tileSize)));
    const auto origin = [&] {
        long long left;
        long long top;
        FrameBuffer::getViewOrigin(*position->getMapPosition(), 640, 480, left, top);
        return std::make_pair(left, top);
    };
    const auto before = origin();
    view.getFrameBuffer()->getMatrix()->resetMatrix();

    ZoomAnimator* animator = view.getZoomAnimator();
    animator->pause();
    animator->awaitPausing();
    position->zoom(1, 1.0f);
    position->zoomWithoutAnimation(1, 100, 380);
    animator->proceed();
    ASSERT_TRUE(view.finishZoomAnimation());
    ASSERT_EQ(position->getMapPosition()->zoomLevel, 12);

    const auto after = origin();
    const double probes[][2] = { { 0, 0 }, { 100, 380 }, { 320, 240 }, { 639, 479 }, { 500, 20 } };
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe[0] << "," << probe[1]);
        double x = probe[0];
        double y = probe[1];
        transform().transform(&x, &y);
        EXPECT_NEAR(x, 4.0 * (before.first + probe[0]) - after.first, 1.0);
        EXPECT_NEAR(y, 4.0 * (before.second + probe[1]) - after.second, 1.0);
    }
}

TEST_F(ZoomAnimatorTest, NameAndPriority)
{
    SteppedZoomAnimator animator(&view);
    EXPECT_EQ(animator.getThreadName(), "ZoomAnimator");
    EXPECT_EQ(animator.getThreadPriority(), QThread::HighPriority);
}

} // namespace
