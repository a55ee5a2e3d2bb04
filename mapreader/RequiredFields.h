#pragma once

#include "mapreader/FileOpenResult.h"

#include <memory>

namespace MapReader {

class MapFileInfoBuilder;
class ReadBuffer;

// The fixed fields of the header, one reader each, in file order. Each stores its field in
// the builder and returns SUCCESS or the failure that names the field.
class RequiredFields {
public:
    static const char* const BINARY_OSM_MAGIC_BYTE;
    static const char* const MERCATOR;
    static constexpr int HEADER_SIZE_MIN = 70;
    static constexpr int HEADER_SIZE_MAX = 1000000;
    static constexpr int SUPPORTED_FILE_VERSION = 3;
    // 2008-01-01: no file of the format can be older.
    static constexpr long long MAP_DATE_MIN = 1199999999999LL;

    static std::shared_ptr<FileOpenResult> readMagicByte(ReadBuffer& buffer);
    static std::shared_ptr<FileOpenResult> readRemainingHeader(ReadBuffer& buffer);
    static std::shared_ptr<FileOpenResult> readFileVersion(ReadBuffer& buffer, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readFileSize(ReadBuffer& buffer, long long fileSize, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readMapDate(ReadBuffer& buffer, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readBoundingBox(ReadBuffer& buffer, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readTilePixelSize(ReadBuffer& buffer, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readProjectionName(ReadBuffer& buffer, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readPoiTags(ReadBuffer& buffer, MapFileInfoBuilder& builder);
    static std::shared_ptr<FileOpenResult> readWayTags(ReadBuffer& buffer, MapFileInfoBuilder& builder);
};

} // namespace MapReader
