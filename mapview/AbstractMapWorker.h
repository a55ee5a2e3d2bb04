#pragma once

#include "graphics/AGGBitmap.h"
#include "mapview/PausableThread.h"
#include "renderer/MapJobProcessor.h"

#include <memory>

namespace MapGenerator {

class FrameBuffer;
class JobQueue;
class MapGeneratorJob;
class MapView;
class TileCache;

// The base of the view's tile workers: a pausable thread that the view hands the tile
// source of the open map after creating both. It keeps what both workers take from the
// view when they are made (its queue, caches and frame buffer as they are then: the view
// makes new workers for each map it opens) and one reused tile bitmap.
class AbstractMapWorker : public PausableThread {
    Q_OBJECT

public:
    virtual void setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor) = 0;

protected:
    AbstractMapWorker(MapView* mapView, QObject* parent);

    // Keeps a finished tile in the memory cache and draws it into the frame buffer, in
    // this order: a redraw that clears the picture and asks again for every tile the
    // memory cache lacks may come at any moment, and once the tile is cached the job it
    // asks for is skipped. Cached first, the tile is either found by that redraw or drawn
    // after its clearing; drawn first, it could land in the picture just before the
    // clearing and be cached in time to have the new job skipped, missing for good. A tile
    // that could not be drawn (the zoom level changed) is cached all the same: the cache
    // is keyed by job. Without cache the tile is only drawn.
    void showTile(const std::shared_ptr<MapGeneratorJob>& job, const std::shared_ptr<MapRenderTheme::Bitmap>& tile,
        bool cache = true);

    MapView* m_mapView;
    std::shared_ptr<TileCache> m_fileSystemTileCache;
    std::shared_ptr<TileCache> m_inMemoryTileCache;
    std::shared_ptr<JobQueue> m_jobQueue;
    std::shared_ptr<FrameBuffer> m_frameBuffer;
    std::shared_ptr<AGGBitmap> m_tileBitmap;
};

} // namespace MapGenerator
