#include "trackreader/TrackTextWriter.h"

#include "core/CNumbers.h"

#include <charconv>

namespace MapTrack {

const char* const TrackTextWriter::WEBSITE_HOST = "tessalinemap.org";

namespace {

constexpr size_t FLUSH_SIZE = size_t(256) << 10;

} // namespace

TrackTextWriter::TrackTextWriter() { m_buffer.reserve(FLUSH_SIZE + 4096); }

TrackTextWriter::~TrackTextWriter()
{
    if (m_file || m_zip)
        close();
}

bool TrackTextWriter::openFile(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

bool TrackTextWriter::openZipEntry(const std::string& path, const std::string& entryName)
{
    auto zip = std::make_unique<MapCore::ZipFileWriter>();
    if (!zip->open(path))
        return false;
    if (!zip->beginEntry(entryName)) {
        zip->close();
        return false;
    }
    m_zip = std::move(zip);
    return true;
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
    for (const char c : text) {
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
        else if (m_zip)
            m_failed = !m_zip->write(m_buffer.data(), m_buffer.size());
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
        if (std::fclose(m_file) != 0)
            m_failed = true;
        m_file = nullptr;
    } else if (m_zip) {
        if (!m_zip->close())
            m_failed = true;
        m_zip.reset();
    } else {
        m_failed = true;
    }
    return !m_failed;
}

} // namespace MapTrack
