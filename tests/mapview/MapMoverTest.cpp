// Keyboard panning, step by step on a clock the test moves: which keys start, keep and
// stop which motion, how far one step moves the map, and the first step after a pause.

#include "mapview/MapMover.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/ManualClock.h"
#include "tests/mapview/TestMapView.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace MapGenerator;
using MapCore::MercatorProjection;

namespace {

// A panning thread that is never started: the test runs its steps itself.
class SteppedMapMover : public MapMover {
public:
    using MapMover::doWork;
    using MapMover::getThreadName;
    using MapMover::getThreadPriority;
    using MapMover::hasWork;
    using MapMover::MapMover;
};

class MapMoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view.resize(640, 480);
        position = view.getMapViewPosition();
        position->setCenter(MapCore::GeoPoint(47.14, 9.52));
        position->setZoomLevel(14);
        mover.setClock(clock);
    }

    // The centre in map pixels of the current zoom level.
    void centre(double& x, double& y)
    {
        const auto snapshot = position->getMapPosition();
        x = MercatorProjection::longitudeToPixelX(snapshot->geoPoint.longitude, snapshot->zoomLevel, 256);
        y = MercatorProjection::latitudeToPixelY(snapshot->geoPoint.latitude, snapshot->zoomLevel, 256);
    }

    // How far one step after the given milliseconds moves the map content.
    void step(long long milliseconds, double& contentDx, double& contentDy)
    {
        double x0, y0, x1, y1;
        centre(x0, y0);
        clock->advance(milliseconds);
        mover.doWork();
        centre(x1, y1);
        contentDx = x0 - x1;
        contentDy = y0 - y1;
    }

    TestMapView view;
    std::shared_ptr<MapViewPosition> position;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(15);
    SteppedMapMover mover { &view };
};

TEST_F(MapMoverTest, ArrowKeySequences)
{
    using Press = void (MapMover::*)();
    struct Case {
        const char* name;
        std::vector<Press> keys;
        float horizontal;
        float vertical;
    };
    const Case cases[] = {
        { "left", { &MapMover::moveLeft }, 1.6f, 0.0f },
        { "left twice keeps moving", { &MapMover::moveLeft, &MapMover::moveLeft }, 1.6f, 0.0f },
        { "left then right stops", { &MapMover::moveLeft, &MapMover::moveRight }, 0.0f, 0.0f },
        { "left, right, left moves again", { &MapMover::moveLeft, &MapMover::moveRight, &MapMover::moveLeft },
            1.6f, 0.0f },
        { "left then up is diagonal", { &MapMover::moveLeft, &MapMover::moveUp }, 1.6f, 1.6f },
        { "right then down", { &MapMover::moveRight, &MapMover::moveDown }, -1.6f, -1.6f },
        { "up then down stops", { &MapMover::moveUp, &MapMover::moveDown }, 0.0f, 0.0f },
        { "nothing pressed", {}, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mover.stopMoving();
        for (Press key : c.keys)
            (mover.*key)();
        EXPECT_FLOAT_EQ(mover.getHorizontalSpeed(), c.horizontal);
        EXPECT_FLOAT_EQ(mover.getVerticalSpeed(), c.vertical);
        EXPECT_EQ(mover.hasWork(), c.horizontal != 0 || c.vertical != 0);
        if (!mover.hasWork())
            continue;
        // The left arrow moves the content right (the view west), the up arrow down.
        double dx, dy;
        step(20, dx, dy);
        EXPECT_NEAR(dx, c.horizontal * 20, 1e-3);
        EXPECT_NEAR(dy, c.vertical * 20, 1e-3);
        step(16, dx, dy);
        EXPECT_NEAR(dx, c.horizontal * (15 + 16), 1e-3) << "the step's own pause counts too";
    }
}

// The time spent paused never turns into a jump: the first step after proceed moves by the
// speed times the time since proceed.
TEST_F(MapMoverTest, FirstStepAfterALongPause)
{
    mover.moveLeft();
    double dx, dy;
    step(15, dx, dy);
    EXPECT_NEAR(dx, 24, 1e-3);
    mover.pause();
    clock->advance(5000);
    mover.proceed();
    step(20, dx, dy);
    EXPECT_NEAR(dx, 32, 1e-3);
    EXPECT_NEAR(dy, 0, 1e-3);
}

// Every step redraws the view, and a map switch stops the view's own panning.
TEST_F(MapMoverTest, StepsRedrawAndAMapSwitchStops)
{
    mover.moveUp();
    const int repaints = view.repaints;
    double dx, dy;
    step(15, dx, dy);
    EXPECT_GT(view.repaints, repaints);

    MapMover* own = view.getMapMover();
    own->setClock(std::make_shared<ManualClock>(15));
    own->moveLeft();
    own->moveDown();
    EXPECT_NE(view.setMapFile("/nonexistent/folder/no.map"), MapReader::FileOpenResult::SUCCESS);
    EXPECT_EQ(own->getHorizontalSpeed(), 0.0f);
    EXPECT_EQ(own->getVerticalSpeed(), 0.0f);
}

TEST_F(MapMoverTest, NameAndPriority)
{
    EXPECT_EQ(mover.getThreadName(), "MapMover");
    EXPECT_EQ(mover.getThreadPriority(), QThread::NormalPriority);
}

} // namespace
