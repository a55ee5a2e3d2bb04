#include "trackreader/GpsTrack.h"

#include "core/CoordinatesUtil.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace MapTrack {

const float TrackSegment::MIN_ALTITUDE_RESET = FLT_MAX;
const float TrackSegment::MAX_ALTITUDE_RESET = FLT_MIN;

namespace {

// A float sum of kilometres takes each step in double before it is rounded again.
float plus(float sum, double kilometres)
{
    return static_cast<float>(static_cast<double>(sum) + kilometres);
}

// Adds one step to the distance, duration and speed of one altitude class; timedDistance
// is the part of its kilometres that has a duration.
void addToClass(int64_t dt, double stepDistance, double timedDistance, int64_t& duration,
    float& classDistance, float& timedClassDistance, float& speed)
{
    duration += dt;
    classDistance = plus(classDistance, stepDistance);
    timedClassDistance = plus(timedClassDistance, timedDistance);
    if (duration != 0)
        speed = static_cast<float>(timedClassDistance / (duration / 3600.0));
}

} // namespace

int64_t TrackSegment::stepSeconds(int64_t previousTime, int64_t currentTime)
{
    if (previousTime <= 0 || currentTime <= 0)
        return 0;
    // The difference of the low 32 bits as a signed 32-bit number, without sign.
    const uint32_t difference = static_cast<uint32_t>(currentTime) - static_cast<uint32_t>(previousTime);
    const int64_t seconds = std::llabs(static_cast<int64_t>(static_cast<int32_t>(difference)));
    return seconds > MAX_STEP_SECONDS ? 0 : seconds;
}

double TrackSegment::stepSpeedKMH(const TrackPoint& previous, const TrackPoint& current)
{
    const int64_t seconds = stepSeconds(previous.time, current.time);
    return seconds == 0 ? 0.0
                        : MapCore::CoordinatesUtil::getRawSpeedKMH(current.latitude, current.longitude,
                            previous.latitude, previous.longitude, static_cast<int>(seconds));
}

bool TrackSegment::hasMeasuredSpeed(const TrackPoint* previous, const TrackPoint& point)
{
    return previous && point.speed >= 0 && stepSeconds(previous->time, point.time) != 0;
}

int64_t TrackSegment::firstKnownTime() const
{
    for (const auto& point : points) {
        if (point->time > 0)
            return point->time;
    }
    return 0;
}

void TrackSegment::addTrackPoint(std::shared_ptr<TrackPoint> point)
{
    points.push_back(std::move(point));
    if (points.size() == 1) {
        calculateTrackMetrics(true, true);
        return;
    }
    const size_t last = points.size() - 1;
    updateMetrics(points[last - 1].get(), points[last].get(), true, true);
    // The first time after points without one starts the segment. Looking back stops at the
    // nearest time, so each run of points without one is passed over once.
    if (points[last]->time > 0) {
        size_t i = last;
        while (i > 0 && points[i - 1]->time <= 0)
            --i;
        if (i == 0)
            startTime = points[last]->time;
    }
}

void TrackSegment::calculateTrackMetrics(bool storeDistance, bool storeSpeed)
{
    ascent = 0;
    descent = 0;
    minAltitude = MIN_ALTITUDE_RESET;
    maxAltitude = MAX_ALTITUDE_RESET;
    ascentDuration = descentDuration = flatDuration = movingDuration = totalDuration = 0;
    distance = ascentDistance = descentDistance = flatDistance = 0;
    timedDistance = timedAscentDistance = timedDescentDistance = timedFlatDistance = 0;
    maxSpeed = avgSpeed = avgMovingSpeed = ascentSpeed = descentSpeed = flatSpeed = 0;
    lastAltitude = NO_ELEVATION;
    pendingDuration = 0;
    pendingDistance = pendingTimedDistance = 0;
    if (points.empty())
        return;

    TrackPoint& first = *points.front();
    minAltitude = first.altitude;
    maxAltitude = first.altitude;
    lastAltitude = first.altitude;
    // The first point begins the segment: no way lies behind it, and no step measures its
    // speed (it may have been a later point before the points ahead of it were removed).
    if (storeDistance)
        first.distance = 0;
    if (storeSpeed)
        first.speed = -1;
    const int64_t start = firstKnownTime();
    if (start > 0)
        startTime = start;
    for (size_t i = 1; i < points.size(); ++i)
        updateMetrics(points[i - 1].get(), points[i].get(), storeDistance, storeSpeed);
}

void TrackSegment::updateMetrics(TrackPoint* previous, TrackPoint* current, bool storeDistance, bool storeSpeed)
{
    const int64_t dt = stepSeconds(previous->time, current->time);
    totalDuration += dt;

    const double stepDistance = MapCore::CoordinatesUtil::getHaversineDistanceKM(
        current->latitude, current->longitude, previous->latitude, previous->longitude);
    distance = plus(distance, stepDistance);
    if (dt != 0)
        timedDistance = plus(timedDistance, stepDistance);

    const double speed = stepSpeedKMH(*previous, *current);
    if (speed > maxSpeed)
        maxSpeed = static_cast<float>(speed);

    if (storeDistance)
        current->distance = distance;
    if (storeSpeed)
        current->speed = static_cast<float>(speed);

    // A NaN speed is not 0: such a step counts as moving.
    if (speed != 0)
        movingDuration += dt;

    // A point without an elevation gives its steps no class: they wait for the next point
    // with one and then count as one step with the steps before them, back to the last point
    // with one. Before the first such point there is nothing to set them against.
    const float p = std::isnan(lastAltitude) ? previous->altitude : lastAltitude;
    const float c = current->altitude;
    const double timedStepDistance = dt != 0 ? stepDistance : 0.0;
    if (std::isnan(c)) {
        if (!std::isnan(p)) {
            pendingDuration += dt;
            pendingDistance += stepDistance;
            pendingTimedDistance += timedStepDistance;
        }
    } else {
        if (!std::isnan(p)) {
            const int64_t classDuration = dt + pendingDuration;
            const double classDistance = stepDistance + pendingDistance;
            const double timedClassDistance = timedStepDistance + pendingTimedDistance;
            if (p > c) {
                descent += p - c;
                addToClass(classDuration, classDistance, timedClassDistance, descentDuration, descentDistance,
                    timedDescentDistance, descentSpeed);
            } else if (c > p) {
                ascent += c - p;
                addToClass(classDuration, classDistance, timedClassDistance, ascentDuration, ascentDistance,
                    timedAscentDistance, ascentSpeed);
            } else {
                addToClass(classDuration, classDistance, timedClassDistance, flatDuration, flatDistance,
                    timedFlatDistance, flatSpeed);
            }
        }
        pendingDuration = 0;
        pendingDistance = pendingTimedDistance = 0;
        lastAltitude = c;
        // The range spans the points that have an elevation; NaN until the first.
        if (std::isnan(maxAltitude) || c > maxAltitude)
            maxAltitude = c;
        if (std::isnan(minAltitude) || c < minAltitude)
            minAltitude = c;
    }

    // An average sets against a duration only the kilometres of the steps that have one.
    if (totalDuration != 0)
        avgSpeed = static_cast<float>(timedDistance / (totalDuration / 3600.0));
    if (movingDuration != 0)
        avgMovingSpeed = static_cast<float>(timedDistance / (movingDuration / 3600.0));
}

void TrackSegment::getPointsAsGeoPoints(std::vector<MapCore::GeoPoint>& out) const
{
    out.reserve(out.size() + points.size());
    for (const auto& point : points)
        out.emplace_back(point->latitude, point->longitude);
}

} // namespace MapTrack
