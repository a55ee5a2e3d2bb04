#pragma once

#include "core/MapTypes.h"
#include "renderer/DebugSettings.h"
#include "renderer/JobParameters.h"

#include <cstdint>
#include <memory>
#include <string>

namespace MapGenerator {

// One tile for a tile producer to render, with everything that decides how it looks.
// The hash code is computed at construction and keys both tile caches; it is a plain field
// because the disk cache restores stored values into the jobs it rebuilds from its index.
//
// The tile size is the side in pixels of the bitmap the tile is made at. It belongs to the
// job's identity for every map source, a raster one too: a tile made at one scale factor is
// never taken from a cache for another. The disk cache's index keeps nothing of a job but
// its tile and hash code, so the size enters the hash code; a job without a size (0, as one
// rebuilt from that index) has the hash code of the four other parts alone. The map view's
// jobs always carry their size, so no entry stored for a job without one is taken for them.
class MapGeneratorJob {
public:
    static constexpr int NO_TILE_SIZE = 0;

    MapGeneratorJob(std::shared_ptr<MapCore::Tile> tile, const std::string& mapSourceId,
        std::shared_ptr<JobParameters> jobParameters, std::shared_ptr<DebugSettings> debugSettings,
        int tileSize = NO_TILE_SIZE);

    static int32_t calcHashCode(const MapCore::Tile* tile, const std::string& mapSourceId,
        const JobParameters* jobParameters, const DebugSettings* debugSettings, int tileSize = NO_TILE_SIZE);

    // The map source identity of the file at the path as it is now: the path, then "|", the
    // size in bytes, "|" and the modification time as seconds "." nanoseconds. A file saved
    // over another at the same path so gives jobs, hash codes and cache entries of its own,
    // and no tile of the old file is taken for one of the new. The path alone when the file
    // cannot be examined (it will not open either).
    static std::string fileSourceId(const std::string& path);

    // Field-wise equality; the hash code and the priority are not compared.
    bool operator==(const MapGeneratorJob& other) const;
    bool operator!=(const MapGeneratorJob& other) const { return !(*this == other); }

    // The order of the tile caches: by hash code as a signed integer first (the order in
    // which the disk cache writes its index), then by the whole job: tile, map source, theme
    // identity and text scale, tile size, debug settings. Hash codes collide (the same tile
    // at the text scales 1.0 and 1.5 may share one), and two jobs that would draw different
    // tiles must never be one cache entry. An absent part (a size of 0 too) sorts first, so a
    // job rebuilt from nothing but a tile and a stored hash code comes first among the jobs of
    // that hash code and tile.
    struct s_MapGeneratorJobComparator {
        bool operator()(
            const std::shared_ptr<MapGeneratorJob>& a, const std::shared_ptr<MapGeneratorJob>& b) const;
    };

    std::shared_ptr<DebugSettings> debugSettings;
    std::shared_ptr<JobParameters> jobParameters;
    std::shared_ptr<MapCore::Tile> tile;
    int32_t hashCode;
    std::string mapSourceId;
    int tileSize;
    // Written by the job queue; smaller is rendered sooner.
    double priority = 0;
};

} // namespace MapGenerator
