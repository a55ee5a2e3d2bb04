#pragma once

#include "core/ZipArchive.h"

#include <cstdio>
#include <memory>
#include <string>

namespace MapTrack {

// Buffered output of the track writers into a plain file or one entry of a new ZIP
// archive. Numbers are written with a decimal point whatever the locale. A failed write
// makes close() report false.
class TrackTextWriter {
public:
    // The host name of the application's website, which the writers name as creator.
    static const char* const WEBSITE_HOST;

    TrackTextWriter();
    ~TrackTextWriter();
    TrackTextWriter(const TrackTextWriter&) = delete;
    TrackTextWriter& operator=(const TrackTextWriter&) = delete;

    // Creates (or truncates) the file; false when it cannot be created.
    bool openFile(const std::string& path);
    // Creates a ZIP archive with one entry that receives the text.
    bool openZipEntry(const std::string& path, const std::string& entryName);

    TrackTextWriter& text(const char* text);
    TrackTextWriter& text(const std::string& text);
    // The text with '&', '<' and '>' written as "&amp;", "&lt;" and "&gt;".
    TrackTextWriter& escaped(const std::string& text);
    // printf("%.*f") with a decimal point.
    TrackTextWriter& number(double value, int decimals);
    TrackTextWriter& integer(long long value);

    // Writes what is buffered and closes; true when everything was written.
    bool close();

private:
    void flushIfFull();
    bool flush();

    std::string m_buffer;
    FILE* m_file = nullptr;
    std::unique_ptr<MapCore::ZipFileWriter> m_zip;
    bool m_failed = false;
};

} // namespace MapTrack
