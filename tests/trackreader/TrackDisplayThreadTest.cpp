// The track display changing what the overlay thread draws while it draws: tracks shown and
// removed, the edited track growing and shrinking point by point, waypoints moving and the
// line colour changing, every change followed by a redraw request. Run under the thread
// checker too.

#include "TrackDisplayFixtures.h"

#include "mapview/Polyline.h"

#include <cmath>

using namespace MapGenerator;
using namespace OverlayTesting;
using namespace TrackDisplayTesting;

TEST(TrackDisplayThreadTest, ChangesWhileTheOverlayThreadDrawsEndInTheLastState)
{
    MapCore::MapSettings::setScaleFactor(1.0f);
    TestMapView view { 300, 200 };
    ASSERT_TRUE(view.openWithoutMap(MapCore::GeoPoint(47.14, 9.52), 14));
    auto tracks = view.getTrackManager();
    auto icon = solidBitmap(6, 6, Rgba { 0, 160, 0, 255 });

    auto edited = trackThrough(view, { { { 10, 100 }, { 150, 100 } } }, { { 50, 50 } });
    tracks->startTrackEditingMode(icon, edited);
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> shown;
    for (int i = 0; i < 8; ++i)
        shown.push_back(
            trackThrough(view, { { { 10, 10 + 20.0 * i }, { 290, 10 + 20.0 * i } } }, { { 280, 180 } }));

    const std::vector<MapCore::GeoPoint> zigzag
        = geoPoints(view, { { 160, 120 }, { 170, 180 }, { 180, 120 }, { 190, 180 }, { 200, 120 } });
    MapTrack::TrackSegment& segment = *edited->segments[0];
    for (int round = 0; round < 60; ++round) {
        const auto& track = shown[size_t(round) % shown.size()];
        tracks->displayTrack(track, icon, nullptr, round % 3 == 0, nullptr);
        // As the editor does: the track first, then its drawn line.
        const MapCore::GeoPoint& added = zigzag[size_t(round) % zigzag.size()];
        segment.addTrackPoint(trackPoint(added));
        tracks->requestEditedTrackRedrawLastTrackPointOnly(added, 0);
        if (round % 4 == 3) {
            segment.points.erase(segment.points.begin() + 2);
            tracks->requestEditedTrackRedrawDeleteTrackPointOnly(2, 0);
        }
        edited->waypoints[0]->latitude += 0.0001;
        tracks->requestEditedTrackWaypointRedraw(edited->waypoints[0].get());
        tracks->updateDefaultTrackColorAndWidth(0, 0, 255 - round, 255, 2.0f + float(round % 3));
        if (round % 10 == 9)
            tracks->requestEditedTrackRedraw(true, true);
        if (round % 2 == 1)
            tracks->removeTrack(track);
        tracks->removeCurrentRoute();
    }
    tracks->updateDefaultTrackColorAndWidth(0, 0, 255, 255, 4);
    for (const auto& track : shown)
        tracks->removeTrack(track);

    // The last state is what is drawn: only the edited line, from (10, 100) to (150, 100) and
    // on through the points added since.
    auto picture = overlayPicture(view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, 80, 100), (Rgba { 0, 0, 255, 255 }));
    EXPECT_EQ(pixelAt(*picture, 80, 30).a, 0) << "every shown track was removed";
    auto line = std::dynamic_pointer_cast<Polyline>(tracks->editedOverlay->m_items[0]);
    ASSERT_TRUE(line);
    MapCore::CoreMutexLocker locker(line->m_chain->m_mutex);
    EXPECT_EQ(line->m_chain->m_points.size(), 2u + 60u - 15u);
}
