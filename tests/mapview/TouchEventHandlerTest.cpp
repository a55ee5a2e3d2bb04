// The gesture handler: drags that move the map with the pointer, pinches that scale the
// picture in steps of at least 0.05 and end in whole zoom levels, and the rounding.

#include "mapview/TouchEventHandler.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/ManualClock.h"
#include "tests/mapview/TestMapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace MapGenerator;
using MapCore::MercatorProjection;

namespace {

class TouchEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view.resize(1280, 800);
        view.getZoomAnimator()->setClock(std::make_shared<ManualClock>(100));
        position = view.getMapViewPosition();
        position->setCenter(MapCore::GeoPoint(47.14, 9.52));
        position->setZoomLevel(10);
        handler = view.getTouchEventHandler();
        matrix().reset();
    }

    agg::trans_affine& matrix() { return view.getFrameBuffer()->getMatrix()->m_matrix; }

    void centre(double& x, double& y)
    {
        const auto snapshot = position->getMapPosition();
        x = MercatorProjection::longitudeToPixelX(snapshot->geoPoint.longitude, snapshot->zoomLevel, 256);
        y = MercatorProjection::latitudeToPixelY(snapshot->geoPoint.latitude, snapshot->zoomLevel, 256);
    }

    TestMapView view;
    std::shared_ptr<MapViewPosition> position;
    std::shared_ptr<TouchEventHandler> handler;
};

TEST(RoundCust, RoundsHalfAwayFromZero)
{
    const double cases[][2] = { { 0.5, 1 }, { -0.5, -1 }, { 0.49, 0 }, { -0.49, 0 }, { 1.5, 2 }, { -1.5, -2 },
        { 0.93, 1 }, { 0.38, 0 }, { -1.0, -1 }, { 0, 0 }, { 2.4999, 2 } };
    for (const auto& c : cases)
        EXPECT_EQ(roundCust(c[0]), c[1]) << c[0];
}

// A drag from (100, 100) to (130, 90) in one move moves the content 30 pixels right and 10
// up, the picture at once with it.
TEST_F(TouchEventHandlerTest, DragMovesTheContentWithThePointer)
{
    double x0, y0;
    centre(x0, y0);
    EXPECT_TRUE(handler->onActionDown(100, 100, 1));
    EXPECT_TRUE(handler->onActionMove(130, 90));
    double x1, y1;
    centre(x1, y1);
    EXPECT_NEAR(x1, x0 - 30, 1e-6) << "the centre goes west as the content goes right";
    EXPECT_NEAR(y1, y0 + 10, 1e-6);
    EXPECT_NEAR(matrix().tx, 30, 1);
    EXPECT_NEAR(matrix().ty, -10, 1);

    // Further moves go from the last position.
    EXPECT_TRUE(handler->onActionMove(120, 90));
    double x2, y2;
    centre(x2, y2);
    EXPECT_NEAR(x2, x1 + 10, 1e-6);
    EXPECT_NEAR(y2, y1, 1e-6);

    // After the release a move is not taken and moves nothing.
    EXPECT_TRUE(handler->onActionUp(120, 90));
    EXPECT_FALSE(handler->onActionMove(200, 200));
    double x3, y3;
    centre(x3, y3);
    EXPECT_EQ(x3, x2);
    EXPECT_EQ(y3, y2);
}

TEST_F(TouchEventHandlerTest, OnlyThePrimaryButtonDrags)
{
    double x0, y0;
    centre(x0, y0);
    for (int button : { 0, 2, 3 }) {
        EXPECT_FALSE(handler->onActionDown(100, 100, button)) << button;
        EXPECT_FALSE(handler->onActionMove(150, 150)) << button;
    }
    double x1, y1;
    centre(x1, y1);
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
    EXPECT_TRUE(matrix().is_identity());
}

// The pivot is the focus when both coordinates are above 0, else the view's middle.
TEST_F(TouchEventHandlerTest, PinchPivot)
{
    const float cases[][4] = { { 300, 200, 300, 200 }, { 0, 300, 640, 400 }, { 300, 0, 640, 400 },
        { -5, 10, 640, 400 }, { 1, 1, 1, 1 } };
    for (const auto& c : cases) {
        EXPECT_TRUE(handler->onScaleBegin(c[0], c[1]));
        EXPECT_EQ(handler->getPivotX(), c[2]) << c[0] << "," << c[1];
        EXPECT_EQ(handler->getPivotY(), c[3]) << c[0] << "," << c[1];
    }
}

// Changes below 0.05 collect; once they add up, the picture shows the whole product.
TEST_F(TouchEventHandlerTest, SmallScaleChangesCollect)
{
    handler->onScaleBegin(300, 200);
    const int repaints = view.repaints;
    EXPECT_TRUE(handler->onScale(1.03f));
    EXPECT_TRUE(matrix().is_identity()) << "1.03 is within the threshold";
    EXPECT_FLOAT_EQ(handler->getAppliedScale(), 1.0f);
    EXPECT_FLOAT_EQ(handler->getAccumulatedScale(), 1.03f);
    EXPECT_EQ(view.repaints, repaints);

    EXPECT_TRUE(handler->onScale(1.03f));
    EXPECT_NEAR(matrix().sx, 1.0609, 1e-5);
    EXPECT_NEAR(matrix().sy, 1.0609, 1e-5);
    double x = 300, y = 200;
    matrix().transform(&x, &y);
    EXPECT_NEAR(x, 300, 1e-3);
    EXPECT_NEAR(y, 200, 1e-3);
    EXPECT_FLOAT_EQ(handler->getAppliedScale(), 1.0609f);
    EXPECT_GT(view.repaints, repaints);

    // Shrinking back by less than 0.05 leaves the picture as it is.
    EXPECT_TRUE(handler->onScale(0.97f));
    EXPECT_NEAR(matrix().sx, 1.0609, 1e-5);
}

// A factor that is no scale (zero, negative, not a number, infinite) is not taken: the
// picture and the pinch stay as they were, and the pinch goes on with the next factor.
TEST_F(TouchEventHandlerTest, FactorsThatAreNoScaleAreIgnored)
{
    const float bad[] = { 0.0f, -0.5f, -2.0f, std::nanf(""), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity() };
    for (const float factor : bad) {
        SCOPED_TRACE(factor);
        position->setZoomLevel(10);
        matrix().reset();
        handler->onScaleBegin(400, 300);
        EXPECT_TRUE(handler->onScale(1.5f));
        // The overlays redraw after the zoom level was set, and ask for a paint when done.
        if (view.getOverlayController()) {
            ASSERT_TRUE(view.waitUntilOverlaysDrawn());
        }
        const int repaints = view.repaints;
        EXPECT_FALSE(handler->onScale(factor));
        EXPECT_FLOAT_EQ(handler->getAppliedScale(), 1.5f);
        EXPECT_FLOAT_EQ(handler->getAccumulatedScale(), 1.5f);
        EXPECT_NEAR(matrix().sx, 1.5, 1e-6);
        EXPECT_EQ(view.repaints, repaints);

        EXPECT_TRUE(handler->onScale(1.4f));
        EXPECT_TRUE(handler->onScaleEnd());
        ASSERT_TRUE(view.finishZoomAnimation());
        EXPECT_EQ(position->getMapPosition()->zoomLevel, 11) << "1.5 x 1.4 = 2.1 is one level in";
        EXPECT_NEAR(matrix().sx, 2.0, 1e-5);
    }
}

// A pinch ends in the nearest whole number of levels; the animation takes the picture from
// the pinched scale to that level.
TEST_F(TouchEventHandlerTest, PinchEndsInWholeZoomLevels)
{
    struct Case {
        float pinch;
        int levels;
    };
    const Case cases[] = { { 1.9f, 1 }, { 1.3f, 0 }, { 0.5f, -1 }, { 0.7f, -1 }, { 4.2f, 2 }, { 1.0f, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pinch);
        position->setZoomLevel(10);
        matrix().reset();
        handler->onScaleBegin(400, 300);
        handler->onScale(c.pinch);
        EXPECT_TRUE(handler->onScaleEnd());
        ASSERT_TRUE(view.finishZoomAnimation());
        EXPECT_EQ(position->getMapPosition()->zoomLevel, 10 + c.levels);
        EXPECT_NEAR(matrix().sx, std::pow(2.0, c.levels), 1e-5);
        EXPECT_NEAR(matrix().sy, std::pow(2.0, c.levels), 1e-5);
    }
}

} // namespace
