/*
 * Wraps one stdio stream opened by path. openFile closes any earlier stream first. readData seeks
 * with fseeko before its fread only when given a position of 0 or more. closeFile resets the
 * handle, so later closes and the destructor do nothing more. getFileSize asks the file system
 * about the stored path, not the open stream.
 */
#include "core/SimpleCFile.h"

#include <sys/stat.h>

SimpleCFile::~SimpleCFile() { closeFile(); }

bool SimpleCFile::openFile(const std::string& path, const char* mode)
{
    closeFile();
    m_path = path;
    // A null mode opens the file for binary reading.
    m_file = std::fopen(path.c_str(), mode ? mode : "rb");
    return m_file != nullptr;
}

long long SimpleCFile::getFileSize()
{
    struct stat info;
    if (::stat(m_path.c_str(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

long SimpleCFile::readData(unsigned char* buffer, long length, long long position)
{
    if (!m_file || !buffer || length <= 0)
        return 0;
    if (position >= 0 && !setFilePosition(position))
        return 0;
    return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(length), m_file));
}

bool SimpleCFile::setFilePosition(long long position)
{
    if (!m_file || position < 0)
        return false;
    return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

void SimpleCFile::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
