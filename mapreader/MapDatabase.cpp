/*
 * Opens a map file, validates its header through MapFileHeader, and answers tile queries from it.
 * openFile must succeed before readMapData returns anything. Each query clamps the tile's zoom
 * level, picks the sub-file for that level, and computes the block range into QueryParameters.
 * Each block's position comes from the IndexCache, the block's bytes are read into the shared
 * ReadBuffer, and processBlock decodes them against the tile corner stored in m_tileLatitude and
 * m_tileLongitude. closeFile drops the header, cache, file and buffer together.
 */
#include "mapreader/MapDatabase.h"

#include "core/MercatorProjection.h"
#include "mapreader/QueryCalculations.h"

namespace MapReader {

const char* const MapDatabase::TAG_KEY_ELE = "ele";
const char* const MapDatabase::TAG_KEY_HOUSE_NUMBER = "addr:housenumber";
const char* const MapDatabase::TAG_KEY_NAME = "name";
const char* const MapDatabase::TAG_KEY_REF = "ref";
const char* const MapDatabase::DEBUG_SIGNATURE_BLOCK = "block signature: ";
const char* const MapDatabase::DEBUG_SIGNATURE_POI = "POI signature: ";
const char* const MapDatabase::DEBUG_SIGNATURE_WAY = "way signature: ";
const char* const MapDatabase::INVALID_FIRST_WAY_OFFSET = "invalid first way offset: ";
const char* const MapDatabase::READ_ONLY_MODE = "r";

namespace {

// An index entry: the top bit of its 40 bits marks a block of water only, the rest is
// the block's offset from the start of its sub-file.
const long long BITMASK_INDEX_WATER = 0x8000000000LL;
const long long BITMASK_INDEX_OFFSET = 0x7FFFFFFFFFLL;

} // namespace

MapDatabase::MapDatabase() = default;

MapDatabase::~MapDatabase() { closeFile(); }

std::shared_ptr<FileOpenResult> MapDatabase::openFile(TessalineFileInterface* file)
{
    // Opening again first releases any previous file, header and cache.
    closeFile();
    if (!file)
        return FileOpenResult::failure("no file to open");
    // From here the database owns the file, and the file is closed and freed through this shared
    // pointer.
    m_file.reset(file);
    m_fileSize = m_file->getFileSize();
    m_readBuffer = std::make_shared<ReadBuffer>(m_file);
    m_header = std::make_shared<MapFileHeader>();
    auto result = m_header->readHeader(*m_readBuffer, m_fileSize);
    if (!result->isSuccess()) {
        // A bad header leaves no open file, so hasOpenFile is false afterwards.
        closeFile();
        return result;
    }
    return FileOpenResult::SUCCESS;
}

void MapDatabase::closeFile()
{
    m_header.reset();
    // The cache also holds the file, so it is emptied and dropped along with it.
    if (m_databaseIndexCache) {
        m_databaseIndexCache->destroy();
        m_databaseIndexCache.reset();
    }
    if (m_file) {
        m_file->closeFile();
        m_file.reset();
    }
    m_readBuffer.reset();
}

void MapDatabase::prepareExecution()
{
    // Created lazily once per open file; closeFile resets it, so a new file always gets a fresh
    // cache.
    if (!m_databaseIndexCache)
        m_databaseIndexCache = std::make_shared<IndexCache>(m_file, INDEX_CACHE_SIZE);
}

std::shared_ptr<MapReadResult> MapDatabase::readMapData(const MapCore::Tile& tile)
{
    if (!m_file || !m_header || !m_header->getMapFileInfo())
        return nullptr;
    prepareExecution();

    QueryParameters params;
    params.queryZoomLevel = m_header->getQueryZoomLevel(tile.zoomLevel);
    const std::shared_ptr<SubFileParameter> subFile = m_header->getSubFileParameter(params.queryZoomLevel);
    if (!subFile)
        return nullptr;

    // Both calculations fill params, which processBlocks then walks, so their order is needed.
    QueryCalculations::calculateBaseTiles(params, tile, *subFile);
    QueryCalculations::calculateBlocks(params, *subFile);
    return processBlocks(params, subFile);
}

std::shared_ptr<MapReadResult> MapDatabase::processBlocks(
    QueryParameters& params, const std::shared_ptr<SubFileParameter>& subFile)
{
    bool queryIsWater = true;
    bool queryReadWaterInfo = false;
    MapReadResultBuilder builder;

    // Both ranges are inclusive.
    for (long long row = params.fromBlockY; row <= params.toBlockY; ++row) {
        for (long long column = params.fromBlockX; column <= params.toBlockX; ++column) {
            // Blocks are numbered row by row: with blocksWidth 10, row 2 and column 3 give block
            // 23.
            const long long blockNumber = row * subFile->blocksWidth + column;
            const long long currentEntry = m_databaseIndexCache->getIndexEntry(subFile, blockNumber);

            // Once a block without the water bit is seen, no later block is checked.
            if (queryIsWater) {
                queryReadWaterInfo = true;
                queryIsWater = (currentEntry & BITMASK_INDEX_WATER) != 0;
            }

            const long long blockPointer = currentEntry & BITMASK_INDEX_OFFSET;
            // A pointer of 0 or past the sub-file means the index is broken, and the whole tile
            // fails.
            if (blockPointer < 1 || blockPointer > subFile->subFileSize)
                return nullptr;

            long long nextBlockPointer;
            // The last block ends at the end of the sub-file, since there is no next entry.
            if (blockNumber + 1 == subFile->numberOfBlocks) {
                nextBlockPointer = subFile->subFileSize;
            } else {
                nextBlockPointer = m_databaseIndexCache->getIndexEntry(subFile, blockNumber + 1) & BITMASK_INDEX_OFFSET;
                if (nextBlockPointer > subFile->subFileSize)
                    return nullptr;
            }

            // Kept in 64 bits: a difference of 4 GiB or more must not wrap into a small
            // size and have the wrong bytes decoded as a block.
            const long long blockSize = nextBlockPointer - blockPointer;
            if (blockSize < 0)
                return nullptr;
            // Empty blocks and blocks larger than the read buffer are skipped, not treated as
            // failures.
            if (blockSize == 0 || blockSize > ReadBuffer::MAXIMUM_BUFFER_SIZE)
                continue;
            if (blockPointer + blockSize > m_fileSize)
                return nullptr;

            // Block pointers are relative to the sub-file, so the sub-file's start address is
            // added.
            if (!m_file->setFilePosition(subFile->startAddress + blockPointer))
                return nullptr;
            if (!m_readBuffer->readFromFile(static_cast<int>(blockSize)))
                return nullptr;

            // The tile corner of this block at the sub-file's base zoom level, which processBlock
            // reads for decoding.
            m_tileLatitude = MapCore::MercatorProjection::tileYToLatitude(subFile->boundaryTileTop + row, subFile->baseZoomLevel);
            m_tileLongitude = MapCore::MercatorProjection::tileXToLongitude(subFile->boundaryTileLeft + column, subFile->baseZoomLevel);

            std::shared_ptr<PoiWayBundle> bundle = processBlock(params, subFile);
            if (!bundle)
                continue;
            for (auto& poi : bundle->pois)
                builder.pointOfInterests.push_back(std::move(poi));
            for (auto& way : bundle->ways)
                builder.ways.push_back(std::move(way));
        }
    }

    // Water only when at least one block was visited and every visited block had the water bit; an
    // empty block range is not water.
    builder.isWater = queryIsWater && queryReadWaterInfo;
    return std::move(builder).build();
}

} // namespace MapReader
