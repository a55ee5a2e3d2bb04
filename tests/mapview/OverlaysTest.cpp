/*
 * Checks three overlay kinds drawn into a 300 × 200 transparent canvas whose top-left corner is a
 * whole map pixel at zoom 15, so a canvas pixel equals the offset from that corner. The list
 * overlay tests cover where items land and which one a hit test picks; the location overlay tests
 * cover its shown flags, the clamping of bad coordinates and its default paints. The bookmark
 * tests cover the waypoint-to-marker map, bottom-anchored drawing, updates taken from the
 * waypoint, and lookup and removal by database row.
 */
#include "OverlayFixtures.h"

#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "mapview/ListOverlay.h"
#include "mapview/LocationOverlay.h"
#include "mapview/Marker.h"
#include "trackreader/BookmarksOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MapGenerator;
using namespace OverlayTesting;

namespace {

const uint8_t kZoom = 15;
const Rgba kRed { 255, 0, 0, 255 };

// A visible box whose top-left corner is a whole map pixel near Vaduz.
class OverlayBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scale factor 1 keeps drawn sizes equal to bitmap sizes.
        MapCore::MapSettings::setScaleFactor(1.0f);
        const MapCore::Point vaduz = mapPixel(MapCore::GeoPoint(47.14, 9.52), kZoom);
        // Flooring puts the box corner on a whole pixel, so a geo point made by at(120, 80) lands
        // exactly on canvas pixel (120, 80).
        left = std::floor(vaduz.x);
        top = std::floor(vaduz.y);
        const MapCore::GeoPoint topLeft = geoAt(left, top, kZoom),
                                bottomRight = geoAt(left + 300, top + 200, kZoom);
        // The arguments follow from the corners: south and west first, then north and east.
        box.init(bottomRight.latitude, topLeft.longitude, topLeft.latitude, bottomRight.longitude);
    }

    MapCore::GeoPoint at(double x, double y) const { return geoAt(left + x, top + y, kZoom); }

    double left = 0, top = 0;
    MapCore::BoundingBox box;
};

} // namespace

using ListOverlayTest = OverlayBox;

TEST_F(ListOverlayTest, DrawsItemsAtTheirPixelsBelowTheBoxCorner)
{
    ListOverlay overlay;
    // A 10 × 10 bitmap centred on (120, 80) covers x 115..124 and y 75..84; the alpha checks just
    // outside confirm nothing is drawn past those edges.
    auto marker = std::make_shared<Marker>(at(120, 80), solidBitmap(10, 10, kRed));
    overlay.m_items.push_back(marker);
    auto canvas = transparentCanvas(300, 200);
    overlay.draw(box, kZoom, canvas, 1.0f);
    EXPECT_EQ(pixelAt(*canvas, 115, 75), kRed);
    EXPECT_EQ(pixelAt(*canvas, 124, 84), kRed);
    EXPECT_EQ(pixelAt(*canvas, 114, 75).a, 0);
    EXPECT_EQ(pixelAt(*canvas, 125, 84).a, 0);
    EXPECT_EQ(overlay.isUnderPixelPosition(120, 80), marker);
    EXPECT_EQ(overlay.isUnderPixelPosition(10, 10), nullptr);
}

TEST_F(ListOverlayTest, FirstItemInTheListWinsTheHitTest)
{
    ListOverlay overlay;
    // The first covers 90..109 on both axes and the second 95..114, so (104, 104) lies in both and
    // (113, 113) only in the second.
    auto first = std::make_shared<Marker>(at(100, 100), solidBitmap(20, 20, kRed));
    auto second = std::make_shared<Marker>(at(105, 105), solidBitmap(20, 20, Rgba { 0, 0, 255, 255 }));
    overlay.m_items = { first, second };
    auto canvas = transparentCanvas(300, 200);
    overlay.draw(box, kZoom, canvas, 1.0f);
    // The second lies on top in the picture, but the first answers.
    EXPECT_EQ(pixelAt(*canvas, 104, 104).b, 255);
    EXPECT_EQ(overlay.isUnderPixelPosition(104, 104), first);
    EXPECT_EQ(overlay.isUnderPixelPosition(113, 113), second);
}

using LocationOverlayTest = OverlayBox;

TEST_F(LocationOverlayTest, DrawsAndAnswersNothingUntilShown)
{
    LocationOverlay overlay;
    overlay.m_marker->setBitmap(solidBitmap(16, 16, kRed));
    const MapCore::GeoPoint here = at(150, 100);
    // The third argument is the accuracy radius in metres and the fourth the marker rotation, as
    // the clamping test shows.
    ASSERT_TRUE(overlay.setLocation(here.latitude, here.longitude, 150, 0));
    auto canvas = transparentCanvas(300, 200);
    overlay.draw(box, kZoom, canvas, 1.0f);
    // With m_shown still false, nothing is drawn even though the location is set.
    EXPECT_TRUE(isBlank(*canvas));
    EXPECT_EQ(overlay.isUnderPixelPosition(150, 100), nullptr);
    EXPECT_EQ(overlay.isUnderPixelPosition(-1, 0), nullptr) << "not even the marker's initial box";

    overlay.m_shown = true;
    overlay.draw(box, kZoom, canvas, 1.0f);
    EXPECT_EQ(pixelAt(*canvas, 150, 100), kRed) << "the marker lies on the circle";
    // The accuracy circle (150 m, about 46 pixels here) is filled translucent green.
    const Rgba ring = pixelAt(*canvas, 150, 130);
    EXPECT_GT(ring.g, ring.r);
    EXPECT_GT(ring.a, 0);
    // The circle is hit before the marker; without the circle the marker answers.
    EXPECT_EQ(overlay.isUnderPixelPosition(150, 100), overlay.m_circle);
    overlay.m_showCircle = false;
    EXPECT_EQ(overlay.isUnderPixelPosition(150, 100), overlay.m_marker);
    EXPECT_EQ(overlay.isUnderPixelPosition(150, 130), nullptr);
    overlay.m_showMarker = false;
    EXPECT_EQ(overlay.isUnderPixelPosition(150, 100), nullptr);
}

TEST_F(LocationOverlayTest, InvalidCoordinatesBecomeZero)
{
    LocationOverlay overlay;
    struct Case {
        double latitude, longitude;
        double expectedLatitude, expectedLongitude;
    } cases[] = { { 95, 9.5, 0, 9.5 }, { -90.5, 9.5, 0, 9.5 }, { 47, 181, 47, 0 }, { NAN, NAN, 0, 0 },
        { 90, -180, 90, -180 } };
    for (const Case& c : cases) {
        EXPECT_TRUE(overlay.setLocation(c.latitude, c.longitude, 12, 33));
        EXPECT_EQ(overlay.m_marker->m_latitude, c.expectedLatitude) << c.latitude;
        EXPECT_EQ(overlay.m_marker->m_longitude, c.expectedLongitude) << c.longitude;
        EXPECT_EQ(overlay.m_circle->m_latitude, c.expectedLatitude) << c.latitude;
        EXPECT_EQ(overlay.m_circle->m_longitude, c.expectedLongitude) << c.longitude;
        EXPECT_EQ(overlay.m_circle->m_radius, 12.0f);
        EXPECT_EQ(overlay.m_marker->m_rotation, 33.0f);
    }
}

TEST_F(LocationOverlayTest, CirclePaintsAreTheAccuracyColours)
{
    // Restored at once so no later test runs at 1.5; the paints checked below were made while 1.5
    // was in force.
    MapCore::MapSettings::setScaleFactor(1.5f);
    LocationOverlay overlay;
    MapCore::MapSettings::setScaleFactor(1.0f);
    EXPECT_EQ(static_cast<uint32_t>(overlay.m_circle->m_firstPaint->getColor()), 0x4DB5818Cu);
    EXPECT_EQ(overlay.m_circle->m_firstPaint->m_style, Agg2D::FillOnly);
    EXPECT_EQ(static_cast<uint32_t>(overlay.m_circle->m_secondPaint->getColor()), 0xC8C8C864u);
    EXPECT_EQ(overlay.m_circle->m_secondPaint->m_style, Agg2D::StrokeOnly);
    EXPECT_EQ(overlay.m_circle->m_secondPaint->getStrokeWidth(), 3.0f);
    EXPECT_TRUE(overlay.m_marker->m_centerAnchor);
    EXPECT_EQ(overlay.m_marker->m_bitmap, nullptr);
}

// ---------------------------------------------------------------- bookmarks

namespace {

// rowId is the database row that getBookmarkForDBRowId searches; the other fields are fixed.
std::shared_ptr<MapTrack::TrackWayPoint> waypoint(
    double latitude, double longitude, int64_t rowId, bool visible = true)
{
    return std::make_shared<MapTrack::TrackWayPoint>(latitude, longitude, 0.0f, 0, "w", "", rowId, visible);
}

double markerLatitude(Marker& marker)
{
    MapCore::CoreMutexLocker locker(marker.m_mutex);
    return marker.m_latitude;
}

} // namespace

using BookmarksOverlayTest = OverlayBox;

TEST_F(BookmarksOverlayTest, BookmarksStandOnTheirWaypointsAndCarryThem)
{
    BookmarksOverlay overlay;
    const MapCore::GeoPoint here = at(100, 100);
    auto first = waypoint(here.latitude, here.longitude, 7);
    // Latitude 95 is out of range, so its marker's latitude becomes 0.
    auto hidden = waypoint(95, 9.5, 8, false);
    overlay.addBookmark(first, solidBitmap(20, 40, kRed));
    overlay.addBookmark(hidden, solidBitmap(20, 40, kRed));
    ASSERT_EQ(overlay.m_items.size(), 2u);
    ASSERT_EQ(overlay.m_bookmarks.size(), 2u);

    // m_bookmarks is keyed by the waypoint pointer, not by row or position.
    auto marker = overlay.m_bookmarks.at(first);
    EXPECT_EQ(overlay.m_items[0], marker);
    EXPECT_EQ(std::dynamic_pointer_cast<MapTrack::TrackWayPoint>(marker->m_payload), first);
    EXPECT_TRUE(marker->m_bottomAnchor);
    EXPECT_FALSE(marker->m_centerAnchor);
    EXPECT_FALSE(overlay.m_bookmarks.at(hidden)->m_visible);
    EXPECT_EQ(markerLatitude(*overlay.m_bookmarks.at(hidden)), 0) << "latitude 95 becomes 0";

    // Drawn standing on the waypoint: the bitmap's lower edge at its pixel.
    auto canvas = transparentCanvas(300, 200);
    overlay.draw(box, kZoom, canvas, 1.0f);
    // Bottom-anchored, the 20 × 40 bitmap ends on row 99 and starts at row 61 or above, so row 101
    // below the waypoint stays transparent.
    EXPECT_EQ(pixelAt(*canvas, 100, 99), kRed);
    EXPECT_EQ(pixelAt(*canvas, 100, 61), kRed);
    EXPECT_EQ(pixelAt(*canvas, 100, 101).a, 0);
    EXPECT_EQ(overlay.isUnderPixelPosition(100, 80), marker);

    // Moved and hidden through its waypoint.
    const MapCore::GeoPoint there = at(200, 150);
    first->latitude = there.latitude;
    first->longitude = there.longitude;
    first->visible = false;
    // Changing the waypoint's fields alone does not move the marker; updateBookmark copies
    // position and visibility onto it.
    overlay.updateBookmark(first);
    EXPECT_EQ(markerLatitude(*marker), there.latitude);
    EXPECT_FALSE(marker->m_visible);
}

TEST_F(BookmarksOverlayTest, RemovingAndLookingUpByDatabaseRow)
{
    BookmarksOverlay overlay;
    // b and c share row 2, which makes the lookup below pick between two matches.
    auto a = waypoint(47.1, 9.5, 1), b = waypoint(47.2, 9.5, 2), c = waypoint(47.3, 9.5, 2);
    for (const auto& w : { a, b, c })
        overlay.addBookmark(w, solidBitmap(4, 4, kRed));
    auto markerC = overlay.m_bookmarks.at(c);

    // The first waypoint in instance order with the row answers; an unknown row finds none.
    EXPECT_EQ(overlay.getBookmarkForDBRowId(2), overlay.m_bookmarks.at(b));
    EXPECT_EQ(overlay.getBookmarkForDBRowId(99), nullptr);

    // A waypoint that is not on the map changes nothing.
    overlay.removeBookmark(waypoint(47.4, 9.5, 3));
    EXPECT_EQ(overlay.m_items.size(), 3u);

    overlay.removeBookmark(b);
    ASSERT_EQ(overlay.m_items.size(), 2u);
    EXPECT_EQ(overlay.m_items[0], overlay.m_bookmarks.at(a));
    EXPECT_EQ(overlay.m_items[1], markerC);
    // With b removed, row 2 now finds c's marker.
    EXPECT_EQ(overlay.getBookmarkForDBRowId(2), markerC);

    // Added again, a waypoint keeps one marker, which removing takes off the map.
    overlay.addBookmark(a, solidBitmap(4, 4, kRed));
    // Re-adding a waypoint that is already present adds no second marker, so a single remove
    // clears it.
    EXPECT_EQ(overlay.m_items.size(), 2u);
    overlay.removeBookmark(a);
    ASSERT_EQ(overlay.m_items.size(), 1u);
    EXPECT_EQ(overlay.m_items[0], markerC);
}
