#pragma once

#include "core/MapTypes.h"
#include "renderer/DependencyCache.h"
#include "renderer/PointTextContainer.h"
#include "renderer/ReferencePosition.h"
#include "renderer/SymbolContainer.h"
#include "renderer/WayTextContainer.h"

#include <memory>
#include <vector>

namespace MapGenerator {

// Decides which labels and symbols of one tile are drawn and where each point label goes.
// The lists arrive sorted by descending priority, so an earlier item wins every overlap
// test; every removal keeps the order of the items that remain. Coordinates are tile
// pixels over the scaled tile size, read afresh at each test.
class LabelPlacement {
public:
    LabelPlacement();

    // The whole placement of one tile. labels is only read; result receives the point
    // labels to draw. symbols, areaLabels and wayNames are thinned in place, and symbols and
    // result also receive what the neighbours recorded for this tile.
    void placeLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
        std::vector<std::shared_ptr<WayTextContainer>>& wayNames, std::shared_ptr<MapCore::Tile>& tile,
        std::vector<std::shared_ptr<PointTextContainer>>& result);

    void preprocessAreaLabels(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);
    void removeOverlappingAreaLabels(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);
    void preprocessSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    void removeOverlappingSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    void removeOverlappingWaynames(std::vector<std::shared_ptr<WayTextContainer>>& wayNames);
    void removeOverlappingSymbolsWithAreaLabels(std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);
    void removeEmptySymbolReferences(std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    // Places the point labels level by level, highest priority first: a label takes only a
    // place that no label of a higher priority took. Within one priority the sweep goes from
    // the top of the tile down. The placed labels are appended to result as new objects, in
    // the order they were placed.
    void processFourPointGreedy(std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
        std::vector<std::shared_ptr<PointTextContainer>>& result);
    void removeNonValidateReferencePosition(std::vector<std::shared_ptr<ReferencePosition>>& candidates,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);

    // Out-of-tile predicates: true for an item to remove. The area label's x is already
    // centred, the point label's is not.
    bool removeOutOfTileAreaLabelsHelper(std::shared_ptr<PointTextContainer> label);
    bool removeOutOfTileLabelsHelper(std::shared_ptr<PointTextContainer> label);
    bool removeOutOfTileSymbolsHelper(std::shared_ptr<SymbolContainer> symbol);

    void centerLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void removeOutOfTileAreaLabels(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);
    void removeOutOfTileLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void preprocessLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void removeOutOfTileSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    // The two-candidate variant of the sweep (above or below the symbol).
    void processTwoPointGreedy(std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
        std::vector<std::shared_ptr<PointTextContainer>>& result);

    std::shared_ptr<DependencyCache> dependencyCache;
};

} // namespace MapGenerator
