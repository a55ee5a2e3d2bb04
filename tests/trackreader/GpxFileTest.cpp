/*
 * Exercises the GPX and KML readers, the writers, and dispatch by file ending. Most tests are
 * tables: each case's text is written into one TempDir through openText, read back, and then
 * checked by a lambda, by the exact passedOver.kinds bits and, where given, by the fileParts bits.
 * Writer tests build a GpsTrack by hand, save it with TrackManager::exportTrackToFile, and either
 * compare the bytes or open the file again. Cases share a file name within a test, so each case
 * overwrites the previous file before it is read. The helpers gpx(), firstOf and the TEN_O_CLOCK
 * constants are shared by every table.
 */
#include "TrackFixtures.h"

#include "core/CoordinatesUtil.h"
#include "trackreader/GPXFileHandler.h"
#include "trackreader/TrackFileUtils.h"
#include "trackreader/TrackXmlReading.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

using namespace MapTrack;
using TrackFixtures::allPoints;
using TrackFixtures::openText;

namespace {

// The header leaves the root open with no closing tag. gpx() appends the body and the close, and
// the case that breaks off inside a trkseg appends to this text directly to get a file that ends
// mid-element.
const char* const GPX_START
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">\n";

// Places the body as direct children of the gpx root, so whatever the body holds stands at the
// file's top level. For example, gpx("<wpt .../>") is a file of one waypoint; a bare trkpt in it
// stands outside any track.
std::string gpx(const std::string& body)
{
    return GPX_START + body + "</gpx>\n";
}

// Two times of a point, and the instant of the first.
const std::string TEN_O_CLOCK = "<time>2024-05-01T10:00:00Z</time>";
// One hour after TEN_O_CLOCK. Checks that expect this value read it as TEN_O_CLOCK_AT + 3600, as
// the waypoint and point of the "one value of each" case do.
const std::string ELEVEN_O_CLOCK = "<time>2024-05-01T11:00:00Z</time>";
// The seconds since 1970 UTC of TEN_O_CLOCK. Expected times are written relative to it; for
// example, 10:00:10Z is TEN_O_CLOCK_AT + 10.
constexpr int64_t TEN_O_CLOCK_AT = 1714557600;

// The first point of a track that holds the number of points given; one of no values when it
// holds none.
const TrackPoint& firstOf(const GpsTrack& track, size_t count)
{
    // A point of no values, in the constructor order these tests use throughout (latitude,
    // longitude, altitude, time, speed, course, then two more fields). It is static so the
    // reference returned for an empty track outlives the call, and a check that reads its fields
    // after a failed count does not dereference an empty vector.
    static const TrackPoint none(0, 0, 0, 0, -1.0f, -1, 0.0f, -1);
    // allPoints flattens every segment's points in order, so a route merged ahead of a track
    // segment puts its first point at index 0.
    const auto points = allPoints(track);
    // The count is checked with EXPECT rather than ASSERT, so a wrong count is reported but the
    // function still returns a point and the check lambda goes on.
    EXPECT_EQ(points.size(), count);
    // The returned reference points into the track's own points, so it stays valid only while the
    // track is alive.
    return points.empty() ? none : *points[0];
}

} // namespace

// Each case is read from a file named Test.gpx. That is why "Test.gpx" appears as the track name
// wherever no trk or rte name is taken.
TEST(GpxFileTest, ReadingTable)
{
    TestSupport::TempDir dir;
    // The fields are: a label for SCOPED_TRACE, the whole file text, and a check run on the read
    // track. The check lambdas use ASSERT internally, which returns from the lambda only, not from
    // the test.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const GpsTrack&)> check;
    };
    const Case cases[] = {
        { "two trk of two trkseg: one track, segments numbered across them",
            gpx("<trk><name>First</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg><trkseg/></trk>"
                "<trk><name>Second</name><trkseg/><trkseg><trkpt lat=\"3\" lon=\"4\"/></trkseg></trk>"),
            [](const GpsTrack& t) {
                // Both trk elements are merged into one GpsTrack. Their two trkseg each, empty
                // ones included, give four segments in file order.
                ASSERT_EQ(t.segments.size(), 4u);
                // Segment names number across the trk boundary, 0 to 3, rather than restarting at
                // 0 for the second track.
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(t.segments[i]->name, "Segment " + std::to_string(i));
                // The track takes the last trk name read, so "Second" replaces "First".
                EXPECT_EQ(t.name, "Second");
                // The fourth segment holds the second trk's only point, the one with latitude 3.
                EXPECT_EQ(t.segments[3]->points[0]->latitude, 3);
            } },
        { "a route, then a track",
            gpx("<rte><name>Plan</name><desc>Via the pass</desc><rtept lat=\"47.1\" "
                "lon=\"9.5\"><ele>900</ele>"
                "<time>2013-08-03T07:30:00Z</time></rtept><rtept lat=\"47.2\" lon=\"9.6\"/><rtept "
                "lat=\"47.3\" lon=\"9.7\"/></rte>"
                "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"),
            [](const GpsTrack& t) {
                // The route becomes a segment of its own ahead of the track's segment, in the
                // order of the file.
                ASSERT_EQ(t.segments.size(), 2u);
                // The route's segment has an empty name. The trk segment after it is "Segment 1",
                // so the numbering counts the route's place even though the route was not given a
                // number name.
                EXPECT_EQ(t.segments[0]->name, "");
                ASSERT_EQ(t.segments[0]->points.size(), 3u);
                // A route point takes its ele like a track point does.
                EXPECT_EQ(t.segments[0]->points[0]->altitude, 900) << "route points take their elevation";
                // 1375515000 is the instant of 2013-08-03T07:30:00Z; the writer test below writes
                // that same value as this text.
                EXPECT_EQ(t.segments[0]->points[0]->time, 1375515000) << "and their time";
                // A route point without ele has NaN as its altitude, and 0 as its time when it has
                // no time element.
                EXPECT_TRUE(std::isnan(t.segments[0]->points[1]->altitude)) << "none given";
                EXPECT_EQ(t.segments[0]->points[1]->time, 0);
                EXPECT_EQ(t.segments[1]->name, "Segment 1");
                // With no trk name, the route's name and desc become the track's.
                EXPECT_EQ(t.name, "Plan");
                EXPECT_EQ(t.description, "Via the pass");
            } },
        { "a bare trkpt, and a full one",
            gpx("<trk><trkseg><trkpt lat=\"-33.5\" lon=\"151.25\"></trkpt>"
                "<trkpt lat=\"48.2\" lon=\"16.37\"><ele>171.5</ele><time>2013-08-03T07:30:02Z</time>"
                "<speed>12</speed><course>90</course></trkpt></trkseg></trk>"),
            [](const GpsTrack& t) {
                ASSERT_EQ(t.segments.size(), 1u);
                ASSERT_EQ(t.segments[0]->points.size(), 2u);
                // A trkpt with only its position keeps the reader's "none" markers: NaN altitude,
                // time 0, speed -1 and course -1.
                const TrackPoint& bare = *t.segments[0]->points[0];
                EXPECT_EQ(bare.latitude, -33.5);
                EXPECT_EQ(bare.longitude, 151.25);
                EXPECT_TRUE(std::isnan(bare.altitude));
                EXPECT_EQ(bare.time, 0);
                EXPECT_EQ(bare.speed, -1);
                EXPECT_EQ(bare.course, -1);
                const TrackPoint& full = *t.segments[0]->points[1];
                // 171.5 is exactly representable as a float, so exact equality holds here.
                EXPECT_EQ(full.altitude, 171.5f);
                EXPECT_EQ(full.time, 1375515002);
                // The reader does not take the speed element, so the -1 of no speed stays.
                EXPECT_EQ(full.speed, -1) << "speed is not read";
                // The course of 90 is read because it is a whole number of degrees; later cases
                // show that a course with a fraction is passed over.
                EXPECT_EQ(full.course, 90) << "a course in whole degrees is read";
                // With neither a trk nor an rte name, the track is named after the file.
                EXPECT_EQ(t.name, "Test.gpx") << "no name in the file: the file name";
                // Reading computes no statistics. Distance stays 0 until calculateTrackMetrics is
                // called, as the statistics tests below do.
                EXPECT_EQ(t.segments[0]->distance, 0) << "no statistics computed";
            } },
        { "waypoints with entities, character references and CDATA, gathered whole",
            gpx("<wpt lat=\"47.101\" lon=\"9.6102\"><ele>1600</ele><time>2013-08-03T07:29:00Z</time>"
                "<name>Malbun, Hotel &amp; Caf&#xE9;</name><desc>A "
                "&lt;b&gt;break&lt;/b&gt;\nand\nmore</desc></wpt>"
                "<wpt lat=\"1\" lon=\"2\"><name>A &amp; B</name><desc><![CDATA[Fish & Chips]]> &amp; "
                "more</desc></wpt>"),
            [](const GpsTrack& t) {
                ASSERT_EQ(t.waypoints.size(), 2u);
                // The name and description are each gathered whole from several pieces: entities,
                // a character reference, and text on several lines. The line breaks of the
                // description are kept as they stand.
                const TrackWayPoint& w = *t.waypoints[0];
                EXPECT_EQ(w.name, "Malbun, Hotel & Caf\xC3\xA9");
                EXPECT_EQ(w.description, "A <b>break</b>\nand\nmore");
                EXPECT_EQ(w.altitude, 1600);
                EXPECT_EQ(w.time, 1375514940);
                EXPECT_EQ(w.latitude, 47.101);
                EXPECT_EQ(w.longitude, 9.6102);
                // A waypoint newly read from a file is visible and has no database row, marked -1.
                EXPECT_TRUE(w.visible);
                EXPECT_EQ(w.dbRowId, -1);
                EXPECT_EQ(t.waypoints[1]->name, "A & B");
                // The CDATA section is taken literally, then joined with the text and the entity
                // that follow it into one string.
                EXPECT_EQ(t.waypoints[1]->description, "Fish & Chips & more");
                // Waypoints alone give no segment.
                EXPECT_TRUE(t.segments.empty());
            } },
        { "names outside trk, rte and wpt change nothing, nor inside an unknown child of wpt",
            gpx("<metadata><name>Meta</name></metadata><wpt lat=\"1\" lon=\"2\"><extensions><name>Ext</name>"
                "</extensions></wpt><trk><trkseg><name>Inner</name></trkseg><name></name></trk>"),
            [](const GpsTrack& t) {
                // The name in metadata does not replace the file-name fallback in this case.
                EXPECT_EQ(t.name, "Test.gpx");
                ASSERT_EQ(t.segments.size(), 1u);
                // A name inside trkseg is not the segment's, and an empty trk name leaves the file
                // name in place, so the segment keeps its number name.
                EXPECT_EQ(t.segments[0]->name, "Segment 0");
                ASSERT_EQ(t.waypoints.size(), 1u);
                // The waypoint's name stays empty because the only name element sits inside its
                // extensions.
                EXPECT_EQ(t.waypoints[0]->name, "") << "the extension's name is not the waypoint's";
            } },
        { "element names in any case",
            gpx("<TRK><Name>Upper</Name><TrkSeg><TRKPT lat=\"5\" "
                "lon=\"6\"><ELE>7</ELE></TRKPT></TrkSeg></TRK>"),
            [](const GpsTrack& t) {
                // Element names are matched regardless of case: TRK, Name, TrkSeg, TRKPT and ELE
                // all read like their lower-case forms.
                EXPECT_EQ(t.name, "Upper");
                ASSERT_EQ(allPoints(t).size(), 1u);
                EXPECT_EQ(allPoints(t)[0]->altitude, 7);
            } },
        { "points outside a segment, and a segment inside a waypoint, add nothing",
            gpx("<trkpt lat=\"1\" lon=\"1\"/><wpt lat=\"1\" lon=\"1\"><trkseg></trkseg></wpt>"
                "<trk><trkseg><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk>"),
            [](const GpsTrack& t) {
                // The trkpt at the top level is dropped, and the trkseg inside the waypoint makes
                // no segment. Only the trk's one segment with one point remains, and the waypoint
                // itself is still read.
                ASSERT_EQ(t.segments.size(), 1u);
                EXPECT_EQ(t.segments[0]->name, "Segment 0");
                EXPECT_EQ(t.segments[0]->points.size(), 1u);
                EXPECT_EQ(t.waypoints.size(), 1u);
            } },
        { "positions no map can show are dropped, the valid ones stay",
            gpx("<wpt lat=\"nan\" lon=\"1\"/><wpt lat=\"91\" lon=\"1\"/><wpt lat=\"-90\" lon=\"180\"/>"
                "<trk><trkseg><trkpt lat=\"nan\" lon=\"1\"/><trkpt lat=\"1\" lon=\"inf\"/><trkpt "
                "lat=\"1e999\" lon=\"1\"/>"
                "<trkpt lat=\"90.0001\" lon=\"1\"/><trkpt lat=\"1\" lon=\"-181\"/><trkpt lat=\"12.5\" "
                "lon=\"-7.25\">"
                "<ele>nan</ele></trkpt><trkpt lat=\"x\" lon=\"\"><ele>1e999</ele></trkpt></trkseg></trk>"),
            [](const GpsTrack& t) {
                // Of the three waypoints, only the one at (-90, 180) is kept. NaN and 91 are
                // rejected, while the limits themselves are inside the range.
                ASSERT_EQ(t.waypoints.size(), 1u);
                EXPECT_EQ(t.waypoints[0]->latitude, -90);
                const auto points = allPoints(t);
                // Of the seven track points, only the one at (12.5, -7.25) stays. NaN, inf, the
                // overflowing 1e999, 90.0001, -181, "x" and the empty lon are each rejected as no
                // position.
                ASSERT_EQ(points.size(), 1u) << "a text that is no number is no position";
                EXPECT_EQ(points[0]->latitude, 12.5);
                // A point with a sound position keeps its place even when its elevation is NaN;
                // the elevation alone becomes none.
                EXPECT_TRUE(std::isnan(points[0]->altitude)) << "an elevation that is no number is none";
            } },
        { "a file that breaks off inside a trkseg",
            std::string(GPX_START)
                + "<wpt lat=\"1\" lon=\"1\"><name>Kept</name></wpt><trk><trkseg>"
                  "<trkpt lat=\"1\" lon=\"1\"/></trkseg><trkseg><trkpt lat=\"2\" lon=\"2\"/><trkpt lat=\"3\"",
            [](const GpsTrack& t) {
                // The file ends inside a trkpt start tag. What was complete before the break is
                // kept: the waypoint, the first segment, and the open second segment.
                ASSERT_EQ(t.waypoints.size(), 1u);
                EXPECT_EQ(t.waypoints[0]->name, "Kept");
                ASSERT_EQ(t.segments.size(), 2u) << "the open segment is kept";
                EXPECT_EQ(t.segments[0]->points.size(), 1u);
                // The second segment keeps its point at latitude 2. The point whose tag broke off
                // at lat="3" is dropped.
                ASSERT_EQ(t.segments[1]->points.size(), 1u) << "with its complete points only";
                EXPECT_EQ(t.segments[1]->points[0]->latitude, 2);
            } },
    };
    // Every case overwrites Test.gpx in the same folder, and the file is opened again before its
    // check runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = openText(dir, "Test.gpx", c.text);
        // This ASSERT stops the case before the check lambda dereferences a null track.
        ASSERT_NE(track, nullptr);
        c.check(*track);
    }
}

// An elevation is what the file gives as one whole number, for track points, route points
// and waypoints alike; anything else is none, never 0 m.
TEST(GpxFileTest, AnElevationIsOneWholeNumberOrNone)
{
    TestSupport::TempDir dir;
    // NO_ELEVATION has to be a NaN for this table to pass, because the expected "none" is
    // recognised below with std::isnan.
    const float none = NO_ELEVATION;
    // A null ele leaves the element out entirely, while "" writes an empty one. The rejected texts
    // include a unit, a decimal comma, hex, two dots and NaN or inf. "1e999" and "-1e300" are
    // rejected too: "-1e300" fits a double but not a float. Leading and trailing white space and a
    // "+1e3" exponent are accepted.
    const struct {
        const char* ele; // null: no <ele> element
        float altitude;
    } cases[] = {
        { nullptr, none },
        { "", none },
        { " \n\t ", none },
        { "12 m", none },
        { "512,5", none },
        { "nan", none },
        { "inf", none },
        { "1e999", none },
        { "-1e300", none },
        { "0x1F", none },
        { "1.2.3", none },
        { "0", 0.0f },
        { "-0.3", -0.3f },
        { " 455.5\n", 455.5f },
        { "+1e3", 1000.0f },
        { "8848.86", 8848.86f },
    };
    // Each text is placed in a waypoint, a route point and a track point of one file, so the three
    // readers are checked against the same input.
    for (const auto& c : cases) {
        // The label quotes the text, so " \n\t " and "" can be told apart in a failure message.
        const std::string label = c.ele ? std::string("\"") + c.ele + "\"" : std::string("no <ele>");
        SCOPED_TRACE(label);
        // An empty string here means no ele element at all, unlike the "" case, which writes
        // <ele></ele>.
        const std::string ele = c.ele ? std::string("<ele>") + c.ele + "</ele>" : std::string();
        const auto track = openText(dir, "elevation.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\">" + ele
                + "<name>W</name></wpt>"
                  "<rte><rtept lat=\"47.1\" lon=\"9.5\">"
                + ele
                + "</rtept></rte>"
                  "<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\">"
                + ele
                + "<time>2013-08-03T07:30:00Z</time>"
                  "</trkpt></trkseg></trk>"));
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->waypoints.size(), 1u);
        // The route is merged as its own segment ahead of the track's, which is why there are two
        // points: the route point first, then the track point.
        const auto points = allPoints(*track);
        ASSERT_EQ(points.size(), 2u);
        // The order is the waypoint, the route point, then the track point, and all three must
        // agree.
        const float read[] = { track->waypoints[0]->altitude, points[0]->altitude, points[1]->altitude };
        for (float altitude : read) {
            // NaN never compares equal to itself, so EXPECT_EQ could not match a "none" result;
            // those cases take the isnan branch instead.
            if (std::isnan(c.altitude))
                EXPECT_TRUE(std::isnan(altitude)) << altitude;
            else
                EXPECT_EQ(altitude, c.altitude);
        }
    }
}

// A point or waypoint holds one value of each field: the first that is not blank, readable
// or not. A later one is not taken and is passed over; a blank one changes nothing. Each
// point and waypoint starts afresh.
TEST(GpxFileTest, APointOrWaypointKeepsItsFirstValue)
{
    TestSupport::TempDir dir;
    // A track of two points, the first holding the content, after the waypoints given.
    const auto trackPoint = [](const std::string& content, const std::string& waypoints = std::string()) {
        // The second point is bare, so firstOf expects two points in every case and returns the
        // first one, which holds the content.
        return gpx(waypoints + "<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\">" + content
            + "</trkpt><trkpt lat=\"47.2\" lon=\"9.5\"/></trkseg></trk>");
    };
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const GpsTrack&)> check;
        // The exact passedOver.kinds bitmask expected after reading. The check at the end is an
        // equality, so a bit set that the case does not list also fails.
        unsigned kinds;
    };
    const Case cases[] = {
        { "a second elevation and time of a track point",
            trackPoint("<ele>500</ele>" + TEN_O_CLOCK + "<ele>505</ele>" + ELEVEN_O_CLOCK),
            [&](const GpsTrack& t) {
                // The first ele (500) and the first time are kept. The later 505 and eleven
                // o'clock are passed over and noted as PASSED_OVER_DETAILS.
                EXPECT_EQ(firstOf(t, 2).altitude, 500);
                EXPECT_EQ(firstOf(t, 2).time, TEN_O_CLOCK_AT);
            },
            PASSED_OVER_DETAILS },
        { "a second elevation and time of a route point",
            gpx("<rte><rtept lat=\"47.1\" lon=\"9.5\">" + TEN_O_CLOCK + "<ele>500</ele>" + ELEVEN_O_CLOCK
                + "<ele>505</ele></rtept><rtept lat=\"47.2\" lon=\"9.5\"/></rte>"),
            [&](const GpsTrack& t) {
                // The same rule holds for route points. The file also has a route merged into the
                // track, which adds PASSED_OVER_ROUTES.
                EXPECT_EQ(firstOf(t, 2).altitude, 500);
                EXPECT_EQ(firstOf(t, 2).time, TEN_O_CLOCK_AT);
            },
            PASSED_OVER_DETAILS | PASSED_OVER_ROUTES },
        { "a second name, description, elevation and time of a waypoint",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><name>First</name><desc>One</desc><ele>4</ele>" + TEN_O_CLOCK
                + "<name>Second</name><desc>Two</desc><ele>5</ele>" + ELEVEN_O_CLOCK + "</wpt>"),
            [&](const GpsTrack& t) {
                ASSERT_EQ(t.waypoints.size(), 1u);
                // A waypoint's name, description, elevation and time each keep the first value,
                // and the second set is noted as details.
                EXPECT_EQ(t.waypoints[0]->name, "First");
                EXPECT_EQ(t.waypoints[0]->description, "One");
                EXPECT_EQ(t.waypoints[0]->altitude, 4);
                EXPECT_EQ(t.waypoints[0]->time, TEN_O_CLOCK_AT);
            },
            PASSED_OVER_DETAILS },
        { "blank later values change nothing",
            trackPoint("<ele>500</ele>" + TEN_O_CLOCK + "<ele> </ele><time>\n</time>",
                "<wpt lat=\"47.1\" lon=\"9.5\"><name>W</name><desc>D</desc><name> "
                "</name><desc>\t</desc></wpt>"),
            [&](const GpsTrack& t) {
                // Blank later elements (white space only) neither replace the first value nor set
                // any bit, so kinds is 0.
                EXPECT_EQ(firstOf(t, 2).altitude, 500);
                EXPECT_EQ(firstOf(t, 2).time, TEN_O_CLOCK_AT);
                ASSERT_EQ(t.waypoints.size(), 1u);
                EXPECT_EQ(t.waypoints[0]->name, "W");
                EXPECT_EQ(t.waypoints[0]->description, "D");
            },
            0 },
        { "a blank first value gives way to the next",
            trackPoint("<ele> </ele><time> </time><ele>7</ele>" + TEN_O_CLOCK),
            [&](const GpsTrack& t) {
                // A blank first value counts as no value: the following 7 and TEN_O_CLOCK become
                // the point's, and nothing is noted.
                EXPECT_EQ(firstOf(t, 2).altitude, 7);
                EXPECT_EQ(firstOf(t, 2).time, TEN_O_CLOCK_AT);
            },
            0 },
        { "a first value that cannot be read leaves none, and the next is not taken",
            trackPoint("<ele>12 m</ele><time>yesterday</time><ele>12</ele>" + TEN_O_CLOCK),
            [&](const GpsTrack& t) {
                // "12 m" and "yesterday" are the first values that are not blank, so the point
                // keeps none: NaN altitude and time 0. The readable 12 and TEN_O_CLOCK after them
                // are not taken. The kinds show both unreadable texts and the passed-over details.
                EXPECT_TRUE(std::isnan(firstOf(t, 2).altitude));
                EXPECT_EQ(firstOf(t, 2).time, 0);
            },
            PASSED_OVER_UNREADABLE_ELEVATIONS | PASSED_OVER_UNKNOWN_TIMES | PASSED_OVER_DETAILS },
        { "values given twice alike: the same elevation, instant, course and trimmed text",
            trackPoint("<ele>610</ele><ele>610.0</ele><time>2024-05-01T10:00:10Z</time>"
                       "<time>2024-05-01T10:00:10.000Z</time><time>2024-05-01T12:00:10+02:00</time>"
                       "<course>10</course><course>10.0</course>",
                "<wpt lat=\"47.1\" lon=\"9.5\"><name>A</name><desc>d</desc><ele>7</ele><name> A\n</name>"
                "<desc>d</desc><ele>7</ele></wpt>"),
            [&](const GpsTrack& t) {
                // Repeats that mean the same value are not noted. 610 and 610.0 are one elevation.
                // 10:00:10Z, 10:00:10.000Z and 12:00:10+02:00 are one instant, TEN_O_CLOCK_AT +
                // 10. 10 and 10.0 are one course, and " A\n" trims to the name "A".
                EXPECT_EQ(firstOf(t, 2).altitude, 610);
                EXPECT_EQ(firstOf(t, 2).time, TEN_O_CLOCK_AT + 10);
                EXPECT_EQ(firstOf(t, 2).course, 10);
                ASSERT_EQ(t.waypoints.size(), 1u);
                EXPECT_EQ(t.waypoints[0]->name, "A");
            },
            0 },
        { "values that cannot be read, given twice alike, are named once",
            trackPoint("<ele>12 m</ele><ele> 12 m</ele><time>yesterday</time><time>yesterday</time>"
                       "<course>east</course><course>east</course>"),
            [&](const GpsTrack& t) { EXPECT_TRUE(std::isnan(firstOf(t, 2).altitude)); },
            PASSED_OVER_UNREADABLE_ELEVATIONS | PASSED_OVER_UNKNOWN_TIMES | PASSED_OVER_RECORDED_SPEEDS },
        { "later values that differ by a fraction",
            trackPoint("<ele>610</ele><ele>610.5</ele><time>2024-05-01T10:00:10Z</time>"
                       "<time>2024-05-01T10:00:10.5Z</time><course>10</course><course>10.4</course>"),
            [&](const GpsTrack& t) {
                // A repeat that differs only by a fraction still counts as different. The
                // elevation 610.5 sets DETAILS, and the course 10.4 sets
                // PASSED_OVER_RECORDED_SPEEDS, the bit the reader uses for courses.
                EXPECT_EQ(firstOf(t, 2).altitude, 610);
                EXPECT_EQ(firstOf(t, 2).course, 10);
            },
            PASSED_OVER_DETAILS | PASSED_OVER_RECORDED_SPEEDS },
        { "a second course", trackPoint("<course>10</course><course>20</course>"),
            [&](const GpsTrack& t) { EXPECT_EQ(firstOf(t, 2).course, 10); }, PASSED_OVER_RECORDED_SPEEDS },
        { "a first course that is none, then one", trackPoint("<course>east</course><course>90</course>"),
            [&](const GpsTrack& t) { EXPECT_EQ(firstOf(t, 2).course, -1); }, PASSED_OVER_RECORDED_SPEEDS },
        { "one value of each for every point and waypoint",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><name>W1</name><desc>D1</desc><ele>1</ele>" + TEN_O_CLOCK
                + "</wpt><wpt lat=\"47.2\" lon=\"9.5\"><name>W2</name><desc>D2</desc><ele>2</ele>" + ELEVEN_O_CLOCK
                + "</wpt><trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><ele>1</ele>" + TEN_O_CLOCK
                + "<course>10</course></trkpt><trkpt lat=\"47.2\" lon=\"9.5\"><ele>2</ele>" + ELEVEN_O_CLOCK
                + "<course>20</course></trkpt></trkseg></trk>"),
            [&](const GpsTrack& t) {
                // The second waypoint and the second point start afresh: W2, D2, elevation 2 and
                // eleven o'clock are theirs, not passed over as repeats of the first element's
                // values.
                ASSERT_EQ(t.waypoints.size(), 2u);
                EXPECT_EQ(t.waypoints[1]->name, "W2");
                EXPECT_EQ(t.waypoints[1]->description, "D2");
                EXPECT_EQ(t.waypoints[1]->altitude, 2);
                EXPECT_EQ(t.waypoints[1]->time, TEN_O_CLOCK_AT + 3600);
                const auto points = allPoints(t);
                ASSERT_EQ(points.size(), 2u);
                EXPECT_EQ(points[1]->altitude, 2);
                EXPECT_EQ(points[1]->time, TEN_O_CLOCK_AT + 3600);
                EXPECT_EQ(points[1]->course, 20);
            },
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = openText(dir, "first.gpx", c.text);
        ASSERT_NE(track, nullptr);
        c.check(*track);
        // Checked after the track's values, so a case can fail on its values and on its kinds
        // separately.
        EXPECT_EQ(track->passedOver.kinds, c.kinds);
    }
}

// Text of an element nested in one the reader does not know (an extension, a source) is no
// value of the point, waypoint, track or placemark around that element, wherever it stands;
// the unknown element is passed over. A GPX point inside an unknown element is not read with
// it; KML lines inside unknown elements are.
TEST(TrackFileDispatchTest, TextInsideAnUnknownElementIsNoValueAroundIt)
{
    TestSupport::TempDir dir;
    // The track has a single point, so firstOf is called with 1 in this table.
    const auto trackPoint = [](const std::string& content) {
        return gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\">" + content + "</trkpt></trkseg></trk>");
    };
    // Wraps its argument as the content of one Placemark in a Document, inside a kml root with the
    // KML 2.2 namespace.
    const auto kml = [](const std::string& placemark) {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark>" + placemark
            + "</Placemark></Document></kml>";
    };
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::function<void(const GpsTrack&)> check;
        unsigned kinds;
    };
    const Case cases[] = {
        { "an elevation in a source of a point", "src.gpx",
            trackPoint("<ele>455</ele>" + TEN_O_CLOCK + "<src><ele>12</ele></src>"),
            [&](const GpsTrack& t) {
                // The ele of 12 inside src is not the point's elevation. The src element is passed
                // over as a detail.
                EXPECT_EQ(firstOf(t, 1).altitude, 455);
                EXPECT_EQ(firstOf(t, 1).time, TEN_O_CLOCK_AT);
            },
            PASSED_OVER_DETAILS },
        { "a time and an elevation in the extensions, before and after the point's own", "ext.gpx",
            trackPoint("<extensions><time>2024-05-01T09:00:00Z</time><ele>1</ele></extensions><ele>455</ele>"
                + TEN_O_CLOCK + "<extensions>" + ELEVEN_O_CLOCK + "</extensions>"),
            [&](const GpsTrack& t) {
                // The point's own 455 and TEN_O_CLOCK win even though an extensions block with
                // other values stands before them. Both extensions blocks set only
                // PASSED_OVER_EXTENSIONS.
                EXPECT_EQ(firstOf(t, 1).altitude, 455);
                EXPECT_EQ(firstOf(t, 1).time, TEN_O_CLOCK_AT);
            },
            PASSED_OVER_EXTENSIONS },
        { "a point's values only in an unknown element", "bare.gpx",
            trackPoint("<x:fix xmlns:x=\"urn:x\"><ele>12</ele>" + TEN_O_CLOCK + "</x:fix>"),
            [&](const GpsTrack& t) {
                // With its values only inside an unknown prefixed element, the point has none of
                // them. That element is noted as a detail.
                EXPECT_TRUE(std::isnan(firstOf(t, 1).altitude));
                EXPECT_EQ(firstOf(t, 1).time, 0);
            },
            PASSED_OVER_DETAILS },
        { "a waypoint's name, description and time in its extensions", "wpt.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><name>Inn</name><extensions><name>Ext</name><desc>d</desc>"
                + TEN_O_CLOCK + "</extensions></wpt>"),
            [&](const GpsTrack& t) {
                ASSERT_EQ(t.waypoints.size(), 1u);
                // Only the name outside the extensions is taken; the description and time found
                // inside the extensions leave "" and 0.
                EXPECT_EQ(t.waypoints[0]->name, "Inn");
                EXPECT_EQ(t.waypoints[0]->description, "");
                EXPECT_EQ(t.waypoints[0]->time, 0);
            },
            PASSED_OVER_EXTENSIONS },
        { "a track's name and description in its extensions", "trk.gpx",
            gpx("<trk><extensions><name>Ext</name><desc>d</desc></extensions><trkseg>"
                "<trkpt lat=\"47.1\" lon=\"9.5\"/></trkseg></trk>"),
            [&](const GpsTrack& t) {
                // The trk name inside extensions is not taken, so the track falls back to its file
                // name "trk.gpx".
                EXPECT_EQ(t.name, "trk.gpx");
                EXPECT_EQ(t.description, "");
            },
            PASSED_OVER_EXTENSIONS },
        { "a point inside an unknown element of its segment is not read, nor what it holds", "group.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"/><x:group xmlns:x=\"urn:x\">"
                "<trkpt lat=\"46.5\" lon=\"1.5\"><ele>7</ele>"
                + TEN_O_CLOCK + "</trkpt></x:group></trkseg></trk>"),
            [&](const GpsTrack& t) {
                // The trkpt inside x:group is not read, so the segment holds only the point at
                // latitude 47.1. That point takes nothing from the group, neither the 7 nor the
                // time.
                EXPECT_EQ(firstOf(t, 1).latitude, 47.1);
                EXPECT_TRUE(std::isnan(firstOf(t, 1).altitude));
                EXPECT_EQ(firstOf(t, 1).time, 0);
            },
            PASSED_OVER_DETAILS },
        { "a KML name and description in an unknown element of a Placemark", "foo.kml",
            kml("<foo><name>x</name><description>y</description></foo><LineString><coordinates>9.5,47.1,400"
                "</coordinates></LineString>"),
            [&](const GpsTrack& t) {
                // The name inside foo does not name the placemark's line, so the segment keeps the
                // number name "Segment 0" and an empty description.
                ASSERT_EQ(t.segments.size(), 1u);
                EXPECT_EQ(t.segments[0]->name, "Segment 0");
                EXPECT_EQ(t.segments[0]->description, "");
                EXPECT_EQ(firstOf(t, 1).altitude, 400);
            },
            PASSED_OVER_DETAILS },
        { "KML coordinates inside an unknown element of a line", "wrap.kml",
            kml("<name>L</name><LineString><x:wrap xmlns:x=\"urn:x\"><coordinates>9.5,47.1,400</coordinates>"
                "</x:wrap></LineString>"),
            [&](const GpsTrack& t) {
                // A KML line's coordinates are read even when wrapped in an unknown element, and
                // the placemark's own name L stays with the line.
                ASSERT_EQ(t.segments.size(), 1u);
                EXPECT_EQ(t.segments[0]->name, "L");
                EXPECT_EQ(firstOf(t, 1).altitude, 400);
            },
            PASSED_OVER_DETAILS },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file name, because the name fallback differs between cases, such
        // as "trk.gpx".
        const auto track = openText(dir, c.file, c.text);
        ASSERT_NE(track, nullptr);
        c.check(*track);
        EXPECT_EQ(track->passedOver.kinds, c.kinds);
    }
}

// A value is the text of its own element: an element inside it, known or not, parts that
// text as a blank would, and what it holds is no part of the value. One that holds
// something is passed over with what is around the value; one that holds nothing is
// nothing. A value whose own text is blank is none, and one that cannot be read is named as
// such. A line inside a KML name is read as it stands.
TEST(TrackFileDispatchTest, AnElementInsideAValueIsNoPartOfIt)
{
    TestSupport::TempDir dir;
    const auto trackPoint = [](const std::string& content) {
        return gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\">" + content + "</trkpt></trkseg></trk>");
    };
    const auto waypoint = [](const std::string& content) {
        return gpx("<wpt lat=\"47.1\" lon=\"9.5\">" + content + "</wpt>");
    };
    const auto kml = [](const std::string& document) {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" + document + "</Document></kml>";
    };
    const std::string line = "<LineString><coordinates>9.5,47.1,400</coordinates></LineString>";
    // Returns the only waypoint, or a static empty one after reporting a wrong count, in the same
    // way firstOf does for points.
    const auto firstWaypoint = [](const GpsTrack& t) -> const TrackWayPoint& {
        // The order of the waypoint constructor here is latitude, longitude, altitude, time, name,
        // description, database row and visible, matching how the other tests build waypoints.
        static const TrackWayPoint none(0, 0, 0, 0, "", "", -1, true);
        EXPECT_EQ(t.waypoints.size(), 1u);
        return t.waypoints.empty() ? none : *t.waypoints[0];
    };
    // Returns the first segment, or a default one after reporting that none was read, so name and
    // description can still be compared.
    const auto firstLine = [](const GpsTrack& t) -> const TrackSegment& {
        static const TrackSegment none;
        EXPECT_FALSE(t.segments.empty());
        return t.segments.empty() ? none : *t.segments[0];
    };
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::function<void(const GpsTrack&)> check;
        unsigned kinds;
        // The expected passedOver.fileParts bits. It defaults to 0, so only the Document
        // description case sets them.
        unsigned parts = 0;
    };
    // An inner element acts as a blank between the texts of its parent. "5<br/>20" thus reads as
    // "5 20", which is unreadable, and "A<ele>5</ele>B" becomes "A B". An empty inner element adds
    // no bit, while one holding text or an attribute is noted. The metadata name "in<b>x</b>ner"
    // reads as "in ner", which equals the file name "in ner.gpx", so it sets no file part.
    const Case cases[] = {
        { "a source inside an elevation", "src.gpx", trackPoint("<ele>512<src>3</src></ele>"),
            [&](const GpsTrack& t) { EXPECT_EQ(firstOf(t, 1).altitude, 512); }, PASSED_OVER_DETAILS },
        { "an empty element with an attribute inside an elevation", "unit.gpx",
            trackPoint("<ele>7<x:q xmlns:x=\"urn:x\" unit=\"ft\"/></ele>"),
            [&](const GpsTrack& t) { EXPECT_EQ(firstOf(t, 1).altitude, 7); }, PASSED_OVER_DETAILS },
        { "an empty element between two numbers of an elevation", "br.gpx", trackPoint("<ele>5<br/>20</ele>"),
            [&](const GpsTrack& t) { EXPECT_TRUE(std::isnan(firstOf(t, 1).altitude)); },
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "an elevation whose own text is blank gives way to the next", "blank.gpx",
            trackPoint("<ele><b>5</b></ele><ele>7</ele>"),
            [&](const GpsTrack& t) { EXPECT_EQ(firstOf(t, 1).altitude, 7); }, PASSED_OVER_DETAILS },
        { "markup inside a waypoint's name and description", "hut.gpx",
            waypoint("<name>Hut<src>ten</src></name><desc>Open <b>daily</b><br/>except Monday</desc>"),
            [&](const GpsTrack& t) {
                // The src text "ten" is dropped from the name. In the description, the texts of b
                // and br drop out and the blanks around them remain, which leaves two spaces.
                EXPECT_EQ(firstWaypoint(t).name, "Hut");
                EXPECT_EQ(firstWaypoint(t).description, "Open  except Monday");
            },
            PASSED_OVER_DETAILS },
        { "an elevation inside a waypoint's name keeps the text on both sides", "known.gpx",
            waypoint("<name>A<ele>5</ele>B</name>"),
            [&](const GpsTrack& t) {
                // The ele inside the name is not the waypoint's elevation, which stays NaN.
                EXPECT_EQ(firstWaypoint(t).name, "A B");
                EXPECT_TRUE(std::isnan(firstWaypoint(t).altitude));
            },
            PASSED_OVER_DETAILS },
        { "an empty element inside a track's name", "trkname.gpx",
            gpx("<trk><name>Mon<br/>day</name><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"/></trkseg></trk>"),
            [&](const GpsTrack& t) { EXPECT_EQ(t.name, "Mon day"); }, 0 },
        { "markup inside the file's name, which then is the listed one", "in ner.gpx",
            gpx("<metadata><name>in<b>x</b>ner</name></metadata><trk><trkseg><trkpt lat=\"47.1\" "
                "lon=\"9.5\"/></trkseg></trk>"),
            [&](const GpsTrack& t) { EXPECT_EQ(allPoints(t).size(), 1u); }, PASSED_OVER_OTHER },
        { "KML markup inside a name and a description", "desc.kml",
            kml("<Placemark><name>Out<foo>er</foo></name><description>Start at <b>Vaduz</b><br/>then up to "
                "Malbun</description>"
                + line + "</Placemark>"),
            [&](const GpsTrack& t) {
                // The text inside foo ("er") is no part of the name, so only "Out" remains.
                EXPECT_EQ(firstLine(t).name, "Out");
                EXPECT_EQ(firstLine(t).description, "Start at  then up to Malbun");
            },
            PASSED_OVER_DETAILS },
        // An element with white space on one side ends the tuple before it; one between two
        // pieces of tuple text leaves one token of five values, which gives no point.
        { "KML coordinates around an element", "coordinates.kml",
            kml("<Placemark><LineString><coordinates>9.54,47.12,5<foo>20</foo> 9.55,47.13,600 "
                "9.56,47.14,7<br/>9.57,47.15,8</coordinates></LineString></Placemark>"),
            [&](const GpsTrack& t) {
                // The text is split into the tuples "9.54,47.12,5", "9.55,47.13,600", and the
                // joined "9.56,47.14,79.57,47.15,8". Only the first two give points, with
                // altitudes 5 and 600. The last has five values and is noted as NO_POSITION, while
                // foo holding "20" is noted as a detail.
                std::vector<float> altitudes;
                for (const auto& point : allPoints(t))
                    altitudes.push_back(point->altitude);
                EXPECT_EQ(altitudes, (std::vector<float> { 5, 600 }));
            },
            PASSED_OVER_DETAILS | PASSED_OVER_NO_POSITION },
        { "a KML line inside a name is not read, and leaves its Placemark without a line", "linename.kml",
            kml("<Placemark><name>A" + line + "B</name></Placemark>"),
            [&](const GpsTrack& t) { EXPECT_TRUE(t.segments.empty()); }, PASSED_OVER_PLACEMARKS },
        { "markup inside a Folder's name", "folder.kml",
            kml("<Folder><name>F<b>o</b>ld</name><Placemark>" + line + "</Placemark></Folder>"),
            [&](const GpsTrack& t) { EXPECT_EQ(t.name, "F ld"); }, PASSED_OVER_OTHER },
        { "an empty element inside a Folder's name", "emptyfolder.kml",
            kml("<Folder><name>F<br/>ld</name><Placemark>" + line + "</Placemark></Folder>"),
            [&](const GpsTrack& t) { EXPECT_EQ(t.name, "F ld"); }, 0 },
        { "markup inside the Document's description", "doc.kml",
            kml("<description>About<b>x</b></description><Placemark>" + line + "</Placemark>"),
            [&](const GpsTrack& t) { EXPECT_EQ(t.segments.size(), 1u); },
            PASSED_OVER_FILE_DESCRIPTION | PASSED_OVER_OTHER, FILE_PART_DESCRIPTION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = openText(dir, c.file, c.text);
        ASSERT_NE(track, nullptr);
        c.check(*track);
        // Both the kinds and the file parts must match exactly after each case's check.
        EXPECT_EQ(track->passedOver.kinds, c.kinds);
        EXPECT_EQ(track->passedOver.fileParts, c.parts);
    }
}

// A track, route or waypoint is read only in the root, a segment only in a track, a track
// point only in a segment and a route point only in a route. Anywhere else (inside an unknown
// element, a value, another point or waypoint, a container of another kind) it is not read
// with all it holds, and is named as what it stands in is named, or as other content of the
// file where that is a value. What stands around it keeps its own values and numbering.
TEST(GpxFileTest, TracksPointsAndWaypointsAreReadOnlyWhereTheFormatPutsThem)
{
    TestSupport::TempDir dir;
    // Two points of Vaduz with the content between them.
    const auto segmentWith = [](const std::string& content) {
        // Two points in Vaduz with elevations 455 and 460. The content under test stands between
        // them inside the same segment.
        return gpx("<trk><trkseg><trkpt lat=\"47.13\" lon=\"9.52\"><ele>455</ele></trkpt>" + content
            + "<trkpt lat=\"47.14\" lon=\"9.53\"><ele>460</ele></trkpt></trkseg></trk>");
    };
    // Latitudes of every point in order, so a case can show that no foreign point crept in and
    // none of the two was lost.
    const auto latitudes = [](const GpsTrack& t) {
        std::vector<double> read;
        for (const auto& point : allPoints(t))
            read.push_back(point->latitude);
        return read;
    };
    // The two latitudes segmentWith gives, the result expected when a nested point is not read.
    const std::vector<double> vaduz { 47.13, 47.14 };
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const GpsTrack&)> check;
        unsigned kinds;
    };
    const Case cases[] = {
        { "a point in the extensions of a segment",
            segmentWith("<extensions><trkpt lat=\"46.5\" lon=\"1.5\"><ele>1</ele>" + TEN_O_CLOCK
                + "</trkpt></extensions>"),
            [&](const GpsTrack& t) {
                // The trkpt in the segment's extensions is not read. The second point also does
                // not pick up that point's time: it keeps 460 and time 0.
                ASSERT_EQ(latitudes(t), vaduz);
                EXPECT_EQ(allPoints(t).at(1)->altitude, 460);
                EXPECT_EQ(allPoints(t).at(1)->time, 0);
            },
            PASSED_OVER_EXTENSIONS },
        { "a waypoint in the extensions of a waypoint",
            gpx("<wpt lat=\"47.1\" lon=\"9.52\"><name>Outer</name><extensions><wpt lat=\"46.0\" lon=\"2.0\">"
                "<name>Inner</name><desc>d</desc><ele>1</ele>"
                + TEN_O_CLOCK + "</wpt></extensions><ele>700</ele></wpt>"),
            [&](const GpsTrack& t) {
                // The outer waypoint keeps its own position and takes the ele of 700 that follows
                // the extensions. The inner waypoint's description and time do not leak into it.
                ASSERT_EQ(t.waypoints.size(), 1u);
                const TrackWayPoint& outer = *t.waypoints[0];
                EXPECT_EQ(outer.name, "Outer");
                EXPECT_EQ(outer.latitude, 47.1);
                EXPECT_EQ(outer.longitude, 9.52);
                EXPECT_EQ(outer.altitude, 700);
                EXPECT_EQ(outer.description, "");
                EXPECT_EQ(outer.time, 0);
            },
            PASSED_OVER_EXTENSIONS },
        { "a segment in the extensions of a track, before its own",
            gpx("<trk><extensions><trkseg><trkpt lat=\"46.5\" lon=\"1.5\"/></trkseg></extensions><trkseg>"
                "<trkpt lat=\"47.13\" lon=\"9.52\"/><trkpt lat=\"47.14\" lon=\"9.53\"/></trkseg></trk>"),
            [&](const GpsTrack& t) {
                // The trkseg inside the track's extensions is no segment, so the real one is still
                // "Segment 0" and holds both points.
                ASSERT_EQ(t.segments.size(), 1u);
                EXPECT_EQ(t.segments[0]->name, "Segment 0");
                ASSERT_EQ(latitudes(t), vaduz);
            },
            PASSED_OVER_EXTENSIONS },
        { "a point in a point's extensions, with values before the point's own",
            gpx("<trk><trkseg><trkpt lat=\"47.13\" lon=\"9.52\"><extensions><trkpt lat=\"46.5\" lon=\"1.5\">"
                "<ele>1</ele>"
                + ELEVEN_O_CLOCK + "<course>90</course></trkpt></extensions><ele>455</ele>" + TEN_O_CLOCK
                + "</trkpt><trkpt lat=\"47.14\" lon=\"9.53\"/></trkseg></trk>"),
            [&](const GpsTrack& t) {
                // The values of the nested point come first in the file but are not the outer
                // point's. The outer point takes 455 and TEN_O_CLOCK after them, and its course
                // stays -1 rather than 90.
                ASSERT_EQ(latitudes(t), vaduz);
                EXPECT_EQ(allPoints(t).at(0)->altitude, 455);
                EXPECT_EQ(allPoints(t).at(0)->time, TEN_O_CLOCK_AT);
                EXPECT_EQ(allPoints(t).at(0)->course, -1);
            },
            PASSED_OVER_EXTENSIONS },
        { "a point in a point's elevation, and an empty one",
            gpx("<trk><trkseg><trkpt lat=\"47.13\" lon=\"9.52\"><ele>4<trkpt lat=\"46.5\" lon=\"1.5\">"
                "<ele>9</ele></trkpt></ele></trkpt><trkpt lat=\"47.14\" lon=\"9.53\"><ele><trkpt/>5</ele>"
                "</trkpt></trkseg></trk>"),
            [&](const GpsTrack& t) {
                // A point inside ele is not read, and it parts the ele text: the first point's
                // elevation is the "4" before it. The second point's empty <trkpt/> holds nothing,
                // so its "5" is read. The non-empty nested point is noted as other content.
                ASSERT_EQ(latitudes(t), vaduz);
                EXPECT_EQ(allPoints(t).at(0)->altitude, 4);
                EXPECT_EQ(allPoints(t).at(1)->altitude, 5);
            },
            PASSED_OVER_OTHER },
        { "a route point in a route point's elevation, in a route merged into the track",
            gpx("<rte><rtept lat=\"47.13\" lon=\"9.52\"><ele>4<rtept lat=\"46.5\" lon=\"1.5\"/></ele></rtept>"
                "<rtept lat=\"47.14\" lon=\"9.53\"/></rte>"),
            [&](const GpsTrack& t) {
                // The same rule holds inside a route point, so the route adds only its two proper
                // points to the merged track.
                ASSERT_EQ(latitudes(t), vaduz);
                EXPECT_EQ(allPoints(t).at(0)->altitude, 4);
            },
            PASSED_OVER_ROUTES | PASSED_OVER_OTHER },
        { "a waypoint in a waypoint's name",
            gpx("<wpt lat=\"47.1\" lon=\"9.52\"><name>w<wpt lat=\"46.0\" lon=\"2.0\"><name>Inner</name></wpt>"
                "</name><ele>700</ele></wpt>"),
            [&](const GpsTrack& t) {
                // The nested waypoint's name "Inner" is not joined with "w", and the outer
                // waypoint keeps the ele of 700 after it.
                ASSERT_EQ(t.waypoints.size(), 1u);
                EXPECT_EQ(t.waypoints[0]->latitude, 47.1);
                EXPECT_EQ(t.waypoints[0]->altitude, 700);
                EXPECT_EQ(t.waypoints[0]->name, "w");
            },
            PASSED_OVER_OTHER },
        { "containers of another kind: a waypoint, a route and a track in a track, a route point in a "
          "segment, a track point in a route",
            "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"x\"><trk><wpt lat=\"46.0\" lon=\"2.0\"/>"
            "<rte><rtept lat=\"46.1\" lon=\"2.0\"/></rte><trk><trkseg><trkpt lat=\"46.2\" lon=\"2.0\"/>"
            "</trkseg></trk><trkseg><rtept lat=\"46.3\" lon=\"2.0\"/><trkpt lat=\"47.13\" lon=\"9.52\"/>"
            "</trkseg></trk><rte><trkpt lat=\"46.4\" lon=\"2.0\"/><rtept lat=\"47.14\" "
            "lon=\"9.53\"/></rte></gpx>",
            [&](const GpsTrack& t) {
                // Only the trkpt in trk/trkseg and the rtept in rte are read. The waypoint, route
                // and track nested in a trk, the rtept in a trkseg and the trkpt in an rte are all
                // dropped. The two segments are the track's ("Segment 0") and then the route's.
                ASSERT_EQ(latitudes(t), vaduz);
                EXPECT_TRUE(t.waypoints.empty());
                ASSERT_EQ(t.segments.size(), 2u);
                EXPECT_EQ(t.segments[0]->name, "Segment 0");
            },
            PASSED_OVER_DETAILS | PASSED_OVER_ROUTES },
        { "a segment and a point at the level of the file, a waypoint in its metadata",
            gpx("<metadata><wpt lat=\"46.0\" lon=\"2.0\"/></metadata><trkseg><trkpt lat=\"46.1\" "
                "lon=\"2.0\"/>"
                "</trkseg><trkpt lat=\"46.2\" lon=\"2.0\"/>"),
            [&](const GpsTrack& t) {
                // A trkseg or trkpt at the level of the file and a waypoint in metadata are none
                // of them read. All are noted as other content.
                EXPECT_TRUE(allPoints(t).empty());
                EXPECT_TRUE(t.waypoints.empty());
            },
            PASSED_OVER_OTHER },
        { "empty ones name nothing",
            segmentWith("<extensions><trkpt/><trkseg/></extensions><x:y xmlns:x=\"urn:x\"><wpt/></x:y>"),
            [&](const GpsTrack& t) { EXPECT_EQ(latitudes(t), vaduz); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = openText(dir, "nested.gpx", c.text);
        ASSERT_NE(track, nullptr);
        c.check(*track);
        EXPECT_EQ(track->passedOver.kinds, c.kinds);
    }
}

// Text split by the end of a read block is joined too: a name and an elevation placed
// across the first block boundary come back whole.
TEST(GpxFileTest, TextAcrossReadBlocks)
{
    TestSupport::TempDir dir;
    // The padding is written inside an XML comment so the reader ignores it. The comment is closed
    // by the "-->" at the start of before.
    std::string head = std::string(GPX_START) + "<!--";
    const std::string name = "Across the block boundary &amp; back";
    const std::string before = "--><wpt lat=\"1\" lon=\"2\"><ele>1234.5</ele><name>";
    // Pad so that the boundary falls in the middle of the name.
    head.append(TrackXml::READ_BLOCK_SIZE - head.size() - before.size() - 10, ' ');
    // The second waypoint has an empty ele and follows another comment. It only checks that
    // reading goes on after the joined text, through the count of two.
    const std::string text = head + before + name + "</name></wpt>\n" + "<!--" + std::string(10, ' ')
        + "--><wpt lat=\"3\" lon=\"4\"><name>x</name><ele>" + "</ele></wpt></gpx>";
    const auto track = openText(dir, "Blocks.gpx", text);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->waypoints.size(), 2u);
    // The &amp; entity lies in the second block and is decoded within the name joined across both
    // blocks.
    EXPECT_EQ(track->waypoints[0]->name, "Across the block boundary & back");
    // The ele precedes the name in the first block, and 1234.5 is exact as a float.
    EXPECT_EQ(track->waypoints[0]->altitude, 1234.5f);
}

// Each case compares the whole written file byte for byte, so any change in layout, number format
// or element order fails here.
TEST(GpxFileTest, WriterBytes)
{
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(GpsTrack&)> build;
        std::string expected;
    };
    // The header the writer puts before every GPX file: a standalone declaration and a fixed
    // creator. Each expected text starts with it.
    const std::string head
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"tessalinemap.org\">\n";
    const Case cases[] = {
        { "an empty track", [](GpsTrack&) {},
            head + "<metadata>\n<name></name>\n</metadata>\n<trk></trk>\n</gpx>" },
        { "names escaped, a waypoint, a segment, points with and without time, speed (18 km/h in m/s) "
          "but none for the first point, course, elevations as the shortest text that reads back",
            [](GpsTrack& t) {
                // The track name is escaped (&amp;, &lt;, &gt;) and written both in metadata and
                // as the trk name. Quotes stay unescaped in the trk desc, and the description is
                // not written in metadata.
                t.name = "Tom & <Jerry>";
                t.description = "\"quoted\" 'text'";
                auto w = std::make_shared<TrackWayPoint>(
                    48.2, 16.37, 171.5f, 1375515000, "Caf\xC3\xA9 & Bar", "a<b", -1, true);
                t.waypoints.push_back(w);
                // This waypoint shows the number rules. -179.999999999 rounds to -180.00000000 at
                // eight decimals. Elevation 0 is written as "0". Time 0 and the empty name and
                // description are left out.
                t.waypoints.push_back(
                    std::make_shared<TrackWayPoint>(-0.5, -179.999999999, 0.0f, 0, "", "", -1, true));
                auto s = std::make_shared<TrackSegment>();
                // Segment names are not written; the expected output has bare trkseg elements.
                s->name = "not written";
                // The first point of a segment gets no speed element even though it holds 18 km/h.
                s->points.push_back(
                    std::make_shared<TrackPoint>(48.19, 16.37, 461.8f, 1375515000, 18.0f, -1, 0.0f, -1));
                // 18 km/h is written as 5.000000 m/s (18 / 3.6), with the course 90 after it.
                s->points.push_back(
                    std::make_shared<TrackPoint>(48.2, 16.37, 171.25f, 1375515002, 18.0f, 90, 0.0f, -1));
                s->points.push_back(
                    std::make_shared<TrackPoint>(1.000000006, 2, -3.5f, 0, -1.0f, -1, 0.0f, -1));
                // A negative time and a NaN speed are both left out, while course 0 is written as
                // a real course.
                s->points.push_back(std::make_shared<TrackPoint>(0, 0, 0.0f, -5, NAN, 0, 0.0f, -1));
                t.segments.push_back(s);
                // An empty segment is still written, as an empty trkseg.
                t.segments.push_back(std::make_shared<TrackSegment>());
            },
            head
                + "<metadata>\n<name>Tom &amp; &lt;Jerry&gt;</name>\n</metadata>\n"
                  "<wpt lat=\"48.20000000\" lon=\"16.37000000\">\n<ele>171.5</ele>\n"
                  "<name>Caf\xC3\xA9 &amp; "
                  "Bar</name>\n<desc>a&lt;b</desc>\n<time>2013-08-03T07:30:00Z</time>\n</wpt>\n"
                  "<wpt lat=\"-0.50000000\" lon=\"-180.00000000\">\n<ele>0</ele>\n</wpt>\n"
                  "<trk><name>Tom &amp; &lt;Jerry&gt;</name>\n<desc>\"quoted\" 'text'</desc>\n"
                  "<trkseg>\n"
                  "<trkpt lat=\"48.19000000\" lon=\"16.37000000\">\n<ele>461.8</ele>\n"
                  "<time>2013-08-03T07:30:00Z</time>\n</trkpt>\n"
                  "<trkpt lat=\"48.20000000\" lon=\"16.37000000\">\n<ele>171.25</ele>\n"
                  "<time>2013-08-03T07:30:02Z</time>\n<speed>5.000000</speed>\n<course>90</course>\n</"
                  "trkpt>\n"
                  "<trkpt lat=\"1.00000001\" lon=\"2.00000000\">\n<ele>-3.5</ele>\n</trkpt>\n"
                  "<trkpt lat=\"0.00000000\" "
                  "lon=\"0.00000000\">\n<ele>0</ele>\n<course>0</course>\n</trkpt>\n"
                  "</trkseg>\n<trkseg>\n</trkseg>\n</trk>\n</gpx>" },
        { "a speed only with a time and a step that has a duration, as the editor's statistics leave "
          "them",
            [](GpsTrack& t) {
                auto s = std::make_shared<TrackSegment>();
                // A speed of 7.5 on a point without a time is not written. Its course of 45 is.
                s->points.push_back(std::make_shared<TrackPoint>(1, 2, 0.0f, 0, 0.0f, -1, 0.0f, -1));
                s->points.push_back(std::make_shared<TrackPoint>(3, 4, 0.0f, 0, 7.5f, 45, 0.0f, -1));
                // This point has a time but follows one without, so its step has no duration and
                // no speed is written.
                s->points.push_back(std::make_shared<TrackPoint>(5, 6, 0.0f, 1375515002, 0.0f, -1, 0.0f, -1));
                t.segments.push_back(s);
            },
            head
                + "<metadata>\n<name></name>\n</metadata>\n<trk><trkseg>\n"
                  "<trkpt lat=\"1.00000000\" lon=\"2.00000000\">\n<ele>0</ele>\n</trkpt>\n"
                  "<trkpt lat=\"3.00000000\" lon=\"4.00000000\">\n<ele>0</ele>\n<course>45</course>\n"
                  "</trkpt>\n"
                  "<trkpt lat=\"5.00000000\" lon=\"6.00000000\">\n<ele>0</ele>\n"
                  "<time>2013-08-03T07:30:02Z</time>\n</trkpt>\n"
                  "</trkseg>\n</trk>\n</gpx>" },
        { "no <ele> for a waypoint or point without an elevation",
            [](GpsTrack& t) {
                t.waypoints.push_back(
                    std::make_shared<TrackWayPoint>(1, 2, NO_ELEVATION, 0, "Hut", "", -1, true));
                // The fixture's first point has no elevation and gets no ele line. Its second has
                // 0, which is written as "0", so "none" and sea level stay distinct.
                t.segments.push_back(TrackFixtures::noElevationThenZero(1, 2, 3, 4));
            },
            head
                + "<metadata>\n<name></name>\n</metadata>\n"
                  "<wpt lat=\"1.00000000\" lon=\"2.00000000\">\n<name>Hut</name>\n</wpt>\n<trk><trkseg>\n"
                  "<trkpt lat=\"1.00000000\" lon=\"2.00000000\">\n</trkpt>\n"
                  "<trkpt lat=\"3.00000000\" lon=\"4.00000000\">\n<ele>0</ele>\n</trkpt>\n"
                  "</trkseg>\n</trk>\n</gpx>" },
    };
    // Each case starts from a fresh GpsTrack but writes to the same out.gpx, replacing the
    // previous case's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsTrack track;
        c.build(track);
        const std::string path = dir.file("out.gpx");
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
        EXPECT_EQ(TestSupport::readFile(path), c.expected);
    }
}

// Other programs read <speed> in metres per second: the km/h of the statistics are
// converted when written.
TEST(GpxFileTest, SavedSpeedsAreMetresPerSecond)
{
    TestSupport::TempDir dir;
    // The start time shared by all fixes. The offsets give the steps: 10 s, a 60 s stop, 60 s,
    // then a second segment starting 600 s in.
    const int64_t t0 = 1375515000;
    // 100 m north in 10 s (10 m/s), a minute's stop, about 113 m east in a minute; then a
    // second segment of one 500 m step in 2 minutes.
    const struct {
        int segment;
        double latitude;
        double longitude;
        int64_t time;
    } fixes[] = { { 0, 47.1, 9.5, t0 }, { 0, 47.1008993, 9.5, t0 + 10 }, { 0, 47.1008993, 9.5, t0 + 70 },
        { 0, 47.1008993, 9.5015, t0 + 130 }, { 1, 47.11, 9.51, t0 + 600 },
        { 1, 47.1144966, 9.51, t0 + 720 } };
    GpsTrack track;
    for (const auto& fix : fixes) {
        // The fixes are listed by segment, so a new segment is added whenever a fix names an index
        // not reached yet.
        if (track.segments.size() <= size_t(fix.segment))
            track.segments.push_back(std::make_shared<TrackSegment>());
        track.segments.back()->points.push_back(
            std::make_shared<TrackPoint>(fix.latitude, fix.longitude, 500.0f, fix.time, -1.0f, -1, 0.0f, -1));
    }
    // The speeds in km/h, as the statistics window and the editor compute them.
    for (const auto& segment : track.segments)
        segment->calculateTrackMetrics(true, true);
    // 100 m in 10 s is 10 m/s, which the statistics hold as 36 km/h. This is checked before saving
    // so the later m/s check has a known input.
    ASSERT_NEAR(track.segments[0]->points[1]->speed, 36.0, 0.1);

    const std::string path = dir.file("speeds.gpx");
    ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
    const std::string text = TestSupport::readFile(path);
    // The stop moves 0 m in 60 s, a measured speed, so it is written as zero rather than left out.
    EXPECT_NE(text.find("<speed>0.000000</speed>"), std::string::npos) << "the stop";
    // Every point but the first of each segment.
    EXPECT_EQ(TrackFixtures::expectSpeedsInMetresPerSecond(text), 4u);
}

// A point whose step has no duration has no measured speed, though the statistics give it
// 0 km/h: it is written without <speed>. A stop, where time passes, is a measured 0.
TEST(GpxFileTest, NoSpeedIsWrittenWhereNoneWasMeasured)
{
    TestSupport::TempDir dir;
    const int64_t t0 = 1375515000;
    // 100 m north per step.
    const double step = 0.0008993;
    // Marks the expected absence of a speed element. A real written speed is never negative here,
    // so -1 cannot be mistaken for one.
    const double none = -1; // no <speed> element
    struct Case {
        const char* name;
        // In "a point after one without a time", the 0 has no speed and neither does the following
        // point, whose step starts from a point without a time. Across the two-day gap no speed is
        // written either.
        std::vector<int64_t> times; // 0: none
        std::vector<double> metresPerSecond;
    };
    const Case cases[] = {
        { "ordinary steps", { t0, t0 + 10, t0 + 30 }, { none, 10, 5 } },
        { "the same time twice", { t0, t0 + 10, t0 + 10, t0 + 20 }, { none, 10, none, 10 } },
        { "a point after one without a time", { t0, t0 + 10, 0, t0 + 30, t0 + 40 },
            { none, 10, none, none, 10 } },
        { "a two-day gap", { t0, t0 + 10, t0 + 10 + 2 * 86400, t0 + 20 + 2 * 86400 },
            { none, 10, none, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsTrack track;
        auto segment = std::make_shared<TrackSegment>();
        for (size_t i = 0; i < c.times.size(); ++i)
            segment->points.push_back(
                std::make_shared<TrackPoint>(47.1 + step * i, 9.5, 500.0f, c.times[i], -1.0f, -1, 0.0f, -1));
        // The statistics are computed first so each point holds a speed in km/h, as the editor
        // leaves them, before the stop is appended.
        segment->calculateTrackMetrics(true, true);
        track.segments.push_back(segment);
        // A stop, where time passes without a step, is measured and written as 0.
        segment->points.push_back(std::make_shared<TrackPoint>(*segment->points.back()));
        segment->points.back()->time += 60;
        // Recomputed so the appended point gets its measured speed of 0.
        segment->calculateTrackMetrics(true, true);
        std::vector<double> expected = c.metresPerSecond;
        // The stop's expected speed is 0 if the last listed point has a time and none otherwise.
        // Every case here ends with a time.
        expected.push_back(c.times.back() > 0 ? 0 : none);

        const std::string path = dir.file("speeds.gpx");
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
        const std::string text = TestSupport::readFile(path);
        std::vector<double> written;
        // Walks the written points in order and takes the speed text of each, or none.
        for (size_t at = text.find("<trkpt "); at != std::string::npos; at = text.find("<trkpt ", at + 1)) {
            const size_t end = text.find("</trkpt>", at);
            const size_t speed = text.find("<speed>", at);
            double value = none;
            // A speed found after this point's end tag belongs to a later point. npos is also
            // greater than end, so a file with no more speeds gives none.
            if (speed < end) {
                EXPECT_EQ(std::sscanf(text.c_str() + speed, "<speed>%lf</speed>", &value), 1);
            }
            written.push_back(value);
        }
        // One value per written point, with the stop appended as the last.
        ASSERT_EQ(written.size(), expected.size());
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_NEAR(written[i], expected[i], 0.01) << "point " << i;
    }
}

TEST(GpxFileTest, RoundTripKeepsPointsNamesAndTimes)
{
    TestSupport::TempDir dir;
    GpsTrack track;
    // The name and description hold characters that must be escaped and a line break, which must
    // come back unchanged.
    track.name = "Fish & Chips <to go>";
    track.description = "Second line\nthird";
    track.waypoints.push_back(std::make_shared<TrackWayPoint>(
        47.101, 9.6102, 1600.0f, 1375514940, "Hotel & Caf\xC3\xA9", "A <b>break</b>", -1, true));
    for (int s = 0; s < 2; ++s) {
        auto segment = std::make_shared<TrackSegment>();
        // The steps of 0.0012345678 and 0.0087654321 have ten decimals. The writer keeps eight, so
        // the comparison below allows half of the last written digit, 5e-9.
        for (int i = 0; i < 5; ++i)
            segment->points.push_back(std::make_shared<TrackPoint>(47.1 + 0.0012345678 * i,
                9.5 - 0.0087654321 * i, 500.25f + i, 1375515000 + 60 * s + i, -1.0f, -1, 0.0f, -1));
        track.segments.push_back(segment);
    }
    const std::string path = dir.file("round.gpx");
    ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
    const auto back = TrackManager::openFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, track.name);
    EXPECT_EQ(back->description, track.description);
    ASSERT_EQ(back->waypoints.size(), 1u);
    EXPECT_EQ(back->waypoints[0]->name, track.waypoints[0]->name);
    EXPECT_EQ(back->waypoints[0]->description, track.waypoints[0]->description);
    EXPECT_EQ(back->waypoints[0]->time, track.waypoints[0]->time);
    EXPECT_EQ(back->waypoints[0]->altitude, track.waypoints[0]->altitude);
    ASSERT_EQ(back->segments.size(), 2u);
    const auto before = allPoints(track);
    const auto after = allPoints(*back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i]->latitude, before[i]->latitude, 5e-9) << i;
        EXPECT_NEAR(after[i]->longitude, before[i]->longitude, 5e-9) << i;
        // Elevation and time are compared exactly; only the coordinates are allowed a rounding
        // tolerance.
        EXPECT_EQ(after[i]->altitude, before[i]->altitude) << i;
        EXPECT_EQ(after[i]->time, before[i]->time) << i;
    }
}

// An elevation is saved as it was read: the shortest text that reads back as the same
// float, for points and waypoints, in GPX and in KML (which holds no waypoints).
TEST(GpxFileTest, ElevationsAreSavedAsTheyWereRead)
{
    TestSupport::TempDir dir;
    // Decimal texts that have no exact float. The writer must produce the shortest text that reads
    // back as the same float, which here is the text read.
    const char* const elevations[] = { "461.8", "752.6", "-0.3", "8848.86", "0.1" };
    std::string body
        = "<wpt lat=\"47.1\" lon=\"9.5\"><ele>752.6</ele><name>Hut</name></wpt>\n<trk><trkseg>\n";
    // One track point per elevation, in order, after a waypoint holding 752.6.
    for (const char* elevation : elevations)
        body += std::string("<trkpt lat=\"47.1\" lon=\"9.5\"><ele>") + elevation + "</ele></trkpt>\n";
    body += "</trkseg></trk>\n";
    const auto read = openText(dir, "read.gpx", gpx(body));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->segments.size(), 1u);
    ASSERT_EQ(read->segments[0]->points.size(), std::size(elevations));

    for (const char* name : { "saved.gpx", "saved.kml" }) {
        SCOPED_TRACE(name);
        // GPX is checked for each elevation inside an ele element. KML is checked for the
        // elevation as the third value of a tuple, after a comma and before the space that ends
        // the tuple.
        const bool isGpx = std::string(name) == "saved.gpx";
        const std::string path = dir.file(name);
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, read.get()));
        const std::string text = TestSupport::readFile(path);
        for (const char* elevation : elevations)
            EXPECT_NE(text.find(isGpx ? std::string("<ele>") + elevation + "</ele>"
                                      : std::string(",") + elevation + " "),
                std::string::npos)
                << elevation;
        const auto back = TrackManager::openFile(path);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->segments.size(), 1u);
        ASSERT_EQ(back->segments[0]->points.size(), std::size(elevations));
        // Whatever the text, the elevations read back must equal the floats first read.
        for (size_t i = 0; i < std::size(elevations); ++i)
            EXPECT_EQ(back->segments[0]->points[i]->altitude, read->segments[0]->points[i]->altitude) << i;
        if (isGpx) {
            // In GPX the waypoint's ele is written before its name.
            EXPECT_NE(text.find("<ele>752.6</ele>\n<name>Hut</name>"), std::string::npos);
            ASSERT_EQ(back->waypoints.size(), 1u);
            EXPECT_EQ(back->waypoints[0]->altitude, 752.6f);
        }
    }
}

// Fractions of a second and zone offsets, as most devices write them, give the same
// points and statistics as plain UTC times.
TEST(GpxFileTest, TimesWithFractionsAndOffsetsGiveTheSameStatistics)
{
    TestSupport::TempDir dir;
    std::shared_ptr<GpsTrack> plain;
    // The first style read becomes the plain reference. Each later style, with fractions or
    // offsets, is compared to it.
    for (const TrackFixtures::TimeStyle& style : TrackFixtures::timeStyles()) {
        SCOPED_TRACE(style.name);
        const auto track = openText(dir, "Timed.gpx", TrackFixtures::timedGpx(style));
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->segments.size(), 1u);
        ASSERT_EQ(track->waypoints.size(), 1u);
        TrackSegment& segment = *track->segments[0];
        // Speeds and durations exist only after the statistics are computed.
        segment.calculateTrackMetrics(true, true);
        if (!plain) {
            plain = track;
            // The reference fixes the waypoint and start time at 1405317610, and the segment lasts
            // 110 s.
            EXPECT_EQ(track->waypoints[0]->time, 1405317610);
            EXPECT_EQ(segment.startTime, 1405317610);
            EXPECT_EQ(segment.totalDuration, 110);
            EXPECT_GT(segment.avgSpeed, 0.0f);
            continue;
        }
        const TrackSegment& expected = *plain->segments[0];
        EXPECT_EQ(track->waypoints[0]->time, plain->waypoints[0]->time);
        const auto points = allPoints(*track);
        const auto expectedPoints = allPoints(*plain);
        ASSERT_EQ(points.size(), expectedPoints.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i]->time, expectedPoints[i]->time) << i;
            // Speeds are compared point by point, so a fraction of a second left in one style
            // would show up as a different step duration.
            EXPECT_EQ(points[i]->speed, expectedPoints[i]->speed) << i;
        }
        EXPECT_EQ(segment.startTime, expected.startTime);
        EXPECT_EQ(segment.totalDuration, expected.totalDuration);
        EXPECT_EQ(segment.movingDuration, expected.movingDuration);
        EXPECT_EQ(segment.ascentDuration, expected.ascentDuration);
        EXPECT_EQ(segment.distance, expected.distance);
        EXPECT_EQ(segment.avgSpeed, expected.avgSpeed);
        EXPECT_EQ(segment.maxSpeed, expected.maxSpeed);
    }
}

TEST(TrackFileDispatchTest, ExtensionsPathsAndNames)
{
    TestSupport::TempDir dir;
    const std::string body = gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>");
    // An upper-case ".GPX" ending still picks the GPX reader, and the name keeps the case as
    // written.
    const auto upper = openText(dir, "Walk.GPX", body);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->name, "Walk.GPX");
    EXPECT_EQ(upper->filePath, dir.file("Walk.GPX")) << "the path exactly as passed";

    // Non-ASCII folder and file names are UTF-8 paths.
    const std::string folder = dir.file("Z\xC3\xBCrich M\xC3\xA4rz");
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(TestSupport::writeFile(folder
            + "/R\xC3\xBC"
              "ckweg.gpx",
        body));
    const auto utf8 = TrackManager::openFile(folder
        + "/R\xC3\xBC"
          "ckweg.gpx");
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->name,
        "R\xC3\xBC"
        "ckweg.gpx");
    // An upper-case ".KML" ending picks the KML writer, and the file is created.
    EXPECT_TRUE(TrackManager::exportTrackToFile(folder + "/Kopie.KML", utf8.get()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Kopie.KML"));

    // An ending that no reader or writer handles gives a null track or false, and the writer
    // creates no file.
    EXPECT_EQ(openText(dir, "Walk.txt", body), nullptr);
    EXPECT_FALSE(TrackManager::exportTrackToFile(dir.file("Out.txt"), upper.get()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Out.txt"))) << "no file for an unknown ending";
    // A file that does not exist, a folder that does not exist and a null track each fail rather
    // than throw.
    EXPECT_EQ(TrackManager::openFile(dir.file("missing.gpx")), nullptr);
    EXPECT_FALSE(TrackManager::exportTrackToFile(dir.file("no/such/folder/out.gpx"), upper.get()));
    EXPECT_FALSE(TrackManager::exportTrackToFile(dir.file("null.gpx"), nullptr));
}

// Names and descriptions holding characters XML 1.0 does not allow (control characters
// other than tab, line feed and carriage return, U+FFFE and U+FFFF) are written without
// them, and bytes that are not UTF-8 (as a database written elsewhere may hold) as U+FFFD,
// so every format reads back what remains.
TEST(TrackFileDispatchTest, WrittenTextsReadBack)
{
    TestSupport::TempDir dir;
    // The UTF-8 bytes of U+FFFD, the replacement every ill-formed byte or sequence in these cases
    // is expected to become.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string raw;
        std::string kept;
    };
    // In the first case, the control characters other than tab and line feed, and U+FFFE and
    // U+FFFF, are removed, while an existing U+FFFD, &<> and 0x7F stay. In the later cases, each
    // byte of an ill-formed sequence gives its own U+FFFD, and a sequence cut short gives a single
    // one.
    const Case cases[] = {
        { "characters XML forbids",
            "Lake\x01 walk\x0B\tday\x1F\nend \xEF\xBF\xBE\xEF\xBF\xBF"
            "Caf\xC3\xA9 \xEF\xBF\xBD &<>\x7F",
            "Lake walk\tday\nend Caf\xC3\xA9 \xEF\xBF\xBD &<>\x7F" },
        { "a lone Latin-1 byte", "Caf\xE9 & Bar", "Caf" + fffd + " & Bar" },
        { "an encoded surrogate", "a\xED\xA0\x80z", "a" + fffd + fffd + fffd + "z" },
        { "overlong forms", "\xC0\xAF/\xE0\x80\xAF/\xF0\x80\x80\xAF",
            fffd + fffd + "/" + fffd + fffd + fffd + "/" + fffd + fffd + fffd + fffd },
        { "sequences cut short, at the end too", "\xE2\x82 x\xF0\x9F\x98", fffd + " x" + fffd },
        { "beyond U+10FFFF and bytes no sequence starts with", "\xF4\x90\x80\x80\xF8\xFF\x80",
            fffd + fffd + fffd + fffd + fffd + fffd + fffd },
        { "four-byte and other well-formed characters stay", "\xF0\x9F\x98\x80 \xE2\x82\xAC \xF4\x8F\xBF\xBD",
            "\xF0\x9F\x98\x80 \xE2\x82\xAC \xF4\x8F\xBF\xBD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsTrack track;
        track.name = c.raw;
        // Each field gets its own prefix ("d", "w", "wd", "s", "sd"), so a text written into the
        // wrong field shows up as a mismatch.
        track.description = "d" + c.raw;
        track.waypoints.push_back(
            std::make_shared<TrackWayPoint>(47.1, 9.5, 0.0f, 0, "w" + c.raw, "wd" + c.raw, -1, true));
        auto segment = std::make_shared<TrackSegment>();
        segment->name = "s" + c.raw;
        segment->description = "sd" + c.raw;
        segment->points.push_back(std::make_shared<TrackPoint>(47.1, 9.5, 0.0f, 0, -1.0f, -1, 0.0f, -1));
        track.segments.push_back(segment);

        // The same track is saved and read as GPX, KML and KMZ in turn; each export replaces the
        // file of that name.
        for (const char* name : { "texts.gpx", "texts.kml", "texts.kmz" }) {
            SCOPED_TRACE(name);
            const std::string path = dir.file(name);
            ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
            TrackFileDamage damage;
            const auto back = TrackManager::openFile(path, &damage);
            ASSERT_NE(back, nullptr);
            // Nothing written may leave the file unreadable. The damage description is printed if
            // the reader still reports damage.
            EXPECT_FALSE(damage.damaged) << damage.description();
            ASSERT_EQ(back->segments.size(), 1u);
            EXPECT_EQ(back->segments[0]->points.size(), 1u);
            if (std::string(name).find(".gpx") != std::string::npos) {
                EXPECT_EQ(back->name, c.kept);
                EXPECT_EQ(back->description, "d" + c.kept);
                ASSERT_EQ(back->waypoints.size(), 1u);
                EXPECT_EQ(back->waypoints[0]->name, "w" + c.kept);
                EXPECT_EQ(back->waypoints[0]->description, "wd" + c.kept);
                const std::string bytes = TestSupport::readFile(path);
                // The forbidden control characters are checked in the bytes themselves, not only
                // in what the reader returns.
                EXPECT_EQ(bytes.find('\x01'), std::string::npos);
                EXPECT_EQ(bytes.find('\x0B'), std::string::npos);
            } else {
                // KML keeps the names and descriptions of its placemarks only.
                EXPECT_EQ(back->segments[0]->name, "s" + c.kept);
                EXPECT_EQ(back->segments[0]->description, "sd" + c.kept);
            }
        }
    }
}

// What the readers pass over is noted with the track, by kind; a file of the program's own
// writers holds nothing more than its track.
TEST(TrackFileDispatchTest, ReadersNoteWhatTheyPassOver)
{
    TestSupport::TempDir dir;
    // The point is left open, without </trkpt>, so each case can append its own content inside it
    // before track() closes it.
    const std::string point
        = "<trkpt lat=\"47.1\" lon=\"9.5\"><ele>455</ele><time>2024-05-01T10:00:00Z</time>";
    const auto track = [&](const std::string& pointContent) {
        return gpx("<trk><trkseg>" + point + pointContent + "</trkpt></trkseg></trk>");
    };
    const auto kml = [](const std::string& placemarks) {
        // Declares the gx namespace as well, so a root attribute that declares a namespace is not
        // noted as other content.
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">"
               "<Document>"
            + placemarks + "</Document></kml>";
    };
    const std::string line
        = "<LineString><coordinates>9.5,47.1,400 9.51,47.11,410</coordinates></LineString>";
    // Two points TEN_O_CLOCK seconds apart, the second with the speed given, in metres per second.
    const auto timedPoints = [&](double speed) {
        return gpx("<trk><trkseg>" + point
            + "</trkpt><trkpt lat=\"47.101\" lon=\"9.5\">"
              "<time>2024-05-01T10:00:10Z</time><speed>"
            + std::to_string(speed) + "</speed></trkpt></trkseg></trk>");
    };
    // The speed the writer would write for that step: about 111 m in 10 s, so near 11 m/s. It is
    // derived with the same CoordinatesUtil function, converted from km/h by dividing by 3.6.
    const double stepSpeed = MapCore::CoordinatesUtil::getRawSpeedKMH(47.101, 9.5, 47.1, 9.5, 10) / 3.6;
    // The step's own speed, the one the writer writes, given with an attribute.
    std::string knots = timedPoints(stepSpeed);
    // Replaces the seven characters of "<speed>" with a start tag carrying a unit attribute. An
    // attribute alone makes an otherwise matching speed count as recorded.
    knots.replace(knots.find("<speed>"), 7, "<speed unit=\"knots\">");
    std::string twoSpeeds = timedPoints(stepSpeed);
    // Inserted before the first "</trkpt></trkseg>", which closes the second point, so that point
    // holds two equal speeds.
    twoSpeeds.insert(twoSpeeds.find("</trkpt></trkseg>"), "<speed>" + std::to_string(stepSpeed) + "</speed>");
    const auto elevated = [&](const std::string& elevation) {
        return gpx("<wpt lat=\"47.1\" lon=\"9.5\"><ele>" + elevation + "</ele></wpt>");
    };
    const auto altitude = [&](const std::string& tuple) {
        // The first tuple is sound, so the line exists in every case and only the tuple given
        // decides the bits.
        return kml("<Placemark><LineString><coordinates>9.51,47.11,410 " + tuple
            + "</coordinates></LineString></Placemark>");
    };
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        unsigned kinds;
        // The expected fileParts bits, set only by cases with metadata or a Document's
        // description.
        unsigned parts = 0;
    };
    // A speed within 0.01 m/s of the step's is taken as the writer's own; +0.011 is not. The least
    // 32-bit time, 1901-12-13T20:45:52, and times at or before 1970-01-01T00:00:00 are unknown,
    // while one second later is accepted. 1e39 fits a double but exceeds a float, so it is
    // unreadable as an elevation.
    const Case cases[] = {
        { "a track point as the program reads it", "plain.gpx", track(""), 0 },
        { "a waypoint with name, description, elevation and time", "wpt.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><ele>4</ele><time>2024-05-01T10:00:00Z</time><name>A</name>"
                "<desc>B</desc></wpt>"),
            0 },
        { "a speed of the first point, where the writer writes none", "speed.gpx",
            track("<speed>1.5</speed>"), PASSED_OVER_RECORDED_SPEEDS },
        { "a speed within 0.01 m/s of the step's, which the writer writes", "written.gpx",
            timedPoints(stepSpeed + 0.009), 0 },
        { "a speed beyond 0.01 m/s of the step's", "recorded.gpx", timedPoints(stepSpeed + 0.011),
            PASSED_OVER_RECORDED_SPEEDS },
        { "a course in whole degrees, which the writer writes back", "course.gpx",
            track("<course> 270.0 </course>"), 0 },
        { "a course with a fraction", "fractioncourse.gpx", track("<course>270.5</course>"),
            PASSED_OVER_RECORDED_SPEEDS },
        { "a course that is no course", "nocourse.gpx", track("<course>-1</course>"),
            PASSED_OVER_RECORDED_SPEEDS },
        { "a course with an attribute", "radcourse.gpx", track("<course unit=\"rad\">1</course>"),
            PASSED_OVER_RECORDED_SPEEDS },
        { "a course that holds its value in an element", "valuecourse.gpx",
            track("<course><value>45.7</value></course>"), PASSED_OVER_RECORDED_SPEEDS },
        { "a second course of a point", "twocourses.gpx", track("<course>10</course><course>20</course>"),
            PASSED_OVER_RECORDED_SPEEDS },
        { "a second speed of a point, equal to the first", "twospeeds.gpx", twoSpeeds,
            PASSED_OVER_RECORDED_SPEEDS },
        { "the step's speed with an attribute", "knots.gpx", knots, PASSED_OVER_RECORDED_SPEEDS },
        { "a course of a route point with an attribute", "rtecourse.gpx",
            gpx("<rte><rtept lat=\"47.1\" lon=\"9.5\"><course unit=\"rad\">1</course></rtept></rte>"),
            PASSED_OVER_RECORDED_SPEEDS | PASSED_OVER_ROUTES },
        { "one course and one speed a point, with namespaces, empty ones and empty children beside",
            "onecourse.gpx",
            gpx("<trk><trkseg>" + point
                + "<course xmlns=\"http://www.topografix.com/GPX/1/1\">10<x:unit xmlns:x=\"urn:x\"/></course>"
                  "<course/><course> </course></trkpt>"
                  "<trkpt lat=\"47.1\" lon=\"9.5\"><course>10</course></trkpt></trkseg></trk>"),
            0 },
        { "a speed of a waypoint", "wptspeed.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><speed>0</speed></wpt>"), PASSED_OVER_RECORDED_SPEEDS },
        { "a course of a waypoint", "wptcourse.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><course>90</course></wpt>"), PASSED_OVER_RECORDED_SPEEDS },
        { "a second track, both named", "two.gpx",
            gpx("<trk><name>Mon</name><trkseg/></trk><trk><name>Tue</name><trkseg/></trk>"),
            PASSED_OVER_TRACKS | PASSED_OVER_NAMES },
        { "a second track of the same name", "samename.gpx",
            gpx("<trk><name>Day</name><trkseg/></trk><trk><name> Day</name><trkseg/></trk>"), PASSED_OVER_TRACKS },
        { "a second track, one named", "onenamed.gpx",
            gpx("<trk><name>Mon</name><trkseg/></trk>"
                "<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"/></trkseg></trk>"),
            PASSED_OVER_TRACKS },
        { "a route alone", "route.gpx", gpx("<rte><name>Plan</name><rtept lat=\"47.1\" lon=\"9.5\"/></rte>"),
            PASSED_OVER_ROUTES },
        { "heart rate, whatever the extension holds", "hr.gpx",
            track("<extensions><tpx:TrackPointExtension><tpx:hr>120</tpx:hr><name>x</name><cmt>y</cmt>"
                  "</tpx:TrackPointExtension></extensions>"),
            PASSED_OVER_EXTENSIONS },
        { "comments and symbols of waypoints", "wptdetails.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><cmt>c</cmt><sym>Flag</sym></wpt>"),
            PASSED_OVER_COMMENTS | PASSED_OVER_SYMBOLS },
        { "satellites and dilution", "sat.gpx", track("<sat>7</sat><hdop>1.2</hdop><PDOP>2</PDOP>"),
            PASSED_OVER_SATELLITES },
        { "names, descriptions and links of track points", "pointnames.gpx",
            track("<name>p</name><desc>d</desc><link href=\"https://127.0.0.1/\"/>"), PASSED_OVER_DETAILS },
        { "a type and an extension of the track", "trkdetails.gpx",
            gpx("<trk><type>run</type><extensions><color>red</color></extensions><trkseg/></trk>"),
            PASSED_OVER_DETAILS | PASSED_OVER_EXTENSIONS },
        { "a fraction of a second", "fraction.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><time>2024-05-01T10:00:00.250Z</time></trkpt>"
                "</trkseg></trk>"),
            PASSED_OVER_TIME_FRACTIONS },
        { "the least 32-bit time, fraction and all, of every point", "nofix.gpx",
            gpx("<trk><trkseg>"
                "<trkpt lat=\"47.1\" lon=\"9.5\"><time>1901-12-13T20:45:52.2073437Z</time></trkpt>"
                "<trkpt lat=\"47.2\" lon=\"9.5\"><time>1901-12-13T20:45:52.2073437Z</time></trkpt>"
                "</trkseg></trk>"),
            PASSED_OVER_UNKNOWN_TIMES },
        { "a waypoint's time of 1234", "medieval.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><time>1234-12-12T08:00:00.123Z</time></wpt>"),
            PASSED_OVER_UNKNOWN_TIMES },
        { "times of points and route points at and before 1970", "sixties.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><time>1965-05-01T10:00:00Z</time></trkpt>"
                "<trkpt lat=\"47.1\" lon=\"9.5\"><time>1969-12-31T23:59:59Z</time></trkpt></trkseg></trk>"
                "<rte><rtept lat=\"47.1\" lon=\"9.5\"><time>1970-01-01T00:00:00Z</time></rtept></rte>"),
            PASSED_OVER_UNKNOWN_TIMES | PASSED_OVER_ROUTES },
        { "texts that are no time", "yesterday.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><time>yesterday</time></wpt>"
                "<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><time>2024-05-01 10:00:00</time></trkpt>"
                "</trkseg></trk>"),
            PASSED_OVER_UNKNOWN_TIMES },
        { "a blank time, and the first second after 1970", "blank.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><time> \n </time></trkpt>"
                "<trkpt lat=\"47.1\" lon=\"9.5\"><time>1970-01-01T00:00:01Z</time></trkpt></trkseg></trk>"),
            0 },
        { "elevations that are no number", "elevations.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><ele>1234 m</ele></wpt><trk><trkseg>" + point
                + "</trkpt><trkpt lat=\"47.1\" lon=\"9.5\"><ele>812,5</ele></trkpt></trkseg></trk>"),
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "the elevation of a route point", "rteele.gpx",
            gpx("<rte><rtept lat=\"47.1\" lon=\"9.5\"><ele>2 000</ele></rtept></rte>"),
            PASSED_OVER_UNREADABLE_ELEVATIONS | PASSED_OVER_ROUTES },
        { "an elevation beyond a double's range", "huge.gpx", elevated("1e999"),
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "a depth beyond a double's range", "deep.gpx", elevated("-1e400"),
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "an elevation within a double's range but beyond a float's", "float.gpx", elevated("1e39"),
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "a blank elevation is none", "blankele.gpx", elevated(" \n "), 0 },
        { "a KML altitude that is no number", "abc.kml", altitude("9.5,47.1,abc"),
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "a KML altitude beyond a float's range", "huge.kml", altitude("9.5,47.1,1e999"),
            PASSED_OVER_UNREADABLE_ELEVATIONS },
        { "an empty KML altitude is none", "empty.kml", altitude("9.5,47.1,, 9.52,47.12,"), 0 },
        { "points and waypoints without a readable position", "nowhere.gpx",
            gpx("<wpt lat=\"\" lon=\"9.5\"><name>w</name></wpt><trk><trkseg>"
                "<trkpt lat=\"47,12\" lon=\"9.5\"/><trkpt lat=\"undefined\" lon=\"9.5\"/>"
                "<trkpt lat=\"47.1\" lon=\"9.5\"/></trkseg></trk>"),
            PASSED_OVER_NO_POSITION },
        { "a route point outside the world", "beyond.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"/></trkseg></trk>"
                "<rte><rtept lat=\"95.0\" lon=\"9.5\"/></rte>"),
            PASSED_OVER_NO_POSITION | PASSED_OVER_ROUTES },
        { "empty elements: metadata and waypoint extensions, a route, a second track", "empty.gpx",
            gpx("<metadata><extensions></extensions><author> </author><x:y xmlns:x=\"urn:x\"/></metadata>"
                "<wpt lat=\"47.1\" lon=\"9.5\"><extensions>\n  <!-- nothing -->\n</extensions><cmt/></wpt>"
                "<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><extensions><x:hr xmlns:x=\"urn:x\"/>"
                "</extensions></trkpt></trkseg></trk><rte></rte><trk></trk><trk>\n</trk><extensions/>"),
            0 },
        { "a fraction of zero", "zero.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><time>2024-05-01T10:00:00.000Z</time></trkpt>"
                "</trkseg></trk>"),
            0 },
        { "the file's metadata", "metadata.gpx",
            gpx("<metadata><name>Alps 2024</name><desc>Three days</desc><author><name>Anna</name></author>"
                "<copyright author=\"Anna\"><license>https://127.0.0.1/cc</license></copyright>"
                "<link href=\"https://127.0.0.1/\"/><time>2024-05-01T10:00:00Z</time>"
                "<keywords>alps</keywords>"
                "<bounds minlat=\"47\" minlon=\"9\" maxlat=\"48\" maxlon=\"10\"/>"
                "<extensions><x>1</x></extensions></metadata><trk><trkseg/></trk>"),
            PASSED_OVER_FILE_DESCRIPTION,
            FILE_PART_NAME | FILE_PART_DESCRIPTION | FILE_PART_AUTHOR | FILE_PART_COPYRIGHT | FILE_PART_LINKS
                | FILE_PART_TIME | FILE_PART_KEYWORDS | FILE_PART_EXTENSIONS },
        { "metadata the writer writes back: the listed name, an empty description, bounds, declarations",
            "listed.gpx",
            "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"x\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 gpx.xsd\"><metadata><name> listed </name>"
            "<desc>  </desc><bounds minlat=\"47\" minlon=\"9\" maxlat=\"48\" maxlon=\"10\"/></metadata>"
            "<trk><trkseg/></trk></gpx>",
            0 },
        { "GPX 1.0 top-level elements, an empty name", "old.gpx",
            "<gpx version=\"1.0\" creator=\"x\"><name></name><author>Anna</author><email>a@127.0.0.1</email>"
            "<url>https://127.0.0.1/</url><time>2024-05-01T10:00:00Z</time><keywords>k</keywords>"
            "<trk><trkseg/></trk></gpx>",
            PASSED_OVER_FILE_DESCRIPTION,
            FILE_PART_AUTHOR | FILE_PART_LINKS | FILE_PART_TIME | FILE_PART_KEYWORDS },
        { "top-level extensions", "ext.gpx", gpx("<trk><trkseg/></trk><extensions><x>1</x></extensions>"),
            PASSED_OVER_FILE_DESCRIPTION, FILE_PART_EXTENSIONS },
        { "an unknown top-level element and a root attribute that declares nothing", "other.gpx",
            "<gpx version=\"1.1\" creator=\"x\" lang=\"de\"><trk><trkseg/></trk><note>n</note></gpx>",
            PASSED_OVER_OTHER },
        { "a point in a track's name is not read", "inname.gpx",
            gpx("<trk><name>T<trkpt lat=\"47.2\" lon=\"9.5\"/></name><trkseg/></trk>"), PASSED_OVER_OTHER },
        { "a point in a point's elevation is not read", "inele.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><ele>4<trkpt lat=\"47.2\" lon=\"9.5\"/></ele>"
                "</trkpt></trkseg></trk>"),
            PASSED_OVER_OTHER },
        { "a route point in a route point's elevation, in a route merged into the track, is not read",
            "inrte.gpx",
            gpx("<rte><rtept lat=\"47.1\" lon=\"9.5\"><ele>4<rtept lat=\"47.2\" lon=\"9.5\"/></ele>"
                "</rtept></rte>"),
            PASSED_OVER_ROUTES | PASSED_OVER_OTHER },
        { "a waypoint in a waypoint's name is not read", "inwptname.gpx",
            gpx("<wpt lat=\"47.1\" lon=\"9.5\"><name>w<wpt lat=\"47.2\" lon=\"9.5\"/></name></wpt>"),
            PASSED_OVER_OTHER },
        { "a point outside any segment: in the track one of its details, in its extensions one of them, "
          "an empty one nothing",
            "outside.gpx",
            gpx("<trk><trkpt lat=\"47.1\" lon=\"9.5\"/><trkpt> </trkpt><extensions><trkpt lat=\"47.1\" "
                "lon=\"9.5\"/></extensions><trkseg/></trk>"),
            PASSED_OVER_DETAILS | PASSED_OVER_EXTENSIONS },
        { "an attribute of a point beside its position", "attr.gpx",
            gpx("<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\" id=\"1\"/></trkseg></trk>"),
            PASSED_OVER_DETAILS },
        { "KML lines as the program reads them", "lines.kml",
            kml("<Placemark><name>L</name>" + line + "</Placemark>"), 0 },
        { "KML styles, of the document, a placemark and a line", "styles.kml",
            kml("<Style id=\"s\"/><Placemark><name>L</name><styleUrl>#s</styleUrl>"
                "<LineString><tessellate>1</tessellate><coordinates>9.5,47.1</coordinates></LineString>"
                "</Placemark>"),
            PASSED_OVER_STYLES },
        { "KML overlays, network links and views", "overlays.kml",
            kml("<LookAt><range>1</range></LookAt><GroundOverlay><Icon><href>a.png</href></Icon>"
                "</GroundOverlay>"
                "<Folder><ScreenOverlay/><NetworkLink><Link><href>https://127.0.0.1/</href></Link>"
                "</NetworkLink>"
                "</Folder><Placemark><Camera/>"
                + line + "</Placemark>"),
            PASSED_OVER_OVERLAYS | PASSED_OVER_NETWORK_LINKS | PASSED_OVER_VIEWS },
        { "a point and a polygon beside the line of a placemark", "beside.kml",
            kml("<Placemark><MultiGeometry>" + line
                + "<Point><coordinates>9.5,47.1</coordinates></Point></MultiGeometry><Polygon/></Placemark>"),
            PASSED_OVER_GEOMETRY },
        { "the document's name, description, snippet, author, time and the rest", "doc.kml",
            kml("<name>Alps 2024</name><description>Three days</description><Snippet>s</Snippet>"
                "<atom:author><atom:name>Anna</atom:name></atom:author><TimeSpan><begin>2024</begin>"
                "</TimeSpan>"
                "<open>1</open><Placemark>"
                + line + "</Placemark>"),
            PASSED_OVER_FILE_DESCRIPTION | PASSED_OVER_OTHER,
            FILE_PART_NAME | FILE_PART_DESCRIPTION | FILE_PART_AUTHOR | FILE_PART_TIME },
        { "names the writer writes: the website's, the listed one, an empty one; those of the line's folder "
          "are the track's",
            "named.kml",
            kml("<name>tessalinemap.org</name><Folder><name>Mine</name><description>d</description>"
                "<Folder><name>named</name></Folder><Folder><name/></Folder><Placemark>"
                + line + "</Placemark></Folder>"),
            0 },
        { "a folder's name and description given twice alike", "twice.kml",
            kml("<Folder><name>Day</name><description>d</description><name>Day</name><description>d</description>"
                "<Placemark>"
                + line + "</Placemark></Folder>"),
            0 },
        { "names and descriptions of further folders", "folders.kml",
            kml("<name>folders</name><Folder><name>Day 1</name><Placemark>" + line
                + "</Placemark></Folder><Folder><name>Day 2</name><description>d</description></Folder>"),
            PASSED_OVER_FOLDERS },
        { "a placemark without a line is passed over whole, its style with it", "stop.kml",
            kml("<Placemark>" + line
                + "</Placemark>"
                  "<Placemark id=\"p\"><styleUrl>#s</styleUrl><Point><coordinates>9.5,47.1</coordinates>"
                  "</Point></Placemark>"),
            PASSED_OVER_PLACEMARKS },
        { "an identifier of a placemark with a line", "id.kml",
            kml("<Placemark id=\"p\">" + line + "</Placemark>"), PASSED_OVER_DETAILS },
        { "a KML point", "point.kml",
            kml("<Placemark>" + line
                + "</Placemark><Placemark><Point><coordinates>9.5,47.1</coordinates></Point>"
                  "</Placemark>"),
            PASSED_OVER_PLACEMARKS },
        { "empty KML placemarks, or holding only an empty name, white space and comments",
            "emptyplacemarks.kml",
            kml("<Placemark>" + line
                + "</Placemark><Placemark/><Placemark><name></name> <!-- none --> </Placemark>"
                  "<Placemark>\n</Placemark>"),
            0 },
        { "KML tuples without a sound position beside sound ones", "tuples.kml",
            kml("<Placemark><LineString><coordinates>9.5,47.1 9.5,95.0 abc,47.1 9.5,47.1,400,1 9.51,47.11"
                "</coordinates></LineString></Placemark>"),
            PASSED_OVER_NO_POSITION },
        { "empty KML elements: a snippet, extended data, a folder's, a style", "emptykml.kml",
            kml("<Snippet/><ExtendedData> </ExtendedData><Folder><snippet/>"
                "<Placemark><ExtendedData><!-- none --></ExtendedData><styleUrl></styleUrl>"
                + line + "</Placemark></Folder>"),
            0 },
        { "KML extended data and a time stamp", "data.kml",
            kml("<Placemark><ExtendedData><Data name=\"hr\"><value>1</value></Data></ExtendedData>"
                "<TimeStamp><when>2024-05-01T10:00:00Z</when></TimeStamp>"
                + line + "</Placemark>"),
            PASSED_OVER_EXTENSIONS | PASSED_OVER_DETAILS },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = openText(dir, c.file, c.text);
        // A shared_ptr tests true only when the file was read, so the kinds below are never taken
        // from a null track.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->passedOver.kinds, c.kinds);
        EXPECT_EQ(read->passedOver.fileParts, c.parts);
    }

    // Written here with waypoints, descriptions, times and speeds, and read again.
    GpsTrack own;
    own.name = "own";
    own.description = "about";
    own.waypoints.push_back(
        std::make_shared<TrackWayPoint>(47.1, 9.5, 455.0f, 1375515000, "w", "d", -1, true));
    auto segment = std::make_shared<TrackSegment>();
    segment->name = "s";
    segment->description = "sd";
    for (int i = 0; i < 3; ++i)
        segment->addTrackPoint(std::make_shared<TrackPoint>(
            47.1 + i * 0.001, 9.5, 455.0f, 1375515000 + 10 * i, -1.0f, -1, 0.0f, -1));
    // The statistics give each point after the first a speed, so the writer writes speeds that the
    // reader must recognise as its own.
    segment->calculateTrackMetrics(true, true);
    own.segments.push_back(segment);
    for (const char* name : { "own.gpx", "own.kml", "own.kmz" }) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, &own));
        const auto read = TrackManager::openFile(path);
        ASSERT_TRUE(read);
        // A file from the program's own writers, in every format, must read back with no
        // passed-over bit set.
        EXPECT_EQ(read->passedOver.kinds, 0u);
    }
}

// Speeds and courses the writer writes read back as written: the speeds of a recording
// with coordinates of 15 decimals (written with 8) at walking pace, of a step to and from a
// (0, 0) fix, and courses in whole degrees.
TEST(TrackFileDispatchTest, SpeedsAndCoursesTheWriterWritesReadBackEqual)
{
    TestSupport::TempDir dir;
    // Builds one segment with points one second apart and no elevation. Each point's course is (i
    // * 7) % 360, so the courses are whole degrees that vary.
    const auto recording = [](const std::vector<std::array<double, 2>>& positions) {
        auto segment = std::make_shared<TrackSegment>();
        for (size_t i = 0; i < positions.size(); ++i)
            segment->addTrackPoint(std::make_shared<TrackPoint>(positions[i][0], positions[i][1],
                NO_ELEVATION, 1714557600 + static_cast<int64_t>(i), -1.0f,
                static_cast<int16_t>((i * 7) % 360), 0.0f, -1));
        auto track = std::make_shared<GpsTrack>();
        track->segments.push_back(segment);
        return track;
    };
    // 300 fixes one second apart, 0.3 to 1.4 m/s in changing directions.
    std::vector<std::array<double, 2>> walk { { 47.138012345678912, 9.518012345678912 } };
    for (int i = 1; i < 300; ++i) {
        // ((i * 37) % 100) runs over 0 to 99, so each step is 0.3 to 1.389 m.
        const double metres = 0.3 + 1.1 * ((i * 37) % 100) / 100.0;
        const double angle = i * 0.7;
        // Metres are turned into degrees with 111200 m per degree of latitude and 75800 m per
        // degree of longitude.
        walk.push_back({ walk.back()[0] + metres * std::cos(angle) / 111200.0,
            walk.back()[1] + metres * std::sin(angle) / 75800.0 });
    }
    // A fix at (0, 0) between two real ones gives the steps to and from it very large distances;
    // their speeds must still read back as written.
    const std::vector<std::array<double, 2>> noFix { { 47.1, 9.5 }, { 0, 0 }, { 47.1001, 9.5 } };
    for (const auto& [name, positions] :
        { std::pair { "walk.gpx", walk }, std::pair { "nofix.gpx", noFix } }) {
        SCOPED_TRACE(name);
        const auto written = recording(positions);
        const std::string path = dir.file(name);
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, written.get()));
        const auto read = TrackManager::openFile(path);
        ASSERT_TRUE(read);
        // No bit means every written speed matched its step within the reader's tolerance and
        // every course was a whole degree.
        EXPECT_EQ(read->passedOver.kinds, 0u);
        const auto points = allPoints(*read);
        ASSERT_EQ(points.size(), positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(points[i]->course, written->segments[0]->points[i]->course) << i;
    }
}

// What follows the place where a damaged file broke off is passed over, with the line that
// could not be read; a file cut at its very end too. A KML line cut inside its coordinates
// keeps what its tuples before the break left out, lines before it.
TEST(TrackFileDispatchTest, WhatFollowsABreakIsPassedOver)
{
    TestSupport::TempDir dir;
    // A complete track placed before each break, so the files hold something read before the
    // break.
    const std::string segment = "<trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"/></trkseg></trk>";
    struct Case {
        const char* file;
        std::string text;
        // The line, counted from 1, at which reading stopped. In "amp.gpx" it is the line holding
        // the bare "&". In "cut.gpx" and "cut.kml" it is the last line, where the closing tags are
        // missing.
        unsigned long line;
        unsigned more = 0; // passed over beside what follows the break
    };
    const Case cases[] = {
        { "amp.gpx",
            "<gpx version=\"1.1\" creator=\"x\">\n" + segment
                + "\n<wpt lat=\"47\" lon=\"9\"><name>Fish & chips</name>"
                  "</wpt>\n"
                + segment + "\n</gpx>\n",
            3 },
        { "cut.gpx", "<gpx version=\"1.1\" creator=\"x\">\n" + segment + "\n<wpt lat=\"47\" lon=\"9\"/>", 3 },
        { "cut.kml",
            "<kml><Document>\n<Placemark><LineString><coordinates>9.5,47.1 9.6,47.2 </coordinates>"
            "</LineString>"
            "</Placemark>\n</Document>",
            3 },
        { "cutcoordinates.kml",
            "<kml><Document>\n<Placemark><LineString><coordinates>\n9.5,47.1,abc\n9.6,47.2,5\n9.7,47.3,6\n"
            "9.8,95,7\n9.9,47.4,8\n9.95,4",
            8, PASSED_OVER_UNREADABLE_ELEVATIONS | PASSED_OVER_NO_POSITION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TrackFileDamage damage;
        const auto track = openText(dir, c.file, c.text, &damage);
        ASSERT_TRUE(track);
        EXPECT_TRUE(damage.damaged);
        // PASSED_OVER_AFTER_BREAK is expected in every case, together with whatever else the case
        // passed over.
        EXPECT_EQ(track->passedOver.kinds, PASSED_OVER_AFTER_BREAK | c.more);
        EXPECT_EQ(track->passedOver.breakLine, c.line);
    }
}

TEST(TrackFileUtilsTest, FileNameFromPath)
{
    // Both slash and backslash end a folder name, even mixed in one path. A path ending in a
    // separator, or an empty one, gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/anna/Tracks/Walk.gpx", "Walk.gpx" },
        { "C:\\Users\\anna\\Walk.kml", "Walk.kml" },
        { "C:\\Users/anna\\mixed/Walk.kmz", "Walk.kmz" },
        { "Walk.gpx", "Walk.gpx" },
        { "/home/anna/", "" },
        { "C:\\Tracks\\", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFileNameFromPath(c.first), c.second) << c.first;
}

TEST(TrackFileUtilsTest, HttpAndW3CTimesUnderADecimalCommaLocale)
{
    // Under a locale with a decimal comma, parsing and formatting must still use English day names
    // and a decimal point. The test is skipped where that locale is missing.
    TrackFixtures::LocaleGuard guard("de_DE.UTF-8");
    if (!guard.active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup generates it)";
    // The three HTTP date forms, all for the same instant, 1994-11-06 08:49:37 GMT.
    const char* const accepted[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT", // RFC 1123
        "Sunday, 06-Nov-94 08:49:37 GMT", // RFC 850
        "Sun Nov  6 08:49:37 1994", // asctime
    };
    for (const char* text : accepted) {
        tm fields;
        ASSERT_TRUE(ParseRfcTime(text, &fields)) << text;
        // tm_year counts from 1900 and tm_mon from 0, so 94 and 10 are 1994 and November.
        EXPECT_EQ(fields.tm_year, 94) << text;
        EXPECT_EQ(fields.tm_mon, 10) << text;
        EXPECT_EQ(fields.tm_mday, 6) << text;
        EXPECT_EQ(fields.tm_hour, 8) << text;
        EXPECT_EQ(fields.tm_min, 49) << text;
        EXPECT_EQ(fields.tm_sec, 37) << text;
        // timegm reads the fields as UTC, which gives 784111777 seconds since 1970 for all three
        // forms.
        EXPECT_EQ(timegm(&fields), 784111777) << text;
    }
    tm fields;
    // A W3C time is not one of the accepted HTTP forms; German day names and a null text are
    // refused as well.
    EXPECT_FALSE(ParseRfcTime("1994-11-06T08:49:37Z", &fields));
    EXPECT_FALSE(ParseRfcTime("So, 06 Nov 1994 08:49:37 GMT", &fields)) << "English names only";
    EXPECT_FALSE(ParseRfcTime(nullptr, &fields));

    // The same instant written back in both forms, so parsing and formatting match.
    EXPECT_EQ(FormatW3CTime(784111777), "1994-11-06T08:49:37Z");
    EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");

    // Numbers written and read under the decimal-comma locale keep their point.
    TestSupport::TempDir dir;
    GpsTrack track;
    auto segment = std::make_shared<TrackSegment>();
    // 47.25 and 455.5 are exact in binary. The comparison after reading can be exact, and a comma
    // written anywhere would show up in the text.
    segment->points.push_back(std::make_shared<TrackPoint>(47.25, 9.5, 455.5f, 0, 3.25f, -1, 0.0f, -1));
    track.segments.push_back(segment);
    for (const char* name : { "comma.gpx", "comma.kml" }) {
        ASSERT_TRUE(TrackManager::exportTrackToFile(dir.file(name), &track));
        // "47,25" would mean the locale's decimal comma leaked into the file.
        EXPECT_EQ(TestSupport::readFile(dir.file(name)).find("47,25"), std::string::npos) << name;
        const auto back = TrackManager::openFile(dir.file(name));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(allPoints(*back).size(), 1u) << name;
        // The value must read back as 47.25, so the reader also ignores the locale's decimal
        // comma.
        EXPECT_EQ(allPoints(*back)[0]->latitude, 47.25) << name;
        EXPECT_EQ(allPoints(*back)[0]->altitude, 455.5f) << name;
    }
}
