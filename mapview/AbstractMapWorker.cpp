/*
 * Sets up the shared part of a tile worker and delivers finished tiles. The constructor copies the
 * view's cache, queue and frame buffer pointers once; showTile caches a tile before drawing it.
 */
#include "mapview/AbstractMapWorker.h"

#include "core/MapSettings.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapView.h"
#include "mapview/TileCache.h"
#include "renderer/MapGeneratorJob.h"

namespace MapGenerator {

AbstractMapWorker::AbstractMapWorker(MapView* mapView, QObject* parent)
    : PausableThread(parent)
    , m_mapView(mapView)
    , m_fileSystemTileCache(mapView->getDiskTileCache())
    , m_inMemoryTileCache(mapView->getMemoryTileCache())
    , m_jobQueue(mapView->getJobQueue())
    , m_frameBuffer(mapView->getFrameBuffer())
{
    // Sized to the scaled tile size and reused for each tile.
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    m_tileBitmap = std::make_shared<AGGBitmap>(tileSize, tileSize, 4);
}

void AbstractMapWorker::showTile(
    const std::shared_ptr<MapGeneratorJob>& job, const std::shared_ptr<MapRenderTheme::Bitmap>& tile, bool cache)
{
    // Each target is skipped when the view has none.
    if (cache && m_inMemoryTileCache)
        m_inMemoryTileCache->put(job, *tile);
    if (m_frameBuffer)
        m_frameBuffer->drawBitmap(*job->tile, tile);
}

} // namespace MapGenerator
