#include "OverlayFixtures.h"

#include "core/CoreMutex.h"
#include "mapview/FrameBuffer.h"
#include "mapview/ListOverlay.h"
#include "mapview/LocationOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/Marker.h"
#include "mapview/OverlayController.h"
#include "mapview/Polyline.h"
#include "renderer/MapJobProcessor.h"
#include "tests/mapview/TestMapView.h"
#include "trackreader/BookmarksOverlay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

using namespace MapGenerator;
using namespace OverlayTesting;
using MapCore::CoreMutexLocker;
using MapRenderTheme::RenderDefs;
using TestSupport::pollUntil;

namespace {

const Rgba kRed { 255, 0, 0, 255 };
const MapCore::GeoPoint kVaduz(47.14, 9.52);

int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

void openWithoutMap(TestMapView& view)
{
    MapCore::MapSettings::setScaleFactor(1.0f);
    EXPECT_TRUE(view.openWithoutMap(kVaduz, 14));
}

class OverlayViewTest : public ::testing::Test {
protected:
    void SetUp() override { openWithoutMap(view); }

    OverlayController& controller() { return *view.getOverlayController(); }

    std::shared_ptr<ListOverlay> addListOverlay()
    {
        auto overlay = std::make_shared<ListOverlay>();
        CoreMutexLocker locker(controller().m_mutex);
        view.getOverlays().push_back(overlay);
        return overlay;
    }

    // The view pixel of a point through the view's projection.
    MapCore::Point viewPixel(const MapCore::GeoPoint& point)
    {
        auto pixel = view.getProjection()->toPixels(point, nullptr);
        return pixel ? *pixel : MapCore::Point(-1, -1);
    }

    // The shown overlay picture's pixel, read as the paint handler reads it.
    Rgba shownPixel(int x, int y)
    {
        CoreMutexLocker locker(controller().m_mutex);
        if (!controller().m_frontBitmap)
            return Rgba { -1, -1, -1, -1 };
        return pixelAt(*controller().m_frontBitmap, x, y);
    }

    // Once the thread has made its bitmaps and drawn what was asked, it pauses.
    void pauseOverlayThread()
    {
        ASSERT_TRUE(pollUntil(
            [&] { return !controller().isResizeRequested() && !controller().isRedrawRequested(); }));
        controller().pause();
        controller().awaitPausing();
    }

    TestMapView view { 400, 300 };
};

} // namespace

TEST_F(OverlayViewTest, RedrawDrawsTheOverlaysAtTheirViewPixels)
{
    auto overlay = addListOverlay();
    const MapCore::GeoPoint east = view.getMapViewPosition()->getGeoPointForPosition(300, 100, false);
    auto marker = std::make_shared<Marker>(east, solidBitmap(10, 10, kRed));
    {
        CoreMutexLocker locker(controller().m_mutex);
        overlay->m_items.push_back(marker);
    }
    controller().requestRedraw();
    const MapCore::Point at = viewPixel(east);
    ASSERT_TRUE(pollUntil([&] { return shownPixel(int(at.x), int(at.y)) == kRed; }));
    EXPECT_EQ(shownPixel(int(at.x) - 6, int(at.y)).a, 0);
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(float(at.x), float(at.y)), marker);
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(10, 10), nullptr);
    {
        CoreMutexLocker locker(controller().m_mutex);
        EXPECT_TRUE(controller().m_matrix->isIdentity());
        EXPECT_EQ(controller().m_frontBitmap->getWidth(), 400);
        EXPECT_EQ(controller().m_frontBitmap->getHeight(), 300);
    }
}

TEST_F(OverlayViewTest, LocationOverlayComesFirstAndDrawsOnceShown)
{
    ASSERT_FALSE(view.getOverlays().empty());
    auto location = view.getLocationOverlay();
    EXPECT_EQ(view.getOverlays().front().get(), static_cast<Overlay*>(location.get()));
    location->m_marker->setBitmap(solidBitmap(12, 12, kRed));
    // Counted before the requests: the redraw may be done before the next line runs.
    const int repaints = view.repaints;
    view.setLocationOverlayPosition(kVaduz.latitude, kVaduz.longitude, 20, 0, false);
    controller().requestRedraw();
    ASSERT_TRUE(pollUntil([&] { return view.repaints > repaints && !controller().isRedrawRequested(); }));
    EXPECT_EQ(shownPixel(200, 150).a, 0) << "not shown yet";

    location->m_shown = true;
    location->m_showCircle = false;
    controller().requestRedraw();
    ASSERT_TRUE(pollUntil([&] { return shownPixel(200, 150) == kRed; }));
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(200, 150), location->m_marker);

    // The bookmarks overlay comes second: a bookmark under the same pixel loses the hit
    // test to the location, and wins it once the location is hidden.
    auto bookmarks = view.getBookmarksOverlay();
    EXPECT_EQ(view.getOverlays()[1].get(), static_cast<Overlay*>(bookmarks.get()));
    auto waypoint = std::make_shared<MapTrack::TrackWayPoint>(
        kVaduz.latitude, kVaduz.longitude, 0.0f, 0, "b", "", 5, true);
    {
        CoreMutexLocker locker(controller().m_mutex);
        bookmarks->addBookmark(waypoint, solidBitmap(12, 12, kRed));
    }
    controller().requestRedraw();
    ASSERT_TRUE(pollUntil([&] { return !controller().isRedrawRequested() && controller().isAsleep(); }));
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(200, 145), location->m_marker);
    location->m_shown = false;
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(200, 145), bookmarks->getBookmarkForDBRowId(5));
}

TEST_F(OverlayViewTest, TranslucentOverlaysBlendIntoTheMapImageAsDrawnDirectly)
{
    // The accuracy circle (red 77, green 181, blue 129, alpha 140) over the grey background:
    // each channel moves 140/255 of the way from the background to the circle's colour.
    auto location = view.getLocationOverlay();
    view.setLocationOverlayPosition(kVaduz.latitude, kVaduz.longitude, 300, 0, false);
    location->m_shown = true;
    controller().requestRedraw();
    ASSERT_TRUE(pollUntil([&] { return shownPixel(200, 150).a == 140; }));
    auto image = view.getMapAsImage();
    ASSERT_TRUE(image);
    const Rgba blended = pixelAt(*image, 200, 150);
    auto expected = [](int colour) { return 0xEE + (colour - 0xEE) * 140 / 255.0; };
    EXPECT_NEAR(blended.r, expected(77), 2);
    EXPECT_NEAR(blended.g, expected(181), 2);
    EXPECT_NEAR(blended.b, expected(129), 2);
    EXPECT_EQ(blended.a, 255);
    EXPECT_EQ(pixelAt(*image, 5, 5), (Rgba { 0xEE, 0xEE, 0xEE, 0xFF })) << "no overlay there";
}

TEST_F(OverlayViewTest, UnchangedSizeKeepsAPendingRedraw)
{
    // A size change that changes nothing, while a pan's redraw waits: the redraw still
    // runs and shows the picture in place.
    pauseOverlayThread();
    view.getMapViewPosition()->moveCenter(40, 0);
    view.resize(400, 300);
    EXPECT_TRUE(controller().isRedrawRequested());
    EXPECT_TRUE(controller().checkSize());
    EXPECT_TRUE(controller().isRedrawRequested());
    EXPECT_FALSE(controller().isResizeRequested());
    controller().proceed();
    ASSERT_TRUE(pollUntil([&] {
        CoreMutexLocker locker(controller().m_mutex);
        return !controller().isRedrawRequested() && controller().m_matrix->isIdentity();
    }));
    pauseOverlayThread();

    // A new size makes new bitmaps and asks for a redraw.
    view.resize(500, 320);
    EXPECT_TRUE(controller().checkSize());
    EXPECT_TRUE(controller().isRedrawRequested());
    EXPECT_EQ(controller().m_frontBitmap->getWidth(), 500);
    EXPECT_EQ(controller().m_backBitmap->getHeight(), 320);
    controller().proceed();
}

TEST(OverlayControllerSizeTest, ViewWithoutSizeGetsNoPictureUntilItHasOne)
{
    TestMapView view(0, 0);
    openWithoutMap(view);
    OverlayController& controller = *view.getOverlayController();
    controller.requestRedraw();
    // The thread tries once per request and then sleeps, not spinning on the requests,
    // which stay.
    ASSERT_TRUE(pollUntil([&] { return controller.isAsleep(); }));
    EXPECT_TRUE(controller.isRedrawRequested());
    EXPECT_TRUE(controller.isResizeRequested());
    {
        CoreMutexLocker locker(controller.m_mutex);
        EXPECT_EQ(controller.m_frontBitmap, nullptr);
        EXPECT_EQ(controller.m_backBitmap, nullptr);
    }
    view.resize(64, 48);
    ASSERT_TRUE(pollUntil([&] {
        CoreMutexLocker locker(controller.m_mutex);
        return controller.m_frontBitmap && !controller.isRedrawRequested();
    }));
    CoreMutexLocker locker(controller.m_mutex);
    EXPECT_EQ(controller.m_frontBitmap->getWidth(), 64);
    EXPECT_EQ(controller.m_backBitmap->getHeight(), 48);
}

TEST(OverlayControllerSizeTest, ViewTooLargeForAPictureGetsNone)
{
    TestMapView view(20000, 20000);
    openWithoutMap(view);
    OverlayController& controller = *view.getOverlayController();
    controller.requestRedraw();
    ASSERT_TRUE(pollUntil([&] { return !controller.isResizeRequested() && controller.isAsleep(); }));
    {
        CoreMutexLocker locker(controller.m_mutex);
        EXPECT_EQ(controller.m_frontBitmap, nullptr);
        EXPECT_EQ(controller.m_backBitmap, nullptr);
    }
    EXPECT_EQ(view.getMapAsImage(), nullptr);
    // A usable size brings the picture.
    view.resize(320, 200);
    ASSERT_TRUE(pollUntil([&] {
        CoreMutexLocker locker(controller.m_mutex);
        return controller.m_frontBitmap && controller.m_frontBitmap->getWidth() == 320;
    }));
}

TEST_F(OverlayViewTest, PictureDrawnForAnEarlierPositionShowsWhereThatPositionLiesNow)
{
    pauseOverlayThread();
    const MapCore::Point centre = mapPixel(kVaduz, 14);
    const MapCore::MapPosition drawn(kVaduz, 14);
    // The centre went 100 map pixels east while the overlays were drawn: the picture moves
    // 100 pixels to the left.
    const MapCore::MapPosition east(geoAt(centre.x + 100, centre.y, 14), 14);
    controller().adjustMatrix(drawn, east);
    const agg::trans_affine& m = controller().m_matrix->m_matrix;
    EXPECT_NEAR(m.tx, -100, 1e-6);
    EXPECT_NEAR(m.ty, 0, 1e-6);
    EXPECT_EQ(m.sx, 1.0);

    // One level deeper meanwhile: the picture doubles about its centre.
    controller().adjustMatrix(drawn, MapCore::MapPosition(kVaduz, 15));
    double x = 200, y = 150, x2 = 210, y2 = 140;
    m.transform(&x, &y);
    m.transform(&x2, &y2);
    EXPECT_NEAR(x, 200, 1e-6);
    EXPECT_NEAR(y, 150, 1e-6);
    EXPECT_NEAR(x2, 220, 1e-6);
    EXPECT_NEAR(y2, 130, 1e-6);
    controller().proceed();
}

TEST_F(OverlayViewTest, ShownPictureFollowsTheFrameBufferUntilTheNextRedraw)
{
    pauseOverlayThread();
    view.getMapViewPosition()->moveCenter(30, -20);
    {
        CoreMutexLocker locker(controller().m_mutex);
        EXPECT_NEAR(controller().m_matrix->m_matrix.tx, 30, 1e-6);
        EXPECT_NEAR(controller().m_matrix->m_matrix.ty, -20, 1e-6);
    }
    EXPECT_TRUE(controller().isRedrawRequested()) << "the move asked for a redraw";
    controller().proceed();
    // The redraw draws for the new centre and shows the picture in place.
    ASSERT_TRUE(pollUntil([&] {
        CoreMutexLocker locker(controller().m_mutex);
        return !controller().isRedrawRequested() && controller().m_matrix->isIdentity();
    }));
}

namespace {

// A view that runs a call, once, when the thread that armed it next asks for the width:
// the overlay redraw asks between its position snapshot and the drawing of the overlays.
class MovingView : public TestMapView {
public:
    using TestMapView::TestMapView;
    ~MovingView() override { destroy(); }

    void onNextWidth(std::function<void()> call)
    {
        m_caller = std::this_thread::get_id();
        m_call = std::move(call);
        m_armed = true;
    }
    int getWidth() override
    {
        if (m_armed && std::this_thread::get_id() == m_caller) {
            m_armed = false;
            m_call();
        }
        return TestMapView::getWidth();
    }

private:
    std::thread::id m_caller;
    std::function<void()> m_call;
    std::atomic<bool> m_armed { false };
};

} // namespace

// The view moves 100 pixels east while a redraw is under way: the overlays are drawn for
// the one position the redraw took, its area as well as its zoom level, and the picture is
// shown where that position now lies. The marker at the old centre shows 100 pixels left
// of the view's middle, under its place on the map.
TEST(OverlayRedrawTest, OverlaysAreDrawnForThePositionTheRedrawTook)
{
    MovingView view(400, 300);
    openWithoutMap(view);
    OverlayController& running = *view.getOverlayController();
    ASSERT_TRUE(pollUntil([&] { return !running.isResizeRequested() && !running.isRedrawRequested(); }));
    running.pause();
    running.awaitPausing();
    auto overlay = std::make_shared<ListOverlay>();
    overlay->m_items.push_back(std::make_shared<Marker>(kVaduz, solidBitmap(10, 10, kRed)));
    {
        CoreMutexLocker locker(running.m_mutex);
        view.getOverlays().push_back(overlay);
    }

    // A controller of this view that the view's own moves leave alone, redrawn on this
    // thread.
    OverlayController controller(&view, nullptr);
    ASSERT_TRUE(controller.changeSize());
    const MapCore::Point centre = mapPixel(kVaduz, 14);
    view.onNextWidth(
        [&] { view.getMapViewPosition()->setCenterInternal(geoAt(centre.x + 100, centre.y, 14)); });
    controller.redraw();

    const MapCore::Point now = *view.getProjection()->toPixels(kVaduz, nullptr);
    EXPECT_NEAR(now.x, 100, 1);
    CoreMutexLocker locker(controller.m_mutex);
    EXPECT_EQ(pixelAt(*controller.m_frontBitmap, 200, 150), kRed) << "drawn at the middle of the picture";
    double x = 200, y = 150;
    controller.m_matrix->m_matrix.transform(&x, &y);
    EXPECT_NEAR(x, now.x, 1);
    EXPECT_NEAR(y, now.y, 1);
    running.proceed();
}

// ---------------------------------------------------------------- threads

TEST_F(OverlayViewTest, ItemsChangeWhileTheThreadDraws)
{
    auto overlay = addListOverlay();
    std::vector<MapCore::GeoPoint> start;
    for (int i = 0; i < 200; ++i)
        start.push_back(view.getMapViewPosition()->getGeoPointForPosition(float(i * 2), float(i), false));
    auto chain = std::make_shared<PolygonalChain>(start);
    auto line = std::make_shared<Polyline>(chain, paint(0x0000FFFF, RenderDefs::Style::STROKE, 3));
    auto marker = std::make_shared<Marker>(kVaduz, solidBitmap(10, 10, kRed));
    {
        CoreMutexLocker locker(controller().m_mutex);
        overlay->m_items = { line, marker };
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> pixel(0, 300);
    for (int round = 0; round < 300; ++round) {
        const MapCore::GeoPoint somewhere
            = view.getMapViewPosition()->getGeoPointForPosition(pixel(random), pixel(random), false);
        switch (round % 4) {
        case 0: {
            CoreMutexLocker locker(controller().m_mutex);
            overlay->m_items.push_back(std::make_shared<Marker>(somewhere, solidBitmap(6, 6, kRed)));
            break;
        }
        case 1: {
            CoreMutexLocker locker(controller().m_mutex);
            overlay->m_items.pop_back();
            break;
        }
        case 2:
            marker->setPosition(somewhere.latitude, somewhere.longitude);
            marker->setRotation(float(round));
            break;
        default: {
            CoreMutexLocker locker(chain->m_mutex);
            chain->m_points.push_back(somewhere);
        }
            chain->m_recompute = true;
            break;
        }
        controller().requestRedraw();
        view.getOverlayItemUnderPixelPosition(pixel(random), pixel(random));
        if (round % 50 == 0)
            view.getMapViewPosition()->moveCenter(3, 2);
    }
    // The last picture shows the marker where it was put last.
    marker->setRotation(0);
    const MapCore::GeoPoint last = view.getMapViewPosition()->getGeoPointForPosition(123, 77, false);
    marker->setPosition(last.latitude, last.longitude);
    controller().requestRedraw();
    const MapCore::Point at = viewPixel(last);
    EXPECT_TRUE(pollUntil([&] { return shownPixel(int(at.x), int(at.y)) == kRed; }));
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(float(at.x), float(at.y)), marker);
}

TEST(OverlayTeardownTest, ViewDestroyedWhileTheThreadDraws)
{
    // A long line keeps the thread drawing for a while after every request.
    std::vector<MapCore::GeoPoint> points;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> latitude(47.0, 47.3), longitude(9.4, 9.7);
    for (int i = 0; i < 3000; ++i)
        points.emplace_back(latitude(random), longitude(random));
    auto line = std::make_shared<Polyline>(
        std::make_shared<PolygonalChain>(points), paint(0x0000FFFF, RenderDefs::Style::STROKE, 2));
    // The first view of a process leaves Qt's and the thread checker's own threads behind:
    // counted from after one view's whole life.
    {
        TestMapView warmUp(64, 64);
        openWithoutMap(warmUp);
    }
    const int threadsBefore = threadCount();
    for (int round = 0; round < 4; ++round) {
        auto view = std::make_unique<TestMapView>(640, 480);
        openWithoutMap(*view);
        auto overlay = std::make_shared<ListOverlay>();
        overlay->m_items.push_back(line);
        {
            CoreMutexLocker locker(view->getOverlayController()->m_mutex);
            view->getOverlays().push_back(overlay);
        }
        view->getOverlayController()->requestRedraw();
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        view.reset();
    }
    EXPECT_EQ(line.use_count(), 1) << "the view let go of its overlays";
    // A thread of the warm-up may still have been ending when the count was taken.
    EXPECT_TRUE(pollUntil([&] { return threadCount() <= threadsBefore; })) << "no thread left behind";
}
