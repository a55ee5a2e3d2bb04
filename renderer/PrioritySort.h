#pragma once

#include "renderer/PointTextContainer.h"
#include "renderer/SymbolContainer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace MapGenerator {

// Highest priority first. Equal priorities keep their order of collection, so which label
// wins an overlap does not depend on the sort implementation.
inline void sortByDescendingPriority(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    std::stable_sort(symbols.begin(), symbols.end(), SymbolContainer::SymbolContainerComparator);
}

inline void sortByDescendingPriority(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    std::stable_sort(labels.begin(), labels.end(), PointTextContainer::PointTextContainerComparator);
}

} // namespace MapGenerator
