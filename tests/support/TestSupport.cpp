/*
 * Shared helpers for the test executables: an event-free polling wait, paths to test data and
 * resources, file reading and writing, a temporary folder, and scope objects that change
 * process-wide state (file size limit with SIGXFSZ, C locale, HOME) and put back what they found
 * in their destructors. The two environment defaults below are set while static objects are
 * initialised, so they are in place before any test's main runs.
 */
#include "tests/support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

// Tests never open windows on a display: Qt's offscreen platform unless the caller chose
// another. Set before any test's main runs, so it holds however the executable is started.
const bool g_offscreenByDefault = ::setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;

// Qt's generic network bearer engine polls from a thread of its own that can still be
// converting text while the process's codecs are torn down at exit; the network tests
// gain nothing from it.
const bool g_noGenericBearer = ::setenv("QT_EXCLUDE_GENERIC_BEARER", "1", 0) == 0;

} // namespace

namespace TestSupport {

// The condition is tried before the deadline is checked, so it always runs at least once, and one
// that already holds returns true without sleeping.
bool pollUntil(const std::function<bool()>& condition)
{
    const auto end = workDeadline();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string testDataDir()
{
    // The error_code overload makes a missing or unreadable folder count as absent instead of
    // throwing.
    const std::string dir = TESSALINE_TESTDATA_DIR;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec))
        return std::string();
    return dir;
}

std::string testDataPath(const std::string& relative)
{
    const std::string dir = testDataDir();
    return dir.empty() ? std::string() : dir + "/" + relative;
}

std::string resourceDir()
{
    // A set variable wins even when it is empty, which then yields an empty path.
    if (const char* env = std::getenv("TESSALINE_RESOURCES"))
        return env;
    return TESSALINE_RESOURCE_DIR;
}

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer; on failure
    // m_path stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        m_path = made;
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream out;
    // An empty file and an unreadable one both give an empty string.
    out << in.rdbuf();
    return out.str();
}

bool writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // The stream state after the write reports a short write, such as one stopped by
    // FileSizeLimit.
    return static_cast<bool>(out);
}

int swapHiddenFilesForLinks(const std::string& folder, const std::string& target)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    // Names are gathered first and changed only after closedir, so the folder is not altered while
    // it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only names of three or more characters count, so "." and ".." never match.
        if (name.size() > 2 && name[0] == '.' && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    int swapped = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // A file whose link cannot be made is gone but not counted.
        if (::unlink(path.c_str()) == 0 && ::symlink(target.c_str(), path.c_str()) == 0)
            ++swapped;
    }
    return swapped;
}

FileSizeLimit::FileSizeLimit(size_t bytes)
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    // Short-circuit: when getrlimit fails, the signal is left untouched and the object stays
    // inactive.
    if (::getrlimit(RLIMIT_FSIZE, &m_previousLimit) != 0
        || ::sigaction(SIGXFSZ, &ignore, &m_previousAction) != 0)
        return;
    struct rlimit lowered = m_previousLimit;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one back.
    lowered.rlim_cur = static_cast<rlim_t>(bytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (!m_active)
        ::sigaction(SIGXFSZ, &m_previousAction, nullptr);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active)
        return;
    ::setrlimit(RLIMIT_FSIZE, &m_previousLimit);
    ::sigaction(SIGXFSZ, &m_previousAction, nullptr);
}

const char* const DECIMAL_COMMA_LOCALE = "de_DE.UTF-8";

// m_previous is declared before m_active, so the current name is copied before the new locale is
// set; the copy matters because setlocale may reuse the buffer it returned.
LocaleScope::LocaleScope(const char* name)
    : m_previous(std::setlocale(LC_ALL, nullptr))
    , m_active(std::setlocale(LC_ALL, name) != nullptr)
{
}

LocaleScope::~LocaleScope()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}

// An unset HOME is recorded as empty, and the destructor then sets HOME to an empty value.
HomeScope::HomeScope(const std::string& folder)
    : m_previous(std::getenv("HOME") ? std::getenv("HOME") : "")
{
    ::setenv("HOME", folder.c_str(), 1);
}

HomeScope::~HomeScope()
{
    ::setenv("HOME", m_previous.c_str(), 1);
}

void inEachLocale(const std::function<void()>& checks)
{
    {
        // The trace sits in its own block so its label ends before the second run.
        SCOPED_TRACE(std::string("locale ") + std::setlocale(LC_ALL, nullptr));
        checks();
    }
    LocaleScope decimalComma(DECIMAL_COMMA_LOCALE);
    if (!decimalComma.active()) {
        // A non-fatal failure; returning is enough because decimalComma already left the locale
        // unchanged.
        ADD_FAILURE() << "locale " << DECIMAL_COMMA_LOCALE << " is not installed (scripts/setup generates it)";
        return;
    }
    SCOPED_TRACE(std::string("locale ") + DECIMAL_COMMA_LOCALE);
    checks();
}

} // namespace TestSupport
