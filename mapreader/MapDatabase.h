#pragma once

#include "core/MapTypes.h"
#include "core/TessalineFileInterface.h"
#include "mapreader/FileOpenResult.h"
#include "mapreader/IndexCache.h"
#include "mapreader/MapFileHeader.h"
#include "mapreader/MapReadResult.h"
#include "mapreader/QueryParameters.h"
#include "mapreader/ReadBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace MapReader {

// A Mapsforge binary map file (version 3) opened for reading: validates the header and
// answers tile queries with the points of interest and ways of the tile.
//
// Not thread-safe: one thread queries at a time, and opening or closing never overlaps a
// query.
class MapDatabase {
public:
    static const char* const TAG_KEY_ELE;
    static const char* const TAG_KEY_HOUSE_NUMBER;
    static const char* const TAG_KEY_NAME;
    static const char* const TAG_KEY_REF;
    static const char* const DEBUG_SIGNATURE_BLOCK;
    static const char* const DEBUG_SIGNATURE_POI;
    static const char* const DEBUG_SIGNATURE_WAY;
    static const char* const INVALID_FIRST_WAY_OFFSET;
    static const char* const READ_ONLY_MODE;

    static constexpr int INDEX_CACHE_SIZE = 64;

    MapDatabase();
    ~MapDatabase();
    MapDatabase(const MapDatabase&) = delete;
    MapDatabase& operator=(const MapDatabase&) = delete;

    // Takes ownership of the file (which must be freshly opened, as the header is read from
    // its current position) and reads its header. On failure the file is closed again.
    std::shared_ptr<FileOpenResult> openFile(TessalineFileInterface* file);
    void closeFile();
    bool hasOpenFile() const { return m_file != nullptr; }

    // Null when no file is open.
    std::shared_ptr<MapFileInfo> getMapFileInfo() const { return m_header ? m_header->getMapFileInfo() : nullptr; }
    const std::shared_ptr<MapFileHeader>& getMapFileHeader() const { return m_header; }

    // The content of a tile, or null when no file is open, no sub-file serves the tile's
    // zoom level or the file's index or block pointers are broken. A block that breaks the
    // format contributes nothing while the other blocks of the tile still come through.
    std::shared_ptr<MapReadResult> readMapData(const MapCore::Tile& tile);

    void prepareExecution();

private:
    std::shared_ptr<MapReadResult> processBlocks(QueryParameters& params, const std::shared_ptr<SubFileParameter>& subFile);

    // Block decoding, on the read buffer holding one block and the block's tile corner.
    std::shared_ptr<PoiWayBundle> processBlock(QueryParameters& params, const std::shared_ptr<SubFileParameter>& subFile);
    bool processBlockSignature();
    bool readZoomTable(const std::shared_ptr<SubFileParameter>& subFile, std::vector<std::pair<int, int>>& table);
    bool processPOIs(int count, std::vector<PointOfInterest>& pois);
    bool processWays(QueryParameters& params, int count, std::vector<Way>& ways);
    bool processWayDataBlock(bool doubleDelta, std::vector<std::vector<MapCore::GeoPoint>>& blocks);
    MapCore::GeoPoint readOptionalLabelPosition(bool present);
    int readOptionalWayDataBlocksByte(bool present);
    void decodeWayNodesSingleDelta(std::vector<MapCore::GeoPoint>& nodes);
    void decodeWayNodesDoubleDelta(std::vector<MapCore::GeoPoint>& nodes);
    bool readDebugSignature(const char* prefix, std::string& signature);

    std::shared_ptr<IndexCache> m_databaseIndexCache;
    long long m_fileSize = 0;
    std::shared_ptr<TessalineFileInterface> m_file;
    std::shared_ptr<MapFileHeader> m_header;
    std::shared_ptr<ReadBuffer> m_readBuffer;
    std::string m_signatureBlock;
    std::string m_signaturePoi;
    std::string m_signatureWay;
    double m_tileLatitude = 0;
    double m_tileLongitude = 0;
};

} // namespace MapReader
