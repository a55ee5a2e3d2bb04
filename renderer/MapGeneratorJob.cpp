#include "renderer/MapGeneratorJob.h"

#include "core/EngineHash.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace MapGenerator {

MapGeneratorJob::MapGeneratorJob(std::shared_ptr<MapCore::Tile> tile, const std::string& mapSourceId,
    std::shared_ptr<JobParameters> jobParameters, std::shared_ptr<DebugSettings> debugSettings, int tileSize)
    : debugSettings(std::move(debugSettings))
    , jobParameters(std::move(jobParameters))
    , tile(std::move(tile))
    , mapSourceId(mapSourceId)
    , tileSize(tileSize)
{
    hashCode = calcHashCode(this->tile.get(), this->mapSourceId, this->jobParameters.get(),
        this->debugSettings.get(), this->tileSize);
}

int32_t MapGeneratorJob::calcHashCode(const MapCore::Tile* tile, const std::string& mapSourceId,
    const JobParameters* jobParameters, const DebugSettings* debugSettings, int tileSize)
{
    MapCore::EngineHash hash(1);
    hash.add(debugSettings ? debugSettings->hashCode : 0)
        .add(jobParameters ? jobParameters->hashCode : 0)
        .addText(mapSourceId)
        .add(tile ? tile->hashCode() : 0);
    if (tileSize != NO_TILE_SIZE)
        hash.add(tileSize);
    return hash.value();
}

std::string MapGeneratorJob::fileSourceId(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return path;
    // The fields after the path hold no "|", so the text says which path it is even when
    // the path holds one.
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "|%" PRId64 "|%" PRId64 ".%09ld", static_cast<int64_t>(info.st_size),
        static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<long>(info.st_mtim.tv_nsec));
    return path + stamp;
}

bool MapGeneratorJob::operator==(const MapGeneratorJob& other) const
{
    if (this == &other)
        return true;

    if (debugSettings || other.debugSettings) {
        if (!debugSettings || !other.debugSettings)
            return false;
        if (debugSettings != other.debugSettings
            && (debugSettings->drawTileCoordinates != other.debugSettings->drawTileCoordinates
                || debugSettings->drawTileFrames != other.debugSettings->drawTileFrames
                || debugSettings->highlightWaterTiles != other.debugSettings->highlightWaterTiles))
            return false;
    }

    if (jobParameters || other.jobParameters) {
        if (!jobParameters || !other.jobParameters)
            return false;
        if (!(*jobParameters == *other.jobParameters))
            return false;
    }

    if (mapSourceId != other.mapSourceId || tileSize != other.tileSize)
        return false;

    if (tile || other.tile) {
        if (!tile || !other.tile)
            return false;
        if (!(*tile == *other.tile))
            return false;
    }
    return true;
}

namespace {

// Three-way comparisons for the comparator below: negative, zero or positive.
template <class T> int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// An absent part sorts before a present one; two absent parts are alike.
int orderPresence(const void* a, const void* b)
{
    return order(a != nullptr, b != nullptr);
}

int orderTiles(const MapCore::Tile* a, const MapCore::Tile* b)
{
    if (!a || !b || a == b)
        return orderPresence(a, b);
    return order(std::tie(a->tileX, a->tileY, a->zoomLevel), std::tie(b->tileX, b->tileY, b->zoomLevel));
}

// The prefix takes part although theme equality ignores it: it decides where the symbols
// are read from, and so how the tile looks.
int orderThemes(const MapRenderTheme::XmlRenderTheme* a, const MapRenderTheme::XmlRenderTheme* b)
{
    if (!a || !b || a == b)
        return orderPresence(a, b);
    return order(std::tie(a->path, a->lastModified, a->relativePathPrefix),
        std::tie(b->path, b->lastModified, b->relativePathPrefix));
}

// Exact, unlike parameter equality: a tolerance is not transitive, and an order must be.
// Every NaN is alike and sorts after every number.
int orderTextScales(float a, float b)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return order(aNaN, bNaN);
    return order(a, b);
}

int orderParameters(const JobParameters* a, const JobParameters* b)
{
    if (!a || !b || a == b)
        return orderPresence(a, b);
    if (const int c = orderThemes(a->theme.get(), b->theme.get()))
        return c;
    return orderTextScales(a->textScale, b->textScale);
}

// By the hash code of the flags given at construction, which tells all eight flag sets
// apart and never changes: the flags may be rewritten in place, and a key whose order
// changed while it sits in a cache's map would break that map.
int orderDebugSettings(const DebugSettings* a, const DebugSettings* b)
{
    if (!a || !b || a == b)
        return orderPresence(a, b);
    return order(a->hashCode, b->hashCode);
}

} // namespace

bool MapGeneratorJob::s_MapGeneratorJobComparator::operator()(
    const std::shared_ptr<MapGeneratorJob>& a, const std::shared_ptr<MapGeneratorJob>& b) const
{
    if (a->hashCode != b->hashCode)
        return a->hashCode < b->hashCode;
    if (const int c = orderTiles(a->tile.get(), b->tile.get()))
        return c < 0;
    if (const int c = a->mapSourceId.compare(b->mapSourceId))
        return c < 0;
    if (const int c = orderParameters(a->jobParameters.get(), b->jobParameters.get()))
        return c < 0;
    if (a->tileSize != b->tileSize)
        return a->tileSize < b->tileSize;
    return orderDebugSettings(a->debugSettings.get(), b->debugSettings.get()) < 0;
}

} // namespace MapGenerator
