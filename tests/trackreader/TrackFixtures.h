#pragma once

#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace TrackFixtures {

// Writes the text as the file `name` in dir and reads it through the file dispatch.
inline std::shared_ptr<MapTrack::GpsTrack> openText(
    const TestSupport::TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.file(name);
    if (!TestSupport::writeFile(path, text))
        return nullptr;
    return MapTrack::TrackManager::openFile(path);
}

// Every point of every segment, in order.
inline std::vector<std::shared_ptr<MapTrack::TrackPoint>> allPoints(const MapTrack::GpsTrack& track)
{
    std::vector<std::shared_ptr<MapTrack::TrackPoint>> points;
    for (const auto& segment : track.segments)
        points.insert(points.end(), segment->points.begin(), segment->points.end());
    return points;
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
