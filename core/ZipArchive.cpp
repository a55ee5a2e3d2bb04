#include "core/ZipArchive.h"

#include "core/FileSystemUtils.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned CREATOR_UNIX = 3;
constexpr uint32_t DOS_DIRECTORY_ATTRIBUTE = 0x10;
constexpr unsigned FLAG_ENCRYPTED = 0x1;
constexpr size_t READ_CHUNK = 64 * 1024;
// Unpacked files are readable by everyone, as files the user copies are.
constexpr mode_t UNPACKED_FILE_MODE = 0644;

unzFile handleOf(void* handle)
{
    return static_cast<unzFile>(handle);
}

struct EndRecord {
    bool complete = false;
    // The total number of entries and the size of the central directory in bytes, as the
    // record gives them (all ones where a ZIP64 record holds the real values).
    unsigned entries = 0;
    uint32_t directorySize = 0;
};

// The end-of-central-directory record that closes the file, with its comment. minizip
// reads the record's fields without noticing a short read (a cut record yields made-up
// counts and offsets), so an archive cut there is refused here; and it never finds the
// record at the very start of a file, so an empty archive is recognised here.
EndRecord readEndRecord(const std::string& path)
{
    constexpr size_t RECORD_SIZE = 22;
    constexpr size_t MAX_COMMENT = 0xFFFF;
    EndRecord record;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return record;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size >= static_cast<long>(RECORD_SIZE)) {
            const size_t tail = std::min(static_cast<size_t>(size), RECORD_SIZE + MAX_COMMENT);
            std::vector<unsigned char> bytes(tail);
            if (std::fseek(file, size - static_cast<long>(tail), SEEK_SET) == 0
                && std::fread(bytes.data(), 1, tail, file) == tail) {
                // The last signature is the one minizip takes.
                for (size_t at = tail - 3; at-- > 0;) {
                    if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 5
                        && bytes[at + 3] == 6) {
                        if (at + RECORD_SIZE <= tail) {
                            const size_t comment = bytes[at + 20] | (size_t(bytes[at + 21]) << 8);
                            record.complete = at + RECORD_SIZE + comment <= tail;
                            record.entries = bytes[at + 10] | (unsigned(bytes[at + 11]) << 8);
                            record.directorySize = bytes[at + 12] | (uint32_t(bytes[at + 13]) << 8)
                                | (uint32_t(bytes[at + 14]) << 16) | (uint32_t(bytes[at + 15]) << 24);
                        }
                        break;
                    }
                }
            }
        }
    }
    std::fclose(file);
    return record;
}

} // namespace

namespace MapCore {

ZipArchiveReader::~ZipArchiveReader()
{
    close();
}

bool ZipArchiveReader::open(const std::string& path)
{
    close();
    const EndRecord end = readEndRecord(path);
    if (!end.complete)
        return false;
    // No entries and no directory: an empty archive. No entries beside a directory is a
    // damaged record.
    if (end.entries == 0)
        return end.directorySize == 0;
    unzFile file = unzOpen64(path.c_str());
    if (!file)
        return false;
    m_handle = file;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(file, &global) != UNZ_OK || global.number_entry > MAX_ENTRY_COUNT) {
        close();
        return false;
    }
    // A ZIP64 record may give no entries; minizip would read a first header all the same.
    if (global.number_entry == 0)
        return true;
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        if (m_positions.size() >= MAX_ENTRY_COUNT) {
            close();
            return false;
        }
        unz64_file_pos position;
        if (unzGetFilePos64(file, &position) != UNZ_OK) {
            close();
            return false;
        }
        m_positions.push_back({ position.pos_in_zip_directory, position.num_of_file });
        status = unzGoToNextFile(file);
    }
    // The walk ends with "end of list" after the last entry; anything else is a damaged
    // central directory.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        close();
        return false;
    }
    return true;
}

void ZipArchiveReader::close()
{
    if (m_handle)
        unzClose(handleOf(m_handle));
    m_handle = nullptr;
    m_positions.clear();
}

bool ZipArchiveReader::goToEntry(size_t index)
{
    if (!m_handle || index >= m_positions.size())
        return false;
    unz64_file_pos position;
    position.pos_in_zip_directory = m_positions[index].directoryOffset;
    position.num_of_file = m_positions[index].entryNumber;
    return unzGoToFilePos64(handleOf(m_handle), &position) == UNZ_OK;
}

bool ZipArchiveReader::entryStat(size_t index, EntryStat& stat)
{
    if (!goToEntry(index))
        return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(handleOf(m_handle), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info.size_filename == 0 || info.size_filename > MAX_NAME_LENGTH)
        return false;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(
            handleOf(m_handle), &info, &name[0], static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0)
        != UNZ_OK)
        return false;
    stat.index = index;
    stat.name = std::move(name);
    stat.compressedSize = info.compressed_size;
    stat.uncompressedSize = info.uncompressed_size;
    stat.creatorSystem = static_cast<unsigned>((info.version >> 8) & 0xFF);
    stat.externalAttributes = static_cast<uint32_t>(info.external_fa);
    stat.encrypted = (info.flag & FLAG_ENCRYPTED) != 0;
    return true;
}

bool ZipArchiveReader::isDirectory(const EntryStat& stat)
{
    if (!stat.name.empty() && stat.name.back() == '/')
        return true;
    if (stat.creatorSystem == CREATOR_UNIX && S_ISDIR(stat.externalAttributes >> 16))
        return true;
    return (stat.externalAttributes & DOS_DIRECTORY_ATTRIBUTE) != 0;
}

bool ZipArchiveReader::isSpecialFile(const EntryStat& stat)
{
    if (stat.creatorSystem != CREATOR_UNIX)
        return false;
    const mode_t mode = static_cast<mode_t>(stat.externalAttributes >> 16);
    // Archivers that know no Unix modes leave the type bits 0.
    const mode_t type = mode & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

bool ZipArchiveReader::inflateEntry(
    size_t index, uint64_t maxBytes, const std::function<bool(const char*, size_t)>& consume)
{
    EntryStat stat;
    if (!entryStat(index, stat) || stat.encrypted || stat.uncompressedSize > maxBytes || isDirectory(stat)
        || isSpecialFile(stat))
        return false;
    unzFile file = handleOf(m_handle);
    if (unzOpenCurrentFile(file) != UNZ_OK)
        return false;
    bool ok = true;
    uint64_t total = 0;
    std::vector<char> buffer(READ_CHUNK);
    while (ok) {
        const int read = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            ok = false;
        } else if (read == 0) {
            break;
        } else {
            // minizip stops at the declared size; the count guards that promise.
            total += static_cast<uint64_t>(read);
            ok = total <= stat.uncompressedSize && consume(buffer.data(), static_cast<size_t>(read));
        }
    }
    // The checksum is compared only when the declared size was read whole.
    if (total != stat.uncompressedSize)
        ok = false;
    if (unzCloseCurrentFile(file) != UNZ_OK)
        ok = false;
    return ok;
}

bool ZipArchiveReader::extractToMemory(size_t index, std::string& data, uint64_t maxBytes)
{
    data.clear();
    const bool ok = inflateEntry(index, maxBytes, [&data](const char* bytes, size_t length) {
        data.append(bytes, length);
        return true;
    });
    if (!ok)
        std::string().swap(data);
    return ok;
}

bool ZipArchiveReader::extractToFile(size_t index, const std::string& path, uint64_t maxBytes)
{
    return FileSystemUtils::replaceFile(path, FileSystemUtils::Replaced::OwnFile, [&](int fd) {
        return ::fchmod(fd, UNPACKED_FILE_MODE) == 0
            && inflateEntry(index, maxBytes, [fd](const char* bytes, size_t length) {
                   return FileSystemUtils::writeAll(fd, bytes, length);
               });
    });
}

// The file minizip writes through: a descriptor, the position of the next write, and
// whether a call has failed. The archive starts at offset 0.
struct ZipFileWriter::Descriptor {
    int fd = -1;
    bool owned = false;
    uint64_t position = 0;
    bool failed = false;

    ~Descriptor()
    {
        if (owned)
            ::close(fd);
    }
};

namespace {

using Descriptor = ZipFileWriter::Descriptor;

Descriptor& descriptorOf(voidpf stream)
{
    return *static_cast<Descriptor*>(stream);
}

// The "file name" minizip is given is the descriptor itself: nothing is opened by name.
voidpf ZCALLBACK openDescriptor(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK readDescriptor(voidpf, voidpf stream, void* buffer, uLong size)
{
    Descriptor& file = descriptorOf(stream);
    const ssize_t got = ::pread(file.fd, buffer, size, static_cast<off_t>(file.position));
    if (got < 0) {
        file.failed = true;
        return 0;
    }
    file.position += static_cast<uint64_t>(got);
    return static_cast<uLong>(got);
}

uLong ZCALLBACK writeDescriptor(voidpf, voidpf stream, const void* buffer, uLong size)
{
    Descriptor& file = descriptorOf(stream);
    const char* bytes = static_cast<const char*>(buffer);
    uLong left = size;
    while (left > 0) {
        const ssize_t written = ::pwrite(file.fd, bytes, left, static_cast<off_t>(file.position));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            file.failed = true;
            return size - left;
        }
        bytes += written;
        left -= static_cast<uLong>(written);
        file.position += static_cast<uint64_t>(written);
    }
    return size;
}

ZPOS64_T ZCALLBACK tellDescriptor(voidpf, voidpf stream)
{
    return descriptorOf(stream).position;
}

long ZCALLBACK seekDescriptor(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Descriptor& file = descriptorOf(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = file.position;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        struct stat info;
        if (::fstat(file.fd, &info) != 0)
            return -1;
        base = static_cast<uint64_t>(info.st_size);
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
        return -1;
    }
    file.position = base + offset;
    return 0;
}

// The descriptor stays open: its owner closes it.
int ZCALLBACK closeDescriptor(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK descriptorError(voidpf, voidpf stream)
{
    return descriptorOf(stream).failed ? 1 : 0;
}

} // namespace

ZipFileWriter::ZipFileWriter() = default;

ZipFileWriter::~ZipFileWriter()
{
    if (m_handle)
        close();
}

bool ZipFileWriter::open(const std::string& path)
{
    if (m_handle)
        return false;
    auto descriptor = std::make_unique<Descriptor>();
    descriptor->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    descriptor->owned = descriptor->fd >= 0;
    return openThrough(std::move(descriptor));
}

bool ZipFileWriter::open(int fd)
{
    if (m_handle)
        return false;
    auto descriptor = std::make_unique<Descriptor>();
    descriptor->fd = fd;
    return openThrough(std::move(descriptor));
}

bool ZipFileWriter::openThrough(std::unique_ptr<Descriptor> descriptor)
{
    m_failed = descriptor->fd < 0;
    if (m_failed)
        return false;
    zlib_filefunc64_def functions = {};
    functions.zopen64_file = openDescriptor;
    functions.zread_file = readDescriptor;
    functions.zwrite_file = writeDescriptor;
    functions.ztell64_file = tellDescriptor;
    functions.zseek64_file = seekDescriptor;
    functions.zclose_file = closeDescriptor;
    functions.zerror_file = descriptorError;
    functions.opaque = descriptor.get();
    // minizip hands the name to the open function only, which ignores it.
    m_handle = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    m_failed = m_handle == nullptr;
    if (!m_failed)
        m_descriptor = std::move(descriptor);
    return !m_failed;
}

bool ZipFileWriter::beginEntry(const std::string& name, uint64_t size)
{
    if (!m_handle || m_failed || !endEntry())
        return false;
    zip_fileinfo info = {};
    const time_t now = std::time(nullptr);
    struct tm local = {};
    if (localtime_r(&now, &local)) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    // Both sizes go into 32-bit fields unless one may reach 0xFFFFFFFF; deflate grows data
    // that does not compress by at most what compressBound allows.
    constexpr uint64_t CLASSIC_SIZE_LIMIT = 0xFFFFFFFF;
    const bool zip64
        = size >= CLASSIC_SIZE_LIMIT || compressBound(static_cast<uLong>(size)) >= CLASSIC_SIZE_LIMIT;
    if (zipOpenNewFileInZip64(m_handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION, zip64 ? 1 : 0)
        != ZIP_OK) {
        m_failed = true;
        return false;
    }
    m_entryOpen = true;
    m_entryRoom = size;
    return true;
}

bool ZipFileWriter::write(const char* data, size_t length)
{
    if (!m_entryOpen || m_failed)
        return false;
    // The entry's size fields were chosen for the size it announced.
    if (length > m_entryRoom) {
        m_failed = true;
        return false;
    }
    m_entryRoom -= length;
    while (length > 0) {
        const unsigned piece = length < (1u << 30) ? static_cast<unsigned>(length) : (1u << 30);
        if (zipWriteInFileInZip(m_handle, data, piece) != ZIP_OK) {
            m_failed = true;
            return false;
        }
        data += piece;
        length -= piece;
    }
    return true;
}

bool ZipFileWriter::endEntry()
{
    if (!m_entryOpen)
        return true;
    m_entryOpen = false;
    if (zipCloseFileInZip(m_handle) != ZIP_OK)
        m_failed = true;
    return !m_failed;
}

bool ZipFileWriter::close()
{
    if (!m_handle)
        return false;
    endEntry();
    if (zipClose(m_handle, nullptr) != ZIP_OK || m_descriptor->failed)
        m_failed = true;
    m_handle = nullptr;
    if (m_descriptor->owned && ::close(m_descriptor->fd) != 0)
        m_failed = true;
    m_descriptor->owned = false;
    m_descriptor.reset();
    return !m_failed;
}

} // namespace MapCore
