#pragma once

#include "core/MapTypes.h"
#include "renderer/MapGeneratorJob.h"

#include <cstdint>
#include <memory>

namespace MapGenerator {

class AGGBitmap;

// A tile producer: the vector tile renderer, the SQLite tile source or the online tile
// source. No virtual destructor: owners hold producers through shared pointers made from
// the concrete type; the protected destructor keeps a delete through this base from
// compiling.
class MapJobProcessor {
public:
    enum MapType { VECTOR_MAP = 1, SQLITE_TILES = 2, ONLINE_TILES = 3 };

    // Called on the tile worker with a reusable bitmap of the scaled tile size; true when
    // the bitmap now holds the job's tile.
    virtual bool executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap> bitmap) = 0;
    virtual uint8_t getZoomLevelMax() = 0;
    virtual MapCore::GeoPoint getStartPoint() = 0;
    virtual uint8_t getStartZoomLevel() = 0;
    // Releases what the producer holds; it is not used afterwards.
    virtual void destroy() = 0;

    // A MapType value, set by each producer's constructor.
    int mapType = 0;

protected:
    MapJobProcessor() = default;
    MapJobProcessor(const MapJobProcessor&) = default;
    MapJobProcessor& operator=(const MapJobProcessor&) = default;
    ~MapJobProcessor() = default;
};

} // namespace MapGenerator
