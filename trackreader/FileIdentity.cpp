#include "trackreader/FileIdentity.h"

#include <sys/stat.h>

namespace MapTrack {

std::optional<FileIdentity> FileIdentity::ofPath(const std::string& path)
{
    struct stat status;
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity(uint64_t(status.st_dev), uint64_t(status.st_ino));
}

} // namespace MapTrack
