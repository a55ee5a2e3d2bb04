// Tracks, routes and the edited track on a map view without a map: the overlays the track
// manager builds, where they lie in the view's overlay list, and what the overlay thread
// draws of them.

#include "TrackDisplayFixtures.h"

#include "core/TimeUtilities.h"
#include "graphics/AGGPaint.h"
#include "mapview/Marker.h"
#include "mapview/Polyline.h"
#include "rendertheme/RenderDefs.h"

#include <cmath>
#include <limits>

using namespace MapGenerator;
using namespace OverlayTesting;
using namespace TrackDisplayTesting;
using MapCore::CoreMutexLocker;
using MapTrack::GpsTrack;
using MapTrack::TrackManager;

namespace {

// Every view in these tests opens on this centre at zoom 14, so pixel positions computed on one
// view match those of another view of the same size.
const MapCore::GeoPoint kVaduz(47.14, 9.52);
// These are the colours the tests look for in the overlay picture. Magenta marks a track with the
// default paint, red a route, and blue the edited track; kIconColour fills every marker icon, so
// marker pixels can be told from line pixels.
const Rgba kMagenta { 255, 0, 255, 255 };
const Rgba kRed { 255, 0, 0, 255 };
const Rgba kBlue { 0, 0, 255, 255 };
const Rgba kIconColour { 0, 160, 0, 255 };

// Each test gets a 400 by 300 view opened without a map and that view's track manager; most checks
// read the manager's public fields and the view's overlay list directly.
class TrackDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scale factor is set before the view opens because the manager's paint widths are
        // derived from it: at factor 1 every line is 4 pixels wide.
        MapCore::MapSettings::setScaleFactor(1.0f);
        ASSERT_TRUE(view.openWithoutMap(kVaduz, 14));
        tracks = view.getTrackManager();
    }
    // The scale factor is process-wide and the scale test changes it, so it is reset here;
    // otherwise later tests would open views with scaled line widths.
    void TearDown() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    // The result is the overlay's index in the view's list, or the list's size when the overlay is
    // absent (or null). A missing overlay therefore never compares equal to size() - 1.
    size_t positionOf(const std::shared_ptr<ListOverlay>& overlay)
    {
        const auto overlays = overlayList(view);
        return size_t(std::find(overlays.begin(), overlays.end(), overlay) - overlays.begin());
    }

    // The overlay is looked up by the track's shared pointer, so a second object with equal points
    // is a different key; the result is nullptr for a track that is not shown.
    std::shared_ptr<ListOverlay> overlayOf(const std::shared_ptr<GpsTrack>& track)
    {
        const auto shown = tracks->shownTracks.find(track);
        return shown == tracks->shownTracks.end() ? nullptr : shown->second;
    }

    // The marker bitmap is 9 by 14 pixels; the anchor test derives its pixel offsets from these
    // sizes.
    std::shared_ptr<AGGBitmap> icon = solidBitmap(9, 14, kIconColour);
    TestMapView view { 400, 300 };
    std::shared_ptr<TrackManager> tracks;
};

} // namespace

// Shown tracks are keyed by object identity: showing the same pointer twice adds one overlay, an
// equal copy adds a second, and a null track adds none.
TEST_F(TrackDisplayTest, TheSameTrackIsShownOnceAnotherObjectWithTheSamePointsAgain)
{
    const Pixels line { { 20, 20 }, { 380, 20 } };
    auto track = trackThrough(view, { line });
    // This counts what the view listed before, so only the manager's additions are measured.
    const size_t before = overlayList(view).size();
    tracks->displayTrack(track, icon, nullptr, false, nullptr);
    tracks->displayTrack(track, icon, nullptr, false, nullptr);
    EXPECT_EQ(overlayList(view).size(), before + 1);

    tracks->displayTrack(trackThrough(view, { line }), icon, nullptr, false, nullptr);
    EXPECT_EQ(overlayList(view).size(), before + 2);
    // A null track is ignored: neither the overlay list nor shownTracks grows.
    tracks->displayTrack(nullptr, icon, nullptr, false, nullptr);
    EXPECT_EQ(overlayList(view).size(), before + 2);
    EXPECT_EQ(tracks->shownTracks.size(), 2u);
}

TEST_F(TrackDisplayTest, ATrackIsOneOverlayOfLinesThenWaypointMarkers)
{
    // These inputs are used only by the third case, to check that a caller's paint and pattern
    // reach every line unchanged.
    auto pattern = solidBitmap(8, 8, kRed);
    auto ownPaint = paint(0x00FF00FF, MapRenderTheme::RenderDefs::Style::STROKE, 2);
    // expectedKind is the kind the manager stamps on each waypoint: 0 for an ordinary track, 1 for
    // a route.
    struct Case {
        const char* name;
        bool isRoute;
        std::shared_ptr<AGGPaint> paint;
        std::shared_ptr<AGGBitmap> pattern;
        std::shared_ptr<AGGPaint> expectedPaint;
        int expectedKind;
    };
    // With no paint given, the lines take the manager's default track paint or its route paint,
    // depending on isRoute alone.
    const Case cases[] = {
        { "track", false, nullptr, nullptr, tracks->defaultTrackPaint, 0 },
        { "route", true, nullptr, nullptr, tracks->routePaint, 1 },
        { "own paint and pattern", false, ownPaint, pattern, ownPaint, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The track has three segments of 2, 3 and 2 points and two waypoints, giving 3 polylines
        // followed by 2 markers, 5 items in all.
        auto track = trackThrough(view,
            { { { 10, 10 }, { 50, 10 } }, { { 10, 60 }, { 50, 60 }, { 90, 60 } },
                { { 10, 110 }, { 50, 110 } } },
            { { 150, 100 }, { 200, 150 } });
        tracks->displayTrack(track, icon, c.paint, c.isRoute, c.pattern);
        auto overlay = overlayOf(track);
        ASSERT_TRUE(overlay);
        // Each newly shown overlay is appended at the end of the list, above everything shown
        // before it.
        EXPECT_EQ(positionOf(overlay), overlayList(view).size() - 1) << "on top of everything shown before";
        ASSERT_EQ(overlay->m_items.size(), 5u);
        for (size_t i = 0; i < 3; ++i) {
            auto line = std::dynamic_pointer_cast<Polyline>(overlay->m_items[i]);
            ASSERT_TRUE(line) << i;
            // Lines carry no payload; only markers point back to their waypoint.
            EXPECT_EQ(line->m_payload, nullptr);
            EXPECT_EQ(line->m_paint, c.expectedPaint);
            EXPECT_EQ(line->m_patternBitmap, c.pattern);
            EXPECT_EQ(chainPoints(line).size(), track->segments[i]->points.size());
        }
        // lastPolyline is the line of the final segment, here item 2.
        EXPECT_EQ(tracks->lastPolyline, overlay->m_items[2]);
        for (size_t j = 0; j < 2; ++j) {
            auto marker = std::dynamic_pointer_cast<Marker>(overlay->m_items[3 + j]);
            ASSERT_TRUE(marker) << j;
            EXPECT_EQ(marker->m_payload, track->waypoints[j]);
            EXPECT_EQ(marker->m_bitmap, icon);
            // Markers stand on their point by the middle of their lower edge, not by their centre.
            EXPECT_TRUE(marker->m_bottomAnchor);
            EXPECT_FALSE(marker->m_centerAnchor);
            EXPECT_EQ(track->waypoints[j]->kind, c.expectedKind);
        }
        // currentRoute is set only when the track is shown as a route.
        EXPECT_EQ(tracks->currentRoute == track, c.isRoute);
    }
}

TEST_F(TrackDisplayTest, AShownTrackIsDrawnWithItsMarkersStandingOnTheWaypoints)
{
    auto track = trackThrough(view, { { { 20, 200 }, { 380, 200 } } }, { { 100, 100 } });
    tracks->displayTrack(track, icon, nullptr, false, nullptr);
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    // The line runs along y = 200; at 4 pixels wide it covers about y 198 to 202, so y = 205 is
    // outside it.
    EXPECT_EQ(pixelAt(*picture, 200, 200), kMagenta);
    EXPECT_EQ(pixelAt(*picture, 200, 205).a, 0) << "4 pixels wide";
    // The icon's lower edge's middle lies on the waypoint.
    const MapCore::Point at
        = viewPixel(view, MapCore::GeoPoint(track->waypoints[0]->latitude, track->waypoints[0]->longitude));
    const int x = int(at.x), y = int(at.y);
    // With a 9 by 14 icon anchored bottom-centre, the icon spans x - 4 to x + 4 and y - 14 to y.
    // So (x + 3, y - 3) and (x - 3, y - 12) fall inside, while y + 2 lies below, y - 17 above, and
    // x + 7 to the right of it.
    EXPECT_EQ(pixelAt(*picture, x + 3, y - 3), kIconColour);
    EXPECT_EQ(pixelAt(*picture, x - 3, y - 12), kIconColour);
    EXPECT_EQ(pixelAt(*picture, x, y + 2).a, 0);
    EXPECT_EQ(pixelAt(*picture, x, y - 17).a, 0);
    EXPECT_EQ(pixelAt(*picture, x + 7, y - 7).a, 0);
}

// Without an edited track a route goes on top of the list; while a track is edited, the route goes
// directly below the edited overlay instead.
TEST_F(TrackDisplayTest, ARouteLiesOnTopOrRightBelowTheEditedTrack)
{
    auto first = trackThrough(view, { { { 20, 20 }, { 380, 20 } } });
    tracks->displayTrack(first, icon, nullptr, false, nullptr);
    auto route = trackThrough(view, { { { 200, 10 }, { 200, 290 } } });
    tracks->displayTrack(route, icon, nullptr, true, nullptr);
    EXPECT_EQ(positionOf(overlayOf(route)), positionOf(overlayOf(first)) + 1);
    EXPECT_EQ(positionOf(overlayOf(route)), overlayList(view).size() - 1);

    // While a track is edited, a new route goes right below its overlay, so the edited line
    // is drawn over the route where they cross.
    ASSERT_TRUE(tracks->removeCurrentRoute());
    tracks->startTrackEditingMode(icon, trackThrough(view, { { { 10, 150 }, { 390, 150 } } }));
    auto later = trackThrough(view, { { { 300, 30 }, { 300, 280 } } });
    tracks->displayTrack(later, icon, nullptr, false, nullptr);
    // A null track passed to startTrackEditingMode would start a new one; here the horizontal line
    // at y = 150 becomes the edited track.
    tracks->displayTrack(route, icon, nullptr, true, nullptr);
    EXPECT_EQ(positionOf(overlayOf(route)) + 1, positionOf(tracks->editedOverlay));
    EXPECT_GT(positionOf(overlayOf(later)), positionOf(tracks->editedOverlay))
        << "an ordinary track goes on top of all, the edited one included";
    EXPECT_EQ(positionOf(overlayOf(later)), overlayList(view).size() - 1);
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    // The edited line at y = 150 crosses the route at x = 200 and the later track at x = 300. The
    // colour at each crossing shows which overlay lies higher; (200, 100) lies on the route alone.
    EXPECT_EQ(pixelAt(*picture, 200, 150), kBlue) << "the edited line over the route";
    EXPECT_EQ(pixelAt(*picture, 200, 100), kRed);
    EXPECT_EQ(pixelAt(*picture, 300, 150), kMagenta) << "the later track over the edited line";
}

TEST_F(TrackDisplayTest, RemovingATrackTakesItOffTheMapAndLetsItBeShownAgain)
{
    auto track = trackThrough(view, { { { 20, 100 }, { 380, 100 } } });
    const auto before = overlayList(view);
    // Removing a track that is not shown, or a null one, returns false and leaves the list
    // untouched.
    EXPECT_FALSE(tracks->removeTrack(track));
    EXPECT_FALSE(tracks->removeTrack(nullptr));
    EXPECT_EQ(overlayList(view), before);

    tracks->displayTrack(track, icon, nullptr, false, nullptr);
    // After a show and a remove, the list equals its earlier contents exactly, not merely in
    // length.
    EXPECT_TRUE(tracks->removeTrack(track));
    EXPECT_EQ(overlayList(view), before);
    EXPECT_TRUE(tracks->shownTracks.empty());
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(isBlank(*picture));

    // Removal also drops the shownTracks entry, so the same object can be shown again.
    tracks->displayTrack(track, icon, nullptr, false, nullptr);
    picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, 200, 100), kMagenta);

    // The current route goes once; after it neither it nor its line is remembered.
    auto route = trackThrough(view, { { { 200, 10 }, { 200, 290 } } });
    // Removing the current route clears currentRoute, lastPolyline and its shownTracks entry; a
    // second call finds no route and returns false.
    tracks->displayTrack(route, icon, nullptr, true, nullptr);
    EXPECT_TRUE(tracks->removeCurrentRoute());
    EXPECT_FALSE(tracks->removeCurrentRoute());
    EXPECT_EQ(tracks->currentRoute, nullptr);
    EXPECT_EQ(tracks->lastPolyline, nullptr);
    EXPECT_EQ(tracks->shownTracks.count(route), 0u);
    picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    // (200, 50) lies on the removed route's vertical line and off the track at y = 100.
    EXPECT_EQ(pixelAt(*picture, 200, 50).a, 0);
}

TEST_F(TrackDisplayTest, ARoutePatternReplacesThePlainLine)
{
    auto route = trackThrough(view, { { { 20, 100 }, { 380, 100 } } });
    tracks->displayTrack(route, icon, nullptr, true, nullptr);
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    // The plain route colour is asserted first, so the later colour can only come from the
    // pattern.
    ASSERT_EQ(pixelAt(*picture, 200, 100), kRed);

    // Setting the pattern changes an already shown route without showing it again; the next
    // picture draws the line with the pattern bitmap's colour.
    tracks->setRoutePattern(solidBitmap(16, 8, kIconColour));
    picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, 200, 100), kIconColour);
}

TEST_F(TrackDisplayTest, EditingANewTrackStartsWithOneStampedSegmentAndAnEmptyLineOnTop)
{
    // The track time and segment start time are in seconds, bracketed by clock readings taken
    // before and after the call.
    const int64_t before = TimeUtilities().getTimeInMS() / 1000;
    view.startTrackEditingMode(icon);
    const int64_t after = TimeUtilities().getTimeInMS() / 1000;
    ASSERT_TRUE(tracks->editedTrack);
    EXPECT_GE(tracks->editedTrack->time, before);
    EXPECT_LE(tracks->editedTrack->time, after);
    ASSERT_EQ(tracks->editedTrack->segments.size(), 1u);
    EXPECT_GE(tracks->editedTrack->segments[0]->startTime, before);
    EXPECT_LE(tracks->editedTrack->segments[0]->startTime, after);
    ASSERT_TRUE(tracks->editedOverlay);
    // A new edited track gets one overlay on top, holding one empty polyline in the edited-track
    // paint.
    EXPECT_EQ(positionOf(tracks->editedOverlay), overlayList(view).size() - 1);
    ASSERT_EQ(tracks->editedOverlay->m_items.size(), 1u);
    auto line = std::dynamic_pointer_cast<Polyline>(tracks->editedOverlay->m_items[0]);
    ASSERT_TRUE(line);
    EXPECT_TRUE(chainPoints(line).empty());
    EXPECT_EQ(line->m_paint, tracks->editedTrackPaint);
    EXPECT_EQ(tracks->editedWaypointIcon, icon);

    const size_t shown = overlayList(view).size();
    // Stopping removes that overlay and clears both the edited track and its overlay.
    view.stopTrackEditingMode();
    EXPECT_EQ(tracks->editedTrack, nullptr);
    EXPECT_EQ(tracks->editedOverlay, nullptr);
    EXPECT_EQ(overlayList(view).size(), shown - 1);
}

TEST_F(TrackDisplayTest, EditingAGivenTrackDrawsItsSegmentsAndWaypoints)
{
    auto track
        = trackThrough(view, { { { 20, 50 }, { 380, 50 } }, { { 20, 250 }, { 200, 250 }, { 380, 250 } } },
            { { 100, 100 }, { 200, 150 }, { 300, 200 } });
    tracks->startTrackEditingMode(icon, track);
    EXPECT_EQ(tracks->editedTrack, track);
    // The edited overlay lists segment lines first (2 and 3 points), then the three waypoint
    // markers.
    ASSERT_EQ(tracks->editedOverlay->m_items.size(), 5u);
    EXPECT_EQ(chainPoints(tracks->editedOverlay->m_items[0]).size(), 2u);
    EXPECT_EQ(chainPoints(tracks->editedOverlay->m_items[1]).size(), 3u);
    for (size_t j = 0; j < 3; ++j)
        EXPECT_EQ(tracks->editedOverlay->m_items[2 + j]->m_payload, track->waypoints[j]) << j;
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, 200, 50), kBlue);
    EXPECT_EQ(pixelAt(*picture, 100, 250), kBlue);

    // Waypoints only: a removed waypoint loses its marker, the lines stay as they are.
    const auto lines = std::vector<std::shared_ptr<OverlayItem>>(
        tracks->editedOverlay->m_items.begin(), tracks->editedOverlay->m_items.begin() + 2);
    track->waypoints.erase(track->waypoints.begin() + 1);
    // The first flag rebuilds lines and the second rebuilds markers. With markers only, the 2
    // lines keep their objects and the remaining 2 waypoints get 2 markers, 4 items in all.
    tracks->requestEditedTrackRedraw(false, true);
    ASSERT_EQ(tracks->editedOverlay->m_items.size(), 4u);
    EXPECT_EQ(tracks->editedOverlay->m_items[0], lines[0]);
    EXPECT_EQ(tracks->editedOverlay->m_items[1], lines[1]);
    EXPECT_EQ(tracks->editedOverlay->m_items[3]->m_payload, track->waypoints[1]);

    // Lines only: new lines from the track's points, the markers stay.
    const auto marker = tracks->editedOverlay->m_items[2];
    // The track is changed before the redraw because lines are rebuilt from the track's current
    // points: segment 1 goes from 3 points to 2.
    track->segments[1]->points.pop_back();
    tracks->requestEditedTrackRedraw(true, false);
    EXPECT_NE(tracks->editedOverlay->m_items[1], lines[1]);
    EXPECT_EQ(chainPoints(tracks->editedOverlay->m_items[1]).size(), 2u);
    EXPECT_EQ(tracks->editedOverlay->m_items[2], marker);
}

// Stopping when nothing is edited must not even request a redraw, so the next picture is pixel for
// pixel the same.
TEST_F(TrackDisplayTest, StoppingOutsideEditingModeChangesNothing)
{
    tracks->displayTrack(
        trackThrough(view, { { { 20, 100 }, { 380, 100 } } }), icon, nullptr, false, nullptr);
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    const auto before = overlayList(view);
    view.stopTrackEditingMode();
    EXPECT_EQ(overlayList(view), before);
    EXPECT_FALSE(view.getOverlayController()->isRedrawRequested());
    auto after = overlayPicture(view);
    ASSERT_TRUE(after);
    EXPECT_TRUE(samePixels(*picture, *after));
}

TEST_F(TrackDisplayTest, SinglePointRedrawsChangeOnlyTheirOwnLine)
{
    // The line holds 3 points at y = 100, and item 1 is the waypoint's marker.
    auto track = trackThrough(view, { { { 20, 100 }, { 200, 100 }, { 380, 100 } } }, { { 50, 50 } });
    tracks->startTrackEditingMode(icon, track);
    const auto items = tracks->editedOverlay->m_items;
    ASSERT_EQ(items.size(), 2u);
    auto line = std::dynamic_pointer_cast<Polyline>(items[0]);
    ASSERT_TRUE(line);
    // A first picture is drawn so the chain's recompute flag starts out spent.
    ASSERT_TRUE(overlayPicture(view));
    // The added point is at (380, 250); third is the segment's last point, at (380, 100).
    const MapCore::GeoPoint added = geoPoints(view, { { 380, 250 } })[0];
    const MapCore::GeoPoint third(
        track->segments[0]->points[2]->latitude, track->segments[0]->points[2]->longitude);
    OverlayController& controller = *view.getOverlayController();

    // Each case gives the chain's expected point count and whether the change raised the recompute
    // flag.
    struct Case {
        const char* name;
        std::function<void()> change;
        size_t points;
        bool recompute;
    };
    // The cases run in order on one line, so counts carry over: the append gives 3 + 1 = 4. Index
    // 1 (a marker), index -1 and segment 1 leave 4 points, as do delete indices 5 and -1. Deleting
    // point 1 finally gives 3.
    const Case cases[] = {
        { "append to segment 0", [&] { tracks->requestEditedTrackRedrawLastTrackPointOnly(added, 0); }, 4,
            true },
        { "append to a marker's position",
            [&] { tracks->requestEditedTrackRedrawLastTrackPointOnly(added, 1); }, 4, false },
        { "append at -1", [&] { tracks->requestEditedTrackRedrawLastTrackPointOnly(added, -1); }, 4, false },
        { "delete point 5", [&] { tracks->requestEditedTrackRedrawDeleteTrackPointOnly(5, 0); }, 4, true },
        { "delete point -1", [&] { tracks->requestEditedTrackRedrawDeleteTrackPointOnly(-1, 0); }, 4, true },
        { "delete in segment 1 of 1", [&] { tracks->requestEditedTrackRedrawDeleteTrackPointOnly(0, 1); }, 4,
            false },
        { "delete point 1", [&] { tracks->requestEditedTrackRedrawDeleteTrackPointOnly(1, 0); }, 3, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawing a picture first spends the previous case's flag, so each case starts from a
        // clear flag.
        ASSERT_TRUE(overlayPicture(view)) << "the last change is drawn, the recompute flag spent";
        // The overlay thread waits while the flag is looked at, so that it cannot spend it.
        controller.pause();
        controller.awaitPausing();
        c.change();
        EXPECT_EQ(line->m_chain->m_recompute.load(), c.recompute);
        EXPECT_EQ(chainPoints(line).size(), c.points);
        EXPECT_EQ(tracks->editedOverlay->m_items, items) << "nothing rebuilt";
        // The overlay thread is released so it can draw again before the next case asks for a
        // picture.
        controller.proceed();
    }
    // Point 1 (200, 100) went, the added one stays: the line runs from (20, 100) to
    // (380, 100) and down to (380, 250).
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    // The added leg runs from (380, 100) down to (380, 250) and so passes (380, 200).
    EXPECT_EQ(pixelAt(*picture, 380, 200), kBlue);
    const auto points = chainPoints(line);
    // After the deletion the chain is (20, 100), the old third point, then the added point.
    EXPECT_EQ(points[1], third);
    EXPECT_EQ(points[2], added);
}

TEST_F(TrackDisplayTest, WaypointMarkersFollowTheEditedWaypoints)
{
    auto track = trackThrough(view, { { { 20, 100 }, { 380, 100 } } });
    tracks->startTrackEditingMode(icon, track);
    // The waypoint is added to the track before it is added for drawing, and its marker is
    // appended after the line.
    auto added = waypoint(geoPoints(view, { { 100, 200 } })[0]);
    track->waypoints.push_back(added);
    tracks->editedTrackAddWaypointForDrawing(added, true);
    ASSERT_EQ(tracks->editedOverlay->m_items.size(), 2u);
    auto marker = std::dynamic_pointer_cast<Marker>(tracks->editedOverlay->m_items[1]);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->m_payload, added);
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    // The icon's lower edge sits at y = 200, so y = 195 lies inside it.
    EXPECT_EQ(pixelAt(*picture, 100, 195), kIconColour);

    const MapCore::GeoPoint moved = geoPoints(view, { { 300, 250 } })[0];
    added->latitude = moved.latitude;
    added->longitude = moved.longitude;
    // The redraw reads the waypoint's new coordinates, so the marker moves there and its old spot
    // is left empty.
    tracks->requestEditedTrackWaypointRedraw(added.get());
    picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, 300, 245), kIconColour);
    EXPECT_EQ(pixelAt(*picture, 100, 195).a, 0);

    // A waypoint that is not the edited track's moves nothing; a NaN latitude becomes 0.
    auto stranger = waypoint(moved);
    stranger->latitude = 10;
    tracks->requestEditedTrackWaypointRedraw(stranger.get());
    added->latitude = std::numeric_limits<double>::quiet_NaN();
    tracks->requestEditedTrackWaypointRedraw(added.get());
    // The marker's position is read under its own mutex.
    CoreMutexLocker locker(marker->m_mutex);
    EXPECT_EQ(marker->m_latitude, 0.0);
    EXPECT_EQ(marker->m_longitude, moved.longitude);
}

// A NaN latitude is also replaced by 0 when a track is first shown, while the longitude is kept.
TEST_F(TrackDisplayTest, AWaypointAtLatitudeNaNGetsItsMarkerAtLatitudeZero)
{
    auto track = trackThrough(view, { { { 20, 100 }, { 380, 100 } } }, { { 100, 200 } });
    track->waypoints[0]->latitude = std::numeric_limits<double>::quiet_NaN();
    tracks->displayTrack(track, icon, nullptr, false, nullptr);
    auto marker = std::dynamic_pointer_cast<Marker>(overlayOf(track)->m_items[1]);
    ASSERT_TRUE(marker);
    CoreMutexLocker locker(marker->m_mutex);
    EXPECT_EQ(marker->m_latitude, 0.0);
    EXPECT_EQ(marker->m_longitude, track->waypoints[0]->longitude);
}

// Without edited-track mode, each editing call returns without building an overlay or an edited
// track.
TEST_F(TrackDisplayTest, EditingOperationsOutsideEditingModeDoNothing)
{
    auto track = trackThrough(view, { { { 20, 100 }, { 380, 100 } } }, { { 100, 200 } });
    const auto before = overlayList(view);
    tracks->requestEditedTrackRedraw(true, true);
    tracks->requestEditedTrackRedrawLastTrackPointOnly(kVaduz, 0);
    tracks->requestEditedTrackRedrawDeleteTrackPointOnly(0, 0);
    tracks->editedTrackAddWaypointForDrawing(track->waypoints[0], true);
    tracks->requestEditedTrackWaypointRedraw(track->waypoints[0].get());
    EXPECT_EQ(overlayList(view), before);
    EXPECT_EQ(tracks->editedTrack, nullptr);
    EXPECT_EQ(tracks->editedOverlay, nullptr);
}

TEST_F(TrackDisplayTest, ColourAndWidthFollowTheScaleFactor)
{
    // Lines are as many times wider as the scale factor says, and lie where the view's
    // projection, at the whole-pixel tile size, puts their points.
    view.destroy();
    // A fractional factor such as 1.1 checks that lines still land on the whole-pixel positions
    // the projection gives.
    for (const float scale : { 2.0f, 1.1f }) {
        SCOPED_TRACE(scale);
        MapCore::MapSettings::setScaleFactor(scale);
        TestMapView scaled { 400, 300 };
        ASSERT_TRUE(scaled.openWithoutMap(kVaduz, 14));
        auto manager = scaled.getTrackManager();
        // All three paints start at 4 times the factor.
        EXPECT_FLOAT_EQ(manager->editedTrackPaint->getStrokeWidth(), 4 * scale);
        EXPECT_FLOAT_EQ(manager->defaultTrackPaint->getStrokeWidth(), 4 * scale);
        EXPECT_FLOAT_EQ(manager->routePaint->getStrokeWidth(), 4 * scale);

        // The track update sets the edited-track paint, not the default track paint, and the route
        // update sets the route paint. At factor 2 the widths become 6 and 10, while the default
        // stays at 8.
        manager->updateDefaultTrackColorAndWidth(0, 128, 0, 255, 3);
        manager->updateDefaultRouteColorAndWidth(0, 0, 0, 255, 5);
        EXPECT_FLOAT_EQ(manager->editedTrackPaint->getStrokeWidth(), 3 * scale);
        EXPECT_FLOAT_EQ(manager->routePaint->getStrokeWidth(), 5 * scale);
        EXPECT_FLOAT_EQ(manager->defaultTrackPaint->getStrokeWidth(), 4 * scale);

        manager->startTrackEditingMode(icon, trackThrough(scaled, { { { 20, 100 }, { 380, 100 } } }));
        auto picture = overlayPicture(scaled);
        ASSERT_TRUE(picture);
        const MapTrack::TrackPoint& first = *manager->editedTrack->segments[0]->points[0];
        EXPECT_EQ(viewPixel(scaled, MapCore::GeoPoint(first.latitude, first.longitude)).y, 100);
        // The edited line takes the colour just set.
        EXPECT_EQ(pixelAt(*picture, 200, 100), (Rgba { 0, 128, 0, 255 }));
        // The coverage of a column across the line adds up to its width.
        int coverage = 0;
        // Summing alpha down one column over y 90 to 111 and dividing by 255 gives the drawn
        // width: 6 at factor 2, 3.3 at factor 1.1.
        for (int y = 90; y < 112; ++y)
            coverage += pixelAt(*picture, 200, y).a;
        EXPECT_NEAR(coverage / 255.0, 3 * scale, 0.1);
    }
}

TEST_F(TrackDisplayTest, ATrackShownBeforeAMapIsOpenedIsDrawnOnceOneIs)
{
    TestMapView fresh { 400, 300 };
    auto manager = fresh.getTrackManager();
    // The view hands out one manager for all calls.
    EXPECT_EQ(manager, fresh.getTrackManager()) << "one manager per view";
    // The fixture's view shows the same place at the same size as fresh will.
    auto track = trackThrough(view, { { { 20, 100 }, { 380, 100 } } });
    const size_t before = fresh.getOverlays().size();
    manager->displayTrack(track, icon, nullptr, false, nullptr);
    // A null track starts a new, empty edited track; its overlay goes last, after the shown
    // track's.
    manager->startTrackEditingMode(icon, nullptr);
    ASSERT_EQ(fresh.getOverlays().size(), before + 2);
    EXPECT_EQ(fresh.getOverlays().back(), manager->editedOverlay);

    ASSERT_TRUE(fresh.openWithoutMap(kVaduz, 14));
    // The next redraw of the opened view, as any pan or zoom makes, draws the overlays that
    // were listed before it opened.
    fresh.redraw();
    auto picture = overlayPicture(fresh);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, 200, 100), kMagenta);
}

// A manager without a view shows no tracks, yet still builds the edited track and its overlay.
TEST(TrackManagerWithoutViewTest, BuildsTheEditedTrackAndShowsNothing)
{
    TrackManager manager(nullptr);
    auto track = std::make_shared<GpsTrack>();
    manager.displayTrack(track, nullptr, nullptr, true, nullptr);
    EXPECT_TRUE(manager.shownTracks.empty());
    EXPECT_EQ(manager.currentRoute, nullptr);
    EXPECT_FALSE(manager.removeTrack(track));
    EXPECT_FALSE(manager.removeCurrentRoute());

    manager.startTrackEditingMode(nullptr, track);
    EXPECT_EQ(manager.editedTrack, track);
    ASSERT_TRUE(manager.editedOverlay);
    // Starting to edit a track with no segments gives it one.
    EXPECT_EQ(track->segments.size(), 1u);
    auto added = TrackDisplayTesting::waypoint(MapCore::GeoPoint(47, 9));
    track->waypoints.push_back(added);
    manager.editedTrackAddWaypointForDrawing(added, true);
    EXPECT_EQ(manager.editedOverlay->m_items.size(), 2u);
    // Without a view the appended point is not added to the line's chain.
    manager.requestEditedTrackRedrawLastTrackPointOnly(MapCore::GeoPoint(47, 9), 0);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<Polyline>(manager.editedOverlay->m_items[0])->m_chain->m_points.empty());
    manager.stopTrackEditingMode();
    // Stopping without a view leaves the edited track in place.
    EXPECT_EQ(manager.editedTrack, track) << "without a view the edited track stays";
}
