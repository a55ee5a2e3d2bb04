/*
 * Builds the way-matching cache key, its equality, and the strict ordering the cache sorts by.
 */
#include "rendertheme/MatchingCacheKey.h"

#include "core/EngineHash.h"

namespace MapRenderTheme {

MatchingCacheKey::MatchingCacheKey(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed)
    : hashValue(0), closed(closed), tags(tags), zoomLevel(zoomLevel)
{
    // The hash is seeded with 1 and fed the closed state, the tag count and the zoom. Two ways
    // with equal tag counts at one zoom and closed state therefore collide.
    hashValue = MapCore::EngineHash(1)
                    .add(static_cast<int32_t>(closed))
                    .add(static_cast<int32_t>(this->tags.size()))
                    .add(zoomLevel)
                    .value();
}

bool MatchingCacheKey::operator==(const MatchingCacheKey& other) const
{
    if (this == &other)
        return true;
    // Tags compare element by element, so their order matters.
    return closed == other.closed && zoomLevel == other.zoomLevel && tags == other.tags;
}

bool MatchingCacheKey::s_MatchingCacheKeyComparator::operator()(const MatchingCacheKey& a,
                                                                const MatchingCacheKey& b) const
{
    // The hash comes first as a cheap split, then the fields. Keys with equal hashes but different
    // tags stay distinct.
    if (a.hashValue != b.hashValue)
        return a.hashValue < b.hashValue;
    if (a.closed != b.closed)
        return a.closed < b.closed;
    if (a.zoomLevel != b.zoomLevel)
        return a.zoomLevel < b.zoomLevel;
    return a.tags < b.tags;
}

} // namespace MapRenderTheme
