/*
 * Stores each argument unchanged in the field of the same name, without checking the zoom range or
 * the template.
 */
#include "mapview/DownloadMapSource.h"

namespace MapGenerator {

DownloadMapSource::DownloadMapSource(const std::string& name, const std::string& urlTemplate, int minZoom,
    int maxZoom, const std::string& userAgent, const std::string& imageFormat, const std::string& copyright,
    int download, int64_t recordId)
    : recordId(recordId)
    , urlTemplate(urlTemplate)
    , name(name)
    , minZoom(minZoom)
    , maxZoom(maxZoom)
    , userAgent(userAgent)
    , imageFormat(imageFormat)
    , copyright(copyright)
    , download(download)
{
}

} // namespace MapGenerator
