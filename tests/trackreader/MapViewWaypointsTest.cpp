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

// Every fixture opens the view centred here at zoom 14, so this point lands on the centre pixel
// (200, 150) of the 400 by 300 view, where the tests place and hit the bookmark.
const MapCore::GeoPoint kVaduz(47.14, 9.52);

// The kind is set to 2, the value that refresh is later checked to give every stored bookmark. The
// other constructor arguments are fixed, so only position and visibility vary between tests.
std::shared_ptr<TrackWayPoint> bookmarkAt(double latitude, double longitude, bool visible = true)
{
    auto waypoint = std::make_shared<TrackWayPoint>(latitude, longitude, 455.0f, 0, "pin", "", -1, visible);
    waypoint->kind = 2;
    return waypoint;
}

std::pair<double, double> positionOf(const std::shared_ptr<Marker>& marker)
{
    // Both coordinates are read under the marker's own mutex, so the pair comes from one
    // consistent state of the marker.
    MapCore::CoreMutexLocker locker(marker->m_mutex);
    return { marker->m_latitude, marker->m_longitude };
}

class MapViewWaypointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scale factor is fixed at 1 before the view opens, so the pixel coordinates the tests
        // use (the view centre, the 16-pixel marker) are not scaled.
        MapCore::MapSettings::setScaleFactor(1.0f);
        ASSERT_TRUE(view.openWithoutMap(kVaduz, 14));
        ASSERT_TRUE(view.getTrackManager()->initializeDatabase(databasePath));
    }

    long long rows(const std::string& where)
    {
        // The file is read through its own RawDatabase, so this counts what reached the file, not
        // what the manager holds in memory. For example, rows("track_id=-1") counts stored
        // bookmarks and rows("1") counts every POI row.
        return RawDatabase(databasePath).integer("SELECT count(*) FROM POI WHERE " + where);
    }
    std::vector<std::shared_ptr<OverlayItem>> bookmarkItems()
    {
        const auto bookmarks = view.getBookmarksOverlay();
        // The overlay controller's mutex guards overlay internals, so the item list is copied
        // under it. The copy can then be inspected without the lock.
        MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
        return bookmarks->m_items;
    }

    // Members initialise in declaration order, so the directory exists before databasePath is
    // taken from it. It is destroyed last, after the view.
    TestSupport::TempDir dir;
    std::string databasePath = dir.file("view.sqlite");
    // The icon is 10 by 16 pixels. Its 16-pixel height decides which pixels above the bookmark's
    // position hit the marker.
    std::shared_ptr<AGGBitmap> icon = solidBitmap(10, 16, Rgba { 0, 160, 0, 255 });
    TestMapView view { 400, 300 };
};

} // namespace

TEST_F(MapViewWaypointsTest, BookmarksAreShownStoredMovedAndRemoved)
{
    auto bookmark = bookmarkAt(kVaduz.latitude, kVaduz.longitude);
    // Passing false does not stop the write: a new bookmark gets a positive row id and one POI row
    // under track_id -1.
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
    // Pixel (200, 160) lies 10 pixels below the foot at y 150 and misses. Pixel (200, 143) lies 7
    // pixels above the foot, inside the marker, and returns the item whose payload is the same
    // waypoint object.
    EXPECT_EQ(view.getOverlayItemUnderPixelPosition(200, 160), nullptr);
    const auto hit = view.getOverlayItemUnderPixelPosition(200, 143);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_payload, bookmark);

    // The same shared waypoint is changed and passed again, so it is updated in place. There is
    // still one item, the marker moves, and the stored poi_lat follows.
    bookmark->latitude = 47.15;
    view.addOrUpdateWaypoint(bookmark, icon, false);
    EXPECT_EQ(bookmarkItems().size(), 1u);
    EXPECT_EQ(positionOf(std::static_pointer_cast<Marker>(bookmarkItems()[0])).first, 47.15);
    EXPECT_EQ(RawDatabase(databasePath).number("SELECT poi_lat FROM POI"), 47.15);

    // With false only the marker goes and the row stays. The second call, with true, deletes the
    // row even though the bookmark is no longer shown.
    view.removeWaypoint(bookmark, false);
    EXPECT_TRUE(bookmarkItems().empty());
    EXPECT_EQ(rows("track_id=-1"), 1);
    view.removeWaypoint(bookmark, true);
    EXPECT_EQ(rows("track_id=-1"), 0);
}

TEST_F(MapViewWaypointsTest, RefreshShowsTheVisibleStoredBookmarksOnly)
{
    const auto manager = view.getTrackManager();
    // Three bookmarks are stored under track_id -1 and the middle one is invisible. After the
    // refresh only 47.1 and 47.3 may be shown.
    ASSERT_GT(manager->addWaypointToDB(bookmarkAt(47.1, 9.5), -1), 0);
    ASSERT_GT(manager->addWaypointToDB(bookmarkAt(47.2, 9.6, false), -1), 0);
    ASSERT_GT(manager->addWaypointToDB(bookmarkAt(47.3, 9.7), -1), 0);
    // Shown before and not stored: it goes.
    auto stale = bookmarkAt(47.4, 9.8);
    {
        const auto bookmarks = view.getBookmarksOverlay();
        MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
        // This bookmark is added straight to the overlay and has no row. The refresh drops it, so
        // the overlay ends up matching the visible stored rows.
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
    // The expected order is the order in which the rows were stored, so this check also relies on
    // refresh yielding them in that order.
    EXPECT_EQ(latitudes, (std::vector<double> { 47.1, 47.3 }));
}

TEST_F(MapViewWaypointsTest, ARefreshThatCannotReadKeepsWhatIsShown)
{
    const auto manager = view.getTrackManager();
    auto stored = bookmarkAt(47.1, 9.5);
    ASSERT_GT(manager->addWaypointToDB(stored, -1), 0);
    view.refreshBookmarkOverlay(icon);
    ASSERT_EQ(bookmarkItems().size(), 1u);

    // A writer about to commit holds the file: nothing can be read.
    manager->setDatabaseBusyTimeout(50);
    RawDatabase writer(databasePath);
    ASSERT_TRUE(writer.run("BEGIN EXCLUSIVE TRANSACTION"));
    view.refreshBookmarkOverlay(icon);
    const auto items = bookmarkItems();
    ASSERT_EQ(items.size(), 1u);
    const auto shown = std::dynamic_pointer_cast<TrackWayPoint>(items[0]->m_payload);
    ASSERT_NE(shown, nullptr);
    // The one item left is the same stored bookmark, so the failed read left the old list in place
    // rather than emptying it.
    EXPECT_EQ(shown->dbRowId, stored->dbRowId);
    // Rolling back releases the lock before the fixture and its view are torn down.
    ASSERT_TRUE(writer.run("ROLLBACK"));
}

TEST_F(MapViewWaypointsTest, WaypointsOfTheEditedTrackNeedOneAndItsRowId)
{
    const auto manager = view.getTrackManager();
    auto waypoint = TrackDisplayTesting::waypoint(kVaduz);

    // No edited track: refused, and the database is not touched.
    auto stored = TrackDisplayTesting::waypoint(kVaduz);
    // A track row with id 5 is written directly, so a track waypoint can be stored under it while
    // no track is being edited.
    ASSERT_TRUE(
        RawDatabase(databasePath).run("INSERT INTO TRACKS (track_id, track_name) VALUES (5, 'other')"));
    ASSERT_GT(manager->addWaypointToDB(stored, 5), 0);
    // Without an edited track, the add stores nothing (dbRowId stays -1). The removal with true
    // leaves the stored row, so the table still holds exactly one row.
    view.addOrUpdateWaypoint(waypoint, icon, false);
    view.removeWaypoint(stored, true);
    EXPECT_EQ(waypoint->dbRowId, -1);
    EXPECT_EQ(rows("1"), 1);

    // An unsaved track keeps its waypoints, once each, out of the bookmarks.
    view.startTrackEditingMode(icon);
    // The same waypoint is added twice and the edited track keeps it once. Nothing is written
    // while the track has no row of its own.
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

    // Removing with true drops the waypoint both from the edited track's list and from the
    // database.
    view.removeWaypoint(added, true);
    EXPECT_EQ(manager->editedTrack->waypoints.size(), 1u);
    EXPECT_EQ(rows("track_id=" + std::to_string(trackId)), 1);
    view.stopTrackEditingMode();
}

namespace {

// A view that records what its pointer operations report.
class RecordingView : public TestMapView {
public:
    using TestMapView::TestMapView;
    void onWaypointClicked(std::shared_ptr<TrackWayPoint> waypoint) override { clicked.push_back(waypoint); }
    void onWaypointMoved(std::shared_ptr<TrackWayPoint> waypoint) override { moved.push_back(waypoint); }
    void onTrackPointAdded(std::shared_ptr<MapTrack::TrackPoint> point) override { added.push_back(point); }

    // The lists are never cleared, so counts accumulate across a test in call order.
    std::vector<std::shared_ptr<TrackWayPoint>> clicked;
    std::vector<std::shared_ptr<TrackWayPoint>> moved;
    std::vector<std::shared_ptr<MapTrack::TrackPoint>> added;
};

class MapViewPointerTest : public ::testing::Test {
protected:
    // Unlike MapViewWaypointsTest, this fixture initialises no track database.
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        ASSERT_TRUE(view.openWithoutMap(kVaduz, 14));
        // A bookmark standing on the view centre (200, 150): its 16-pixel marker is taken
        // at (200, 143).
        view.addOrUpdateWaypoint(bookmark, icon, false);
        ASSERT_TRUE(view.waitUntilOverlaysDrawn());
    }

    MapCore::GeoPoint at(float x, float y)
    {
        // The conversion goes through the view's current map position, so its results follow any
        // zoom or pan the test has done.
        return view.getMapViewPosition()->getGeoPointForPosition(x, y, false);
    }
    // The point at the view centre.
    MapCore::GeoPoint centre() { return at(200, 150); }

    std::shared_ptr<AGGBitmap> icon = solidBitmap(10, 16, Rgba { 0, 160, 0, 255 });
    std::shared_ptr<TrackWayPoint> bookmark = bookmarkAt(kVaduz.latitude, kVaduz.longitude);
    RecordingView view { 400, 300 };
};

} // namespace

TEST_F(MapViewPointerTest, AClickOnAWaypointIsReportedAndMovesNothing)
{
    const auto before = centre();
    // A button-1 press and release at the marker's hit point, with no move between them, reports
    // one click. The bookmark keeps its place and the map centre stays put.
    EXPECT_TRUE(view.handleMousePress(200, 143, 1));
    EXPECT_TRUE(view.handleMouseRelease(200, 143));
    ASSERT_EQ(view.clicked.size(), 1u);
    EXPECT_EQ(view.clicked[0], bookmark);
    EXPECT_TRUE(view.moved.empty());
    EXPECT_EQ(centre().latitude, before.latitude);
    EXPECT_EQ(centre().longitude, before.longitude);

    // Another button is not taken, and its release reports nothing.
    EXPECT_FALSE(view.handleMousePress(200, 143, 2));
    EXPECT_FALSE(view.handleMouseMove(200, 183, true));
    EXPECT_FALSE(view.handleMouseRelease(200, 183));
    EXPECT_EQ(view.clicked.size(), 1u);
}

TEST_F(MapViewPointerTest, ADragMovesTheBookmarkWhereThePointerHoldsIt)
{
    // Dragging a waypoint happens only with this flag set. Without it the same gesture pans the
    // map, as the next test shows.
    view.m_waypointDragEnabled = true;
    const auto before = centre();
    EXPECT_TRUE(view.handleMousePress(200, 143, 1));
    EXPECT_TRUE(view.handleMouseMove(240, 183, true));
    // The pointer took the marker 8 pixels (half its height) above its foot.
    const auto expected = at(240, 183 - 8);
    // The waypoint and its marker in m_bookmarks take the new position during the move, before
    // release.
    EXPECT_EQ(bookmark->latitude, expected.latitude);
    EXPECT_EQ(bookmark->longitude, expected.longitude);
    {
        const auto bookmarks = view.getBookmarksOverlay();
        MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
        EXPECT_EQ(positionOf(bookmarks->m_bookmarks.at(bookmark)),
            std::make_pair(expected.latitude, expected.longitude));
    }
    // Only the release reports the move, and reports it once. No click is reported and the map
    // does not pan.
    EXPECT_TRUE(view.handleMouseRelease(240, 183));
    ASSERT_EQ(view.moved.size(), 1u);
    EXPECT_EQ(view.moved[0], bookmark);
    EXPECT_TRUE(view.clicked.empty());
    EXPECT_EQ(centre().latitude, before.latitude);
}

TEST_F(MapViewPointerTest, WithoutDraggingThePointerPansTheMap)
{
    const auto before = centre();
    EXPECT_TRUE(view.handleMousePress(200, 143, 1));
    // With dragging off, the press on the marker still starts a pointer drag, which moves the map
    // content 40 pixels left and 40 up instead of moving the bookmark.
    EXPECT_TRUE(view.handleMouseMove(160, 103, true));
    view.handleMouseRelease(160, 103);
    EXPECT_EQ(bookmark->latitude, kVaduz.latitude);
    EXPECT_TRUE(view.moved.empty());
    EXPECT_TRUE(view.clicked.empty());
    // The content followed the pointer up and to the left: the centre lies south-east.
    EXPECT_LT(centre().latitude, before.latitude);
    EXPECT_GT(centre().longitude, before.longitude);
}

TEST_F(MapViewPointerTest, AClickWhileEditingAddsAPointToTheEditedTrack)
{
    view.m_trackEditingEnabled = true;
    // Without an edited track nothing is added.
    EXPECT_TRUE(view.handleMousePress(100, 100, 1));
    EXPECT_FALSE(view.handleMouseRelease(100, 100));
    EXPECT_TRUE(view.added.empty());

    view.startTrackEditingMode(icon);
    const auto track = view.getTrackManager()->editedTrack;
    ASSERT_NE(track, nullptr);
    // With an edited track the click appends to segment 0. The new point gets the clicked
    // position, a NaN altitude, speed -1 and dbRowId -1.
    EXPECT_TRUE(view.handleMousePress(100, 100, 1));
    EXPECT_TRUE(view.handleMouseRelease(100, 100));
    ASSERT_EQ(view.added.size(), 1u);
    ASSERT_EQ(track->segments[0]->points.size(), 1u);
    const auto& point = track->segments[0]->points[0];
    EXPECT_EQ(point, view.added[0]);
    EXPECT_EQ(point->latitude, at(100, 100).latitude);
    EXPECT_EQ(point->longitude, at(100, 100).longitude);
    EXPECT_TRUE(std::isnan(point->altitude)) << "a click gives no altitude";
    EXPECT_EQ(point->speed, -1.0f);
    EXPECT_EQ(point->dbRowId, -1);

    // Above the world there is no place to add: at zoom 2 about latitude 80 the top of the
    // view shows no map.
    view.getMapViewPosition()->setZoomLevel(2);
    view.getMapViewPosition()->setCenter(MapCore::GeoPoint(80, 0));
    EXPECT_TRUE(view.handleMousePress(200, 10, 1));
    // The release is refused, so neither the callback list nor the segment grows.
    EXPECT_FALSE(view.handleMouseRelease(200, 10));
    EXPECT_EQ(view.added.size(), 1u);
    EXPECT_EQ(track->segments[0]->points.size(), 1u);

    // Without a segment the edited track takes no point.
    track->segments.clear();
    EXPECT_TRUE(view.handleMousePress(120, 100, 1));
    EXPECT_FALSE(view.handleMouseRelease(120, 100));
    EXPECT_EQ(view.added.size(), 1u);
    view.stopTrackEditingMode();
}

// A track that begins with an empty segment takes a click into its first segment that
// holds a point, and that segment's line is the one drawn longer.
TEST_F(MapViewPointerTest, AClickWhileEditingJoinsTheFirstSegmentThatHoldsAPoint)
{
    using TrackDisplayTesting::chainPoints;
    view.m_trackEditingEnabled = true;
    auto track = std::make_shared<GpsTrack>();
    const auto empty = std::make_shared<MapTrack::TrackSegment>();
    const auto walk = std::make_shared<MapTrack::TrackSegment>();
    for (const float x : { 150.0f, 180.0f })
        walk->points.push_back(TrackDisplayTesting::trackPoint(at(x, 100)));
    track->segments = { empty, walk };
    // The manager is started with a prepared track whose first segment is empty, instead of going
    // through the view.
    view.getTrackManager()->startTrackEditingMode(icon, track);
    const auto manager = view.getTrackManager();

    // The click at (220, 100) continues the walk past its points at x 150 and 180.
    EXPECT_TRUE(view.handleMousePress(220, 100, 1));
    EXPECT_TRUE(view.handleMouseRelease(220, 100));
    ASSERT_EQ(view.added.size(), 1u);
    EXPECT_TRUE(empty->points.empty());
    ASSERT_EQ(walk->points.size(), 3u);
    EXPECT_EQ(walk->points.back(), view.added[0]);
    EXPECT_EQ(walk->points.back()->latitude, at(220, 100).latitude);
    // The edited overlay's items follow the segments in order: the empty segment's item chains no
    // points, and the walk's item chains all 3.
    EXPECT_TRUE(chainPoints(manager->editedOverlay->m_items.at(0)).empty());
    EXPECT_EQ(chainPoints(manager->editedOverlay->m_items.at(1)).size(), 3u);
    view.stopTrackEditingMode();
}
