#pragma once

#include "core/TessalineFileInterface.h"

#include <cstdio>
#include <string>

// TessalineFileInterface over a stdio stream.
class SimpleCFile : public TessalineFileInterface {
public:
    SimpleCFile() = default;
    // Closes a stream its owner left open.
    ~SimpleCFile() override;
    SimpleCFile(const SimpleCFile&) = delete;
    SimpleCFile& operator=(const SimpleCFile&) = delete;

    // Stores the path (UTF-8) and opens it; false when it cannot be opened.
    bool openFile(const std::string& path, const char* mode);

    // The size the file system reports for the path; -1 when it cannot tell.
    long long getFileSize() override;
    long readData(unsigned char* buffer, long length, long long position) override;
    // False when nothing is open or the seek fails.
    bool setFilePosition(long long position) override;
    void closeFile() override;
    std::string getFilename() override { return m_path; }

private:
    FILE* m_file = nullptr;
    std::string m_path;
};
