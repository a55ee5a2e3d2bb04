/*
 * Checks the track model through its public fields: the numbering and defaults of new tracks,
 * waypoints and segments, waypoint lookup by identity and row id, the choice of the segment to
 * edit, and the statistics that calculateTrackMetrics derives from a segment's points. Statistics
 * cases are built with fix and segmentOf, then judged by lambdas or by the 24-value vector of
 * statisticsOf, so one compare covers every field. One test checks that feeding points one at a
 * time through addTrackPoint reaches exactly the same doubles as a single recomputation over equal
 * points.
 */
#include "trackreader/GpsTrack.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

using namespace MapTrack;

namespace {

// Only position, altitude and time vary between points. A point built here reads speed -1 and
// distance 0 until the statistics store values into it, which the store tests rely on.
std::shared_ptr<TrackPoint> fix(double latitude, double longitude, float altitude, int64_t time)
{
    return std::make_shared<TrackPoint>(latitude, longitude, altitude, time, -1.0f, -1, 0.0f, -1);
}

// Degrees of latitude that the statistics' haversine (radius 6367 km) counts as km.
double degreesForKm(double km)
{
    // Inverts the arc length: 10 km gives 10 / 6367 rad, about 0.08999 degrees, so a step of that
    // many degrees measures 10 km in the statistics.
    return km / 6367.0 * 180.0 / M_PI;
}

// Every statistic of a segment, in field order.
std::vector<double> statisticsOf(const TrackSegment& s)
{
    // Indices 2, 3 and 4 are minAltitude, maxAltitude and startTime, which the one-point case sets
    // by index. Integer fields are widened to double so that one vector equality compares them
    // all.
    return { s.ascent, s.descent, s.minAltitude, s.maxAltitude, double(s.startTime), double(s.ascentDuration),
        double(s.descentDuration), double(s.flatDuration), double(s.movingDuration), double(s.totalDuration),
        s.distance, s.ascentDistance, s.descentDistance, s.flatDistance, s.maxSpeed, s.avgSpeed,
        s.avgMovingSpeed, s.ascentSpeed, s.descentSpeed, s.flatSpeed, s.timedDistance, s.timedAscentDistance,
        s.timedDescentDistance, s.timedFlatDistance };
}

TrackSegment segmentOf(const std::vector<std::shared_ptr<TrackPoint>>& points)
{
    TrackSegment segment;
    // The point pointers are shared, not copied, so the per-point distance and speed that the call
    // stores land in the caller's points as well.
    segment.points = points;
    segment.calculateTrackMetrics(true, true);
    return segment;
}

} // namespace

TEST(TrackModelTest, ConstructorsAndInstanceNumbers)
{
    GpsTrack first;
    GpsTrack second;
    // Each construction takes the next process-wide number, so two tracks made back to back differ
    // by exactly one. The row id and time of a new track are -1.
    EXPECT_EQ(second.instanceNumber, first.instanceNumber + 1);
    EXPECT_EQ(first.dbRowId, -1);
    EXPECT_EQ(first.time, -1);
    EXPECT_TRUE(first.name.empty() && first.filePath.empty() && first.segments.empty());

    // The arguments are position, altitude, time, name, a second text, row id and visibility. Type
    // and kind are not among them and keep -1 and 0.
    TrackWayPoint a(47.1, 9.5, 455.0f, 1000, "Vaduz", "Town", 7, false);
    TrackWayPoint b(0, 0, 0, 0, "", "", -1, true);
    EXPECT_EQ(b.instanceNumber, a.instanceNumber + 1);
    EXPECT_EQ(a.type, -1);
    EXPECT_EQ(a.kind, 0);
    EXPECT_TRUE(a.url.empty());
    EXPECT_EQ(a.dbRowId, 7);
    EXPECT_FALSE(a.visible);

    TrackSegment segment;
    EXPECT_EQ(segment.dbRowId, -1);
    // A fresh segment holds 0 in every statistic, min and max altitude included, unlike a segment
    // recomputed from no points (see the first statistics case).
    EXPECT_EQ(statisticsOf(segment), std::vector<double>(24, 0.0)) << "all statistics 0 after construction";

    // The payload interface converts back to the model object.
    auto waypoint = std::make_shared<TrackWayPoint>(1, 2, 3, 4, "w", "", -1, true);
    // The waypoint is reached through its payload base, as a bookmark marker holds it. A
    // dynamic_cast back to the right model type succeeds; a cast to another model type gives null.
    MapGenerator::PayloadInterface* payload = waypoint.get();
    EXPECT_EQ(dynamic_cast<TrackWayPoint*>(payload), waypoint.get());
    EXPECT_EQ(dynamic_cast<TrackSegment*>(payload), nullptr);
}

TEST(TrackModelTest, WaypointsByIdentityAndRowId)
{
    GpsTrack track;
    auto a = std::make_shared<TrackWayPoint>(1, 2, 0, 0, "same", "", 11, true);
    auto b = std::make_shared<TrackWayPoint>(1, 2, 0, 0, "same", "", 12, true);
    auto c = std::make_shared<TrackWayPoint>(3, 4, 0, 0, "other", "", 12, true);
    track.waypoints = { a, b, c };

    // A new object with the same values and row id as a is not in the list: removal compares
    // pointers, so nothing goes.
    track.removeWaypoint(std::make_shared<TrackWayPoint>(1, 2, 0, 0, "same", "", 11, true));
    EXPECT_EQ(track.waypoints.size(), 3u) << "equal values are not the same waypoint";
    // b and c both carry row id 12; the lookup goes in list order and returns b.
    EXPECT_EQ(track.getWaypointWithDBRowId(12), b) << "the first with the row id";
    EXPECT_EQ(track.getWaypointWithDBRowId(99), nullptr);

    track.removeWaypoint(b);
    EXPECT_EQ(track.waypoints, (std::vector<std::shared_ptr<TrackWayPoint>> { a, c }));
}

// Editing works on the first segment that holds a point, whatever empty segments stand
// before it; on the first one when none holds a point, on none without segments.
TEST(TrackModelTest, TheSegmentToEditIsTheFirstThatHoldsAPoint)
{
    // Each call makes a new segment, so no two entries share an object and the pointer compare in
    // the loop finds the exact entry.
    const auto empty = [] { return std::make_shared<TrackSegment>(); };
    const auto holding = [] {
        auto segment = std::make_shared<TrackSegment>();
        segment->points.push_back(fix(47.1, 9.5, 455.0f, 0));
        return segment;
    };
    const struct {
        const char* name;
        std::vector<std::shared_ptr<TrackSegment>> segments;
        int index;
    } cases[] = {
        { "no segment", {}, -1 },
        { "one empty", { empty() }, 0 },
        { "all empty", { empty(), empty(), empty() }, 0 },
        { "first holds a point", { holding(), holding() }, 0 },
        { "empty ones before", { empty(), empty(), holding(), empty(), holding() }, 2 },
        { "a missing one before", { nullptr, holding() }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GpsTrack track;
        track.segments = c.segments;
        EXPECT_EQ(track.segmentToEditIndex(), c.index);
        // For index -1 the expected pointer is null without indexing, since the vector may be
        // empty. The nullptr entry shows that a missing segment is passed over like an empty one.
        EXPECT_EQ(track.segmentToEdit(), c.index < 0 ? nullptr : c.segments[size_t(c.index)]);
    }
}

TEST(TrackModelTest, SegmentStatistics)
{
    // All points lie on longitude 0, so each step of tenKm along the meridian is 10 km whatever
    // the latitude.
    const double tenKm = degreesForKm(10);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<TrackPoint>> points;
        std::function<void(const TrackSegment&)> check;
    };
    const Case cases[] = {
        { "no points: the reset values", {},
            [](const TrackSegment& s) {
                // FLT_MAX and FLT_MIN: a recomputation over no points leaves the range at its
                // start values, the max at the smallest positive normal float rather than at the
                // lowest one.
                EXPECT_EQ(s.minAltitude, 3.4028235e38f);
                EXPECT_EQ(s.maxAltitude, 1.1754944e-38f);
                EXPECT_EQ(s.distance, 0);
                EXPECT_EQ(s.totalDuration, 0);
            } },
        { "one point", { fix(47, 9, 250, 1000) },
            [](const TrackSegment& s) {
                // One point makes no step. Every duration, distance and speed stays 0, and only
                // the altitude range and start time come from it.
                std::vector<double> expected(24, 0.0);
                expected[2] = expected[3] = 250; // min and max altitude
                expected[4] = 1000; // start time
                EXPECT_EQ(statisticsOf(s), expected);
            } },
        { "10 km and 100 m up in an hour", { fix(0, 0, 500, 1000), fix(tenKm, 0, 600, 4600) },
            [tenKm](const TrackSegment& s) {
                // Times 1000 to 4600 give 3600 s. The single step rises from 500 to 600 m, so all
                // its time and distance are ascent and moving.
                EXPECT_EQ(s.totalDuration, 3600);
                EXPECT_NEAR(s.distance, 10, 1e-4);
                // The averages rest on the haversine 10 km over 1 h. maxSpeed uses the other
                // distance and comes to about 10.006 km/h (0.08999 x 60 x 1.1515 x 1.609344),
                // hence its own expected value.
                EXPECT_NEAR(s.avgSpeed, 10, 1e-4);
                EXPECT_EQ(s.ascent, 100);
                EXPECT_EQ(s.ascentDuration, 3600);
                EXPECT_NEAR(s.ascentDistance, 10, 1e-4);
                EXPECT_NEAR(s.ascentSpeed, 10, 1e-4);
                EXPECT_EQ(s.movingDuration, 3600);
                EXPECT_NEAR(s.avgMovingSpeed, 10, 1e-4);
                // The step speed is the law-of-cosines distance (111.19 km per degree).
                EXPECT_NEAR(s.maxSpeed, tenKm * 60 * 1.1515 * 1.609344, 1e-3);
                EXPECT_EQ(s.descent, 0);
                EXPECT_EQ(s.descentDuration + s.flatDuration, 0);
                EXPECT_EQ(s.descentDistance + s.flatDistance, 0);
                EXPECT_EQ(s.minAltitude, 500);
                EXPECT_EQ(s.maxAltitude, 600);
                EXPECT_EQ(s.startTime, 1000);
            } },
        { "86001 s apart: a pause, but the distance counts", { fix(0, 0, 5, 1), fix(tenKm, 0, 5, 86002) },
            [](const TrackSegment& s) {
                // The step lasts 86002 - 1 = 86001 s, one above the limit the next case shows, so
                // it gives no duration and no speed. Its 10 km still count, as flat distance,
                // since both points stand at 5 m.
                EXPECT_EQ(s.totalDuration, 0);
                EXPECT_EQ(s.movingDuration, 0);
                EXPECT_EQ(s.flatDuration, 0);
                EXPECT_EQ(s.maxSpeed, 0);
                EXPECT_EQ(s.points[1]->speed, 0) << "step speed 0";
                EXPECT_NEAR(s.distance, 10, 1e-4);
                EXPECT_NEAR(s.flatDistance, 10, 1e-4);
                EXPECT_EQ(s.avgSpeed, 0);
            } },
        { "exactly 86000 s apart counts", { fix(0, 0, 5, 1), fix(tenKm, 0, 5, 86001) },
            [](const TrackSegment& s) {
                // 86001 - 1 = 86000 s is still a step with a duration: the limit is inclusive.
                EXPECT_EQ(s.totalDuration, 86000);
                EXPECT_EQ(s.movingDuration, 86000);
                EXPECT_EQ(s.flatDuration, 86000);
            } },
        { "no times", { fix(0, 0, 5, 0), fix(tenKm, 0, 9, 0), fix(2 * tenKm, 0, 1, 0) },
            [](const TrackSegment& s) {
                // Time 0 means no time, so no step has a duration. The climb from 5 to 9 m (ascent
                // 4) and the fall from 9 to 1 m (descent 8) count regardless.
                EXPECT_EQ(s.totalDuration + s.movingDuration + s.ascentDuration + s.descentDuration, 0);
                EXPECT_EQ(s.avgSpeed, 0);
                EXPECT_EQ(s.avgMovingSpeed, 0);
                EXPECT_EQ(s.maxSpeed, 0);
                EXPECT_EQ(s.ascent, 4);
                EXPECT_EQ(s.descent, 8);
                EXPECT_NEAR(s.distance, 20, 1e-3);
                EXPECT_EQ(s.startTime, 0);
            } },
        { "times in reverse order count without sign", { fix(0, 0, 5, 5000), fix(tenKm, 0, 1, 1400) },
            [](const TrackSegment& s) {
                // Times 5000 then 1400 give |1400 - 5000| = 3600 s. The fall from 5 to 1 m makes
                // that step a descent at 10 km/h.
                EXPECT_EQ(s.totalDuration, 3600);
                EXPECT_EQ(s.descentDuration, 3600);
                EXPECT_EQ(s.descent, 4);
                EXPECT_NEAR(s.descentSpeed, 10, 1e-4);
            } },
        // However close the known time lies to 0, or to a multiple of 2^32 seconds.
        { "a step to or from a point without a time has no duration",
            { fix(0, 0, 5, 1000), fix(tenKm, 0, 5, 0), fix(2 * tenKm, 0, 5, 1000 + 60),
                fix(3 * tenKm, 0, 5, -60), fix(4 * tenKm, 0, 5, (int64_t(1) << 32) + 120) },
            [](const TrackSegment& s) {
                // Every step touches the point at 0 or the one at -60, and neither counts as a
                // time here. So the four steps give 10 km each but no duration and no speed.
                EXPECT_EQ(s.totalDuration, 0);
                EXPECT_EQ(s.maxSpeed, 0);
                for (size_t i = 1; i < s.points.size(); ++i)
                    EXPECT_EQ(s.points[i]->speed, 0) << i;
                EXPECT_NEAR(s.distance, 40, 1e-3);
                EXPECT_EQ(s.timedDistance, 0) << "no average counts these steps";
                EXPECT_EQ(s.timedFlatDistance, 0);
            } },
        { "a first point without a time: the start and the averages come from the timed steps",
            { fix(-tenKm, 0, 5, 0), fix(0, 0, 5, 1000), fix(tenKm, 0, 5, 4600) },
            [](const TrackSegment& s) {
                // The start skips the untimed first point. Of the 20 km, only the timed step from
                // 1000 to 4600 s enters timedDistance, so every average is 10 km / 1 h.
                EXPECT_EQ(s.startTime, 1000);
                EXPECT_NEAR(s.distance, 20, 1e-3);
                EXPECT_NEAR(s.timedDistance, 10, 1e-4);
                EXPECT_EQ(s.totalDuration, 3600);
                EXPECT_NEAR(s.avgSpeed, 10, 1e-4);
                EXPECT_NEAR(s.avgMovingSpeed, 10, 1e-4);
                EXPECT_NEAR(s.flatSpeed, 10, 1e-4);
            } },
        { "times compared on their low 32 bits",
            { fix(0, 0, 5, 5), fix(tenKm, 0, 5, (int64_t(1) << 32) + 65) },
            [](const TrackSegment& s) { EXPECT_EQ(s.totalDuration, 60); } },
        { "standing still: speed 0, not moving", { fix(47.1, 9.5, 5, 100), fix(47.1, 9.5, 5, 160) },
            [](const TrackSegment& s) {
                // Identical fixes are 0 km apart. Their 60 s count in the total duration but not
                // as moving.
                EXPECT_EQ(s.points[1]->speed, 0) << "identical fixes give 0 km/h, not NaN";
                EXPECT_EQ(s.movingDuration, 0);
                EXPECT_EQ(s.totalDuration, 60);
                EXPECT_EQ(s.maxSpeed, 0);
                EXPECT_EQ(s.avgMovingSpeed, 0);
            } },
        { "steps across points without an elevation count as one step between the two around them",
            { fix(0, 0, 5, 1000), fix(tenKm, 0, NAN, 4600), fix(2 * tenKm, 0, NAN, 4600 + 86001),
                fix(3 * tenKm, 0, 9, 4600 + 86001 + 1800), fix(4 * tenKm, 0, 9, 4600 + 86001 + 5400) },
            [](const TrackSegment& s) {
                // Elevations 5 and 9 frame the first three steps, which make one rise of 4 m: 3600
                // + 1800 s of duration (the middle step of 86001 s has none) over 30 km. The last
                // step stays at 9 m and is flat.
                EXPECT_EQ(s.ascent, 4);
                EXPECT_EQ(s.descent, 0);
                // An hour and half an hour, 30 km of which 20 km took time; the pause of a
                // day counts its distance but no duration.
                EXPECT_EQ(s.ascentDuration, 5400);
                EXPECT_NEAR(s.ascentDistance, 30, 1e-3);
                EXPECT_NEAR(s.timedAscentDistance, 20, 1e-3);
                EXPECT_NEAR(s.ascentSpeed, 20 / 1.5, 1e-3);
                EXPECT_EQ(s.flatDuration, 3600);
                EXPECT_NEAR(s.flatDistance, 10, 1e-4);
                EXPECT_EQ(s.descentDuration, 0);
                EXPECT_EQ(s.minAltitude, 5);
                EXPECT_EQ(s.maxAltitude, 9);
                EXPECT_TRUE(s.hasElevation());
            } },
        { "a fall across a point without an elevation",
            { fix(0, 0, 1000, 1000), fix(tenKm, 0, NAN, 1010), fix(2 * tenKm, 0, 860, 1020) },
            [](const TrackSegment& s) {
                // 1000 m to 860 m across the gap makes one descent of 140 m, taking 1020 - 1000 =
                // 20 s over 20 km.
                EXPECT_EQ(s.descent, 140);
                EXPECT_EQ(s.ascent, 0);
                EXPECT_EQ(s.descentDuration, 20);
                EXPECT_NEAR(s.descentDistance, 20, 1e-3);
                EXPECT_EQ(s.ascentDuration + s.flatDuration, 0);
                EXPECT_EQ(s.minAltitude, 860);
                EXPECT_EQ(s.maxAltitude, 1000);
            } },
        { "steps before the first and after the last point with an elevation are of no class",
            { fix(0, 0, NAN, 1000), fix(tenKm, 0, NAN, 1010), fix(2 * tenKm, 0, 300, 1020),
                fix(3 * tenKm, 0, 310, 1030), fix(4 * tenKm, 0, NAN, 1040), fix(5 * tenKm, 0, NAN, 1050) },
            [](const TrackSegment& s) {
                // Only the step between 300 and 310 m is classed. The four outer steps still count
                // in total duration (1000 to 1050 s) and distance (50 km).
                EXPECT_EQ(s.totalDuration, 50);
                EXPECT_NEAR(s.distance, 50, 1e-3);
                EXPECT_EQ(s.ascent, 10);
                EXPECT_EQ(s.ascentDuration, 10);
                EXPECT_NEAR(s.ascentDistance, 10, 1e-4);
                EXPECT_EQ(s.descentDuration + s.flatDuration, 0);
                EXPECT_EQ(s.descentDistance + s.flatDistance, 0);
                EXPECT_EQ(s.minAltitude, 300);
                EXPECT_EQ(s.maxAltitude, 310);
            } },
        { "no elevation at all: no range, no class",
            { fix(0, 0, NAN, 1000), fix(tenKm, 0, NAN, 1010), fix(2 * tenKm, 0, NAN, 1020) },
            [](const TrackSegment& s) {
                // With no elevation the range is NaN, not the reset values of the empty case. No
                // step is classed, while duration and distance still count.
                EXPECT_FALSE(s.hasElevation());
                EXPECT_TRUE(std::isnan(s.minAltitude));
                EXPECT_TRUE(std::isnan(s.maxAltitude));
                EXPECT_EQ(s.ascent + s.descent, 0);
                EXPECT_EQ(s.ascentDuration + s.descentDuration + s.flatDuration, 0);
                EXPECT_EQ(s.ascentDistance + s.descentDistance + s.flatDistance, 0);
                EXPECT_EQ(s.totalDuration, 20);
                EXPECT_NEAR(s.distance, 20, 1e-3);
            } },
        { "altitude range tests only the current point",
            { fix(0, 0, 100, 0), fix(0, 0.01, 50, 0), fix(0, 0.02, 300, 0) },
            [](const TrackSegment& s) {
                // Altitudes 100, 50 and 300 give a range of 50 to 300; the first point's 100 lies
                // inside it.
                EXPECT_EQ(s.minAltitude, 50);
                EXPECT_EQ(s.maxAltitude, 300);
            } },
    };
    // Each case recomputes a new segment from its points; the trace names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(segmentOf(c.points));
    }
}

// The segment starts at the first time it holds, also behind points without one; without
// any time the start stays as it was. The first point begins the segment: no way behind it,
// no step to measure a speed on, whatever it held before (a later point whose predecessors
// were removed).
TEST(TrackModelTest, RecomputationStartsAtTheFirstTimeAndStoresOnRequest)
{
    TrackSegment untimed;
    untimed.startTime = 77;
    untimed.points = { fix(0, 0, 1, 0), fix(0, 0.1, 2, 0) };
    // No point has a time, so the start keeps the 77 set before.
    untimed.calculateTrackMetrics(true, true);
    EXPECT_EQ(untimed.startTime, 77);

    TrackSegment segment;
    segment.startTime = 77;
    segment.points = { fix(0, 0, 1, 0), fix(0, 0.1, 2, 60), fix(0, 0.2, 3, 120) };
    segment.points[0]->distance = 5;
    segment.points[0]->speed = 12;
    // With both store flags off nothing is written into the points: the second keeps distance 0
    // and speed -1, and the first keeps the 5 and 12 set on it. The segment's own start still
    // moves to the first time it holds, 60.
    segment.calculateTrackMetrics(false, false);
    EXPECT_EQ(segment.startTime, 60);
    EXPECT_EQ(segment.points[1]->distance, 0) << "storeDistance off";
    EXPECT_EQ(segment.points[1]->speed, -1) << "storeSpeed off";
    EXPECT_EQ(segment.points[0]->distance, 5);
    EXPECT_EQ(segment.points[0]->speed, 12);

    // Storing overwrites the first point too, giving distance 0 and speed -1 whatever it held. The
    // last point's distance equals the segment total, so stored distances add up along the
    // segment.
    segment.calculateTrackMetrics(true, true);
    EXPECT_EQ(segment.points[0]->distance, 0);
    EXPECT_EQ(segment.points[0]->speed, -1) << "the first point has no speed";
    EXPECT_EQ(segment.points[2]->distance, segment.distance);
    EXPECT_EQ(segment.points[1]->speed, 0) << "the step from a point without a time has no duration";
    EXPECT_GT(segment.points[2]->speed, 0);

    // Only a step that has a duration measures a speed; the first point has no step.
    EXPECT_FALSE(TrackSegment::hasMeasuredSpeed(nullptr, *fix(0, 0, 1, 60)));
    // The step from the untimed point 0 to the point at 60 has no duration, so it measures no
    // speed.
    EXPECT_FALSE(TrackSegment::hasMeasuredSpeed(segment.points[0].get(), *segment.points[1]));
    EXPECT_TRUE(TrackSegment::hasMeasuredSpeed(segment.points[1].get(), *segment.points[2]));
}

TEST(TrackModelTest, AddingPointsOneByOneEqualsRecomputation)
{
    TrackSegment incremental;
    std::vector<std::shared_ptr<TrackPoint>> copies;
    for (int i = 0; i < 50; ++i) {
        const double lat = 47.0 + 0.001 * i + 0.0003 * std::sin(i);
        const double lon = 9.5 + 0.0007 * i;
        // Points without an elevation first, in between and last.
        const float alt
            = i < 2 || i % 7 == 3 || i == 49 ? NAN : static_cast<float>(500 + 30 * std::sin(i * 0.7));
        // Points without a time first and in between, a pause longer than a step counts.
        const int64_t time = i < 3 || (i >= 30 && i < 33)
            ? 0
            : 1375515000 + 3 * i + (i == 20 ? 90000 : 0) + (i > 20 ? 90000 : 0);
        incremental.addTrackPoint(fix(lat, lon, alt, time));
        // Each copy is a separate object from its twin added to incremental, so values stored by
        // one run cannot reach the other.
        copies.push_back(fix(lat, lon, alt, time));
    }
    const TrackSegment full = segmentOf(copies);
    // Points 0 to 2 have time 0, so the start is point 3's 1375515000 + 3 x 3. Points from 20 on
    // add 90000 s, so the step from 19 to 20 lasts 90003 s, above the 86000 s limit.
    EXPECT_EQ(incremental.startTime, 1375515009);
    // Exact equality: adding points one by one must reach the very same doubles as a full
    // recomputation, not just close ones.
    EXPECT_EQ(statisticsOf(incremental), statisticsOf(full));
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(incremental.points[i]->distance, full.points[i]->distance) << i;
        EXPECT_EQ(incremental.points[i]->speed, full.points[i]->speed) << i;
    }
}

TEST(TrackModelTest, PointsAsGeoPoints)
{
    TrackSegment segment;
    segment.points
        = { fix(95, 9.5, 0, 0), fix(47.1, 181, 0, 0), fix(NAN, 9.6, 0, 0), fix(-33.9, 151.2, 0, 0) };
    std::vector<MapCore::GeoPoint> out { MapCore::GeoPoint(1, 2) };
    segment.getPointsAsGeoPoints(out);
    // The vector already holds one point, so the four segment points appear at indices 1 to 4.
    ASSERT_EQ(out.size(), 5u) << "appends to what is there";
    EXPECT_EQ(out[0].latitude, 1);
    EXPECT_EQ(out[1].latitude, 0);
    EXPECT_EQ(out[1].longitude, 9.5);
    EXPECT_EQ(out[2].latitude, 47.1);
    EXPECT_EQ(out[2].longitude, 0);
    EXPECT_EQ(out[3].latitude, 0);
    EXPECT_EQ(out[3].longitude, 9.6);
    EXPECT_EQ(out[4].latitude, -33.9);
    EXPECT_EQ(out[4].longitude, 151.2);
}
