#pragma once

#include "core/MapTypes.h"
#include "rendertheme/Matchers.h"

#include <cstdint>
#include <vector>

namespace MapRenderTheme {

// The key of the way-matching cache. The hash covers only the closed state, the number of
// tags and the zoom level, so many different ways share one hash: the cache orders by the
// hash and then by the whole key, and never takes one way's instructions for another's.
class MatchingCacheKey {
public:
    MatchingCacheKey(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed);

    int hashCode() const { return hashValue; }
    bool operator==(const MatchingCacheKey& other) const;

    struct s_MatchingCacheKeyComparator {
        bool operator()(const MatchingCacheKey& a, const MatchingCacheKey& b) const;
    };

    int hashValue;
    RuleDefsClosed::Closed closed;
    std::vector<MapCore::Tag> tags;
    uint8_t zoomLevel;
};

} // namespace MapRenderTheme
