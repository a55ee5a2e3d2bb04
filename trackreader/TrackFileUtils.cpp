/*
 * Path helpers and UTC date formatting and parsing for track files. Every date passes through one
 * shared "C" locale object, so day and month names stay English whatever the process locale is.
 * formatUtc splits a time into UTC fields and writes them with strftime_l, and ParseRfcTime tries
 * three HTTP date forms in turn.
 */
#include "trackreader/TrackFileUtils.h"

#include <cstring>
#include <locale.h>
#include <time.h>

namespace {

locale_t cLocale()
{
    // Created once for the life of the process; newlocale is thread-safe.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string formatUtc(time_t t, const char* format, size_t bufferSize)
{
    struct tm fields = {};
    // A time that gmtime_r cannot split gives an empty text.
    if (!gmtime_r(&t, &fields))
        return std::string();
    std::string buffer(bufferSize, '\0');
    // strftime_l returns 0 when the text and its terminator do not fit, so the resize then leaves
    // an empty string.
    const size_t length = strftime_l(buffer.data(), buffer.size(), format, &fields, cLocale());
    buffer.resize(length);
    return buffer;
}

} // namespace

std::string getFileNameFromPath(const std::string& path)
{
    // Both separators are looked for, so "a/b\\c.gpx" gives "c.gpx".
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string getListedTrackName(const std::string& path)
{
    const std::string name = getFileNameFromPath(path);
    // The dot is looked for in the name only, so "dir.v2/track" keeps "track".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool pathEndsWith(const std::string& path, const char* lowerEnding)
{
    const size_t length = std::strlen(lowerEnding);
    // This also keeps the index below from going under zero.
    if (path.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[path.size() - length + i];
        // Only the path is folded, so "Walk.GPX" matches ".gpx", but an upper-case ending never
        // matches.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerEnding[i])
            return false;
    }
    return true;
}

bool ParseRfcTime(const char* text, tm* out)
{
    if (!out)
        return false;
    std::memset(out, 0, sizeof *out);
    if (!text)
        return false;
    static const char* const forms[] = {
        "%a, %e %b %Y %H:%M:%S", // RFC 1123
        "%a, %e-%b-%y %H:%M:%S", // RFC 850
        "%a %b %e %H:%M:%S %Y",  // asctime
    };
    for (const char* form : forms) {
        // The first form that matches wins; any text left after the match is not checked.
        if (strptime_l(text, form, out, cLocale()))
            return true;
    }
    return false;
}

std::string FormatW3CTime(const time_t& t) { return formatUtc(t, "%Y-%m-%dT%H:%M:%SZ", 80); }

std::string FormatHttpDate(time_t t) { return formatUtc(t, "%a, %d %b %Y %H:%M:%S GMT", 256); }
