#include "mapview/TessalineMapRenderer.h"

#include "core/MapSettings.h"
#include "core/MapTypes.h"
#include "core/TessalineFileInterface.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "graphics/JpgFileReader.h"
#include "graphics/PngFileReader.h"
#include "graphics/SimpleImageScaler.h"
#include "graphics/SvgFileReader.h"
#include "mapreader/MapDatabase.h"
#include "mapview/FrameBuffer.h"
#include "mapview/SQLMapRenderer.h"
#include "renderer/DatabaseRenderer.h"
#include "renderer/DebugSettings.h"
#include "renderer/JobParameters.h"
#include "renderer/MapGeneratorJob.h"
#include "rendertheme/XmlRenderTheme.h"

#include <stdexcept>

using namespace MapGenerator;

namespace {

// The map source of every job: the facade has no disk cache whose folders it would name.
const char* const MAP_SOURCE = "tessaline";

// The fixed tile of getTestTile().
constexpr int64_t TEST_TILE_COLUMN = 29706;
constexpr int64_t TEST_TILE_ROW = 26457;
constexpr uint8_t TEST_TILE_ZOOM = 16;

constexpr int BILINEAR = 1;

} // namespace

TessalineMapRenderer::TessalineMapRenderer(
    int32_t tileSize, std::shared_ptr<FontProviderInterface> fontProvider)
{
    // Checked before anything process-wide changes: a scale factor of 0 or below would
    // reach every tile, cache and scale bar of the process.
    if (tileSize <= 0)
        throw std::invalid_argument("TessalineMapRenderer: the tile size must be at least 1 pixel");
    MapCore::MapSettings::setScaleFactor(static_cast<float>(tileSize) / MapCore::Tile::TILE_SIZE);
    setFontProvider(std::move(fontProvider));
    setPNGImageProvider(std::make_shared<PngFileReader>());
    setJPGImageProvider(std::make_shared<JpgFileReader>());
    setSVGImageProvider(std::make_shared<SvgFileReader>());
    setImageScaler(std::make_shared<SimpleImageScaler>(BILINEAR));
    m_debugSettings = std::make_shared<DebugSettings>(false, false, false);
}

TessalineMapRenderer::~TessalineMapRenderer() = default;

void TessalineMapRenderer::setPNGImageProvider(std::shared_ptr<ImageFormatInterface> provider)
{
    AGGBitmap::m_pngProcessor = std::move(provider);
}

void TessalineMapRenderer::setJPGImageProvider(std::shared_ptr<ImageFormatInterface> provider)
{
    AGGBitmap::m_jpgProcessor = std::move(provider);
}

void TessalineMapRenderer::setSVGImageProvider(std::shared_ptr<ImageFormatInterface> provider)
{
    AGGBitmap::m_svgProcessor = std::move(provider);
}

void TessalineMapRenderer::setImageScaler(std::shared_ptr<ImageScalerInterface> scaler)
{
    AGGBitmap::m_imageScaler = std::move(scaler);
}

void TessalineMapRenderer::setFontProvider(std::shared_ptr<FontProviderInterface> provider)
{
    AGGPaint::m_fontProvider = std::move(provider);
}

void TessalineMapRenderer::setDrawTileCoordinates(bool draw)
{
    MapCore::CoreMutexLocker locker(m_lock);
    m_debugSettings->drawTileCoordinates = draw;
}

void TessalineMapRenderer::setDrawTileFrame(bool draw)
{
    MapCore::CoreMutexLocker locker(m_lock);
    m_debugSettings->drawTileFrames = draw;
}

bool TessalineMapRenderer::changeMapFile(std::unique_ptr<TessalineFileInterface> file, int type)
{
    MapCore::CoreMutexLocker locker(m_lock);
    if (type == SQLITE_TILE_FILE) {
        // SQLite reads the file by its name; the file object is released on return. The
        // open map is replaced only once the new one has opened.
        auto tiles = std::make_shared<SQLMapRenderer>(MapJobProcessor::SQLITE_TILES);
        if (!file || !tiles->setDatabase(file->getFilename()))
            return false;
        if (m_mapDatabase) {
            m_mapDatabase->closeFile();
            m_mapDatabase.reset();
        }
        m_mapGenerator = std::move(tiles);
        return true;
    }
    if (type == VECTOR_MAP_FILE) {
        if (m_mapDatabase)
            m_mapDatabase->closeFile();
        m_mapDatabase = std::make_shared<MapReader::MapDatabase>();
        m_mapGenerator = std::make_shared<DatabaseRenderer>(m_mapDatabase);
        // The database owns the file from here on, and closes it when the header fails.
        const auto result = m_mapDatabase->openFile(file.release());
        return result && result->isSuccess();
    }
    // Refused: the open map stays, and the file object is released with the parameter.
    return false;
}

void TessalineMapRenderer::changeRenderTheme(
    const std::string& themePath, const std::string& relativePathPrefix, float textScale)
{
    MapCore::CoreMutexLocker locker(m_lock);
    m_jobParameters = std::make_shared<JobParameters>(
        std::make_shared<MapRenderTheme::XmlRenderTheme>(themePath, relativePathPrefix), textScale);
}

std::shared_ptr<AGGBitmap> TessalineMapRenderer::getTestTile()
{
    return renderTile(TEST_TILE_COLUMN, TEST_TILE_ROW, TEST_TILE_ZOOM, MapCore::Tile::TILE_SIZE);
}

std::shared_ptr<AGGBitmap> TessalineMapRenderer::getTestTile(int64_t column, int64_t row, uint8_t zoom)
{
    return renderTile(column, row, zoom, MapCore::MapSettings::getTileSizeScaledInt());
}

std::shared_ptr<AGGBitmap> TessalineMapRenderer::renderTile(
    int64_t column, int64_t row, uint8_t zoom, int size)
{
    MapCore::CoreMutexLocker locker(m_lock);
    auto job = std::make_shared<MapGeneratorJob>(
        std::make_shared<MapCore::Tile>(column, row, zoom), MAP_SOURCE, m_jobParameters, m_debugSettings, size);
    auto bitmap = std::make_shared<AGGBitmap>(size, size, 4);
    // A new bitmap's pixels are undefined: a tile that is not produced gets the picture
    // that the map view shows for it.
    const bool produced = m_mapGenerator && bitmap->getPixels() && m_mapGenerator->executeJob(job, bitmap);
    if (!produced)
        FrameBuffer::eraseColor(bitmap.get(), FrameBuffer::MAP_VIEW_BACKGROUND);
    return bitmap;
}
