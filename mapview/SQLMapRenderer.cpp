#include "mapview/SQLMapRenderer.h"

#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>

namespace MapGenerator {

namespace {

// The z column of map type SQLITE_TILES holds 17 − zoom.
constexpr int INVERTED_Z_BASE = 17;
// The least detailed level a tile file opens at.
constexpr int LOWEST_START_ZOOM = 2;
// Zoom levels read from a file are kept within what the view can show.
constexpr int HIGHEST_ZOOM = 22;
const char* const TILE_QUERY = "SELECT image FROM tiles WHERE x=? AND y=? AND z=?";
const char* const BLOCK_QUERY
    = "SELECT min(x), max(x), min(y), max(y) FROM tiles WHERE z=? AND x IS NOT NULL AND y IS NOT NULL";
constexpr int TILE_SIZE = 256;

uint8_t toZoomLevel(long long level)
{
    return static_cast<uint8_t>(std::clamp<long long>(level, 0, HIGHEST_ZOOM));
}

} // namespace

SQLMapRenderer::SQLMapRenderer(int type)
{
    mapType = type;
}

SQLMapRenderer::~SQLMapRenderer()
{
    closeDatabase();
}

int SQLMapRenderer::storedZ(int zoomLevel) const
{
    return mapType == SQLITE_TILES ? INVERTED_Z_BASE - zoomLevel : zoomLevel;
}

uint8_t SQLMapRenderer::zoomLevelOfStoredZ(long long storedZ) const
{
    if (mapType != SQLITE_TILES)
        return toZoomLevel(storedZ);
    // Clamped first: the subtraction would overflow for the extremes of the column.
    return toZoomLevel(
        INVERTED_Z_BASE - std::clamp<long long>(storedZ, INVERTED_Z_BASE - HIGHEST_ZOOM, INVERTED_Z_BASE));
}

bool SQLMapRenderer::setDatabase(const std::string& path)
{
    // A read-only connection never creates a file, but SQLite would still accept a folder
    // or a device; only an existing regular file is a tile file. Opened immutable, so that
    // not even a file in WAL journal mode gets companions beside it.
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!info.isFile() || !m_database.openImmutable(path.c_str()))
        return false;

    // SQLite reads lazily: a file that is no database, or holds no "tiles" table with the
    // columns a tile is read from, shows only when a statement fails.
    CppSQLite3Statement tileQuery = m_database.compileStatement(TILE_QUERY);
    const bool isTileFile = tileQuery.checkVM();
    tileQuery.finalize();
    CppSQLite3Query range = m_database.execQuery("SELECT max(z), min(z) FROM tiles");
    if (!isTileFile || range.failed()) {
        range.finalize();
        closeDatabase();
        return false;
    }
    if (range.eof()) {
        range.finalize();
    } else {
        const long long largestZ = range.getInt64Field(0, 0);
        const long long smallestZ = range.getInt64Field(1, 0);
        range.finalize();
        // In the inverted column the smallest z is the most detailed level.
        const bool inverted = mapType == SQLITE_TILES;
        const long long mostDetailedZ = inverted ? smallestZ : largestZ;
        m_maxZoomLevel = zoomLevelOfStoredZ(mostDetailedZ);
        m_startZoomLevel = zoomLevelOfStoredZ(inverted ? largestZ : smallestZ);
        // The finest tiles bound what the file shows most closely.
        MapCore::GeoPoint centre;
        if (centreOfTilesAt(mostDetailedZ, m_maxZoomLevel, centre))
            m_startPoint = centre;
    }
    m_startZoomLevel = std::max<uint8_t>(m_startZoomLevel, LOWEST_START_ZOOM);
    return true;
}

bool SQLMapRenderer::centreOfTilesAt(long long storedZ, uint8_t zoomLevel, MapCore::GeoPoint& centre)
{
    CppSQLite3Statement statement = m_database.compileStatement(BLOCK_QUERY);
    if (!statement.checkVM())
        return false;
    statement.bind(1, storedZ);
    bool found = false;
    {
        CppSQLite3Query block = statement.execQuery();
        if (!block.failed() && !block.eof() && !block.fieldIsNull(0) && !block.fieldIsNull(2)) {
            // Numbers beyond the level's tiles are taken as its outermost tiles.
            using MapCore::MercatorProjection;
            const long long lastTile = (1LL << zoomLevel) - 1;
            const auto tile = [&](int column) {
                return static_cast<double>(std::clamp(block.getInt64Field(column), 0LL, lastTile));
            };
            // From the west edge of the first tile to the east edge of the last, likewise
            // from north to south.
            const double x = (tile(0) + tile(1) + 1) / 2 * TILE_SIZE;
            const double y = (tile(2) + tile(3) + 1) / 2 * TILE_SIZE;
            centre = MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(y, zoomLevel, TILE_SIZE),
                MercatorProjection::pixelXToLongitude(x, zoomLevel, TILE_SIZE));
            found = true;
        }
    }
    statement.finalize();
    return found;
}

bool SQLMapRenderer::executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap> bitmap)
{
    if (!job || !job->tile || !bitmap)
        return false;
    CppSQLite3Statement statement = m_database.compileStatement(TILE_QUERY);
    if (!statement.checkVM())
        return false;
    statement.bind(1, static_cast<long long>(job->tile->tileX));
    statement.bind(2, static_cast<long long>(job->tile->tileY));
    statement.bind(3, storedZ(job->tile->zoomLevel));
    bool decoded = false;
    {
        CppSQLite3Query row = statement.execQuery();
        if (!row.failed() && !row.eof()) {
            int length = 0;
            const unsigned char* blob = row.getBlobField(0, length);
            // The decoder reads but does not write the bytes it is given.
            if (blob && length >= 1)
                decoded = AGGBitmap::getBitmapFromCompressedData(
                              const_cast<unsigned char*>(blob), length, "", bitmap)
                    != nullptr;
        }
    }
    statement.finalize();
    return decoded;
}

void SQLMapRenderer::destroy()
{
    closeDatabase();
}

bool SQLMapRenderer::closeDatabase()
{
    return m_database.close();
}

} // namespace MapGenerator
