#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ZIP archives over zlib's minizip: a reader that lists the entries of an archive and
// unpacks one at a time (into memory or into a file), and a writer that streams entries
// into a new archive. Paths are the bytes of the file names (UTF-8). One thread at a time
// per object.

namespace MapCore {

// Reads a ZIP archive by the index of its entries in the central directory. Every size the
// archive declares is compared with what inflating actually gives, so a lying or damaged
// entry fails instead of growing without bound.
class ZipArchiveReader {
public:
    // Archives with more entries are refused whole (no theme or track holds that many).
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

    // Opens the archive at path and walks its central directory; false when it cannot be
    // read as a ZIP archive (a file cut anywhere among them) or holds too many entries. An
    // empty archive opens with no entries.
    bool open(const std::string& path);
    void close();

    size_t entryCount() const { return m_positions.size(); }
    // False for an index beyond the last entry or an entry whose header cannot be read.
    bool entryStat(size_t index, EntryStat& stat);

    // A folder entry: its name ends with "/" or its attributes mark a directory.
    static bool isDirectory(const EntryStat& stat);
    // A symbolic link, device or other entry that is neither a plain file nor a folder.
    static bool isSpecialFile(const EntryStat& stat);

    // Both unpack a plain, unencrypted file entry that declares at most maxBytes, and
    // succeed only when it inflated completely to its declared size with a matching
    // checksum; folders, links and other special entries are refused.
    //
    // Into data, which is replaced (and left empty on failure).
    bool extractToMemory(size_t index, std::string& data, uint64_t maxBytes);
    // Into the file at path, which is created or replaced only on success: the bytes go to
    // a hidden temporary file in the same folder first, renamed over path at the end (a
    // link at path is replaced, never followed).
    bool extractToFile(size_t index, const std::string& path, uint64_t maxBytes);

private:
    struct Position {
        uint64_t directoryOffset;
        uint64_t entryNumber;
    };

    bool goToEntry(size_t index);
    // Inflates the entry chunk by chunk into consume, which returns false to stop.
    bool inflateEntry(
        size_t index, uint64_t maxBytes, const std::function<bool(const char*, size_t)>& consume);

    void* m_handle = nullptr;
    std::vector<Position> m_positions;
};

// Writes a new ZIP archive, one deflated entry after another. Every call after a failure
// fails too; close() reports whether the whole archive was written. An entry gets ZIP64
// fields only when its sizes may not fit the classic 32-bit ones, and the archive ZIP64 end
// records only when its offsets or entry count do not: readers that know no ZIP64 read
// every archive of ordinary size.
class ZipFileWriter {
public:
    ZipFileWriter();
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter&) = delete;
    ZipFileWriter& operator=(const ZipFileWriter&) = delete;

    // Creates (or truncates) the archive at path.
    bool open(const std::string& path);
    // Writes the archive through the descriptor, from offset 0 of the empty file it names,
    // without ever opening a file by name; the descriptor stays open and the caller's.
    bool open(int fd);
    // Starts an entry that will receive at most size bytes; the previous one is finished
    // first.
    bool beginEntry(const std::string& name, uint64_t size);
    // Fails for bytes beyond the size the entry was begun with.
    bool write(const char* data, size_t length);
    // Finishes the open entry and the archive.
    bool close();

    // The file an archive is written through, as minizip's file functions see it.
    struct Descriptor;

private:
    bool openThrough(std::unique_ptr<Descriptor> descriptor);
    bool endEntry();

    std::unique_ptr<Descriptor> m_descriptor;
    void* m_handle = nullptr;
    bool m_entryOpen = false;
    uint64_t m_entryRoom = 0;
    bool m_failed = false;
};

} // namespace MapCore
