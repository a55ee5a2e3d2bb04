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

long long TimeUtilities::getTimeStampForStandardTimeString(const char* text)
{
    if (!text)
        return 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zulu = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &zulu) != 7
        || zulu != 'Z')
        return 0;
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC, whatever TZ says.
    return static_cast<long long>(timegm(&fields));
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
