// Waypoints and bookmarks through the map view: the bookmarks overlay, the edited track's
// waypoints and what reaches the view's track database.

#include "TrackDatabaseFixtures.h"
#include "TrackDisplayFixtures.h"

#include "mapview/LocationOverlay.h"
#include "mapview/Marker.h"
#include "trackreader/BookmarksOverlay.h"

#include <cmath>
#include <limits>

using namespace MapGenerator;
using namespace OverlayTesting;
using MapTrack::GpsTrack;
using MapTrack::TrackWayPoint;
using TrackDatabaseFixtures::RawDatabase;

namespace {

const MapCore::GeoPoint kVaduz(47.14, 9.52);

std::shared_ptr<TrackWayPoint> bookmarkAt(double latitude, double longitude, bool visible = true)
{
    auto waypoint = std::make_shared<TrackWayPoint>(latitude, longitude, 455.0f, 0, "pin", "", -1, visible);
    waypoint->kind = 2;
    return waypoint;
}

std::pair<double, double> positionOf(const std::shared_ptr<Marker>& marker)
{
    MapCore::CoreMutexLocker locker(marker->m_mutex);
    return { marker->m_latitude, marker->m_longitude };
}

class MapViewWaypointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        ASSERT_TRUE(view.openWithoutMap(kVaduz, 14));
        ASSERT_TRUE(view.getTrackManager()->initializeDatabase(databasePath));
    }

    long long rows(const std::string& where)
    {
        return RawDatabase(databasePath).integer("SELECT count(*) FROM POI WHERE " + where);
    }
    std::vector<std::shared_ptr<OverlayItem>> bookmarkItems()
    {
        // Made (under the lock) before the lock is taken here.
        const auto bookmarks = view.getBookmarksOverlay();
        MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
        return bookmarks->m_items;
    }

    TestSupport::TempDir dir;
    std::string databasePath = dir.file("view.sqlite");
    std::shared_ptr<AGGBitmap> icon = solidBitmap(10, 16, Rgba { 0, 160, 0, 255 });
    TestMapView view { 400, 300 };
};

} // namespace

TEST(BookmarksOverlayTest, MarkersFollowTheirWaypoints)
{
    BookmarksOverlay overlay;
    auto first = bookmarkAt(47.1, 9.5);
    auto outside = bookmarkAt(91.0, std::numeric_limits<double>::quiet_NaN(), false);
    auto last = bookmarkAt(47.2, 9.6);
    first->dbRowId = 7;
    last->dbRowId = 7;
    const auto icon = solidBitmap(10, 16, Rgba { 0, 160, 0, 255 });
    for (const auto& waypoint : { first, outside, last })
        overlay.addBookmark(waypoint, icon);
    overlay.addBookmark(first, icon);
    ASSERT_EQ(overlay.m_items.size(), 3u) << "a waypoint has one marker";

    const auto outsideMarker = overlay.m_bookmarks.at(outside);
    EXPECT_EQ(positionOf(outsideMarker), std::make_pair(0.0, 0.0));
    EXPECT_FALSE(outsideMarker->m_visible);
    EXPECT_TRUE(outsideMarker->m_bottomAnchor);
    EXPECT_FALSE(outsideMarker->m_centerAnchor);
    EXPECT_EQ(outsideMarker->m_payload, outside);
    EXPECT_EQ(overlay.getBookmarkForDBRowId(7), overlay.m_bookmarks.at(first));
    EXPECT_EQ(overlay.getBookmarkForDBRowId(8), nullptr);

    outside->latitude = 47.3;
    outside->longitude = 9.4;
    outside->visible = true;
    overlay.updateBookmark(outside);
    EXPECT_EQ(positionOf(outsideMarker), std::make_pair(47.3, 9.4));
    EXPECT_TRUE(outsideMarker->m_visible);

    overlay.removeBookmark(bookmarkAt(47.1, 9.5));
    EXPECT_EQ(overlay.m_items.size(), 3u) << "an equal waypoint is another waypoint";
    overlay.removeBookmark(first);
    ASSERT_EQ(overlay.m_items.size(), 2u);
    EXPECT_EQ(overlay.m_items[0], outsideMarker);
    EXPECT_EQ(overlay.m_items[1], overlay.m_bookmarks.at(last));
    EXPECT_EQ(overlay.getBookmarkForDBRowId(7), overlay.m_bookmarks.at(last));
}

TEST_F(MapViewWaypointsTest, BookmarksAreShownStoredMovedAndRemoved)
{
    auto bookmark = bookmarkAt(kVaduz.latitude, kVaduz.longitude);
    view.addOrUpdateWaypoint(bookmark, icon, false);
    EXPECT_GT(bookmark->dbRowId, 0);
    EXPECT_EQ(rows("track_id=-1"), 1);
    {
        // The bookmarks come right after the location overlay.
        MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
        ASSERT_GE(view.getOverlays().size(), 2u);
        EXPECT_EQ(view.getOverlays()[0], view.getLocationOverlay());
        EXPECT_EQ(view.getOverlays()[1], view.getBookmarksOverlay());
    }
    ASSERT_EQ(bookmarkItems().size(), 1u);

    // Drawn at the view centre (200, 150), standing on its position: the marker, 16
    // pixels high, is hit just above it and not below.
    ASSERT_TRUE(view.waitUntilOverlaysDrawn());
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(200, 160), nullptr);
    const auto hit = view.getOverlayItemUnderPixelPosition(200, 143);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_payload, bookmark);

    bookmark->latitude = 47.15;
    view.addOrUpdateWaypoint(bookmark, icon, false);
    EXPECT_EQ(bookmarkItems().size(), 1u);
    EXPECT_EQ(positionOf(std::static_pointer_cast<Marker>(bookmarkItems()[0])).first, 47.15);
    EXPECT_EQ(RawDatabase(databasePath).number("SELECT poi_lat FROM POI"), 47.15);

    view.removeWaypoint(bookmark, false);
    EXPECT_TRUE(bookmarkItems().empty());
    EXPECT_EQ(rows("track_id=-1"), 1);
    view.removeWaypoint(bookmark, true);
    EXPECT_EQ(rows("track_id=-1"), 0);
}

TEST_F(MapViewWaypointsTest, RefreshShowsTheVisibleStoredBookmarksOnly)
{
    const auto manager = view.getTrackManager();
    ASSERT_GT(manager->addWaypointToDB(bookmarkAt(47.1, 9.5), -1), 0);
    ASSERT_GT(manager->addWaypointToDB(bookmarkAt(47.2, 9.6, false), -1), 0);
    ASSERT_GT(manager->addWaypointToDB(bookmarkAt(47.3, 9.7), -1), 0);
    // Shown before and not stored: it goes.
    auto stale = bookmarkAt(47.4, 9.8);
    {
        const auto bookmarks = view.getBookmarksOverlay();
        MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
        bookmarks->addBookmark(stale, icon);
    }

    view.refreshBookmarkOverlay(icon);
    const auto items = bookmarkItems();
    ASSERT_EQ(items.size(), 2u);
    std::vector<double> latitudes;
    for (const auto& item : items) {
        const auto waypoint = std::dynamic_pointer_cast<TrackWayPoint>(item->m_payload);
        ASSERT_NE(waypoint, nullptr);
        EXPECT_EQ(waypoint->kind, 2);
        latitudes.push_back(waypoint->latitude);
    }
    EXPECT_EQ(latitudes, (std::vector<double> { 47.1, 47.3 }));
}

TEST_F(MapViewWaypointsTest, WaypointsOfTheEditedTrackNeedOneAndItsRowId)
{
    const auto manager = view.getTrackManager();
    auto waypoint = TrackDisplayTesting::waypoint(kVaduz);

    // No edited track: refused, and the database is not touched.
    auto stored = TrackDisplayTesting::waypoint(kVaduz);
    ASSERT_GT(manager->addWaypointToDB(stored, 5), 0);
    view.addOrUpdateWaypoint(waypoint, icon, false);
    view.removeWaypoint(stored, true);
    EXPECT_EQ(waypoint->dbRowId, -1);
    EXPECT_EQ(rows("1"), 1);

    // An unsaved track keeps its waypoints, once each, out of the bookmarks.
    view.startTrackEditingMode(icon);
    view.addOrUpdateWaypoint(waypoint, icon, false);
    view.addOrUpdateWaypoint(waypoint, icon, false);
    ASSERT_EQ(manager->editedTrack->waypoints.size(), 1u);
    EXPECT_EQ(manager->editedTrack->waypoints[0], waypoint);
    EXPECT_EQ(rows("track_id=-1"), 0);
    EXPECT_TRUE(bookmarkItems().empty());

    // Once the track is stored, a new waypoint goes under its id.
    const int64_t trackId = manager->addTrackToDB(manager->editedTrack, false, false);
    ASSERT_GT(trackId, 0);
    auto added = TrackDisplayTesting::waypoint(MapCore::GeoPoint(47.15, 9.53));
    view.addOrUpdateWaypoint(added, icon, false);
    EXPECT_GT(added->dbRowId, 0);
    EXPECT_EQ(rows("track_id=" + std::to_string(trackId)), 2);
    EXPECT_EQ(manager->editedTrack->waypoints.size(), 2u);

    view.removeWaypoint(added, true);
    EXPECT_EQ(manager->editedTrack->waypoints.size(), 1u);
    EXPECT_EQ(rows("track_id=" + std::to_string(trackId)), 1);
    view.stopTrackEditingMode();
}
