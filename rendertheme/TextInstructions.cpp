/*
 * Builds caption and path-text render instructions. TextBuilderBase makes four paints in its
 * constructor. Each derived builder then feeds every attribute to readTextAttribute, and calls
 * finish, which applies the typeface and drops the background paints that no attribute coloured;
 * this order must be kept. TextInstruction copies the builder's fields. textOf reads the text from
 * the tags through textKey, and Caption and PathText call the callback only for non-empty text.
 */
#include "rendertheme/TextInstructions.h"

#include "core/MapSettings.h"
#include "rendertheme/RenderDefs.h"
#include "rendertheme/ShapeInstructions.h"

namespace MapRenderTheme {

// Attribute names shared by both text builders, plus the two names that only CaptionBuilder reads.
const std::string TextBuilderBase::K = "k";
const std::string TextBuilderBase::DX = "dx";
const std::string TextBuilderBase::DY = "dy";
const std::string TextBuilderBase::FONT_FAMILY = "font-family";
const std::string TextBuilderBase::FONT_STYLE = "font-style";
const std::string TextBuilderBase::FONT_SIZE = "font-size";
const std::string TextBuilderBase::FILL = "fill";
const std::string TextBuilderBase::STROKE = "stroke";
const std::string TextBuilderBase::STROKE_WIDTH = "stroke-width";
const std::string TextBuilderBase::UPPER_CASE = "upper-case";
const std::string TextBuilderBase::SCALE_FONT_SIZE = "scale-font-size";
const std::string TextBuilderBase::BG_RECT_FILL = "bg-rect-fill";
const std::string TextBuilderBase::BG_RECT_STROKE = "bg-rect-stroke";
const std::string TextBuilderBase::BG_RECT_STROKE_WIDTH = "bg-rect-stroke-width";
const std::string TextBuilderBase::BG_RECT_OVER = "bg-rect-over";
const std::string TextBuilderBase::BG_RECT_ROUNDED = "bg-rect-rounded";
const std::string CaptionBuilder::PRIORITY = "priority";
const std::string CaptionBuilder::FORCE_DRAW = "force-draw";

// Alignment goes on the two text paints only. Both background paints are always created here but
// may be dropped in finish.
TextBuilderBase::TextBuilderBase(GraphicAdapter& adapter, RenderDefs::Align align)
{
    fill = adapter.getPaint();
    fill->setColor(adapter.getColor(GraphicAdapter::BLACK));
    fill->setStyle(RenderDefs::Style::FILL);
    fill->setTextAlign(align);
    stroke = adapter.getPaint();
    stroke->setColor(adapter.getColor(GraphicAdapter::BLACK));
    stroke->setStyle(RenderDefs::Style::STROKE);
    stroke->setTextAlign(align);
    bgRectFill = adapter.getPaint();
    bgRectFill->setColor(adapter.getColor(GraphicAdapter::BLACK));
    bgRectFill->setStyle(RenderDefs::Style::FILL);
    bgRectFill->setStrokeCap(RenderDefs::Cap::ROUND);
    bgRectStroke = adapter.getPaint();
    bgRectStroke->setColor(adapter.getColor(GraphicAdapter::TRANSPARENT));
    bgRectStroke->setStyle(RenderDefs::Style::STROKE);
    bgRectStroke->setStrokeCap(RenderDefs::Cap::ROUND);
    // The base constructor runs before a derived builder reads its attributes, so the lookup maps
    // are ready for readTextAttribute.
    RenderDefs::initMaps();
}

bool TextBuilderBase::readTextAttribute(GraphicAdapter& adapter, const std::string& name, const std::string& value)
{
    // dx, dy, bg-rect-over and bg-rect-rounded use only the scale factor, while sizes and widths
    // use themeLengthFactor. With scale 2 and user 1.5, dx="3" becomes 6 but font-size="10"
    // becomes 30.
    const float scale = MapCore::MapSettings::getScaleFactor();
    if (name == K)
        textKey = TextKey::getInstance(value);
    else if (name == DY)
        dy = XmlUtils::parseFloat(name, value) * scale;
    else if (name == FONT_FAMILY)
        RenderDefs::lookup(RenderDefs::FontFamilyMap, value, m_fontFamily);
    else if (name == FONT_STYLE)
        RenderDefs::lookup(RenderDefs::FontStyleMap, value, m_fontStyle);
    else if (name == FONT_SIZE)
        fontSize = XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor();
    else if (name == FILL)
        fill->setColor(adapter.parseColor(value));
    else if (name == STROKE)
        stroke->setColor(adapter.parseColor(value));
    else if (name == STROKE_WIDTH)
        stroke->setStrokeWidth(XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor());
    else if (name == DX)
        dx = XmlUtils::parseFloat(name, value) * scale;
    else if (name == UPPER_CASE)
        upperCase = XmlUtils::parseBoolean(name, value);
    else if (name == SCALE_FONT_SIZE)
        XmlUtils::parseFloatArray(name, value, scaleFontSize, 1.0f);
    else if (name == BG_RECT_FILL) {
        // Only a colour attribute sets the flag. bg-rect-stroke-width without bg-rect-stroke sets
        // a width that finish then discards with the paint.
        bgRectFill->setColor(adapter.parseColor(value));
        m_bgRectFillGiven = true;
    } else if (name == BG_RECT_STROKE) {
        bgRectStroke->setColor(adapter.parseColor(value));
        m_bgRectStrokeGiven = true;
    } else if (name == BG_RECT_STROKE_WIDTH)
        bgRectStroke->setStrokeWidth(XmlUtils::parseNonNegativeFloat(name, value) * themeLengthFactor());
    else if (name == BG_RECT_OVER)
        bgRectOver = XmlUtils::parseNonNegativeFloat(name, value) * scale;
    else if (name == BG_RECT_ROUNDED)
        bgRectRounded = XmlUtils::parseNonNegativeFloat(name, value) * scale;
    else
        return false;
    // Only reached by a name that one of the branches above handled.
    return true;
}

// Must come after every readTextAttribute call. The typeface uses the last family and style read,
// and the flags must be final.
void TextBuilderBase::finish()
{
    fill->setTypeface(m_fontFamily, m_fontStyle, false);
    stroke->setTypeface(m_fontFamily, m_fontStyle, false);
    // A dropped background paint reaches the instruction as null.
    if (!m_bgRectFillGiven)
        bgRectFill.reset();
    if (!m_bgRectStrokeGiven)
        bgRectStroke.reset();
}

CaptionBuilder::CaptionBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                               const AttributeList& attributes)
    : TextBuilderBase(adapter, RenderDefs::Align::LEFT)
{
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        // Shared text attributes take precedence, and the caption-only names are tested only for
        // the remaining ones.
        if (readTextAttribute(adapter, name, value))
            continue;
        if (name == PRIORITY)
            priority = XmlUtils::parseInteger(name, value);
        else if (name == FORCE_DRAW)
            forceDraw = XmlUtils::parseBoolean(name, value);
    }
    finish();
}

std::shared_ptr<Caption> CaptionBuilder::build() { return std::make_shared<Caption>(*this); }

PathTextBuilder::PathTextBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                                 const AttributeList& attributes)
    : TextBuilderBase(adapter, RenderDefs::Align::CENTER)
{
    // Path text has no priority or force-draw. Names that readTextAttribute does not handle are
    // ignored.
    for (const auto& attribute : attributes)
        readTextAttribute(adapter, attribute.first, attribute.second);
    finish();
}

std::shared_ptr<PathText> PathTextBuilder::build() { return std::make_shared<PathText>(*this); }

// Copies the shared_ptrs, so the instruction uses the builder's paints and text key.
TextInstruction::TextInstruction(TextBuilderBase& builder)
    : dy(builder.dy),
      fill(builder.fill),
      fontSize(builder.fontSize),
      stroke(builder.stroke),
      textKey(builder.textKey),
      dx(builder.dx),
      upperCase(builder.upperCase),
      scaleFontSize(builder.scaleFontSize),
      bgRectFill(builder.bgRectFill),
      bgRectStroke(builder.bgRectStroke),
      bgRectOver(builder.bgRectOver),
      bgRectRounded(builder.bgRectRounded)
{
}

void TextInstruction::destroy()
{
    // Each paint slot is released and reset, and null slots, such as a dropped background, are
    // skipped. A second call therefore finds nothing left to destroy.
    for (std::shared_ptr<Paint>* paint : { &fill, &stroke, &bgRectFill, &bgRectStroke }) {
        if (*paint) {
            (*paint)->destroy();
            paint->reset();
        }
    }
    textKey.reset();
}

// Fill and stroke get the same size so the outline follows the glyphs. For example, fontSize 30
// with factor 0.5 gives 15 on both.
void TextInstruction::scaleTextSize(float factor)
{
    if (fill)
        fill->setTextSize(fontSize * factor);
    if (stroke)
        stroke->setTextSize(fontSize * factor);
}

std::string TextInstruction::textOf(std::vector<MapCore::Tag>& tags) const
{
    // With no "k" attribute there is no key, so the result is empty and nothing is drawn.
    if (!textKey)
        return std::string();
    std::string text = textKey->getValue(tags);
    if (upperCase)
        text = RenderDefs::toUpperAscii(text);
    return text;
}

Caption::Caption(CaptionBuilder& builder)
    : TextInstruction(builder), forceDraw(builder.forceDraw), priority(builder.priority)
{
}

Caption::~Caption() { destroy(); }

void Caption::renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags)
{
    const std::string text = textOf(tags);
    // An empty text, including the no-key case, draws no caption.
    if (!text.empty())
        callback.renderPointOfInterestCaption(text, this);
}

// On ways a caption is placed as an area caption.
void Caption::renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags)
{
    const std::string text = textOf(tags);
    if (!text.empty())
        callback.renderAreaCaption(text, this);
}

PathText::PathText(PathTextBuilder& builder) : TextInstruction(builder) {}

PathText::~PathText() { destroy(); }

// Path text is drawn only for ways; there is no renderNode here.
void PathText::renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags)
{
    const std::string text = textOf(tags);
    if (!text.empty())
        callback.renderWayText(text, this);
}

} // namespace MapRenderTheme
