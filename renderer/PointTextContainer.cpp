/*
 * Builds point and area labels. Every constructor funnels into init, which stores the fields and
 * measures the text under the paint's font lock. The constructors that take background paints then
 * call setBackground, which widens the measured boundary. init must run first because
 * setBackground changes the boundary that init creates.
 */
#include "renderer/PointTextContainer.h"

#include "renderer/Dependency.h"
#include "renderer/PaintFontLock.h"
#include "rendertheme/TextInstructions.h"

#include <utility>

namespace MapGenerator {

// The caption is dereferenced, so it must not be null. Its fill becomes the text paint and its
// stroke the halo paint.
PointTextContainer::PointTextContainer(
    const std::string& text, double x, double y, MapRenderTheme::Caption* caption)
    : PointTextContainer(text, x, y, caption->fill, caption->stroke, caption->bgRectFill,
        caption->bgRectStroke, caption->bgRectOver, caption->bgRectRounded, caption->forceDraw,
        caption->priority)
{
}

PointTextContainer::PointTextContainer(const std::string& text, double x, double y,
    const std::shared_ptr<MapRenderTheme::Paint>& fill, const std::shared_ptr<MapRenderTheme::Paint>& stroke,
    const std::shared_ptr<MapRenderTheme::Paint>& bgRectFill,
    const std::shared_ptr<MapRenderTheme::Paint>& bgRectStroke, float bgRectOver, float bgRectRounded,
    bool forceDraw, int priority)
{
    // init goes first: setBackground grows the boundary that init allocates. No symbol is attached
    // here.
    init(text, x, y, fill, stroke, nullptr, forceDraw, priority);
    setBackground(bgRectFill, bgRectStroke, bgRectOver, bgRectRounded);
}

PointTextContainer::PointTextContainer(const std::string& text, double x, double y,
    const std::shared_ptr<MapRenderTheme::Paint>& textPaint,
    const std::shared_ptr<MapRenderTheme::Paint>& haloPaint, std::shared_ptr<SymbolContainer> symbol,
    bool forceDraw, int priority)
{
    init(text, x, y, textPaint, haloPaint, std::move(symbol), forceDraw, priority);
}

PointTextContainer::PointTextContainer(const std::string& text, double x, double y,
    const std::shared_ptr<MapRenderTheme::Paint>& paint, bool forceDraw, int priority)
{
    init(text, x, y, paint, nullptr, nullptr, forceDraw, priority);
}

PointTextContainer::PointTextContainer(double x, double y, DependencyText* recorded)
{
    // The rebuilt label gets no symbol, whatever the recorded one had.
    init(recorded->text, x, y, recorded->textPaint, recorded->haloPaint, nullptr, recorded->forceDraw,
        recorded->priority);
    setBackground(recorded->backgroundFill, recorded->backgroundStroke, recorded->backgroundOver,
        recorded->backgroundRounded);
}

void PointTextContainer::init(const std::string& text, double x, double y,
    const std::shared_ptr<MapRenderTheme::Paint>& textPaint,
    const std::shared_ptr<MapRenderTheme::Paint>& haloPaint, std::shared_ptr<SymbolContainer> symbol,
    bool forceDraw, int priority)
{
    this->text = text;
    this->x = x;
    this->y = y;
    this->textPaint = textPaint;
    this->haloPaint = haloPaint;
    this->symbol = std::move(symbol);
    this->forceDraw = forceDraw;
    this->priority = priority;

    // The halo is the wider of the two, so it decides the label's extent.
    MapRenderTheme::Paint* measuring = haloPaint ? haloPaint.get() : textPaint.get();
    // With neither paint there is nothing to measure, so a 1×1 boundary keeps width(), height()
    // and setBackground working.
    if (!measuring) {
        boundary = std::make_shared<Rect<double>>(0.0, 0.0, 1.0, 1.0);
        return;
    }
    float w;
    float h;
    {
        // The lock covers only the font update and the two measurements; it is released at the
        // closing brace.
        PaintFontLock lock(*measuring);
        measuring->updateFont();
        w = measuring->getTextWidth(text);
        h = measuring->getTextHeight(text);
    }
    // The boundary holds only the size, anchored at the origin; the position lives in x and y.
    boundary = std::make_shared<Rect<double>>(0.0, 0.0, w, h);
}

void PointTextContainer::setBackground(const std::shared_ptr<MapRenderTheme::Paint>& fill,
    const std::shared_ptr<MapRenderTheme::Paint>& stroke, float over, float rounded)
{
    // Reset first, so a label without a background keeps an extent of 0.
    backgroundExtent = 0;
    if (!fill && !stroke)
        return;
    backgroundExtent = over;
    if (stroke)
        backgroundExtent += stroke->getStrokeWidth();
    // The extent is added once for each side. For example, with over 2 and a stroke width of 1 the
    // extent is 3, so a 40×12 text becomes 46×18.
    boundary->right += 2 * backgroundExtent;
    boundary->bottom += 2 * backgroundExtent;
    backgroundFill = fill;
    backgroundStroke = stroke;
    backgroundOver = over;
    backgroundRounded = rounded;
}

} // namespace MapGenerator
