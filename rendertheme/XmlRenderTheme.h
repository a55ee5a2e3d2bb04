#pragma once

#include <cstdint>
#include <string>

namespace MapRenderTheme {

// The identity of a render theme file, carried by every tile job. The modification time
// is read once: a file changed later keeps the old identity until a new one is made.
class XmlRenderTheme {
public:
    // relativePathPrefix is prepended to relative symbol sources exactly as given, so a
    // folder prefix carries its own trailing separator.
    XmlRenderTheme(const std::string& path, const std::string& relativePathPrefix);

    // The engine hash (start 1) over the modification time and the path; the prefix does
    // not enter.
    int hashCode() const;
    // Equal path and modification time; the prefix is not compared.
    bool operator==(const XmlRenderTheme& other) const;
    bool operator!=(const XmlRenderTheme& other) const { return !(*this == other); }

    std::string path;
    std::string relativePathPrefix;
    // Whole seconds; 0 when the file cannot be examined.
    int64_t lastModified;
};

} // namespace MapRenderTheme
