#include "core/TimeUtilities.h"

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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads exactly count digits at text into value and moves past them; false, text unmoved,
// where any of them is no digit.
bool readDigits(const char*& text, int count, int& value)
{
    int read = 0;
    for (int i = 0; i < count; ++i) {
        if (!isDigit(text[i]))
            return false;
        read = read * 10 + (text[i] - '0');
    }
    value = read;
    text += count;
    return true;
}

// Moves past c when text starts with it.
bool readChar(const char*& text, char c)
{
    if (*text != c)
        return false;
    ++text;
    return true;
}

bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month)
{
    static const int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1 January of year 0 to 1 January of the year (0 or later) in the Gregorian
// calendar: 365 a year, and one more for each leap year before it (year 0 is one).
long long daysBeforeYear(long long year)
{
    return 365 * year + (year + 3) / 4 - (year + 99) / 100 + (year + 399) / 400;
}

// Days from 1970-01-01 to the date, which exists.
long long daysSince1970(int year, int month, int day)
{
    static const int daysBeforeMonth[12] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    const int leapDay = month > 2 && isLeapYear(year) ? 1 : 0;
    return daysBeforeYear(year) - daysBeforeYear(1970) + daysBeforeMonth[month - 1] + leapDay + day - 1;
}

// Reads the zone designator that may follow the seconds (and their fraction) into the
// offset from UTC in seconds: "Z" or "z" is UTC, "+hh:mm", "+hhmm" and "+hh" (or with "-")
// an offset of at most 23:59; with none at all the time is UTC too. False for a sign that
// starts no well-formed offset: applying nothing would name another instant.
bool readZoneOffset(const char*& text, long long& offset)
{
    offset = 0;
    if (readChar(text, 'Z') || readChar(text, 'z'))
        return true;
    if (*text != '+' && *text != '-')
        return true;
    const int sign = *text == '-' ? -1 : 1;
    ++text;
    int hours = 0;
    int minutes = 0;
    if (!readDigits(text, 2, hours))
        return false;
    if (readChar(text, ':') || isDigit(*text)) {
        if (!readDigits(text, 2, minutes))
            return false;
    }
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
    while (isSpace(*text))
        ++text;
    // Each field is exactly its digits, with nothing inside: a blank or a sign is no digit.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!(readDigits(text, 4, year) && readChar(text, '-') && readDigits(text, 2, month)
            && readChar(text, '-') && readDigits(text, 2, day) && (readChar(text, 'T') || readChar(text, 't'))
            && readDigits(text, 2, hour) && readChar(text, ':') && readDigits(text, 2, minute)
            && readChar(text, ':') && readDigits(text, 2, second)))
        return 0;
    // A date or time that does not exist is unknown, never rolled over into another: no
    // 30 February, no hour 24, no leap second.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return 0;
    // The time is read to the whole second: a fraction is passed over, not rounded.
    if ((*text == '.' || *text == ',') && isDigit(text[1])) {
        ++text;
        while (isDigit(*text))
            ++text;
    }
    // A time with an offset names the instant it gives on that zone's clock.
    long long offset = 0;
    if (!readZoneOffset(text, offset))
        return 0;
    while (isSpace(*text))
        ++text;
    if (*text != '\0')
        return 0;
    const long long seconds = hour * 3600LL + minute * 60LL + second;
    return daysSince1970(year, month, day) * 86400 + seconds - offset;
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
