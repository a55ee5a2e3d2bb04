#pragma once

#include "core/CppSQLite3.h"
#include "renderer/MapJobProcessor.h"

#include <cstdint>
#include <string>

namespace MapGenerator {

// The tile producer of raster tile files in the OSMDroid SQLite layout (".sqlitedb"): the
// table "tiles" with the integer columns x, y, z and the PNG or JPEG bytes of one tile in
// the blob column image. x and y count tiles from the west and the north; z is the zoom
// level, stored as 17 − zoom for map type SQLITE_TILES.
//
// The file is opened read-only and immutable: a tile file is the user's, never changed,
// never created, and nothing is created beside it. Runs on the tile worker; setDatabase
// runs while the worker is paused.
class SQLMapRenderer final : public MapJobProcessor {
public:
    explicit SQLMapRenderer(int mapType);
    ~SQLMapRenderer();
    SQLMapRenderer(const SQLMapRenderer&) = delete;
    SQLMapRenderer& operator=(const SQLMapRenderer&) = delete;

    // Opens the file and takes the zoom range from the levels it stores: the start level
    // is the least detailed one (at least 2), the maximum the most detailed. The start
    // point is the centre of the block of tiles stored at the most detailed level. False,
    // with the file closed and the range and start point as they were, when the file does
    // not exist, cannot be opened for reading or holds no "tiles" table with the columns
    // x, y, z and image.
    bool setDatabase(const std::string& path);

    // Decodes the job's stored tile into the bitmap, scaled to its size; false when the
    // tile is not stored or does not decode.
    bool executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap> bitmap) override;
    uint8_t getZoomLevelMax() override { return m_maxZoomLevel; }
    // Where the view starts unless it remembers a position: the middle of the stored tiles,
    // or a fixed point for a file that stores none.
    MapCore::GeoPoint getStartPoint() override { return m_startPoint; }
    uint8_t getStartZoomLevel() override { return m_startZoomLevel; }
    // Closes the file; false when the connection refuses to close.
    void destroy() override;
    bool closeDatabase();

    // The z column's value for a zoom level, and back (within the levels a view shows).
    int storedZ(int zoomLevel) const;
    uint8_t zoomLevelOfStoredZ(long long storedZ) const;

private:
    // The centre of the tiles stored under the z column's value, which holds the tiles of
    // the zoom level given; false when none is stored there.
    bool centreOfTilesAt(long long storedZ, uint8_t zoomLevel, MapCore::GeoPoint& centre);

    CppSQLite3DB m_database;
    MapCore::GeoPoint m_startPoint{ 48.8, 16.2 };
    uint8_t m_startZoomLevel = 0;
    uint8_t m_maxZoomLevel = 8;
};

} // namespace MapGenerator
