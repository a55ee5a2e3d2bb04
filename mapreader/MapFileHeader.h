#pragma once

#include "mapreader/FileOpenResult.h"
#include "mapreader/MapFileInfo.h"
#include "mapreader/SubFileParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MapReader {

class ReadBuffer;

// Reads and validates the header of a map file and holds what it found: the file
// information and the table from zoom level to sub-file.
class MapFileHeader {
public:
    static constexpr int BASE_ZOOM_LEVEL_MAX = 20;
    static constexpr int ZOOM_LEVEL_MAX = 22;
    static constexpr long long START_ADDRESS_MIN = 70;
    // A debug file starts each index with this many bytes of signature.
    static constexpr int SIGNATURE_LENGTH_INDEX = 16;

    // Reads the whole header from the file's current position; on success the header then
    // holds its file information and sub-file table.
    std::shared_ptr<FileOpenResult> readHeader(ReadBuffer& buffer, long long fileSize);

    std::shared_ptr<FileOpenResult> readSubFileParameters(
        ReadBuffer& buffer, long long fileSize, MapFileInfoBuilder& builder);

    void updateZoomLevelInformation(const SubFileParameter& subFileParameter);

    // Null until a header was read whole.
    const std::shared_ptr<MapFileInfo>& getMapFileInfo() const { return m_mapFileInfo; }

    // The sub-file that serves a zoom level, null where none does.
    std::shared_ptr<SubFileParameter> getSubFileParameter(int zoomLevel) const
    {
        if (zoomLevel < 0 || zoomLevel >= static_cast<int>(m_subFileParameters.size()))
            return nullptr;
        return m_subFileParameters[static_cast<size_t>(zoomLevel)];
    }

    // The zoom level clamped to the levels that the sub-files serve.
    uint8_t getQueryZoomLevel(uint8_t zoomLevel) const
    {
        if (zoomLevel > m_zoomLevelMaximum)
            return m_zoomLevelMaximum;
        if (zoomLevel < m_zoomLevelMinimum)
            return m_zoomLevelMinimum;
        return zoomLevel;
    }

    uint8_t zoomLevelMinimum() const { return m_zoomLevelMinimum; }
    uint8_t zoomLevelMaximum() const { return m_zoomLevelMaximum; }

private:
    std::shared_ptr<MapFileInfo> m_mapFileInfo;
    std::vector<std::shared_ptr<SubFileParameter>> m_subFileParameters;
    uint8_t m_zoomLevelMaximum = 0;
    uint8_t m_zoomLevelMinimum = 255;
};

} // namespace MapReader
