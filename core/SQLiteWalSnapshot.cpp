#include "core/SQLiteWalSnapshot.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLiteWalSnapshot {

namespace {

const char* const VFS_NAME = "tessaline-wal-snapshot";

// The WAL file format: a header of 32 bytes, then frames of a 24-byte header and one page.
// All fields are big-endian 32-bit integers.
constexpr uint32_t WAL_MAGIC = 0x377f0682; // its lowest bit set: checksums of big-endian words
constexpr uint32_t WAL_FORMAT_VERSION = 3007000;
constexpr int WAL_HEADER_SIZE = 32;
constexpr int WAL_FRAME_HEADER_SIZE = 24;
// Bytes of a header that its checksum covers: the WAL header's first 24, a frame header's 8.
constexpr int WAL_HEADER_SUMMED = 24;
constexpr int WAL_FRAME_HEADER_SUMMED = 8;
// SQLite's bounds of a page size; it is always a power of two.
constexpr uint32_t MIN_PAGE_SIZE = 512;
constexpr uint32_t MAX_PAGE_SIZE = 65536;

uint32_t bigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

uint32_t littleEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
}

// The running checksum of a WAL file, over pairs of 32-bit words in the order its magic
// number names. The sizes summed are multiples of 8.
struct Checksum {
    uint32_t first = 0;
    uint32_t second = 0;
    bool bigEndianWords = false;

    void add(const unsigned char* bytes, size_t size)
    {
        for (size_t at = 0; at + 8 <= size; at += 8) {
            first += word(bytes + at) + second;
            second += word(bytes + at + 4) + first;
        }
    }
    bool matches(const unsigned char* stored) const
    {
        return first == bigEndian32(stored) && second == bigEndian32(stored + 4);
    }

private:
    uint32_t word(const unsigned char* bytes) const
    {
        return bigEndianWords ? bigEndian32(bytes) : littleEndian32(bytes);
    }
};

// Where the committed pages of a WAL file lie.
struct WalIndex {
    uint32_t pageSize = 0;
    // The database's size in pages after the last committed transaction; 0 when the WAL
    // file holds none, and the main file then stands as it is.
    uint32_t databasePages = 0;
    // The offset in the WAL file of each page's latest committed frame, by page number.
    std::unordered_map<uint32_t, sqlite3_int64> frameOfPage;

    bool holdsCommits() const { return databasePages != 0; }
};

int readExactly(sqlite3_file* file, unsigned char* into, int size, sqlite3_int64 offset)
{
    const int rc = file->pMethods->xRead(file, into, size, offset);
    return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_READ : rc;
}

// Reads the WAL file's committed frames into the index. SQLITE_OK also for a file that
// SQLite's recovery ignores (too short, another magic number, a page size out of bounds,
// a header checksum that does not match): the index then holds no commit.
int scanWal(sqlite3_file* wal, WalIndex& index)
{
    sqlite3_int64 size = 0;
    int rc = wal->pMethods->xFileSize(wal, &size);
    if (rc != SQLITE_OK)
        return rc;
    if (size < WAL_HEADER_SIZE)
        return SQLITE_OK;
    unsigned char header[WAL_HEADER_SIZE];
    if ((rc = readExactly(wal, header, WAL_HEADER_SIZE, 0)) != SQLITE_OK)
        return rc;
    const uint32_t magic = bigEndian32(header);
    const uint32_t pageSize = bigEndian32(header + 8);
    if ((magic & ~1u) != WAL_MAGIC || pageSize < MIN_PAGE_SIZE || pageSize > MAX_PAGE_SIZE
        || (pageSize & (pageSize - 1)) != 0)
        return SQLITE_OK;
    Checksum checksum;
    checksum.bigEndianWords = (magic & 1u) != 0;
    checksum.add(header, WAL_HEADER_SUMMED);
    if (!checksum.matches(header + WAL_HEADER_SUMMED))
        return SQLITE_OK;
    // SQLite refuses to open a database whose WAL file is of another format version.
    if (bigEndian32(header + 4) != WAL_FORMAT_VERSION)
        return SQLITE_CANTOPEN;

    const sqlite3_int64 frameSize = WAL_FRAME_HEADER_SIZE + sqlite3_int64(pageSize);
    std::vector<unsigned char> frame(static_cast<size_t>(frameSize));
    // The frames of the transaction that is not committed yet.
    std::vector<std::pair<uint32_t, sqlite3_int64>> pending;
    for (sqlite3_int64 offset = WAL_HEADER_SIZE; offset + frameSize <= size; offset += frameSize) {
        if ((rc = readExactly(wal, frame.data(), static_cast<int>(frameSize), offset)) != SQLITE_OK)
            return rc;
        const uint32_t page = bigEndian32(frame.data());
        // A frame of an earlier generation of the file (another salt) or one that was
        // never completely written ends what can be trusted.
        if (page == 0 || std::memcmp(frame.data() + 8, header + 16, 8) != 0)
            break;
        checksum.add(frame.data(), WAL_FRAME_HEADER_SUMMED);
        checksum.add(frame.data() + WAL_FRAME_HEADER_SIZE, pageSize);
        if (!checksum.matches(frame.data() + 16))
            break;
        pending.emplace_back(page, offset);
        const uint32_t pagesAfterCommit = bigEndian32(frame.data() + 4);
        if (pagesAfterCommit != 0) {
            for (const auto& [committedPage, at] : pending)
                index.frameOfPage[committedPage] = at;
            pending.clear();
            index.databasePages = pagesAfterCommit;
        }
    }
    index.pageSize = pageSize;
    return SQLITE_OK;
}

// The default file layer at the moment of the call: the one every file is opened through.
sqlite3_vfs* underlying()
{
    return sqlite3_vfs_find(nullptr);
}

// A file of the underlying layer, in memory of its own.
sqlite3_file* openUnderlying(sqlite3_vfs* layer, const char* name, int flags, int& rc)
{
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(layer->szOsFile));
    if (!file) {
        rc = SQLITE_NOMEM;
        return nullptr;
    }
    std::memset(file, 0, static_cast<size_t>(layer->szOsFile));
    rc = layer->xOpen(layer, name, file, flags, nullptr);
    if (rc == SQLITE_OK)
        return file;
    // A layer that set its methods wants them closed, also after a failed open.
    if (file->pMethods)
        file->pMethods->xClose(file);
    sqlite3_free(file);
    return nullptr;
}

void closeUnderlying(sqlite3_file* file)
{
    if (!file)
        return;
    file->pMethods->xClose(file);
    sqlite3_free(file);
}

// The file SQLite holds for a main database opened through this layer.
struct SnapshotFile {
    sqlite3_file base; // first: SQLite sees this struct as its sqlite3_file
    sqlite3_file* main;
    sqlite3_file* wal; // null without a "-wal" file
    WalIndex* index;
};

SnapshotFile& snapshotOf(sqlite3_file* file)
{
    return *reinterpret_cast<SnapshotFile*>(file);
}

int closeSnapshot(sqlite3_file* file)
{
    SnapshotFile& snapshot = snapshotOf(file);
    closeUnderlying(snapshot.main);
    closeUnderlying(snapshot.wal);
    delete snapshot.index;
    snapshot = SnapshotFile {};
    return SQLITE_OK;
}

int readSnapshot(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    SnapshotFile& snapshot = snapshotOf(file);
    const WalIndex& index = *snapshot.index;
    if (!index.holdsCommits())
        return snapshot.main->pMethods->xRead(snapshot.main, buffer, amount, offset);

    auto* into = static_cast<unsigned char*>(buffer);
    const sqlite3_int64 pageSize = index.pageSize;
    const sqlite3_int64 size = sqlite3_int64(index.databasePages) * pageSize;
    bool beyondEnd = false;
    while (amount > 0) {
        const sqlite3_int64 within = offset % pageSize;
        const int part = static_cast<int>(std::min<sqlite3_int64>(amount, pageSize - within));
        int rc = SQLITE_OK;
        if (offset >= size) {
            // SQLite wants the bytes beyond the end zeroed and the short read said.
            std::memset(into, 0, static_cast<size_t>(part));
            beyondEnd = true;
        } else if (const auto frame = index.frameOfPage.find(static_cast<uint32_t>(offset / pageSize + 1));
                   frame != index.frameOfPage.end()) {
            rc = readExactly(snapshot.wal, into, part, frame->second + WAL_FRAME_HEADER_SIZE + within);
        } else {
            // A page the main file does not reach reads as zeros, as SQLite would read it.
            rc = snapshot.main->pMethods->xRead(snapshot.main, into, part, offset);
            if (rc == SQLITE_IOERR_SHORT_READ)
                rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK)
            return rc;
        into += part;
        offset += part;
        amount -= part;
    }
    return beyondEnd ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file*, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int syncNothing(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int snapshotSize(sqlite3_file* file, sqlite3_int64* size)
{
    SnapshotFile& snapshot = snapshotOf(file);
    if (!snapshot.index->holdsCommits())
        return snapshot.main->pMethods->xFileSize(snapshot.main, size);
    *size = sqlite3_int64(snapshot.index->databasePages) * snapshot.index->pageSize;
    return SQLITE_OK;
}

// No lock is taken: the file is read on the promise that nothing changes it.
int lockNothing(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int noReservedLock(sqlite3_file*, int* reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

// Only whether the main file has moved from its path is passed on to the main file: it
// takes no lock and writes nothing. Every other request is not known here.
int snapshotFileControl(sqlite3_file* file, int operation, void* argument)
{
    if (operation != SQLITE_FCNTL_HAS_MOVED)
        return SQLITE_NOTFOUND;
    sqlite3_file* main = snapshotOf(file).main;
    return main->pMethods->xFileControl(main, operation, argument);
}

int snapshotSectorSize(sqlite3_file* file)
{
    sqlite3_file* main = snapshotOf(file).main;
    return main->pMethods->xSectorSize(main);
}

// Immutable: SQLite then reads the file as it stands, looks for no journal, "-wal" or
// "-shm" file of its own and never writes.
int immutableDevice(sqlite3_file*)
{
    return SQLITE_IOCAP_IMMUTABLE;
}

// Version 1: no shared memory and no memory mapping, so SQLite reads every page through
// readSnapshot.
const sqlite3_io_methods SNAPSHOT_METHODS = {
    1,
    &closeSnapshot,
    &readSnapshot,
    &refuseWrite,
    &refuseTruncate,
    &syncNothing,
    &snapshotSize,
    &lockNothing,
    &lockNothing,
    &noReservedLock,
    &snapshotFileControl,
    &snapshotSectorSize,
    &immutableDevice,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int openMainSnapshot(sqlite3_vfs* layer, const char* name, SnapshotFile& snapshot)
{
    int rc = SQLITE_OK;
    snapshot.main = openUnderlying(layer, name, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, rc);
    if (!snapshot.main)
        return rc;
    snapshot.index = new WalIndex;
    const char* walName = sqlite3_filename_wal(name);
    int walExists = 0;
    rc = layer->xAccess(layer, walName, SQLITE_ACCESS_EXISTS, &walExists);
    if (rc != SQLITE_OK || !walExists)
        return rc;
    // A WAL file that cannot be read holds changes that cannot be shown: the file is not
    // shown as it stood before them.
    snapshot.wal = openUnderlying(layer, walName, SQLITE_OPEN_WAL | SQLITE_OPEN_READONLY, rc);
    if (!snapshot.wal)
        return SQLITE_CANTOPEN;
    return scanWal(snapshot.wal, *snapshot.index);
}

int openFile(sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* layer = underlying();
    // Temporary files of a statement (sorting, for instance) are the underlying layer's own.
    if (!(flags & SQLITE_OPEN_MAIN_DB)) {
        if (layer->szOsFile > self->szOsFile)
            return SQLITE_CANTOPEN;
        return layer->xOpen(layer, name, file, flags, outFlags);
    }
    if (!name)
        return SQLITE_CANTOPEN;
    SnapshotFile& snapshot = snapshotOf(file);
    snapshot = SnapshotFile {};
    const int rc = openMainSnapshot(layer, name, snapshot);
    if (rc != SQLITE_OK) {
        closeSnapshot(file);
        return rc;
    }
    snapshot.base.pMethods = &SNAPSHOT_METHODS;
    if (outFlags)
        *outFlags = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int refuseDelete(sqlite3_vfs*, const char*, int)
{
    return SQLITE_IOERR_DELETE;
}

sqlite3_vfs makeVfs()
{
    sqlite3_vfs* model = underlying();
    sqlite3_vfs vfs {};
    vfs.iVersion = 1;
    vfs.szOsFile = std::max(static_cast<int>(sizeof(SnapshotFile)), model->szOsFile);
    vfs.mxPathname = model->mxPathname;
    vfs.zName = VFS_NAME;
    vfs.xOpen = &openFile;
    vfs.xDelete = &refuseDelete;
    vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* result) {
        return underlying()->xAccess(underlying(), name, flags, result);
    };
    vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return underlying()->xFullPathname(underlying(), name, size, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return underlying()->xDlOpen(underlying(), name); };
    vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { underlying()->xDlError(underlying(), size, out); };
    vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
        return underlying()->xDlSym(underlying(), handle, symbol);
    };
    vfs.xDlClose = [](sqlite3_vfs*, void* handle) { underlying()->xDlClose(underlying(), handle); };
    vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
        return underlying()->xRandomness(underlying(), size, out);
    };
    vfs.xSleep
        = [](sqlite3_vfs*, int microseconds) { return underlying()->xSleep(underlying(), microseconds); };
    vfs.xCurrentTime
        = [](sqlite3_vfs*, double* julianDay) { return underlying()->xCurrentTime(underlying(), julianDay); };
    vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
        return underlying()->xGetLastError(underlying(), size, out);
    };
    return vfs;
}

} // namespace

const char* vfsName()
{
    // Registered once, by the first caller; SQLite keeps the pointer for the process's life.
    static sqlite3_vfs vfs = makeVfs();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? VFS_NAME : nullptr;
}

} // namespace SQLiteWalSnapshot
