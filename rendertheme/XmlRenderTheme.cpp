/*
 * Identifies a theme file by its path and by the modification time read at construction, so
 * hashing and equality change when the file is replaced.
 */
#include "rendertheme/XmlRenderTheme.h"

#include "core/EngineHash.h"

#include <sys/stat.h>

namespace MapRenderTheme {

XmlRenderTheme::XmlRenderTheme(const std::string& path, const std::string& relativePathPrefix)
    : path(path), relativePathPrefix(relativePathPrefix), lastModified(0)
{
    struct stat info;
    // A failed stat leaves lastModified at 0, so a missing file still hashes and compares by its
    // path alone.
    if (::stat(path.c_str(), &info) == 0)
        lastModified = static_cast<int64_t>(info.st_mtime);
}

int XmlRenderTheme::hashCode() const
{
    return MapCore::EngineHash(1).addInt64(lastModified).addText(path).value();
}

bool XmlRenderTheme::operator==(const XmlRenderTheme& other) const
{
    if (this == &other)
        return true;
    return lastModified == other.lastModified && path == other.path;
}

} // namespace MapRenderTheme
