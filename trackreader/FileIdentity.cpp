#include "trackreader/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace MapTrack {

std::optional<FileIdentity> FileIdentity::ofPath(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    FileIdentity identity;
#if defined(__linux__) && defined(STATX_BTIME)
    // An inode number is given again once its file has been deleted: the time of making
    // tells a file that got it apart from the one deleted.
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &status) != 0)
        return std::nullopt;
    identity.m_device = (uint64_t(status.stx_dev_major) << 32) | status.stx_dev_minor;
    identity.m_inode = status.stx_ino;
    if (status.stx_mask & STATX_BTIME) {
        identity.m_birthSeconds = status.stx_btime.tv_sec;
        identity.m_birthNanoseconds = status.stx_btime.tv_nsec;
    }
#else
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    identity.m_device = uint64_t(status.st_dev);
    identity.m_inode = uint64_t(status.st_ino);
#endif
    return identity;
}

} // namespace MapTrack
