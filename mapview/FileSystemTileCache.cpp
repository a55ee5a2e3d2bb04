#include "mapview/FileSystemTileCache.h"

#include "core/FileSystemUtils.h"
#include "core/MapSettings.h"
#include "graphics/ImageLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace MapGenerator {

const char* const FileSystemTileCache::IMAGE_FILE_NAME_EXTENSION = ".tile";
const char* const FileSystemTileCache::SERIALIZATION_FILE_NAME = "cache.ser";

namespace {

const int TILE_BYTES_PER_PIXEL = 4;
const int TILE_FILE_QUALITY = 100;
const int DIRECTORY_MODE = 0777;
// Bytes of a tile file read back: no more than the 32-bit pixels of the largest image that
// would be decoded; a larger file is no tile of ours.
const size_t MAX_TILE_FILE_BYTES = imageByteSize(MAX_IMAGE_PIXELS, 1, TILE_BYTES_PER_PIXEL);
// Column, row, zoom level, hash code and path length of an index entry.
const size_t ENTRY_HEADER_SIZE = 8 + 8 + 1 + 4 + 4;

class FileCloser {
public:
    explicit FileCloser(FILE* file)
        : m_file(file)
    {
    }
    ~FileCloser()
    {
        if (m_file)
            std::fclose(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    FILE* m_file;
};

uint64_t readLittleEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void appendLittleEndian(std::string& out, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Whether the path names a regular file that opens for reading; a link there, planted by
// someone else, is never followed.
bool isReadableFile(const std::string& path)
{
    const int fd = FileSystemUtils::openRegularFile(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string indexFilePath(const std::string& directory)
{
    return directory + "/" + FileSystemTileCache::SERIALIZATION_FILE_NAME;
}

// A job as the index file describes it: the tile and the hash code, nothing else.
std::shared_ptr<MapGeneratorJob> restoredJob(std::shared_ptr<MapCore::Tile> tile, int32_t hashCode)
{
    auto job = std::make_shared<MapGeneratorJob>(std::move(tile), std::string(), nullptr, nullptr);
    job->hashCode = hashCode;
    return job;
}

bool isRestoredForm(const MapGeneratorJob& job)
{
    return !job.jobParameters && !job.debugSettings && job.mapSourceId.empty()
        && job.tileSize == MapGeneratorJob::NO_TILE_SIZE;
}

bool sameTile(const MapGeneratorJob& a, const MapGeneratorJob& b)
{
    return a.tile && b.tile && *a.tile == *b.tile;
}

// A canonical path when the file exists (links resolved), else the cleaned absolute path.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

FileSystemTileCache::FileSystemTileCache(int capacity, int32_t mapId)
    : m_mapId(mapId)
    , m_capacity(0)
    , m_persistent(false)
    , m_failedWrites(0)
{
    m_capacity = checkCapacity(capacity);
    if (m_capacity > 0) {
        m_map = deserializeMap(m_directoryPath, m_capacity);
        if (!m_map)
            m_map = std::make_shared<JobFileMap>(m_capacity);
        createDecodeBitmap();
    } else {
        m_map = std::make_shared<JobFileMap>(0);
    }
}

int FileSystemTileCache::checkCapacity(int capacity)
{
    if (capacity <= 0)
        return 0;
    m_directoryPath = createCacheDirectory();
    return m_directoryPath.empty() ? 0 : capacity;
}

std::string FileSystemTileCache::createCacheDirectory()
{
    const std::string base = MapCore::MapSettings::getInstance()->cacheDirectory;
    // Without a configured folder the path would be relative to the working directory.
    if (base.empty())
        return std::string();
    const std::string path = base + std::to_string(m_mapId);
    return FileSystemUtils().mkpath(path, DIRECTORY_MODE) == 0 ? path : std::string();
}

std::string FileSystemTileCache::tileFilePath(const std::string& directory, const MapCore::Tile& tile)
{
    return directory + "/" + std::to_string(tile.tileX) + "_" + std::to_string(tile.tileY) + "_"
        + std::to_string(static_cast<int>(tile.zoomLevel)) + IMAGE_FILE_NAME_EXTENSION;
}

void FileSystemTileCache::createDecodeBitmap()
{
    if (m_decodeBitmap)
        return;
    const int size = MapCore::MapSettings::getTileSizeScaledInt();
    m_decodeBitmap = std::make_shared<AGGBitmap>(size, size, TILE_BYTES_PER_PIXEL);
    m_decodeBitmapLent = std::make_shared<std::atomic<bool>>(false);
}

std::shared_ptr<JobFileMap> FileSystemTileCache::deserializeMap(const std::string& directory, int capacity)
{
    if (directory.empty())
        return nullptr;
    const int fd = FileSystemUtils::openRegularFile(indexFilePath(directory));
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    FileCloser closer(file);
    auto map = std::make_shared<JobFileMap>(capacity);

    unsigned char countBytes[4];
    if (std::fread(countBytes, 1, sizeof countBytes, file) != sizeof countBytes)
        return map;
    const int32_t count = static_cast<int32_t>(readLittleEndian(countBytes, 4));

    // The entry that names each file; a file named twice serves neither entry.
    std::unordered_map<std::string, std::shared_ptr<MapGeneratorJob>> entryOfFile;
    std::string path;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char header[ENTRY_HEADER_SIZE];
        if (std::fread(header, 1, sizeof header, file) != sizeof header)
            break;
        const auto tileX = static_cast<long long>(readLittleEndian(header, 8));
        const auto tileY = static_cast<long long>(readLittleEndian(header + 8, 8));
        const uint8_t zoomLevel = header[16];
        const auto hashCode = static_cast<int32_t>(readLittleEndian(header + 17, 4));
        const auto pathLength = static_cast<int32_t>(readLittleEndian(header + 21, 4));
        if (pathLength < 0 || pathLength > MAX_PATH_LENGTH)
            break;
        path.assign(static_cast<size_t>(pathLength), '\0');
        if (pathLength > 0 && std::fread(&path[0], 1, path.size(), file) != path.size())
            break;

        auto tile = std::make_shared<MapCore::Tile>(tileX, tileY, zoomLevel);
        // Only the file this tile is written to in this folder: never a file elsewhere.
        if (path != tileFilePath(directory, *tile))
            continue;
        auto named = entryOfFile.find(path);
        if (named != entryOfFile.end()) {
            if (named->second) {
                map->erase(named->second);
                named->second.reset();
            }
            continue;
        }
        if (!isReadableFile(path))
            continue;
        auto job = restoredJob(std::move(tile), hashCode);
        entryOfFile.emplace(path, job);
        map->put(job, path);
    }
    return map;
}

bool FileSystemTileCache::serializeMap(const std::string& directory, const std::shared_ptr<JobFileMap>& map)
{
    if (directory.empty() || !map)
        return false;
    std::string entries;
    int32_t count = 0;
    map->forEachEntry([&](const std::shared_ptr<MapGeneratorJob>& job, const std::string& path) {
        // An entry the reader would refuse is left out rather than ending its read early.
        if (!job->tile || path.size() > static_cast<size_t>(MAX_PATH_LENGTH))
            return;
        appendLittleEndian(entries, static_cast<uint64_t>(job->tile->tileX), 8);
        appendLittleEndian(entries, static_cast<uint64_t>(job->tile->tileY), 8);
        entries.push_back(static_cast<char>(job->tile->zoomLevel));
        appendLittleEndian(entries, static_cast<uint32_t>(job->hashCode), 4);
        appendLittleEndian(entries, static_cast<uint32_t>(path.size()), 4);
        entries += path;
        ++count;
    });
    std::string bytes;
    bytes.reserve(4 + entries.size());
    appendLittleEndian(bytes, static_cast<uint32_t>(count), 4);
    bytes += entries;

    // A new file in place of the old: a link planted there is replaced, never written through.
    return FileSystemUtils::replaceFile(indexFilePath(directory), FileSystemUtils::Replaced::OwnFile,
        [&bytes](int fd) { return FileSystemUtils::writeAll(fd, bytes.data(), bytes.size()); });
}

std::shared_ptr<MapGeneratorJob> FileSystemTileCache::indexedKey(
    const std::shared_ptr<MapGeneratorJob>& job) const
{
    if (!job)
        return nullptr;
    if (m_map->contains(job))
        return job;
    if (!job->tile || isRestoredForm(*job))
        return nullptr;
    auto restored = restoredJob(job->tile, job->hashCode);
    return m_map->contains(restored) ? restored : nullptr;
}

void FileSystemTileCache::dropOtherEntriesOfFile(
    const std::shared_ptr<MapGeneratorJob>& job, const std::string& path)
{
    const MapGeneratorJob::s_MapGeneratorJobComparator less;
    std::vector<std::shared_ptr<MapGeneratorJob>> others;
    m_map->forEachEntry([&](const std::shared_ptr<MapGeneratorJob>& key, const std::string& keyPath) {
        if (sameTile(*key, *job) && keyPath == path && (less(key, job) || less(job, key)))
            others.push_back(key);
    });
    for (const auto& other : others)
        m_map->erase(other);
}

bool FileSystemTileCache::containsKey(const std::shared_ptr<MapGeneratorJob>& job)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_capacity > 0 && indexedKey(job) != nullptr;
}

void FileSystemTileCache::destroy()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    if (m_capacity <= 0)
        return;
    if (m_persistent && serializeMap(m_directoryPath, m_map))
        return;
    // No tile file may stay behind without an index that names it.
    m_map->deleteAllFiles();
    m_map->clear();
    if (!m_directoryPath.empty())
        FileSystemUtils().remove_directory(m_directoryPath.c_str());
}

std::shared_ptr<MapRenderTheme::Bitmap> FileSystemTileCache::get(const std::shared_ptr<MapGeneratorJob>& job)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    if (m_capacity <= 0)
        return nullptr;
    const std::shared_ptr<MapGeneratorJob> key = indexedKey(job);
    if (!key)
        return nullptr;
    const std::string path = *m_map->find(key);
    // A caller still drawing the previous tile keeps it: the next tile decodes into a
    // bitmap of its own, which becomes the decode bitmap from then on. Whether it is still
    // lent out is told by a flag that the last of the caller's copies clears, with release
    // order, so that the caller's reads of the pixels happen before they are written again.
    if (!m_decodeBitmap || m_decodeBitmapLent->load(std::memory_order_acquire)) {
        m_decodeBitmap.reset();
        createDecodeBitmap();
    }
    // Read through one descriptor of the file itself: a link in its place is not followed.
    // The image is decoded by its own bytes, PNG or JPEG, whatever wrote it.
    std::string bytes;
    if (m_decodeBitmap->getPixels() && FileSystemUtils::readRegularFile(path, MAX_TILE_FILE_BYTES, bytes)
        && AGGBitmap::getBitmapFromCompressedData(reinterpret_cast<unsigned char*>(&bytes[0]),
            static_cast<int>(bytes.size()), "", m_decodeBitmap)) {
        m_decodeBitmapLent->store(true, std::memory_order_relaxed);
        const auto bitmap = m_decodeBitmap;
        const auto lent = m_decodeBitmapLent;
        return std::shared_ptr<MapRenderTheme::Bitmap>(
            bitmap.get(), [bitmap, lent](MapRenderTheme::Bitmap*) { lent->store(false, std::memory_order_release); });
    }
    m_map->erase(key);
    return nullptr;
}

int FileSystemTileCache::getCapacity()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_capacity;
}

bool FileSystemTileCache::isPersistent()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_persistent;
}

void FileSystemTileCache::put(const std::shared_ptr<MapGeneratorJob>& job, MapRenderTheme::Bitmap& bitmap)
{
    // Encoded in memory and written through the descriptor of the file made for the tile,
    // never reopened by its name.
    std::vector<unsigned char> encoded;
    writeTile(job, [&bitmap, &encoded](int fd) {
        return AGGBitmap::encodeBitmap(&bitmap, "png", TILE_FILE_QUALITY, encoded)
            && FileSystemUtils::writeAll(fd, reinterpret_cast<const char*>(encoded.data()), encoded.size());
    });
}

void FileSystemTileCache::putEncoded(
    const std::shared_ptr<MapGeneratorJob>& job, const unsigned char* image, size_t size)
{
    // A file that get would not read back is no tile.
    if (!image || size == 0 || size > MAX_TILE_FILE_BYTES)
        return;
    writeTile(job, [image, size](int fd) {
        return FileSystemUtils::writeAll(fd, reinterpret_cast<const char*>(image), size);
    });
}

void FileSystemTileCache::writeTile(
    const std::shared_ptr<MapGeneratorJob>& job, const std::function<bool(int fd)>& write)
{
    if (!job || !job->tile)
        return;
    MapCore::CoreMutexLocker locker(m_mutex);
    if (m_capacity <= 0 || !MapCore::MapSettings::getInstance()->persistentMapCache)
        return;
    const std::string path = tileFilePath(m_directoryPath, *job->tile);
    // The folder may have been deleted meanwhile (all caches cleared from the settings).
    createCacheDirectory();
    // A new file in place of the old: a link planted there is replaced, never written
    // through, and a reader never sees half a tile.
    const bool written = FileSystemUtils::replaceFile(path, FileSystemUtils::Replaced::OwnFile, write);
    if (!written) {
        if (++m_failedWrites > MAX_FAILED_WRITES)
            m_capacity = 0;
        return;
    }
    m_failedWrites = 0;
    m_map->forgetFailedDeletion(path);
    dropOtherEntriesOfFile(job, path);
    m_map->put(job, path);
}

void FileSystemTileCache::setCapacity(int capacity)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    if (capacity == m_capacity)
        return;
    m_capacity = checkCapacity(capacity);
    if (m_capacity <= 0)
        return;
    auto rebuilt = std::make_shared<JobFileMap>(m_capacity);
    m_map->forEachEntry([&](const std::shared_ptr<MapGeneratorJob>& job, const std::string& path) {
        rebuilt->put(job, path);
    });
    m_map = rebuilt;
    createDecodeBitmap();
}

void FileSystemTileCache::setPersistent(bool persistent)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_persistent = persistent;
}

void FileSystemTileCache::clear()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_map->deleteAllFiles();
    m_map->clear();
}

std::string FileSystemTileCache::cachedMapsFolderToDelete(const std::string& path)
{
    if (path.empty())
        return std::string();
    const QString requested = QFile::decodeName(QByteArray::fromStdString(path));
    // A relative path would depend on the working directory.
    if (QFileInfo(requested).isRelative())
        return std::string();
    const QString folder = resolvedPath(requested);
    if (folder.isEmpty() || QDir(folder).isRoot())
        return std::string();
    if (folder == resolvedPath(QDir::homePath()))
        return std::string();
    const QString cacheLocation = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cacheLocation.isEmpty())
        return std::string();
    // Strictly inside: the cache location itself holds more than the map caches.
    const QString root = resolvedPath(cacheLocation);
    if (root.isEmpty() || QDir(root).isRoot() || !folder.startsWith(root + QLatin1Char('/')))
        return std::string();
    return QFile::encodeName(folder).toStdString();
}

bool FileSystemTileCache::deleteAllCachedMaps(const std::string& path)
{
    const std::string folder = cachedMapsFolderToDelete(path);
    if (folder.empty())
        return false;
    FileSystemUtils files;
    files.remove_directory(folder.c_str());
    return files.mkpath(folder, DIRECTORY_MODE) == 0;
}

std::string FileSystemTileCache::getDirectoryPath()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_directoryPath;
}

size_t FileSystemTileCache::getEntryCount()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_map->size();
}

} // namespace MapGenerator
