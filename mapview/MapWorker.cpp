/*
 * Supplies the thread steps of AbstractMapWorker for tile jobs from the view's job queue. hasWork
 * reports a non-empty queue. Each doWork call handles one polled job under the thread lock and
 * then asks the view to repaint.
 */
#include "mapview/MapWorker.h"

#include "core/MapSettings.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapView.h"
#include "mapview/TileCache.h"

namespace MapGenerator {

const char* const MapWorker::THREAD_NAME = "MapWorker";

MapWorker::MapWorker(MapView* mapView, QObject* parent)
    : AbstractMapWorker(mapView, parent)
{
}

MapWorker::~MapWorker()
{
    // Stops the thread before members such as the tile source are destroyed, so doWork never runs
    // on a partly destroyed worker.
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
    // A missing queue counts as no work.
    return m_jobQueue && !m_jobQueue->isEmpty();
}

void MapWorker::doWork()
{
    auto job = m_jobQueue->poll();
    // A null job, or one without a tile, is dropped without taking the lock.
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
        // An interrupted worker shows nothing but still reaches the unlock below.
        if (!isInterrupted())
            showTile(job, stored);
    } else {
        renderTile(job);
    }
    unlock(__FILE__, __LINE__);

    if (!isInterrupted())
        m_mapView->requestPaint();
}

void MapWorker::renderTile(const std::shared_ptr<MapGeneratorJob>& job)
{
    // Short-circuits: without a tile source or bitmap pixels, executeJob is not called and the
    // tile counts as failed.
    const bool ok
        = m_mapGenerator && m_tileBitmap->getPixels() && m_mapGenerator->executeJob(job, m_tileBitmap);
    // Once interrupted, the tile is neither shown, counted nor cached, even if it was produced.
    if (isInterrupted())
        return;
    if (!ok) {
        FrameBuffer::eraseColor(m_tileBitmap.get(), FrameBuffer::MAP_VIEW_BACKGROUND);
        m_mapView->countFailedTile();
    }
    showTile(job, m_tileBitmap, ok);
    if (ok && m_fileSystemTileCache)
        m_fileSystemTileCache->put(job, *m_tileBitmap);
}

} // namespace MapGenerator
