#pragma once

#include "graphics/AGGMutex.h"
#include "mapview/JobMap.h"
#include "mapview/TileCache.h"

#include <cstddef>
#include <memory>

namespace MapGenerator {

// The memory tile cache: a fixed pool of tile bitmaps, allocated when the cache is made or
// cleared, into which every stored tile is copied. An evicted tile's bitmap returns to the
// pool, so storing a tile allocates nothing: entries plus spare bitmaps always make
// capacity + 1, and a full cache holds exactly one spare for the next put.
//
// The tile size is the map-engine settings' integer scaled tile size at construction;
// only bitmaps of that size with 4 bytes per pixel are stored. Every operation runs under
// the cache's own lock, which is never held while another lock is taken.
class InMemoryTileCache final : public TileCache {
public:
    // Kept for the settings' vocabulary; no operation uses it.
    static constexpr float LOAD_FACTOR = 0.6f;

    // A negative capacity counts as 0 (a cache that stores nothing).
    explicit InMemoryTileCache(int capacity);
    ~InMemoryTileCache() = default;
    InMemoryTileCache(const InMemoryTileCache&) = delete;
    InMemoryTileCache& operator=(const InMemoryTileCache&) = delete;

    bool containsKey(const std::shared_ptr<MapGeneratorJob>& job) override;
    // Empties the index and the pool; the cache stores nothing afterwards.
    void destroy() override;
    // The pooled bitmap of the job's tile, or null. Reading does not renew the entry. The
    // caller's copy stays intact: a put never writes into a bitmap that a caller still holds.
    std::shared_ptr<MapRenderTheme::Bitmap> get(const std::shared_ptr<MapGeneratorJob>& job) override;
    int getCapacity() override;
    // Always false.
    bool isPersistent() override { return false; }
    // Copies the tile into a spare pool bitmap and indexes it, evicting the entry put longest
    // ago once the cache is full. A present entry keeps its tile; a bitmap of another size is
    // not stored.
    void put(const std::shared_ptr<MapGeneratorJob>& job, MapRenderTheme::Bitmap& bitmap) override;
    // The capacity is fixed at construction: these do nothing.
    void setCapacity(int) override { }
    void setPersistent(bool) override { }
    // Drops every entry and makes a fresh pool of capacity + 1 bitmaps.
    void clear() override;
    void printJobQueue() override;

    // Releases the pool's bitmaps and fills it with count new tile bitmaps.
    void createBitmapPool(int count, TileBitmapPool& pool);

    // For diagnostics and tests: the number of entries and of spare pool bitmaps.
    size_t getEntryCount();
    size_t getSpareBitmapCount();

private:
    AGGMutex m_mutex;
    const int m_tileSize;
    const size_t m_tileByteSize;
    TileBitmapPool m_bitmapPool;
    const int m_capacity;
    std::shared_ptr<JobMap> m_map;
};

} // namespace MapGenerator
