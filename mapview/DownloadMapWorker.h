#pragma once

#include "graphics/AGGBitmap.h"
#include "mapview/AbstractMapWorker.h"

#include <memory>
#include <string>

namespace MapGenerator {

class DownloadMapRenderer;
class JobQueue;
class MapView;
class TileCache;

// The tile worker of online maps. Its thread hands queued jobs to free download channels
// (a job whose tile reached a cache meanwhile is dropped) and sleeps while all channels are
// busy; the renderer wakes it when a channel comes free. Finished downloads come to
// downloadedJob on the GUI thread, which decodes the tile into the worker's one tile
// bitmap, draws it into the frame buffer, keeps it in the memory cache if it was drawn,
// requests a repaint and stores it in the disk cache. A download that failed or does not
// decode changes nothing, so the next redraw asks for the tile again.
class DownloadMapWorker : public AbstractMapWorker {
    Q_OBJECT

public:
    static const char* const THREAD_NAME;

    // Takes the view's queue and caches as they are now: the view makes a new worker for
    // each map it opens.
    DownloadMapWorker(MapView* mapView, QObject* parent = nullptr);
    ~DownloadMapWorker() override;

    // Keeps the source and, when it is an online renderer, registers with it.
    void setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor) override;
    // One finished download; called by the renderer under its lock, on the GUI thread.
    void downloadedJob(const std::shared_ptr<MapGeneratorJob>& job, unsigned char* data, int length);

protected:
    void doWork() override;
    std::string getThreadName() override { return THREAD_NAME; }
    QThread::Priority getThreadPriority() override { return QThread::LowPriority; }
    // A queued job and a free channel to start it on.
    bool hasWork() override;

private:
    MapView* m_mapView;
    std::shared_ptr<MapJobProcessor> m_mapGenerator;
    // The same object as m_mapGenerator when that is an online renderer.
    std::shared_ptr<DownloadMapRenderer> m_renderer;
    std::shared_ptr<TileCache> m_fileSystemTileCache;
    std::shared_ptr<TileCache> m_inMemoryTileCache;
    std::shared_ptr<JobQueue> m_jobQueue;
    std::shared_ptr<AGGBitmap> m_tileBitmap;
};

} // namespace MapGenerator
