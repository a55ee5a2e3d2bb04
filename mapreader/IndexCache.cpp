/*
 * Reads index entries of a sub-file through an LRU cache of whole index blocks, so that
 * neighbouring blocks need only one file read. getIndexEntry maps a block number to its index
 * block, loads that block on a miss, and decodes the entry from its bytes.
 */
#include "mapreader/IndexCache.h"

#include "core/EngineHash.h"

#include <algorithm>

namespace MapReader {

const int IndexCache::SIZE_OF_INDEX_BLOCK = IndexCache::INDEX_ENTRIES_PER_BLOCK * SubFileParameter::BYTES_PER_INDEX_ENTRY;

// A null sub-file hashes as 0, so such keys still have a defined hash code.
IndexCacheEntryKey::IndexCacheEntryKey(std::shared_ptr<SubFileParameter> subFile, long long blockNumber)
    : hashCode(MapCore::EngineHash(7).add(subFile ? subFile->hashCode : 0).addInt64(blockNumber).value())
    , indexBlockNumber(blockNumber)
    , subFileParameter(std::move(subFile))
{
}

IndexCache::IndexCache(std::shared_ptr<TessalineFileInterface> file, int capacity)
    : m_map(capacity)
    , m_file(std::move(file))
{
}

long long IndexCache::getIndexEntry(const std::shared_ptr<SubFileParameter>& subFile, long long blockNumber)
{
    // Out-of-range block numbers yield 0, which callers read as an invalid block pointer.
    if (!subFile || blockNumber < 0 || blockNumber >= subFile->numberOfBlocks)
        return 0;

    // Block 300, for example, lies in index block 2 as entry 44 of that block.
    const long long indexBlockNumber = blockNumber / INDEX_ENTRIES_PER_BLOCK;
    const IndexCacheEntryKey key(subFile, indexBlockNumber);
    const std::vector<unsigned char>* indexBlock = m_map.find(key);
    if (!indexBlock) {
        const long long position = subFile->indexStartAddress + indexBlockNumber * SIZE_OF_INDEX_BLOCK;
        // The last index block may be shorter than a full block, because it is clamped to the
        // index end address.
        const long long length = std::min<long long>(SIZE_OF_INDEX_BLOCK, subFile->indexEndAddress - position);
        // Bytes past the end of the file stay zero, which reads as an invalid block pointer.
        std::vector<unsigned char> bytes(static_cast<size_t>(std::max<long long>(length, 0)));
        if (m_file && !bytes.empty())
            m_file->readData(bytes.data(), static_cast<long>(bytes.size()), position);
        // The lookup after the insert gives a pointer to the bytes the cache stores.
        m_map.put(key, bytes);
        indexBlock = m_map.find(key);
    }

    const size_t offset = static_cast<size_t>(blockNumber % INDEX_ENTRIES_PER_BLOCK) * SubFileParameter::BYTES_PER_INDEX_ENTRY;
    // An entry that falls past a short block's bytes reads as 0.
    if (!indexBlock || offset + SubFileParameter::BYTES_PER_INDEX_ENTRY > indexBlock->size())
        return 0;
    long long entry = 0;
    // The entry bytes are joined big-endian, with the first byte highest.
    for (int i = 0; i < SubFileParameter::BYTES_PER_INDEX_ENTRY; ++i)
        entry = (entry << 8) | (*indexBlock)[offset + static_cast<size_t>(i)];
    return entry;
}

void IndexCache::destroy() { m_map.clear(); }

} // namespace MapReader
