#include "core/TimeUtilities.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

long long TimeUtilities::getTimeInMS()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(const char* text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// Reads the zone designator that follows the seconds (and their fraction) into the offset
// from UTC in seconds. "Z" and no designator at all mean UTC; "+hh:mm", "+hhmm" and "+hh"
// (or with "-") an offset. False for a sign that starts no well-formed offset: applying
// nothing would name another instant.
bool readZoneOffset(const char* text, long long& offset)
{
    offset = 0;
    if (*text != '+' && *text != '-')
        return true;
    const int sign = *text == '-' ? -1 : 1;
    ++text;
    if (!isDigit(text[0]) || !isDigit(text[1]))
        return false;
    const int hours = twoDigits(text);
    text += 2;
    const bool colon = *text == ':';
    if (colon)
        ++text;
    int minutes = 0;
    if (isDigit(text[0]) && isDigit(text[1]))
        minutes = twoDigits(text);
    else if (colon || isDigit(text[0]))
        return false;
    if (hours > 23 || minutes > 59)
        return false;
    offset = sign * (hours * 3600LL + minutes * 60LL);
    return true;
}

} // namespace

long long TimeUtilities::getTimeStampForStandardTimeString(const char* text)
{
    if (!text)
        return 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int length = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &length)
            != 6
        || length <= 0)
        return 0;
    // The time is read to the whole second: a fraction is passed over, not rounded.
    const char* rest = text + length;
    if ((*rest == '.' || *rest == ',') && isDigit(rest[1])) {
        ++rest;
        while (isDigit(*rest))
            ++rest;
    }
    // A time with an offset names the instant it gives on that zone's clock.
    long long offset = 0;
    if (!readZoneOffset(rest, offset))
        return 0;
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC, whatever TZ says.
    return static_cast<long long>(timegm(&fields)) - offset;
}

std::string TimeUtilities::convertTimeStampToStandardTimeString(long long seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm fields = {};
    if (!gmtime_r(&t, &fields))
        return std::string();
    char buffer[128];
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &fields) == 0)
        return std::string();
    return buffer;
}
