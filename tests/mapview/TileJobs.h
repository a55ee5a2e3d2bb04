#pragma once

// Tile jobs and tile bitmaps for the cache tests: a job names its tile, theme file and
// text scale (and its map source, where a test needs another); a tile bitmap is filled with one 32-bit value, so that a test can tell which
// tile a cache handed back.

#include "graphics/AGGBitmap.h"
#include "renderer/MapGeneratorJob.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace TileJobs {

// A job of the map source with the given identity.
inline std::shared_ptr<MapGenerator::MapGeneratorJob> sourceJob(const std::string& mapSourceId, long long tileX,
    long long tileY, uint8_t zoom, const std::string& themePath = "/themes/a.xml", float textScale = 1.0f)
{
    return std::make_shared<MapGenerator::MapGeneratorJob>(std::make_shared<MapCore::Tile>(tileX, tileY, zoom),
        mapSourceId,
        std::make_shared<MapGenerator::JobParameters>(
            std::make_shared<MapRenderTheme::XmlRenderTheme>(themePath, ""), textScale),
        std::make_shared<MapGenerator::DebugSettings>(false, false, false));
}

inline std::shared_ptr<MapGenerator::MapGeneratorJob> job(long long tileX, long long tileY, uint8_t zoom,
    const std::string& themePath = "/themes/a.xml", float textScale = 1.0f)
{
    return sourceJob("map", tileX, tileY, zoom, themePath, textScale);
}

inline std::shared_ptr<MapGenerator::AGGBitmap> tileBitmap(int size, uint32_t value)
{
    auto bitmap = std::make_shared<MapGenerator::AGGBitmap>(size, size, 4);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bitmap->getPixels());
    for (size_t i = 0; i < size_t(size) * size_t(size); ++i)
        pixels[i] = value;
    return bitmap;
}

// The value every pixel holds, or 0 when they differ (or there are none).
inline uint32_t uniformValue(MapRenderTheme::Bitmap& bitmap)
{
    const size_t count = size_t(bitmap.getWidth()) * size_t(bitmap.getHeight());
    if (count == 0 || !bitmap.getPixels())
        return 0;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(bitmap.getPixels());
    for (size_t i = 1; i < count; ++i)
        if (pixels[i] != pixels[0])
            return 0;
    return pixels[0];
}

} // namespace TileJobs
