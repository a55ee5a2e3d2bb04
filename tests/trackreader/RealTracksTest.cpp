#include "TrackFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace MapTrack;
using TrackFixtures::allPoints;
using TrackFixtures::haversineKm;

namespace {

std::shared_ptr<GpsTrack> openTestFile(const std::string& name)
{
    return TrackManager::openFile(TestSupport::testDataPath("tracks/" + name));
}

} // namespace

TEST(RealTracksTest, MalbunDriveGpx)
{
    TESSALINE_REQUIRE_TESTDATA();
    const auto track = openTestFile("malbun-drive.gpx");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name, "Vaduz \xE2\x80\x93 Malbun & back");
    ASSERT_EQ(track->waypoints.size(), 2u);
    EXPECT_EQ(track->waypoints[0]->name,
        "Vaduz St\xC3\xA4"
        "dtle");
    EXPECT_EQ(track->waypoints[0]->altitude, 455);
    EXPECT_EQ(track->waypoints[0]->time, 1375514940);
    EXPECT_EQ(track->waypoints[1]->name, "Malbun, Hotel & Caf\xC3\xA9");
    EXPECT_EQ(track->waypoints[1]->description, "A <b>break</b>");

    // The route comes first as an unnamed segment, then the two track segments.
    ASSERT_EQ(track->segments.size(), 3u);
    EXPECT_EQ(track->segments[0]->name, "");
    EXPECT_EQ(track->segments[0]->points.size(), 5u);
    EXPECT_EQ(track->segments[1]->name, "Segment 1");
    EXPECT_EQ(track->segments[2]->name, "Segment 2");
    const size_t drivePoints = track->segments[1]->points.size() + track->segments[2]->points.size();
    EXPECT_EQ(drivePoints, 309u);
    const TrackPoint& first = *track->segments[1]->points.front();
    EXPECT_EQ(first.latitude, 47.11518);
    EXPECT_EQ(first.longitude, 9.544754);
    EXPECT_EQ(first.altitude, 460.0f);
    EXPECT_EQ(first.time, 1375515000);
    const TrackPoint& last = *track->segments[2]->points.back();
    EXPECT_EQ(last.latitude, 47.10692);
    EXPECT_EQ(last.longitude, 9.602314);
    EXPECT_EQ(last.altitude, 725.9f);
    EXPECT_EQ(last.time, 1375517121);

    // The statistics of each drive segment against a computation written out here.
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        TrackSegment& segment = *track->segments[s];
        segment.calculateTrackMetrics(true, true);
        double distance = 0;
        double ascent = 0;
        double descent = 0;
        long long total = 0;
        long long moving = 0;
        const auto& points = segment.points;
        for (size_t i = 1; i < points.size(); ++i) {
            const TrackPoint& a = *points[i - 1];
            const TrackPoint& b = *points[i];
            const double step = haversineKm(a.latitude, a.longitude, b.latitude, b.longitude);
            distance += step;
            const double rise = double(b.altitude) - double(a.altitude);
            (rise > 0 ? ascent : descent) += std::fabs(rise);
            const long long dt = std::llabs(b.time - a.time);
            total += dt;
            if (dt > 0 && step > 0)
                moving += dt;
        }
        EXPECT_GT(distance, 1.0);
        EXPECT_NEAR(segment.distance, distance, distance * 0.005);
        EXPECT_NEAR(segment.ascent, ascent, 0.5);
        EXPECT_NEAR(segment.descent, descent, 0.5);
        EXPECT_EQ(segment.totalDuration, total);
        EXPECT_EQ(segment.movingDuration, moving);
        EXPECT_EQ(segment.startTime, points.front()->time);
        EXPECT_NEAR(segment.avgSpeed, segment.distance / (total / 3600.0), 1e-3);
        EXPECT_EQ(points.back()->distance, segment.distance);
    }
    // The break between the segments is no part of either.
    EXPECT_GE(track->segments[2]->points.front()->time - track->segments[1]->points.back()->time, 25 * 60);
}

// Saved after its statistics were computed, the drive's speeds read as metres per second:
// a car in the village at 3 m/s, not 11.
TEST(RealTracksTest, MalbunDriveSavedWithItsSpeedsInMetresPerSecond)
{
    TESSALINE_REQUIRE_TESTDATA();
    const auto track = openTestFile("malbun-drive.gpx");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->segments.size(), 3u);
    for (const auto& segment : track->segments)
        segment->calculateTrackMetrics(true, true);
    TestSupport::TempDir dir;
    const std::string path = dir.file("saved.gpx");
    ASSERT_TRUE(TrackManager::exportTrackToFile(path, track.get()));
    // The route has no times and so no speeds; every step of the drive has one.
    const size_t driveSteps = track->segments[1]->points.size() - 1 + track->segments[2]->points.size() - 1;
    EXPECT_EQ(TrackFixtures::expectSpeedsInMetresPerSecond(TestSupport::readFile(path)), driveSteps);
}

// The converter's KML holds the two drive segments as two lines of one "Path", a
// placemark per point beside them, and the route last as a line without altitudes: read
// as the GPX's three lines, point for point.
TEST(RealTracksTest, MalbunDriveKmlAndKmzGiveTheSameLines)
{
    TESSALINE_REQUIRE_TESTDATA();
    const auto gpx = openTestFile("malbun-drive.gpx");
    const auto kml = openTestFile("malbun-drive.kml");
    const auto kmz = openTestFile("malbun-drive.kmz");
    ASSERT_NE(gpx, nullptr);
    ASSERT_NE(kml, nullptr);
    ASSERT_NE(kmz, nullptr);
    // The converter's first Folder holds the waypoints; the track is named by the Folder of
    // its lines, inside the Folder of all tracks.
    EXPECT_EQ(kml->name, "Vaduz \u2013 Malbun & back");
    EXPECT_EQ(kmz->name, "Vaduz \u2013 Malbun & back");
    ASSERT_EQ(gpx->segments.size(), 3u);

    // The GPX gives the route first, the KML last.
    const std::vector<std::shared_ptr<TrackSegment>> lines { gpx->segments[1], gpx->segments[2],
        gpx->segments[0] };
    for (const auto& track : { kml, kmz }) {
        SCOPED_TRACE(track->name);
        ASSERT_EQ(track->segments.size(), lines.size());
        for (size_t s = 0; s < lines.size(); ++s) {
            SCOPED_TRACE(s);
            const TrackSegment& segment = *track->segments[s];
            EXPECT_EQ(segment.name, "Path");
            ASSERT_EQ(segment.points.size(), lines[s]->points.size());
            for (size_t i = 0; i < segment.points.size(); ++i) {
                EXPECT_NEAR(segment.points[i]->latitude, lines[s]->points[i]->latitude, 1e-6) << i;
                EXPECT_NEAR(segment.points[i]->longitude, lines[s]->points[i]->longitude, 1e-6) << i;
                EXPECT_TRUE(TrackFixtures::sameElevation(
                    segment.points[i]->altitude, lines[s]->points[i]->altitude, 0.01f))
                    << i << ": " << segment.points[i]->altitude << " " << lines[s]->points[i]->altitude;
            }
        }
    }
}

TEST(RealTracksTest, LinesAsKmlAndGpx)
{
    TESSALINE_REQUIRE_TESTDATA();
    const auto kml = openTestFile("lines.kml");
    const auto gpx = openTestFile("lines.gpx");
    // One line each.
    ASSERT_NE(kml, nullptr);
    ASSERT_NE(gpx, nullptr);
    EXPECT_EQ(kml->segments.size(), 1397u);
    EXPECT_EQ(gpx->segments.size(), 1397u);
    const auto kmlPoints = allPoints(*kml);
    const auto gpxPoints = allPoints(*gpx);
    EXPECT_EQ(kmlPoints.size(), 36522u);
    ASSERT_EQ(gpxPoints.size(), 36522u);
    for (size_t i = 0; i < gpxPoints.size() && i < kmlPoints.size(); ++i) {
        ASSERT_NEAR(kmlPoints[i]->latitude, gpxPoints[i]->latitude, 1e-6) << i;
        ASSERT_NEAR(kmlPoints[i]->longitude, gpxPoints[i]->longitude, 1e-6) << i;
    }
    const auto samplesKml = openTestFile("kmlsamples.kml");
    const auto samplesGpx = openTestFile("kmlsamples.gpx");
    ASSERT_NE(samplesKml, nullptr);
    ASSERT_NE(samplesGpx, nullptr);
    // The six lines; in the GPX the converter made tracks of the polygons' outer rings too.
    EXPECT_EQ(samplesKml->segments.size(), 6u);
    EXPECT_EQ(samplesGpx->segments.size(), 15u);
    EXPECT_EQ(allPoints(*samplesGpx).size(), 172u);
    EXPECT_EQ(samplesGpx->waypoints.size(), 4u);
}

// Points, polygons, styles, folders and time stamps are walked past; every LineString is
// a segment, of the tuples of its coordinates (counted here from the text).
TEST(RealTracksTest, KmlSamplesReadTheirLines)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string text = TestSupport::readFile(TestSupport::testDataPath("tracks/KML_Samples.kml"));
    std::vector<size_t> expected;
    for (size_t at = text.find("<LineString>"); at != std::string::npos;
         at = text.find("<LineString>", at + 1)) {
        const size_t start = text.find("<coordinates>", at) + 13;
        const size_t end = text.find("</coordinates>", start);
        std::istringstream tuples(text.substr(start, end - start));
        size_t count = 0;
        for (std::string tuple; tuples >> tuple;)
            count += std::count(tuple.begin(), tuple.end(), ',') <= 2 ? 1 : 0;
        expected.push_back(count);
    }
    ASSERT_EQ(expected.size(), 6u);

    const auto track = openTestFile("KML_Samples.kml");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name, "Paths") << "the name of the first line's Folder";
    std::vector<size_t> got;
    for (const auto& segment : track->segments)
        got.push_back(segment->points.size());
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(track->waypoints.empty());
}
