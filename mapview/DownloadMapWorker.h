#pragma once

#include "graphics/AGGBitmap.h"
#include "mapview/AbstractMapWorker.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MapGenerator {

class DownloadMapRenderer;
class FileSystemTileCache;
class MapView;

// The tile worker of online maps. Its thread draws queued tiles that the disk cache holds
// and hands the others to free download channels (a job whose tile reached the memory
// cache meanwhile, or whose download runs, is dropped); it sleeps while all channels are
// busy; the renderer wakes it when a channel comes free. Finished downloads come to
// downloadedJob on the GUI thread, which decodes the tile into the worker's one tile
// bitmap, draws it into the frame buffer, keeps it in the memory cache if it was drawn and
// requests a repaint. A download that failed or does not decode changes nothing, so the
// next redraw asks for the tile again.
//
// The disk cache's copy is written by the worker's thread: encoding a tile for the disk
// takes several times as long as decoding and drawing it, and the GUI thread does not
// wait for it. downloadedJob leaves the downloaded bytes behind; the thread writes them
// whenever it has no download to start, and before it starts more once the bytes left
// behind reach their bound, so that browsing never leaves the disk behind for long. When
// the map is closed the thread writes what is left before it ends, while the GUI thread
// waits. Every tile is written as it came, PNG or JPEG, never decoded and encoded again:
// the disk cache reads a tile file by its own bytes.
class DownloadMapWorker : public AbstractMapWorker {
    Q_OBJECT

public:
    static const char* const THREAD_NAME;

    DownloadMapWorker(MapView* mapView, QObject* parent = nullptr);
    ~DownloadMapWorker() override;

    // Keeps the source and, when it is an online renderer, registers with it.
    void setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor) override;
    // One finished download; called by the renderer under its lock, on the GUI thread.
    void downloadedJob(const std::shared_ptr<MapGeneratorJob>& job, unsigned char* data, int length);

protected:
    void doWork() override;
    // Writes the tiles still waiting for the disk.
    void afterRun() override;
    std::string getThreadName() override { return THREAD_NAME; }
    QThread::Priority getThreadPriority() override { return QThread::LowPriority; }
    // A queued job and a free channel to start it on, or a tile to write to disk.
    bool hasWork() override;

private:
    // Tiles downloaded but not yet written to disk: the job and the downloaded bytes.
    struct PendingWrite {
        std::shared_ptr<MapGeneratorJob> job;
        std::vector<unsigned char> data;
    };
    // Downloaded bytes waiting for the disk beyond which writing comes before downloading:
    // hundreds of ordinary tiles, or two of the largest a reply may bring.
    static constexpr size_t MAX_PENDING_BYTES = 8 * 1024 * 1024;

    // The online renderer, taken under the thread lock (it may be handed over meanwhile).
    std::shared_ptr<DownloadMapRenderer> currentRenderer();
    bool canStartDownload();
    bool hasPendingWrites();
    bool isWriteBacklogFull();
    // Draws the job's tile from the disk cache and keeps it in the memory cache; false
    // when the disk cache does not hold it.
    bool drawFromDiskCache(const std::shared_ptr<MapGeneratorJob>& job);
    // Writes the oldest pending tile to the disk cache; false when none is pending.
    bool writeOnePendingTile();

    std::shared_ptr<MapJobProcessor> m_mapGenerator;
    // The same object as m_mapGenerator when that is an online renderer.
    std::shared_ptr<DownloadMapRenderer> m_renderer;
    // The view's disk cache, which takes the downloaded images as they came.
    std::shared_ptr<FileSystemTileCache> m_diskCache;
    std::mutex m_pendingMutex;
    std::deque<PendingWrite> m_pendingWrites;
    size_t m_pendingBytes = 0;
};

} // namespace MapGenerator
