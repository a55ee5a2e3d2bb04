#include "trackreader/TrackTextWriter.h"

#include "core/CNumbers.h"
#include "core/FileSystemUtils.h"
#include "core/ZipArchive.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MapTrack {

const char* const TrackTextWriter::WEBSITE_HOST = "tessalinemap.org";

namespace {

constexpr size_t FLUSH_SIZE = size_t(256) << 10;

} // namespace

TrackTextWriter::TrackTextWriter() { m_buffer.reserve(FLUSH_SIZE + 4096); }

TrackTextWriter::~TrackTextWriter()
{
    if (m_file)
        std::fclose(m_file);
    discardTemporaryFile();
}

int TrackTextWriter::createTemporaryFile(const std::string& path)
{
    // Through a link the file it points to is replaced, not the link.
    m_targetPath = path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        m_targetPath = resolved;

    // What is not a regular file (a device, a pipe, a folder) is written in place: a
    // renamed file would replace the device, and a folder refuses the write as before.
    struct stat old;
    const bool replacing = ::stat(m_targetPath.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        m_targetPath.clear();
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }

    // The saved file keeps the old file's permissions; a new one gets those open() gives
    // under the umask, which is read nowhere: changing it, even for a moment, would change
    // it for every thread.
    const int fd = FileSystemUtils::createFileBeside(m_targetPath, replacing ? 0600 : 0666, m_temporaryPath);
    if (fd >= 0 && replacing)
        ::fchmod(fd, old.st_mode & 07777);
    return fd;
}

void TrackTextWriter::discardTemporaryFile()
{
    if (!m_temporaryPath.empty())
        ::unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
}

bool TrackTextWriter::openFile(const std::string& path)
{
    const int fd = createTemporaryFile(path);
    if (fd < 0)
        return false;
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        discardTemporaryFile();
        return false;
    }
    return true;
}

bool TrackTextWriter::openZipEntry(const std::string& path, const std::string& entryName)
{
    const int fd = createTemporaryFile(path);
    if (fd < 0)
        return false;
    ::close(fd);
    // Removed by the system when closed, whatever becomes of the save.
    m_file = std::tmpfile();
    if (!m_file) {
        discardTemporaryFile();
        return false;
    }
    m_archivePath = m_temporaryPath.empty() ? path : m_temporaryPath;
    m_entryName = entryName;
    return true;
}

bool TrackTextWriter::archiveText()
{
    // Everything was appended: the position is the size.
    if (std::fflush(m_file) != 0)
        return false;
    const off_t size = ::ftello(m_file);
    if (size < 0)
        return false;
    std::rewind(m_file);
    MapCore::ZipFileWriter zip;
    if (!zip.open(m_archivePath) || !zip.beginEntry(m_entryName, static_cast<uint64_t>(size)))
        return false;
    std::vector<char> chunk(FLUSH_SIZE);
    uint64_t copied = 0;
    bool ok = true;
    while (ok) {
        const size_t read = std::fread(chunk.data(), 1, chunk.size(), m_file);
        if (read == 0)
            break;
        copied += read;
        ok = zip.write(chunk.data(), read);
    }
    ok = ok && !std::ferror(m_file) && copied == static_cast<uint64_t>(size);
    return zip.close() && ok;
}

TrackTextWriter& TrackTextWriter::text(const char* text)
{
    m_buffer.append(text);
    flushIfFull();
    return *this;
}

TrackTextWriter& TrackTextWriter::text(const std::string& text)
{
    m_buffer.append(text);
    flushIfFull();
    return *this;
}

TrackTextWriter& TrackTextWriter::escaped(const std::string& text)
{
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            m_buffer.append("&amp;");
            break;
        case '<':
            m_buffer.append("&lt;");
            break;
        case '>':
            m_buffer.append("&gt;");
            break;
        default:
            // XML 1.0 allows no other control character, not even as a reference: a file
            // holding one could not be read back by any parser.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            // Nor the noncharacters U+FFFE and U+FFFF (EF BF BE and EF BF BF in UTF-8).
            if (static_cast<unsigned char>(c) == 0xEF && i + 2 < size
                && static_cast<unsigned char>(text[i + 1]) == 0xBF
                && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                i += 2;
                break;
            }
            m_buffer.push_back(c);
            break;
        }
    }
    flushIfFull();
    return *this;
}

TrackTextWriter& TrackTextWriter::number(double value, int decimals)
{
    MapCore::CNumbers::appendDouble(m_buffer, value, decimals);
    flushIfFull();
    return *this;
}

TrackTextWriter& TrackTextWriter::integer(long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, result.ptr);
    flushIfFull();
    return *this;
}

void TrackTextWriter::flushIfFull()
{
    if (m_buffer.size() >= FLUSH_SIZE)
        flush();
}

bool TrackTextWriter::flush()
{
    if (!m_failed && !m_buffer.empty()) {
        if (m_file)
            m_failed = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size();
        else
            m_failed = true;
    }
    m_buffer.clear();
    return !m_failed;
}

bool TrackTextWriter::close()
{
    flush();
    if (m_file) {
        if (!m_failed && !m_entryName.empty() && !archiveText())
            m_failed = true;
        if (std::fclose(m_file) != 0)
            m_failed = true;
        m_file = nullptr;
    } else {
        m_failed = true;
    }
    if (!m_failed && !m_temporaryPath.empty()) {
        m_failed = std::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0;
        if (!m_failed)
            m_temporaryPath.clear();
    }
    discardTemporaryFile();
    return !m_failed;
}

} // namespace MapTrack
