#pragma once

#include "core/FileSystemUtils.h"

#include <cstdio>
#include <memory>
#include <string>

namespace MapTrack {

// Buffered output of the track writers into a plain file or one entry of a new ZIP
// archive. Numbers are written with a decimal point whatever the locale. A failed write
// makes close() report false.
//
// The file replaces the user's file at the target only once everything was written, as
// FileSystemUtils::Replaced::UserFile says: a failed save leaves an existing file whole. A
// writer destroyed without close() discards what it wrote.
class TrackTextWriter {
public:
    // The host name of the application's website, which the writers name as creator.
    static const char* const WEBSITE_HOST;

    TrackTextWriter();
    ~TrackTextWriter();
    TrackTextWriter(const TrackTextWriter&) = delete;
    TrackTextWriter& operator=(const TrackTextWriter&) = delete;

    // Starts a file that replaces the one at path; false when its folder cannot be written.
    bool openFile(const std::string& path);
    // Starts a ZIP archive with one entry that receives the text, replacing the file at path.
    // The text is gathered in an unnamed file beside the target and archived by close(),
    // once its size tells whether the entry needs ZIP64 fields, through the descriptor of
    // the archive's file made here.
    bool openZipEntry(const std::string& path, const std::string& entryName);

    TrackTextWriter& text(const char* text);
    TrackTextWriter& text(const std::string& text);
    // The text with '&', '<' and '>' written as "&amp;", "&lt;" and "&gt;", without the
    // characters XML 1.0 does not allow (control characters other than tab, line feed and
    // carriage return; U+FFFE and U+FFFF), and with U+FFFD for each byte sequence that is
    // not UTF-8.
    TrackTextWriter& escaped(const std::string& text);
    // printf("%.*f") with a decimal point.
    TrackTextWriter& number(double value, int decimals);
    // The shortest text that reads back as the same float, with a decimal point and no
    // exponent.
    TrackTextWriter& shortest(float value);
    TrackTextWriter& integer(long long value);

    // Writes what is buffered and ends the replacement; true when everything was written
    // and the file replaced the target.
    bool close();

private:
    // Writes the gathered text (m_staging) as the one entry of the archive in m_output.
    bool archiveText();
    void flushIfFull();
    bool flush();

    // The file that takes the target's place: the text itself, or the archive; null once
    // closed.
    std::unique_ptr<FileSystemUtils::Replacement> m_output;
    // For an archive, the name of its entry and the file that gathers the text; empty and
    // null for a plain file.
    std::string m_entryName;
    FILE* m_staging = nullptr;

    std::string m_buffer;
    bool m_failed = false;
};

} // namespace MapTrack
