/*
 * Tests how chains, polylines, polygons, markers and circles turn geographic points into canvas
 * pixels and draw them onto transparent AGG canvases. The fixture fixes an origin at the floored
 * map pixel of Vaduz at zoom 14, so a point made by at(x, y) lands exactly on canvas pixel (x, y)
 * when drawn with that origin. Results are checked through single pixels, the bounds the items
 * store after drawing, their hit tests, and the flat x, y float pairs a chain writes.
 */
#include "OverlayFixtures.h"

#include "core/MapSettings.h"
#include "mapview/CircleOverlay.h"
#include "mapview/Marker.h"
#include "mapview/Polygon.h"
#include "mapview/PolygonalChain.h"
#include "mapview/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace MapGenerator;
using namespace OverlayTesting;
using MapRenderTheme::RenderDefs;

namespace {

const uint8_t kZoom = 14;
// A default-built box, passed wherever a draw takes a bounding box.
const MapCore::BoundingBox kUnusedBox;

// Canvas pixels become geographic points through one fixed origin near Vaduz.
class CanvasPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scale factor changes the tile size that mapPixel and the items use, so each test
        // starts from 1.
        MapCore::MapSettings::setScaleFactor(1.0f);
        const MapCore::Point vaduz = mapPixel(MapCore::GeoPoint(47.14, 9.52), kZoom);
        // Flooring makes canvas offsets whole numbers, so at(10, 10) lands on pixel (10, 10)
        // itself.
        origin = MapCore::Point(std::floor(vaduz.x), std::floor(vaduz.y));
    }

    MapCore::GeoPoint at(double x, double y) const { return geoAt(origin.x + x, origin.y + y, kZoom); }

    std::shared_ptr<PolygonalChain> chainThrough(const std::vector<std::pair<double, double>>& pixels) const
    {
        std::vector<MapCore::GeoPoint> points;
        for (const auto& p : pixels)
            points.push_back(at(p.first, p.second));
        return std::make_shared<PolygonalChain>(points);
    }

    MapCore::Point origin;
};

const Rgba kRed { 255, 0, 0, 255 };
const Rgba kClear { 0, 0, 0, 0 };

} // namespace

// ---------------------------------------------------------------- chains

using ChainTest = CanvasPlacement;

TEST_F(ChainTest, FewerThanTwoPointsDrawNothing)
{
    // Covers both the empty chain and a single point.
    for (size_t count : { 0u, 1u }) {
        std::vector<MapCore::GeoPoint> points(count, at(10, 10));
        PolygonalChain chain(points);
        // The 7.0f already in the vector shows that a failed draw neither clears nor appends.
        std::vector<float> out { 7.0f };
        EXPECT_FALSE(chain.draw(kZoom, origin, false, out, 0)) << count << " points";
        EXPECT_EQ(out.size(), 1u) << "output untouched";
        auto canvas = transparentCanvas(50, 50);
        Polyline line(
            std::make_shared<PolygonalChain>(points), paint(0xFF0000FF, RenderDefs::Style::STROKE, 2));
        EXPECT_FALSE(line.draw(kUnusedBox, kZoom, canvas, origin, 0));
    }
}

TEST_F(ChainTest, KeepsPointsByDistanceFromTheLastKeptOne)
{
    // Points 1 km apart along the equator; with 2.5 km every second point is kept: the
    // distances from the last kept point to the points visited since are summed (1 + 2).
    std::vector<MapCore::GeoPoint> points;
    // At the equator, i / kmPerDegree degrees of longitude is i km along this radius, so the
    // points are 0 to 8 km apart.
    const double kmPerDegree = 6367.0 * M_PI / 180.0;
    for (int i = 0; i < 9; ++i)
        points.emplace_back(0.0, i / kmPerDegree);
    PolygonalChain chain(points);
    const MapCore::Point start = mapPixel(points[0], kZoom);
    std::vector<float> out;
    ASSERT_TRUE(chain.draw(kZoom, start, false, out, 2.5f));
    // Output is x, y pairs, so 10 floats are the 5 kept points 0, 2, 4, 6 and 8.
    ASSERT_EQ(out.size(), 10u);
    for (size_t k = 0; k < 5; ++k) {
        const MapCore::Point expected = mapPixel(points[2 * k], kZoom);
        // Coordinates are relative to the origin passed in, here the first point's own map pixel,
        // so they start at 0.
        EXPECT_NEAR(out[2 * k], expected.x - start.x, 0.01) << "kept point " << k;
    }

    // Distance 0 keeps every point.
    PolygonalChain all(points);
    out.clear();
    ASSERT_TRUE(all.draw(kZoom, MapCore::Point(0, 0), false, out, 0));
    // All 9 points give 18 floats.
    EXPECT_EQ(out.size(), 18u);
}

TEST_F(ChainTest, CacheFollowsZoomPointCountAndRecomputeFlag)
{
    auto chain = chainThrough({ { 0, 0 }, { 10, 0 }, { 20, 0 } });
    std::vector<float> out;
    ASSERT_TRUE(chain->draw(kZoom, origin, false, out, 0));
    // out[4] is the x of the third point, 20 pixels right of the origin.
    EXPECT_NEAR(out[4], 20, 1e-3);

    // Another origin only shifts the cached pixels; the distance is not looked at again.
    out.clear();
    // A distance of 1000 km would otherwise drop points, so getting all 6 floats back shows the
    // cache was reused.
    ASSERT_TRUE(chain->draw(kZoom, MapCore::Point(origin.x + 5, origin.y), false, out, 1000.0f));
    ASSERT_EQ(out.size(), 6u);
    // Origin moved 5 pixels right, so 20 becomes 15.
    EXPECT_NEAR(out[4], 15, 1e-3);

    // A moved point without the flag keeps the cache; with it the cache is rebuilt.
    chain->m_mutex.lock(nullptr, 0);
    chain->m_points[2] = at(30, 0);
    chain->m_mutex.unlock(nullptr, 0);
    out.clear();
    chain->draw(kZoom, origin, false, out, 0);
    // Still 20: the moved point has not been seen yet.
    EXPECT_NEAR(out[4], 20, 1e-3);
    chain->m_recompute = true;
    out.clear();
    chain->draw(kZoom, origin, false, out, 0);
    EXPECT_NEAR(out[4], 30, 1e-3);
    // The draw that rebuilds the cache also clears the flag.
    EXPECT_FALSE(chain->m_recompute);

    // An appended point and another zoom level rebuild it by themselves.
    chain->m_mutex.lock(nullptr, 0);
    chain->m_points.push_back(at(40, 0));
    chain->m_mutex.unlock(nullptr, 0);
    out.clear();
    chain->draw(kZoom, origin, false, out, 0);
    // Four points give 8 floats without any flag being set.
    EXPECT_EQ(out.size(), 8u);
    out.clear();
    // One zoom level deeper doubles every map pixel, so the origin doubles too and offset 40
    // becomes 80 at out[6], the fourth point's x.
    const MapCore::Point originAbove(origin.x * 2, origin.y * 2);
    chain->draw(kZoom + 1, originAbove, false, out, 0);
    EXPECT_NEAR(out[6], 80, 1e-3);
}

TEST_F(ChainTest, ClosedDrawingRepeatsTheFirstPointOfAnOpenRing)
{
    auto open = chainThrough({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    EXPECT_FALSE(open->isClosed());
    std::vector<float> out;
    // Three points drawn closed give 8 floats, the last pair repeating the first.
    ASSERT_TRUE(open->draw(kZoom, origin, true, out, 0));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[6], out[0]);
    EXPECT_EQ(out[7], out[1]);
    // Drawn open afterwards, from the same cache, it is open again.
    out.clear();
    open->draw(kZoom, origin, false, out, 0);
    EXPECT_EQ(out.size(), 6u);

    auto closed = chainThrough({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } });
    EXPECT_TRUE(closed->isClosed());
    out.clear();
    closed->draw(kZoom, origin, true, out, 0);
    // Four points whose last equals the first are already closed, so the closed drawing keeps 8
    // floats and adds nothing.
    EXPECT_EQ(out.size(), 8u) << "an already closed ring is not closed twice";
}

TEST_F(ChainTest, DeepZoomLevelsKeepWholePixelPrecision)
{
    // At zoom 20 the map is 268 million pixels wide: a float holds such a coordinate only
    // to 16 or 32 pixels. The canvas positions must still be exact.
    const uint8_t zoom = 20;
    const MapCore::GeoPoint a(47.1412345, 9.5212345), b(47.1413, 9.5213);
    PolygonalChain chain({ a, b });
    const MapCore::Point pa = mapPixel(a, zoom), pb = mapPixel(b, zoom);
    // Placing the origin 100 pixels up and left of a keeps both offsets near 100, small enough for
    // float.
    const MapCore::Point canvasOrigin(std::floor(pa.x) - 100, std::floor(pa.y) - 100);
    std::vector<float> out;
    ASSERT_TRUE(chain.draw(zoom, canvasOrigin, false, out, 0));
    EXPECT_NEAR(out[0], pa.x - canvasOrigin.x, 0.01);
    EXPECT_NEAR(out[1], pa.y - canvasOrigin.y, 0.01);
    EXPECT_NEAR(out[2], pb.x - canvasOrigin.x, 0.01);
    EXPECT_NEAR(out[3], pb.y - canvasOrigin.y, 0.01);
}

// ---------------------------------------------------------------- polylines

TEST(PolylineSegmentTest, SegmentAgainstBox)
{
    // Each segment is checked in both directions, so the answer must not depend on which end comes
    // first.
    const Rect<float> box(0, 0, 100, 50);
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool touches;
    } cases[] = {
        { "inside", 10, 10, 20, 20, true },
        { "end inside", -50, -50, 10, 10, true },
        { "start inside", 10, 10, 500, 500, true },
        { "crossing through", -10, 25, 110, 25, true },
        { "diagonal through", -10, -10, 110, 60, true },
        { "on the edge", -10, 0, 110, 0, true },
        { "touching a corner", -10, 10, 10, -10, true },
        { "left of it", -20, -10, -5, 60, false },
        { "below it", 0, 60, 100, 70, false },
        { "past a corner", 90, -30, 130, 10, false },
        { "vertical beside it", 101, -10, 101, 60, false },
        { "one point outside", 200, 200, 200, 200, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Polyline::isSegmentInBox(box, c.x1, c.y1, c.x2, c.y2), c.touches) << c.name;
        EXPECT_EQ(Polyline::isSegmentInBox(box, c.x2, c.y2, c.x1, c.y1), c.touches) << c.name << " reversed";
    }
}

using PolylineTest = CanvasPlacement;

TEST_F(PolylineTest, DrawsTheLineAtItsCanvasPixels)
{
    auto canvas = transparentCanvas(100, 100);
    // A 4-pixel stroke centred on y = 50 covers rows 48 to 51, so row 55 stays clear.
    Polyline line(chainThrough({ { 10, 50 }, { 90, 50 } }), paint(0xFF0000FF, RenderDefs::Style::STROKE, 4));
    ASSERT_TRUE(line.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_EQ(pixelAt(*canvas, 50, 50), kRed);
    EXPECT_EQ(pixelAt(*canvas, 50, 51), kRed);
    EXPECT_EQ(pixelAt(*canvas, 50, 55), kClear);
    EXPECT_EQ(pixelAt(*canvas, 5, 50), kClear);
    // Hit tests on a polyline always answer false, even on its own stroke.
    EXPECT_FALSE(line.isUnderPixelPosition(50, 50)) << "lines are never hit";
}

TEST_F(PolylineTest, EverySegmentOutsideDrawsNothingButSucceeds)
{
    auto canvas = transparentCanvas(100, 100);
    Polyline line(chainThrough({ { -50, -50 }, { 150, -50 }, { 150, -10 }, { 300, 300 } }),
        paint(0xFF0000FF, RenderDefs::Style::STROKE, 4));
    // With every segment off the canvas the draw still returns true and leaves every byte
    // untouched.
    EXPECT_TRUE(line.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_TRUE(isBlank(*canvas));

    Polyline withoutPaint(chainThrough({ { 10, 10 }, { 20, 20 } }), nullptr);
    // A missing paint or a missing chain makes draw return false.
    EXPECT_FALSE(withoutPaint.draw(kUnusedBox, kZoom, canvas, origin, 0));
    Polyline withoutChain(nullptr, paint(0xFF0000FF, RenderDefs::Style::STROKE, 4));
    EXPECT_FALSE(withoutChain.draw(kUnusedBox, kZoom, canvas, origin, 0));
}

TEST_F(PolylineTest, LeavingAndReenteringDrawsTwoRuns)
{
    // Up out of the canvas, far to the right above it, and down again. Each run reaches
    // the first point outside, so both legs cross the canvas edge; nothing joins the exit
    // to the way back in (that chord would cross the canvas near (413, 25) and (465, 100)).
    auto canvas = transparentCanvas(600, 200);
    Polyline line(chainThrough({ { 50, 150 }, { 50, -500 }, { 500, -500 }, { 500, 150 } }),
        paint(0xFF0000FF, RenderDefs::Style::STROKE, 3));
    ASSERT_TRUE(line.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_EQ(pixelAt(*canvas, 50, 100), kRed);
    EXPECT_EQ(pixelAt(*canvas, 50, 0), kRed);
    EXPECT_EQ(pixelAt(*canvas, 500, 0), kRed);
    EXPECT_EQ(pixelAt(*canvas, 500, 100), kRed);
    EXPECT_EQ(pixelAt(*canvas, 413, 25), kClear);
    EXPECT_EQ(pixelAt(*canvas, 465, 100), kClear);
    // The top leg at y = -500 lies entirely above the canvas, so nothing reaches row 1 between the
    // two runs.
    EXPECT_EQ(pixelAt(*canvas, 275, 1), kClear);
}

TEST_F(PolylineTest, PatternBitmapReplacesThePlainStroke)
{
    auto canvas = transparentCanvas(100, 40);
    Polyline line(chainThrough({ { 0, 20 }, { 100, 20 } }), paint(0xFF0000FF, RenderDefs::Style::STROKE, 4));
    // A blue 8 by 8 tile, so the colour under the line tells the pattern apart from the red paint.
    line.m_patternBitmap = solidBitmap(8, 8, Rgba { 0, 0, 255, 255 });
    ASSERT_TRUE(line.draw(kUnusedBox, kZoom, canvas, origin, 0));
    const Rgba centre = pixelAt(*canvas, 50, 20);
    EXPECT_EQ(centre.r, 0) << "no red stroke under the pattern";
    // Only blue is checked, and only as above 200, which leaves room for how the pattern is
    // sampled.
    EXPECT_GT(centre.b, 200);
}

// ---------------------------------------------------------------- polygons

using PolygonTest = CanvasPlacement;

TEST_F(PolygonTest, FillsEachRingEvenOddWithSecondPaintBeneath)
{
    auto canvas = transparentCanvas(100, 100);
    // A ring that winds twice around the centre square is a hole by the even-odd rule.
    auto ring = chainThrough({ { 10, 10 }, { 90, 10 }, { 90, 90 }, { 10, 90 }, { 10, 10 }, { 30, 30 },
        { 70, 30 }, { 70, 70 }, { 30, 70 }, { 30, 30 } });
    auto fill = paint(0xFF0000FF, RenderDefs::Style::FILL);
    auto outline = paint(0x0000FFFF, RenderDefs::Style::STROKE, 6);
    // The fill paint is red and the outline paint is a 6-pixel blue stroke.
    Polygon polygon({ ring }, fill, outline);
    ASSERT_TRUE(polygon.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_EQ(pixelAt(*canvas, 20, 50), kRed);
    EXPECT_EQ(pixelAt(*canvas, 50, 50).a, 0) << "the hole stays empty";
    // On the outline the fill, drawn second, covers the inner half of the stroke.
    EXPECT_EQ(pixelAt(*canvas, 11, 50), kRed);
    // The blue stroke spreads 3 pixels out from the edge at x = 10, covering x = 7 to 9 where no
    // fill lies on top.
    EXPECT_EQ(pixelAt(*canvas, 8, 50), (Rgba { 0, 0, 255, 255 }));
    // Past the right edge at 90 plus the stroke's 3 pixels, nothing is drawn.
    EXPECT_EQ(pixelAt(*canvas, 95, 50), kClear);

    Polygon noPaints({ ring }, nullptr, nullptr);
    // A polygon with no paints, or with no rings, returns false.
    EXPECT_FALSE(noPaints.draw(kUnusedBox, kZoom, canvas, origin, 0));
    Polygon noRings({}, fill, nullptr);
    EXPECT_FALSE(noRings.draw(kUnusedBox, kZoom, canvas, origin, 0));
    // A ring of one point draws nothing; the polygon still succeeds.
    auto blank = transparentCanvas(20, 20);
    Polygon degenerate({ chainThrough({ { 5, 5 } }) }, fill, nullptr);
    EXPECT_TRUE(degenerate.draw(kUnusedBox, kZoom, blank, origin, 0));
    EXPECT_TRUE(isBlank(*blank));
}

// ---------------------------------------------------------------- markers

using MarkerTest = CanvasPlacement;

TEST_F(MarkerTest, AnchorsPlaceTheBitmapAroundItsPosition)
{
    struct Case {
        const char* name;
        bool centre, bottom;
        double left, top;
    } cases[] = {
        { "bottom anchor", false, true, 90, 60 },
        { "bottom anchor wins over centre", true, true, 90, 60 },
        { "centre anchor", true, false, 90, 80 },
        { "top-left corner", false, false, 100, 100 },
    };
    for (const Case& c : cases) {
        auto canvas = transparentCanvas(200, 200);
        Marker marker(at(100, 100), solidBitmap(20, 40, kRed));
        marker.m_centerAnchor = c.centre;
        marker.m_bottomAnchor = c.bottom;
        ASSERT_TRUE(marker.draw(kUnusedBox, kZoom, canvas, origin, 0)) << c.name;
        EXPECT_EQ(marker.m_left, c.left) << c.name;
        EXPECT_EQ(marker.m_top, c.top) << c.name;
        EXPECT_EQ(marker.m_right, c.left + 20) << c.name;
        EXPECT_EQ(marker.m_bottom, c.top + 40) << c.name;
        EXPECT_EQ(marker.getWidth(), 20.0f);
        EXPECT_EQ(marker.getHeight(), 40.0f);
        const int l = int(c.left), t = int(c.top);
        EXPECT_EQ(pixelAt(*canvas, l, t), kRed) << c.name;
        EXPECT_EQ(pixelAt(*canvas, l + 19, t + 39), kRed) << c.name;
        EXPECT_EQ(pixelAt(*canvas, l - 1, t), kClear) << c.name;
        EXPECT_EQ(pixelAt(*canvas, l + 20, t + 39), kClear) << c.name;
        EXPECT_EQ(pixelAt(*canvas, l, t + 40), kClear) << c.name;
        // The hit area includes its bounds.
        EXPECT_TRUE(marker.isUnderPixelPosition(float(c.left), float(c.top))) << c.name;
        // The right and bottom bounds count as inside, so left + 20 still hits and left + 20.5
        // does not.
        EXPECT_TRUE(marker.isUnderPixelPosition(float(c.left + 20), float(c.top + 40))) << c.name;
        EXPECT_FALSE(marker.isUnderPixelPosition(float(c.left + 20.5), float(c.top))) << c.name;
    }
}

TEST_F(MarkerTest, RotationAboveATenthOfADegreeTurnsAboutTheCentre)
{
    // Each call draws a 20 by 40 marker at (50, 50), whose unrotated box is 40 to 60 by 30 to 70.
    auto drawWith = [&](float rotation) {
        auto canvas = transparentCanvas(100, 100);
        Marker marker(at(50, 50), solidBitmap(20, 40, kRed));
        marker.setRotation(rotation);
        EXPECT_TRUE(marker.draw(kUnusedBox, kZoom, canvas, origin, 0));
        EXPECT_EQ(marker.m_left, 40) << "the stored box is the unrotated one";
        EXPECT_EQ(marker.m_top, 30);
        return canvas;
    };
    auto upright = drawWith(0);
    // Rotations of 0.05, 0.1 and -30 all give the same bytes as 0, so none of them turns the
    // bitmap.
    for (float angle : { 0.05f, 0.1f, -30.0f }) {
        auto canvas = drawWith(angle);
        EXPECT_EQ(0, std::memcmp(canvas->getPixels(), upright->getPixels(), 100 * 100 * 4)) << angle;
    }
    // Turned by 45 degrees: the upright corners are empty, the centre and a point of the
    // turned long axis are covered.
    auto turned = drawWith(45);
    EXPECT_EQ(pixelAt(*turned, 50, 50), kRed);
    // (41, 31) and (58, 68) lie inside the upright box but outside the box turned by 45 degrees.
    EXPECT_EQ(pixelAt(*turned, 41, 31).a, 0);
    EXPECT_EQ(pixelAt(*turned, 58, 68).a, 0);
    EXPECT_EQ(pixelAt(*turned, 62, 38), kRed) << "the top end turns clockwise towards the upper right";
    EXPECT_EQ(pixelAt(*turned, 38, 62), kRed);
}

TEST_F(MarkerTest, NeverDrawnMarkerIsHitOnlyOnItsInitialBox)
{
    Marker marker(at(50, 50), solidBitmap(20, 40, kRed));
    struct Case {
        float x, y;
        bool hit;
    } cases[] = { { -1, -1, true }, { -1, 0, true }, { -1, 1, true }, { -1, 1.01f, false },
        { -1, -1.01f, false }, { -0.99f, 0, false }, { 0, 0, false }, { 50, 50, false } };
    for (const Case& c : cases)
        EXPECT_EQ(marker.isUnderPixelPosition(c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST_F(MarkerTest, HiddenBitmaplessAndOffCanvasMarkersDrawNothing)
{
    auto canvas = transparentCanvas(100, 100);
    Marker hidden(at(50, 50), solidBitmap(10, 10, kRed));
    hidden.m_visible = false;
    EXPECT_FALSE(hidden.draw(kUnusedBox, kZoom, canvas, origin, 0));
    // A hidden marker is not hit even at the never-drawn box.
    EXPECT_FALSE(hidden.isUnderPixelPosition(-1, 0));

    Marker bare(at(50, 50), nullptr);
    EXPECT_FALSE(bare.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_FALSE(bare.isUnderPixelPosition(-1, 0));

    // Its box is still stored: hit tests answer for where it would be.
    Marker outside(at(300, 50), solidBitmap(10, 10, kRed));
    // Draw returns false for a box wholly off the canvas, yet stores that box.
    EXPECT_FALSE(outside.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_TRUE(outside.isUnderPixelPosition(300, 50));
    // A box touching the right edge still counts as on the canvas.
    Marker onEdge(at(105, 50), solidBitmap(10, 10, kRed));
    EXPECT_TRUE(onEdge.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_EQ(pixelAt(*canvas, 99, 50), kClear);
    // The draw returns true, yet no byte on the canvas changed.
    EXPECT_TRUE(isBlank(*canvas));
}

// ---------------------------------------------------------------- circles

using CircleTest = CanvasPlacement;

TEST_F(CircleTest, RadiusInMetresBecomesMapPixels)
{
    // 0.597 m per pixel at the equator at zoom 18.
    EXPECT_NEAR(CircleOverlay::metersToPixels(0, 50, 18), 83.7, 0.05);
    EXPECT_NEAR(CircleOverlay::metersToPixels(60, 50, 18), 167.5, 0.1)
        << "half the ground per pixel at 60 degrees";
    // Doubling the scale factor doubles the pixel count, and the next line sets it back to 1.
    MapCore::MapSettings::setScaleFactor(2.0f);
    EXPECT_NEAR(CircleOverlay::metersToPixels(0, 50, 18), 167.5, 0.1);
    MapCore::MapSettings::setScaleFactor(1.0f);
}

TEST_F(CircleTest, DrawsSecondPaintThenFirstAndHitsItsSquare)
{
    auto canvas = transparentCanvas(200, 200);
    const MapCore::GeoPoint centre = at(100, 100);
    // A radius of 40 ground-resolution steps is 40 pixels, so a circle centred at (100, 100)
    // stores left 60 and bottom 140.
    const float metres
        = 40 * float(MapCore::MercatorProjection::calculateGroundResolution(centre.latitude, kZoom, 256));
    CircleOverlay circle(centre, metres, paint(0xFF0000FF, RenderDefs::Style::FILL),
        paint(0x0000FFFF, RenderDefs::Style::STROKE, 6));
    ASSERT_TRUE(circle.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_NEAR(circle.m_left, 60, 0.01);
    EXPECT_NEAR(circle.m_bottom, 140, 0.01);
    EXPECT_EQ(pixelAt(*canvas, 100, 100), kRed);
    EXPECT_EQ(pixelAt(*canvas, 100, 62), kRed) << "the fill covers the inner half of the outline";
    // The blue outline covers radius 37 to 43. The fill covers up to 40, which leaves y = 58 blue
    // and y = 62 red.
    EXPECT_EQ(pixelAt(*canvas, 100, 58), (Rgba { 0, 0, 255, 255 }));
    EXPECT_EQ(pixelAt(*canvas, 100, 50), kClear);
    // The hit area is the square, corners included.
    EXPECT_TRUE(circle.isUnderPixelPosition(61, 61));
    EXPECT_FALSE(circle.isUnderPixelPosition(59, 100));

    CircleOverlay bare(centre, metres, nullptr, nullptr);
    // Without any paint the circle returns false and keeps no box to hit.
    EXPECT_FALSE(bare.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_FALSE(bare.isUnderPixelPosition(-1, 0));
}

TEST_F(CircleTest, OffCanvasCircleDrawsNothingButSucceeds)
{
    auto canvas = transparentCanvas(100, 100);
    CircleOverlay circle(at(500, 500), 10, paint(0xFF0000FF, RenderDefs::Style::FILL), nullptr);
    EXPECT_TRUE(circle.draw(kUnusedBox, kZoom, canvas, origin, 0));
    EXPECT_TRUE(isBlank(*canvas));
    // The off-canvas draw still stores the circle's square, so a hit test at its centre succeeds.
    EXPECT_TRUE(circle.isUnderPixelPosition(500, 500));
}
