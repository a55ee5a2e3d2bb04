#include "mapview/MapView.h"

#include "core/CoordinatesUtil.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "core/SimpleCFile.h"
#include "graphics/ImageLimits.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapWorker.h"
#include "mapview/FileSystemTileCache.h"
#include "mapview/FrameBuffer.h"
#include "mapview/InMemoryTileCache.h"
#include "mapview/JobQueue.h"
#include "mapview/LocationOverlay.h"
#include "mapview/MapMover.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/MapWorker.h"
#include "mapview/OverlayController.h"
#include "mapview/SQLMapRenderer.h"
#include "mapview/TileCache.h"
#include "mapview/TouchEventHandler.h"
#include "mapview/ZoomAnimator.h"
#include "renderer/DatabaseRenderer.h"
#include "rendertheme/RenderThemeHandler.h"
#include "rendertheme/XmlRenderTheme.h"

#include <algorithm>
#include <utility>

using MapCore::CoreMutexLocker;
using MapCore::MercatorProjection;

namespace MapGenerator {

namespace {

// How many of the best jobs of the last redraw a new redraw keeps: a fast pan leaves no
// backlog of tiles that are no longer wanted.
constexpr size_t JOBS_KEPT_PER_REDRAW = 20;

bool endsWithXml(const std::string& path)
{
    return path.size() >= 3 && path.compare(path.size() - 3, 3, "xml") == 0;
}

} // namespace

MapView::MapView(QObject*)
    : m_settings(MapCore::MapSettings::getInstance())
    , m_locationOverlay(std::make_shared<LocationOverlay>())
{
    m_overlays.push_back(m_locationOverlay);
}

MapView::~MapView()
{
    destroy();
}

int32_t MapView::computeMapIdentifier(const std::string& path)
{
    uint32_t hash = 0;
    for (char c : path)
        hash = hash * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return static_cast<int32_t>(hash);
}

bool MapView::switchMapGenerator(int type, int32_t id, QObject* parent, const std::string& path)
{
    std::shared_ptr<DownloadMapSource> source;
    return switchMapGenerator(type, id, parent, path, source);
}

bool MapView::switchMapGenerator(
    int type, int32_t id, QObject* parent, const std::string& path, std::shared_ptr<DownloadMapSource>& source)
{
    if (id < 0)
        id = computeMapIdentifier(path);
    const std::string sourceId = mapSourceIdFor(type, path);

    // The new file is opened before anything of the open map is touched, into objects no
    // thread of the open map knows: a file that cannot be opened leaves the open map, its
    // position and its picture as they were.
    std::shared_ptr<MapReader::MapDatabase> database;
    std::shared_ptr<MapJobProcessor> rasterSource;
    if (type == MapJobProcessor::VECTOR_MAP) {
        database = std::make_shared<MapReader::MapDatabase>();
        const auto result = openMapFile(*database, path);
        if (!result || !result->isSuccess()) {
            m_lastOpenResult = result;
            return false;
        }
    } else if (type == MapJobProcessor::SQLITE_TILES) {
        auto tiles = std::make_shared<SQLMapRenderer>(type);
        if (!tiles->setDatabase(path)) {
            m_lastOpenResult
                = MapReader::FileOpenResult::failure("cannot open the tile file for reading: " + path);
            return false;
        }
        rasterSource = std::move(tiles);
    }

    destroy();
    m_mapIdentifier = id;
    initialize(type, parent, std::move(database), std::move(rasterSource));
    onSizeChanged(getWidth(), getHeight());
    if (auto* online = dynamic_cast<DownloadMapRenderer*>(m_mapGenerator.get())) {
        if (!source)
            source = onlineSourceFor(path);
        online->setSource(source);
    } else {
        m_lastOpenResult = MapReader::FileOpenResult::SUCCESS;
    }
    m_mapPath = path;
    m_mapSourceId = sourceId;
    return setupNonFileMap();
}

std::string MapView::mapSourceIdFor(int type, const std::string& path)
{
    // A file's identity is taken before the file is opened: a file saved over it in between
    // has its tiles kept under the older identity, which the next opening no longer asks for,
    // and never the other way round.
    if (type == MapJobProcessor::VECTOR_MAP || type == MapJobProcessor::SQLITE_TILES)
        return MapGeneratorJob::fileSourceId(path);
    return path;
}

std::shared_ptr<MapReader::FileOpenResult> MapView::openMapFile(
    MapReader::MapDatabase& database, const std::string& path)
{
    auto file = std::make_unique<SimpleCFile>();
    if (!file->openFile(path, "rb"))
        return nullptr;
    return database.openFile(file.release());
}

std::shared_ptr<DownloadMapSource> MapView::onlineSourceFor(const std::string& urlTemplate)
{
    std::vector<std::shared_ptr<DownloadMapSource>> builtIn;
    DownloadMapRenderer::getAvailableDownloadSources(builtIn);
    for (const auto& candidate : builtIn)
        if (candidate->urlTemplate == urlTemplate)
            return candidate;
    // Described as the built-in OpenStreetMap source is.
    const auto standard = DownloadMapRenderer::getDefaultOnlineMap();
    return std::make_shared<DownloadMapSource>("Custom map", urlTemplate, 0, 22, standard->userAgent, "auto",
        standard->copyright, 0, -1);
}

bool MapView::setupNonFileMap()
{
    pauseClearAndProceed();
    moveToStartPosition();
    m_jobQueue->clear();
    m_frameBuffer->clear(true);
    redraw();
    return true;
}

void MapView::initialize(int type, QObject* parent)
{
    initialize(type, parent, nullptr, nullptr);
}

void MapView::initialize(int type, QObject* parent, std::shared_ptr<MapReader::MapDatabase> database,
    std::shared_ptr<MapJobProcessor> rasterSource)
{
    m_debugSettings = std::make_shared<DebugSettings>(false, false, false);
    m_fileSystemTileCache
        = std::make_shared<FileSystemTileCache>(m_settings->diskCacheCapacity, m_mapIdentifier);
    m_fileSystemTileCache->setPersistent(m_settings->persistentMapCache);
    m_frameBuffer = std::make_shared<FrameBuffer>(this);
    m_inMemoryTileCache = std::make_shared<InMemoryTileCache>(m_settings->memoryCacheCapacity);
    m_jobQueue = std::make_shared<JobQueue>(this);
    m_mapViewPosition = std::make_shared<MapViewPosition>(this);
    m_mapScaleBar = std::make_shared<MapScaleBar>(this);
    m_mapScaleBar->setImperial(!m_settings->useMetricUnits);
    m_mapScaleBar->setRedrawNeeded(true);
    m_zoomControls = std::make_shared<MapZoomControls>(this);
    m_projection = std::make_shared<MapViewProjection>(this);
    m_touchEventHandler = std::make_shared<TouchEventHandler>(this);
    m_failedTiles = 0;
    m_lastOpenResult.reset();

    // The tile source and worker of the map type: vector map files and SQLite tile files
    // share the tile worker, online servers have the download worker.
    if (type == MapJobProcessor::VECTOR_MAP) {
        m_mapDatabase = database ? std::move(database) : std::make_shared<MapReader::MapDatabase>();
        m_mapGenerator = std::make_shared<DatabaseRenderer>(m_mapDatabase);
    } else if (rasterSource) {
        m_mapGenerator = std::move(rasterSource);
    } else if (type == MapJobProcessor::SQLITE_TILES) {
        m_mapGenerator = std::make_shared<SQLMapRenderer>(type);
    } else {
        m_mapGenerator = std::make_shared<DownloadMapRenderer>(type);
    }
    if (type == MapJobProcessor::VECTOR_MAP || type == MapJobProcessor::SQLITE_TILES)
        m_mapWorker = std::make_unique<MapWorker>(this, parent);
    else
        m_mapWorker = std::make_unique<DownloadMapWorker>(this, parent);
    m_mapWorker->start(QThread::InheritPriority);
    m_mapWorker->setDatabaseRenderer(m_mapGenerator);
    m_mapMover = std::make_unique<MapMover>(this, parent);
    m_mapMover->start();
    m_zoomAnimator = std::make_unique<ZoomAnimator>(this);
    m_zoomAnimator->start();
    m_overlayController = std::make_unique<OverlayController>(this, parent);
    m_overlayController->start(QThread::InheritPriority);

    // A current theme that would give no whole theme (no file, XML with an error, or no
    // "rendertheme" root) leaves the map to the built-in style.
    const bool storedTheme = !m_settings->renderThemeFile.empty() && endsWithXml(m_settings->renderThemeFile)
        && setRenderTheme(m_settings->renderThemeFile, m_settings->renderThemeDirectory, false);
    if (!storedTheme)
        setRenderTheme(m_settings->defaultRenderThemeFile, m_settings->defaultRenderThemeDirectory, false);
}

void MapView::destroy()
{
    if (!m_frameBuffer)
        return;
    // The overlay thread stops first. Every thread is stopped before any is released: the
    // tile worker and the panning thread's redraws ask whether the zoom animation runs,
    // those redraws wake the tile worker and ask the overlay thread to redraw, and the
    // frame buffer passes the panning thread's moves on to the overlay thread.
    if (m_overlayController)
        m_overlayController->interruptAndWait();
    if (m_zoomAnimator)
        m_zoomAnimator->interruptAndWait();
    if (m_mapMover)
        m_mapMover->interruptAndWait();
    if (m_mapWorker)
        m_mapWorker->interruptAndWait();
    m_overlayController.reset();
    m_zoomAnimator.reset();
    m_mapMover.reset();
    m_mapWorker.reset();
    m_frameBuffer.reset();
    if (m_inMemoryTileCache) {
        m_inMemoryTileCache->destroy();
        m_inMemoryTileCache.reset();
    }
    if (m_fileSystemTileCache) {
        m_fileSystemTileCache->destroy();
        m_fileSystemTileCache.reset();
    }
    if (m_mapGenerator) {
        m_mapGenerator->destroy();
        m_mapGenerator.reset();
    }
    if (m_mapDatabase) {
        m_mapDatabase->closeFile();
        m_mapDatabase.reset();
    }
    m_mapPath.clear();
    m_mapSourceId.clear();
    m_zoomControls.reset();
}

void MapView::pauseClearAndProceed()
{
    PausableThread* const pauseOrder[] = { m_zoomAnimator.get(), m_mapWorker.get(), m_mapMover.get() };
    PausableThread* const awaitOrder[] = { m_zoomAnimator.get(), m_mapMover.get(), m_mapWorker.get() };
    for (PausableThread* thread : pauseOrder) {
        if (thread)
            thread->pause();
    }
    for (PausableThread* thread : awaitOrder) {
        if (thread)
            thread->awaitPausing();
    }
    if (m_mapMover)
        m_mapMover->stopMoving();
    if (m_jobQueue)
        m_jobQueue->clear();
    for (PausableThread* thread : pauseOrder) {
        if (thread)
            thread->proceed();
    }
}

void MapView::moveToStartPosition()
{
    // Without a redraw of its own: the caller clears the queue and the picture and then
    // redraws once, so no tile of the way there is ever queued.
    if (m_settings->startPosition) {
        m_mapViewPosition->setCenterInternal(m_settings->startPosition->geoPoint);
        m_mapViewPosition->setZoomLevelInternal(m_settings->startPosition->zoomLevel);
    } else if (m_mapGenerator) {
        m_mapViewPosition->setCenterInternal(m_mapGenerator->getStartPoint());
        m_mapViewPosition->setZoomLevelInternal(m_mapGenerator->getStartZoomLevel());
    }
    onPositionChanged();
}

std::shared_ptr<MapReader::FileOpenResult> MapView::setMapFile(const std::string& path)
{
    // An empty path never counts as the open map: no map is open while the path is empty.
    // A file saved over the open one since it was opened is opened anew.
    const std::string sourceId = mapSourceIdFor(MapJobProcessor::VECTOR_MAP, path);
    if (!path.empty() && path == m_mapPath && sourceId == m_mapSourceId)
        return MapReader::FileOpenResult::SUCCESS;
    if (!m_mapDatabase || !m_frameBuffer)
        return MapReader::FileOpenResult::failure("no vector map view to open the map file in");

    pauseClearAndProceed();
    m_mapDatabase->closeFile();

    const auto result = openMapFile(*m_mapDatabase, path);
    m_lastOpenResult = result;

    if (result && result->isSuccess()) {
        m_mapPath = path;
        m_mapSourceId = sourceId;
        moveToStartPosition();
        m_jobQueue->clear();
        m_frameBuffer->clear(true);
        redraw();
        return MapReader::FileOpenResult::SUCCESS;
    }
    m_mapPath.clear();
    m_mapSourceId.clear();
    m_jobQueue->clear();
    m_frameBuffer->clear(true);
    redraw();
    return result;
}

bool MapView::setRenderTheme(const std::string& themeFile, const std::string& themeDirectory, bool redraw)
{
    // The file is only checked here; the tile worker builds the theme from it.
    if (!MapRenderTheme::RenderThemeHandler::isWellFormedRenderTheme(themeFile))
        return false;
    const auto current = getJobParameters();
    const float textScale = current ? current->textScale : m_settings->defaultTextScale;
    auto theme = std::make_shared<MapRenderTheme::XmlRenderTheme>(themeFile, themeDirectory);
    {
        // Redraws on the panning and zoom animation threads read the parameters.
        CoreMutexLocker locker(m_lock);
        m_jobParameters = std::make_shared<JobParameters>(theme, textScale);
    }
    if (getLoadedMapType() == MapJobProcessor::VECTOR_MAP) {
        if (auto* renderer = dynamic_cast<DatabaseRenderer*>(m_mapGenerator.get()))
            renderer->themeReloadRequested = true;
    }

    if (redraw) {
        if (m_inMemoryTileCache)
            m_inMemoryTileCache->clear();
        if (getLoadedMapType() == MapJobProcessor::VECTOR_MAP && m_fileSystemTileCache)
            m_fileSystemTileCache->clear();
        if (m_jobQueue)
            m_jobQueue->clear();
        if (m_frameBuffer)
            m_frameBuffer->clear(true);
        this->redraw();
    }
    return true;
}

void MapView::redraw()
{
    const int width = getWidth();
    const int height = getHeight();
    if (width < 1 || height < 1 || isZoomAnimatorRunning() || !m_sized || m_paused || !m_frameBuffer)
        return;

    m_jobQueue->removeLeastPriorityJobs(JOBS_KEPT_PER_REDRAW);
    const auto position = m_mapViewPosition->getMapPosition();
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // Read once: every job of one redraw is made with the same theme and size.
    const auto jobParameters = getJobParameters();

    if (!m_mapPath.empty()) {
        long long left;
        long long top;
        FrameBuffer::getViewOrigin(*position, width, height, left, top);
        const uint8_t zoom = position->zoomLevel;
        const long long firstColumn
            = MercatorProjection::pixelXToTileX(static_cast<double>(left), zoom, tileSize);
        const long long lastColumn
            = MercatorProjection::pixelXToTileX(static_cast<double>(left + width), zoom, tileSize);
        const long long firstRow
            = MercatorProjection::pixelYToTileY(static_cast<double>(top), zoom, tileSize);
        const long long lastRow
            = MercatorProjection::pixelYToTileY(static_cast<double>(top + height), zoom, tileSize);

        for (long long row = firstRow; row <= lastRow; ++row) {
            for (long long column = firstColumn; column <= lastColumn; ++column) {
                const auto job = makeTileJob(MapCore::Tile(column, row, zoom), jobParameters, tileSize);
                // Tiles on disk are read and decoded by the worker: the disk cache's lock
                // is held while it writes a tile, and the caller must not wait for that.
                std::shared_ptr<MapRenderTheme::Bitmap> bitmap;
                if (m_inMemoryTileCache->containsKey(job) && (bitmap = m_inMemoryTileCache->get(job)))
                    m_frameBuffer->drawBitmap(*job->tile, bitmap);
                else
                    m_jobQueue->addJob(job);
            }
        }
        m_jobQueue->requestSchedule();
        if (m_mapWorker)
            m_mapWorker->wake();
    }
    if (m_overlayController)
        m_overlayController->requestRedraw();
    if (m_mapScaleBar && m_mapScaleBar->isShown())
        m_mapScaleBar->redrawScaleBar();
    requestPaint();
}

void MapView::clearAndRedrawMapView()
{
    if (m_jobQueue)
        m_jobQueue->clear();
    if (m_frameBuffer)
        m_frameBuffer->clear(true);
    redraw();
}

void MapView::onSizeChanged(int width, int height)
{
    if (!m_frameBuffer || !m_overlayController || width < 1 || height < 1)
        return;
    {
        CoreMutexLocker locker(m_lock);
        m_frameBuffer->destroy(true);
        m_frameBuffer->onSizeChanged();
        m_overlayController->requestResize();
    }
    // A size too large for a picture leaves nothing to draw into: such a view does not
    // redraw (and queues no tiles) until a usable size comes.
    m_sized = m_frameBuffer->hasPicture();
    redraw();
}

uint8_t MapView::getZoomLevelMax()
{
    const uint8_t controls = m_zoomControls ? m_zoomControls->getZoomLevelMax() : 22;
    if (!m_mapGenerator)
        return controls;
    return std::min(controls, m_mapGenerator->getZoomLevelMax());
}

bool MapView::isZoomAnimatorRunning()
{
    return m_zoomAnimator && m_zoomAnimator->isAnimationRunning();
}

std::shared_ptr<JobParameters> MapView::getJobParameters()
{
    CoreMutexLocker locker(m_lock);
    return m_jobParameters;
}

std::shared_ptr<MapGeneratorJob> MapView::createTileJob(const MapCore::Tile& tile)
{
    return makeTileJob(tile, getJobParameters(), MapCore::MapSettings::getTileSizeScaledInt());
}

std::shared_ptr<MapGeneratorJob> MapView::makeTileJob(
    const MapCore::Tile& tile, std::shared_ptr<JobParameters> jobParameters, int tileSize) const
{
    return std::make_shared<MapGeneratorJob>(
        std::make_shared<MapCore::Tile>(tile), m_mapSourceId, std::move(jobParameters), m_debugSettings, tileSize);
}

int MapView::getLoadedMapType()
{
    return m_mapGenerator ? m_mapGenerator->mapType : 0;
}

void MapView::onPause()
{
    m_paused = true;
    if (m_mapWorker)
        m_mapWorker->pause();
    if (m_mapMover)
        m_mapMover->pause();
    if (m_zoomAnimator)
        m_zoomAnimator->pause();
    if (m_overlayController)
        m_overlayController->pause();
}

void MapView::onResume()
{
    if (m_mapWorker)
        m_mapWorker->proceed();
    if (m_mapMover)
        m_mapMover->proceed();
    if (m_zoomAnimator)
        m_zoomAnimator->proceed();
    if (m_overlayController)
        m_overlayController->proceed();
    m_paused = false;
}

std::shared_ptr<MapRenderTheme::Bitmap> MapView::getMapAsImage()
{
    if (!m_frameBuffer)
        return nullptr;
    std::shared_ptr<AGGBitmap> copy;
    {
        CoreMutexLocker locker(m_frameBuffer->getLock());
        const auto front = m_frameBuffer->getFrontBitmap();
        if (front) {
            copy = std::make_shared<AGGBitmap>(front->getWidth(), front->getHeight(), 4);
            if (!copy->getPixels())
                return nullptr;
            std::copy_n(front->getPixels(), imageByteSize(front->getWidth(), front->getHeight(), 4),
                copy->getPixels());
        }
    }
    // The overlay picture as drawn, without the transform that follows a pan.
    if (copy && m_overlayController && m_mapViewPosition && m_mapViewPosition->getMapPosition()->zoomLevel > 3)
        m_overlayController->blendPictureOnto(*copy);
    if (copy && m_mapScaleBar)
        blendScaleBar(*copy);
    return copy;
}

void MapView::blendScaleBar(AGGBitmap& picture)
{
    CoreMutexLocker locker(m_mapScaleBar->getLock());
    const auto bar = m_mapScaleBar->getBitmap();
    if (!m_mapScaleBar->isShown() || !bar || !bar->getPixels())
        return;
    // Where the map widget shows it.
    const MapScaleBar::Corner corner = MapScaleBar::cornerInView(
        picture.getHeight(), bar->getHeight(), MapCore::MapSettings::getScaleFactor());
    Agg2D canvas;
    canvas.attach(picture.getPixels(), static_cast<unsigned>(picture.getWidth()),
        static_cast<unsigned>(picture.getHeight()), picture.getWidth() * 4);
    canvas.clipBox(0, 0, picture.getWidth(), picture.getHeight());
    Agg2D::Image image(
        bar->getPixels(), static_cast<unsigned>(bar->getWidth()), static_cast<unsigned>(bar->getHeight()),
        bar->getWidth() * 4);
    canvas.blendImage(image, corner.x, corner.y, 255);
}

bool MapView::saveMapToImage(const std::string& path)
{
    const auto image = getMapAsImage();
    if (!image)
        return false;
    // The codecs write beside the path and replace what is there only with a whole image:
    // a failed save (a full disk) leaves the old file, or none, and nothing else.
    return AGGBitmap::saveBitmapToFile(path, image.get(), "", 100);
}

std::shared_ptr<OverlayItem> MapView::getOverlayItemUnderPixelPosition(float x, float y)
{
    CoreMutexLocker locker(m_lock);
    // The overlay list changes under the overlay thread's lock; without a thread nothing
    // else changes it.
    if (m_overlayController)
        m_overlayController->m_mutex.lock(nullptr, 0);
    std::shared_ptr<OverlayItem> item;
    for (const std::shared_ptr<Overlay>& overlay : m_overlays) {
        if (overlay && (item = overlay->isUnderPixelPosition(x, y)))
            break;
    }
    if (m_overlayController)
        m_overlayController->m_mutex.unlock(nullptr, 0);
    return item;
}

void MapView::setLocationOverlayPosition(double latitude, double longitude, float accuracy, float bearing, bool follow)
{
    if (!m_locationOverlay || !m_overlayController)
        return;
    m_locationOverlay->setLocation(latitude, longitude, accuracy, bearing);
    const MapCore::GeoPoint location(latitude, longitude);
    const MapCore::GeoPoint centre = m_mapViewPosition->getMapPosition()->geoPoint;
    // Within 5 m of the view centre the picture is left as it is.
    if (MapCore::CoordinatesUtil::getHaversineDistanceKM(
            location.latitude, location.longitude, centre.latitude, centre.longitude)
        <= 0.005)
        return;
    m_overlayController->requestRedraw();
    if (follow) {
        m_mapViewPosition->setCenter(location);
        m_overlayController->requestRedraw();
        requestPaint();
    }
}

void MapView::handleSettingsChanged()
{
    if (m_fileSystemTileCache)
        m_fileSystemTileCache->setPersistent(m_settings->persistentMapCache);
    if (m_mapScaleBar) {
        m_mapScaleBar->setImperial(!m_settings->useMetricUnits);
        m_mapScaleBar->setRedrawNeeded(true);
        m_mapScaleBar->redrawScaleBar();
    }
    requestPaint();
}

bool MapView::isIdle()
{
    if (!m_jobQueue || !m_mapWorker)
        return true;
    if (!m_jobQueue->isEmpty() || !m_mapWorker->isAsleep())
        return false;
    // Asked last: a worker that took the last job and went to sleep has started its
    // download by then, and the download ends only on this thread.
    auto* online = dynamic_cast<DownloadMapRenderer*>(m_mapGenerator.get());
    return !online || online->isIdle();
}

} // namespace MapGenerator
