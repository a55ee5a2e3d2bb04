#pragma once

// The start of every disk cache test: small tiles (cheap PNG work under the sanitizers),
// the image codecs the map widget installs, the persistent-cache setting on and a fresh
// tile cache directory in a temporary folder.

#include "core/MapSettings.h"
#include "mapview/FileSystemTileCache.h"
#include "tests/mapview/TileJobs.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

class DiskCacheFixture : public ::testing::Test {
protected:
    static constexpr float SCALE_FACTOR = 0.125f;
    static constexpr int TILE_SIZE = 32;

    void SetUp() override
    {
        RenderEnvironment::installPlugins(TestSupport::resourceDir());
        MapCore::MapSettings::setScaleFactor(SCALE_FACTOR);
        ASSERT_EQ(MapCore::MapSettings::getTileSizeScaledInt(), TILE_SIZE);
        ASSERT_FALSE(m_temp.path().empty());
        settings()->cacheDirectory = m_temp.path() + "/maps/";
        settings()->persistentMapCache = true;
    }
    void TearDown() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        settings()->cacheDirectory.clear();
        settings()->persistentMapCache = false;
    }

    static MapCore::MapSettings* settings() { return MapCore::MapSettings::getInstance(); }
    std::string cacheRoot() const { return m_temp.path() + "/maps/"; }
    std::string mapFolder(int32_t mapId) const { return cacheRoot() + std::to_string(mapId); }
    std::string tileFile(int32_t mapId, long long x, long long y, int zoom) const
    {
        return mapFolder(mapId) + "/" + std::to_string(x) + "_" + std::to_string(y) + "_"
            + std::to_string(zoom) + ".tile";
    }
    // A folder beside the tile cache directory, outside every map's folder.
    std::string outside(const std::string& name) const { return m_temp.path() + "/" + name; }

    static void putTile(MapGenerator::FileSystemTileCache& cache,
        const std::shared_ptr<MapGenerator::MapGeneratorJob>& job, uint32_t value)
    {
        cache.put(job, *TileJobs::tileBitmap(TILE_SIZE, value));
    }
    // The uniform pixel value of the job's cached tile; 0 when it is not found.
    static uint32_t valueOf(
        MapGenerator::FileSystemTileCache& cache, const std::shared_ptr<MapGenerator::MapGeneratorJob>& job)
    {
        auto bitmap = cache.get(job);
        return bitmap ? TileJobs::uniformValue(*bitmap) : 0;
    }

    static bool exists(const std::string& path)
    {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0;
    }

    // Opaque pixels survive the PNG round trip unchanged.
    static uint32_t opaque(uint32_t n) { return 0xFF000000u | n; }

private:
    TestSupport::TempDir m_temp;
};
