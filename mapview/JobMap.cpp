/*
 * Indexes the memory cache's pooled tile bitmaps by job. On eviction the eldest entry's bitmap is
 * pushed back onto the owning cache's pool, which keeps entries plus spare bitmaps constant.
 */
#include "mapview/JobMap.h"

namespace MapGenerator {

JobMap::JobMap(int capacity, TileBitmapPool* bitmapPool)
    : LruCacheTemplate(capacity)
    , m_bitmapPool(bitmapPool)
{
}

void JobMap::printMap() const
{
    forEachEntry(
        [](const std::shared_ptr<MapGeneratorJob>&, const std::shared_ptr<MapRenderTheme::Bitmap>&) {});
}

bool JobMap::removeEldestEntry()
{
    if (static_cast<long long>(size()) <= static_cast<long long>(capacity()))
        return false;
    const std::shared_ptr<MapGeneratorJob>* eldest = eldestKey();
    if (!eldest)
        return false;
    // The bitmap is pushed before eraseEldest drops the entry's reference; with a null pool or a
    // null bitmap it is simply dropped.
    if (const std::shared_ptr<MapRenderTheme::Bitmap>* bitmap = find(*eldest)) {
        if (m_bitmapPool && *bitmap)
            m_bitmapPool->push_back(*bitmap);
    }
    eraseEldest();
    return true;
}

bool JobMap::renewsAgeOf(
    const std::shared_ptr<MapGeneratorJob>& stored, const std::shared_ptr<MapGeneratorJob>& job) const
{
    return stored == job;
}

} // namespace MapGenerator
