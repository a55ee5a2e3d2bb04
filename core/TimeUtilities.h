#pragma once

#include <string>

// Wall clock in milliseconds and UTC time stamps as "%Y-%m-%dT%H:%M:%SZ" text. The
// conversions never depend on the local time zone.
class TimeUtilities {
public:
    long long getTimeInMS();

    // Seconds since 1970 of the instant the text names, read to the whole second: a
    // fraction of a second is cut off, a zone offset ("+02:00", "-0530", "+01") is applied,
    // and "Z" or no designator means UTC. 0 for a null text, one that does not begin with
    // the pattern up to the seconds, or a malformed offset.
    long long getTimeStampForStandardTimeString(const char* text);

    std::string convertTimeStampToStandardTimeString(long long seconds);
};
