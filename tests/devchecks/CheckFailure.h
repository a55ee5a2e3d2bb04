#pragma once

// What a failed developer check looks like from outside: the process stops on SIGABRT
// and standard error names the source, the routine and the failed expression.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace CheckFailure {

// A regular expression that matches the text literally.
inline std::string literal(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The message of a failed check: source, a line, the routine and the expression.
inline std::string message(
    const std::string& source, const std::string& routine, const std::string& expression)
{
    return literal(source) + ":[0-9]+: [^\n]*" + literal(routine) + "[^\n]*: Assertion `"
        + literal(expression) + "' failed\\.";
}

} // namespace CheckFailure

// The statement stops the process with the message of the failed check.
#define EXPECT_CHECK_FAILS(statement, source, routine, expression)                                           \
    EXPECT_EXIT(                                                                                             \
        statement, ::testing::KilledBySignal(SIGABRT), CheckFailure::message(source, routine, expression))

// Death tests fork; re-executing the test binary keeps the child clear of other threads.
class CheckDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
