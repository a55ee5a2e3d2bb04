/*
 * Builds ZIP archives for tests through minizip, marking each entry as a Unix regular file, folder
 * or symbolic link. writeZip opens the archive, passes each entry to writeEntry in order, then
 * closes it. An entry that carries a declaredSize is deflated here with zlib and stored raw, so
 * its header can record a size that differs from the real length of its data.
 */
#include "tests/dialogs/ZipFixtures.h"

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

namespace ZipFixtures {

namespace {

// The high byte names Unix as the host system, so readers take the upper 16 bits of external_fa as
// a Unix file mode.
constexpr unsigned long MADE_BY_UNIX = (3u << 8) | 20u;

// The bare deflate stream that a ZIP entry holds (no zlib header).
std::string rawDeflate(const std::string& data)
{
    z_stream stream = {};
    // Negative window bits give a bare deflate stream. deflateBound sizes the buffer so that a
    // single Z_FINISH call completes the stream; any other outcome returns an empty string.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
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
    // The entry time is fixed, so every write stores the same timestamp.
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mday = 1;
    switch (entry.kind) {
    case Entry::Kind::File:
        info.external_fa = (S_IFREG | 0644u) << 16;
        break;
    case Entry::Kind::Folder:
        // Beyond the Unix mode in the upper bits, 0x10 sets the DOS directory attribute in the low
        // byte.
        info.external_fa = ((S_IFDIR | 0755u) << 16) | 0x10;
        break;
    case Entry::Kind::SymbolicLink:
        info.external_fa = (S_IFLNK | 0777u) << 16;
        break;
    }
    // With raw set, minizip stores the bytes unchanged. The close then writes *declaredSize as the
    // uncompressed size and the CRC of the original data, whatever that data's real length.
    const bool raw = entry.declaredSize.has_value();
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, MADE_BY_UNIX,
            0, 0)
        != ZIP_OK)
        return false;
    const std::string bytes = raw ? rawDeflate(entry.data) : entry.data;
    // Empty data skips the write call but still opens and closes the entry.
    if (!bytes.empty()
        && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK)
        return false;
    if (raw) {
        const uLong crc = crc32(
            0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        return zipCloseFileInZipRaw64(zip, *entry.declaredSize, crc) == ZIP_OK;
    }
    return zipCloseFileInZip(zip) == ZIP_OK;
}

} // namespace

bool writeZip(const std::string& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Entry& entry : entries)
        ok = ok && writeEntry(zip, entry);
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace ZipFixtures
