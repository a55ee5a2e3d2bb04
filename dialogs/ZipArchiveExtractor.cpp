/*
 * Unpacks a ZIP archive in two passes over one open reader. The first reads every entry's header,
 * drops skipped entries, and refuses the whole archive on an unsafe name, a special or encrypted
 * entry, or a size limit, keeping the rest. The second creates the folders and extracts each kept
 * file in central-directory order.
 */
#include "dialogs/ZipArchiveExtractor.h"

#include "core/FileSystemUtils.h"
#include "dialogs/ZipArchiveReader.h"

#include <vector>

namespace {

// Octal: read, write and search for everyone, the mode passed for every folder created.
constexpr int FOLDER_MODE = 0777;

// A text shorter than the prefix compares unequal: "_MAC" does not start with "_MACOSX".
bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool ZipArchiveExtractor::isSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    // "C:x" names a drive on the systems that have drive letters.
    if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':')
        return false;
    // Walks the "/"-separated segments: "a/../b" is refused at its second segment, while "a/..b"
    // and "a//b" pass; a trailing "/" yields an empty last segment, after which start passes the
    // end and the loop stops.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool ZipArchiveExtractor::extractArchiveToDirectory(const std::string& archive, std::string folder, bool skip)
{
    FileSystemUtils files;
    if (files.mkpath(folder, FOLDER_MODE) != 0)
        return false;
    // A backslash is part of a file name here, no separator.
    if (folder.empty() || folder.back() != '/')
        folder += '/';

    ZipArchiveReader reader;
    if (!reader.open(archive))
        return false;

    // Everything is checked before the first byte is written.
    std::vector<ZipArchiveReader::EntryStat> entries;
    uint64_t totalBytes = 0;
    for (size_t index = 0; index < reader.entryCount(); ++index) {
        ZipArchiveReader::EntryStat stat;
        if (!reader.entryStat(index, stat))
            return false;
        // Skipped entries are dropped before any check, so an unsafe name among them does not
        // refuse the archive; folders whose names begin with "." are kept.
        if (skip && startsWith(stat.name, "_MACOSX"))
            continue;
        const bool directory = ZipArchiveReader::isDirectory(stat);
        if (!directory && skip && startsWith(stat.name, "."))
            continue;
        if (!isSafeEntryName(stat.name) || ZipArchiveReader::isSpecialFile(stat) || stat.encrypted)
            return false;
        if (!directory) {
            // Only files count: four files of 64 MiB each reach the 256 MiB total exactly and
            // pass, and one more byte refuses the archive.
            if (stat.uncompressedSize > MAX_ENTRY_BYTES)
                return false;
            totalBytes += stat.uncompressedSize;
            if (totalBytes > MAX_ARCHIVE_BYTES)
                return false;
        }
        entries.push_back(std::move(stat));
    }

    for (const ZipArchiveReader::EntryStat& entry : entries) {
        const std::string path = folder + entry.name;
        if (ZipArchiveReader::isDirectory(entry)) {
            if (files.mkpath(path, FOLDER_MODE) != 0)
                return false;
            continue;
        }
        // The folder path ends with "/", so the entry's own folder is up to the last one.
        if (files.mkpath(path.substr(0, path.rfind('/') + 1), FOLDER_MODE) != 0)
            return false;
        if (!reader.extractToFile(entry.index, path, MAX_ENTRY_BYTES))
            return false;
    }
    return true;
}
