// The view position and projection: pixel round trips, moves that stop at the map's edge,
// zoom limits and what the picture does on each change.

#include "mapview/MapViewPosition.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapViewProjection.h"
#include "tests/mapview/ManualClock.h"
#include "tests/mapview/TestMapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace MapGenerator;
using MapCore::GeoPoint;
using MapCore::MercatorProjection;

namespace {

class MapViewPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view.resize(1280, 800);
        // Zoom animations end after a few frames of 100 ms, without waiting for them.
        view.getZoomAnimator()->setClock(std::make_shared<ManualClock>(100));
        position = view.getMapViewPosition();
        projection = view.getProjection();
    }

    bool pictureUnmoved() { return view.getFrameBuffer()->getMatrix()->isIdentity(); }
    void resetPicture() { view.getFrameBuffer()->getMatrix()->resetMatrix(); }

    TestMapView view;
    std::shared_ptr<MapViewPosition> position;
    std::shared_ptr<MapViewProjection> projection;
};

TEST_F(MapViewPositionTest, PixelsAndCoordinatesRoundTrip)
{
    struct Case {
        const char* name;
        GeoPoint centre;
        uint8_t zoom;
    };
    const Case cases[] = {
        { "zoom 0, the whole world", GeoPoint(0, 0), 0 },
        { "zoom 12, Vaduz", GeoPoint(47.14, 9.52), 12 },
        { "zoom 22, Vaduz", GeoPoint(47.14, 9.52), 22 },
        { "zoom 12, south-west", GeoPoint(-33.9, -70.6), 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        position->setCenterInternal(c.centre);
        position->setZoomLevelInternal(c.zoom);
        const auto snapshot = position->getMapPosition();
        EXPECT_EQ(snapshot->zoomLevel, c.zoom);

        // The centre lies at the view's middle, give or take the truncation.
        const auto middle = projection->toPixels(c.centre, nullptr);
        ASSERT_TRUE(middle);
        EXPECT_NEAR(middle->x, 640, 1);
        EXPECT_NEAR(middle->y, 400, 1);
        for (int dx : { -100, 0, 37, 100 }) {
            for (int dy : { -90, 0, 55 }) {
                const GeoPoint point = projection->fromPixels(640 + dx, 400 + dy);
                auto reuse = std::make_shared<MapCore::Point>();
                const auto back = projection->toPixels(point, reuse);
                EXPECT_EQ(back, reuse);
                EXPECT_NEAR(back->x, 640 + dx, 1) << dx << "," << dy;
                EXPECT_NEAR(back->y, 400 + dy, 1) << dx << "," << dy;
            }
        }
        // Converted at a snapshot, pixels keep their places when the view moves on: the
        // overlay thread measures its thinning distance between two of them.
        const GeoPoint west = projection->fromPixels(635, 400);
        const GeoPoint east = projection->fromPixels(645, 400);
        position->setCenterInternal(GeoPoint(c.centre.latitude + 10, c.centre.longitude + 20));
        EXPECT_EQ(projection->fromPixels(635, 400, *snapshot), west);
        EXPECT_EQ(projection->fromPixels(645, 400, *snapshot), east);
        EXPECT_NE(projection->fromPixels(635, 400), west);
        position->setCenterInternal(c.centre);

        // The same point one level deeper lies twice as far from the map's origin.
        const auto here = projection->toPoint(c.centre, nullptr, 10);
        const auto deeper = projection->toPoint(c.centre, nullptr, 11);
        EXPECT_NEAR(deeper->x, 2 * here->x, 1.5);
        EXPECT_NEAR(deeper->y, 2 * here->y, 1.5);
    }
}

TEST_F(MapViewPositionTest, SpansAreTheWholeDegreesTheViewShows)
{
    // 1280 x 800 pixels at zoom 5 about Vaduz: 56.25 degrees of longitude, 23.9 of latitude.
    position->setCenterInternal(GeoPoint(47.14, 9.52));
    position->setZoomLevelInternal(5);
    EXPECT_EQ(projection->getLongitudeSpan(), 56);
    EXPECT_EQ(projection->getLatitudeSpan(), 23);
}

TEST_F(MapViewPositionTest, AViewWithoutSizeHasNoPixels)
{
    TestMapView empty(0, 0);
    empty.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    empty.getMapViewPosition()->setCenterInternal(GeoPoint(47, 9));
    EXPECT_EQ(empty.getProjection()->fromPixels(10, 10), GeoPoint(0, 0));
    EXPECT_EQ(empty.getProjection()->toPixels(GeoPoint(47, 9), nullptr), nullptr);
    EXPECT_EQ(empty.getProjection()->getLatitudeSpan(), 0);
}

// Moving the content far beyond the map's edge stops the centre at the edge.
TEST_F(MapViewPositionTest, MovesStopAtTheMapsEdge)
{
    struct Case {
        const char* name;
        float dx;
        float dy;
        double expectedX; // map pixels at zoom 2 (1024 wide)
        double expectedY;
    };
    const Case cases[] = {
        { "content far right: centre at the west edge", 5000, 0, 0, 512 },
        { "content far left and up: south-east corner", -5000, -5000, 1024, 1024 },
        { "content far down: north edge", 0, 5000, 512, 0 },
        { "a small move", 100, -50, 412, 562 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        position->setCenterInternal(GeoPoint(0, 0));
        position->setZoomLevelInternal(2);
        position->moveCenter(c.dx, c.dy);
        const auto snapshot = position->getMapPosition();
        const double x = MercatorProjection::longitudeToPixelX(snapshot->geoPoint.longitude, 2, 256);
        const double y = MercatorProjection::latitudeToPixelY(snapshot->geoPoint.latitude, 2, 256);
        EXPECT_NEAR(x, c.expectedX, 1e-6);
        EXPECT_NEAR(y, c.expectedY, 1e-6);
    }
}

// A small move shifts the picture by the same whole pixels at once.
TEST_F(MapViewPositionTest, AMoveShiftsThePictureAtOnce)
{
    position->setCenterInternal(GeoPoint(47.14, 9.52));
    position->setZoomLevelInternal(14);
    resetPicture();
    const int repaints = view.repaints;
    position->moveCenter(300, -200);
    const auto& m = view.getFrameBuffer()->getMatrix()->m_matrix;
    EXPECT_NEAR(m.tx, 300, 1);
    EXPECT_NEAR(m.ty, -200, 1);
    EXPECT_GT(view.repaints, repaints);
}

// A zoom about a view pixel moves the centre so that the place under the pixel stays under
// it; where the centre would leave the map it stops at the edge. Either way the picture
// moves as the position does: every pixel of the old picture lands where the view's
// whole-pixel origin at the new level has its place.
TEST_F(MapViewPositionTest, AZoomAboutAPixelMovesCentreAndPictureAlike)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    struct Case {
        const char* name;
        uint8_t zoom;
        // The centre in map pixels of that level.
        double x;
        double y;
        int delta;
        int pivotX;
        int pivotY;
        bool placeStays;
    };
    const Case cases[] = {
        { "in", 12, 550000.5, 380000.25, 1, 1000, 150, true },
        { "out", 12, 550000.75, 380000.5, -1, 90, 700, true },
        { "two in", 9, 70000, 40000, 2, 1279, 0, true },
        { "out, stopped at the western edge", 2, 100, 700, -1, 1200, 400, false },
        { "out, stopped at the southern edge", 3, 1500, 2000, -1, 640, 10, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        position->setZoomLevelInternal(c.zoom);
        position->setCenterInternal(GeoPoint(MercatorProjection::pixelYToLatitude(c.y, c.zoom, tileSize),
            MercatorProjection::pixelXToLongitude(c.x, c.zoom, tileSize)));
        resetPicture();
        const auto old = position->getMapPosition();
        const GeoPoint place = projection->fromPixels(c.pivotX, c.pivotY);
        long long oldLeft;
        long long oldTop;
        FrameBuffer::getViewOrigin(*old, 1280, 800, oldLeft, oldTop);

        position->zoomWithoutAnimation(c.delta, c.pivotX, c.pivotY);
        const auto now = position->getMapPosition();
        ASSERT_EQ(now->zoomLevel, c.zoom + c.delta);
        const double mapSize = double(MercatorProjection::getMapSize(now->zoomLevel, tileSize));
        const double centreX
            = MercatorProjection::longitudeToPixelX(now->geoPoint.longitude, now->zoomLevel, tileSize);
        const double centreY
            = MercatorProjection::latitudeToPixelY(now->geoPoint.latitude, now->zoomLevel, tileSize);
        EXPECT_GE(centreX, 0);
        EXPECT_LE(centreX, mapSize);
        EXPECT_GE(centreY, 0);
        EXPECT_LE(centreY, mapSize);
        const auto stays = projection->toPixels(place, nullptr);
        if (c.placeStays) {
            EXPECT_NEAR(stays->x, c.pivotX, 1);
            EXPECT_NEAR(stays->y, c.pivotY, 1);
        } else {
            const auto atEdge = [&](double v) { return v < 1e-6 || v > mapSize - 1e-6; };
            EXPECT_TRUE(atEdge(centreX) || atEdge(centreY)) << "the centre stops at an edge";
        }

        long long newLeft;
        long long newTop;
        FrameBuffer::getViewOrigin(*now, 1280, 800, newLeft, newTop);
        const double factor = std::ldexp(1.0, c.delta);
        const auto& m = view.getFrameBuffer()->getMatrix()->m_matrix;
        for (const auto& probe : { std::make_pair(0, 0), std::make_pair(c.pivotX, c.pivotY),
                 std::make_pair(1279, 799), std::make_pair(400, 600) }) {
            double x = probe.first;
            double y = probe.second;
            m.transform(&x, &y);
            EXPECT_NEAR(x, factor * double(oldLeft + probe.first) - double(newLeft), 1e-3);
            EXPECT_NEAR(y, factor * double(oldTop + probe.second) - double(newTop), 1e-3);
        }
    }
}

TEST_F(MapViewPositionTest, ZoomStaysWithinTheLimits)
{
    struct Case {
        const char* name;
        uint8_t start;
        int delta;
        uint8_t expected;
        bool pictureScaled;
    };
    const Case cases[] = {
        { "out at the minimum", 0, -1, 0, false },
        { "in at the maximum", 22, 1, 22, false },
        { "in", 12, 1, 13, true },
        { "far out", 3, -10, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        position->setZoomLevelInternal(c.start);
        resetPicture();
        const int repaints = view.repaints;
        position->zoom(c.delta, 1.0f);
        ASSERT_TRUE(view.finishZoomAnimation());
        EXPECT_EQ(position->getMapPosition()->zoomLevel, c.expected);
        EXPECT_EQ(!pictureUnmoved(), c.pictureScaled);
        EXPECT_GT(view.repaints, repaints) << "a zoom step always redraws";

        position->setZoomLevelInternal(c.start);
        resetPicture();
        position->zoomWithoutAnimation(c.delta, 100, 100);
        EXPECT_EQ(position->getMapPosition()->zoomLevel, c.expected);
    }
    EXPECT_EQ(position->limitZoomLevel(-5), 0);
    EXPECT_EQ(position->limitZoomLevel(40), 22);
}

// Setting the current level leaves the picture alone but still redraws; a new level
// scales it about the view's middle by 2 per level.
TEST_F(MapViewPositionTest, SetZoomLevelScalesThePicture)
{
    position->setZoomLevelInternal(10);
    resetPicture();
    const int repaints = view.repaints;
    position->setZoomLevel(10);
    EXPECT_TRUE(pictureUnmoved());
    // The view's redraw asks once; the overlay thread may add its own when it has drawn.
    EXPECT_GE(view.repaints, repaints + 1);

    position->setZoomLevel(12);
    const auto& m = view.getFrameBuffer()->getMatrix()->m_matrix;
    EXPECT_DOUBLE_EQ(m.sx, 4);
    EXPECT_DOUBLE_EQ(m.tx, 640 - 640 * 4);
    EXPECT_DOUBLE_EQ(m.ty, 400 - 400 * 4);
}

// A centre beyond the map's top or bottom edge is kept at the edge, which is what the view
// shows there, and the picture moves to it; a latitude on the map stays as it is. A
// coordinate that is no number, and a longitude off the globe, are stored but read as 0.
TEST_F(MapViewPositionTest, ACentreBeyondTheMapsEdgeIsKeptAtTheEdge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double latitude, longitude;
        double expectedLatitude, expectedLongitude;
    };
    const Case cases[] = {
        { "north of the map", 89.9, 10, MercatorProjection::LATITUDE_MAX, 10 },
        { "south of the map", -89, -10, MercatorProjection::LATITUDE_MIN, -10 },
        { "the pole", 90, 0, MercatorProjection::LATITUDE_MAX, 0 },
        { "off the globe", 95, 10, MercatorProjection::LATITUDE_MAX, 10 },
        { "far off the globe", -1e300, 10, MercatorProjection::LATITUDE_MIN, 10 },
        { "on the map", 85.05, 10, 85.05, 10 },
        { "no number", nan, 10, 0, 10 },
        { "a longitude off the globe", 47, 200, 47, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        position->setCenterInternal(GeoPoint(0, 0));
        position->setZoomLevelInternal(3);
        resetPicture();
        GeoPoint given;
        given.latitude = c.latitude;
        given.longitude = c.longitude;
        position->setCenterInternal(given);
        const auto snapshot = position->getMapPosition();
        EXPECT_EQ(snapshot->geoPoint.latitude, c.expectedLatitude);
        EXPECT_EQ(snapshot->geoPoint.longitude, c.expectedLongitude);
        // The picture moves from the equator to the row of the place shown (2048 pixels high).
        const double row = MercatorProjection::latitudeToPixelY(c.expectedLatitude, 3, 256);
        EXPECT_NEAR(view.getFrameBuffer()->getMatrix()->m_matrix.ty, 1024 - std::trunc(row), 1e-9);
    }
}

TEST_F(MapViewPositionTest, BoundingBoxHoldsTheViewAndStaysOnTheMap)
{
    position->setCenterInternal(GeoPoint(47.14, 9.52));
    position->setZoomLevelInternal(12);
    const auto box = position->getBoundingBox();
    EXPECT_LT(box->minLatitude, 47.14);
    EXPECT_GT(box->maxLatitude, 47.14);
    EXPECT_LT(box->minLongitude, 9.52);
    EXPECT_GT(box->maxLongitude, 9.52);
    EXPECT_EQ(position->getGeoPointForPosition(0.7f, 0.2f, false), projection->fromPixels(0, 0));

    position->setZoomLevelInternal(0);
    const auto world = position->getBoundingBox();
    EXPECT_NEAR(world->minLongitude, -180, 1e-9);
    EXPECT_NEAR(world->maxLongitude, 180, 1e-9);
    EXPECT_NEAR(world->maxLatitude, MercatorProjection::LATITUDE_MAX, 1e-9);
}

// The identifier names a map's disk cache folder, so it depends on the path's bytes alone
// (taken as signed) and is the same in every run.
TEST(MapViewIdentifier, FollowsThePathsBytes)
{
    struct Case {
        const char* path;
        int32_t id;
    };
    const Case cases[] = {
        { "", 0 },
        { "a", 97 },
        { "ab", 97 * 31 + 98 },
        { "\xC3\xA9", -61 * 31 - 87 }, // "é" in UTF-8: bytes above 127 count negative
        { "/home/user/maps/liechtenstein.map", -463467918 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapView::computeMapIdentifier(c.path), c.id) << c.path;
}

} // namespace
