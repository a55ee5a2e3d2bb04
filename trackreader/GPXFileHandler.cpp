#include "trackreader/GPXFileHandler.h"

#include "core/CNumbers.h"
#include "core/TimeUtilities.h"
#include "trackreader/TrackFileUtils.h"
#include "trackreader/TrackTextWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_map>

namespace MapTrack {

namespace {

// One metre per second is 3.6 km/h.
constexpr double KMH_PER_METRE_PER_SECOND = 3.6;
// A recorded speed this close to the one the writer writes for its point (metres per
// second), or within a float's precision of it, is the writer's own.
constexpr double WRITTEN_SPEED_TOLERANCE = 0.01;

// Codes of the passed-over watch beside the element codes: the root element and its
// metadata, whose children describe the file.
constexpr int FILE_ROOT = 100;
constexpr int METADATA = 101;
// A point's speed or course, whose children are not read.
constexpr int POINT_VALUE = 102;

// Texts watched for their value: a name or description of the file, a point's speed and
// course.
enum WatchedText { FILE_NAME, FILE_DESCRIPTION, POINT_SPEED, POINT_COURSE };

// The element's code, or -1 for an element the reader does not know.
int elementCode(const char* name)
{
    static const char* const names[] = { "wpt", "trk", "trkseg", "trkpt", "name",
                                         "ele", "time", "desc", "rte", "rtept" };
    char lower[16];
    const size_t length = TrackXml::lowerElementName(name, lower, sizeof lower);
    return length == 0 ? -1 : TrackXml::indexOfName(lower, length, names, 10);
}

// A name, elevation, time or description: an element whose text is a value.
bool isValueCode(int code)
{
    return code == GPXFileHandler::NAME || code == GPXFileHandler::ELE || code == GPXFileHandler::TIME
        || code == GPXFileHandler::DESC;
}

// Whether a later value of a field of one point or waypoint reads as the one it keeps, so
// that the save writes back what it says: the same elevation as a float holds it, the same
// instant to the fraction of a second, or else the same text once trimmed. Two values that
// cannot be read are alike when their texts are. Both texts are trimmed.
bool valuesAlike(int field, const std::string& kept, const std::string& later)
{
    if (field == GPXFileHandler::ELE) {
        const float keptElevation = TrackXml::elevationFromText(kept);
        const float laterElevation = TrackXml::elevationFromText(later);
        if (!std::isnan(keptElevation) || !std::isnan(laterElevation))
            return keptElevation == laterElevation;
    } else if (field == GPXFileHandler::TIME) {
        TimeUtilities times;
        const long long keptTime = times.getTimeStampForStandardTimeString(kept.c_str());
        const long long laterTime = times.getTimeStampForStandardTimeString(later.c_str());
        if (keptTime > 0 || laterTime > 0)
            return keptTime == laterTime && timeTextFraction(kept) == timeTextFraction(later);
    }
    return kept == later;
}

// Whether a later course reads as the one a point keeps: the same number, or the same text
// where neither is one. Both texts are trimmed.
bool coursesAlike(const std::string& kept, const std::string& later)
{
    double keptCourse = 0;
    double laterCourse = 0;
    if (MapCore::CNumbers::parseWholeTextAsNumber(kept, keptCourse)
        && MapCore::CNumbers::parseWholeTextAsNumber(later, laterCourse))
        return keptCourse == laterCourse;
    return kept == later;
}

// Whether the element code is a track, route, segment, point or waypoint, which a file holds
// only where the format puts it.
bool isContainer(int code)
{
    return code == GPXFileHandler::WPT || code == GPXFileHandler::TRK || code == GPXFileHandler::TRKSEG
        || code == GPXFileHandler::TRKPT || code == GPXFileHandler::RTE || code == GPXFileHandler::RTEPT;
}

// The <ele> line of a point or waypoint; none for one without an elevation.
void writeElevation(TrackTextWriter& out, float altitude)
{
    if (!std::isnan(altitude))
        out.text("<ele>").shortest(altitude).text("</ele>\n");
}

} // namespace

GPXFileHandler::GPXFileHandler() : track(std::make_shared<GpsTrack>()) { }

std::shared_ptr<GpsTrack> GPXFileHandler::loadFile(const std::string& path, TrackFileDamage* damage)
{
    GPXFileHandler handler;
    handler.track->name = getFileNameFromPath(path);
    handler.m_listedName = getListedTrackName(path);
    TrackXml::Parser parser(handler);
    const TrackXml::ParseResult result = parser.parseFile(path);
    if (result == TrackXml::ParseResult::Broken) {
        handler.m_passedOver.closeAll();
        handler.keepOpenSegment();
    }
    handler.noteRecordedSpeeds();
    handler.track->passedOver = handler.m_passedOver.found;
    return TrackXml::parsedTrack(parser, result, handler.track, damage);
}

void GPXFileHandler::keepOpenSegment()
{
    // The points whose end tag was read are complete; the one at the break is not, and
    // stays out. A segment the break left without a point adds nothing.
    if (currentSegment && !currentSegment->points.empty())
        track->segments.push_back(currentSegment);
    currentSegment.reset();
    currentPoint.reset();
}

void GPXFileHandler::start_element(void* userData, const char* name, const char** attributes)
{
    if (userData && name)
        static_cast<GPXFileHandler*>(userData)->startElement(name, attributes);
}

void GPXFileHandler::end_element(void* userData, const char* name)
{
    if (userData && name)
        static_cast<GPXFileHandler*>(userData)->endElement(name);
}

void GPXFileHandler::handle_data(void* userData, const char* text, int length)
{
    if (!userData || !text || length <= 0)
        return;
    auto* handler = static_cast<GPXFileHandler*>(userData);
    handler->m_passedOver.text(text, length);
    if (handler->m_notReadDepth == 0 && handler->valueIsInnermost())
        handler->m_text.append(text, length);
}

bool GPXFileHandler::topPair(int& parent, int& top) const
{
    if (elementStack.size() < 2)
        return false;
    top = elementStack.back();
    parent = elementStack[elementStack.size() - 2];
    return true;
}

bool GPXFileHandler::valueIsInnermost() const
{
    int parent;
    int top;
    return topPair(parent, top) && isValueCode(top) && !isValueCode(parent)
        && !m_unknown.innermostKnownHoldsUnknown();
}

void GPXFileHandler::startElement(const char* name, const char** attributes)
{
    if (!parseState.enterElement(name))
        return;
    if (m_notReadDepth > 0) {
        ++m_notReadDepth;
        m_passedOver.open(-1, attributes);
        return;
    }
    // An element inside a value, known or not, is no part of it: it parts its text as a
    // blank would.
    if (valueIsInnermost())
        m_text.separate();
    const int code = elementCode(name);
    if (!notePassedOver(name, code, attributes) && isContainer(code)) {
        // Not read, with all it holds.
        m_notReadDepth = 1;
        return;
    }
    if (code < 0) {
        m_unknown.unknownOpened();
        return;
    }

    // A coordinate that is missing or not wholly one number stays NaN: such a point or
    // waypoint has no position and is left out when it ends.
    double latitude = std::nan("");
    double longitude = std::nan("");
    if ((code == WPT || code == TRKPT || code == RTEPT) && attributes) {
        for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            const char* value = attributes[i + 1];
            if (std::strcmp(attributes[i], "lat") == 0)
                MapCore::CNumbers::parseWholeTextAsNumber(value, std::strlen(value), latitude);
            else if (std::strcmp(attributes[i], "lon") == 0)
                MapCore::CNumbers::parseWholeTextAsNumber(value, std::strlen(value), longitude);
        }
    }

    switch (code) {
    case WPT:
        // Without an <ele> that gives one, a waypoint or point has no elevation.
        currentWaypoint
            = std::make_shared<TrackWayPoint>(latitude, longitude, NO_ELEVATION, 0, "", "", -1, true);
        break;
    case TRKPT:
    case RTEPT:
        currentPoint
            = std::make_shared<TrackPoint>(latitude, longitude, NO_ELEVATION, 0, -1.0f, -1, 0.0f, -1);
        break;
    case TRKSEG:
        currentSegment = TrackXml::newNumberedSegment(*track);
        break;
    case RTE:
        currentSegment = std::make_shared<TrackSegment>();
        break;
    default:
        break;
    }
    elementStack.push_back(code);
    m_unknown.knownOpened();
    if (valueIsInnermost())
        m_text.clear();
}

bool GPXFileHandler::notePassedOver(const char* name, int code, const char** attributes)
{
    const bool root = m_passedOver.depth() == 0;
    const bool point = code == WPT || code == TRKPT || code == RTEPT;
    const bool container = isContainer(code);
    const bool metadata = m_passedOver.current() == FILE_ROOT && ::strcasecmp(name, "metadata") == 0;
    const bool speed = ::strcasecmp(name, "speed") == 0;
    const bool course = ::strcasecmp(name, "course") == 0;
    const bool pointValue
        = (m_passedOver.current() == TRKPT || m_passedOver.current() == RTEPT) && (speed || course);
    const int watched = root ? FILE_ROOT
        : metadata           ? METADATA
        : pointValue         ? POINT_VALUE
        : container          ? code
                             : -1;
    const int parent = m_passedOver.open(watched, attributes);
    // An element inside a value is passed over as the value says; of a point, waypoint,
    // segment, route or track there, where it stands tells.
    if (watched < 0)
        m_passedOver.passOverInsideValue();
    PassedOverContent& found = m_passedOver.found;
    // What each container's children give the track; the rest is passed over.
    bool taken = false;
    switch (parent) {
    case -1:
        // The root, or an element inside one passed over already or inside a text. A track,
        // segment, point or waypoint in a text is lost unless what it stands in is passed over
        // already, which names it; a route or a second track merged into the track names no
        // loss.
        taken = root;
        if (container && !m_passedOver.withinPassedOver(PASSED_OVER_TRACKS | PASSED_OVER_ROUTES))
            m_passedOver.passOverIfHolding(PASSED_OVER_OTHER);
        break;
    case FILE_ROOT:
        taken = code == WPT || code == TRK || code == RTE || metadata;
        if (!taken) {
            noteFileLevel(name);
            return false;
        }
        break;
    case METADATA:
        noteFileLevel(name);
        return false;
    case WPT:
        taken = code == NAME || code == ELE || code == TIME || code == DESC;
        break;
    case TRKPT:
    case RTEPT:
        // The writer writes a speed of its own, which a recorded one may equal, and a course
        // in whole degrees, each as a bare number: an attribute beside it is lost.
        if (pointValue) {
            m_passedOver.watchText(speed ? POINT_SPEED : POINT_COURSE);
            for (size_t i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
                if (!isNamespaceDeclaration(attributes[i]))
                    found.kinds |= PASSED_OVER_RECORDED_SPEEDS;
            }
            return false;
        }
        taken = code == ELE || code == TIME;
        break;
    case POINT_VALUE:
        // Only the text of a speed or course is read; what else it holds is lost.
        m_passedOver.passOverIfHolding(PASSED_OVER_RECORDED_SPEEDS);
        return false;
    case TRK:
        taken = code == NAME || code == DESC || code == TRKSEG;
        break;
    case RTE:
        taken = code == NAME || code == DESC || code == RTEPT;
        break;
    case TRKSEG:
        taken = code == TRKPT;
        break;
    default:
        return false;
    }
    if (!taken) {
        if (parent != -1)
            m_passedOver.passOverIfHolding(passedOverKindOf(name));
        return false;
    }
    if (isValueCode(code))
        m_passedOver.holdValue(PASSED_OVER_DETAILS);
    if (code == RTE)
        m_passedOver.passOverIfHolding(PASSED_OVER_ROUTES);
    if (point) {
        m_pointValuesRead = 0;
        for (std::string& kept : m_pointFieldTexts)
            kept.clear();
    }
    if (code == TRK && (m_seen & (1u << TRK)))
        m_passedOver.passOverIfHolding(PASSED_OVER_TRACKS);
    // Attributes of what is taken: of the root those that do more than declare the format,
    // of points and waypoints all but the position, of anything else all but namespace
    // declarations.
    for (size_t i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
        const char* attribute = attributes[i];
        if (root ? isDeclarationAttribute(attribute)
                 : isNamespaceDeclaration(attribute)
                    || (point && (std::strcmp(attribute, "lat") == 0 || std::strcmp(attribute, "lon") == 0)))
            continue;
        found.kinds |= root || metadata ? PASSED_OVER_OTHER : PASSED_OVER_DETAILS;
    }
    return true;
}

void GPXFileHandler::noteFileLevel(const char* name)
{
    // The bounds follow from the points, and are no part; GPX 1.0 names the author by
    // name and email, and a link by url and urlname.
    static const NamedKind parts[] = {
        { "author", FILE_PART_AUTHOR },
        { "email", FILE_PART_AUTHOR },
        { "copyright", FILE_PART_COPYRIGHT },
        { "link", FILE_PART_LINKS },
        { "url", FILE_PART_LINKS },
        { "urlname", FILE_PART_LINKS },
        { "keywords", FILE_PART_KEYWORDS },
        { "time", FILE_PART_TIME },
        { "extensions", FILE_PART_EXTENSIONS },
        { "bounds", 0 },
    };
    if (::strcasecmp(name, "name") == 0 || ::strcasecmp(name, "desc") == 0) {
        m_passedOver.watchText(::strcasecmp(name, "name") == 0 ? FILE_NAME : FILE_DESCRIPTION);
        m_passedOver.holdValue(PASSED_OVER_OTHER);
        return;
    }
    constexpr unsigned UNKNOWN = ~0u;
    const unsigned part = kindOfName(name, parts, UNKNOWN);
    if (part == UNKNOWN)
        m_passedOver.passOverIfHolding(PASSED_OVER_OTHER);
    else if (part != 0)
        m_passedOver.passOverFilePartIfHolding(static_cast<FilePart>(part));
}

void GPXFileHandler::endWatchedText(int what)
{
    const std::string text = m_passedOver.watchedText();
    PassedOverContent& found = m_passedOver.found;
    if ((what == POINT_SPEED || what == POINT_COURSE) && !text.empty()) {
        // The writer writes one speed and one course a point: the first one is the point's,
        // and a second one is lost, unless it is a course that reads as the first. A second
        // speed always is: the writer writes its own.
        const unsigned value = 1u << what;
        if (m_pointValuesRead & value) {
            if (what == POINT_SPEED || !coursesAlike(m_pointCourseText, text))
                found.kinds |= PASSED_OVER_RECORDED_SPEEDS;
            return;
        }
        m_pointValuesRead |= value;
        if (what == POINT_COURSE)
            m_pointCourseText = text;
    }
    switch (what) {
    case FILE_NAME:
        // The writer names the file after the track, which is listed under the file's name.
        if (!text.empty() && text != m_listedName)
            found.addFilePart(FILE_PART_NAME);
        break;
    case FILE_DESCRIPTION:
        if (!text.empty())
            found.addFilePart(FILE_PART_DESCRIPTION);
        break;
    case POINT_SPEED: {
        double speed = 0;
        if (currentPoint && MapCore::CNumbers::parseWholeTextAsNumber(text, speed))
            m_recordedSpeeds.emplace_back(currentPoint, speed);
        else if (!text.empty())
            found.kinds |= PASSED_OVER_RECORDED_SPEEDS;
        break;
    }
    case POINT_COURSE: {
        // Whole degrees are what the track holds, and the writer writes back.
        double course = 0;
        if (currentPoint && MapCore::CNumbers::parseWholeTextAsNumber(text, course)) {
            currentPoint->course = courseOfNumber(course);
            if (!(currentPoint->course >= 0 && currentPoint->course == course))
                found.kinds |= PASSED_OVER_RECORDED_SPEEDS;
        } else if (!text.empty()) {
            found.kinds |= PASSED_OVER_RECORDED_SPEEDS;
        }
        break;
    }
    default:
        break;
    }
}

void GPXFileHandler::noteRecordedSpeeds()
{
    if (m_recordedSpeeds.empty())
        return;
    // Each point of the track and the one before it in its segment (none for the first).
    std::unordered_map<const TrackPoint*, const TrackPoint*> previous;
    for (const auto& segment : track->segments) {
        for (size_t i = 0; i < segment->points.size(); ++i)
            previous[segment->points[i].get()] = i > 0 ? segment->points[i - 1].get() : nullptr;
    }
    for (const auto& recorded : m_recordedSpeeds) {
        // A point that joined no segment is lost whole, its speed with it.
        const auto found = previous.find(recorded.first.get());
        if (found == previous.end())
            continue;
        // The writer writes the speed of a step that has a duration, in metres per second, as
        // the statistics compute it; it holds it as a float.
        const TrackPoint* before = found->second;
        const TrackPoint& point = *recorded.first;
        const double written = before && TrackSegment::stepSeconds(before->time, point.time) != 0
            ? TrackSegment::stepSpeedKMH(*before, point) / KMH_PER_METRE_PER_SECOND
            : std::nan("");
        const double tolerance = std::max(WRITTEN_SPEED_TOLERANCE, std::ldexp(std::fabs(written), -22));
        if (!(std::fabs(recorded.second - written) <= tolerance)) {
            m_passedOver.found.kinds |= PASSED_OVER_RECORDED_SPEEDS;
            return;
        }
    }
}

void GPXFileHandler::endElement(const char* name)
{
    parseState.leaveElement();
    if (m_notReadDepth > 0) {
        --m_notReadDepth;
        m_passedOver.close();
        return;
    }
    const int watched = m_passedOver.endWatchedText();
    if (watched >= 0)
        endWatchedText(watched);
    const bool held = m_passedOver.close();
    const int code = elementCode(name);
    if (code < 0) {
        m_unknown.unknownClosed();
        return;
    }
    // A track that holds nothing is none: the next one is not a second.
    if (code == TRK && held)
        m_seen |= 1u << TRK;

    switch (code) {
    case WPT:
        // An end tag without its object adds nothing; neither does a position no map can show
        // or one the file does not give.
        if (currentWaypoint) {
            if (TrackXml::isValidPosition(currentWaypoint->latitude, currentWaypoint->longitude))
                track->waypoints.push_back(currentWaypoint);
            else
                m_passedOver.found.kinds |= PASSED_OVER_NO_POSITION;
        }
        currentWaypoint.reset();
        break;
    case TRKPT:
    case RTEPT:
        if (currentPoint && currentSegment) {
            if (TrackXml::isValidPosition(currentPoint->latitude, currentPoint->longitude))
                currentSegment->points.push_back(currentPoint);
            else
                m_passedOver.found.kinds |= PASSED_OVER_NO_POSITION;
        }
        currentPoint.reset();
        break;
    case TRKSEG:
    case RTE:
        if (currentSegment)
            track->segments.push_back(currentSegment);
        currentSegment.reset();
        break;
    case NAME:
    case ELE:
    case TIME:
    case DESC: {
        // One that stands inside an element the reader does not know (an extension) gives
        // nothing to what is around that element; one inside a value is part of nothing.
        int parent;
        int top;
        if (valueIsInnermost() && topPair(parent, top)) {
            if (m_text.present() && !m_unknown.innermostKnownSeparated())
                applyText(parent, top);
            m_text.clear();
        }
        break;
    }
    default:
        break;
    }
    pop();
}

void GPXFileHandler::applyText(int parent, int top)
{
    const std::string& text = m_text.text();
    const bool blank = TrackXml::isBlank(text);
    const bool ofPoint = parent == TRKPT || parent == RTEPT;
    if (parent == WPT || (ofPoint && (top == ELE || top == TIME))) {
        // A point or waypoint holds one value of each: the first that is not blank, readable
        // or not. A later one is not written back unless it reads alike; a blank one changes
        // nothing.
        std::string& kept = m_pointFieldTexts[top - NAME];
        if (!kept.empty()) {
            if (!blank && !valuesAlike(top, kept, TrackXml::trimmed(text)))
                m_passedOver.found.kinds |= PASSED_OVER_DETAILS;
            return;
        }
        kept = TrackXml::trimmed(text);
    }
    const bool pointTime = top == TIME && (parent == WPT || ofPoint);
    const int64_t time = pointTime ? TimeUtilities().getTimeStampForStandardTimeString(text.c_str()) : 0;
    if (pointTime && !blank) {
        // A time at or before the start of 1970, or a text that is no time, is held as unknown
        // and not written back; its fraction of a second goes with it.
        if (time <= 0)
            m_passedOver.found.kinds |= PASSED_OVER_UNKNOWN_TIMES;
        else if (timeTextHasFraction(text))
            m_passedOver.found.kinds |= PASSED_OVER_TIME_FRACTIONS;
    }
    if (parent == WPT && currentWaypoint) {
        switch (top) {
        case NAME:
            currentWaypoint->name = text;
            break;
        case ELE:
            currentWaypoint->altitude = elevationOf(text);
            break;
        case TIME:
            currentWaypoint->time = time;
            break;
        case DESC:
            currentWaypoint->description = text;
            break;
        default:
            break;
        }
    } else if (parent == TRK || parent == RTE) {
        // One track keeps one name and description: those of the last track or route. One of
        // white space only shows nothing, and is none.
        if ((top != NAME && top != DESC) || blank)
            return;
        std::string& held = top == NAME ? track->name : track->description;
        if ((m_seen & (1u << top)) && TrackXml::trimmed(held) != TrackXml::trimmed(text))
            m_passedOver.found.kinds |= PASSED_OVER_NAMES;
        m_seen |= 1u << top;
        held = text;
    } else if (ofPoint && currentPoint) {
        if (top == TIME)
            currentPoint->time = time;
        else if (top == ELE)
            currentPoint->altitude = elevationOf(text);
    }
}

float GPXFileHandler::elevationOf(const std::string& text)
{
    // A text that holds something but gives no elevation is not written back.
    const float elevation = TrackXml::elevationFromText(text);
    if (std::isnan(elevation) && !TrackXml::isBlank(text))
        m_passedOver.found.kinds |= PASSED_OVER_UNREADABLE_ELEVATIONS;
    return elevation;
}

bool GPXFileHandler::saveTrackToFile(const std::string& path, GpsTrack* track)
{
    if (!track)
        return false;
    TrackTextWriter out;
    if (!out.openFile(path))
        return false;
    TimeUtilities timeUtilities;
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    out.text("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"");
    out.text(TrackTextWriter::WEBSITE_HOST);
    out.text("\">\n");
    out.text("<metadata>\n<name>").escaped(track->name).text("</name>\n</metadata>\n");

    for (const auto& waypoint : track->waypoints) {
        out.text("<wpt lat=\"").number(waypoint->latitude, 8).text("\" lon=\"").number(waypoint->longitude, 8);
        out.text("\">\n");
        writeElevation(out, waypoint->altitude);
        if (!waypoint->name.empty())
            out.text("<name>").escaped(waypoint->name).text("</name>\n");
        if (!waypoint->description.empty())
            out.text("<desc>").escaped(waypoint->description).text("</desc>\n");
        if (waypoint->time > 0)
            out.text("<time>").text(timeUtilities.convertTimeStampToStandardTimeString(waypoint->time)).text("</time>\n");
        out.text("</wpt>\n");
    }

    out.text("<trk>");
    if (!track->name.empty())
        out.text("<name>").escaped(track->name).text("</name>\n");
    if (!track->description.empty())
        out.text("<desc>").escaped(track->description).text("</desc>\n");
    for (const auto& segment : track->segments) {
        out.text("<trkseg>\n");
        const TrackPoint* previous = nullptr;
        for (const auto& point : segment->points) {
            out.text("<trkpt lat=\"").number(point->latitude, 8).text("\" lon=\"").number(point->longitude, 8);
            out.text("\">\n");
            writeElevation(out, point->altitude);
            if (point->time > 0)
                out.text("<time>").text(timeUtilities.convertTimeStampToStandardTimeString(point->time)).text("</time>\n");
            // The first point, a point without a time, and one whose step from the point
            // before has no duration have no speed to tell: the statistics give the last two
            // 0, which is no measurement. GPX readers take the speed in metres per second;
            // the track's own speeds are in km/h.
            if (TrackSegment::hasMeasuredSpeed(previous, *point))
                out.text("<speed>").number(point->speed / KMH_PER_METRE_PER_SECOND, 6).text("</speed>\n");
            previous = point.get();
            if (point->course >= 0)
                out.text("<course>").integer(point->course).text("</course>\n");
            out.text("</trkpt>\n");
        }
        out.text("</trkseg>\n");
    }
    out.text("</trk>\n</gpx>");
    return out.close();
}

} // namespace MapTrack
