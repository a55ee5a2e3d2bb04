#pragma once

#include <string>

// Wall clock in milliseconds and UTC time stamps as "%Y-%m-%dT%H:%M:%SZ" text. The
// conversions never depend on the local time zone.
class TimeUtilities {
public:
    long long getTimeInMS();

    // Seconds since 1970 of the instant the text names, read to the whole second: a fraction
    // of a second (after "." or ",") is cut off, a zone offset ("+02:00", "-0530", "+01") is
    // applied, and "Z", "z" or no designator means UTC. The whole text, white space around it
    // aside, must be "yyyy-mm-ddThh:mm:ss" (or with "t"), each field exactly its digits, of a
    // date and time that exist, then the fraction and the zone, and nothing more; 0 for any
    // other text and for a null one.
    long long getTimeStampForStandardTimeString(const char* text);

    std::string convertTimeStampToStandardTimeString(long long seconds);
};
