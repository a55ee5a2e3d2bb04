#pragma once

// What the map widget installs at start-up before any tile renders, for the tile tests and
// the renderer benchmark: the font provider over the font folder, the toolkit's image
// codecs, the bilinear scaler and, for the sample theme's "jar:" sources, its images as the
// embedded resources. Free of the test framework so that the benchmark can use it.

#include "core/SimpleCFile.h"
#include "graphics/StandardPlugins.h"
#include "mapreader/MapDatabase.h"
#include "renderer/MapGeneratorJob.h"

#include <QFile>
#include <QResource>
#include <QString>

#include <memory>
#include <string>

namespace RenderEnvironment {

inline void installPlugins(const std::string& resourceDir)
{
    MapGenerator::installStandardPlugins(resourceDir + "/fonts/");
}

// Registers the resource file of the sample theme's images once per process; false when
// the build made none.
inline bool registerThemeResources(const std::string& rccPath)
{
    static bool registered = false;
    if (!registered && !rccPath.empty() && QFile::exists(QString::fromStdString(rccPath)))
        registered = QResource::registerResource(QString::fromStdString(rccPath));
    return registered;
}

// A map database over a file, or null when the file cannot be opened as a map.
inline std::shared_ptr<MapReader::MapDatabase> openMap(const std::string& path)
{
    auto file = new SimpleCFile();
    if (!file->openFile(path, "rb")) {
        delete file;
        return nullptr;
    }
    auto database = std::make_shared<MapReader::MapDatabase>();
    auto result = database->openFile(file);
    if (!result || !result->isSuccess())
        return nullptr;
    return database;
}

inline std::shared_ptr<MapGenerator::MapGeneratorJob> makeJob(
    const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& theme, long long tileX, long long tileY, uint8_t zoom,
    float textScale = 1.0f, bool debugMarks = false)
{
    return std::make_shared<MapGenerator::MapGeneratorJob>(
        std::make_shared<MapCore::Tile>(tileX, tileY, zoom), "map",
        std::make_shared<MapGenerator::JobParameters>(theme, textScale),
        std::make_shared<MapGenerator::DebugSettings>(debugMarks, debugMarks, false));
}

} // namespace RenderEnvironment
