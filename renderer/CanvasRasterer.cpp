#include "renderer/CanvasRasterer.h"

#include "core/MapSettings.h"
#include "core/StringHelpers.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "renderer/PaintFontLock.h"
#include "renderer/TileBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using MapCore::Point;

namespace MapGenerator {

std::shared_ptr<AGGPaint> CanvasRasterer::PAINT_BITMAP_FILTER;
std::shared_ptr<AGGPaint> CanvasRasterer::PAINT_TILE_COORDINATES;
std::shared_ptr<AGGPaint> CanvasRasterer::PAINT_TILE_COORDINATES_STROKE;
std::shared_ptr<AGGPaint> CanvasRasterer::PAINT_TILE_FRAME;
std::vector<float> CanvasRasterer::TILE_FRAME;

namespace {

// Theme paints reach the rasteriser through the theme's interface; anything that is not
// one of ours has no drawing context and is left out.
AGGPaint* drawingPaint(MapRenderTheme::Paint* paint)
{
    return dynamic_cast<AGGPaint*>(paint);
}

// A view of a bitmap's pixels for the drawing context, or false when the bitmap has no
// pixels in the context's 4-byte layout (which it would otherwise read past).
bool imageView(MapRenderTheme::Bitmap& bitmap, Agg2D::Image& view)
{
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    unsigned char* pixels = bitmap.getPixels();
    if (!pixels || width <= 0 || height <= 0 || bitmap.getBytesPerPixel() != 4)
        return false;
    view.attach(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), width * 4);
    return true;
}

// Every block of at least two points as one open subpath.
void addPath(Agg2D& agg, const std::vector<std::vector<Point>>& blocks)
{
    agg.resetPath();
    for (const auto& block : blocks) {
        if (block.size() < 2)
            continue;
        agg.moveTo(block[0].x, block[0].y);
        for (size_t i = 1; i < block.size(); ++i)
            agg.lineTo(block[i].x, block[i].y);
    }
}

// As addPath, without the segments whose two ends lie beyond the same side of the box: the
// path breaks there and starts again at the segment that comes back.
void addCulledPath(Agg2D& agg, const std::vector<std::vector<Point>>& blocks, const TileBox& box)
{
    agg.resetPath();
    for (const auto& block : blocks) {
        bool open = false;
        for (size_t i = 1; i < block.size(); ++i) {
            if (box.outside(block[i - 1], block[i])) {
                open = false;
                continue;
            }
            if (!open) {
                agg.moveTo(block[i - 1].x, block[i - 1].y);
                open = true;
            }
            agg.lineTo(block[i].x, block[i].y);
        }
    }
}

// For dashed strokes, whose dashes are counted from the start of each block: the segments
// before the block first comes near the box and after it last leaves are left out. The
// leading ones give way to one straight run of the same length that points away from the
// box, so the dashes inside fall where they would have.
void addTrimmedPath(Agg2D& agg, const std::vector<std::vector<Point>>& blocks, const TileBox& box)
{
    agg.resetPath();
    for (const auto& block : blocks) {
        size_t first = 1;
        double skipped = 0;
        while (first < block.size() && box.outside(block[first - 1], block[first])) {
            skipped += std::hypot(block[first].x - block[first - 1].x, block[first].y - block[first - 1].y);
            ++first;
        }
        size_t last = block.size() - 1;
        while (last > first && box.outside(block[last - 1], block[last]))
            --last;
        if (first >= block.size())
            continue;
        const Point& start = block[first - 1];
        if (skipped > 0 && std::isfinite(skipped)) {
            // The start lies beyond one side of the box; further out along that side's
            // normal stays beyond it.
            double dx = 0, dy = 0;
            if (start.x < box.left)
                dx = -1;
            else if (start.x > box.right)
                dx = 1;
            else if (start.y < box.top)
                dy = -1;
            else
                dy = 1;
            agg.moveTo(start.x + dx * skipped, start.y + dy * skipped);
            agg.lineTo(start.x, start.y);
        } else {
            agg.moveTo(start.x, start.y);
        }
        for (size_t i = first; i <= last; ++i)
            agg.lineTo(block[i].x, block[i].y);
    }
}

// The line pattern to stroke at a stroke width s: a pattern w wide and h high is scaled to
// the width (int)s and the height (int)(w / h * s), unless it is s wide already. Null when
// either would be less than a pixel: such a line is too thin to show its pattern, and
// drawing it unscaled would paint a band far wider than the line. Without a scaler, for a
// bitmap that is not ours, or beyond the scaler's sizes, the pattern is drawn as it is.
std::shared_ptr<MapRenderTheme::Bitmap> linePattern(
    const std::shared_ptr<MapRenderTheme::Bitmap>& pattern, float strokeWidth)
{
    const int width = pattern->getWidth();
    const int height = pattern->getHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    if (static_cast<float>(width) == strokeWidth)
        return pattern;
    const float scaledHeight = static_cast<float>(width) / static_cast<float>(height) * strokeWidth;
    // Written so that NaN fails too.
    if (!(strokeWidth >= 1.0f && scaledHeight >= 1.0f))
        return nullptr;
    auto source = std::dynamic_pointer_cast<AGGBitmap>(pattern);
    if (!source || scaledHeight >= 65536.0f || strokeWidth >= 65536.0f)
        return pattern;
    auto scaled = AGGBitmap::scaleBitmap(
        source, static_cast<int>(strokeWidth), static_cast<int>(scaledHeight), false);
    return scaled ? std::shared_ptr<MapRenderTheme::Bitmap>(scaled) : pattern;
}

// How far a paint's marks reach beyond the points of its path, in tile pixels, with room
// for the antialiased edge. A stroke's caps and round joins stay within its width. A line
// pattern's band is as thick as the pattern drawn, which is at most the larger of its own
// height and the height it is scaled to at the stroke width (linePattern). A fill stays
// inside its points. Not finite for a stroke width that is not.
double reachBeyondPath(AGGPaint& paint, MapRenderTheme::Bitmap* pattern)
{
    const double strokeWidth = std::fabs(static_cast<double>(paint.getStrokeWidth()));
    double reach = strokeWidth;
    if (pattern && paint.m_style != Agg2D::FillOnly && pattern->getHeight() > 0) {
        const double height = pattern->getHeight();
        const double scaledHeight = pattern->getWidth() / height * strokeWidth;
        reach = std::max({ strokeWidth, height, scaledHeight });
    }
    return reach + 2.0;
}

std::vector<unsigned int> codePoints(const std::string& text)
{
    std::vector<uint32_t> points;
    MapCore::StringHelpers::convertTextToUTF32(text, points);
    return points;
}

} // namespace

CanvasRasterer::CanvasRasterer()
{
    configurePaints();
}

void CanvasRasterer::configurePaints()
{
    if (!PAINT_BITMAP_FILTER) {
        PAINT_BITMAP_FILTER = std::make_shared<AGGPaint>();
        PAINT_TILE_COORDINATES = std::make_shared<AGGPaint>();
        PAINT_TILE_COORDINATES_STROKE = std::make_shared<AGGPaint>();
        PAINT_TILE_FRAME = std::make_shared<AGGPaint>();
        const float t = MapCore::MapSettings::getTileSizeScaled();
        TILE_FRAME = { 0, 0, 0, t, 0, t, t, t, t, t, t, 0, t, 0, 0, 0 };
    }
    using MapRenderTheme::RenderDefs;
    {
        PaintFontLock lock(*PAINT_TILE_COORDINATES);
        PAINT_TILE_COORDINATES->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::BOLD, false);
        PAINT_TILE_COORDINATES->setTextSize(20);
        PAINT_TILE_COORDINATES->setStyle(RenderDefs::Style::FILL);
    }
    {
        PaintFontLock lock(*PAINT_TILE_COORDINATES_STROKE);
        PAINT_TILE_COORDINATES_STROKE->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::BOLD,
                                                   false);
        PAINT_TILE_COORDINATES_STROKE->setStrokeWidth(5);
        PAINT_TILE_COORDINATES_STROKE->setTextSize(20);
        PAINT_TILE_COORDINATES_STROKE->setColor(AGGPaint::WHITE);
    }
}

bool CanvasRasterer::setCanvasBitmap(const std::shared_ptr<AGGBitmap>& bitmap)
{
    // A bitmap that is no canvas detaches the static paints as well, and leaves
    // canvasBitmap empty, which every drawing operation takes as "draw nothing".
    const bool usable = bitmap && AGGPaint::isCanvas(*bitmap);
    canvasBitmap = usable ? bitmap : nullptr;
    const std::shared_ptr<MapRenderTheme::Bitmap> canvas = bitmap;
    PAINT_BITMAP_FILTER->setCanvasShader(canvas);
    PAINT_TILE_COORDINATES->setCanvasShader(canvas);
    PAINT_TILE_COORDINATES_STROKE->setCanvasShader(canvas);
    PAINT_TILE_FRAME->setCanvasShader(canvas);
    return usable;
}

void CanvasRasterer::fill(int color)
{
    if (!canvasBitmap)
        return;
    const uint32_t rgba = static_cast<uint32_t>(color);
    PAINT_BITMAP_FILTER->m_agg2d.clearAll((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF);
}

void CanvasRasterer::drawWays(WayLists& ways)
{
    if (ways.empty() || !canvasBitmap)
        return;
    const size_t levels = ways[0].size();
    for (auto& layer : ways) {
        for (size_t level = 0; level < levels && level < layer.size(); ++level) {
            auto& list = layer[level];
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                ShapePaintContainer& container = **it;
                AGGPaint* paint = drawingPaint(container.paint);
                if (!paint || !container.shape)
                    continue;
                drawShape(container, *paint);
            }
        }
    }
}

void CanvasRasterer::drawShape(ShapePaintContainer& container, AGGPaint& paint)
{
    paint.setCanvasShader(canvasBitmap);
    Agg2D& agg = paint.m_agg2d;
    switch (container.shape->getShapeType()) {
    case CIRCLE: {
        auto& circle = static_cast<CircleContainer&>(*container.shape);
        if (circle.center)
            agg.ellipse(circle.center->x, circle.center->y, circle.radius, circle.radius);
        break;
    }
    case WAY: {
        auto& way = static_cast<WayContainer&>(*container.shape);
        std::shared_ptr<MapRenderTheme::Bitmap> pattern = paint.getBitmapShader();
        // Ways reach far beyond the tile they are drawn for, and drawing the parts outside
        // costs most of a tile's time. A way that cannot reach into the tile, grown by what
        // its paint draws beyond its points, is not drawn at all, whatever its paint. Of
        // the others, a plain stroke leaves out the segments that lie wholly beyond one side
        // of that box, and a dashed one the runs before it first comes near and after it
        // last leaves, keeping the dashes' phase. Fills and line patterns keep the whole
        // way: a pattern's phase runs from its first point, and neighbouring tiles must
        // agree on it.
        const bool plainStroke = !pattern && paint.m_style == Agg2D::StrokeOnly && !agg.m_dashesEnabled;
        const double margin = reachBeyondPath(paint, pattern.get());
        if (!std::isfinite(margin)) {
            addPath(agg, way.coordinates);
        } else {
            const TileBox box { -margin, -margin, canvasBitmap->getWidth() + margin,
                                canvasBitmap->getHeight() + margin };
            if (!box.reachedBy(way.coordinates))
                break;
            if (plainStroke)
                addCulledPath(agg, way.coordinates, box);
            else if (!pattern && paint.m_style == Agg2D::StrokeOnly)
                addTrimmedPath(agg, way.coordinates, box);
            else
                addPath(agg, way.coordinates);
        }
        if (!pattern) {
            agg.drawPath(static_cast<Agg2D::DrawPathFlag>(paint.m_style));
            break;
        }
        if (paint.m_style != Agg2D::FillOnly) {
            pattern = linePattern(pattern, paint.getStrokeWidth());
            Agg2D::Image view;
            if (pattern && imageView(*pattern, view))
                agg.patternStroke(view);
        } else {
            Agg2D::Image view;
            if (imageView(*pattern, view))
                agg.patternFill(view);
        }
        break;
    }
    default:
        break;
    }
}

void CanvasRasterer::drawSymbols(std::vector<std::shared_ptr<SymbolContainer>>& symbols)
{
    if (!canvasBitmap)
        return;
    for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
        SymbolContainer& symbol = **it;
        if (!symbol.bitmap)
            continue;
        std::shared_ptr<MapRenderTheme::Bitmap> bitmap = symbol.bitmap;
        // Turns of less than a degree are not worth a resampled copy.
        const bool rotated = std::fabs(symbol.rotation) >= 1.0f;
        if (rotated) {
            auto source = std::dynamic_pointer_cast<AGGBitmap>(bitmap);
            bitmap = source ? source->getRotatedBitmap(symbol.rotation, 0, 0) : nullptr;
            if (!bitmap)
                continue;
        }
        Agg2D::Image view;
        if (!imageView(*bitmap, view))
            continue;
        float left = static_cast<float>(symbol.x);
        float top = static_cast<float>(symbol.y);
        if (symbol.alignCenter || rotated) {
            left -= static_cast<float>(bitmap->getWidth()) * 0.5f;
            top -= static_cast<float>(bitmap->getHeight()) * 0.5f;
        }
        PAINT_BITMAP_FILTER->m_agg2d.blendImage(view, left, top, 255);
    }
}

bool CanvasRasterer::nameReachesTile(WayTextContainer& name) const
{
    if (!canvasBitmap)
        return false;
    // The text lies along its segment, no longer than it, and reaches across it by less
    // than twice its size plus the halo's width.
    double reach = 2.0;
    for (MapRenderTheme::Paint* themePaint : { name.haloPaint, name.textPaint }) {
        if (AGGPaint* paint = drawingPaint(themePaint))
            reach = std::max(reach, 2.0 * std::fabs(double(paint->m_textSize)) + std::fabs(double(paint->getStrokeWidth())));
    }
    const double x1 = std::min(name.segment[0], name.segment[2]) - reach;
    const double x2 = std::max(name.segment[0], name.segment[2]) + reach;
    const double y1 = std::min(name.segment[1], name.segment[3]) - reach;
    const double y2 = std::max(name.segment[1], name.segment[3]) + reach;
    // A comparison with NaN fails, which keeps a name with broken coordinates out too.
    return x2 >= 0 && y2 >= 0 && x1 <= canvasBitmap->getWidth() && y1 <= canvasBitmap->getHeight();
}

void CanvasRasterer::drawWayNames(std::vector<std::shared_ptr<WayTextContainer>>& wayNames)
{
    for (auto it = wayNames.rbegin(); it != wayNames.rend(); ++it) {
        WayTextContainer& name = **it;
        if (!name.textPaint && !name.haloPaint)
            continue;
        if (name.segment.size() < 4 || !nameReachesTile(name))
            continue;
        std::vector<unsigned int> text = codePoints(name.text);
        for (MapRenderTheme::Paint* themePaint : { name.haloPaint, name.textPaint }) {
            AGGPaint* paint = drawingPaint(themePaint);
            if (!paint)
                continue;
            paint->setCanvasShader(canvasBitmap);
            PaintFontLock lock(*paint);
            paint->updateFont();
            // The text is shifted by half the segment and turned about the segment's first
            // point: centred alignment then puts it on the middle of the segment.
            paint->m_agg2d.textAngle(name.angle);
            paint->m_agg2d.text(name.segment[0], name.segment[1], text, false, name.length * 0.5, 0);
        }
    }
}

void CanvasRasterer::drawLabelBackground(PointTextContainer& label)
{
    const Rect<double>& box = *label.boundary;
    const double extent = label.backgroundExtent;
    const double halfHeight = static_cast<float>((box.bottom - box.top) * 0.5);
    const double x1 = box.left + label.x - extent;
    const double y1 = box.top + label.y - halfHeight;
    const double x2 = label.x + box.right - extent;
    const double y2 = box.bottom + label.y - halfHeight;
    for (const auto& themePaint : { label.backgroundFill, label.backgroundStroke }) {
        AGGPaint* paint = drawingPaint(themePaint.get());
        if (!paint)
            continue;
        paint->setCanvasShader(canvasBitmap);
        Agg2D& agg = paint->m_agg2d;
        // The context draws shapes with its own draw-path flag, which the paint's style set.
        if (label.backgroundRounded - 0.001f > 0)
            agg.roundedRect(x1, y1, x2, y2, label.backgroundRounded);
        else
            agg.rectangle(x1, y1, x2, y2);
    }
}

void CanvasRasterer::drawNodes(std::vector<std::shared_ptr<PointTextContainer>>& labels)
{
    if (!canvasBitmap)
        return;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        PointTextContainer& label = **it;
        std::vector<unsigned int> text = codePoints(label.text);
        if ((label.backgroundFill || label.backgroundStroke) && label.boundary)
            drawLabelBackground(label);
        if (AGGPaint* halo = drawingPaint(label.haloPaint.get())) {
            halo->setCanvasShader(canvasBitmap);
            PaintFontLock lock(*halo);
            halo->updateFont();
            halo->m_agg2d.text(label.x, label.y, text, false, 0, 0);
        }
        if (AGGPaint* paint = drawingPaint(label.textPaint.get())) {
            paint->setCanvasShader(canvasBitmap);
            PaintFontLock lock(*paint);
            paint->m_agg2d.noLine();
            paint->updateFont();
            paint->m_agg2d.text(label.x, label.y, text, false, 0, 0);
        }
    }
}

void CanvasRasterer::drawTileFrame()
{
    if (TILE_FRAME.size() < 2 || !canvasBitmap)
        return;
    Agg2D& agg = PAINT_TILE_FRAME->m_agg2d;
    agg.resetPath();
    agg.moveTo(TILE_FRAME[0], TILE_FRAME[1]);
    for (size_t i = 2; i + 1 < TILE_FRAME.size(); i += 2)
        agg.lineTo(TILE_FRAME[i], TILE_FRAME[i + 1]);
    agg.drawPath(Agg2D::StrokeOnly);
}

void CanvasRasterer::drawTileCoordinates(MapCore::Tile& tile)
{
    if (!canvasBitmap)
        return;
    drawTileCoordinate("X: " + std::to_string(tile.tileX), 30);
    drawTileCoordinate("Y: " + std::to_string(tile.tileY), 60);
    drawTileCoordinate("Z: " + std::to_string(static_cast<int>(tile.zoomLevel)), 90);
}

void CanvasRasterer::drawTileCoordinate(const std::string& text, int y)
{
    std::vector<unsigned int> points = codePoints(text);
    {
        PaintFontLock lock(*PAINT_TILE_COORDINATES_STROKE);
        PAINT_TILE_COORDINATES_STROKE->updateFont();
        PAINT_TILE_COORDINATES_STROKE->m_agg2d.text(20, y, points, false, 0, 0);
    }
    {
        PaintFontLock lock(*PAINT_TILE_COORDINATES);
        PAINT_TILE_COORDINATES->updateFont();
        PAINT_TILE_COORDINATES->m_agg2d.text(20, y, points, false, 0, 0);
    }
}

} // namespace MapGenerator
