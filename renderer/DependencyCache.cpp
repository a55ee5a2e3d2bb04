/*
 * Keeps a per-tile record of labels and symbols that reach across tile edges, so neighbouring
 * tiles draw the same items at matching positions. generateTileAndDependencyOnTile selects the
 * current tile and record. The remove functions then drop candidates that clash with recorded
 * items, or that overhang an edge whose neighbour is already drawn. fillDependencyOnTile marks the
 * tile drawn, records its edge-crossing items into undrawn neighbours' records, and appends the
 * tile's recorded items to its lists. Records are bounded by maxTileRecords and evicted
 * least-recently-used first; the current tile is never evicted.
 */
#include "renderer/DependencyCache.h"

#include "core/MapSettings.h"
#include "renderer/PixelBox.h"

#include <algorithm>

namespace MapGenerator {

namespace {

// The box of a recorded label as the symbol and area-label tests see it.
PixelBox recordedLabelBox(const MapCore::Point& point, const Rect<double>& boundary)
{
    // The point is the label's left edge and reference line, so the box runs from y - h down to y.
    // Example: point (10, 30) with a 40x12 boundary gives (10, 18, 50, 30).
    const double w = boundary.width();
    const double h = boundary.height();
    return { truncateToInt(point.x), truncateToInt(point.y - h), truncateToInt(w + point.x),
        truncateToInt(point.y) };
}

// Grows the symbol's truncated top-left box by margin on every side. Example: x = 5, width 16,
// margin 2 spans 3 to 23.
PixelBox symbolBox(const SymbolContainer& symbol, int margin)
{
    const long long x = truncateToInt(symbol.x);
    const long long y = truncateToInt(symbol.y);
    return { x - margin, y - margin, x + symbol.bitmapWidth() + margin, y + symbol.bitmapHeight() + margin };
}

// A null bitmap counts as zero size, so its recorded box shrinks to a point (plus any margin).
int bitmapWidth(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap)
{
    return bitmap ? bitmap->getWidth() : 0;
}
int bitmapHeight(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap)
{
    return bitmap ? bitmap->getHeight() : 0;
}

} // namespace

// maxTileRecords is the soft limit that trimRecords enforces.
DependencyCache::DependencyCache(size_t maxTileRecords)
    : maxTileRecords(maxTileRecords)
{
}

MapCore::Tile DependencyCache::neighbourTile(Neighbour neighbour) const
{
    // Both tables are indexed by the Neighbour value, so their order must follow that enum. Screen
    // y grows downward, which is why UP is dy = -1. Needs a current tile.
    static const int dx[NEIGHBOUR_COUNT] = { 0, 0, -1, 1, -1, 1, -1, 1 };
    static const int dy[NEIGHBOUR_COUNT] = { -1, 1, 0, 0, -1, -1, 1, 1 };
    return MapCore::Tile(
        currentTile->tileX + dx[neighbour], currentTile->tileY + dy[neighbour], currentTile->zoomLevel);
}

// Example: with T = 256, an item at (10, 300) shifted for DOWN (dy = 1) lands at (10, 44) in the
// lower tile.
MapCore::Point DependencyCache::shiftedPoint(Neighbour neighbour, double x, double y) const
{
    // An item at (x, y) of this tile lies at (x - dx * T, y - dy * T) of the neighbour.
    static const int dx[NEIGHBOUR_COUNT] = { 0, 0, -1, 1, -1, 1, -1, 1 };
    static const int dy[NEIGHBOUR_COUNT] = { -1, 1, 0, 0, -1, -1, 1, 1 };
    const double t = placementTileSize();
    return MapCore::Point(x - dx[neighbour] * t, y - dy[neighbour] * t);
}

// Plain lookup that does not refresh the tile's age; null when the tile has no record.
std::shared_ptr<DependencyOnTile> DependencyCache::findRecord(const MapCore::Tile& tile) const
{
    auto found = records.find(tile);
    return found == records.end() ? nullptr : found->second.record;
}

// A tile without a record counts as not drawn.
bool DependencyCache::isDrawn(const MapCore::Tile& tile) const
{
    auto found = records.find(tile);
    return found != records.end() && found->second.record->drawn;
}

// Only the four side neighbours are checked. Without a current tile the default-constructed edges
// are returned.
DependencyCache::DrawnEdges DependencyCache::drawnEdges() const
{
    DrawnEdges edges;
    if (!currentTile)
        return edges;
    edges.up = isDrawn(neighbourTile(UP));
    edges.down = isDrawn(neighbourTile(DOWN));
    edges.left = isDrawn(neighbourTile(LEFT));
    edges.right = isDrawn(neighbourTile(RIGHT));
    return edges;
}

// Finds or creates the tile's record and moves it to the back of the age queue, making it the
// newest. splice moves the list node in place, so the stored age iterator stays valid. Creating a
// record does not trim; callers trim afterwards.
std::shared_ptr<DependencyOnTile> DependencyCache::recordOf(const MapCore::Tile& tile)
{
    auto found = records.find(tile);
    if (found != records.end()) {
        ageQueue.splice(ageQueue.end(), ageQueue, found->second.age);
        return found->second.record;
    }
    ageQueue.push_back(tile);
    auto record = std::make_shared<DependencyOnTile>();
    records.emplace(tile, Entry { record, std::prev(ageQueue.end()) });
    return record;
}

// Evicts from the oldest end until the limit holds, skipping the current tile. If only that tile
// is left over the limit, the walk reaches the end and stops. An evicted record stays alive while
// currentRecord or another holder keeps its pointer.
void DependencyCache::trimRecords()
{
    auto age = ageQueue.begin();
    while (records.size() > maxTileRecords && age != ageQueue.end()) {
        if (currentTile && *age == *currentTile) {
            ++age;
            continue;
        }
        records.erase(*age);
        age = ageQueue.erase(age);
    }
}

// A null tile clears the current record. Otherwise the record is refreshed before trimming, so it
// is the newest and is also protected by the skip.
void DependencyCache::generateTileAndDependencyOnTile(MapCore::Tile* tile)
{
    currentTile = tile;
    if (!tile) {
        currentRecord.reset();
        return;
    }
    currentRecord = recordOf(*tile);
    trimRecords();
}

// An area label spans x to x + width and y - height to y. A label is dropped when it overhangs an
// edge whose neighbour is already drawn, since that neighbour can no longer show the overhang. The
// bottom test uses the reference line y alone.
void DependencyCache::removeAreaLabelsInAlreadyDrawnAreas(
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    const DrawnEdges edges = drawnEdges();
    const double t = placementTileSize();
    eraseWhere(areaLabels, [&](const std::shared_ptr<PointTextContainer>& label) {
        return (edges.up && label->y - label->height() < 0) || (edges.down && label->y > t)
            || (edges.left && label->x < 0) || (edges.right && label->x + label->width() > t);
    });
}

// The symbol's (x, y) is its top-left corner, so only the bottom and right tests add the bitmap
// size.
void DependencyCache::removeSymbolsFromDrawnAreas(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    const DrawnEdges edges = drawnEdges();
    const double t = placementTileSize();
    eraseWhere(symbols, [&](const std::shared_ptr<SymbolContainer>& symbol) {
        return (edges.up && symbol->y < 0) || (edges.down && symbol->y + symbol->bitmapHeight() > t)
            || (edges.left && symbol->x < 0) || (edges.right && symbol->x + symbol->bitmapWidth() > t);
    });
}

// Label checks run before symbol checks, and each group runs only when the record holds such
// items.
void DependencyCache::removeOverlappingObjectsWithDependencyOnTile(
    std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    if (!currentRecord)
        return;
    if (!currentRecord->labels.empty()) {
        removeOverlappingLabelsWithDependencyLabels(labels);
        removeOverlappingSymbolsWithDependencyLabels(symbols);
        removeOverlappingAreaLabelsWithDependencyLabels(areaLabels);
    }
    if (!currentRecord->symbols.empty()) {
        removeOverlappingSymbolsWithDepencySymbols(symbols, 2);
        removeOverlappingAreaLabelsWithDependencySymbols(areaLabels);
    }
}

// Matching is by text and by identity of the paint objects, not by position.
void DependencyCache::removeOverlappingLabelsWithDependencyLabels(
    std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    if (!currentRecord)
        return;
    // A recorded copy of the same label replaces the tile's own, wherever that lies.
    for (const auto& entry : currentRecord->labels) {
        const DependencyText& recorded = *entry->value;
        eraseWhere(labels, [&](const std::shared_ptr<PointTextContainer>& label) {
            return label->text == recorded.text && label->textPaint == recorded.textPaint
                && label->haloPaint == recorded.haloPaint;
        });
    }
}

// Symbols marked forceDraw survive an overlap with a recorded label.
void DependencyCache::removeOverlappingSymbolsWithDependencyLabels(
    std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    if (!currentRecord)
        return;
    for (const auto& entry : currentRecord->labels) {
        const PixelBox recorded = recordedLabelBox(entry->point, *entry->value->boundary);
        eraseWhere(symbols, [&](const std::shared_ptr<SymbolContainer>& symbol) {
            return !symbol->forceDraw && recorded.overlaps(symbolBox(*symbol, 0));
        });
    }
}

// Area labels have no forceDraw exemption.
void DependencyCache::removeOverlappingAreaLabelsWithDependencyLabels(
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    if (!currentRecord)
        return;
    for (const auto& entry : currentRecord->labels) {
        const PixelBox recorded = recordedLabelBox(entry->point, *entry->value->boundary);
        eraseWhere(areaLabels, [&](const std::shared_ptr<PointTextContainer>& label) {
            const int x = truncateToInt(label->x);
            const int y = truncateToInt(label->y);
            const PixelBox box { x, truncateToInt(y - label->height()), truncateToInt(label->width() + x),
                y };
            return recorded.overlaps(box);
        });
    }
}

// Only the recorded box is grown by margin; the tile's own symbol box is not. With margin 2, a
// symbol within 2 pixels of a recorded symbol is dropped.
void DependencyCache::removeOverlappingSymbolsWithDepencySymbols(
    std::vector<std::shared_ptr<SymbolContainer>>& symbols, int margin)
{
    if (!currentRecord)
        return;
    for (const auto& entry : currentRecord->symbols) {
        const long long x = truncateToInt(entry->point.x);
        const long long y = truncateToInt(entry->point.y);
        const PixelBox recorded { x - margin, y - margin, x + margin + bitmapWidth(entry->value->bitmap),
            y + margin + bitmapHeight(entry->value->bitmap) };
        eraseWhere(symbols, [&](const std::shared_ptr<SymbolContainer>& symbol) {
            return !symbol->forceDraw && recorded.overlaps(symbolBox(*symbol, 0));
        });
    }
}

// No margin and no forceDraw exemption here.
void DependencyCache::removeOverlappingAreaLabelsWithDependencySymbols(
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    if (!currentRecord)
        return;
    for (const auto& entry : currentRecord->symbols) {
        const long long x = truncateToInt(entry->point.x);
        const long long y = truncateToInt(entry->point.y);
        const PixelBox recorded { x, y, x + bitmapWidth(entry->value->bitmap),
            y + bitmapHeight(entry->value->bitmap) };
        eraseWhere(areaLabels, [&](const std::shared_ptr<PointTextContainer>& label) {
            const PixelBox box { truncateToInt(label->x), truncateToInt(label->y - label->height()),
                truncateToInt(label->width() + label->x), truncateToInt(label->y) };
            return recorded.overlaps(box);
        });
    }
}

// Rejected candidates are reset to null rather than erased, so positions in the vector are kept;
// null entries are skipped throughout. The edge test runs even without a record, and its bottom
// test uses >= t.
void DependencyCache::removeReferencePointsFromDependencyCache(
    std::vector<std::shared_ptr<ReferencePosition>>& candidates)
{
    const DrawnEdges edges = drawnEdges();
    const double t = placementTileSize();
    for (auto& candidate : candidates) {
        if (!candidate)
            continue;
        if ((edges.up && candidate->y - candidate->height < 0) || (edges.down && candidate->y >= t)
            || (edges.left && candidate->x < 0) || (edges.right && candidate->x + candidate->width > t))
            candidate.reset();
    }
    if (!currentRecord)
        return;

    auto candidateBox = [](const ReferencePosition& c) {
        return PixelBox { truncateToInt(c.x), truncateToInt(c.y - c.height), truncateToInt(c.width + c.x),
            truncateToInt(c.y) };
    };
    for (const auto& entry : currentRecord->labels) {
        const double x = entry->point.x;
        const double y = entry->point.y;
        const double w = entry->value->boundary->width();
        const double h = entry->value->boundary->height();
        // Recorded label boxes are grown by 2 pixels on each side. Example: point (10, 30) with a
        // 40x12 boundary gives (8, 16, 52, 32).
        const PixelBox recorded { truncateToInt(x) - 2LL, truncateToInt(y - h) - 2LL,
            truncateToInt(w + x + 2), truncateToInt(y + 2) };
        for (auto& candidate : candidates) {
            if (candidate && recorded.overlaps(candidateBox(*candidate)))
                candidate.reset();
        }
    }
    // Recorded symbol boxes are used without a margin.
    for (const auto& entry : currentRecord->symbols) {
        const double x = entry->point.x;
        const double y = entry->point.y;
        const PixelBox recorded { truncateToInt(x), truncateToInt(y),
            truncateToInt(bitmapWidth(entry->value->bitmap) + x),
            truncateToInt(bitmapHeight(entry->value->bitmap) + y) };
        for (auto& candidate : candidates) {
            if (candidate && recorded.overlaps(candidateBox(*candidate)))
                candidate.reset();
        }
    }
}

void DependencyCache::fillDependencyOnTile(std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
    std::vector<std::shared_ptr<WayTextContainer>>& wayNames)
{
    if (!currentRecord)
        return;
    // Drawn first, so that the tile counts as drawn while its own items are recorded.
    currentRecord->drawn = true;
    // Recording into neighbours happens only when the tile has items of its own.
    if (!labels.empty() || !symbols.empty() || !areaLabels.empty() || !wayNames.empty())
        fillDependencyOnTile2(labels, symbols, areaLabels, wayNames);
    // Appends every item now in the tile's record to the lists, each at its record position.
    if (!currentRecord->labels.empty())
        addLabelsFromDependencyOnTile(labels);
    if (!currentRecord->symbols.empty())
        addSymbolsFromDependencyOnTile(symbols);
    // Recording may have created neighbour records beyond the limit.
    trimRecords();
}

void DependencyCache::fillDependencyOnTile2(std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
    std::vector<std::shared_ptr<WayTextContainer>>& /*wayNames*/)
{
    if (!currentRecord || !currentTile)
        return;
    // Creates or refreshes all eight neighbour records first, so in the age queue they become the
    // newest after the current tile, with DOWN_RIGHT last.
    static const Neighbour order[NEIGHBOUR_COUNT]
        = { UP, DOWN, LEFT, RIGHT, DOWN_LEFT, UP_RIGHT, UP_LEFT, DOWN_RIGHT };
    for (Neighbour neighbour : order)
        recordOf(neighbourTile(neighbour));

    // Point labels and area labels both go into the neighbours' label lists.
    fillDependencyLabels(labels);
    fillDependencyLabels(areaLabels);
    for (const auto& symbol : symbols)
        recordSymbol(symbol);
}

void DependencyCache::fillDependencyLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    if (!currentRecord || !currentTile)
        return;
    for (const auto& label : labels)
        recordLabel(label);
}

// The shared description is made lazily, only when a side crossing reaches an undrawn neighbour.
// Making it also stores the item at its own coordinates in the current record. Diagonal neighbours
// are considered only under an up or down crossing. Example: a label crossing up and left with
// nothing drawn is recorded for UP, UP_LEFT and LEFT, giving tiles [current, UP, UP_LEFT, LEFT].
// The description is passed by reference so the caller can tell whether anything was recorded.
template <typename Description, typename MakeDescription>
void DependencyCache::recordItem(const Crossing& crossing, double x, double y,
    std::shared_ptr<Description>& description,
    std::vector<std::shared_ptr<Dependency<std::shared_ptr<Description>>>> DependencyOnTile::*list,
    MakeDescription makeDescription)
{
    using Item = Dependency<std::shared_ptr<Description>>;
    auto ensureDescription = [&]() {
        if (description)
            return;
        description = makeDescription();
        ((*currentRecord).*list).push_back(std::make_shared<Item>(MapCore::Point(x, y), description));
    };
    auto recordFor = [&](Neighbour neighbour) {
        const MapCore::Tile tile = neighbourTile(neighbour);
        std::shared_ptr<DependencyOnTile> record = recordOf(tile);
        ((*record).*list).push_back(std::make_shared<Item>(shiftedPoint(neighbour, x, y), description));
        description->tiles.push_back(tile);
    };

    if (crossing.up && !isDrawn(neighbourTile(UP))) {
        ensureDescription();
        recordFor(UP);
        if (crossing.diagonalLeft && !isDrawn(neighbourTile(UP_LEFT)))
            recordFor(UP_LEFT);
        if (crossing.diagonalRight && !isDrawn(neighbourTile(UP_RIGHT)))
            recordFor(UP_RIGHT);
    }
    if (crossing.down && !isDrawn(neighbourTile(DOWN))) {
        ensureDescription();
        recordFor(DOWN);
        if (crossing.diagonalLeft && !isDrawn(neighbourTile(DOWN_LEFT)))
            recordFor(DOWN_LEFT);
        if (crossing.diagonalRight && !isDrawn(neighbourTile(DOWN_RIGHT)))
            recordFor(DOWN_RIGHT);
    }
    if (crossing.left && !isDrawn(neighbourTile(LEFT))) {
        ensureDescription();
        recordFor(LEFT);
    }
    if (crossing.right && !isDrawn(neighbourTile(RIGHT))) {
        ensureDescription();
        recordFor(RIGHT);
    }
}

// The top test uses the label's top, y - h. The bottom test uses the reference line plus half the
// height. Example with t = 256 and h = 12: y = 250 gives 256, not past the edge; y = 251 gives
// 257, which crosses.
void DependencyCache::recordLabel(const std::shared_ptr<PointTextContainer>& label)
{
    const double t = placementTileSize();
    const double x = label->x;
    const double y = label->y;
    const double w = label->width();
    const double h = label->height();
    const bool left = x < 0;
    const bool right = x + w > t;
    const Crossing own { y - h<0, y + h / 2> t, left, right, left, right };

    std::shared_ptr<DependencyText> description;
    auto make = [&]() { return std::make_shared<DependencyText>(*label, *currentTile); };
    recordItem(own, x, y, description, &DependencyOnTile::labels, make);
    // Returns once the text itself was recorded, or when the label has no symbol to follow.
    if (description || !label->symbol)
        return;

    // A label whose text stays inside still follows its symbol across the edge; the symbol
    // touching an edge counts as crossing it.
    const SymbolContainer& symbol = *label->symbol;
    const double sx = symbol.x;
    const double sy = symbol.y;
    const double sw = symbol.bitmapWidth();
    const double sh = symbol.bitmapHeight();
    // The sides use <= and >=, while the diagonals keep strict comparisons. The label is still
    // recorded at its own (x, y).
    const Crossing bySymbol { sy <= 0, sy + sh >= t, sx <= 0, sx + sw >= t, sx<0, sx + sw> t };
    recordItem(bySymbol, x, y, description, &DependencyOnTile::labels, make);
}

// Strict comparisons: a symbol exactly touching an edge is not recorded.
void DependencyCache::recordSymbol(const std::shared_ptr<SymbolContainer>& symbol)
{
    const double t = placementTileSize();
    const double x = symbol->x;
    const double y = symbol->y;
    const bool left = x < 0;
    const bool right = x + symbol->bitmapWidth() > t;
    const Crossing crossing { y<0, y + symbol->bitmapHeight()> t, left, right, left, right };

    std::shared_ptr<DependencySymbol> description;
    recordItem(crossing, x, y, description, &DependencyOnTile::symbols, [&]() {
        return std::make_shared<DependencySymbol>(
            symbol->bitmap, symbol->forceDraw, symbol->priority, *currentTile);
    });
}

// Each recorded label becomes a new container at its record position, built from the description.
// The record keeps ownership of that description.
void DependencyCache::addLabelsFromDependencyOnTile(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    if (!currentRecord)
        return;
    for (const auto& entry : currentRecord->labels)
        labels.push_back(
            std::make_shared<PointTextContainer>(entry->point.x, entry->point.y, entry->value.get()));
}

// Each recorded symbol becomes a new container at its record position, with the recorded bitmap,
// forceDraw and priority.
void DependencyCache::addSymbolsFromDependencyOnTile(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    if (!currentRecord)
        return;
    for (const auto& entry : currentRecord->symbols)
        symbols.push_back(std::make_shared<SymbolContainer>(
            entry->value->bitmap, entry->point, entry->value->forceDraw, entry->value->priority));
}

} // namespace MapGenerator
