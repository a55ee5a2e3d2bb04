#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace MapTrack {

// Which file stands at a path: its device and inode, as the file system numbers them.
// Another file put in its place (renamed over it, or deleted and made anew) is another
// file, even under the same name with the same size and times; a file changed where it
// stands is the same.
class FileIdentity {
public:
    // The file at the path now; none when nothing can be found there.
    static std::optional<FileIdentity> ofPath(const std::string& path);

    bool operator==(const FileIdentity& other) const
    {
        return m_device == other.m_device && m_inode == other.m_inode;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }

private:
    FileIdentity(uint64_t device, uint64_t inode)
        : m_device(device)
        , m_inode(inode)
    {
    }

    uint64_t m_device;
    uint64_t m_inode;
};

} // namespace MapTrack
