/*
 * Gives each waypoint and track a number from process-wide counters that only count up, and
 * provides lookups that scan in order and return the first match. It also picks the segment
 * editing works on, turns a course number into whole degrees, and tells whether a track holds
 * anything to show.
 */
#include "trackreader/GpsTrack.h"

#include <algorithm>

namespace MapTrack {

// Both counters start at 0 and each construction takes the next value, so the first track made
// gets 0.
int32_t GpsTrack::s_trackCnt = 0;
int32_t TrackWayPoint::s_wpCnt = 0;

TrackWayPoint::TrackWayPoint(double latitude, double longitude, float altitude, int64_t time,
                             const std::string& name, const std::string& description, int64_t dbRowId, bool visible)
    : latitude(latitude), longitude(longitude), altitude(altitude), time(time), name(name), description(description),
      visible(visible), dbRowId(dbRowId), instanceNumber(s_wpCnt++)
{
}

GpsTrack::GpsTrack() : instanceNumber(s_trackCnt++) { }

void GpsTrack::removeWaypoint(std::shared_ptr<TrackWayPoint> waypoint)
{
    const auto found = std::find(waypoints.begin(), waypoints.end(), waypoint);
    if (found != waypoints.end())
        waypoints.erase(found);
}

std::shared_ptr<TrackWayPoint> GpsTrack::getWaypointWithDBRowId(int64_t rowId) const
{
    for (const auto& waypoint : waypoints) {
        if (waypoint->dbRowId == rowId)
            return waypoint;
    }
    return nullptr;
}

int GpsTrack::segmentToEditIndex() const
{
    // Example: [empty, empty, two points] gives 2; with all segments empty, the fallback below
    // gives 0.
    const auto holding = std::find_if(segments.begin(), segments.end(),
        [](const std::shared_ptr<TrackSegment>& segment) { return segment && !segment->points.empty(); });
    if (holding != segments.end())
        return static_cast<int>(holding - segments.begin());
    return segments.empty() ? -1 : 0;
}

std::shared_ptr<TrackSegment> GpsTrack::segmentToEdit() const
{
    const int index = segmentToEditIndex();
    return index < 0 ? nullptr : segments[static_cast<size_t>(index)];
}

int16_t courseOfNumber(double degrees)
{
    // The negated test also catches NaN, which fails both comparisons and gives -1.
    if (!(degrees > -360.5 && degrees < 360.5))
        return -1;
    // The cast cuts toward zero: 360.4 gives 360, and -10.7 gives -10 rather than -11.
    return static_cast<int16_t>(degrees);
}

bool holdsPointsOrWaypoints(const GpsTrack& track)
{
    return !track.waypoints.empty()
        || std::any_of(track.segments.begin(), track.segments.end(),
            [](const std::shared_ptr<TrackSegment>& segment) { return !segment->points.empty(); });
}

} // namespace MapTrack
