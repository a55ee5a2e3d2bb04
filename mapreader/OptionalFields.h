#pragma once

#include "core/MapTypes.h"
#include "mapreader/FileOpenResult.h"

#include <cstdint>
#include <memory>
#include <string>

namespace MapReader {

class MapFileInfoBuilder;
class ReadBuffer;

// The flags byte of the header and the optional fields it announces, in file order.
class OptionalFields {
public:
    static constexpr int HEADER_BITMASK_DEBUG = 0x80;
    static constexpr int HEADER_BITMASK_START_POSITION = 0x40;
    static constexpr int HEADER_BITMASK_START_ZOOM_LEVEL = 0x20;
    static constexpr int HEADER_BITMASK_LANGUAGE_PREFERENCE = 0x10;
    static constexpr int HEADER_BITMASK_COMMENT = 0x08;
    static constexpr int HEADER_BITMASK_CREATED_BY = 0x04;
    static constexpr int LANGUAGE_PREFERENCE_LENGTH = 2;
    static constexpr int START_ZOOM_LEVEL_MAX = 22;
    // Without its flag a file starts at zoom level 8.
    static constexpr uint8_t START_ZOOM_LEVEL_DEFAULT = 8;

    explicit OptionalFields(int flags);

    // Reads the flags and the fields they announce into a new object held by the builder.
    static std::shared_ptr<FileOpenResult> readOptionalFields(ReadBuffer& buffer, MapFileInfoBuilder& builder);

    std::shared_ptr<FileOpenResult> readMapStartPosition(ReadBuffer& buffer);
    std::shared_ptr<FileOpenResult> readMapStartZoomLevel(ReadBuffer& buffer);
    std::shared_ptr<FileOpenResult> readLanguagePreference(ReadBuffer& buffer);

    bool isDebugFile;
    bool hasStartPosition;
    bool hasStartZoomLevel;
    bool hasLanguagePreference;
    bool hasComment;
    bool hasCreatedBy;

    MapCore::GeoPoint startPosition;
    uint8_t startZoomLevel = START_ZOOM_LEVEL_DEFAULT;
    std::string languagePreference;
    std::string comment;
    std::string createdBy;

private:
    std::shared_ptr<FileOpenResult> readFields(ReadBuffer& buffer);
};

} // namespace MapReader
