/*
 * Builds ZIP archives for tests with minizip and zlib, and reports the ZIP64 markers an archive
 * carries. writeZip creates the file and hands each entry to writeEntry, which sets Unix file,
 * folder or link modes; an entry with declaredSize is deflated here and closed raw with that
 * uncompressed size and the data's CRC, so the archive may claim a size the data does not have.
 * zip64RecordsIn follows the end record to the central directory and from each central header to
 * its local header, noting ZIP64 signs in both, and answers "unreadable archive" whenever an
 * offset or length leaves the bytes.
 */
#include "tests/support/ZipFixtures.h"

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdint>

namespace ZipFixtures {

namespace {

// (3 << 8) | 20 is 788: the high byte is the host system, the low byte the version of the ZIP
// format.
constexpr unsigned long MADE_BY_UNIX = (3u << 8) | 20u;

// The bare deflate stream that a ZIP entry holds (no zlib header).
std::string rawDeflate(const std::string& data)
{
    z_stream stream = {};
    // Negative window bits select a raw stream without zlib's header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can finish;
    // any status other than Z_STREAM_END yields an empty string.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::string();
}

bool writeEntry(zipFile zip, const Entry& entry)
{
    zip_fileinfo info = {};
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mday = 1;
    switch (entry.kind) {
    case Entry::Kind::File:
        // Unix mode bits go in the upper 16 bits; the 0x10 for folders is the DOS directory
        // attribute in the low byte.
        info.external_fa = (S_IFREG | 0644u) << 16;
        break;
    case Entry::Kind::Folder:
        info.external_fa = ((S_IFDIR | 0755u) << 16) | 0x10;
        break;
    case Entry::Kind::SymbolicLink:
        info.external_fa = (S_IFLNK | 0777u) << 16;
        break;
    }
    // In raw mode minizip stores the bytes as given, so the data must be deflated here.
    const bool raw = entry.declaredSize.has_value();
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, MADE_BY_UNIX,
            0, 0)
        != ZIP_OK)
        return false;
    const std::string bytes = raw ? rawDeflate(entry.data) : entry.data;
    if (!bytes.empty()
        && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK)
        return false;
    if (raw) {
        // The CRC covers the real data while the declared size comes from the caller, and the two
        // need not agree.
        const uLong crc = crc32(
            0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        return zipCloseFileInZipRaw64(zip, *entry.declaredSize, crc) == ZIP_OK;
    }
    return zipCloseFileInZip(zip) == ZIP_OK;
}

// Reads count bytes little-endian from the highest down: bytes 0x01 0x02 at `at` give 0x0201.
uint32_t little(const std::string& bytes, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool hasSignature(const std::string& bytes, size_t at, uint32_t signature)
{
    return at + 4 <= bytes.size() && little(bytes, at, 4) == signature;
}

// Notes what marks a header at `at` as ZIP64: a version needed to extract of 4.5 or more,
// and an extra field with the ZIP64 header ID 1 among the extra fields.
void noteZip64Header(const std::string& bytes, size_t versionAt, size_t extraAt, size_t extraLength,
    const std::string& what, std::string& notes)
{
    if (little(bytes, versionAt, 2) >= 45)
        notes += what + ": version needed 4.5\n";
    // Each extra block is a 2-byte ID and a 2-byte data length followed by the data; the walk
    // stops when a further block header would not fit.
    for (size_t at = extraAt; at + 4 <= extraAt + extraLength; at += 4 + little(bytes, at + 2, 2)) {
        if (little(bytes, at, 2) == 1)
            notes += what + ": ZIP64 extra field\n";
    }
}

} // namespace

std::string zip64RecordsIn(const std::string& archive)
{
    constexpr uint32_t LOCAL = 0x04034b50, CENTRAL = 0x02014b50, END = 0x06054b50;
    constexpr uint32_t LOCATOR64 = 0x07064b50;
    // 22 bytes is the fixed size of the classic end record, so shorter input cannot hold one.
    const size_t end = archive.size() < 22 ? std::string::npos : archive.rfind("PK\x05\x06");
    if (end == std::string::npos || !hasSignature(archive, end, END) || end + 22 > archive.size())
        return "unreadable archive";
    std::string notes;
    // The locator of a ZIP64 end record stands right before the classic one.
    if (end >= 20 && hasSignature(archive, end - 20, LOCATOR64))
        notes += "ZIP64 end of central directory\n";
    // Offset 10 of the end record holds the total entry count and offset 16 the central
    // directory's start.
    const size_t count = little(archive, end + 10, 2);
    size_t at = little(archive, end + 16, 4);
    for (size_t entry = 0; entry < count; ++entry) {
        // 46 is the fixed size of a central header, 30 that of a local header; the name, extra and
        // comment lengths sit at offsets 28, 30 and 32.
        if (!hasSignature(archive, at, CENTRAL) || at + 46 > archive.size())
            return "unreadable archive";
        const size_t nameLength = little(archive, at + 28, 2);
        const size_t extraLength = little(archive, at + 30, 2);
        const size_t commentLength = little(archive, at + 32, 2);
        if (at + 46 + nameLength + extraLength > archive.size())
            return "unreadable archive";
        const std::string name = "entry " + std::to_string(entry);
        noteZip64Header(archive, at + 6, at + 46 + nameLength, extraLength, name + " central header", notes);
        // Offset 42 holds where the entry's local header starts.
        const size_t local = little(archive, at + 42, 4);
        if (!hasSignature(archive, local, LOCAL) || local + 30 > archive.size())
            return "unreadable archive";
        const size_t localName = little(archive, local + 26, 2);
        const size_t localExtra = little(archive, local + 28, 2);
        if (local + 30 + localName + localExtra > archive.size())
            return "unreadable archive";
        noteZip64Header(
            archive, local + 4, local + 30 + localName, localExtra, name + " local header", notes);
        // The next central header follows this one's name, extra field and comment.
        at += 46 + nameLength + extraLength + commentLength;
    }
    // Empty when the archive carries no ZIP64 marker.
    return notes;
}

bool writeZip(const std::string& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Entry& entry : entries)
        ok = ok && writeEntry(zip, entry);
    // zipClose comes first, so the archive is closed even after a failed entry.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace ZipFixtures
