#include "core/ZipArchive.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// minizip: 1 compares names with regard to case, 2 without.
int caseSensitivity(mz_uint flags) { return (flags & MZ_ZIP_FLAG_CASE_SENSITIVE) ? 1 : 2; }

} // namespace

bool mz_zip_reader_init_file(mz_zip_archive* archive, const char* path, mz_uint)
{
    if (!archive || !path)
        return false;
    archive->m_handle = unzOpen64(path);
    return archive->m_handle != nullptr;
}

mz_uint mz_zip_reader_get_filename(mz_zip_archive* archive, mz_uint index, char* name, mz_uint size)
{
    if (name && size > 0)
        name[0] = '\0';
    if (!archive || !archive->m_handle)
        return 0;
    unzFile file = archive->m_handle;
    if (unzGoToFirstFile(file) != UNZ_OK)
        return 0;
    for (mz_uint i = 0; i < index; ++i) {
        if (unzGoToNextFile(file) != UNZ_OK)
            return 0;
    }
    unz_file_info64 info;
    char whole[65536];
    if (unzGetCurrentFileInfo64(file, &info, whole, sizeof whole, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    const size_t length = info.size_filename < sizeof whole ? info.size_filename : sizeof whole - 1;
    whole[length] = '\0';
    if (name && size > 0) {
        const size_t copied = length < size - 1 ? length : size - 1;
        std::memcpy(name, whole, copied);
        name[copied] = '\0';
    }
    return static_cast<mz_uint>(length + 1);
}

bool mz_zip_reader_end(mz_zip_archive* archive)
{
    if (!archive || !archive->m_handle)
        return false;
    unzClose(archive->m_handle);
    archive->m_handle = nullptr;
    return true;
}

void* MapCore::extractZipEntryToHeap(const char* path, const char* name, size_t* size, mz_uint flags, size_t limit)
{
    if (size)
        *size = 0;
    if (!path || !name)
        return nullptr;
    unzFile file = unzOpen64(path);
    if (!file)
        return nullptr;
    char* data = nullptr;
    size_t used = 0;
    bool ok = unzLocateFile(file, name, caseSensitivity(flags)) == UNZ_OK && unzOpenCurrentFile(file) == UNZ_OK;
    if (ok) {
        // The declared size only sizes the first allocation (within reason); the inflated
        // bytes decide.
        unz_file_info64 info;
        size_t capacity = 65536;
        ok = unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (ok && info.uncompressed_size < std::min(limit, size_t(16) << 20))
            capacity = static_cast<size_t>(info.uncompressed_size) + 1;
        data = ok ? static_cast<char*>(std::malloc(capacity)) : nullptr;
        ok = data != nullptr;
        while (ok) {
            if (used == capacity) {
                if (capacity > limit) {
                    ok = false;
                    break;
                }
                capacity *= 2;
                char* grown = static_cast<char*>(std::realloc(data, capacity));
                if (!grown) {
                    ok = false;
                    break;
                }
                data = grown;
            }
            const size_t room = capacity - used < INT_MAX ? capacity - used : INT_MAX;
            const int read = unzReadCurrentFile(file, data + used, static_cast<unsigned>(room));
            if (read < 0)
                ok = false;
            else if (read == 0)
                break;
            else
                used += static_cast<size_t>(read);
        }
        // A damaged entry inflates to another length or checksum than its header says;
        // minizip compares the checksum only once the declared length was read.
        if (used > limit || used != info.uncompressed_size)
            ok = false;
        if (unzCloseCurrentFile(file) != UNZ_OK)
            ok = false;
    }
    unzClose(file);
    if (!ok) {
        std::free(data);
        return nullptr;
    }
    if (size)
        *size = used;
    return data;
}

void* mz_zip_extract_archive_file_to_heap(const char* path, const char* name, size_t* size, mz_uint flags)
{
    return MapCore::extractZipEntryToHeap(path, name, size, flags, MZ_MAX_HEAP_EXTRACT_SIZE);
}

void mz_free(void* data) { std::free(data); }

namespace MapCore {

ZipFileWriter::~ZipFileWriter()
{
    if (m_handle)
        close();
}

bool ZipFileWriter::open(const std::string& path)
{
    if (m_handle)
        return false;
    m_failed = false;
    m_handle = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    m_failed = m_handle == nullptr;
    return !m_failed;
}

bool ZipFileWriter::beginEntry(const std::string& name)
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
    if (zipOpenNewFileInZip64(m_handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1)
        != ZIP_OK) {
        m_failed = true;
        return false;
    }
    m_entryOpen = true;
    return true;
}

bool ZipFileWriter::write(const char* data, size_t length)
{
    if (!m_entryOpen || m_failed)
        return false;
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
    if (zipClose(m_handle, nullptr) != ZIP_OK)
        m_failed = true;
    m_handle = nullptr;
    return !m_failed;
}

} // namespace MapCore
