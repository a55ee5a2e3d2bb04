#pragma once

#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <clocale>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace TrackFixtures {

// Writes the text as the file `name` in dir and reads it through the file dispatch, with
// what the dispatch tells beside the track where asked for.
inline std::shared_ptr<MapTrack::GpsTrack> openText(const TestSupport::TempDir& dir, const std::string& name,
    const std::string& text, MapTrack::TrackFileDamage* damage = nullptr,
    size_t* placemarksWithoutLine = nullptr)
{
    const std::string path = dir.file(name);
    if (!TestSupport::writeFile(path, text))
        return nullptr;
    return MapTrack::TrackManager::openFile(path, damage, placemarksWithoutLine);
}

// Every point of every segment, in order.
inline std::vector<std::shared_ptr<MapTrack::TrackPoint>> allPoints(const MapTrack::GpsTrack& track)
{
    std::vector<std::shared_ptr<MapTrack::TrackPoint>> points;
    for (const auto& segment : track.segments)
        points.insert(points.end(), segment->points.begin(), segment->points.end());
    return points;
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
