#pragma once

#include "core/MapTypes.h"
#include "renderer/Dependency.h"
#include "renderer/PointTextContainer.h"
#include "renderer/ReferencePosition.h"
#include "renderer/SymbolContainer.h"
#include "renderer/WayTextContainer.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace MapGenerator {

// Keeps labels and symbols consistent across tile borders. For every tile seen it keeps a
// record: whether the tile was drawn, and the items that crossing tiles asked it to draw,
// in its own pixels. A tile drawn before its neighbour records its border-crossing items
// for it; a tile drawn after its neighbour drops the items that would reach into it.
//
// Records are keyed by the whole tile: tiles (x, y) and (x + 1, y - 31) share a hash code
// and must not share labels. At most maxTileRecords tiles keep a record; the tiles least
// recently drawn or recorded for are forgotten first, so a long session stays bounded.
class DependencyCache {
public:
    static constexpr size_t MAX_TILE_RECORDS = 4096;

    explicit DependencyCache(size_t maxTileRecords = MAX_TILE_RECORDS);

    // Makes the tile (which the caller keeps alive while it is drawn) the current one.
    void generateTileAndDependencyOnTile(MapCore::Tile* tile);

    void removeAreaLabelsInAlreadyDrawnAreas(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);
    void removeSymbolsFromDrawnAreas(std::vector<std::shared_ptr<SymbolContainer>>& symbols);

    void removeOverlappingObjectsWithDependencyOnTile(
        std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    void removeOverlappingLabelsWithDependencyLabels(
        std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void removeOverlappingSymbolsWithDependencyLabels(std::vector<std::shared_ptr<SymbolContainer>>& symbols);
    void removeOverlappingAreaLabelsWithDependencyLabels(
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);
    void removeOverlappingSymbolsWithDepencySymbols(
        std::vector<std::shared_ptr<SymbolContainer>>& symbols, int margin);
    void removeOverlappingAreaLabelsWithDependencySymbols(
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels);

    // Empties (resets) the candidates that reach into a drawn edge neighbour or hit an item
    // recorded for the current tile.
    void removeReferencePointsFromDependencyCache(
        std::vector<std::shared_ptr<ReferencePosition>>& candidates);

    void fillDependencyOnTile(std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
        std::vector<std::shared_ptr<WayTextContainer>>& wayNames);
    void fillDependencyOnTile2(std::vector<std::shared_ptr<PointTextContainer>>& labels,
        std::vector<std::shared_ptr<SymbolContainer>>& symbols,
        std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
        std::vector<std::shared_ptr<WayTextContainer>>& wayNames);
    void fillDependencyLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void addLabelsFromDependencyOnTile(std::vector<std::shared_ptr<PointTextContainer>>& labels);
    void addSymbolsFromDependencyOnTile(std::vector<std::shared_ptr<SymbolContainer>>& symbols);

    // The record of a tile, or null when the cache keeps none for it.
    std::shared_ptr<DependencyOnTile> findRecord(const MapCore::Tile& tile) const;
    size_t recordCount() const { return records.size(); }

private:
    enum Neighbour { UP, DOWN, LEFT, RIGHT, UP_LEFT, UP_RIGHT, DOWN_LEFT, DOWN_RIGHT, NEIGHBOUR_COUNT };

    struct Entry {
        std::shared_ptr<DependencyOnTile> record;
        std::list<MapCore::Tile>::iterator age;
    };

    // Which of the four edge neighbours of the current tile are drawn.
    struct DrawnEdges {
        bool up = false;
        bool down = false;
        bool left = false;
        bool right = false;
    };

    // The crossing tests of one item, in the current tile's pixels. The diagonal neighbours
    // are reached through the up and down steps with their own left and right tests.
    struct Crossing {
        bool up;
        bool down;
        bool left;
        bool right;
        bool diagonalLeft;
        bool diagonalRight;
    };

    MapCore::Tile neighbourTile(Neighbour neighbour) const;
    MapCore::Point shiftedPoint(Neighbour neighbour, double x, double y) const;
    bool isDrawn(const MapCore::Tile& tile) const;
    DrawnEdges drawnEdges() const;
    // The record of a tile, made when missing; renews its age.
    std::shared_ptr<DependencyOnTile> recordOf(const MapCore::Tile& tile);
    void trimRecords();

    // Records one item for the undrawn neighbours it crosses into; makeDescription creates
    // the shared description (and the current tile's own entry) on first need.
    template <typename Description, typename MakeDescription>
    void recordItem(const Crossing& crossing, double x, double y, std::shared_ptr<Description>& description,
        std::vector<std::shared_ptr<Dependency<std::shared_ptr<Description>>>> DependencyOnTile::*list,
        MakeDescription makeDescription);
    void recordLabel(const std::shared_ptr<PointTextContainer>& label);
    void recordSymbol(const std::shared_ptr<SymbolContainer>& symbol);

    std::map<MapCore::Tile, Entry> records;
    // Tiles from the least to the most recently used.
    std::list<MapCore::Tile> ageQueue;
    size_t maxTileRecords;
    std::shared_ptr<DependencyOnTile> currentRecord;
    MapCore::Tile* currentTile = nullptr;
};

} // namespace MapGenerator
