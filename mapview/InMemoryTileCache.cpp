#include "mapview/InMemoryTileCache.h"

#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "graphics/ImageLimits.h"

#include <algorithm>
#include <cstring>

namespace MapGenerator {

namespace {

const int TILE_BYTES_PER_PIXEL = 4;

std::shared_ptr<MapRenderTheme::Bitmap> newTileBitmap(int tileSize)
{
    return std::make_shared<AGGBitmap>(tileSize, tileSize, TILE_BYTES_PER_PIXEL);
}

} // namespace

InMemoryTileCache::InMemoryTileCache(int capacity)
    : m_tileSize(MapCore::MapSettings::getTileSizeScaledInt())
    , m_tileByteSize(imageByteSize(m_tileSize, m_tileSize, TILE_BYTES_PER_PIXEL))
    , m_capacity(std::max(capacity, 0))
{
    createBitmapPool(m_capacity + 1, m_bitmapPool);
    m_map = std::make_shared<JobMap>(m_capacity, &m_bitmapPool);
}

void InMemoryTileCache::createBitmapPool(int count, TileBitmapPool& pool)
{
    pool.clear();
    pool.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        pool.push_back(newTileBitmap(m_tileSize));
}

bool InMemoryTileCache::containsKey(const std::shared_ptr<MapGeneratorJob>& job)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return job && m_map->contains(job);
}

void InMemoryTileCache::destroy()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_map->clear();
    m_bitmapPool.clear();
}

std::shared_ptr<MapRenderTheme::Bitmap> InMemoryTileCache::get(const std::shared_ptr<MapGeneratorJob>& job)
{
    MapCore::CoreMutexLocker locker(m_mutex);
    if (!job)
        return nullptr;
    const std::shared_ptr<MapRenderTheme::Bitmap>* bitmap = m_map->find(job);
    return bitmap ? *bitmap : nullptr;
}

int InMemoryTileCache::getCapacity()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_capacity;
}

void InMemoryTileCache::put(const std::shared_ptr<MapGeneratorJob>& job, MapRenderTheme::Bitmap& bitmap)
{
    if (m_capacity == 0 || !job)
        return;
    MapCore::CoreMutexLocker locker(m_mutex);
    if (m_bitmapPool.empty())
        return;
    if (m_map->contains(job)) {
        // The stored tile stays; only its age may be renewed.
        m_map->put(job, m_bitmapPool.back());
        return;
    }
    if (bitmap.getWidth() != m_tileSize || bitmap.getHeight() != m_tileSize
        || bitmap.getBytesPerPixel() != TILE_BYTES_PER_PIXEL || !bitmap.getPixels())
        return;

    std::shared_ptr<MapRenderTheme::Bitmap> spare = m_bitmapPool.back();
    // A caller of get may still be drawing a bitmap that eviction returned to the pool:
    // its pixels stay untouched and a fresh bitmap takes its place in the pool. Only then
    // does a put allocate.
    if (spare.use_count() > 2) {
        spare = newTileBitmap(m_tileSize);
        if (!spare->getPixels())
            return;
    }
    if (!spare->getPixels() || spare->getPixels() == bitmap.getPixels())
        return;
    m_bitmapPool.pop_back();
    std::memcpy(spare->getPixels(), bitmap.getPixels(), m_tileByteSize);
    m_map->put(job, spare);
}

void InMemoryTileCache::clear()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    // The old index goes first, so that its bitmaps can be released before the new pool is
    // allocated.
    m_map = std::make_shared<JobMap>(m_capacity, &m_bitmapPool);
    createBitmapPool(m_capacity + 1, m_bitmapPool);
}

void InMemoryTileCache::printJobQueue()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    m_map->printMap();
}

size_t InMemoryTileCache::getEntryCount()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_map->size();
}

size_t InMemoryTileCache::getSpareBitmapCount()
{
    MapCore::CoreMutexLocker locker(m_mutex);
    return m_bitmapPool.size();
}

} // namespace MapGenerator
