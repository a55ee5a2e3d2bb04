#pragma once

#include "core/MapTypes.h"
#include "mapview/PayloadInterface.h"
#include "trackreader/PassedOverContent.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace MapTrack {

// The altitude of a point or waypoint that has no elevation; test for it with std::isnan.
constexpr float NO_ELEVATION = std::numeric_limits<float>::quiet_NaN();

// One fix of a segment. Degrees, metres (NaN: no elevation), seconds since 1970 (0 or less:
// unknown), km/h (-1: unknown), degrees (-1: unknown) and kilometres from the start of the
// segment.
class TrackPoint {
public:
    TrackPoint(double latitude, double longitude, float altitude, int64_t time, float speed, int16_t course,
               float distance, int64_t dbRowId)
        : latitude(latitude), longitude(longitude), altitude(altitude), time(time), speed(speed), course(course),
          distance(distance), dbRowId(dbRowId)
    {
    }

    double latitude;
    double longitude;
    float altitude;
    int64_t time;
    float speed;
    int16_t course;
    float distance;
    int64_t dbRowId;
};

// A named position of a track, or a global bookmark (kind 2). Overlay markers carry it as
// their payload. An altitude of NaN is no elevation.
class TrackWayPoint final : public MapGenerator::PayloadInterface {
public:
    TrackWayPoint(double latitude, double longitude, float altitude, int64_t time, const std::string& name,
                  const std::string& description, int64_t dbRowId, bool visible);

    void dummy() override { }

    double latitude;
    double longitude;
    float altitude;
    int64_t time;
    std::string name;
    std::string description;
    std::string url;
    int32_t type = -1;
    bool visible;
    int64_t dbRowId;
    // 0 an ordinary waypoint, 1 a waypoint of a route shown on the map, 2 a bookmark.
    int32_t kind = 0;
    int32_t instanceNumber;

    static int32_t s_wpCnt;
};

// An ordered list of fixes with the statistics the segment keeps of them. Distances in
// kilometres, durations in seconds, speeds in km/h, altitudes in metres. Only points that
// have an elevation (not NaN) count for the altitudes: the range spans them (NaN without
// any), and the steps across points without one between two that have one count as one
// step, of the class and the rise or fall of those two elevations. Steps before the first
// and after the last point with an elevation are of no class: neither ascent, descent nor
// flat.
class TrackSegment final : public MapGenerator::PayloadInterface {
public:
    TrackSegment() = default;

    void dummy() override { }

    // Appends the point and adds its step to the statistics.
    void addTrackPoint(std::shared_ptr<TrackPoint> point);
    // Recomputes every statistic from the points; storeDistance and storeSpeed write the
    // running distance and the step speed into every point after the first, and distance 0
    // and no speed (-1) into the first. The start time becomes the first time the points
    // hold; without any it stays as it was.
    void calculateTrackMetrics(bool storeDistance, bool storeSpeed);
    // Adds the step from previous to current to the statistics. Its altitude class waits
    // while current has no elevation; the elevation it is set against is that of the last
    // point with one, or previous's where the segment has met none yet.
    void updateMetrics(TrackPoint* previous, TrackPoint* current, bool storeDistance, bool storeSpeed);
    // Appends one position per point (not cleared first); out-of-range coordinates become 0.
    void getPointsAsGeoPoints(std::vector<MapCore::GeoPoint>& out) const;
    // The seconds that a step between two time stamps counts in the statistics. It is 0 for
    // a step without a duration: equal times, either time unknown (0 or less) or a step
    // longer than MAX_STEP_SECONDS. Such a step has no speed to tell, though the statistics
    // give it 0 km/h.
    static int64_t stepSeconds(int64_t previousTime, int64_t currentTime);
    // The speed of the step from previous to current in km/h, as the statistics give it and
    // a saved track's speeds are checked against: the great-circle way between the fixes
    // over the step's seconds; 0 for a step without a duration.
    static double stepSpeedKMH(const TrackPoint& previous, const TrackPoint& current);
    // Whether the point's speed is a measured one: known (0 or more, not NaN), and the step
    // from previous has a duration. A stop, where time passes, measures 0 km/h. The first
    // point of a segment (previous null) has no step, and so no speed.
    static bool hasMeasuredSpeed(const TrackPoint* previous, const TrackPoint& point);
    // The time of the first point that has one; 0 when none has.
    int64_t firstKnownTime() const;
    // Whether the statistics met a point with an elevation: without one the altitude range,
    // the ascent and descent and the altitude classes measure nothing.
    bool hasElevation() const { return !std::isnan(lastAltitude); }

    // The reset values of the altitude range: the largest float and the smallest positive
    // normal float.
    static const float MIN_ALTITUDE_RESET;
    static const float MAX_ALTITUDE_RESET;
    // A step longer than this many seconds counts as a pause: no duration, no speed.
    static constexpr int64_t MAX_STEP_SECONDS = 86000;

    std::string name;
    std::string description;
    std::vector<std::shared_ptr<TrackPoint>> points;
    float ascent = 0;
    float descent = 0;
    float minAltitude = 0;
    float maxAltitude = 0;
    int64_t startTime = 0;
    int64_t ascentDuration = 0;
    int64_t descentDuration = 0;
    int64_t flatDuration = 0;
    int64_t movingDuration = 0;
    int64_t totalDuration = 0;
    float distance = 0;
    float ascentDistance = 0;
    float descentDistance = 0;
    float flatDistance = 0;
    float maxSpeed = 0;
    float avgSpeed = 0;
    float avgMovingSpeed = 0;
    float ascentSpeed = 0;
    float descentSpeed = 0;
    float flatSpeed = 0;
    int64_t dbRowId = -1;
    // The kilometres of the steps that have a duration, in all and by altitude class: what
    // an average speed may set against the durations. A step without one adds to the
    // distances above only.
    float timedDistance = 0;
    float timedAscentDistance = 0;
    float timedDescentDistance = 0;
    float timedFlatDistance = 0;
    // The elevation of the last point that has one (NaN before the first), and the steps
    // since it that wait for the next one to give them their class.
    float lastAltitude = NO_ELEVATION;
    int64_t pendingDuration = 0;
    double pendingDistance = 0;
    double pendingTimedDistance = 0;
};

// A track: waypoints and segments, read from a file, a track database or made in the
// editor. Every track takes a process-wide instance number that orders the shown tracks.
class GpsTrack {
public:
    GpsTrack();

    // Removes the first entry holding this very object; equal values do not count.
    void removeWaypoint(std::shared_ptr<TrackWayPoint> waypoint);
    // The first waypoint with this row id, or an empty pointer.
    std::shared_ptr<TrackWayPoint> getWaypointWithDBRowId(int64_t rowId) const;
    // The segment that editing works on: the first that holds a point, else the first (a
    // file or database track may begin with empty segments). Its index into segments, or -1
    // for a track without segments.
    int segmentToEditIndex() const;
    // That segment itself; empty for a track without segments.
    std::shared_ptr<TrackSegment> segmentToEdit() const;

    std::string name;
    std::string description;
    std::string filePath;
    // What the reader of filePath passed over there.
    PassedOverContent passedOver;
    std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
    std::vector<std::shared_ptr<TrackSegment>> segments;
    int64_t dbRowId = -1;
    int64_t time = -1;
    int32_t instanceNumber;

    static int32_t s_trackCnt;
};

// A course as a track point holds it: the number cut to whole degrees; -1 (unknown) for one
// beyond a turn either way or not finite.
int16_t courseOfNumber(double degrees);

// True when the track holds something a map can show: a waypoint, or a segment with a point.
bool holdsPointsOrWaypoints(const GpsTrack& track);

} // namespace MapTrack
