#pragma once

#include "renderer/MapGeneratorJob.h"
#include "rendertheme/Bitmap.h"

#include <memory>

namespace MapGenerator {

// A store of finished tiles keyed by tile jobs: a job's tile, map source, theme, text
// scale and debug settings together name one entry. The map view keeps two: a small
// memory cache whose tiles are drawn at once and a disk cache that keeps more, also
// between runs. Every operation is safe to call from any thread.
//
// Owners hold a cache through a shared pointer made with the concrete type; the
// destructor is protected so that nobody deletes one through this interface.
class TileCache {
public:
    virtual bool containsKey(const std::shared_ptr<MapGeneratorJob>& job) = 0;
    // Releases what the cache holds ahead of its destructor.
    virtual void destroy() = 0;
    // The cached tile, or null. The bitmap belongs to the cache (a pooled or a decode
    // bitmap): a caller draws or copies it at once and lets go of it. The cache does not
    // write into a bitmap while a caller still holds it.
    virtual std::shared_ptr<MapRenderTheme::Bitmap> get(const std::shared_ptr<MapGeneratorJob>& job) = 0;
    // In tiles.
    virtual int getCapacity() = 0;
    // Whether the tiles survive the run.
    virtual bool isPersistent() = 0;
    // Stores a copy of the tile; the bitmap is not kept.
    virtual void put(const std::shared_ptr<MapGeneratorJob>& job, MapRenderTheme::Bitmap& bitmap) = 0;
    virtual void setCapacity(int capacity) = 0;
    virtual void setPersistent(bool persistent) = 0;
    // Drops every entry.
    virtual void clear() = 0;
    // A diagnostic walk over the entries; no observable effect.
    virtual void printJobQueue() { }

protected:
    ~TileCache() = default;
};

} // namespace MapGenerator
