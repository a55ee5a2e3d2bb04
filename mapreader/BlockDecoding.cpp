// Decoding of one block of a sub-file: the operations of MapDatabase that turn the bytes
// in the read buffer into points of interest and ways.
#include "mapreader/MapDatabase.h"

#include "core/CoordinatesUtil.h"

#include <cstring>

namespace MapReader {

namespace {

// Debug files put a signature of this many bytes before each block, point and way.
const int SIGNATURE_LENGTH = 32;
// readDebugSignature compares only the length of the prefix against the start of the 32-byte
// signature. The bytes after the prefix may differ.
const char* const SIGNATURE_PREFIX_BLOCK = "###TileStart";
const char* const SIGNATURE_PREFIX_POI = "***POIStart";
const char* const SIGNATURE_PREFIX_WAY = "---WayStart";

// A zoom table's running sums beyond this cannot describe a real block.
const long long MAXIMUM_ZOOM_TABLE_OBJECTS = 65536;
// Limits on coordinate blocks per way and on nodes per block. Counts are checked against them
// before anything is allocated.
const int MAXIMUM_NUMBER_OF_WAY_COORDINATE_BLOCKS = 32767;
// A way block needs at least two nodes.
const int MINIMUM_WAY_NODES = 2;
const int MAXIMUM_WAY_NODES = 8192;
// Fewest bytes that one node (two variable-length numbers) can take.
const int MINIMUM_BYTES_PER_NODE = 2;

// Bits of the feature byte. Name and house number share their bits between points and ways. 0x20
// means elevation for a point but ref for a way.
const int FEATURE_NAME = 0x80;
const int FEATURE_HOUSE_NUMBER = 0x40;
const int POI_FEATURE_ELEVATION = 0x20;
const int WAY_FEATURE_REF = 0x20;
const int WAY_FEATURE_LABEL_POSITION = 0x10;
const int WAY_FEATURE_DATA_BLOCKS_BYTE = 0x08;
const int WAY_FEATURE_DOUBLE_DELTA_ENCODING = 0x04;

// Special byte: the high nibble is the layer and the low nibble the tag count, each 0 to 15. For
// example, 0x53 gives layer 5 with 3 tags.
const int BITMASK_LAYER = 0xF0;
const int SHIFT_LAYER = 4;
const int BITMASK_NUMBER_OF_TAGS = 0x0F;

// Coordinates are stored as integers scaled by this factor and divided by it when read.
const double CONVERSION_FACTOR = MapCore::CoordinatesUtil::CONVERSION_FACTOR;

// What points of interest and ways both begin with: the special byte (layer and number of
// tags) and the tag ids, whose entries of the tag table are appended to tags. Room is kept
// for the feature tags that follow. False for an id outside the table.
bool readLayerAndTags(ReadBuffer& buffer, const std::vector<MapCore::Tag>& table, size_t featureTags, uint8_t& layer,
    std::vector<MapCore::Tag>& tags)
{
    const int specialByte = buffer.readByte();
    layer = static_cast<uint8_t>((specialByte & BITMASK_LAYER) >> SHIFT_LAYER);
    const int numberOfTags = specialByte & BITMASK_NUMBER_OF_TAGS;
    // The reservation is only a capacity hint; extra feature tags still fit if more are appended.
    tags.reserve(static_cast<size_t>(numberOfTags) + featureTags);
    for (int i = 0; i < numberOfTags; ++i) {
        const int tagId = buffer.readUnsignedInt();
        // A negative or too-large id fails the whole object. Tags already appended stay in tags,
        // but the callers discard them.
        if (tagId < 0 || tagId >= static_cast<int>(table.size()))
            return false;
        tags.push_back(table[static_cast<size_t>(tagId)]);
    }
    return true;
}

// The name and the house number stand under the same feature bits in points of interest
// and in ways, and come first among the feature tags of both.
void readNameAndHouseNumber(ReadBuffer& buffer, int featureByte, std::vector<MapCore::Tag>& tags)
{
    // Name first, then house number; this is the order they follow each other in the stream.
    if (featureByte & FEATURE_NAME)
        tags.emplace_back(MapDatabase::TAG_KEY_NAME, buffer.readUTF8EncodedString());
    if (featureByte & FEATURE_HOUSE_NUMBER)
        tags.emplace_back(MapDatabase::TAG_KEY_HOUSE_NUMBER, buffer.readUTF8EncodedString());
}

} // namespace

// Always consumes SIGNATURE_LENGTH bytes, whether or not the prefix matches. A signature shorter
// than the prefix never matches.
bool MapDatabase::readDebugSignature(const char* prefix, std::string& signature)
{
    signature = m_readBuffer->readUTF8EncodedString(SIGNATURE_LENGTH);
    return signature.compare(0, std::strlen(prefix), prefix) == 0;
}

bool MapDatabase::processBlockSignature()
{
    // Only debug files carry signatures. Otherwise nothing is read and the position is left
    // unchanged.
    if (!m_header->getMapFileInfo()->debugFile)
        return true;
    return readDebugSignature(SIGNATURE_PREFIX_BLOCK, m_signatureBlock);
}

// One row per zoom level from min to max, holding running sums. Row r counts the points and ways
// for every level up to min + r. For example, rows read as (3,1),(2,4) are stored as (3,1),(5,5).
bool MapDatabase::readZoomTable(const std::shared_ptr<SubFileParameter>& subFile, std::vector<std::pair<int, int>>& table)
{
    const int rows = subFile->zoomLevelMax - subFile->zoomLevelMin + 1;
    table.resize(static_cast<size_t>(rows));
    // Sums are kept in long long so the cap check runs before any int overflow could happen.
    long long poisSum = 0;
    long long waysSum = 0;
    for (int row = 0; row < rows; ++row) {
        const int pois = m_readBuffer->readUnsignedInt();
        const int ways = m_readBuffer->readUnsignedInt();
        if (pois < 0 || ways < 0)
            return false;
        poisSum += pois;
        waysSum += ways;
        if (poisSum > MAXIMUM_ZOOM_TABLE_OBJECTS || waysSum > MAXIMUM_ZOOM_TABLE_OBJECTS)
            return false;
        table[static_cast<size_t>(row)] = { static_cast<int>(poisSum), static_cast<int>(waysSum) };
    }
    // Overrun is checked once, after all reads. A table read past the end is rejected as a whole.
    return !m_readBuffer->hasOverrun();
}

std::shared_ptr<PoiWayBundle> MapDatabase::processBlock(
    QueryParameters& params, const std::shared_ptr<SubFileParameter>& subFile)
{
    if (!processBlockSignature())
        return nullptr;

    std::vector<std::pair<int, int>> zoomTable;
    if (!readZoomTable(subFile, zoomTable))
        return nullptr;
    // The row for the query zoom. Because rows are cumulative, a query also gets the objects of
    // every lower level in this sub-file.
    const int row = params.queryZoomLevel - subFile->zoomLevelMin;
    if (row < 0 || row >= static_cast<int>(zoomTable.size()))
        return nullptr;
    const int poisOnQueryZoomLevel = zoomTable[static_cast<size_t>(row)].first;
    const int waysOnQueryZoomLevel = zoomTable[static_cast<size_t>(row)].second;

    // The offset counts from the position just after this number. For example, 120 read ending at
    // position 40 puts the first way at 160.
    const int firstWayOffsetRelative = m_readBuffer->readUnsignedInt();
    if (firstWayOffsetRelative < 0 || m_readBuffer->hasOverrun())
        return nullptr;
    const long long firstWayOffset = static_cast<long long>(firstWayOffsetRelative) + m_readBuffer->getBufferPosition();
    // Equal to the buffer size is allowed, which means no way bytes follow.
    if (firstWayOffset > m_readBuffer->getBufferSize())
        return nullptr;

    auto bundle = std::make_shared<PoiWayBundle>();
    if (!processPOIs(poisOnQueryZoomLevel, bundle->pois))
        return nullptr;
    // Points must end no later than where the ways begin. Jumping to that offset skips any point
    // bytes left unread, for levels above the query.
    if (m_readBuffer->getBufferPosition() > firstWayOffset)
        return nullptr;
    m_readBuffer->setBufferPosition(static_cast<int>(firstWayOffset));

    if (!processWays(params, waysOnQueryZoomLevel, bundle->ways))
        return nullptr;
    // Any failure above returns null and discards the partly filled bundle.
    return bundle;
}

bool MapDatabase::processPOIs(int count, std::vector<PointOfInterest>& pois)
{
    const bool debugFile = m_header->getMapFileInfo()->debugFile;
    const std::vector<MapCore::Tag>& poiTags = m_header->getMapFileInfo()->poiTags;
    ReadBuffer& buffer = *m_readBuffer;

    for (int i = 0; i < count; ++i) {
        if (debugFile && !readDebugSignature(SIGNATURE_PREFIX_POI, m_signaturePoi))
            return false;

        // Point coordinates are offsets from the tile's origin, latitude read first.
        const double latitude = m_tileLatitude + buffer.readSignedInt() / CONVERSION_FACTOR;
        const double longitude = m_tileLongitude + buffer.readSignedInt() / CONVERSION_FACTOR;

        uint8_t layer = 0;
        std::vector<MapCore::Tag> tags;
        if (!readLayerAndTags(buffer, poiTags, 2, layer, tags))
            return false;

        const int featureByte = buffer.readByte();
        readNameAndHouseNumber(buffer, featureByte, tags);
        // The elevation is stored as a signed integer and kept as its decimal string.
        if (featureByte & POI_FEATURE_ELEVATION)
            tags.emplace_back(TAG_KEY_ELE, std::to_string(buffer.readSignedInt()));

        // A point of interest read past the end of the block is garbage, and so is the
        // rest of the block.
        if (buffer.hasOverrun())
            return false;
        pois.emplace_back(layer, MapCore::GeoPoint(latitude, longitude), std::move(tags));
    }
    return true;
}

bool MapDatabase::processWays(QueryParameters& params, int count, std::vector<Way>& ways)
{
    const bool debugFile = m_header->getMapFileInfo()->debugFile;
    const std::vector<MapCore::Tag>& wayTags = m_header->getMapFileInfo()->wayTags;
    ReadBuffer& buffer = *m_readBuffer;

    for (int i = 0; i < count; ++i) {
        if (debugFile && !readDebugSignature(SIGNATURE_PREFIX_WAY, m_signatureWay))
            return false;

        // The size counts from the tile bitmask onward, the position right after this field. That
        // is why a skipped way ends at wayStart + wayDataSize.
        const int wayDataSize = buffer.readUnsignedInt();
        if (wayDataSize < 0 || buffer.hasOverrun())
            return false;

        if (params.useTileBitmask) {
            const int wayStart = buffer.getBufferPosition();
            const int tileBitmask = buffer.readShort();
            if (buffer.hasOverrun())
                return false;
            // Skipped whole when its 16-bit tile bitmask shares no bit with the query's.
            if ((params.queryTileBitmask & tileBitmask) == 0) {
                const long long next = static_cast<long long>(wayStart) + wayDataSize;
                if (next > buffer.getBufferSize())
                    return false;
                buffer.setBufferPosition(static_cast<int>(next));
                continue;
            }
        } else {
            // Without bitmask filtering, the two bitmask bytes are passed over unread.
            buffer.skipBytes(2);
        }

        uint8_t layer = 0;
        std::vector<MapCore::Tag> tags;
        if (!readLayerAndTags(buffer, wayTags, 3, layer, tags))
            return false;

        const int featureByte = buffer.readByte();
        readNameAndHouseNumber(buffer, featureByte, tags);
        if (featureByte & WAY_FEATURE_REF)
            tags.emplace_back(TAG_KEY_REF, buffer.readUTF8EncodedString());

        // Without the flag, the label position is (0, 0) and nothing is read.
        const MapCore::GeoPoint labelPosition = readOptionalLabelPosition(featureByte & WAY_FEATURE_LABEL_POSITION);
        const int wayDataBlocks = readOptionalWayDataBlocksByte(featureByte & WAY_FEATURE_DATA_BLOCKS_BYTE);
        // A block count of zero or less rejects the rest of the block.
        if (wayDataBlocks < 1 || buffer.hasOverrun())
            return false;
        const bool doubleDelta = featureByte & WAY_FEATURE_DOUBLE_DELTA_ENCODING;

        for (int block = 0; block < wayDataBlocks; ++block) {
            std::vector<std::vector<MapCore::GeoPoint>> coordinateBlocks;
            if (!processWayDataBlock(doubleDelta, coordinateBlocks))
                return false;
            // Each way data block becomes its own Way with the same label, layer and tags. Earlier
            // blocks get a copy of the tags and the last one takes them by move, so the moved-from
            // tags are never used again.
            if (block + 1 == wayDataBlocks)
                ways.emplace_back(std::move(coordinateBlocks), labelPosition, layer, std::move(tags));
            else
                ways.emplace_back(std::move(coordinateBlocks), labelPosition, layer, tags);
        }
    }
    return true;
}

bool MapDatabase::processWayDataBlock(bool doubleDelta, std::vector<std::vector<MapCore::GeoPoint>>& blocks)
{
    ReadBuffer& buffer = *m_readBuffer;
    const int numberOfCoordinateBlocks = buffer.readUnsignedInt();
    if (numberOfCoordinateBlocks < 1 || numberOfCoordinateBlocks > MAXIMUM_NUMBER_OF_WAY_COORDINATE_BLOCKS) {
        // Only this early failure clears blocks. Later failures leave partial content, which the
        // caller drops by returning false.
        blocks.clear();
        return false;
    }
    blocks.reserve(static_cast<size_t>(numberOfCoordinateBlocks));
    for (int i = 0; i < numberOfCoordinateBlocks; ++i) {
        const int numberOfNodes = buffer.readUnsignedInt();
        if (numberOfNodes < MINIMUM_WAY_NODES || numberOfNodes > MAXIMUM_WAY_NODES)
            return false;
        // Checked against the bytes left before anything is allocated for them.
        const long long bytesLeft = static_cast<long long>(buffer.getBufferSize()) - buffer.getBufferPosition();
        // For example, 100 nodes need at least 200 bytes left in the buffer.
        if (static_cast<long long>(numberOfNodes) * MINIMUM_BYTES_PER_NODE > bytesLeft)
            return false;
        // Default-constructed nodes that the decoder then overwrites in place.
        blocks.emplace_back(static_cast<size_t>(numberOfNodes));
        if (doubleDelta)
            decodeWayNodesDoubleDelta(blocks.back());
        else
            decodeWayNodesSingleDelta(blocks.back());
        if (buffer.hasOverrun())
            return false;
    }
    return true;
}

MapCore::GeoPoint MapDatabase::readOptionalLabelPosition(bool present)
{
    if (!present)
        return MapCore::GeoPoint(0, 0);
    const double latitude = m_tileLatitude + m_readBuffer->readSignedInt() / CONVERSION_FACTOR;
    const double longitude = m_tileLongitude + m_readBuffer->readSignedInt() / CONVERSION_FACTOR;
    return MapCore::GeoPoint(latitude, longitude);
}

int MapDatabase::readOptionalWayDataBlocksByte(bool present)
{
    // Without the flag a way has exactly one data block.
    return present ? m_readBuffer->readUnsignedInt() : 1;
}

void MapDatabase::decodeWayNodesSingleDelta(std::vector<MapCore::GeoPoint>& nodes)
{
    ReadBuffer& buffer = *m_readBuffer;
    double latitude = m_tileLatitude;
    double longitude = m_tileLongitude;
    for (auto& node : nodes) {
        // The first node is an offset from the tile corner, each further one from the
        // node before it: both are plain additions to the running position.
        latitude += buffer.readSignedInt() / CONVERSION_FACTOR;
        longitude += buffer.readSignedInt() / CONVERSION_FACTOR;
        node = MapCore::GeoPoint(latitude, longitude);
    }
}

// The first node is an offset from the tile origin. Each further pair changes the step between
// nodes rather than the position. For example, raw values 100, then 5, 5, −2 give positions 100,
// 105, 115 and 123 before scaling.
void MapDatabase::decodeWayNodesDoubleDelta(std::vector<MapCore::GeoPoint>& nodes)
{
    // Nothing is read for an empty vector. processWayDataBlock never passes fewer than two nodes.
    if (nodes.empty())
        return;
    ReadBuffer& buffer = *m_readBuffer;
    double latitude = m_tileLatitude + buffer.readSignedInt() / CONVERSION_FACTOR;
    double longitude = m_tileLongitude + buffer.readSignedInt() / CONVERSION_FACTOR;
    nodes[0] = MapCore::GeoPoint(latitude, longitude);

    double deltaLatitude = 0;
    double deltaLongitude = 0;
    for (size_t i = 1; i < nodes.size(); ++i) {
        deltaLatitude += buffer.readSignedInt() / CONVERSION_FACTOR;
        deltaLongitude += buffer.readSignedInt() / CONVERSION_FACTOR;
        latitude += deltaLatitude;
        longitude += deltaLongitude;
        nodes[i] = MapCore::GeoPoint(latitude, longitude);
    }
}

} // namespace MapReader
