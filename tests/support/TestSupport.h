#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <signal.h>
#include <sys/resource.h>

namespace TestSupport {

// How long a test waits for work it has started (a view drawing its tiles, a thread
// ending, a loopback server's reply, a box appearing) before it gives up: far above what
// that work needs even on a machine busy with other work. Every wait ends as soon as its
// condition holds, so only a test that fails waits this long.
constexpr int WORK_TIMEOUT_MS = 5 * 60 * 1000;

// The moment WORK_TIMEOUT_MS from now, for a wait that polls its condition.
inline std::chrono::steady_clock::time_point workDeadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(WORK_TIMEOUT_MS);
}

// Looks at the condition every millisecond, on the calling thread and without running an
// event loop, until it holds; false when it still does not after WORK_TIMEOUT_MS.
bool pollUntil(const std::function<bool()>& condition);

// Folder of the shared test data, or an empty text when it is not there.
std::string testDataDir();

// Path of a file below the shared test data folder; empty when the folder is absent.
std::string testDataPath(const std::string& relative);

// The build's resource folder (fonts/ and the default theme below it).
std::string resourceDir();

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes a whole file; false on failure.
bool writeFile(const std::string& path, const std::string& data);
// Puts a symbolic link to target in the place of every hidden file in the folder (a name
// that starts with a dot, as the files written beside another before they replace it are
// named), as someone who wants a file written through would; the number of links put.
int swapHiddenFilesForLinks(const std::string& folder, const std::string& target);

// Lowers the process's file size limit to the bytes for the object's lifetime, with SIGXFSZ
// ignored: a write past the limit then fails (EFBIG) as one on a full disk does, instead of
// ending the process. Every thread's writes meet the limit: use it only while no other
// thread may write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    struct rlimit m_previousLimit;
    struct sigaction m_previousAction;
    bool m_active = false;
};

// The decimal-comma locale under which number- and time-sensitive code is tested once;
// scripts/setup generates it.
extern const char* const DECIMAL_COMMA_LOCALE;

// Sets the whole C locale of the process (LC_ALL) for the object's lifetime.
class LocaleScope {
public:
    explicit LocaleScope(const char* name);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    // False when the locale is not installed; the process keeps its locale then.
    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active;
};

// Points HOME at the folder for the object's lifetime: the home folder and the standard
// folders below it (documents, pictures) as the toolkit finds them then.
class HomeScope {
public:
    explicit HomeScope(const std::string& folder);
    ~HomeScope();
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;

private:
    std::string m_previous;
};

// Runs the checks in the process's locale, then once more under DECIMAL_COMMA_LOCALE. A
// missing locale is a failure, not a skip: the second run is what the test is for.
void inEachLocale(const std::function<void()>& checks);

} // namespace TestSupport

// Fails the current test when the locale scope could not be entered.
#define TESSALINE_REQUIRE_LOCALE(scope)                                                      \
    do {                                                                                     \
        if (!(scope).active())                                                               \
            FAIL() << "locale " << TestSupport::DECIMAL_COMMA_LOCALE                         \
                   << " is not installed (scripts/setup generates it)";                     \
    } while (0)

// Skips the current test when the shared test data folder is absent.
#define TESSALINE_REQUIRE_TESTDATA()                                                         \
    do {                                                                                     \
        if (TestSupport::testDataDir().empty())                                              \
            GTEST_SKIP() << "shared test data not found (set TESSALINE_TESTDATA to the "     \
                            "testdata folder; default ../shared/testdata beside the checkout)"; \
    } while (0)
