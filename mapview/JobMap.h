#pragma once

#include "core/LruCacheTemplate.h"
#include "renderer/MapGeneratorJob.h"
#include "rendertheme/Bitmap.h"

#include <memory>
#include <vector>

namespace MapGenerator {

using TileBitmapPool = std::vector<std::shared_ptr<MapRenderTheme::Bitmap>>;

// The memory cache's index: job to pooled tile bitmap, at most its capacity entries. An
// evicted entry's bitmap goes back to the owning cache's pool. Not locked: the owning
// cache serialises every call.
class JobMap : public MapCore::LruCacheTemplate<std::shared_ptr<MapGeneratorJob>,
                   std::shared_ptr<MapRenderTheme::Bitmap>, MapGeneratorJob::s_MapGeneratorJobComparator> {
public:
    JobMap(int capacity, TileBitmapPool* bitmapPool);

    // Walks the entries; no observable effect.
    void printMap() const;

protected:
    bool removeEldestEntry() override;
    // Only the stored job object itself renews its entry: another job object for the same
    // entry leaves the age of the job put first.
    bool renewsAgeOf(const std::shared_ptr<MapGeneratorJob>& stored,
        const std::shared_ptr<MapGeneratorJob>& job) const override;

private:
    TileBitmapPool* m_bitmapPool;
};

} // namespace MapGenerator
