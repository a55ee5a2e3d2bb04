#pragma once

#include <ctime>
#include <string>

// The part of a path after its last '/' or '\'; the whole path when it holds neither, an
// empty text when it ends in a separator.
std::string getFileNameFromPath(const std::string& path);

// The name a track read from the file at path is listed under: the file's name without
// its folders and its last suffix ("Walk.2024.gpx" gives "Walk.2024").
std::string getListedTrackName(const std::string& path);

// True when path ends with the lower-case ending, compared without regard to ASCII case.
bool pathEndsWith(const std::string& path, const char* lowerEnding);

// Reads an HTTP/1.1 date (RFC 1123, RFC 850 or the asctime form) into out, which is
// zeroed first; false when the text matches none of them. Month and day names are
// English whatever the process locale.
bool ParseRfcTime(const char* text, tm* out);

// t as UTC in the form "%Y-%m-%dT%H:%M:%SZ".
std::string FormatW3CTime(const time_t& t);

// t as UTC in the form "%a, %d %b %Y %H:%M:%S GMT", with English names.
std::string FormatHttpDate(time_t t);
