#include "mapview/DownloadMapWorker.h"

#include "core/MapSettings.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapView.h"
#include "mapview/TileCache.h"

namespace MapGenerator {

const char* const DownloadMapWorker::THREAD_NAME = "DownloadMapWorker";

DownloadMapWorker::DownloadMapWorker(MapView* mapView, QObject* parent)
    : AbstractMapWorker(parent)
    , m_mapView(mapView)
    , m_fileSystemTileCache(mapView->getDiskTileCache())
    , m_inMemoryTileCache(mapView->getMemoryTileCache())
    , m_jobQueue(mapView->getJobQueue())
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    m_tileBitmap = std::make_shared<AGGBitmap>(tileSize, tileSize, 4);
}

DownloadMapWorker::~DownloadMapWorker()
{
    interruptAndWait();
    if (m_renderer)
        m_renderer->setWorker(nullptr);
}

void DownloadMapWorker::setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor)
{
    auto renderer = std::dynamic_pointer_cast<DownloadMapRenderer>(processor);
    lock(__FILE__, __LINE__);
    m_mapGenerator = std::move(processor);
    const auto previous = std::exchange(m_renderer, renderer);
    unlock(__FILE__, __LINE__);
    // Outside the thread lock: the renderer's lock comes first.
    if (previous && previous != renderer)
        previous->setWorker(nullptr);
    if (renderer)
        renderer->setWorker(this);
    wake();
}

bool DownloadMapWorker::hasWork()
{
    if (!m_jobQueue || m_jobQueue->isEmpty())
        return false;
    lock(__FILE__, __LINE__);
    const auto renderer = m_renderer;
    unlock(__FILE__, __LINE__);
    return !renderer || renderer->isReadyForNewJob();
}

void DownloadMapWorker::doWork()
{
    lock(__FILE__, __LINE__);
    const auto source = m_mapGenerator;
    const auto renderer = m_renderer;
    unlock(__FILE__, __LINE__);
    if (renderer && !renderer->isReadyForNewJob())
        return;
    auto job = m_jobQueue->poll();
    if (!job || !job->tile || !source)
        return;
    // Another job object for the same tile, or a redraw that found it on disk meanwhile.
    if ((m_inMemoryTileCache && m_inMemoryTileCache->containsKey(job))
        || (m_fileSystemTileCache && m_fileSystemTileCache->containsKey(job)))
        return;
    source->executeJob(job, nullptr);
}

void DownloadMapWorker::downloadedJob(const std::shared_ptr<MapGeneratorJob>& job, unsigned char* data, int length)
{
    if (!data || length <= 0 || !job || !job->tile)
        return;
    lock(__FILE__, __LINE__);
    if (m_tileBitmap->getPixels() && AGGBitmap::getBitmapFromCompressedData(data, length, "", m_tileBitmap)) {
        if (const auto frameBuffer = m_mapView->getFrameBuffer()) {
            if (frameBuffer->drawBitmap(*job->tile, m_tileBitmap) && m_inMemoryTileCache)
                m_inMemoryTileCache->put(job, *m_tileBitmap);
            m_mapView->requestPaint();
            if (m_fileSystemTileCache)
                m_fileSystemTileCache->put(job, *m_tileBitmap);
        }
    }
    unlock(__FILE__, __LINE__);
}

} // namespace MapGenerator
