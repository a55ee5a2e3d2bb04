#include "trackreader/GPXFileHandler.h"

#include "core/CNumbers.h"
#include "core/TimeUtilities.h"
#include "trackreader/TrackFileUtils.h"
#include "trackreader/TrackTextWriter.h"

#include <cmath>
#include <cstring>

namespace MapTrack {

namespace {

// One metre per second is 3.6 km/h.
constexpr double KMH_PER_METRE_PER_SECOND = 3.6;

// The element's code, or -1 for an element the reader does not know.
int elementCode(const char* name)
{
    static const char* const names[] = { "wpt", "trk", "trkseg", "trkpt", "name",
                                         "ele", "time", "desc", "rte", "rtept" };
    char lower[16];
    const size_t length = TrackXml::lowerElementName(name, lower, sizeof lower);
    return length == 0 ? -1 : TrackXml::indexOfName(lower, length, names, 10);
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
    TrackXml::Parser parser(handler);
    const TrackXml::ParseResult result = parser.parseFile(path);
    if (result == TrackXml::ParseResult::Broken)
        handler.keepOpenSegment();
    handler.track->passedOver = handler.m_passedOver.kinds;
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
    int parent;
    int top;
    if (handler->topPair(parent, top) && (top == NAME || top == ELE || top == TIME || top == DESC))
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

void GPXFileHandler::startElement(const char* name, const char** attributes)
{
    if (!parseState.enterElement(name))
        return;
    const int code = elementCode(name);
    notePassedOver(name, code);
    if (code < 0)
        return;
    // Text belongs to the innermost known element only.
    m_text.clear();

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
}

void GPXFileHandler::notePassedOver(const char* name, int code)
{
    const bool container = code == WPT || code == TRKPT || code == RTEPT || code == TRK || code == RTE || code == TRKSEG;
    const int parent = m_passedOver.open(container ? code : -1);
    unsigned& kinds = m_passedOver.kinds;
    if (code == RTE)
        kinds |= PASSED_OVER_ROUTES;
    if (code == TRK && (m_seen & (1u << TRK)))
        kinds |= PASSED_OVER_TRACKS;
    if (code == TRK)
        m_seen |= 1u << TRK;
    // What each container's children give the track; the rest is passed over.
    switch (parent) {
    case WPT:
        if (code == NAME || code == ELE || code == TIME || code == DESC)
            return;
        break;
    case TRKPT:
    case RTEPT:
        if (code == ELE || code == TIME)
            return;
        break;
    case TRK:
        if (code == NAME || code == DESC || code == TRKSEG)
            return;
        break;
    case RTE:
        if (code == NAME || code == DESC || code == RTEPT)
            return;
        break;
    case TRKSEG:
        if (code == TRKPT)
            return;
        break;
    default:
        return;
    }
    kinds |= passedOverKindOf(name);
}

void GPXFileHandler::endElement(const char* name)
{
    parseState.leaveElement();
    m_passedOver.close();
    const int code = elementCode(name);
    if (code < 0)
        return;

    switch (code) {
    case WPT:
        // An end tag without its object adds nothing; neither does a position no map can show
        // or one the file does not give.
        if (currentWaypoint && TrackXml::isValidPosition(currentWaypoint->latitude, currentWaypoint->longitude))
            track->waypoints.push_back(currentWaypoint);
        currentWaypoint.reset();
        break;
    case TRKPT:
    case RTEPT:
        // A point outside any trkseg or rte has no segment to join: it is dropped.
        if (currentPoint && currentSegment
            && TrackXml::isValidPosition(currentPoint->latitude, currentPoint->longitude))
            currentSegment->points.push_back(currentPoint);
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
        int parent;
        int top;
        if (m_text.present() && topPair(parent, top))
            applyText(parent, top);
        break;
    }
    default:
        break;
    }
    m_text.clear();
    pop();
}

void GPXFileHandler::applyText(int parent, int top)
{
    const std::string& text = m_text.text();
    TimeUtilities timeUtilities;
    if (top == TIME && (parent == WPT || parent == TRKPT || parent == RTEPT) && timeTextHasFraction(text))
        m_passedOver.kinds |= PASSED_OVER_TIME_FRACTIONS;
    if (parent == WPT && currentWaypoint) {
        switch (top) {
        case NAME:
            currentWaypoint->name = text;
            break;
        case ELE:
            currentWaypoint->altitude = TrackXml::elevationFromText(text);
            break;
        case TIME:
            currentWaypoint->time = timeUtilities.getTimeStampForStandardTimeString(text.c_str());
            break;
        case DESC:
            currentWaypoint->description = text;
            break;
        default:
            break;
        }
    } else if (parent == TRK || parent == RTE) {
        // One track keeps one name and description: those of the last track or route.
        if (top == NAME || top == DESC) {
            if (m_seen & (1u << top))
                m_passedOver.kinds |= PASSED_OVER_NAMES;
            m_seen |= 1u << top;
        }
        if (top == NAME)
            track->name = text;
        else if (top == DESC)
            track->description = text;
    } else if ((parent == TRKPT || parent == RTEPT) && currentPoint) {
        if (top == TIME)
            currentPoint->time = timeUtilities.getTimeStampForStandardTimeString(text.c_str());
        else if (top == ELE)
            currentPoint->altitude = TrackXml::elevationFromText(text);
    }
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
