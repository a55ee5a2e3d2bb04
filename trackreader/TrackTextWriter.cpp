#include "trackreader/TrackTextWriter.h"

#include "core/CNumbers.h"
#include "core/FileSystemUtils.h"
#include "core/ZipArchive.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace MapTrack {

const char* const TrackTextWriter::WEBSITE_HOST = "tessalinemap.org";

namespace {

constexpr size_t FLUSH_SIZE = size_t(256) << 10;

// The UTF-8 sequence at bytes (available > 0 bytes left, the first 80 or more): its length,
// and whether it is well-formed. An ill-formed one spans the longest start of a well-formed
// sequence there, at least one byte, so that one U+FFFD stands for it as Unicode recommends.
size_t utf8Sequence(const unsigned char* bytes, size_t available, bool& wellFormed)
{
    // The length a lead byte announces and the range of the second byte; narrower ranges
    // than 80..BF rule out overlong forms, UTF-16 surrogates (ED A0..BF) and code points
    // beyond U+10FFFF. Continuation bytes, C0, C1 and F5..FF lead nothing.
    const unsigned char lead = bytes[0];
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0) {
        wellFormed = false;
        return 1;
    }
    size_t n = 1;
    for (; n < length && n < available; ++n) {
        if (bytes[n] < (n == 1 ? low : 0x80) || bytes[n] > (n == 1 ? high : 0xBF))
            break;
    }
    wellFormed = n == length;
    return n;
}

} // namespace

TrackTextWriter::TrackTextWriter() { m_buffer.reserve(FLUSH_SIZE + 4096); }

TrackTextWriter::~TrackTextWriter()
{
    if (m_staging)
        std::fclose(m_staging);
}

bool TrackTextWriter::openFile(const std::string& path)
{
    m_output = std::make_unique<FileSystemUtils::Replacement>(path, FileSystemUtils::Replaced::UserFile);
    if (m_output->descriptor() >= 0)
        return true;
    m_output.reset();
    return false;
}

bool TrackTextWriter::openZipEntry(const std::string& path, const std::string& entryName)
{
    // The archive is written through this descriptor at close(), never through the name.
    if (!openFile(path))
        return false;
    // The text is staged beside the target as well, on the file system that is to hold the
    // archive, not in a temporary folder that may be small or elsewhere. Unlinked at once,
    // it goes with its descriptor whatever becomes of the save.
    const std::string& target = m_output->targetPath();
    std::string stagingPath;
    const int staging
        = FileSystemUtils::createFileBeside(target.empty() ? path : target, 0600, stagingPath, true);
    if (staging >= 0) {
        ::unlink(stagingPath.c_str());
        m_staging = ::fdopen(staging, "w+b");
        if (!m_staging)
            ::close(staging);
    }
    if (!m_staging) {
        m_output.reset();
        return false;
    }
    m_entryName = entryName;
    return true;
}

bool TrackTextWriter::archiveText()
{
    // Everything was appended: the position is the size.
    if (std::fflush(m_staging) != 0)
        return false;
    const off_t size = ::ftello(m_staging);
    if (size < 0)
        return false;
    std::rewind(m_staging);
    MapCore::ZipFileWriter zip;
    if (!zip.open(m_output->descriptor()) || !zip.beginEntry(m_entryName, static_cast<uint64_t>(size)))
        return false;
    std::vector<char> chunk(FLUSH_SIZE);
    uint64_t copied = 0;
    bool ok = true;
    while (ok) {
        const size_t read = std::fread(chunk.data(), 1, chunk.size(), m_staging);
        if (read == 0)
            break;
        copied += read;
        ok = zip.write(chunk.data(), read);
    }
    ok = ok && !std::ferror(m_staging) && copied == static_cast<uint64_t>(size);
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
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = bytes[i];
        if (c >= 0x80) {
            bool wellFormed = false;
            const size_t length = utf8Sequence(bytes + i, size - i, wellFormed);
            if (!wellFormed) {
                // Texts from a database written elsewhere may be Latin-1 or broken UTF-8,
                // which no parser reads back.
                m_buffer.append("\xEF\xBF\xBD");
            } else if (!(length == 3 && c == 0xEF && bytes[i + 1] == 0xBF && (bytes[i + 2] & 0xFE) == 0xBE)) {
                // XML 1.0 does not allow the noncharacters U+FFFE and U+FFFF (EF BF BE and
                // EF BF BF), which are left out.
                m_buffer.append(text, i, length);
            }
            i += length;
            continue;
        }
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
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                m_buffer.push_back(static_cast<char>(c));
            break;
        }
        ++i;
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

TrackTextWriter& TrackTextWriter::shortest(float value)
{
    MapCore::CNumbers::appendShortest(m_buffer, value);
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
        if (m_staging)
            m_failed = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_staging) != m_buffer.size();
        else
            m_failed = !m_output
                || !FileSystemUtils::writeAll(m_output->descriptor(), m_buffer.data(), m_buffer.size());
    }
    m_buffer.clear();
    return !m_failed;
}

bool TrackTextWriter::close()
{
    flush();
    if (!m_output) {
        m_failed = true;
    } else {
        if (m_staging)
            m_failed = m_failed || !archiveText();
        m_failed = !m_output->finish(!m_failed);
        m_output.reset();
    }
    if (m_staging)
        std::fclose(m_staging);
    m_staging = nullptr;
    return !m_failed;
}

} // namespace MapTrack
