#pragma once

#include "core/MercatorProjection.h"
#include "core/SimpleCFile.h"
#include "mapreader/MapDatabase.h"
#include "tests/mapreader/MapFileWriter.h"
#include "tests/mapreader/MemoryFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TestMaps {

// Opens bytes held in memory; the database owns the file afterwards.
inline std::shared_ptr<MapReader::FileOpenResult> open(MapReader::MapDatabase& database, const std::string& bytes)
{
    return database.openFile(new MemoryFile(bytes));
}

// Opens a map file on disk; the database owns the file afterwards.
inline std::shared_ptr<MapReader::FileOpenResult> openPath(MapReader::MapDatabase& database, const std::string& path)
{
    auto* file = new SimpleCFile();
    EXPECT_TRUE(file->openFile(path, "rb")) << path;
    return database.openFile(file);
}

// A map file described in a test, written and opened on the first query. By default one
// sub-file of base zoom 14 for zoom levels 12 to 16 over a grid of 10 x 10 blocks (base
// tiles 8201..8210 east, 8178..8187 south).
class WrittenMap {
public:
    WrittenMap()
    {
        file.poiTags = { "amenity=bench", "shop=bakery" };
        file.wayTags = { "highway=primary", "highway=secondary", "building=yes" };
        file.subFiles = { { 14, 12, 16, {}, false } };
    }

    MapFileWriter::Block& block(long long column, long long row, size_t subFile = 0)
    {
        const auto grid = MapFileWriter::blockGrid(file, file.subFiles[subFile]);
        return file.subFiles[subFile].blocks[row * grid.first + column];
    }

    // The base tile of block (column, row) of a sub-file.
    MapCore::Tile baseTile(long long column, long long row, size_t subFile = 0) const
    {
        const uint8_t zoom = static_cast<uint8_t>(file.subFiles[subFile].baseZoom);
        return MapCore::Tile(MapCore::MercatorProjection::longitudeToTileX(file.boundingBox[1] / 1e6, zoom) + column,
            MapCore::MercatorProjection::latitudeToTileY(file.boundingBox[2] / 1e6, zoom) + row, zoom);
    }

    // Where the offsets of block (column, row) count from: latitude, longitude.
    std::pair<double, double> corner(long long column, long long row, size_t subFile = 0) const
    {
        return MapFileWriter::blockCorner(file, file.subFiles[subFile], column, row);
    }

    std::shared_ptr<MapReader::MapReadResult> query(const MapCore::Tile& tile)
    {
        if (!database.hasOpenFile()) {
            auto result = open(database, MapFileWriter::write(file));
            EXPECT_EQ(result, MapReader::FileOpenResult::SUCCESS) << result->getErrorMessage();
        }
        return database.readMapData(tile);
    }

    MapFileWriter::MapFile file;
    MapReader::MapDatabase database;
};

// A way of one straight segment.
inline MapFileWriter::Way line(MapFileWriter::Offset from, MapFileWriter::Offset to)
{
    MapFileWriter::Way way;
    way.dataBlocks = { { { from, to } } };
    return way;
}

} // namespace TestMaps
