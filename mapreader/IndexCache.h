#pragma once

#include "core/LruCacheTemplate.h"
#include "core/TessalineFileInterface.h"
#include "mapreader/SubFileParameter.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace MapReader {

// Names one index block (128 entries) of one sub-file.
class IndexCacheEntryKey {
public:
    IndexCacheEntryKey(std::shared_ptr<SubFileParameter> subFileParameter, long long indexBlockNumber);

    int32_t hashCode;
    long long indexBlockNumber;
    std::shared_ptr<SubFileParameter> subFileParameter;

    // Same sub-file object and same index block.
    bool operator==(const IndexCacheEntryKey& other) const
    {
        return subFileParameter == other.subFileParameter && indexBlockNumber == other.indexBlockNumber;
    }

    // Orders by hash code, then by the whole key: different index blocks whose hash codes
    // collide stay different entries.
    struct s_IndexCacheEntryKeyComparator {
        bool operator()(const IndexCacheEntryKey& a, const IndexCacheEntryKey& b) const
        {
            return std::make_tuple(a.hashCode, a.subFileParameter.get(), a.indexBlockNumber)
                < std::make_tuple(b.hashCode, b.subFileParameter.get(), b.indexBlockNumber);
        }
    };
};

// The index blocks read last, so that neighbouring tiles do not read the index again.
class IndexCache {
public:
    // Bytes of one index block: 128 entries of 5 bytes.
    static const int SIZE_OF_INDEX_BLOCK;
    static constexpr int INDEX_ENTRIES_PER_BLOCK = 128;

    IndexCache(std::shared_ptr<TessalineFileInterface> file, int capacity);

    // The 40-bit index entry of a block (water bit and block offset), or 0 when the block
    // number lies outside the sub-file's blocks.
    long long getIndexEntry(const std::shared_ptr<SubFileParameter>& subFileParameter, long long blockNumber);

    void destroy();

    size_t size() const { return m_map.size(); }

private:
    using Map = MapCore::LRUCache<IndexCacheEntryKey, std::vector<unsigned char>,
        IndexCacheEntryKey::s_IndexCacheEntryKeyComparator>;

    Map m_map;
    std::shared_ptr<TessalineFileInterface> m_file;
};

} // namespace MapReader
