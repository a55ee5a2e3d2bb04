#pragma once

#include <cstdint>
#include <string>

// Unpacks a ZIP archive below a folder. Paths are UTF-8 (the bytes of the file names).
class ZipArchiveExtractor {
public:
    // An entry that inflates beyond this is refused: render themes and their images are
    // far smaller, and an archive declaring more is a mistake or a zip bomb.
    static constexpr uint64_t MAX_ENTRY_BYTES = uint64_t(64) << 20;
    // The most one archive unpacks in all.
    static constexpr uint64_t MAX_ARCHIVE_BYTES = uint64_t(256) << 20;

    ZipArchiveExtractor() = default;

    // Unpacks every entry of the archive below folder, creating the folder, the folder
    // entries and every folder a file needs. With skip set, entries whose name begins with
    // "_MACOSX" and file entries whose name begins with "." are left out.
    //
    // The whole central directory is checked before anything is written: an entry named
    // absolutely ("/x", "C:x"), with a ".." segment or a backslash, a link or other special
    // file, an encrypted entry, or sizes beyond the limits above refuse the archive. An
    // entry is written to a temporary file and renamed into place only when it inflated
    // whole with a matching checksum, so a file already there is replaced only by a
    // complete one. False when the archive cannot be read or is refused, or when a folder
    // or file cannot be written; entries unpacked before such a failure stay.
    static bool extractArchiveToDirectory(const std::string& archive, std::string folder, bool skip);

    // Whether an entry name stays below the folder it is unpacked into.
    static bool isSafeEntryName(const std::string& name);
};
