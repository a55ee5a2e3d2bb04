/*
 * Builds area, line and circle render instructions from theme attributes. Each builder constructor
 * makes its own Paint objects, applies colours and caps, and converts theme lengths to pixels with
 * themeLengthFactor. build() copies the shared_ptrs into the instruction, so builder and
 * instruction hold the same paints. At draw time the instructions pass their paints to the
 * RenderCallback. scaleStrokeWidth recomputes widths from the stored base values, so repeated
 * calls do not compound, and destroy releases the paints.
 */
#include "rendertheme/ShapeInstructions.h"

#include "core/MapSettings.h"
#include "rendertheme/RenderDefs.h"

namespace MapRenderTheme {

// For example, a scale factor of 2 and a user factor of 1.5 give 3, so stroke-width="2" becomes 6
// pixels.
float themeLengthFactor()
{
    return MapCore::MapSettings::getScaleFactor() * MapCore::MapSettings::getUserScaleFactor();
}

namespace {

// Each call gets a fresh Paint from the adapter, coloured from one of the adapter's named colours.
std::shared_ptr<Paint> newPaint(GraphicAdapter& adapter, GraphicAdapter::Color color, RenderDefs::Style style)
{
    std::shared_ptr<Paint> paint = adapter.getPaint();
    paint->setColor(adapter.getColor(color));
    paint->setStyle(style);
    return paint;
}

// The pointer is reset after destroy, so a destructor running after an explicit destroy finds null
// and does nothing more.
void destroyPaint(std::shared_ptr<Paint>& paint)
{
    if (paint) {
        paint->destroy();
        paint.reset();
    }
}

} // namespace

AreaBuilder::AreaBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                         const AttributeList& attributes, int level, const std::string& relativePathPrefix)
    : level(level)
{
    // The defaults are a black fill and a transparent stroke, so an area without fill or stroke
    // attributes draws solid black with no visible outline.
    fill = newPaint(adapter, GraphicAdapter::BLACK, RenderDefs::Style::FILL);
    fill->setStrokeCap(RenderDefs::Cap::ROUND);
    stroke = newPaint(adapter, GraphicAdapter::TRANSPARENT, RenderDefs::Style::STROKE);
    stroke->setStrokeCap(RenderDefs::Cap::ROUND);
    // Collects pattern attributes. A bitmap is made only if a src is given.
    auto properties = std::make_shared<BitmapProperties>();

    RenderDefs::initMaps();
    // w/h are read with atoiC and are not multiplied by themeLengthFactor, unlike stroke-width.
    // The stroke width is only stored here; the paint gets it in scaleStrokeWidth.
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        if (name == "src")
            properties->src = value;
        else if (name == "w" || name == "symbol-width")
            properties->width = static_cast<float>(XmlUtils::atoiC(value));
        else if (name == "h" || name == "symbol-height")
            properties->height = static_cast<float>(XmlUtils::atoiC(value));
        else if (name == "symbol-scaling")
            RenderDefs::lookup(RenderDefs::ScalingMap, value, properties->scaling);
        else if (name == "fill")
            fill->setColor(adapter.parseColor(value));
        else if (name == "stroke")
            stroke->setColor(adapter.parseColor(value));
        else if (name == "stroke-width")
            strokeWidth = XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor();
    }
    // This runs after the loop, so the pattern sees every size attribute whatever their order.
    if (!properties->src.empty())
        fill->setBitmapShader(XmlUtils::createBitmap(adapter, relativePathPrefix, properties));
}

std::shared_ptr<Area> AreaBuilder::build() { return std::make_shared<Area>(*this); }

// Copies the shared_ptrs, so the area uses the builder's paints rather than copies of them.
Area::Area(AreaBuilder& builder)
    : fill(builder.fill), level(builder.level), stroke(builder.stroke), strokeWidth(builder.strokeWidth)
{
}

Area::~Area() { destroy(); }

void Area::destroy()
{
    destroyPaint(fill);
    destroyPaint(stroke);
}

// Tags are not consulted, so every matched way gets the same fill, stroke and level.
void Area::renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& /*tags*/)
{
    callback.renderArea(fill, stroke, level);
}

// Widths are recomputed from the base each time. With a base of 6, factor 1.5 gives 9, and a later
// factor 2 gives 12, not 18.
void Area::scaleStrokeWidth(float factor)
{
    if (stroke)
        stroke->setStrokeWidth(strokeWidth * factor);
}

LineBuilder::LineBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                         const AttributeList& attributes, int level, const std::string& relativePathPrefix)
    : level(level)
{
    // A black, round-capped stroke is the default. Only "stroke-linecap" changes the cap
    // afterwards.
    paint = newPaint(adapter, GraphicAdapter::BLACK, RenderDefs::Style::STROKE);
    paint->setStrokeCap(RenderDefs::Cap::ROUND);
    auto properties = std::make_shared<BitmapProperties>();

    RenderDefs::initMaps();
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        if (name == "src") {
            properties->src = value;
        } else if (name == "stroke") {
            paint->setColor(adapter.parseColor(value));
        } else if (name == "stroke-width") {
            strokeWidth = XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor();
        } else if (name == "stroke-dasharray") {
            // themeLengthFactor is handed to parseFloatArray along with the dash text.
            std::vector<float> intervals;
            XmlUtils::parseFloatArray(name, value, intervals, themeLengthFactor());
            paint->setDashPathEffect(intervals);
        } else if (name == "stroke-linecap") {
            // The cap is applied only if lookup succeeds, so an unknown linecap text keeps the
            // round cap.
            RenderDefs::Cap cap = RenderDefs::Cap::ROUND;
            if (RenderDefs::lookup(RenderDefs::CapMap, value, cap))
                paint->setStrokeCap(cap);
        }
    }
    // For lines the pattern goes on the stroke paint, not on a fill.
    if (!properties->src.empty())
        paint->setBitmapShader(XmlUtils::createBitmap(adapter, relativePathPrefix, properties));
}

std::shared_ptr<Line> LineBuilder::build() { return std::make_shared<Line>(*this); }

// The paint's width is not set here. It is first set by scaleStrokeWidth.
Line::Line(LineBuilder& builder) : level(builder.level), paint(builder.paint), strokeWidth(builder.strokeWidth) {}

Line::~Line() { destroy(); }

void Line::destroy() { destroyPaint(paint); }

void Line::renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& /*tags*/)
{
    callback.renderWay(paint, level);
}

// Width is recomputed from the base strokeWidth, as for Area.
void Line::scaleStrokeWidth(float factor)
{
    if (paint)
        paint->setStrokeWidth(strokeWidth * factor);
}

CircleBuilder::CircleBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                             const AttributeList& attributes, int level)
    : level(level)
{
    // Both paints start transparent, so a circle needs a fill or stroke attribute to be visible.
    fill = newPaint(adapter, GraphicAdapter::TRANSPARENT, RenderDefs::Style::FILL);
    stroke = newPaint(adapter, GraphicAdapter::TRANSPARENT, RenderDefs::Style::STROKE);

    RenderDefs::initMaps();
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        // "radius" and "r" are aliases, and the later one wins. radius and stroke-width are
        // converted with themeLengthFactor.
        if (name == "radius" || name == "r")
            radius = XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor();
        else if (name == "scale-radius")
            scaleRadius = XmlUtils::parseBoolean(name, value);
        else if (name == "fill")
            fill->setColor(adapter.parseColor(value));
        else if (name == "stroke")
            stroke->setColor(adapter.parseColor(value));
        else if (name == "stroke-width")
            strokeWidth = XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor();
    }
}

std::shared_ptr<Circle> CircleBuilder::build() { return std::make_shared<Circle>(*this); }

Circle::Circle(CircleBuilder& builder)
    : fill(builder.fill),
      level(builder.level),
      radius(builder.radius),
      // A scaled circle gets its radius from the first stroke scaling; until then it has
      // its theme radius rather than an undefined one.
      renderRadius(builder.radius),
      scaleRadius(builder.scaleRadius),
      stroke(builder.stroke),
      strokeWidth(builder.strokeWidth)
{
    // A non-scaling circle gets its stroke width once, here. scaleStrokeWidth returns early for
    // it, so the width never changes afterwards.
    if (!scaleRadius && stroke)
        stroke->setStrokeWidth(strokeWidth);
}

void Circle::destroy()
{
    destroyPaint(fill);
    destroyPaint(stroke);
}

void Circle::renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& /*tags*/)
{
    // Draws renderRadius, not the base radius.
    callback.renderPointOfInterestCircle(renderRadius, fill, stroke, level);
}

void Circle::scaleStrokeWidth(float factor)
{
    // Non-scaling circles keep their radius and width. For a scaling circle with radius 4, factor
    // 2 draws radius 8.
    if (!scaleRadius)
        return;
    renderRadius = radius * factor;
    if (stroke)
        stroke->setStrokeWidth(strokeWidth * factor);
}

} // namespace MapRenderTheme
