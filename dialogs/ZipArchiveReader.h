#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a ZIP archive through zlib's minizip: the entries of its central directory by
// index, and one entry at a time unpacked into a file. Every size the archive declares is
// compared with what inflating actually gives, so a lying or damaged entry fails instead of
// growing without bound. One thread at a time.
class ZipArchiveReader {
public:
    // Archives with more entries are refused whole: a theme holds a few hundred files.
    static constexpr size_t MAX_ENTRY_COUNT = 20000;
    // Longer entry names are refused (longer than any path the file system takes).
    static constexpr size_t MAX_NAME_LENGTH = 4096;

    // What the central directory says about one entry.
    struct EntryStat {
        size_t index = 0;
        // The name as stored: bytes, "/" between folders, a folder ending with "/".
        std::string name;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        // The creating system (high byte of "version made by"; 3 is Unix) and the external
        // attributes, whose high 16 bits hold a Unix file mode on Unix.
        unsigned creatorSystem = 0;
        uint32_t externalAttributes = 0;
        bool encrypted = false;
    };

    ZipArchiveReader() = default;
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

    // Opens the archive at path (bytes of the file name) and walks its central directory;
    // false when it cannot be read as a ZIP archive or holds too many entries.
    bool open(const std::string& path);
    void close();

    size_t entryCount() const { return m_positions.size(); }
    // False for an index beyond the last entry or an entry whose header cannot be read.
    bool entryStat(size_t index, EntryStat& stat);

    // A folder entry: its name ends with "/" or its DOS attributes mark a directory.
    static bool isDirectory(const EntryStat& stat);
    // A symbolic link, device or other entry that is neither a plain file nor a folder.
    static bool isSpecialFile(const EntryStat& stat);

    // Unpacks the entry into the file at path, which is created or replaced only once the
    // entry has inflated completely to its declared size with a matching checksum: the
    // bytes go to a hidden temporary file in the same folder first, renamed over path at
    // the end (a link at path is replaced, never followed). Entries declaring more than
    // maxBytes are refused before anything is written.
    bool extractToFile(size_t index, const std::string& path, uint64_t maxBytes);

private:
    struct Position {
        uint64_t directoryOffset;
        uint64_t entryNumber;
    };

    bool goToEntry(size_t index);

    void* m_handle = nullptr;
    std::vector<Position> m_positions;
};
