/*
 * Reads and checks the fixed fields of the map header in their file order, storing each in the
 * file-info builder. readMagicByte fills the buffer with the first 24 bytes; readRemainingHeader
 * takes the size from those and refills the buffer with the rest of the header, from which every
 * later reader decodes. A field with an unaccepted value gives a failure naming it. The bounding
 * box and tag tables have no value check here: their readers always return SUCCESS, and an overrun
 * while decoding them stays marked in the buffer.
 */
#include "mapreader/RequiredFields.h"

#include "core/CoordinatesUtil.h"
#include "core/MapTypes.h"
#include "mapreader/MapFileInfo.h"
#include "mapreader/ReadBuffer.h"


namespace MapReader {

const char* const RequiredFields::BINARY_OSM_MAGIC_BYTE = "mapsforge binary OSM";
const char* const RequiredFields::MERCATOR = "Mercator";

namespace {

// The magic text is compared as exactly 20 bytes, with no length prefix.
const int MAGIC_BYTE_LENGTH = 20;

// The magic and the remaining-header-size field.
const int HEADER_START_LENGTH = MAGIC_BYTE_LENGTH + 4;

void readTagTable(ReadBuffer& buffer, std::vector<MapCore::Tag>& tags)
{
    // Read as unsigned 16 bits, so 0 to 65535 entries.
    const int count = buffer.readShort();
    // Cleared first, so a table is replaced and never appended to.
    tags.clear();
    // Each entry takes at least one byte: a count beyond the bytes left is cut short by
    // the overrun, which the header reader reports, instead of filling thousands of tags.
    for (int i = 0; i < count && !buffer.hasOverrun(); ++i)
        tags.emplace_back(buffer.readUTF8EncodedString());
}

} // namespace

std::shared_ptr<FileOpenResult> RequiredFields::readMagicByte(ReadBuffer& buffer)
{
    // Fails when fewer than 24 bytes can be read.
    if (!buffer.readFromFile(HEADER_START_LENGTH))
        return FileOpenResult::failure("reading magic byte has failed");
    if (buffer.readUTF8EncodedString(MAGIC_BYTE_LENGTH) != BINARY_OSM_MAGIC_BYTE)
        return FileOpenResult::failure("invalid magic byte");
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readRemainingHeader(ReadBuffer& buffer)
{
    // Counts the bytes after the 24-byte start; the bounds reject a size before any read, and
    // 1000000 also stays under the buffer's 2500000-byte limit.
    const int remainingHeaderSize = buffer.readInt();
    if (remainingHeaderSize < HEADER_SIZE_MIN || remainingHeaderSize > HEADER_SIZE_MAX)
        return FileOpenResult::failure("invalid remaining header size");
    // After this fill the buffer position is 0 at the start of the remaining header.
    if (!buffer.readFromFile(remainingHeaderSize))
        return FileOpenResult::failure("reading header data has failed");
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readFileVersion(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    const int fileVersion = buffer.readInt();
    // Only version 3 is accepted.
    if (fileVersion != SUPPORTED_FILE_VERSION)
        return FileOpenResult::failure("unsupported file version");
    builder.fileVersion = fileVersion;
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readFileSize(
    ReadBuffer& buffer, long long fileSize, MapFileInfoBuilder& builder)
{
    // Must equal the actual size passed in, so a file cut short or padded fails here.
    const long long headerFileSize = buffer.readLong();
    if (headerFileSize != fileSize)
        return FileOpenResult::failure("invalid file size");
    builder.fileSize = fileSize;
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readMapDate(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    const long long mapDate = buffer.readLong();
    // The bound is exclusive: a date equal to MAP_DATE_MIN fails.
    if (mapDate <= MAP_DATE_MIN)
        return FileOpenResult::failure("invalid map date");
    builder.mapDate = mapDate;
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readBoundingBox(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    const double factor = MapCore::CoordinatesUtil::CONVERSION_FACTOR;
    // Four 32-bit fixed-point values in file order: minimum latitude, minimum longitude, maximum
    // latitude, maximum longitude.
    const double minLatitude = buffer.readInt() / factor;
    const double minLongitude = buffer.readInt() / factor;
    const double maxLatitude = buffer.readInt() / factor;
    const double maxLongitude = buffer.readInt() / factor;
    builder.boundingBox = std::make_shared<MapCore::BoundingBox>();
    builder.boundingBox->init(minLatitude, minLongitude, maxLatitude, maxLongitude);
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readTilePixelSize(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    // Must equal the engine's tile size.
    const int tilePixelSize = buffer.readShort();
    if (tilePixelSize != MapCore::Tile::TILE_SIZE)
        return FileOpenResult::failure("unsupported tile pixel size");
    builder.tilePixelSize = tilePixelSize;
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readProjectionName(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    // A length-prefixed text; anything but "Mercator" fails.
    const std::string projectionName = buffer.readUTF8EncodedString();
    if (projectionName != MERCATOR)
        return FileOpenResult::failure("unsupported projection");
    builder.projectionName = projectionName;
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readPoiTags(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    readTagTable(buffer, builder.poiTags);
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> RequiredFields::readWayTags(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    readTagTable(buffer, builder.wayTags);
    return FileOpenResult::SUCCESS;
}

} // namespace MapReader
