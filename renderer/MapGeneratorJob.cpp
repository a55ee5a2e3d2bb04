#include "renderer/MapGeneratorJob.h"

#include "core/EngineHash.h"

#include <tuple>

namespace MapGenerator {

MapGeneratorJob::MapGeneratorJob(std::shared_ptr<MapCore::Tile> tile, const std::string& mapSourceId,
    std::shared_ptr<JobParameters> jobParameters, std::shared_ptr<DebugSettings> debugSettings)
    : debugSettings(std::move(debugSettings))
    , jobParameters(std::move(jobParameters))
    , tile(std::move(tile))
    , mapSourceId(mapSourceId)
{
    hashCode = calcHashCode(
        this->tile.get(), this->mapSourceId, this->jobParameters.get(), this->debugSettings.get());
}

int32_t MapGeneratorJob::calcHashCode(const MapCore::Tile* tile, const std::string& mapSourceId,
    const JobParameters* jobParameters, const DebugSettings* debugSettings)
{
    return MapCore::EngineHash(1)
        .add(debugSettings ? debugSettings->hashCode : 0)
        .add(jobParameters ? jobParameters->hashCode : 0)
        .addText(mapSourceId)
        .add(tile ? tile->hashCode() : 0)
        .value();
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

    if (mapSourceId != other.mapSourceId)
        return false;

    if (tile || other.tile) {
        if (!tile || !other.tile)
            return false;
        if (!(*tile == *other.tile))
            return false;
    }
    return true;
}

bool MapGeneratorJob::s_MapGeneratorJobComparator::operator()(
    const std::shared_ptr<MapGeneratorJob>& a, const std::shared_ptr<MapGeneratorJob>& b) const
{
    if (a->hashCode != b->hashCode)
        return a->hashCode < b->hashCode;
    // A job without a tile sorts before every job with one.
    if (!a->tile || !b->tile)
        return !a->tile && b->tile;
    return std::make_tuple(a->tile->tileX, a->tile->tileY, a->tile->zoomLevel)
        < std::make_tuple(b->tile->tileX, b->tile->tileY, b->tile->zoomLevel);
}

} // namespace MapGenerator
