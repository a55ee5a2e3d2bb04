#pragma once

#include <cstddef>
#include <string>

// ZIP archives over zlib's minizip. The reading side offers the few calls of the miniz
// reader API that the track files use, with miniz's names and meaning; the writing side
// streams entries into a new archive.

using mz_uint = unsigned int;

// Compare entry names with regard to case (without it, names match whatever their case).
constexpr mz_uint MZ_ZIP_FLAG_CASE_SENSITIVE = 0x0100;

// An archive opened for reading. Zero-initialise it before mz_zip_reader_init_file.
struct mz_zip_archive {
    void* m_handle = nullptr;
};

// Opens the archive at path (UTF-8); false when it cannot be opened or is not a ZIP archive.
bool mz_zip_reader_init_file(mz_zip_archive* archive, const char* path, mz_uint flags);

// Copies the name of entry `index` (central-directory order) into name, at most size - 1
// bytes and a terminating zero, and returns the length of the whole name plus one. An
// index beyond the last entry gives 0 and an empty name.
mz_uint mz_zip_reader_get_filename(mz_zip_archive* archive, mz_uint index, char* name, mz_uint size);

// Closes the archive; false when it was not open.
bool mz_zip_reader_end(mz_zip_archive* archive);

// The largest entry mz_zip_extract_archive_file_to_heap unpacks (bytes after inflation).
constexpr size_t MZ_MAX_HEAP_EXTRACT_SIZE = size_t(512) << 20;

// Unpacks the entry called name into memory, released with mz_free, and stores its size.
// Null when the archive or the entry cannot be read, the entry is damaged (its checksum
// does not match) or it inflates beyond MZ_MAX_HEAP_EXTRACT_SIZE.
void* mz_zip_extract_archive_file_to_heap(const char* path, const char* name, size_t* size, mz_uint flags);

namespace MapCore {
// mz_zip_extract_archive_file_to_heap with another limit of the inflated size.
void* extractZipEntryToHeap(const char* path, const char* name, size_t* size, mz_uint flags, size_t limit);
} // namespace MapCore

void mz_free(void* data);

namespace MapCore {

// Writes a new ZIP archive, one deflated entry after another. Every call after a failure
// fails too; close() reports whether the whole archive was written.
class ZipFileWriter {
public:
    ZipFileWriter() = default;
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter&) = delete;
    ZipFileWriter& operator=(const ZipFileWriter&) = delete;

    // Creates (or truncates) the archive at path (UTF-8).
    bool open(const std::string& path);
    // Starts an entry; the previous one is finished first.
    bool beginEntry(const std::string& name);
    bool write(const char* data, size_t length);
    // Finishes the open entry and the archive.
    bool close();

private:
    bool endEntry();

    void* m_handle = nullptr;
    bool m_entryOpen = false;
    bool m_failed = false;
};

} // namespace MapCore
