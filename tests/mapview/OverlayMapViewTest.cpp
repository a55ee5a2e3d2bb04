// Overlays above a real map: a 1,000-point line, 100 markers and a circle over
// liechtenstein.map at zoom 14, in the map image and in the overlay thread's picture,
// through a pan and a zoom.

#include "OverlayFixtures.h"

#include "mapview/CircleOverlay.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/Marker.h"
#include "mapview/OverlayController.h"
#include "mapview/Polyline.h"
#include "tests/mapview/ViewFixture.h"

#include <cmath>

using namespace MapGenerator;
using namespace OverlayTesting;
using MapCore::CoreMutexLocker;
using MapRenderTheme::RenderDefs;

namespace {

// Each colour must equal, channel for channel, the paint or bitmap colour of its overlay, because
// the image checks compare exact pixels; the hex paints 0xFF00FFFF and 0xFFFF00FF read in the same
// order.
const Rgba kLineColour { 255, 0, 255, 255 };
const Rgba kMarkerColour { 0, 255, 255, 255 };
const Rgba kCircleColour { 255, 255, 0, 255 };

// Loads the map, places every overlay in SetUp and waits for both the tiles and the overlay
// picture, so each test starts from a finished image.
class OverlayMapViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // A skipped test returns before the map is loaded, so it builds no overlays.
        if (IsSkipped())
            return;
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
        // Zoom and centre are set before any geo() call, since geo() converts screen pixels
        // through the current position; all overlay places below depend on it.
        view.getMapViewPosition()->setZoomLevel(14);
        view.getMapViewPosition()->setCenter(MapCore::GeoPoint(47.14, 9.52));

        // An L of 1,000 points (500 along y = 650, 500 down x = 1230), a 10 × 10 grid of
        // markers above it and a circle of about 46 pixels at (80, 400).
        std::vector<MapCore::GeoPoint> points;
        // The horizontal leg runs from x = 100 to 100 + 499 × 2.2 = 1197.8; the vertical leg then
        // climbs from y = 650 to 650 − 499 × 1.1 = 101.1, which covers the checks at x 100, 400,
        // 1000 and y 120, 400, 640.
        for (int i = 0; i < 500; ++i)
            points.push_back(geo(100 + i * 2.2f, 650));
        for (int i = 0; i < 500; ++i)
            points.push_back(geo(1230, 650 - i * 1.1f));
        line = std::make_shared<Polyline>(
            std::make_shared<PolygonalChain>(points), paint(0xFF00FFFF, RenderDefs::Style::STROKE, 3));
        overlay = std::make_shared<ListOverlay>();
        overlay->m_items.push_back(line);
        auto bitmap = solidBitmap(10, 10, kMarkerColour);
        // Marker i + 10·j sits at (150 + 100i, 100 + 45j); markers[37] is at (850, 235) and
        // markers[52] at (350, 325).
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i)
                markers.push_back(std::make_shared<Marker>(geo(150 + 100 * i, 100 + 45 * j), bitmap));
        overlay->m_items.insert(overlay->m_items.end(), markers.begin(), markers.end());
        const MapCore::GeoPoint centre = geo(80, 400);
        // Ground resolution is metres per pixel at this latitude, zoom 14 and 256-pixel tiles, so
        // 46 times it gives a radius of 46 pixels; (80, 440) lies 40 pixels below the centre and
        // inside the circle.
        const float metres
            = 46 * float(MapCore::MercatorProjection::calculateGroundResolution(centre.latitude, 14, 256));
        circle = std::make_shared<CircleOverlay>(
            centre, metres, paint(0xFFFF00FF, RenderDefs::Style::FILL), nullptr);
        overlay->m_items.push_back(circle);
        {
            // The list is changed under the controller's mutex, the same lock the test takes
            // wherever it reads controller state.
            CoreMutexLocker locker(controller().m_mutex);
            view.getOverlays().push_back(overlay);
        }
        // Both waits are needed: the tiles and the overlay picture are finished separately, and
        // the image checks need both.
        view.redraw();
        ASSERT_TRUE(view.waitUntilIdle());
        ASSERT_TRUE(view.waitUntilOverlaysDrawn());
    }

    OverlayController& controller() { return *view.getOverlayController(); }

    MapCore::GeoPoint geo(float x, float y)
    {
        // The geo point depends on the current centre and zoom, so the same pixel names another
        // place after a pan or zoom.
        return view.getMapViewPosition()->getGeoPointForPosition(x, y, false);
    }

    MapCore::Point pixel(const MapCore::GeoPoint& point)
    {
        return *view.getProjection()->toPixels(point, nullptr);
    }

    MapCore::Point pixel(Marker& marker)
    {
        // The marker's position is read under its own mutex.
        CoreMutexLocker locker(marker.m_mutex);
        return pixel(MapCore::GeoPoint(marker.m_latitude, marker.m_longitude));
    }

    // Every marker inside the view shows its colour at its projected pixel in the map image;
    // the number of markers checked.
    int checkMarkers(MapRenderTheme::Bitmap& image)
    {
        int checked = 0;
        for (const auto& marker : markers) {
            const MapCore::Point at = pixel(*marker);
            // Markers that left the view are skipped rather than failed, which is why the tests
            // after the pan and the zoom only ask for more than 50 or 10.
            if (at.x < 0 || at.y < 0 || at.x >= image.getWidth() || at.y >= image.getHeight())
                continue;
            EXPECT_EQ(pixelAt(image, int(at.x), int(at.y)), kMarkerColour) << "marker at " << at.toString();
            ++checked;
        }
        return checked;
    }

    TestMapView view;
    std::shared_ptr<ListOverlay> overlay;
    std::shared_ptr<Polyline> line;
    std::vector<std::shared_ptr<Marker>> markers;
    std::shared_ptr<CircleOverlay> circle;
};

} // namespace

TEST_F(OverlayMapViewTest, OverlaysLieAboveTheTilesAtTheirProjectedPixels)
{
    auto image = view.getMapAsImage();
    ASSERT_TRUE(image);
    // All 100 fit at setup: x spans 150 to 1050 and y spans 100 to 505.
    EXPECT_EQ(checkMarkers(*image), 100);
    for (int x : { 100, 400, 1000 })
        EXPECT_EQ(pixelAt(*image, x, 650), kLineColour) << x;
    for (int y : { 120, 400, 640 })
        EXPECT_EQ(pixelAt(*image, 1230, y), kLineColour) << y;
    EXPECT_EQ(pixelAt(*image, 80, 400), kCircleColour);
    EXPECT_EQ(pixelAt(*image, 80, 440), kCircleColour);

    // Between the overlays the tiles show through unchanged.
    {
        auto frameBuffer = view.getFrameBuffer();
        // The front bitmap holds the tiles alone and is read under the frame buffer's lock; the
        // three points lie between overlays, e.g. (200, 120) is between two marker columns and
        // below the first row.
        CoreMutexLocker locker(frameBuffer->getLock());
        for (const auto& p : { std::make_pair(640, 760), std::make_pair(200, 120), std::make_pair(20, 20) })
            EXPECT_EQ(pixelAt(*image, p.first, p.second),
                pixelAt(*frameBuffer->getFrontBitmap(), p.first, p.second));
    }

    // A hit test on a marker's pixel returns that marker.
    const MapCore::Point at = pixel(*markers[37]);
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(float(at.x), float(at.y)), markers[37]);
    // A point with no overlay on it hits nothing.
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(640, 760), nullptr);
}

TEST_F(OverlayMapViewTest, OverlaysFollowAPanAndAZoom)
{
    const MapCore::Point before = pixel(*markers[52]);
    // Maps a pixel through the controller's matrix, which carries the last overlay picture to
    // where the view now shows it.
    auto shownAt = [&](MapCore::Point p) {
        CoreMutexLocker locker(controller().m_mutex);
        controller().m_matrix->m_matrix.transform(&p.x, &p.y);
        return p;
    };

    // While the overlay thread waits, the shown picture moves with the map at once.
    controller().pause();
    controller().awaitPausing();
    // Before the move markers[52] is at (350, 325); it is expected at (550, 225).
    view.getMapViewPosition()->moveCenter(200, -100);
    MapCore::Point moved = shownAt(before);
    EXPECT_NEAR(moved.x, before.x + 200, 1.0);
    EXPECT_NEAR(moved.y, before.y - 100, 1.0);
    const MapCore::Point afterPan = pixel(*markers[52]);
    EXPECT_NEAR(afterPan.x, moved.x, 1.0);
    EXPECT_NEAR(afterPan.y, moved.y, 1.0);
    controller().proceed();
    ASSERT_TRUE(view.waitUntilOverlaysDrawn());
    ASSERT_TRUE(view.waitUntilIdle());
    auto image = view.getMapAsImage();
    EXPECT_GT(checkMarkers(*image), 50);
    // The circle's centre (80, 400) moves by (200, −100) to (280, 300).
    EXPECT_EQ(pixelAt(*image, 280, 300), kCircleColour) << "the circle moved with the map";
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(float(afterPan.x), float(afterPan.y)), markers[52]);

    // A zoom scales the shown picture about the view's middle, then the redraw draws the
    // markers at the deeper level's pixels, still 10 pixels wide.
    controller().pause();
    controller().awaitPausing();
    view.getMapViewPosition()->setZoomLevel(15);
    const MapCore::Point scaled = shownAt(afterPan);
    // afterPan (550, 225) becomes ((550 − 640)·2 + 640, (225 − 400)·2 + 400) = (460, 50).
    EXPECT_NEAR(scaled.x, (afterPan.x - 640) * 2 + 640, 1.0);
    EXPECT_NEAR(scaled.y, (afterPan.y - 400) * 2 + 400, 1.0);
    controller().proceed();
    ASSERT_TRUE(view.waitUntilOverlaysDrawn());
    ASSERT_TRUE(view.waitUntilIdle());
    const MapCore::Point afterZoom = pixel(*markers[52]);
    EXPECT_NEAR(afterZoom.x, scaled.x, 2.0);
    EXPECT_NEAR(afterZoom.y, scaled.y, 2.0);
    image = view.getMapAsImage();
    EXPECT_GT(checkMarkers(*image), 10);
    // The bitmap keeps its 10-pixel size: +4 is inside it and +6 is outside, where a doubled
    // 20-pixel picture would still be marker-coloured.
    EXPECT_EQ(pixelAt(*image, int(afterZoom.x) + 4, int(afterZoom.y)), kMarkerColour);
    EXPECT_NE(pixelAt(*image, int(afterZoom.x) + 6, int(afterZoom.y)), kMarkerColour);
    {
        CoreMutexLocker locker(controller().m_mutex);
        // Once the overlays are redrawn for the new view, the matrix is back to identity.
        EXPECT_TRUE(controller().m_matrix->isIdentity());
    }
}
