/*
 * Decodes the optional part of the map header. A flags byte says which of the start position,
 * start zoom level, language preference, comment and creator text follow, and they are read in
 * that fixed order from the shared buffer. readOptionalFields makes the object, hands it to the
 * file-info builder and then reads the fields, stopping at the first one that fails and returning
 * that failure.
 */
#include "mapreader/OptionalFields.h"

#include "core/CoordinatesUtil.h"
#include "mapreader/MapFileInfo.h"
#include "mapreader/ReadBuffer.h"

namespace MapReader {

// Each flag is one bit of the byte; for example 0x60 sets hasStartPosition and hasStartZoomLevel
// and clears the rest.
OptionalFields::OptionalFields(int flags)
    : isDebugFile(flags & HEADER_BITMASK_DEBUG)
    , hasStartPosition(flags & HEADER_BITMASK_START_POSITION)
    , hasStartZoomLevel(flags & HEADER_BITMASK_START_ZOOM_LEVEL)
    , hasLanguagePreference(flags & HEADER_BITMASK_LANGUAGE_PREFERENCE)
    , hasComment(flags & HEADER_BITMASK_COMMENT)
    , hasCreatedBy(flags & HEADER_BITMASK_CREATED_BY)
{
}

std::shared_ptr<FileOpenResult> OptionalFields::readOptionalFields(ReadBuffer& buffer, MapFileInfoBuilder& builder)
{
    auto fields = std::make_shared<OptionalFields>(buffer.readByte());
    // Stored before the fields are read, so the builder holds the object even when a later field
    // fails.
    builder.optionalFields = fields;
    return fields->readFields(buffer);
}

std::shared_ptr<FileOpenResult> OptionalFields::readMapStartPosition(ReadBuffer& buffer)
{
    if (hasStartPosition) {
        // The raw values are fixed-point integers, divided by the conversion factor into degrees.
        const double latitude = buffer.readInt() / MapCore::CoordinatesUtil::CONVERSION_FACTOR;
        const double longitude = buffer.readInt() / MapCore::CoordinatesUtil::CONVERSION_FACTOR;
        // GeoPoint turns an out-of-range coordinate into 0: never a failure.
        startPosition = MapCore::GeoPoint(latitude, longitude);
    }
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> OptionalFields::readMapStartZoomLevel(ReadBuffer& buffer)
{
    if (hasStartZoomLevel) {
        const int zoomLevel = buffer.readByte();
        // readByte gives 0 to 255, so 23 to 255 fail here; an overrun reads as 0 and passes.
        if (zoomLevel > START_ZOOM_LEVEL_MAX)
            return FileOpenResult::failure("invalid map start zoom level");
        startZoomLevel = static_cast<uint8_t>(zoomLevel);
    }
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> OptionalFields::readLanguagePreference(ReadBuffer& buffer)
{
    if (hasLanguagePreference) {
        const std::string language = buffer.readUTF8EncodedString();
        // Counted in bytes: exactly a two-byte text passes, while an empty one (absent length or
        // past the buffer's end) fails.
        if (language.size() != LANGUAGE_PREFERENCE_LENGTH)
            return FileOpenResult::failure("invalid language preference");
        languagePreference = language;
    }
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> OptionalFields::readFields(ReadBuffer& buffer)
{
    auto result = readMapStartPosition(buffer);
    if (!result->isSuccess())
        return result;
    result = readMapStartZoomLevel(buffer);
    if (!result->isSuccess())
        return result;
    result = readLanguagePreference(buffer);
    if (!result->isSuccess())
        return result;
    // Comment and creator have no check: an unreadable text leaves an empty string.
    if (hasComment)
        comment = buffer.readUTF8EncodedString();
    if (hasCreatedBy)
        createdBy = buffer.readUTF8EncodedString();
    return FileOpenResult::SUCCESS;
}

} // namespace MapReader
