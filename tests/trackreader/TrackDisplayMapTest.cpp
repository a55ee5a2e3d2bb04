// The drive from Vaduz to Malbun (tracks/malbun-drive.gpx) over liechtenstein.map at zoom
// 14: its lines along the roads, its two waypoint markers, a picture of it in the build
// folder for a person to look at, and the same drive drawn point by point in editing mode.

#include "TrackDisplayFixtures.h"

#include "mapview/FrameBuffer.h"
#include "mapview/Marker.h"
#include "tests/mapview/ViewFixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace MapGenerator;
using namespace OverlayTesting;
using namespace TrackDisplayTesting;
using MapCore::CoreMutexLocker;
using MapTrack::GpsTrack;
using MapTrack::TrackPoint;

namespace {

const Rgba kMagenta { 255, 0, 255, 255 };
const Rgba kBlue { 0, 0, 255, 255 };
// The sample theme's secondary roads, which the drive takes up to Malbun.
const Rgba kSecondaryRoad { 0xfd, 0xbf, 0x6f, 255 };

bool near(const Rgba& a, const Rgba& b)
{
    return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6 && a.a == b.a;
}

MapCore::GeoPoint geoOf(const TrackPoint& point)
{
    return MapCore::GeoPoint(point.latitude, point.longitude);
}

// An image of the application's embedded resources (the gui library's), decoded as the
// application decodes it; null when it is not there.
std::shared_ptr<AGGBitmap> resourceImage(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = file.readAll();
    return AGGBitmap::getBitmapFromCompressedData(
        reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), "png", nullptr);
}

// How many of the marker's opaque pixels the picture shows in their own colour where the
// marker stands with the middle of its lower edge on the tip, and how many lie in the
// picture; the tip's pixel may be off by one from the projection's.
std::pair<int, int> markerPixelsShown(
    MapRenderTheme::Bitmap& picture, AGGBitmap& marker, const MapCore::Point& tip)
{
    int best = 0, inPicture = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int left = int(tip.x) - marker.getWidth() / 2 + dx,
                      top = int(tip.y) - marker.getHeight() + dy;
            int shown = 0, counted = 0;
            for (int y = 0; y < marker.getHeight(); ++y) {
                for (int x = 0; x < marker.getWidth(); ++x) {
                    const Rgba colour = pixelAt(marker, x, y);
                    const int px = left + x, py = top + y;
                    if (colour.a != 255 || px < 0 || py < 0 || px >= picture.getWidth()
                        || py >= picture.getHeight())
                        continue;
                    ++counted;
                    shown += pixelAt(picture, px, py) == colour ? 1 : 0;
                }
            }
            if (shown > best) {
                best = shown;
                inPicture = counted;
            }
        }
    }
    return { best, inPicture };
}

class TrackDisplayMapTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        if (IsSkipped())
            return;
        drive = MapTrack::TrackManager::openFile(TestSupport::testDataPath("tracks/malbun-drive.gpx"));
        ASSERT_TRUE(drive);
        ASSERT_EQ(drive->segments.size(), 3u) << "the route, then the drive's two segments";
        ASSERT_EQ(drive->waypoints.size(), 2u);
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
        view.getMapViewPosition()->setZoomLevel(14);
        view.getMapViewPosition()->setCenter(middleOf(*drive));
        tracks = view.getTrackManager();
        marker = resourceImage(":/marker_green.png");
        ASSERT_TRUE(marker) << "the application's marker image";
    }

    // The middle of the box around every point and waypoint.
    static MapCore::GeoPoint middleOf(const GpsTrack& track)
    {
        double south = 90, north = -90, west = 180, east = -180;
        auto take = [&](double latitude, double longitude) {
            south = std::min(south, latitude);
            north = std::max(north, latitude);
            west = std::min(west, longitude);
            east = std::max(east, longitude);
        };
        for (const auto& segment : track.segments)
            for (const auto& point : segment->points)
                take(point->latitude, point->longitude);
        for (const auto& waypoint : track.waypoints)
            take(waypoint->latitude, waypoint->longitude);
        return MapCore::GeoPoint((south + north) / 2, (west + east) / 2);
    }

    // The whole picture once the tiles and the overlays are drawn.
    std::shared_ptr<MapRenderTheme::Bitmap> finishedPicture()
    {
        view.redraw();
        if (!view.waitUntilIdle() || !view.waitUntilOverlaysDrawn())
            return nullptr;
        return view.getMapAsImage();
    }

    bool inside(const MapCore::Point& at, int margin)
    {
        return at.x >= margin && at.y >= margin && at.x < view.getWidth() - margin
            && at.y < view.getHeight() - margin;
    }

    std::shared_ptr<GpsTrack> drive;
    std::shared_ptr<AGGBitmap> marker;
    std::shared_ptr<MapTrack::TrackManager> tracks;
    TestMapView view;
};

} // namespace

TEST_F(TrackDisplayMapTest, TheDriveIsDrawnAlongItsRoadsWithItsTwoWaypoints)
{
    auto tilesOnly = finishedPicture();
    ASSERT_TRUE(tilesOnly);
    tracks->displayTrack(drive, marker, nullptr, false, nullptr);
    auto picture = finishedPicture();
    ASSERT_TRUE(picture);
    const std::string folder = TESSALINE_TRACK_PICTURE_DIR;
    QDir().mkpath(QString::fromStdString(folder));
    EXPECT_TRUE(AGGBitmap::saveBitmapToFile(folder + "/malbun-drive.png", picture.get(), "png", 100));

    // Every 20th point of the drive shows the track's colour, except under the markers; and
    // without the track, the map shows the road the drive takes at nearly all of them (a
    // few may lie under a ski run or a label).
    std::vector<MapCore::Point> waypointPixels;
    for (const auto& waypoint : drive->waypoints)
        waypointPixels.push_back(viewPixel(view, MapCore::GeoPoint(waypoint->latitude, waypoint->longitude)));
    auto underAMarker = [&](const MapCore::Point& at) {
        for (const MapCore::Point& tip : waypointPixels)
            if (std::fabs(at.x - tip.x) <= marker->getWidth() / 2 + 2 && at.y <= tip.y + 2
                && at.y >= tip.y - marker->getHeight() - 2)
                return true;
        return false;
    };
    int probed = 0;
    int onRoads = 0;
    for (size_t s = 1; s < 3; ++s) {
        const auto& points = drive->segments[s]->points;
        for (size_t i = 0; i < points.size(); i += 20) {
            const MapCore::Point at = viewPixel(view, geoOf(*points[i]));
            ASSERT_TRUE(inside(at, 3)) << "point " << i << " of segment " << s << " at " << at.toString();
            if (underAMarker(at))
                continue;
            EXPECT_EQ(pixelAt(*picture, int(at.x), int(at.y)), kMagenta) << at.toString();
            if (near(pixelAt(*tilesOnly, int(at.x), int(at.y)), kSecondaryRoad))
                ++onRoads;
            ++probed;
        }
    }
    EXPECT_GE(probed, 12);
    EXPECT_GE(onRoads * 5, probed * 4) << onRoads << " of " << probed << " points on the road";

    // Both markers stand on their waypoints, drawn over the map as they are.
    for (const MapCore::Point& tip : waypointPixels) {
        ASSERT_TRUE(inside(tip, 40)) << tip.toString();
        const auto shown = markerPixelsShown(*picture, *marker, tip);
        EXPECT_GT(shown.second, 500) << tip.toString();
        EXPECT_GE(shown.first * 100, shown.second * 98) << tip.toString();
        // Beside the marker the map shows through.
        EXPECT_EQ(pixelAt(*picture, int(tip.x) + marker->getWidth(), int(tip.y) - 10),
            pixelAt(*tilesOnly, int(tip.x) + marker->getWidth(), int(tip.y) - 10))
            << tip.toString();
    }
}

TEST_F(TrackDisplayMapTest, PointsAddedOneByOneDrawTheSamePictureAsTheWholeTrack)
{
    ASSERT_TRUE(finishedPicture());
    view.startTrackEditingMode(resourceImage(":/marker_red.png"));
    auto& segment = *tracks->editedTrack->segments[0];
    const auto& source = drive->segments[1]->points;
    ASSERT_GE(source.size(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        // As the editor does: the point goes into the track, and only the line's end is
        // drawn again; the overlay thread draws after every point.
        segment.addTrackPoint(std::make_shared<TrackPoint>(*source[i]));
        tracks->requestEditedTrackRedrawLastTrackPointOnly(geoOf(*source[i]), 0);
        ASSERT_TRUE(view.waitUntilOverlaysDrawn()) << i;
    }
    auto pointByPoint = overlayPicture(view);
    ASSERT_TRUE(pointByPoint);
    for (size_t i : { 10, 50, 90 }) {
        const MapCore::Point at = viewPixel(view, geoOf(*source[i]));
        EXPECT_EQ(pixelAt(*pointByPoint, int(at.x), int(at.y)), kBlue) << i;
    }

    tracks->requestEditedTrackRedraw(true, true);
    auto whole = overlayPicture(view);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(samePixels(*pointByPoint, *whole));
}
