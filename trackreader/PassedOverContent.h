#pragma once

#include <string>
#include <vector>

namespace MapTrack {

// Kinds of content a reader passed over: the track does not hold them, so a save over the
// file it was read from loses them. GpsTrack::passedOver holds a set of them.
enum PassedOver : unsigned {
    PASSED_OVER_TRACKS = 1u << 0, // a second track, merged into the first
    PASSED_OVER_ROUTES = 1u << 1, // a route, read as a segment of the track
    PASSED_OVER_NAMES = 1u << 2, // names and descriptions of further tracks and routes
    PASSED_OVER_EXTENSIONS = 1u << 3, // extensions (heart rate, cadence...), extended data
    PASSED_OVER_COMMENTS = 1u << 4, // comments of points and waypoints
    PASSED_OVER_SYMBOLS = 1u << 5, // symbols of points and waypoints
    PASSED_OVER_SATELLITES = 1u << 6, // satellites, fix type and dilution of precision
    PASSED_OVER_DETAILS = 1u << 7, // any other element of a point, waypoint or track
    PASSED_OVER_TIME_FRACTIONS = 1u << 8, // fractions of a second in times
    PASSED_OVER_PLACEMARKS = 1u << 9, // placemarks without a line (points, polygons)
};
// The number of kinds: bits 0 to PASSED_OVER_KIND_COUNT - 1.
constexpr unsigned PASSED_OVER_KIND_COUNT = 10;

// The kind of a child element, named as in the file, that a reader does not read where it
// stands (inside a point, waypoint, track or route): comments, symbols and the like. None
// (0) for a speed, which the writer writes anew from the points' times.
unsigned passedOverKindOf(const char* name);

// True when a time text such as "2024-05-01T10:00:00.250Z" gives a fraction of a second
// other than zero, which a time in whole seconds cannot keep.
bool timeTextHasFraction(const std::string& text);

// Which of the open elements is one whose unread children a reader passes over; only
// direct children count, not what an extension holds inside.
class PassedOverWatch {
public:
    // An element opens; watched is the reader's code for it when its children count, -1
    // when they do not. The watched code of its parent, or -1.
    int open(int watched)
    {
        const int parent = m_open.empty() ? -1 : m_open.back();
        m_open.push_back(watched);
        return parent;
    }
    void close()
    {
        if (!m_open.empty())
            m_open.pop_back();
    }

    // The set found so far.
    unsigned kinds = 0;

private:
    std::vector<int> m_open;
};

} // namespace MapTrack
