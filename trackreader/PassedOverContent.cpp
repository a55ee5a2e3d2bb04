#include "trackreader/PassedOverContent.h"
#include "trackreader/PassedOverWatch.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace MapTrack {

unsigned passedOverKindOf(const char* name)
{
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

bool timeTextHasFraction(const std::string& text)
{
    // The fraction follows the seconds of the time of day: a point or comma after the 'T'.
    const size_t timeOfDay = text.find_first_of("Tt");
    const size_t point
        = timeOfDay == std::string::npos ? std::string::npos : text.find_first_of(".,", timeOfDay);
    if (point == std::string::npos)
        return false;
    for (size_t i = point + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (text[i] != '0')
            return true;
    }
    return false;
}

bool isNamespaceDeclaration(const char* name)
{
    return ::strncasecmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

bool isDeclarationAttribute(const char* name)
{
    if (::strcasecmp(name, "version") == 0 || ::strcasecmp(name, "creator") == 0
        || ::strncasecmp(name, "xmlns", 5) == 0)
        return true;
    // A schema location is named with the prefix of the schema-instance namespace.
    const char* colon = std::strrchr(name, ':');
    return colon
        && (::strcasecmp(colon + 1, "schemaLocation") == 0
            || ::strcasecmp(colon + 1, "noNamespaceSchemaLocation") == 0);
}

std::string PassedOverWatch::watchedText() const
{
    static const char* const space = " \t\r\n";
    const std::string& text = m_text.text();
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace MapTrack
