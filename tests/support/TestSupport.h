#pragma once

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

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

} // namespace TestSupport

// Skips the current test when the shared test data folder is absent.
#define TESSALINE_REQUIRE_TESTDATA()                                                         \
    do {                                                                                     \
        if (TestSupport::testDataDir().empty())                                              \
            GTEST_SKIP() << "shared test data not found (set TESSALINE_TESTDATA to the "     \
                            "testdata folder; default ../shared/testdata beside the checkout)"; \
    } while (0)
