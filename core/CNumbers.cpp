#include "core/CNumbers.h"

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
    // uselocale switches only this thread, and only for the duration of the call.
    const locale_t previous = uselocale(cLocale());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    uselocale(previous);
    return buffer;
}

} // namespace CNumbers
} // namespace MapCore
