#include "mapview/MapWorker.h"

#include "core/MapSettings.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapView.h"
#include "mapview/TileCache.h"

namespace MapGenerator {

const char* const MapWorker::THREAD_NAME = "MapWorker";

MapWorker::MapWorker(MapView* mapView, QObject* parent)
    : AbstractMapWorker(parent)
    , m_mapView(mapView)
    , m_fileSystemTileCache(mapView->getDiskTileCache())
    , m_inMemoryTileCache(mapView->getMemoryTileCache())
    , m_jobQueue(mapView->getJobQueue())
    , m_frameBuffer(mapView->getFrameBuffer())
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    m_tileBitmap = std::make_shared<AGGBitmap>(tileSize, tileSize, 4);
}

MapWorker::~MapWorker()
{
    interruptAndWait();
}

void MapWorker::setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor)
{
    lock(__FILE__, __LINE__);
    m_mapGenerator = std::move(processor);
    unlock(__FILE__, __LINE__);
}

bool MapWorker::hasWork()
{
    return m_jobQueue && !m_jobQueue->isEmpty();
}

void MapWorker::doWork()
{
    auto job = m_jobQueue->poll();
    if (!job || !job->tile)
        return;
    // Another job object for the same tile, or a redraw that found it meanwhile.
    if (m_inMemoryTileCache && m_inMemoryTileCache->containsKey(job))
        return;

    lock(__FILE__, __LINE__);
    std::shared_ptr<MapRenderTheme::Bitmap> stored;
    if (m_fileSystemTileCache && m_fileSystemTileCache->containsKey(job))
        stored = m_fileSystemTileCache->get(job);
    if (stored) {
        // A tile goes into the memory cache before it is drawn, never after: a redraw that
        // clears the picture and asks again for every tile the memory cache lacks may come
        // at any moment, and once the tile is cached the job it asks for is skipped. Cached
        // first, the tile is either found by that redraw or drawn after its clearing; drawn
        // first, it could be drawn into the picture just before the clearing and then
        // cached in time to have the new job skipped, and be missing for good.
        if (!isInterrupted()) {
            if (m_inMemoryTileCache)
                m_inMemoryTileCache->put(job, *stored);
            if (m_frameBuffer)
                m_frameBuffer->drawBitmap(*job->tile, stored);
        }
    } else {
        renderTile(job);
    }
    unlock(__FILE__, __LINE__);

    if (!isInterrupted())
        m_mapView->requestPaint();
}

void MapWorker::renderTile(const std::shared_ptr<MapGeneratorJob>& job)
{
    const bool ok
        = m_mapGenerator && m_tileBitmap->getPixels() && m_mapGenerator->executeJob(job, m_tileBitmap);
    if (isInterrupted())
        return;
    if (!ok) {
        FrameBuffer::eraseColor(m_tileBitmap.get(), FrameBuffer::MAP_VIEW_BACKGROUND);
        m_mapView->countFailedTile();
    }
    // The memory cache first: see doWork.
    if (ok && m_inMemoryTileCache)
        m_inMemoryTileCache->put(job, *m_tileBitmap);
    if (m_frameBuffer)
        m_frameBuffer->drawBitmap(*job->tile, m_tileBitmap);
    if (ok && m_fileSystemTileCache)
        m_fileSystemTileCache->put(job, *m_tileBitmap);
}

} // namespace MapGenerator
