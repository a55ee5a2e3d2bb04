#include "core/CNumbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace MapCore {
namespace CNumbers {

namespace {

locale_t cLocale()
{
    // Created once and kept for the life of the process; newlocale is thread-safe.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

double strtod(const char* text, char** end)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    return strtod_l(text, end, cLocale());
}

double atof(const char* text)
{
    if (!text)
        return 0.0;
    // Plain decimal numbers take the fast, locale-free std::from_chars, which rounds as
    // strtod does. Everything else (a sign '+', hexadecimal, a result out of range) goes
    // through strtod_l, so the value is always the one the "C" locale's atof gives.
    const char* start = text;
    while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
        ++start;
    if ((*start >= '0' && *start <= '9') || *start == '-' || *start == '.') {
        double value = 0.0;
        const auto result = std::from_chars(start, start + std::strlen(start), value);
        if (result.ec == std::errc() && *result.ptr != 'x' && *result.ptr != 'X')
            return value;
    }
    return strtod(text, nullptr);
}

bool parseWholeTextAsNumber(const char* text, size_t length, double& value)
{
    if (!text)
        return false;
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* begin = text;
    const char* end = text + length;
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;

    // Checks the shape first: from_chars alone would take "1." and ".5" (both fine) but
    // also "inf", "nan" and hexadecimal digits without a prefix in some modes.
    const char* p = begin;
    const bool plus = p < end && *p == '+';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const char* const mantissa = p;
    size_t digits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char* const exponent = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == exponent)
            return false;
    }
    if (p != end)
        return false;

    // from_chars takes no '+'; the sign was checked above, so skip it.
    double result = 0.0;
    const auto parsed = std::from_chars(plus ? mantissa : begin, end, result);
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

std::string formatDouble(double value, int decimals)
{
    std::string text;
    appendDouble(text, value, decimals);
    return text;
}

void appendDouble(std::string& out, double value, int decimals)
{
    // to_chars rounds exactly as printf does in the "C" locale and never looks at the
    // locale; its buffer holds every double with up to 60 decimals.
    char buffer[400];
    if (decimals >= 0 && decimals <= 60) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        if (result.ec == std::errc()) {
            out.append(buffer, result.ptr);
            return;
        }
    }
    // uselocale switches only this thread, and only for the duration of the call.
    const locale_t previous = uselocale(cLocale());
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    uselocale(previous);
    if (length > 0)
        out.append(buffer, static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length) : sizeof buffer - 1);
}

std::string formatShortest(float value)
{
    std::string text;
    appendShortest(text, value);
    return text;
}

void appendShortest(std::string& out, float value)
{
    // Fixed notation without a precision is the shortest that reads back. A float takes at
    // most 39 digits before the point and 45 after it; as a double, 62 after it.
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // Readers take the text as a double and round that to a float. For a rare float (one
    // in two billion) that second rounding lands on its neighbour; the shortest text of the
    // float as a double reads back as the float itself.
    double back = 0;
    std::from_chars(buffer, result.ptr, back);
    if (static_cast<float>(back) != value && !std::isnan(value))
        result = std::to_chars(
            buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

} // namespace CNumbers
} // namespace MapCore
