/*
 * Copies the collected header fields into a new MapFileInfo, filling defaults where the header
 * gave no bounding box or no optional fields.
 */
#include "mapreader/MapFileInfo.h"

#include "mapreader/OptionalFields.h"

namespace MapReader {

std::shared_ptr<MapFileInfo> MapFileInfoBuilder::build() const
{
    auto info = std::make_shared<MapFileInfo>();
    // A new box, so the information does not share the builder's box; a missing box becomes a
    // default BoundingBox.
    info->boundingBox = std::make_shared<MapCore::BoundingBox>(boundingBox ? *boundingBox : MapCore::BoundingBox());
    info->fileSize = fileSize;
    info->fileVersion = fileVersion;
    info->mapDate = mapDate;
    info->numberOfSubFiles = numberOfSubFiles;
    info->poiTags = poiTags;
    info->projectionName = projectionName;
    info->tilePixelSize = tilePixelSize;
    info->wayTags = wayTags;
    if (optionalFields) {
        info->comment = optionalFields->comment;
        info->createdBy = optionalFields->createdBy;
        info->debugFile = optionalFields->isDebugFile;
        info->languagePreference = optionalFields->languagePreference;
        info->startPosition = optionalFields->startPosition;
        info->hasStartPosition = optionalFields->hasStartPosition;
        info->startZoomLevel = optionalFields->startZoomLevel;
    } else {
        // Without optional fields, only the start zoom level gets a default; the other optional
        // fields keep their empty or false initial values.
        info->startZoomLevel = OptionalFields::START_ZOOM_LEVEL_DEFAULT;
    }
    return info;
}

} // namespace MapReader
