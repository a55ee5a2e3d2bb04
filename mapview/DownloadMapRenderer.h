#pragma once

#include "graphics/AGGMutex.h"
#include "mapview/DownloadMapSource.h"
#include "renderer/MapJobProcessor.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace MapGenerator {

class DownloadMapRenderer;
class DownloadMapWorker;

// One download channel of an online map: it downloads one tile at a time for the renderer
// that owns it and reports the end of each download to it.
class DownloadMapRendererThread {
public:
    explicit DownloadMapRendererThread(DownloadMapRenderer* renderer)
        : m_renderer(renderer)
    {
    }
    virtual ~DownloadMapRendererThread() = default;
    DownloadMapRendererThread(const DownloadMapRendererThread&) = delete;
    DownloadMapRendererThread& operator=(const DownloadMapRendererThread&) = delete;

    // Starts downloading the job's tile from the URL; true when started.
    virtual bool startJobDownload(std::shared_ptr<MapGeneratorJob> job, const std::string& url) = 0;
    // Ends the channel's use for good: nothing it downloads is reported any more.
    virtual void stopThread() = 0;
    // Milliseconds after which a download during which nothing arrives fails; taken when
    // the next download starts.
    virtual void setTimeout(int milliseconds) = 0;
    virtual bool isDownloadSuccess() = 0;
    // The body of the last download; null (and size 0) once stopped.
    virtual unsigned char* getDataPtr() = 0;
    virtual int getDataSize() = 0;

    std::shared_ptr<MapGeneratorJob> getJob() const { return m_job; }

protected:
    DownloadMapRenderer* m_renderer;
    std::shared_ptr<MapGeneratorJob> m_job;
};

// The tile producer of online maps (map type ONLINE_TILES). It owns four download
// channels and turns a tile job into a URL from the source's template and a download on a
// free channel; executeJob returns once the download has started. Replies arrive in the
// GUI thread, where finishedDownload hands a successful body to the registered worker,
// which decodes, draws and caches the tile.
//
// The lock guards the channel sets and the worker. Lock order: this lock, then the
// worker's thread lock, then the frame buffer's or a cache's lock. After destroy() nothing
// is downloaded and no late reply reaches anything.
//
// No virtual destructor: held through pointers of its own type.
class DownloadMapRenderer final : public MapJobProcessor {
public:
    static constexpr int CHANNEL_COUNT = 4;

    // Creates the channels; call on the GUI thread, where their replies arrive.
    explicit DownloadMapRenderer(int mapType);
    ~DownloadMapRenderer();
    DownloadMapRenderer(const DownloadMapRenderer&) = delete;
    DownloadMapRenderer& operator=(const DownloadMapRenderer&) = delete;

    // Starts the job's download on a free channel; the bitmap is not used. False once
    // stopped or when no channel is free.
    bool executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap> bitmap) override;
    // The source's maximum zoom level, 22 while no source is set.
    uint8_t getZoomLevelMax() override;
    MapCore::GeoPoint getStartPoint() override { return MapCore::GeoPoint(51.4770578, -0.0005038); }
    uint8_t getStartZoomLevel() override { return 2; }
    // Stops every download and releases the channels.
    void destroy() override;

    // Called by a channel, on the GUI thread, when its download has ended.
    void finishedDownload(DownloadMapRendererThread* channel);
    // Whether a channel is free.
    bool isReadyForNewJob();
    // Whether no download is running.
    bool isIdle();
    // Whether a download of the tile is running: its reply is on the way, so asking the
    // server again would fetch the same tile twice.
    bool isDownloading(const MapCore::Tile& tile);
    // The worker that decodes finished tiles; null to unregister.
    void setWorker(DownloadMapWorker* worker);
    // How long each channel waits for more of a reply before it gives the download up and
    // comes free (QHttpDownloader::DEFAULT_TIMEOUT_MS unless set); call on the GUI thread.
    void setDownloadTimeout(int milliseconds);

    void setSource(std::shared_ptr<DownloadMapSource> source) { m_source = std::move(source); }
    std::shared_ptr<DownloadMapSource> getSource() const { return m_source; }

    // The template with the first "%z", "%x" and "%y" replaced by the tile's zoom level,
    // column and row; later occurrences stay as they are.
    static std::string tileUrl(const std::string& urlTemplate, const MapCore::Tile& tile);

    // The built-in sources, in a fixed order; the same shared objects on every call.
    static void getAvailableDownloadSources(std::vector<std::shared_ptr<DownloadMapSource>>& list);
    // A new source equal to the built-in "OpenStreetMap" one.
    static std::shared_ptr<DownloadMapSource> getDefaultOnlineMap();

private:
    AGGMutex m_lock;
    std::atomic<bool> m_stopping { false };
    DownloadMapWorker* m_worker = nullptr;
    std::set<DownloadMapRendererThread*> m_freeThreads;
    std::set<DownloadMapRendererThread*> m_busyThreads;
    std::vector<DownloadMapRendererThread*> m_allThreads;
    std::shared_ptr<DownloadMapSource> m_source;
};

} // namespace MapGenerator
