#pragma once

#include <string>

namespace MapCore {

// Number conversions that ignore the process locale: file formats (map files, themes,
// track files, settings) always write a decimal point, while the application object may
// have switched the C library to a decimal-comma locale.
namespace CNumbers {

// strtod as the "C" locale reads it: leading white space, optional sign, decimal or
// exponent form. *end (when given) receives the first byte not used.
double strtod(const char* text, char** end);

// atof as the "C" locale reads it: the longest numeric prefix, 0 when there is none.
double atof(const char* text);
inline double atof(const std::string& text) { return atof(text.c_str()); }

// printf("%f")-style formatting with a decimal point whatever the locale.
std::string formatDouble(double value, int decimals);

// Appends what formatDouble gives, without a temporary text (for writers of long files).
void appendDouble(std::string& out, double value, int decimals);

} // namespace CNumbers

} // namespace MapCore
