#include "core/CNumbers.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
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

double atof(const char* text) { return strtod(text, nullptr); }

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

} // namespace CNumbers
} // namespace MapCore
