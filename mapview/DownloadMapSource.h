#pragma once

#include <cstdint>
#include <string>

namespace MapGenerator {

// One online tile source: a tile server named by a URL template in which "%z", "%x" and
// "%y" stand for the zoom level, the tile column and the tile row. The built-in sources,
// the user's own and those stored in a track database all use this class; the tile
// pipeline reads the template and the zoom range, the rest is shown and stored.
class DownloadMapSource {
public:
    DownloadMapSource(const std::string& name, const std::string& urlTemplate, int minZoom, int maxZoom,
        const std::string& userAgent, const std::string& imageFormat, const std::string& copyright,
        int download, int64_t recordId);

    // -1 for built-in and custom sources, else the row of a track database.
    int64_t recordId;
    std::string urlTemplate;
    std::string name;
    int minZoom;
    int maxZoom;
    std::string userAgent;
    // "png", "jpg" or "auto"; tiles are decoded by their own bytes whatever it says.
    std::string imageFormat;
    std::string copyright;
    // Stored and edited with the source; the tile pipeline does not read it.
    int download;
};

} // namespace MapGenerator
