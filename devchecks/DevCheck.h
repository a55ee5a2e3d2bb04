#pragma once

// The assertion of the developer checks. Unlike assert() it stays in optimised builds
// (NDEBUG): a developer runs the checks from whatever build is at hand, and a check that
// vanished there would report success for anything.

namespace DevChecks {

// Writes "<source>:<line>: <routine>: Assertion `<expression>' failed." to standard error
// and stops the process.
[[noreturn]] void checkFailed(const char* source, int line, const char* routine, const char* expression);

inline void check(bool condition, const char* source, int line, const char* routine, const char* expression)
{
    if (!condition)
        checkFailed(source, line, routine, expression);
}

} // namespace DevChecks

// Checks a condition; the message is the expression as the check's failure names it,
// which is given as text because it need not be the code's own spelling.
#define DEVCHECK(source, condition, message)                                                                 \
    ::DevChecks::check(static_cast<bool>(condition), source, __LINE__, __PRETTY_FUNCTION__, message)
