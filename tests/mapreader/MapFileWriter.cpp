/*
 * Builds map-file bytes in memory from the plain structs of the header, so tests can hand the
 * reader exact or deliberately inconsistent files. Bytes appends big-endian fixed-width numbers,
 * variable-length numbers and length-prefixed text. encodeBlock turns one block into its zoom
 * table, a size-prefixed section of points of interest and size-prefixed way bodies. write encodes
 * every sub-file (index, then blocks) before the header, because the header records each
 * sub-file's address and size. blockGrid and blockCorner apply the Mercator tile functions to the
 * bounding box at a sub-file's base zoom.
 */
#include "tests/mapreader/MapFileWriter.h"

#include "core/MercatorProjection.h"

namespace MapFileWriter {

using MapCore::MercatorProjection;

// Only the low 8 bits are kept, so callers may pass wider values; the other fixed-width writers
// are built on this.
Bytes& Bytes::u8(int value)
{
    data.push_back(static_cast<char>(value & 0xFF));
    return *this;
}

// Big-endian: the high byte goes first, and u8 masks each byte, so 0xABCD writes 0xAB then 0xCD.
Bytes& Bytes::u16(int value) { return u8(value >> 8).u8(value); }

// Writes the low 32 bits, most significant byte first; index pointers arrive already masked to 32
// bits.
Bytes& Bytes::u32(long long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        u8(static_cast<int>((value >> shift) & 0xFF));
    return *this;
}

// Shifts an unsigned copy, so a negative value writes its two's-complement bytes.
Bytes& Bytes::u64(long long value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        u8(static_cast<int>((static_cast<unsigned long long>(value) >> shift) & 0xFF));
    return *this;
}

// Seven bits per byte, lowest group first, with 0x80 set on every byte but the last. For example,
// 150 writes 0x96 and then 0x01.
Bytes& Bytes::uvar(uint32_t value)
{
    while (value > 0x7F) {
        u8(static_cast<int>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    return u8(static_cast<int>(value));
}

// The magnitude is taken in unsigned arithmetic, so INT32_MIN does not overflow. Earlier bytes
// carry 7 bits and a continuation bit. The last byte carries 6 bits plus the sign bit 0x40. For
// example, -5 writes 0x45, and 128 writes 0x80 0x01.
Bytes& Bytes::svar(int32_t value)
{
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // The loop stops above 0x3F rather than 0x7F because the last byte's 0x40 bit is taken by the
    // sign.
    while (magnitude > 0x3F) {
        u8(static_cast<int>((magnitude & 0x7F) | 0x80));
        magnitude >>= 7;
    }
    return u8(static_cast<int>(magnitude | (value < 0 ? 0x40 : 0)));
}

// The prefix is the byte count of the string, not a character count; the bytes follow unchanged.
Bytes& Bytes::text(const std::string& value)
{
    uvar(static_cast<uint32_t>(value.size()));
    return raw(value);
}

Bytes& Bytes::raw(const std::string& value)
{
    data += value;
    return *this;
}

namespace {

// Pads with spaces to exactly length; resize cuts longer text.
std::string signature(const std::string& text, size_t length)
{
    std::string padded = text;
    padded.resize(length, ' ');
    return padded;
}

// Writes the node count, then each node as its difference from the previous node, with the first
// node measured from (0,0). With doubleDelta, nodes after the first write the change between
// consecutive deltas. For example, (10,10),(20,20),(30,30) writes (10,10),(10,10),(0,0).
void encodeNodes(Bytes& out, const CoordinateBlock& nodes, bool doubleDelta)
{
    out.uvar(static_cast<uint32_t>(nodes.size()));
    Offset previous { 0, 0 };
    Offset previousDelta { 0, 0 };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Offset delta { nodes[i].first - previous.first, nodes[i].second - previous.second };
        if (i == 0 || !doubleDelta) {
            out.svar(delta.first).svar(delta.second);
        } else {
            out.svar(delta.first - previousDelta.first).svar(delta.second - previousDelta.second);
        }
        // The first delta is an absolute offset, so it is not used as a base; the second node's
        // double delta therefore equals its plain delta.
        previousDelta = i == 0 ? Offset { 0, 0 } : delta;
        previous = nodes[i];
    }
}

// Returns the body without its size; encodeBlock prefixes the length.
std::string encodeWayBody(const Way& way)
{
    Bytes body;
    body.u16(way.tileBitmask);
    // Layer in the high nibble, tag count in the low one; neither is masked, so values above 15
    // overlap the other half.
    body.u8((way.layer << 4) | static_cast<int>(way.tagIds.size()));
    for (uint32_t id : way.tagIds)
        body.uvar(id);
    // The count is written when forced, when there is not exactly one data block, or when an
    // override is set. Feature bit 0x08 tells the reader to expect it.
    const bool writeCount = way.writeDataBlockCount || way.dataBlocks.size() != 1 || way.dataBlockCountOverride;
    int features = 0;
    features |= way.name ? 0x80 : 0;
    features |= way.houseNumber ? 0x40 : 0;
    features |= way.ref ? 0x20 : 0;
    features |= way.labelPosition ? 0x10 : 0;
    features |= writeCount ? 0x08 : 0;
    features |= way.doubleDelta ? 0x04 : 0;
    body.u8(features);
    if (way.name)
        body.text(*way.name);
    if (way.houseNumber)
        body.text(*way.houseNumber);
    if (way.ref)
        body.text(*way.ref);
    if (way.labelPosition)
        body.svar(way.labelPosition->first).svar(way.labelPosition->second);
    // The override writes a count that may disagree with the blocks actually written.
    if (writeCount)
        body.uvar(way.dataBlockCountOverride ? *way.dataBlockCountOverride : static_cast<uint32_t>(way.dataBlocks.size()));
    for (const WayDataBlock& dataBlock : way.dataBlocks) {
        body.uvar(static_cast<uint32_t>(dataBlock.size()));
        for (const CoordinateBlock& nodes : dataBlock)
            encodeNodes(body, nodes, way.doubleDelta);
    }
    return body.data;
}

} // namespace

// A raw block is returned as it stands, ignoring debug and signature. Otherwise the output is an
// optional 32-byte signature, zoomRows pairs of counts, the POI section with its byte size, then
// the ways.
std::string encodeBlock(const Block& block, int zoomRows, bool debug)
{
    if (block.raw)
        return *block.raw;
    Bytes out;
    if (debug)
        out.raw(signature(block.signature ? *block.signature : "###TileStart1,1###", 32));
    for (int row = 0; row < zoomRows; ++row) {
        // With no table, all POIs and ways count as new on the first row (minimum zoom), and later
        // rows get zeros.
        if (block.zoomTable.empty()) {
            out.uvar(row == 0 ? static_cast<uint32_t>(block.pois.size()) : 0);
            out.uvar(row == 0 ? static_cast<uint32_t>(block.ways.size()) : 0);
        } else {
            // Rows past the table get (0,0); table rows beyond zoomRows are never written.
            const auto entry = row < static_cast<int>(block.zoomTable.size()) ? block.zoomTable[static_cast<size_t>(row)]
                                                                               : std::pair<uint32_t, uint32_t>(0, 0);
            out.uvar(entry.first).uvar(entry.second);
        }
    }

    // POIs are gathered apart because their total byte size must precede them.
    Bytes pois;
    for (size_t i = 0; i < block.pois.size(); ++i) {
        const Poi& poi = block.pois[i];
        if (debug)
            pois.raw(signature("***POIStart" + std::to_string(i) + "***", 32));
        pois.svar(poi.position.first).svar(poi.position.second);
        pois.u8((poi.layer << 4) | static_cast<int>(poi.tagIds.size()));
        for (uint32_t id : poi.tagIds)
            pois.uvar(id);
        // Bit 0x80 marks a name, 0x40 a house number and 0x20 an elevation; the fields follow in
        // that order.
        pois.u8((poi.name ? 0x80 : 0) | (poi.houseNumber ? 0x40 : 0) | (poi.elevation ? 0x20 : 0));
        if (poi.name)
            pois.text(*poi.name);
        if (poi.houseNumber)
            pois.text(*poi.houseNumber);
        if (poi.elevation)
            pois.svar(*poi.elevation);
    }
    out.uvar(static_cast<uint32_t>(pois.data.size()));
    out.raw(pois.data);

    for (size_t i = 0; i < block.ways.size(); ++i) {
        if (debug)
            out.raw(signature("---WayStart" + std::to_string(i) + "---", 32));
        const std::string body = encodeWayBody(block.ways[i]);
        out.uvar(static_cast<uint32_t>(body.size()));
        out.raw(body);
    }
    return out.data;
}

// Inclusive counts of tile columns and rows at base zoom. The top row comes from the maximum
// latitude, because tile Y grows southward. The default box at zoom 14 spans columns 8201..8210,
// giving a width of 10.
std::pair<long long, long long> blockGrid(const MapFile& file, const SubFile& subFile)
{
    const uint8_t zoom = static_cast<uint8_t>(subFile.baseZoom);
    const long long left = MercatorProjection::longitudeToTileX(file.boundingBox[1] / 1e6, zoom);
    const long long right = MercatorProjection::longitudeToTileX(file.boundingBox[3] / 1e6, zoom);
    const long long top = MercatorProjection::latitudeToTileY(file.boundingBox[2] / 1e6, zoom);
    const long long bottom = MercatorProjection::latitudeToTileY(file.boundingBox[0] / 1e6, zoom);
    return { right - left + 1, bottom - top + 1 };
}

// Returns latitude then longitude of tile (left + blockX, top + blockY).
std::pair<double, double> blockCorner(const MapFile& file, const SubFile& subFile, long long blockX, long long blockY)
{
    const uint8_t zoom = static_cast<uint8_t>(subFile.baseZoom);
    const long long left = MercatorProjection::longitudeToTileX(file.boundingBox[1] / 1e6, zoom);
    const long long top = MercatorProjection::latitudeToTileY(file.boundingBox[2] / 1e6, zoom);
    return { MercatorProjection::tileYToLatitude(top + blockY, zoom),
        MercatorProjection::tileXToLongitude(left + blockX, zoom) };
}

std::string write(const MapFile& file)
{
    // Sub-files first, so that the header can name their sizes.
    std::vector<std::string> subFileBytes;
    for (const SubFile& subFile : file.subFiles) {
        const auto grid = blockGrid(file, subFile);
        const long long numberOfBlocks = grid.first * grid.second;
        // One zoom-table row per level from minZoom to maxZoom inclusive; the defaults 12..21 give
        // 10.
        const int zoomRows = subFile.maxZoom - subFile.minZoom + 1;
        // Pointers count from the sub-file's start, so the 16-byte debug index signature shifts
        // them all.
        const long long indexStart = file.debug ? 16 : 0;
        const long long indexSize = indexStart + 5 * numberOfBlocks;

        Bytes index;
        if (file.debug)
            index.raw("+++IndexStart+++");
        std::string blocks;
        for (long long n = 0; n < numberOfBlocks; ++n) {
            const auto found = subFile.blocks.find(n);
            // A block missing from the map writes nothing, so its pointer equals the next one and
            // its size is 0.
            const long long pointer = indexSize + static_cast<long long>(blocks.size());
            const bool water = found != subFile.blocks.end() ? found->second.water : subFile.emptyBlocksWater;
            // First byte: water bit 0x80 and pointer bits 32..38, followed by the low 32 bits.
            index.u8(static_cast<int>(((pointer >> 32) & 0x7F) | (water ? 0x80 : 0)));
            index.u32(pointer & 0xFFFFFFFFLL);
            if (found != subFile.blocks.end())
                blocks += encodeBlock(found->second, zoomRows, file.debug);
        }
        subFileBytes.push_back(index.data + blocks);
    }

    Bytes rest;
    rest.u32(file.fileVersion);
    // A placeholder, overwritten once the sub-file addresses give the total.
    const size_t fileSizeAt = rest.data.size();
    rest.u64(0);
    rest.u64(file.mapDate);
    for (int value : file.boundingBox)
        rest.u32(value);
    rest.u16(file.tileSize);
    rest.text(file.projection);
    int flags = file.debug ? 0x80 : 0;
    flags |= file.startPosition ? 0x40 : 0;
    flags |= file.startZoom ? 0x20 : 0;
    flags |= file.language ? 0x10 : 0;
    flags |= file.comment ? 0x08 : 0;
    flags |= file.createdBy ? 0x04 : 0;
    rest.u8(flags);
    if (file.startPosition)
        rest.u32(file.startPosition->first).u32(file.startPosition->second);
    if (file.startZoom)
        rest.u8(*file.startZoom);
    if (file.language)
        rest.text(*file.language);
    if (file.comment)
        rest.text(*file.comment);
    if (file.createdBy)
        rest.text(*file.createdBy);
    rest.u16(static_cast<int>(file.poiTags.size()));
    for (const auto& tag : file.poiTags)
        rest.text(tag);
    rest.u16(static_cast<int>(file.wayTags.size()));
    for (const auto& tag : file.wayTags)
        rest.text(tag);
    rest.u8(static_cast<int>(file.subFiles.size()));
    // 24 counts the default 20-byte magic and the 4-byte size field; each sub-file adds 19 bytes:
    // three zoom bytes and two 8-byte numbers.
    const long long headerSize = 24 + static_cast<long long>(rest.data.size()) + 19 * static_cast<long long>(file.subFiles.size());
    long long address = headerSize;
    for (size_t i = 0; i < file.subFiles.size(); ++i) {
        const SubFile& subFile = file.subFiles[i];
        rest.u8(subFile.baseZoom).u8(subFile.minZoom).u8(subFile.maxZoom);
        rest.u64(address).u64(static_cast<long long>(subFileBytes[i].size()));
        address += static_cast<long long>(subFileBytes[i].size());
    }

    Bytes fileSize;
    // The override lets a test claim a wrong size; otherwise address now equals header plus all
    // sub-files.
    fileSize.u64(file.fileSize ? *file.fileSize : address);
    rest.data.replace(fileSizeAt, 8, fileSize.data);

    Bytes out;
    out.raw(file.magic);
    // The override can make this field disagree with the header actually written.
    out.u32(file.remainingHeaderSize ? *file.remainingHeaderSize : static_cast<long long>(rest.data.size()));
    out.raw(rest.data);
    for (const auto& bytes : subFileBytes)
        out.raw(bytes);
    return out.data;
}

} // namespace MapFileWriter
