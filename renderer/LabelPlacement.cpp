/*
 * Places the point labels, symbols, area labels and way names of one map tile so that they do not
 * overlap, working with a DependencyCache that carries items across tile borders. placeLabels runs
 * the whole pipeline. It prunes each kind of item against the tile bounds and against earlier
 * items of its kind, and prunes symbols against area labels. It then lets the cache drop what
 * clashes with neighbour tiles, places point labels greedily and finally records the result in the
 * cache for later neighbours. Placement builds candidate reference positions around each label,
 * resets those that hit symbols, area labels or cached items, and picks survivors with ordered
 * sweeps over std::map sets keyed by a coordinate.
 */
#include "renderer/LabelPlacement.h"

#include "core/MapSettings.h"
#include "renderer/PixelBox.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace MapGenerator {

namespace {

// The right candidate sits a single-precision tenth of a pixel higher than the left one,
// which keeps the two apart in the sweep's sets, whose keys are unique.
const double RIGHT_CANDIDATE_LIFT = static_cast<double>(0.1f);

// Box of a symbol from the truncateToInt values of its x and y plus its bitmap size, grown by
// margin on every side; a margin of 2 on the kept symbol and 0 on the tested one gives two pixels
// of clearance.
PixelBox symbolBox(const SymbolContainer& symbol, int margin)
{
    const long long x = truncateToInt(symbol.x);
    const long long y = truncateToInt(symbol.y);
    return { x - margin, y - margin, x + symbol.bitmapWidth() + margin, y + symbol.bitmapHeight() + margin };
}

// A candidate's y is its baseline, so the box spans height pixels above y and width pixels to the
// right of x.
PixelBox candidateBox(const ReferencePosition& candidate)
{
    return { truncateToInt(candidate.x), truncateToInt(candidate.y - candidate.height),
        truncateToInt(candidate.width + candidate.x), truncateToInt(candidate.y) };
}

// An area label as symbols and candidates meet it: spanning y - h to y, with a margin.
PixelBox areaLabelBoxAgainstCandidates(const PointTextContainer& label)
{
    const int x = truncateToInt(label.x);
    const int y = truncateToInt(label.y);
    // The top is derived from the already converted y, so the fractional part of label.y never
    // enters it.
    return { x - 2LL, truncateToInt(y - label.height() - 2), truncateToInt(label.width() + x + 2), y + 2LL };
}

// The label the sweep places for the label at (x, y). It keeps the caption's background,
// which its boundary already made room for during placement.
std::shared_ptr<PointTextContainer> placedLabel(const PointTextContainer& label, double x, double y)
{
    // Builds a fresh container at the chosen point rather than moving the input label, so label
    // objects shared with the caller keep their own positions.
    auto placed = std::make_shared<PointTextContainer>(
        label.text, x, y, label.textPaint, label.haloPaint, label.symbol, label.forceDraw, label.priority);
    placed->setBackground(
        label.backgroundFill, label.backgroundStroke, label.backgroundOver, label.backgroundRounded);
    return placed;
}

using CandidateSet = std::map<double, std::shared_ptr<ReferencePosition>>;

// One label as both sweeps lay its candidates out around it.
struct LabelFrame {
    // x and y are the label's position as given, w and h its text width and height.
    double x, y, w, h;
    int index;
    // A reference to the label's own symbol pointer; the frame lives only for one layout call,
    // while the label is alive.
    const std::shared_ptr<SymbolContainer>& symbol;

    std::shared_ptr<ReferencePosition> at(double cx, double cy) const
    {
        // Each candidate remembers its label index, so a sweep can find the sibling candidates at
        // perLabel * index + k; width and height are narrowed to float.
        return std::make_shared<ReferencePosition>(
            cx, cy, index, static_cast<float>(w), static_cast<float>(h), symbol);
    }
};

// Entry perLabel * i + k is label i's candidate k; layout fills the perLabel entries of
// one label, from its frame.
template <typename Layout>
std::vector<std::shared_ptr<ReferencePosition>> labelCandidates(
    const std::vector<std::shared_ptr<PointTextContainer>>& labels, size_t perLabel, Layout layout)
{
    // Every slot starts null; a null label, or a layout that fills fewer than perLabel slots,
    // leaves nulls that every later loop skips.
    std::vector<std::shared_ptr<ReferencePosition>> candidates(perLabel * labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i])
            continue;
        const PointTextContainer& label = *labels[i];
        const LabelFrame frame { label.x, label.y, label.width(), label.height(), static_cast<int>(i), label.symbol };
        layout(frame, &candidates[perLabel * i]);
    }
    return candidates;
}

// The indices of the labels of one priority, in list order.
using LevelRange = std::pair<const size_t*, const size_t*>;

// The greedy sweep from the top of the tile over the candidates of the given labels (4 per
// label, entry 4i + k for label i): the highest remaining candidate is placed, then every
// candidate of the same label, and every candidate that would collide with the placed box,
// leaves. Appends the placed labels to result and, when taken is given, their boxes to it.
void sweepTopDown(const std::vector<std::shared_ptr<PointTextContainer>>& labels,
    const std::vector<std::shared_ptr<ReferencePosition>>& candidates, LevelRange level,
    std::vector<std::shared_ptr<PointTextContainer>>& result, std::vector<PixelBox>* taken)
{
    // By the reference line and by the top; keys are unique, the candidate entered first
    // keeps a key.
    CandidateSet byLine;
    CandidateSet byTop;
    // Only the labels of this priority level enter the sets.
    for (const size_t* label = level.first; label != level.second; ++label) {
        const size_t index = *label;
        for (size_t k = 0; k < 4; ++k) {
            const auto& candidate = candidates[4 * index + k];
            if (!candidate)
                continue;
            byLine.emplace(candidate->y, candidate);
            byTop.emplace(candidate->y - candidate->height, candidate);
        }
    }

    while (!byLine.empty()) {
        // The smallest key is the remaining candidate whose baseline lies nearest the top of the
        // tile.
        const std::shared_ptr<ReferencePosition> chosen = byLine.begin()->second;
        byLine.erase(byLine.begin());
        const size_t index = static_cast<size_t>(chosen->labelIndex);
        result.push_back(placedLabel(*labels[index], chosen->x, chosen->y));
        if (taken)
            taken->push_back(candidateBox(*chosen));
        // With nothing left, the sibling and collision pruning below would change nothing.
        if (byLine.empty())
            break;

        // Siblings are erased by key; erasing a key that is already gone does nothing in std::map.
        for (size_t k = 0; k < 4; ++k) {
            const auto& own = candidates[4 * index + k];
            if (own)
                byLine.erase(own->y);
        }
        for (size_t k = 0; k < 4; ++k) {
            const auto& own = candidates[4 * index + k];
            if (own)
                byTop.erase(own->y - own->height);
        }

        const double chosenRight = chosen->x + chosen->width;
        std::vector<std::shared_ptr<ReferencePosition>> reaching;
        // Candidates leave byTop in order of their top edge while each one starts left of the
        // chosen box's right edge; the first one starting at or beyond it ends the scan.
        while (!byTop.empty() && byTop.begin()->second->x < chosenRight) {
            reaching.push_back(byTop.begin()->second);
            byTop.erase(byTop.begin());
        }
        for (const auto& candidate : reaching) {
            // A reaching candidate is hit when its baseline lies within its own height of the
            // chosen baseline: with a chosen baseline at 100 and a candidate 12 high, baselines
            // from 88 to 112 are hit.
            const bool hit = candidate->x <= chosenRight && chosen->y - candidate->height <= candidate->y
                && candidate->y <= chosen->y + candidate->height;
            // A hit candidate leaves byLine and can no longer be chosen; a miss goes back to byTop
            // for later choices.
            if (hit)
                byLine.erase(candidate->y);
            else
                byTop.emplace(candidate->y - candidate->height, candidate);
        }
    }
}

} // namespace

// Each placer owns one cache, so the cache's tile records persist across all tiles this object
// places.
LabelPlacement::LabelPlacement()
    : dependencyCache(std::make_shared<DependencyCache>())
{
}

void LabelPlacement::placeLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
    std::vector<std::shared_ptr<WayTextContainer>>& wayNames, std::shared_ptr<MapCore::Tile>& tile,
    std::vector<std::shared_ptr<PointTextContainer>>& result)
{
    // Copies only the shared pointers, so the label objects are shared with labels, and later
    // changes to them, such as a dropped symbol reference, are visible to the caller.
    result = labels;
    // Must come first: every later cache call works on the current tile set here.
    dependencyCache->generateTileAndDependencyOnTile(tile.get());
    preprocessAreaLabels(areaLabels);
    // Point labels get no centering step; their helper treats x as the horizontal centre.
    eraseWhere(result, [this](const std::shared_ptr<PointTextContainer>& label) {
        return removeOutOfTileLabelsHelper(label);
    });
    preprocessSymbols(symbols);
    removeOverlappingWaynames(wayNames);
    // A label whose symbol was dropped is then placed like one without a symbol.
    removeEmptySymbolReferences(result, symbols);
    // Area labels win over symbols; this runs after symbol pruning, so symbols already dropped are
    // not tested again.
    removeOverlappingSymbolsWithAreaLabels(symbols, areaLabels);
    // Runs after the local pruning, so the cache compares only items that could still be drawn.
    dependencyCache->removeOverlappingObjectsWithDependencyOnTile(result, areaLabels, symbols);
    // With no labels left, placement is skipped and result stays empty.
    if (!result.empty()) {
        std::vector<std::shared_ptr<PointTextContainer>> placed;
        processFourPointGreedy(result, symbols, areaLabels, placed);
        result = std::move(placed);
    }
    // Records the final placement last, so neighbours drawn later see exactly what this tile drew.
    dependencyCache->fillDependencyOnTile(result, symbols, areaLabels, wayNames);
}

void LabelPlacement::preprocessAreaLabels(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    // Centering moves x from the centre to the left edge on the shared objects, so it must run
    // once per label and before every test that treats x as the left edge.
    centerLabels(areaLabels);
    removeOutOfTileAreaLabels(areaLabels);
    // Local overlaps are settled before the cache is consulted.
    removeOverlappingAreaLabels(areaLabels);
    if (!areaLabels.empty())
        dependencyCache->removeAreaLabelsInAlreadyDrawnAreas(areaLabels);
}

void LabelPlacement::removeOverlappingAreaLabels(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    // Earlier labels win: each kept label removes every later one whose box meets its own box
    // grown by 2 pixels. For a first label at x 10 with width 20, that box spans 8 to 32. Here
    // both boxes span y to y + height.
    for (size_t i = 0; i < areaLabels.size(); ++i) {
        const PointTextContainer& first = *areaLabels[i];
        const PixelBox firstBox { truncateToInt(first.x) - 2LL, truncateToInt(first.y) - 2LL,
            truncateToInt(first.x + first.width()) + 2LL, truncateToInt(first.y + first.height() + 2) };
        // j advances only when nothing was erased, since an erase shifts the next label into slot
        // j.
        for (size_t j = i + 1; j < areaLabels.size();) {
            const PointTextContainer& later = *areaLabels[j];
            const PixelBox laterBox { truncateToInt(later.x), truncateToInt(later.y),
                truncateToInt(later.x + later.width()), truncateToInt(later.y + later.height()) };
            if (firstBox.overlaps(laterBox))
                areaLabels.erase(areaLabels.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

void LabelPlacement::preprocessSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    // Out-of-tile symbols go first, so they cannot remove in-tile symbols through overlap.
    removeOutOfTileSymbols(symbols);
    removeOverlappingSymbols(symbols);
    dependencyCache->removeSymbolsFromDrawnAreas(symbols);
}

void LabelPlacement::removeOverlappingSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    // Earlier symbols win, with a 2-pixel margin around the kept one and none around the later
    // one.
    for (size_t i = 0; i < symbols.size(); ++i) {
        const SymbolContainer& first = *symbols[i];
        const PixelBox firstBox = symbolBox(first, 2);
        for (size_t j = i + 1; j < symbols.size();) {
            const SymbolContainer& later = *symbols[j];
            // A forced symbol gives way only to an earlier copy of its own bitmap.
            const bool tested = !later.forceDraw || later.bitmap == first.bitmap;
            if (tested && firstBox.overlaps(symbolBox(later, 0)))
                symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

void LabelPlacement::removeOverlappingWaynames(std::vector<std::shared_ptr<WayTextContainer>>& wayNames)
{
    for (size_t i = 0; i < wayNames.size(); ++i) {
        const std::vector<double>& s = wayNames[i]->segment;
        // Each corner is widened before the corners are ordered, so a segment running
        // upwards gets a box 4 pixels inside its own extent vertically.
        const double ax = s[0] - 4, ay = s[1] - 4, bx = s[2] + 4, by = s[3] + 4;
        // The box of label i is widened and the box of label j is not; only a later way name with
        // the same text is removed, so differently named ways may overlap.
        const double minXi = std::min(ax, bx), maxXi = std::max(ax, bx);
        const double minYi = std::min(ay, by), maxYi = std::max(ay, by);
        for (size_t j = i + 1; j < wayNames.size();) {
            const std::vector<double>& t = wayNames[j]->segment;
            const double minXj = std::min(t[0], t[2]), maxXj = std::max(t[0], t[2]);
            const double minYj = std::min(t[1], t[3]), maxYj = std::max(t[1], t[3]);
            // Touching edges count as overlap, because every test uses >=.
            const bool overlap = maxXj >= minXi && maxXi >= minXj && maxYj >= minYi && maxYi >= minYj;
            if (overlap && wayNames[j]->text == wayNames[i]->text)
                wayNames.erase(wayNames.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

void LabelPlacement::removeOverlappingSymbolsWithAreaLabels(
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    for (const auto& label : areaLabels) {
        // The area label's box runs from height above its baseline y down to y, with 2 pixels
        // added around it, while the symbol's box is not widened.
        const PixelBox labelBox { truncateToInt(label->x) - 2LL,
            truncateToInt(label->y - label->height()) - 2LL, truncateToInt(label->x + label->width() + 2),
            truncateToInt(label->y + 2) };
        eraseWhere(symbols, [&](const std::shared_ptr<SymbolContainer>& symbol) {
            // A forced symbol is never removed here, whatever it overlaps.
            if (symbol->forceDraw)
                return false;
            const PixelBox box { truncateToInt(symbol->x), truncateToInt(symbol->y),
                truncateToInt(symbol->x + symbol->bitmapWidth()),
                truncateToInt(symbol->y + symbol->bitmapHeight()) };
            return labelBox.overlaps(box);
        });
    }
}

void LabelPlacement::removeEmptySymbolReferences(std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    // Membership is by object identity: a label keeps its symbol only when that very container
    // survived pruning.
    std::unordered_set<const SymbolContainer*> present;
    for (const auto& symbol : symbols)
        present.insert(symbol.get());
    for (const auto& label : labels) {
        if (label && label->symbol && present.count(label->symbol.get()) == 0)
            label->symbol.reset();
    }
}

void LabelPlacement::removeNonValidateReferencePosition(
    std::vector<std::shared_ptr<ReferencePosition>>& candidates,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    // Candidates are reset in place rather than erased, so index 4i + k (or 2i + k) still names
    // label i's candidate k.
    for (const auto& symbol : symbols) {
        const PixelBox box = symbolBox(*symbol, 2);
        for (auto& candidate : candidates) {
            if (candidate && box.overlaps(candidateBox(*candidate)))
                candidate.reset();
        }
    }
    for (const auto& label : areaLabels) {
        const PixelBox box = areaLabelBoxAgainstCandidates(*label);
        for (auto& candidate : candidates) {
            if (candidate && box.overlaps(candidateBox(*candidate)))
                candidate.reset();
        }
    }
    // The cache step runs last and sees only candidates that survived the local tests.
    dependencyCache->removeReferencePointsFromDependencyCache(candidates);
}

void LabelPlacement::processFourPointGreedy(std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
    std::vector<std::shared_ptr<PointTextContainer>>& result)
{
    // Entry 4i + k is label i's candidate up, down, left or right of its symbol.
    std::vector<std::shared_ptr<ReferencePosition>> candidates
        = labelCandidates(labels, 4, [](const LabelFrame& f, std::shared_ptr<ReferencePosition>* slot) {
              // A label without a symbol gets one candidate, centred horizontally on its x with
              // its baseline at y; slots 1 to 3 stay null.
              if (!f.symbol) {
                  slot[0] = f.at(f.x - f.w / 2, f.y);
                  return;
              }
              // Half the symbol's size as int; each candidate keeps a 4-pixel gap from the symbol.
              const int sw = f.symbol->bitmapWidth() / 2;
              const int sh = f.symbol->bitmapHeight() / 2;
              // For a label at (100, 100), 40 by 10, with a 20 by 20 symbol, the candidates are up
              // (80, 86), down (80, 124), left (46, 105) and right (114, 105 minus the lift).
              slot[0] = f.at(f.x - f.w / 2, f.y - sh - 4);
              slot[1] = f.at(f.x - f.w / 2, f.y + sh + f.h + 4);
              slot[2] = f.at(f.x - sw - f.w - 4, f.y + f.h / 2);
              slot[3] = f.at(f.x + sw + 4, f.y + f.h / 2 - RIGHT_CANDIDATE_LIFT);
          });

    removeNonValidateReferencePosition(candidates, symbols, areaLabels);

    // Level by level, highest priority first; equal priorities keep their list order.
    std::vector<size_t> order;
    order.reserve(labels.size());
    // Only indices of non-null labels enter order, so the priority comparison never dereferences
    // null.
    for (size_t i = 0; i < labels.size(); ++i) {
        if (labels[i])
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
        [&labels](size_t a, size_t b) { return labels[a]->priority > labels[b]->priority; });

    // Boxes of the labels placed at the levels above the current one.
    std::vector<PixelBox> taken;
    for (size_t first = 0; first < order.size();) {
        const int priority = labels[order[first]]->priority;
        // end stops at the first label of a different priority, so [first, end) is exactly one
        // level.
        size_t end = first + 1;
        while (end < order.size() && labels[order[end]]->priority == priority)
            ++end;
        const LevelRange level { order.data() + first, order.data() + end };
        if (!taken.empty()) {
            // A lower priority takes only what no higher one took.
            for (const size_t* label = level.first; label != level.second; ++label) {
                const size_t index = *label;
                for (size_t k = 0; k < 4; ++k) {
                    auto& candidate = candidates[4 * index + k];
                    if (!candidate)
                        continue;
                    const PixelBox box = candidateBox(*candidate);
                    // Any overlap with a box placed at a higher level resets the candidate, so it
                    // never enters this level's sweep.
                    if (std::any_of(taken.begin(), taken.end(),
                            [&box](const PixelBox& placed) { return placed.overlaps(box); }))
                        candidate.reset();
                }
            }
        }
        // Boxes are collected only while lower levels remain to be checked against them; the last
        // level passes null.
        sweepTopDown(labels, candidates, level, result, end < order.size() ? &taken : nullptr);
        first = end;
    }
}

bool LabelPlacement::removeOutOfTileAreaLabelsHelper(std::shared_ptr<PointTextContainer> label)
{
    // Returns true to drop the label. x is its left edge after centering and t is the size of the
    // placement tile; the vertical tests are y - h > t and y + h < 0.
    const double t = placementTileSize();
    const double w = label->width();
    const double h = label->height();
    return label->x > t || label->y - h > t || label->x + w < 0 || label->y + h < 0;
}

bool LabelPlacement::removeOutOfTileLabelsHelper(std::shared_ptr<PointTextContainer> label)
{
    const double t = placementTileSize();
    const double w = label->width();
    const double h = label->height();
    // Here x is the label's centre, so its left edge lies half the width to the left. The text
    // spans y - h to y, so a baseline above 0 puts the whole label above the tile.
    const double left = label->x - w / 2;
    return left > t || label->y - h > t || left + w < 0 || label->y < 0;
}

bool LabelPlacement::removeOutOfTileSymbolsHelper(std::shared_ptr<SymbolContainer> symbol)
{
    const double t = placementTileSize();
    // A symbol's x and y are its top-left corner; it is dropped only when its whole bitmap lies
    // outside the tile.
    return symbol->x > t || symbol->y > t || symbol->x + symbol->bitmapWidth() < 0
        || symbol->y + symbol->bitmapHeight() < 0;
}

void LabelPlacement::centerLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    // Shifts each label left by half its width, which makes x its left edge.
    for (const auto& label : labels)
        label->x = label->x - label->width() / 2;
}

void LabelPlacement::removeOutOfTileAreaLabels(std::vector<std::shared_ptr<PointTextContainer>>& areaLabels)
{
    eraseWhere(areaLabels, [this](const std::shared_ptr<PointTextContainer>& label) {
        return removeOutOfTileAreaLabelsHelper(label);
    });
}

void LabelPlacement::removeOutOfTileLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    eraseWhere(labels, [this](const std::shared_ptr<PointTextContainer>& label) {
        return removeOutOfTileLabelsHelper(label);
    });
}

void LabelPlacement::preprocessLabels(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    removeOutOfTileLabels(labels);
}

void LabelPlacement::removeOutOfTileSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    eraseWhere(symbols, [this](const std::shared_ptr<SymbolContainer>& symbol) {
        return removeOutOfTileSymbolsHelper(symbol);
    });
}

void LabelPlacement::processTwoPointGreedy(std::vector<std::shared_ptr<PointTextContainer>>& labels,
    std::vector<std::shared_ptr<SymbolContainer>>& symbols,
    std::vector<std::shared_ptr<PointTextContainer>>& areaLabels,
    std::vector<std::shared_ptr<PointTextContainer>>& result)
{
    // Entry 2i is label i's candidate above its symbol, 2i + 1 the one below.
    std::vector<std::shared_ptr<ReferencePosition>> candidates
        = labelCandidates(labels, 2, [](const LabelFrame& f, std::shared_ptr<ReferencePosition>* slot) {
              // Without a symbol only the above slot is filled, shifted left by the lift.
              if (!f.symbol) {
                  slot[0] = f.at(f.x - f.w / 2 - RIGHT_CANDIDATE_LIFT, f.y);
                  return;
              }
              // The lift puts the above candidate a tenth of a pixel left of the below one, so
              // their keys in byLeft and byRight differ. For a label at (100, 100), 40 by 10, with
              // a 20-pixel-high symbol: above (80 minus the lift, 86), below (80, 124).
              slot[0] = f.at(f.x - f.w / 2 - RIGHT_CANDIDATE_LIFT, f.y - f.h - 4);
              slot[1] = f.at(f.x - f.w / 2, f.y + f.symbol->bitmapHeight() + 4);
          });

    removeNonValidateReferencePosition(candidates, symbols, areaLabels);

    // Sweeps left to right: byRight's smallest key is the candidate whose right edge comes first,
    // and byLeft orders candidates by left edge for the collision scan.
    CandidateSet byLeft;
    CandidateSet byRight;
    for (const auto& candidate : candidates) {
        if (!candidate)
            continue;
        byLeft.emplace(candidate->x, candidate);
        byRight.emplace(candidate->x + candidate->width, candidate);
    }

    while (!byRight.empty()) {
        const std::shared_ptr<ReferencePosition> chosen = byRight.begin()->second;
        byRight.erase(byRight.begin());
        const size_t index = static_cast<size_t>(chosen->labelIndex);
        result.push_back(placedLabel(*labels[index], chosen->x, chosen->y));

        // Here the siblings leave byRight before the emptiness check, unlike in the top-down
        // sweep.
        for (size_t k = 0; k < 2; ++k) {
            const auto& own = candidates[2 * index + k];
            if (own)
                byRight.erase(own->x + own->width);
        }
        if (byRight.empty())
            break;
        for (size_t k = 0; k < 2; ++k) {
            const auto& own = candidates[2 * index + k];
            if (own)
                byLeft.erase(own->x);
        }

        const double chosenRight = chosen->x + chosen->width;
        std::vector<std::shared_ptr<ReferencePosition>> reaching;
        // Candidates starting left of the chosen right edge are drawn from byLeft in left-edge
        // order. Those within the vertical reach of the chosen baseline leave byRight; the rest go
        // back to byLeft.
        while (!byLeft.empty() && byLeft.begin()->second->x < chosenRight) {
            reaching.push_back(byLeft.begin()->second);
            byLeft.erase(byLeft.begin());
        }
        for (const auto& candidate : reaching) {
            const bool hit = candidate->x <= chosenRight && chosen->y - candidate->height <= candidate->y
                && candidate->y <= chosen->y + candidate->height;
            if (hit)
                byRight.erase(candidate->x + candidate->width);
            else
                byLeft.emplace(candidate->x, candidate);
        }
    }
}

} // namespace MapGenerator
