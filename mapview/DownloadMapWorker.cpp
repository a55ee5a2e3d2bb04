#include "mapview/DownloadMapWorker.h"

#include "mapview/DownloadMapRenderer.h"
#include "mapview/FileSystemTileCache.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapView.h"
#include "mapview/TileCache.h"

namespace MapGenerator {

const char* const DownloadMapWorker::THREAD_NAME = "DownloadMapWorker";

DownloadMapWorker::DownloadMapWorker(MapView* mapView, QObject* parent)
    : AbstractMapWorker(mapView, parent)
    , m_diskCache(std::dynamic_pointer_cast<FileSystemTileCache>(m_fileSystemTileCache))
{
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

std::shared_ptr<DownloadMapRenderer> DownloadMapWorker::currentRenderer()
{
    lock(__FILE__, __LINE__);
    auto renderer = m_renderer;
    unlock(__FILE__, __LINE__);
    return renderer;
}

bool DownloadMapWorker::canStartDownload()
{
    if (!m_jobQueue || m_jobQueue->isEmpty())
        return false;
    const auto renderer = currentRenderer();
    return !renderer || renderer->isReadyForNewJob();
}

bool DownloadMapWorker::hasWork()
{
    return canStartDownload() || hasPendingWrites();
}

bool DownloadMapWorker::hasPendingWrites()
{
    std::lock_guard<std::mutex> locker(m_pendingMutex);
    return !m_pendingWrites.empty();
}

bool DownloadMapWorker::isWriteBacklogFull()
{
    std::lock_guard<std::mutex> locker(m_pendingMutex);
    return m_pendingBytes >= MAX_PENDING_BYTES;
}

void DownloadMapWorker::doWork()
{
    // Starting a download takes a moment and keeps the picture coming, so it goes first,
    // unless the tiles waiting for the disk have piled up: then the disk catches up first
    // and the downloads wait, which bounds the memory they hold.
    const bool canStart = canStartDownload();
    if ((!canStart || isWriteBacklogFull()) && writeOnePendingTile())
        return;
    if (!canStart)
        return;
    lock(__FILE__, __LINE__);
    const auto source = m_mapGenerator;
    const auto renderer = m_renderer;
    unlock(__FILE__, __LINE__);
    auto job = m_jobQueue->poll();
    if (!job || !job->tile || !source)
        return;
    // A redraw queues every visible tile the memory cache lacks, also one whose download
    // runs, and two redraws may queue the same tile twice. Asked before the caches: only
    // this thread starts downloads, and a download that ends fills the memory cache before
    // its channel counts as free, so a tile is either still downloading or cached by now.
    if (renderer && renderer->isDownloading(*job->tile))
        return;
    // Another job object for the same tile, or a redraw that found it meanwhile.
    if (m_inMemoryTileCache && m_inMemoryTileCache->containsKey(job))
        return;
    if (drawFromDiskCache(job))
        return;
    source->executeJob(job, nullptr);
}

void DownloadMapWorker::afterRun()
{
    while (writeOnePendingTile()) { }
}

bool DownloadMapWorker::drawFromDiskCache(const std::shared_ptr<MapGeneratorJob>& job)
{
    if (!m_fileSystemTileCache || !m_fileSystemTileCache->containsKey(job))
        return false;
    // Read and decoded without the thread lock: the GUI thread takes it to show every
    // finished download and must not wait for the disk.
    const auto stored = m_fileSystemTileCache->get(job);
    // A file that no longer decodes has dropped its entry: the tile is downloaded anew.
    if (!stored)
        return false;
    lock(__FILE__, __LINE__);
    if (!isInterrupted())
        showTile(job, stored);
    unlock(__FILE__, __LINE__);
    if (!isInterrupted())
        m_mapView->requestPaint();
    return true;
}

bool DownloadMapWorker::writeOnePendingTile()
{
    PendingWrite write;
    {
        std::lock_guard<std::mutex> locker(m_pendingMutex);
        if (m_pendingWrites.empty())
            return false;
        write = std::move(m_pendingWrites.front());
        m_pendingWrites.pop_front();
        m_pendingBytes -= write.data.size();
    }
    // The image decoded when it came: its bytes go to the disk as they are, which takes a
    // fraction of decoding and encoding it again (a JPEG tile, as aerial sources send them,
    // some 20 ms).
    if (m_diskCache)
        m_diskCache->putEncoded(write.job, write.data.data(), write.data.size());
    return true;
}

void DownloadMapWorker::downloadedJob(
    const std::shared_ptr<MapGeneratorJob>& job, unsigned char* data, int length)
{
    if (!data || length <= 0 || !job || !job->tile)
        return;
    bool keep = false;
    lock(__FILE__, __LINE__);
    if (m_tileBitmap->getPixels() && AGGBitmap::getBitmapFromCompressedData(data, length, "", m_tileBitmap)) {
        if (const auto frameBuffer = m_mapView->getFrameBuffer()) {
            // The memory cache first: see AbstractMapWorker::showTile. The GUI thread asks the
            // view for its frame buffer.
            if (m_inMemoryTileCache)
                m_inMemoryTileCache->put(job, *m_tileBitmap);
            frameBuffer->drawBitmap(*job->tile, m_tileBitmap);
            m_mapView->requestPaint();
            // The disk cache writes only while the persistent-cache setting is on.
            keep = m_diskCache && m_diskCache->isPersistent();
        }
    }
    unlock(__FILE__, __LINE__);
    if (!keep)
        return;
    {
        std::lock_guard<std::mutex> locker(m_pendingMutex);
        m_pendingWrites.push_back({ job, std::vector<unsigned char>(data, data + length) });
        m_pendingBytes += static_cast<size_t>(length);
    }
    wake();
}

} // namespace MapGenerator
