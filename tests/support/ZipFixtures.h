#pragma once

// ZIP archives written by the tests through minizip, with control over what a hostile
// archive lies about: entry names, entry kinds and declared sizes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZipFixtures {

struct Entry {
    enum class Kind { File, Folder, SymbolicLink };

    std::string name;
    // The content of a file, the target of a link.
    std::string data;
    Kind kind = Kind::File;
    // When set, the entry's headers declare this uncompressed size (and the checksum of
    // data) whatever data inflates to.
    std::optional<uint64_t> declaredSize;
};

inline Entry file(std::string name, std::string data)
{
    return { std::move(name), std::move(data), Entry::Kind::File, std::nullopt };
}
inline Entry folder(std::string name)
{
    return { std::move(name), std::string(), Entry::Kind::Folder, std::nullopt };
}

// Writes the archive; false on failure. No entries gives an empty archive.
bool writeZip(const std::string& path, const std::vector<Entry>& entries);

// The ZIP64 records in the archive's bytes, one line each ("entry 0 local header: ZIP64
// extra field", ...), or "unreadable archive"; empty for an archive without any, which a
// reader that knows no ZIP64 reads.
std::string zip64RecordsIn(const std::string& archive);

} // namespace ZipFixtures
