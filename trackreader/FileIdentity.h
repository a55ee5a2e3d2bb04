#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace MapTrack {

// Which file stands at a path: its device and inode, as the file system numbers them, and
// the time the file was made where the file system keeps one. Another file put in its place
// (renamed over it, or deleted and made anew) is another file, even under the same name
// with the same size and times, and (where the time of making is kept) even where it was
// given the inode number of a file deleted before; a file changed where it stands is the
// same.
class FileIdentity {
public:
    // The file at the path now; none when nothing can be found there.
    static std::optional<FileIdentity> ofPath(const std::string& path);

    bool operator==(const FileIdentity& other) const
    {
        return m_device == other.m_device && m_inode == other.m_inode
            && m_birthSeconds == other.m_birthSeconds && m_birthNanoseconds == other.m_birthNanoseconds;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }

private:
    FileIdentity() = default;

    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    // When the file was made; 0 where the file system does not say.
    int64_t m_birthSeconds = 0;
    uint32_t m_birthNanoseconds = 0;
};

// The file a list of records was read from: the file its connection read, taken while the
// read held its lock, or none known (its identity could not be taken, or the file had moved
// from the path while it was read). The records of a list read from no known file are
// acted on in no file: whatever stands at the path is taken for another one.
class ListedFile {
public:
    // None known.
    ListedFile() = default;
    explicit ListedFile(FileIdentity file)
        : m_file(file)
    {
    }

    bool known() const { return m_file.has_value(); }
    // Whether the file found at the path (none when nothing could be found there) is this
    // one; never when this one is not known.
    bool isAt(const std::optional<FileIdentity>& found) const { return m_file && found && *m_file == *found; }

    bool operator==(const ListedFile& other) const { return m_file == other.m_file; }
    bool operator!=(const ListedFile& other) const { return !(*this == other); }

private:
    std::optional<FileIdentity> m_file;
};

} // namespace MapTrack
