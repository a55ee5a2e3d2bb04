#pragma once

#include "graphics/AGGMutex.h"

#include <cstdint>
#include <memory>
#include <string>

class FontProviderInterface;
class ImageFormatInterface;
class ImageScalerInterface;
class TessalineFileInterface;

namespace MapReader {
class MapDatabase;
}

namespace MapGenerator {
class AGGBitmap;
class DebugSettings;
class JobParameters;
class MapJobProcessor;
} // namespace MapGenerator

// Renders single tiles of a vector map file or an SQLite tile file for a host program,
// without a map view: no threads, no caches, no frame buffer. Each tile is rendered on the
// caller's thread, under the facade's lock, into a bitmap of its own. The vector renderer draws
// with some paints that the whole process shares, so vector tiles are rendered by one
// facade at a time, and not while a map view renders.
//
// The facade configures the process: its constructor sets the map-engine scale factor and
// installs the image codecs, the image scaler and the font provider for every drawing in
// the process. These stay installed after the facade is gone; the static setters replace
// them and belong before any rendering starts.
//
// Usage: changeMapFile, then (for a vector map) changeRenderTheme, then getTestTile.
class TessalineMapRenderer {
public:
    enum MapFileType { VECTOR_MAP_FILE = 1, SQLITE_TILE_FILE = 2 };

    // The scale factor becomes tileSize / 256, so that tiles are tileSize pixels square; a
    // tileSize below 1 throws std::invalid_argument and changes nothing.
    // PNG, JPEG and SVG are decoded by the engine's own codecs, scaled bilinearly, and texts
    // take their fonts from fontProvider.
    TessalineMapRenderer(int32_t tileSize, std::shared_ptr<FontProviderInterface> fontProvider);
    ~TessalineMapRenderer();
    TessalineMapRenderer(const TessalineMapRenderer&) = delete;
    TessalineMapRenderer& operator=(const TessalineMapRenderer&) = delete;

    // Replace a process-wide plug-in; the one installed before is released once no one
    // holds it any more. Not locked: call them before tiles are rendered anywhere.
    static void setPNGImageProvider(std::shared_ptr<ImageFormatInterface> provider);
    static void setJPGImageProvider(std::shared_ptr<ImageFormatInterface> provider);
    static void setSVGImageProvider(std::shared_ptr<ImageFormatInterface> provider);
    static void setImageScaler(std::shared_ptr<ImageScalerInterface> scaler);
    static void setFontProvider(std::shared_ptr<FontProviderInterface> provider);

    // Debug drawing of the tiles rendered from now on (vector maps only).
    void setDrawTileCoordinates(bool draw);
    void setDrawTileFrame(bool draw);

    // Opens a map of a MapFileType; the facade takes the file over in every case and
    // releases it when it no longer needs it (an SQLite tile file is opened by its name).
    // False for another type, an SQLite file that cannot be opened for reading, or a vector
    // map file whose header is not valid. A refused type or a failed SQLite file leaves the
    // open map as it was; a failed vector map leaves no map open.
    bool changeMapFile(std::unique_ptr<TessalineFileInterface> file, int type);

    // The theme of vector tiles from now on: its file, the folder its relative image paths
    // start from, and the factor of its text sizes.
    void changeRenderTheme(
        const std::string& themePath, const std::string& relativePathPrefix, float textScale);

    // The tile at column 29706, row 26457 of zoom level 16 in a 256 × 256 bitmap, whatever
    // the tile size.
    std::shared_ptr<MapGenerator::AGGBitmap> getTestTile();
    // The tile in a bitmap of the scaled tile size. A tile that the map cannot yield (no map
    // opened, no theme for a vector map, a tile the SQLite file does not hold or cannot
    // decode) is filled with the map view's background colour and returned all the same.
    std::shared_ptr<MapGenerator::AGGBitmap> getTestTile(int64_t column, int64_t row, uint8_t zoom);

private:
    std::shared_ptr<MapGenerator::AGGBitmap> renderTile(int64_t column, int64_t row, uint8_t zoom, int size);

    MapGenerator::AGGMutex m_lock;
    std::shared_ptr<MapGenerator::MapJobProcessor> m_mapGenerator;
    std::shared_ptr<MapGenerator::DebugSettings> m_debugSettings;
    std::shared_ptr<MapGenerator::JobParameters> m_jobParameters;
    std::shared_ptr<MapReader::MapDatabase> m_mapDatabase;
};
