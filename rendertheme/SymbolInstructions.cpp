/*
 * Builds point, area and line-symbol render instructions around a bitmap. Both builders first
 * offer each attribute to readBitmapAttribute, then handle their own attributes, then clamp the
 * properties and load the bitmap if a src was given. Symbol sizes are multiplied by the user scale
 * factor, while line-symbol sizes use a factor of 1. At draw time each instruction passes itself
 * to the callback, which reads the fields directly.
 */
#include "rendertheme/SymbolInstructions.h"

#include "core/MapSettings.h"
#include "rendertheme/RenderDefs.h"
#include "rendertheme/ShapeInstructions.h"

namespace MapRenderTheme {

namespace {

// The attributes that symbols and line symbols share; false for any other name.
bool readBitmapAttribute(const std::string& name, const std::string& value, BitmapProperties& properties,
                         float sizeFactor)
{
    // Width and height must be non-negative integers before they are multiplied. For example,
    // w="20" with sizeFactor 1.5 gives 30.
    if (name == "src")
        properties.src = value;
    else if (name == "w" || name == "symbol-width")
        properties.width = static_cast<float>(XmlUtils::parseNonNegativeInteger(name, value)) * sizeFactor;
    else if (name == "h" || name == "symbol-height")
        properties.height = static_cast<float>(XmlUtils::parseNonNegativeInteger(name, value)) * sizeFactor;
    else if (name == "symbol-scaling")
        RenderDefs::lookup(RenderDefs::ScalingMap, value, properties.scaling);
    else if (name == "scale")
        properties.scale = XmlUtils::parseNonNegativeFloat(name, value);
    else if (name == "scale-icon-size")
        XmlUtils::parseFloatArray(name, value, properties.scaleIconSize, 1.0f);
    else
        return false;
    // Only reached by a name that one of the branches above handled.
    return true;
}

std::shared_ptr<Bitmap> loadBitmap(GraphicAdapter& adapter, const std::string& relativePathPrefix,
                                   const std::shared_ptr<BitmapProperties>& properties)
{
    // Clamping runs before the src check, so the properties are clamped even when no bitmap is
    // loaded.
    XmlUtils::clampBitmapProperties(*properties);
    // An empty src yields a null bitmap rather than an attempt to load one.
    if (properties->src.empty())
        return nullptr;
    return XmlUtils::createBitmap(adapter, relativePathPrefix, properties);
}

void destroyBitmap(std::shared_ptr<Bitmap>& bitmap)
{
    // The pointer is reset after destroy, so a destructor running after an explicit destroy does
    // nothing more.
    if (bitmap) {
        bitmap->destroy();
        bitmap.reset();
    }
}

// Compares the text to "true" ignoring ASCII case, so "TRUE" and "True" match, while " true" fails
// on length and "1" is false.
bool lowerCaseEqualsTrue(const std::string& text)
{
    static const char TRUE_TEXT[] = "true";
    if (text.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != TRUE_TEXT[i])
            return false;
    }
    return true;
}

} // namespace

SymbolBuilder::SymbolBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                             const AttributeList& attributes, const std::string& relativePathPrefix)
    : bitmapProperties(std::make_shared<BitmapProperties>())
{
    RenderDefs::initMaps();
    // Read once per builder. A later change to the user scale does not resize symbols that were
    // already built.
    const float userScale = MapCore::MapSettings::getUserScaleFactor();
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        // Bitmap attributes take precedence. priority and force-draw are tested only for names
        // that readBitmapAttribute did not handle.
        if (readBitmapAttribute(name, value, *bitmapProperties, userScale))
            continue;
        if (name == "priority")
            priority = XmlUtils::parseInteger(name, value);
        else if (name == "force-draw")
            forceDraw = XmlUtils::parseBoolean(name, value);
    }
    // Loaded after the loop, so src and the size attributes may come in any order.
    bitmap = loadBitmap(adapter, relativePathPrefix, bitmapProperties);
}

std::shared_ptr<Symbol> SymbolBuilder::build() { return std::make_shared<Symbol>(*this); }

Symbol::Symbol(SymbolBuilder& builder)
    : bitmap(builder.bitmap),
      bitmapProperties(builder.bitmapProperties),
      forceDraw(builder.forceDraw),
      priority(builder.priority)
{
}

Symbol::~Symbol() { destroy(); }

void Symbol::destroy() { destroyBitmap(bitmap); }

// Nodes get a point-of-interest symbol. Ways, in renderWay below, get an area symbol.
void Symbol::renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& /*tags*/)
{
    callback.renderPointOfInterestSymbol(this);
}

void Symbol::renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& /*tags*/)
{
    callback.renderAreaSymbol(this);
}

LineSymbolBuilder::LineSymbolBuilder(GraphicAdapter& adapter, const std::string& /*elementName*/,
                                     const AttributeList& attributes, const std::string& relativePathPrefix)
    : bitmapProperties(std::make_shared<BitmapProperties>())
{
    RenderDefs::initMaps();
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        // A factor of 1.0 leaves line-symbol bitmap sizes unscaled. repeat-gap below is multiplied
        // by the full themeLengthFactor.
        if (readBitmapAttribute(name, value, *bitmapProperties, 1.0f))
            continue;
        // Unlike "repeat", only the word true counts here: 1 and yes are false.
        if (name == "align-center")
            alignCenter = lowerCaseEqualsTrue(value);
        else if (name == "repeat")
            repeat = XmlUtils::parseBoolean(name, value);
        else if (name == "repeat-gap")
            repeatGap = XmlUtils::parseFloat(name, value) * themeLengthFactor();
    }
    // As for Symbol, loaded after the loop.
    bitmap = loadBitmap(adapter, relativePathPrefix, bitmapProperties);
}

std::shared_ptr<LineSymbol> LineSymbolBuilder::build() { return std::make_shared<LineSymbol>(*this); }

LineSymbol::LineSymbol(LineSymbolBuilder& builder)
    : alignCenter(builder.alignCenter),
      bitmap(builder.bitmap),
      repeat(builder.repeat),
      bitmapProperties(builder.bitmapProperties),
      repeatGap(builder.repeatGap)
{
}

LineSymbol::~LineSymbol() { destroy(); }

void LineSymbol::destroy() { destroyBitmap(bitmap); }

// Only ways produce a line symbol; renderNode is empty.
void LineSymbol::renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& /*tags*/)
{
    callback.renderWaySymbol(this);
}

} // namespace MapRenderTheme
