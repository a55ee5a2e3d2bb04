/*
 * Validates a map file header field by field and builds its MapFileInfo and zoom-level table. The
 * magic byte and remaining-header reads run first, then the field readers run in file order,
 * sharing one ReadBuffer and one MapFileInfoBuilder. After each step the buffer is checked for
 * overrun. The sub-file table is read last, because it needs the debug flag from the optional
 * fields. The file information is stored only when every step succeeds.
 */
#include "mapreader/MapFileHeader.h"

#include "mapreader/OptionalFields.h"
#include "mapreader/ReadBuffer.h"
#include "mapreader/RequiredFields.h"

namespace MapReader {

namespace {

// A header whose fields run past the size it declares is malformed; its fields were read
// as zeros past that point, so whatever check failed on them is not the real cause.
std::shared_ptr<FileOpenResult> checked(const ReadBuffer& buffer, const std::shared_ptr<FileOpenResult>& result)
{
    // This replaces even a successful result, because fields read past the end are zeros.
    if (buffer.hasOverrun())
        return FileOpenResult::failure("reading header data has failed");
    return result;
}

} // namespace

std::shared_ptr<FileOpenResult> MapFileHeader::readHeader(ReadBuffer& buffer, long long fileSize)
{
    // Stops at the first failure, so the message names the first bad field.
    auto result = RequiredFields::readMagicByte(buffer);
    if (!result->isSuccess())
        return result;
    result = RequiredFields::readRemainingHeader(buffer);
    if (!result->isSuccess())
        return result;

    MapFileInfoBuilder builder;
    using Step = std::shared_ptr<FileOpenResult> (*)(ReadBuffer&, long long, MapFileInfoBuilder&);
    // Each reader continues where the one before stopped, so reordering these steps would misread
    // the header. Captureless lambdas convert to plain function pointers, and only readFileSize
    // uses the file size.
    const Step steps[] = {
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readFileVersion(b, i); },
        [](ReadBuffer& b, long long size, MapFileInfoBuilder& i) { return RequiredFields::readFileSize(b, size, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readMapDate(b, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readBoundingBox(b, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readTilePixelSize(b, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readProjectionName(b, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return OptionalFields::readOptionalFields(b, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readPoiTags(b, i); },
        [](ReadBuffer& b, long long, MapFileInfoBuilder& i) { return RequiredFields::readWayTags(b, i); },
    };
    for (Step step : steps) {
        result = checked(buffer, step(buffer, fileSize, builder));
        if (!result->isSuccess())
            return result;
    }
    result = checked(buffer, readSubFileParameters(buffer, fileSize, builder));
    if (!result->isSuccess())
        return result;

    // Set only here, so any failure leaves getMapFileInfo null, and readMapData then returns null.
    m_mapFileInfo = builder.build();
    return FileOpenResult::SUCCESS;
}

std::shared_ptr<FileOpenResult> MapFileHeader::readSubFileParameters(
    ReadBuffer& buffer, long long fileSize, MapFileInfoBuilder& builder)
{
    // The table must have at least one sub-file.
    const int numberOfSubFiles = buffer.readByte();
    if (numberOfSubFiles < 1)
        return FileOpenResult::failure("invalid number of sub-files");
    builder.numberOfSubFiles = static_cast<uint8_t>(numberOfSubFiles);

    // Read earlier by the optional-fields step; without optional fields, the file is not treated
    // as a debug file.
    const bool debugFile = builder.optionalFields && builder.optionalFields->isDebugFile;
    std::vector<std::shared_ptr<SubFileParameter>> subFiles;
    for (int i = 0; i < numberOfSubFiles; ++i) {
        SubFileParameterBuilder entry;
        const int baseZoomLevel = buffer.readByte();
        // Each zoom byte is checked against its upper bound before the range check.
        if (baseZoomLevel > BASE_ZOOM_LEVEL_MAX)
            return FileOpenResult::failure("invalid base zooom level");
        const int zoomLevelMin = buffer.readByte();
        if (zoomLevelMin > ZOOM_LEVEL_MAX)
            return FileOpenResult::failure("invalid minimum zoom level");
        const int zoomLevelMax = buffer.readByte();
        if (zoomLevelMax > ZOOM_LEVEL_MAX)
            return FileOpenResult::failure("invalid maximum zoom level");
        if (zoomLevelMin > zoomLevelMax)
            return FileOpenResult::failure("invalid zoom level range");
        const long long startAddress = buffer.readLong();
        // A start address must be at least 70 and lie inside the file.
        if (startAddress < START_ADDRESS_MIN || startAddress >= fileSize)
            return FileOpenResult::failure("invalid start address");
        const long long subFileSize = buffer.readLong();
        if (subFileSize < 1)
            return FileOpenResult::failure("invalid sub-file size");

        entry.baseZoomLevel = static_cast<uint8_t>(baseZoomLevel);
        entry.zoomLevelMin = static_cast<uint8_t>(zoomLevelMin);
        entry.zoomLevelMax = static_cast<uint8_t>(zoomLevelMax);
        entry.startAddress = startAddress;
        // In a debug file the index follows its signature: a start address of 1000 puts the index
        // at 1016.
        entry.indexStartAddress = debugFile ? startAddress + SIGNATURE_LENGTH_INDEX : startAddress;
        entry.subFileSize = subFileSize;
        // Each sub-file gets a copy of the file's bounding box, when one was read.
        if (builder.boundingBox)
            entry.boundingBox = *builder.boundingBox;
        subFiles.push_back(entry.build());
    }
    // A header that runs past its declared size may not leave its sub-file table behind.
    if (buffer.hasOverrun())
        return FileOpenResult::failure("reading header data has failed");

    // Widens the overall zoom range across all sub-files: sub-files serving 0 to 7 and 8 to 21
    // give a minimum of 0 and a maximum of 21.
    for (const auto& subFile : subFiles)
        updateZoomLevelInformation(*subFile);
    // The table has one slot per zoom level up to the maximum: a maximum of 21 gives 22 slots.
    // Levels that no sub-file serves stay null.
    m_subFileParameters.assign(static_cast<size_t>(m_zoomLevelMaximum) + 1, nullptr);
    // In file order, so that a later sub-file takes the zoom levels it shares with an
    // earlier one.
    for (const auto& subFile : subFiles) {
        for (int zoom = subFile->zoomLevelMin; zoom <= subFile->zoomLevelMax; ++zoom)
            m_subFileParameters[static_cast<size_t>(zoom)] = subFile;
    }
    return FileOpenResult::SUCCESS;
}

// The minimum starts at 255 and the maximum at 0, so the first sub-file sets both.
void MapFileHeader::updateZoomLevelInformation(const SubFileParameter& subFileParameter)
{
    if (subFileParameter.zoomLevelMin < m_zoomLevelMinimum)
        m_zoomLevelMinimum = subFileParameter.zoomLevelMin;
    if (subFileParameter.zoomLevelMax > m_zoomLevelMaximum)
        m_zoomLevelMaximum = subFileParameter.zoomLevelMax;
}

} // namespace MapReader
