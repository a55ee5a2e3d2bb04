#pragma once

#include "core/TimeUtilities.h"
#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace TrackFixtures {

// Writes the text as the file `name` in dir and reads it through the file dispatch, with
// what the dispatch tells beside the track where asked for.
inline std::shared_ptr<MapTrack::GpsTrack> openText(const TestSupport::TempDir& dir, const std::string& name,
    const std::string& text, MapTrack::TrackFileDamage* damage = nullptr, bool* noLineInPlacemarks = nullptr)
{
    const std::string path = dir.file(name);
    if (!TestSupport::writeFile(path, text))
        return nullptr;
    return MapTrack::TrackManager::openFile(path, damage, noLineInPlacemarks);
}

// Every point of every segment, in order.
inline std::vector<std::shared_ptr<MapTrack::TrackPoint>> allPoints(const MapTrack::GpsTrack& track)
{
    std::vector<std::shared_ptr<MapTrack::TrackPoint>> points;
    for (const auto& segment : track.segments)
        points.insert(points.end(), segment->points.begin(), segment->points.end());
    return points;
}

// The same elevation within the tolerance, or none (NaN) on both sides.
inline bool sameElevation(float read, float original, float tolerance = 0)
{
    return std::isnan(original) ? std::isnan(read) : std::fabs(read - original) <= tolerance;
}

// A segment of two points without times: the first without an elevation, the second at
// 0 m, which is an elevation like any other.
inline std::shared_ptr<MapTrack::TrackSegment> noElevationThenZero(
    double latitude1, double longitude1, double latitude2, double longitude2)
{
    auto segment = std::make_shared<MapTrack::TrackSegment>();
    segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(
        latitude1, longitude1, MapTrack::NO_ELEVATION, 0, -1.0f, -1, 0.0f, -1));
    segment->points.push_back(
        std::make_shared<MapTrack::TrackPoint>(latitude2, longitude2, 0.0f, 0, -1.0f, -1, 0.0f, -1));
    return segment;
}

// One way of writing the times of a track: the clock times 06:00:10, 06:00:20, 06:01:10 and
// 06:02:00 UTC of 14 July 2014, each text naming the same instant.
struct TimeStyle {
    const char* name;
    const char* times[4];
};

inline const std::vector<TimeStyle>& timeStyles()
{
    static const std::vector<TimeStyle> styles = {
        { "plain",
            { "2014-07-14T06:00:10Z", "2014-07-14T06:00:20Z", "2014-07-14T06:01:10Z",
                "2014-07-14T06:02:00Z" } },
        { "fractions",
            { "2014-07-14T06:00:10.274Z", "2014-07-14T06:00:20.9Z", "2014-07-14T06:01:10.000Z",
                "2014-07-14T06:02:00.5Z" } },
        { "zero offset",
            { "2014-07-14T06:00:10+00:00", "2014-07-14T06:00:20+00:00", "2014-07-14T06:01:10+00:00",
                "2014-07-14T06:02:00+00:00" } },
        { "offsets",
            { "2014-07-14T08:00:10.274+02:00", "2014-07-14T08:00:20+02:00", "2014-07-14T00:31:10-05:30",
                "2014-07-14T06:02:00.5Z" } },
    };
    return styles;
}

// A GPX document of one waypoint and one segment of four points, timed in the given style.
inline std::string timedGpx(const TimeStyle& style)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">\n"
                       "<wpt lat=\"47.14\" lon=\"9.52\"><time>";
    text += style.times[0];
    text += "</time></wpt>\n<trk><name>";
    text += style.name;
    text += "</name><trkseg>\n";
    const char* const positions[] = { "lat=\"47.1400\" lon=\"9.5200\"", "lat=\"47.1410\" lon=\"9.5212\"",
        "lat=\"47.1432\" lon=\"9.5230\"", "lat=\"47.1440\" lon=\"9.5251\"" };
    const char* const elevations[] = { "455", "461.5", "458", "470" };
    for (int i = 0; i < 4; ++i) {
        text += std::string("<trkpt ") + positions[i] + "><ele>" + elevations[i] + "</ele><time>"
            + style.times[i] + "</time></trkpt>\n";
    }
    return text + "</trkseg></trk></gpx>\n";
}

// Great-circle distance by the haversine formula on the mean earth radius, written out
// here independently of the statistics.
inline double haversineKm(double lat1, double lon1, double lat2, double lon2)
{
    const double rad = M_PI / 180;
    const double a = std::pow(std::sin((lat2 - lat1) * rad / 2), 2)
        + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lon2 - lon1) * rad / 2), 2);
    return 2 * 6371.0 * std::asin(std::sqrt(a));
}

// Checks every <speed> of a GPX text as our writer writes it (one element per line)
// against the distance over the time of the step from the point before it in its segment,
// in metres per second; a step without a duration (the point before has no time, or the
// same, or one more than 86000 s away) carries none. Returns the number of speeds checked.
inline size_t expectSpeedsInMetresPerSecond(const std::string& gpx)
{
    struct Fix {
        double latitude = 0;
        double longitude = 0;
        long long time = 0; // 0: none written
    };
    size_t checked = 0;
    bool hasPrevious = false;
    Fix previous;
    Fix current;
    size_t start = 0;
    while (start < gpx.size()) {
        size_t end = gpx.find('\n', start);
        if (end == std::string::npos)
            end = gpx.size();
        const std::string line = gpx.substr(start, end - start);
        start = end + 1;
        double speed = 0;
        if (line == "<trkseg>") {
            hasPrevious = false;
        } else if (std::sscanf(
                       line.c_str(), "<trkpt lat=\"%lf\" lon=\"%lf\">", &current.latitude, &current.longitude)
            == 2) {
            current.time = 0;
        } else if (line.rfind("<time>", 0) == 0 && line.size() > 13) {
            const std::string time = line.substr(6, line.size() - 13);
            current.time = TimeUtilities().getTimeStampForStandardTimeString(time.c_str());
        } else if (std::sscanf(line.c_str(), "<speed>%lf</speed>", &speed) == 1) {
            SCOPED_TRACE(line);
            EXPECT_TRUE(hasPrevious) << "a speed on the first point of a segment";
            if (!hasPrevious)
                previous = current;
            const long long seconds = previous.time > 0 ? std::llabs(current.time - previous.time) : 0;
            EXPECT_TRUE(seconds > 0 && seconds <= 86000) << "a speed on a step without a duration";
            const double metres = 1000
                * haversineKm(previous.latitude, previous.longitude, current.latitude, current.longitude);
            const double expected = seconds > 0 ? metres / static_cast<double>(seconds) : 0.0;
            EXPECT_NEAR(speed, expected, 0.002 * expected + 2e-6) << metres << " m in " << seconds << " s";
            ++checked;
        } else if (line == "</trkpt>") {
            previous = current;
            hasPrevious = true;
        }
    }
    return checked;
}

// Switches the process locale for one scope.
class LocaleGuard {
public:
    explicit LocaleGuard(const char* name)
    {
        m_previous = std::setlocale(LC_ALL, nullptr);
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

} // namespace TrackFixtures
