#pragma once

// What a process holds, counted from /proc: its threads ("/proc/self/task") and open
// files ("/proc/self/fd"), for tests that open and close maps many times.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <thread>

namespace TestSupport {

inline int countEntries(const char* folder)
{
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// A thread that has been joined may take a moment to leave the list, so the count is
// awaited.
inline bool settlesAt(const char* folder, int expected)
{
    return pollUntil([folder, expected] { return countEntries(folder) == expected; });
}

// The count once it has not changed for a tenth of a second (at most WORK_TIMEOUT_MS): a
// baseline taken right after threads were joined would still count some of them.
inline int settledCount(const char* folder)
{
    const auto end = workDeadline();
    int count = countEntries(folder);
    auto stableSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = countEntries(folder);
        if (now != count) {
            count = now;
            stableSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stableSince >= std::chrono::milliseconds(100)) {
            break;
        }
    }
    return count;
}

} // namespace TestSupport
