#pragma once

#include "graphics/AGGBitmap.h"
#include "graphics/AGGMutex.h"
#include "mapview/JobFileMap.h"
#include "mapview/TileCache.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace MapGenerator {

// The disk tile cache of one map: its tiles as image files named
// "<column>_<row>_<zoom>.tile" in a folder of their own, <tile cache directory><map
// identifier>, and the index of which job's tile lies in which file. Between runs the index
// lives in "cache.ser" in that folder: little-endian, no header, the entry count (signed
// 32-bit) and then, by ascending signed hash code, per entry the tile column and row (signed
// 64-bit), the zoom level (8-bit), the job's hash code (signed 32-bit), the path length
// (signed 32-bit) and the path's bytes. A tile file holds a PNG of the tile, or the image of
// a tile as a server sent it (PNG or JPEG); it is read by its own bytes.
//
// Nothing read from "cache.ser" is trusted: an entry is taken only when its path is the
// file its own tile would be written to in this folder, and a short, negative or
// oversized count or length ends the read with the entries read so far. One file never
// serves two entries (the same tile under two themes or text scales): writing a tile's
// file drops any other entry that names it. A symbolic link in the folder is never
// followed: files are written anew and put in place of whatever lay there, and a link is
// never read as a tile or an index.
//
// A capacity of 0 switches the cache off: it stores nothing and finds nothing. Tiles are
// written only while the map-engine setting for a persistent cache is on. Every operation
// runs under the cache's own lock, file work included, and the lock is never held while
// another lock is taken.
class FileSystemTileCache final : public TileCache {
public:
    static const char* const IMAGE_FILE_NAME_EXTENSION;
    static const char* const SERIALIZATION_FILE_NAME;
    // The longest path an index entry may hold, in bytes.
    static constexpr int32_t MAX_PATH_LENGTH = 2048;
    // Consecutive failed tile writes after which the cache switches itself off.
    static constexpr int MAX_FAILED_WRITES = 10;

    // Makes the map's folder and reads its index. A negative capacity, or a folder that
    // cannot be made, gives a cache that is off.
    FileSystemTileCache(int capacity, int32_t mapId);
    ~FileSystemTileCache() = default;
    FileSystemTileCache(const FileSystemTileCache&) = delete;
    FileSystemTileCache& operator=(const FileSystemTileCache&) = delete;

    bool containsKey(const std::shared_ptr<MapGeneratorJob>& job) override;
    // A persistent cache writes "cache.ser" and keeps its files; any other cache, or one
    // whose index cannot be written, deletes its files and its folder. A cache that is off
    // leaves the disk as it is.
    void destroy() override;
    // The job's tile decoded from its file, or null. A file that no longer decodes drops
    // its entry. The bitmap is the cache's decode bitmap, reused by the next get unless the
    // caller still holds it.
    std::shared_ptr<MapRenderTheme::Bitmap> get(const std::shared_ptr<MapGeneratorJob>& job) override;
    int getCapacity() override;
    bool isPersistent() override;
    // Writes the tile as PNG and indexes it, evicting (and deleting) the tile put longest
    // ago once the cache is full.
    void put(const std::shared_ptr<MapGeneratorJob>& job, MapRenderTheme::Bitmap& bitmap) override;
    // The same for a tile that is an image file already (a server's tile as it came, PNG or
    // JPEG, which decodes): its bytes are written as they are, without decoding and encoding
    // it again.
    void putEncoded(const std::shared_ptr<MapGeneratorJob>& job, const unsigned char* image, size_t size);
    // Rebuilds the index with the new capacity in ascending hash order, so that the
    // entries with the lowest hash codes are evicted. 0 switches the cache off and keeps
    // the index.
    void setCapacity(int capacity) override;
    void setPersistent(bool persistent) override;
    // Deletes every indexed file and empties the index.
    void clear() override;

    // The capacity a request gives: 0 for a request of 0 or less, otherwise the request
    // once the map's folder exists (it is made, and the folder path renewed), else 0.
    int checkCapacity(int capacity);
    // Makes <tile cache directory><map identifier> with its parents; the path, or an empty
    // text when it cannot be made or no tile cache directory is set.
    std::string createCacheDirectory();
    // The index stored in the folder, or null when "cache.ser" does not open. Entries
    // beyond the capacity evict (and delete the files of) those read first.
    std::shared_ptr<JobFileMap> deserializeMap(const std::string& directory, int capacity);
    // Writes the index to "cache.ser" in the folder; false when any of it fails.
    bool serializeMap(const std::string& directory, const std::shared_ptr<JobFileMap>& map);

    // Deletes the folder tree at the path (the tile cache directory, holding every map's
    // cache) and makes it again, empty. Refuses, leaving everything as it was, an empty
    // path, "/", the home folder and any folder that is not inside the application's cache
    // location; false then and when the folder cannot be made again. Takes no lock.
    static bool deleteAllCachedMaps(const std::string& path);
    // The folder that deleteAllCachedMaps would delete for the path, links resolved, or an
    // empty text when it refuses the path.
    static std::string cachedMapsFolderToDelete(const std::string& path);

    // The path of a tile's file in a map's folder.
    static std::string tileFilePath(const std::string& directory, const MapCore::Tile& tile);

    // For diagnostics and tests.
    std::string getDirectoryPath();
    size_t getEntryCount();

private:
    // The key under which the job's tile is indexed: the job itself or, for an entry read
    // from "cache.ser" (which knows only the tile and the hash code), the job as rebuilt
    // from there. Null when the tile is not indexed.
    std::shared_ptr<MapGeneratorJob> indexedKey(const std::shared_ptr<MapGeneratorJob>& job) const;
    // Drops every entry other than the job's own that names the tile file at path.
    void dropOtherEntriesOfFile(const std::shared_ptr<MapGeneratorJob>& job, const std::string& path);
    void createDecodeBitmap();
    // Writes the job's tile file through the writer, which fills the new file's descriptor,
    // and indexes it; counts a failure towards switching the cache off.
    void writeTile(const std::shared_ptr<MapGeneratorJob>& job, const std::function<bool(int fd)>& write);

    AGGMutex m_mutex;
    std::shared_ptr<AGGBitmap> m_decodeBitmap;
    // Set while a caller holds the decode bitmap handed out by get.
    std::shared_ptr<std::atomic<bool>> m_decodeBitmapLent;
    std::string m_directoryPath;
    const int32_t m_mapId;
    int m_capacity;
    std::shared_ptr<JobFileMap> m_map;
    bool m_persistent;
    int m_failedWrites;
};

} // namespace MapGenerator
