/*
 * Helpers the track readers use to sort what they pass over: a table maps child element names to
 * kinds, time texts are checked for fractions of a second, and declaring attributes of a root
 * element are told apart from content. Names are compared without regard to case throughout.
 */
#include "trackreader/PassedOverContent.h"
#include "trackreader/PassedOverWatch.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace MapTrack {

unsigned passedOverKindOf(const char* name)
{
    // A name the table lacks falls to PASSED_OVER_DETAILS; "HDOP" gives PASSED_OVER_SATELLITES.
    static const NamedKind kinds[] = {
        { "extensions", PASSED_OVER_EXTENSIONS },
        { "extendeddata", PASSED_OVER_EXTENSIONS },
        { "cmt", PASSED_OVER_COMMENTS },
        { "sym", PASSED_OVER_SYMBOLS },
        { "sat", PASSED_OVER_SATELLITES },
        { "fix", PASSED_OVER_SATELLITES },
        { "hdop", PASSED_OVER_SATELLITES },
        { "vdop", PASSED_OVER_SATELLITES },
        { "pdop", PASSED_OVER_SATELLITES },
        { "speed", PASSED_OVER_RECORDED_SPEEDS },
        { "course", PASSED_OVER_RECORDED_SPEEDS },
    };
    return kindOfName(name, kinds, PASSED_OVER_DETAILS);
}

std::string timeTextFraction(const std::string& text)
{
    // The fraction follows the seconds of the time of day: a point or comma after the 'T'.
    const size_t timeOfDay = text.find_first_of("Tt");
    // Without a 'T' there is no time of day, so "2024-05-01" gives no fraction.
    const size_t point
        = timeOfDay == std::string::npos ? std::string::npos : text.find_first_of(".,", timeOfDay);
    if (point == std::string::npos)
        return std::string();
    size_t end = point + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // For "T10:00:00.250Z" the digits are "250", trimmed below to "25".
    std::string digits = text.substr(point + 1, end - point - 1);
    // npos + 1 is 0: a fraction of zeros only is none.
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

bool timeTextHasFraction(const std::string& text)
{
    return !timeTextFraction(text).empty();
}

bool isNamespaceDeclaration(const char* name)
{
    // "xmlns" and "xmlns:gpx" match, "xmlnsx" does not: the sixth character must end the name or
    // be a colon.
    return ::strncasecmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

bool isDeclarationAttribute(const char* name)
{
    // Here any name beginning with "xmlns" counts, "xmlnsx" too.
    if (::strcasecmp(name, "version") == 0 || ::strcasecmp(name, "creator") == 0
        || ::strncasecmp(name, "xmlns", 5) == 0)
        return true;
    // A schema location is named with the prefix of the schema-instance namespace.
    const char* colon = std::strrchr(name, ':');
    // "xsi:schemaLocation" counts by the part after the last colon; a name without a colon never
    // does.
    return colon
        && (::strcasecmp(colon + 1, "schemaLocation") == 0
            || ::strcasecmp(colon + 1, "noNamespaceSchemaLocation") == 0);
}

std::string PassedOverWatch::watchedText() const
{
    return TrackXml::trimmed(m_text.text());
}

} // namespace MapTrack
