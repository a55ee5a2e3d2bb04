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

// Reads the text as one decimal number, true only when the whole text is that number, as
// coordinates are written in track files and service replies: surrounding white space, an
// optional sign, digits with at most one decimal point (at least one digit), an optional
// exponent. Anything else (empty text, "undefined", a decimal comma, hexadecimal, "nan",
// "inf", trailing text) or a result that is not finite gives false and leaves value
// unchanged.
bool parseWholeTextAsNumber(const char* text, size_t length, double& value);
inline bool parseWholeTextAsNumber(const std::string& text, double& value)
{
    return parseWholeTextAsNumber(text.data(), text.size(), value);
}

// printf("%f")-style formatting with a decimal point whatever the locale.
std::string formatDouble(double value, int decimals);

// Appends what formatDouble gives, without a temporary text (for writers of long files).
void appendDouble(std::string& out, double value, int decimals);

// The shortest text that reads back as the same float, also when it is read as a double
// and rounded to a float (as the track readers read it), with a decimal point whatever the
// locale and without an exponent (XML Schema decimals, as track files hold, take none):
// 461.8f gives "461.8", where the float widened to a double and printed with six decimals
// gives "461.799988". NaN and the infinities give "nan", "inf" and "-inf".
std::string formatShortest(float value);

// Appends what formatShortest gives, without a temporary text.
void appendShortest(std::string& out, float value);

// The value of one hexadecimal digit (either case), or -1 for any other character. For
// colour texts, which never depend on the locale either.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace CNumbers

} // namespace MapCore
