#pragma once

#include <string>

// Wall clock in milliseconds and UTC time stamps as "%Y-%m-%dT%H:%M:%SZ" text. The
// conversions never depend on the local time zone.
class TimeUtilities {
public:
    long long getTimeInMS();

    // Seconds since 1970 of the UTC time the text names; 0 for a null text or one that
    // does not match the pattern.
    long long getTimeStampForStandardTimeString(const char* text);

    std::string convertTimeStampToStandardTimeString(long long seconds);
};
