#pragma once

#include "trackreader/GpsTrack.h"
#include "trackreader/PassedOverWatch.h"
#include "trackreader/TrackXmlReading.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MapTrack {

// GPX 1.1 files: the reader builds one track from every track, route and waypoint of a
// file; the writer writes a track's waypoints and segments as one "trk".
class GPXFileHandler {
public:
    // Element codes of the element stack.
    enum Element { WPT = 0, TRK = 1, TRKSEG = 2, TRKPT = 3, NAME = 4, ELE = 5, TIME = 6, DESC = 7, RTE = 8, RTEPT = 9 };

    GPXFileHandler();

    // The track of the file, named after the file unless it names its track or route; an
    // empty pointer when the file cannot be read, or is malformed before any point or
    // waypoint is complete. A file that breaks off gives what was complete before, the
    // points of the segment or route open at the break too, and says so in damage where
    // given. Track and route points alike take their elevation, time and course (in whole
    // degrees).
    static std::shared_ptr<GpsTrack> loadFile(const std::string& path, TrackFileDamage* damage = nullptr);
    // Writes the track; false when the file cannot be created or written.
    static bool saveTrackToFile(const std::string& path, GpsTrack* track);

    // The parser's handlers; userData is the handler, and null does nothing.
    static void start_element(void* userData, const char* name, const char** attributes);
    static void end_element(void* userData, const char* name);
    static void handle_data(void* userData, const char* text, int length);

    std::shared_ptr<GpsTrack> track;
    std::shared_ptr<TrackSegment> currentSegment;
    std::shared_ptr<TrackPoint> currentPoint;
    std::shared_ptr<TrackWayPoint> currentWaypoint;
    std::vector<int> elementStack;

    TrackXml::ParseState parseState { { "gpx" }, TrackFileDamage::Refusal::NoGpxData };

private:
    // After a break: the segment or route left open joins the track with the points
    // completed in it.
    void keepOpenSegment();
    void startElement(const char* name, const char** attributes);
    void endElement(const char* name);
    // Notes what of the element that opens the track will not hold; true when the reader
    // reads it where it stands. A track, route or waypoint is read only in the root, a
    // segment only in a track, a track point only in a segment, a route point only in a
    // route.
    bool notePassedOver(const char* name, int code, const char** attributes);
    // An element at the level of the file, in its metadata or (GPX 1.0) beside its tracks.
    void noteFileLevel(const char* name);
    // A watched element ends with its text.
    void endWatchedText(int what);
    // Notes the recorded speeds that differ from what the writer writes for their points.
    void noteRecordedSpeeds();
    // The innermost code and its parent; false when fewer than two are open.
    bool topPair(int& parent, int& top) const;
    // Whether the innermost open element is a value whose own text is gathered: a name,
    // elevation, time or description that stands in no other value, with no element open
    // inside it.
    bool valueIsInnermost() const;
    // Applies the gathered text of the element that ends to what (parent, top) names. A
    // point or waypoint keeps the first of its values that is not blank.
    void applyText(int parent, int top);
    // The elevation a point's or waypoint's text gives; notes a text that gives none but is
    // not blank.
    float elevationOf(const std::string& text);
    void pop()
    {
        if (!elementStack.empty()) {
            elementStack.pop_back();
            m_unknown.knownClosed();
        }
    }

    TrackXml::TextGatherer m_text;
    TrackXml::UnknownElements m_unknown;
    // How many elements are open in a track, route, segment, point or waypoint that stands
    // where the format puts none, itself included: none of them is read, and nothing they
    // hold applies to what is around them.
    size_t m_notReadDepth = 0;
    PassedOverWatch m_passedOver;
    // Bits (1 << code) of what came before: a trk, a name or description of a trk or rte.
    unsigned m_seen = 0;
    // The name the file's track is listed under, which a name of the file may equal.
    std::string m_listedName;
    // Bits (1 << WatchedText) of the speed and course the open point gave already; a value
    // of white space only gives none.
    unsigned m_pointValuesRead = 0;
    // The trimmed texts of the course, and of the name, elevation, time and description (by
    // code from NAME), the open point or waypoint gave first; empty for a field it gave no
    // value of yet, white space only giving none.
    std::string m_pointCourseText;
    std::string m_pointFieldTexts[4];
    // The speeds that points recorded, in metres per second.
    std::vector<std::pair<std::shared_ptr<TrackPoint>, double>> m_recordedSpeeds;
};

} // namespace MapTrack
