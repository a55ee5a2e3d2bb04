/*
 * Places line-symbol bitmaps and way names along the first coordinate block of a way, in tile
 * pixels. The overloads that take a LineSymbol or PathText only unpack the theme instruction,
 * returning on null, and the other two do the walk. Symbols follow a distance counter that carries
 * over segment ends. Names go on segments long enough for the text, after which a skip counter
 * uses up way length before the next candidate. Float-to-int conversions go through
 * truncateSaturated so that extreme coordinates stay defined.
 */
#include "renderer/WayDecorator.h"

#include "core/MapSettings.h"
#include "renderer/PaintFontLock.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MapGenerator {

namespace {

// Truncation toward zero that saturates at the int range (NaN gives 0): a theme's gap or a
// way far outside the tile must not make the conversion undefined.
int truncateSaturated(double v)
{
    // NaN fails every comparison below, and casting it to int is undefined, so it is handled
    // first.
    if (std::isnan(v))
        return 0;
    // For example, 3e9 gives INT_MAX instead of an undefined cast.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

const double PI = 3.14159265358979323846;

// Euclidean distance, for example (0,0) to (3,4) gives 5.
double segmentLength(const MapCore::Point& a, const MapCore::Point& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

void WayDecorator::renderSymbol(MapRenderTheme::LineSymbol* lineSymbol,
    std::vector<std::vector<MapCore::Point>>& coordinates,
    std::vector<std::shared_ptr<SymbolContainer>>& waySymbols)
{
    if (!lineSymbol)
        return;
    renderSymbol(lineSymbol->bitmap, lineSymbol->alignCenter, lineSymbol->repeat, lineSymbol->repeatGap,
        coordinates, waySymbols);
}

void WayDecorator::renderText(const std::string& text, MapRenderTheme::PathText* pathText,
    std::vector<std::vector<MapCore::Point>>& coordinates,
    std::vector<std::shared_ptr<WayTextContainer>>& wayNames)
{
    if (!pathText)
        return;
    // The paints stay owned by the path text; only raw pointers go into the containers.
    renderText(text, pathText->fill.get(), pathText->stroke.get(), coordinates, wayNames);
}

void WayDecorator::renderSymbol(const std::shared_ptr<MapRenderTheme::Bitmap>& bitmap, bool alignCenter,
    bool repeat, float repeatGap, std::vector<std::vector<MapCore::Point>>& coordinates,
    std::vector<std::shared_ptr<SymbolContainer>>& waySymbols)
{
    waySymbols.reserve(waySymbols.size() + 64);
    // Only block 0 is decorated; a block with fewer than two points has no segment to walk.
    if (coordinates.empty() || coordinates[0].size() < 2)
        return;
    const std::vector<MapCore::Point>& block = coordinates[0];

    const float scale = MapCore::MapSettings::getScaleFactor();
    const float margin = 30.0f * scale;
    const int initialDistance = truncateSaturated(30.0f * scale);
    // A repeat gap of zero or less means the theme gave none.
    const float step = repeatGap > 0 ? repeatGap : 200.0f * scale;
    // A gap below one pixel would never advance along the way.
    const int stepDistance = std::max(1, truncateSaturated(step));

    // next is the distance from the current start at which the next symbol goes.
    int next = initialDistance;
    for (size_t i = 0; i + 1 < block.size(); ++i) {
        const MapCore::Point& end = block[i + 1];
        MapCore::Point start = block[i];
        float remaining = static_cast<float>(segmentLength(start, end));

        // A symbol goes only where more than the margin remains after it. Example at scale 1 on a
        // 100 px segment: 100-30=70>30, so a symbol at 30; then 70-200 fails, and next becomes
        // 200-70=130 for the following segment.
        while (remaining - next > margin) {
            const double fraction = next / remaining;
            const MapCore::Point at(
                start.x + fraction * (end.x - start.x), start.y + fraction * (end.y - start.y));
            // The angle from the placed point toward the segment end equals the segment's
            // direction, in degrees.
            const float rotation = static_cast<float>(std::atan2(end.y - at.y, end.x - at.x) * 180.0 / PI);
            waySymbols.push_back(
                std::make_shared<SymbolContainer>(bitmap, at, alignCenter, rotation, false, -1));
            // A non-repeating symbol gets only its first position on the whole way.
            if (!repeat)
                return;
            const float left = remaining - next;
            // Far out of the tile a single-precision length can no longer shrink by a
            // small gap; stop rather than loop.
            if (next > 0 && !(left < remaining))
                break;
            // Later symbols are measured from this one, so the start moves up and the remaining
            // length shrinks.
            start = at;
            remaining = left;
            next = stepDistance;
        }
        next = truncateSaturated(static_cast<float>(next) - remaining);
        // After the loop next is at least -margin. Example: remaining 50, next 40 gives -10, below
        // 30, so the counter restarts at 30 px.
        if (next < margin)
            next = initialDistance;
    }
}

void WayDecorator::renderText(const std::string& text, MapRenderTheme::Paint* fill,
    MapRenderTheme::Paint* stroke, std::vector<std::vector<MapCore::Point>>& coordinates,
    std::vector<std::shared_ptr<WayTextContainer>>& wayNames)
{
    if (!fill && !stroke)
        return;
    const float scale = MapCore::MapSettings::getScaleFactor();
    // The text is measured with the fill paint when there is one, otherwise with the stroke.
    MapRenderTheme::Paint* measuring = fill ? fill : stroke;
    int minLength;
    {
        // The font is process-wide, so the lock spans updateFont and the measuring.
        PaintFontLock lock(*measuring);
        measuring->updateFont();
        // Example at scale 1: a text width of 80 gives a minLength of 90.
        minLength = truncateSaturated(measuring->getTextWidth(text) + 10.0f * scale);
    }
    const int gap = truncateSaturated(500.0f * scale);
    int skip = 0;

    if (coordinates.empty() || coordinates[0].size() < 2)
        return;
    const std::vector<MapCore::Point>& block = coordinates[0];
    for (size_t i = 0; i + 1 < block.size(); ++i) {
        const MapCore::Point& a = block[i];
        const MapCore::Point& b = block[i + 1];
        const double length = segmentLength(a, b);
        // Whole segments are consumed from the skip. With a gap of 500 and segments of 200 and
        // 350, the skip goes 300 then -50, so the segment after them is a candidate again.
        if (skip > 0) {
            skip = truncateSaturated(skip - length);
            continue;
        }
        if (length > minLength) {
            // Written left to right whichever way the way runs, so the text is never upside down.
            const bool aFirst = a.x <= b.x;
            const MapCore::Point& p1 = aFirst ? a : b;
            const MapCore::Point& p2 = aFirst ? b : a;
            const double angle = std::atan2(p2.y - p1.y, p2.x - p1.x);
            // A name is appended only with a fill paint; the stroke, used as the halo, may be
            // null.
            if (fill)
                wayNames.push_back(std::make_shared<WayTextContainer>(
                    p1.x, p1.y, p2.x, p2.y, text, fill, stroke, angle, length));
            // The skip restarts whether or not a container was appended.
            skip = gap;
        }
    }
}

} // namespace MapGenerator
