/*
 * Passes each tile job to one of a fixed set of download channels and tracks them in two sets
 * under m_lock. A channel moves from free to busy in executeJob and back again in
 * finishedDownload, which also hands a successful body to the registered worker and wakes it. The
 * URL comes from the source's template with the tile's numbers filled in. destroy stops every
 * channel, empties both sets and drops the worker, after which executeJob and finishedDownload
 * turn work down. The built-in sources are made once and shared by every caller.
 */
#include "mapview/DownloadMapRenderer.h"

#include "core/MapSettings.h"
#include "mapview/DownloadMapWorker.h"
#include "mapview/QtDownloadMapRendererThread.h"

#include <QThread>

#include <algorithm>
#include <mutex>

using MapCore::CoreMutexLocker;

namespace MapGenerator {

namespace {

const char* const OSM_COPYRIGHT = "(C) OpenStreetMap contributors";
const char* const MAPQUEST_COPYRIGHT = "Tiles Courtesy of MapQuest";

// Replaces only the first occurrence, and exactly two characters, since "%z", "%x" and "%y" are
// each two long; a template without the placeholder stays as it is.
void replaceFirst(std::string& text, const char* placeholder, const std::string& value)
{
    const size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, 2, value);
}

} // namespace

DownloadMapRenderer::DownloadMapRenderer(int type)
{
    mapType = type;
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        auto* channel = new QtDownloadMapRendererThread(this, nullptr);
        m_allThreads.push_back(channel);
        m_freeThreads.insert(channel);
    }
}

DownloadMapRenderer::~DownloadMapRenderer()
{
    destroy();
}

std::string DownloadMapRenderer::tileUrl(const std::string& urlTemplate, const MapCore::Tile& tile)
{
    std::string url = urlTemplate;
    // For example, zoom 5, column 17 and row 10 turn ".../%z/%x/%y.png" into ".../5/17/10.png".
    replaceFirst(url, "%z", std::to_string(static_cast<int>(tile.zoomLevel)));
    replaceFirst(url, "%x", std::to_string(tile.tileX));
    replaceFirst(url, "%y", std::to_string(tile.tileY));
    return url;
}

bool DownloadMapRenderer::executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap>)
{
    if (m_stopping || !job || !job->tile || !m_source)
        return false;
    // Built before the lock is taken, so no string work happens while other threads wait for it.
    const std::string url = tileUrl(m_source->urlTemplate, *job->tile);
    CoreMutexLocker locker(m_lock);
    // Checked again under the lock, because an earlier isReadyForNewJob answer may be out of date
    // by now.
    if (m_freeThreads.empty())
        return false;
    // Any free channel will do. It enters the busy set before its download starts, so
    // finishedDownload finds it there.
    DownloadMapRendererThread* channel = *m_freeThreads.begin();
    m_freeThreads.erase(m_freeThreads.begin());
    m_busyThreads.insert(channel);
    // Under the lock, so that the GUI thread sees the channel's job when the reply ends.
    return channel->startJobDownload(std::move(job), url);
}

uint8_t DownloadMapRenderer::getZoomLevelMax()
{
    // A source's maxZoom outside 0 to 22 is clamped: 25 gives 22, and -3 gives 0.
    if (!m_source)
        return 22;
    return static_cast<uint8_t>(std::clamp(m_source->maxZoom, 0, 22));
}

void DownloadMapRenderer::destroy()
{
    // Set before the lock is taken, so that executeJob and finishedDownload turn work down while
    // the channels are being stopped.
    m_stopping = true;
    std::vector<DownloadMapRendererThread*> channels;
    {
        CoreMutexLocker locker(m_lock);
        for (DownloadMapRendererThread* channel : m_allThreads)
            channel->stopThread();
        // The channels leave the renderer's lists inside the lock but are deleted outside it.
        channels.swap(m_allThreads);
        m_freeThreads.clear();
        m_busyThreads.clear();
        m_worker = nullptr;
    }
    // A stopped channel reports nothing, and its client goes with it, so no late reply
    // can reach this renderer once it is released.
    for (DownloadMapRendererThread* channel : channels) {
        auto* object = static_cast<QtDownloadMapRendererThread*>(channel);
        // A channel living on this thread is deleted at once; one belonging to another thread is
        // deleted later by that thread's event loop.
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    }
}

void DownloadMapRenderer::finishedDownload(DownloadMapRendererThread* channel)
{
    if (!channel || m_stopping)
        return;
    DownloadMapWorker* worker = nullptr;
    {
        CoreMutexLocker locker(m_lock);
        // A channel that is not busy, because it was already reported or never started, is
        // ignored, so no reply is handed over twice.
        if (m_busyThreads.erase(channel) == 0)
            return;
        // The worker is called under this lock, which matches the lock order (renderer, then
        // worker). A failed download frees the channel without reporting anything.
        if (channel->isDownloadSuccess() && m_worker)
            m_worker->downloadedJob(channel->getJob(), channel->getDataPtr(), channel->getDataSize());
        // The channel is freed only after the worker has drawn and cached the tile, which the
        // worker relies on when it asks isDownloading before checking its caches.
        m_freeThreads.insert(channel);
        worker = m_worker;
    }
    // A job may wait for this channel. The worker unregisters itself before it dies, on
    // this thread, so it is alive here.
    if (worker)
        worker->wake();
}

bool DownloadMapRenderer::isReadyForNewJob()
{
    CoreMutexLocker locker(m_lock);
    return !m_stopping && !m_freeThreads.empty();
}

bool DownloadMapRenderer::isIdle()
{
    CoreMutexLocker locker(m_lock);
    return m_busyThreads.empty();
}

bool DownloadMapRenderer::isDownloading(const MapCore::Tile& tile)
{
    CoreMutexLocker locker(m_lock);
    return std::any_of(
        m_busyThreads.begin(), m_busyThreads.end(), [&tile](DownloadMapRendererThread* channel) {
            // Only busy channels are asked, so a free channel whose last job is still set does not
            // count.
            const auto job = channel->getJob();
            return job && job->tile && *job->tile == tile;
        });
}

void DownloadMapRenderer::setWorker(DownloadMapWorker* worker)
{
    CoreMutexLocker locker(m_lock);
    m_worker = worker;
}

void DownloadMapRenderer::setDownloadTimeout(int milliseconds)
{
    CoreMutexLocker locker(m_lock);
    for (DownloadMapRendererThread* channel : m_allThreads)
        channel->setTimeout(milliseconds);
}

void DownloadMapRenderer::getAvailableDownloadSources(std::vector<std::shared_ptr<DownloadMapSource>>& list)
{
    // The sources are built once through call_once and handed out as shared pointers, so editing
    // one changes it for every caller.
    static std::vector<std::shared_ptr<DownloadMapSource>> sources;
    static std::once_flag filled;
    std::call_once(filled, [] {
        const char* agent = MapCore::MapSettings::DEFAULT_USER_AGENT;
        sources.push_back(std::make_shared<DownloadMapSource>("OpenStreetMap",
            "https://tile.openstreetmap.org/%z/%x/%y.png", 0, 22, agent, "png", OSM_COPYRIGHT, 0, -1));
        sources.push_back(std::make_shared<DownloadMapSource>("OpenCycleMap",
            "https://a.tile.opencyclemap.org/cycle/%z/%x/%y.png", 0, 22, agent, "png", OSM_COPYRIGHT, 0, -1));
        sources.push_back(std::make_shared<DownloadMapSource>("MapQuest-OSM",
            "https://otile1.mqcdn.com/tiles/1.0.0/map/%z/%x/%y.jpg", 0, 18, agent, "jpg", MAPQUEST_COPYRIGHT,
            1, -1));
        sources.push_back(std::make_shared<DownloadMapSource>("MapQuest Open Aerial",
            "https://otile1.mqcdn.com/tiles/1.0.0/sat/%z/%x/%y.jpg", 0, 18, agent, "jpg", MAPQUEST_COPYRIGHT,
            1, -1));
    });
    list = sources;
}

std::shared_ptr<DownloadMapSource> DownloadMapRenderer::getDefaultOnlineMap()
{
    std::vector<std::shared_ptr<DownloadMapSource>> sources;
    getAvailableDownloadSources(sources);
    // The list is never empty after the call above. The copy lets a caller edit its source without
    // touching the shared built-in one.
    return std::make_shared<DownloadMapSource>(*sources.front());
}

} // namespace MapGenerator
