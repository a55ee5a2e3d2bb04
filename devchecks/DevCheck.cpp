/*
 * Reports a failed developer check on standard error, flushing before the abort so the message is
 * not lost with the process.
 */
#include "devchecks/DevCheck.h"

#include <cstdio>
#include <cstdlib>

namespace DevChecks {

void checkFailed(const char* source, int line, const char* routine, const char* expression)
{
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", source, line, routine, expression);
    std::fflush(stderr);
    std::abort();
}

} // namespace DevChecks
