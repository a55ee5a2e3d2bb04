/*
 * Builds the theme object from the attributes of the root element and matches ways against its
 * rule tree, caching the instructions each kind of way produced. RenderThemeBuilder reads the
 * version, background and base sizes, and RenderTheme takes them over. RenderTheme owns the rules,
 * which the loader appends to rulesList. destroy empties the cache before tearing down the rules,
 * and the destructor runs it.
 */
#include "rendertheme/RenderTheme.h"

namespace MapRenderTheme {

const std::string RenderThemeBuilder::BASE_STROKE_WIDTH = "base-stroke-width";
const std::string RenderThemeBuilder::BASE_TEXT_SIZE = "base-text-size";
const std::string RenderThemeBuilder::MAP_BACKGROUND = "map-background";
const std::string RenderThemeBuilder::VERSION = "version";
const std::string RenderThemeBuilder::XMLNS = "xmlns";
const std::string RenderThemeBuilder::XMLNS_XSI = "xmlns:xsi";
const std::string RenderThemeBuilder::XSI_SCHEMALOCATION = "xsi:schemaLocation";

// The background starts as the adapter's white and is replaced only when a "map-background"
// attribute is present.
RenderThemeBuilder::RenderThemeBuilder(GraphicAdapter& adapter, const std::string& elementName,
                                       const AttributeList& attributes)
{
    mapBackground = adapter.getColor(GraphicAdapter::WHITE);
    extractValues(adapter, elementName, attributes);
}

void RenderThemeBuilder::extractValues(GraphicAdapter& adapter, const std::string& /*elementName*/,
                                       const AttributeList& attributes)
{
    // Names not tested below, such as the namespace attributes, are skipped; a repeated attribute
    // takes its last value.
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        if (name == VERSION)
            version = XmlUtils::parseNonNegativeInteger(name, value);
        else if (name == MAP_BACKGROUND)
            mapBackground = adapter.parseColor(value);
        else if (name == BASE_STROKE_WIDTH)
            baseStrokeWidth = XmlUtils::parseNonNegativeFloat(name, value);
        else if (name == BASE_TEXT_SIZE)
            baseTextSize = XmlUtils::parseNonNegativeFloat(name, value);
    }
}

std::shared_ptr<RenderTheme> RenderThemeBuilder::build() { return std::make_shared<RenderTheme>(*this); }

// Only version 2 passes, so a root without "version" keeps the default 1 and fails.
bool RenderThemeBuilder::validate(const std::string& /*elementName*/) const { return version == 2; }

RenderTheme::RenderTheme(RenderThemeBuilder& builder)
    : baseStrokeWidth(builder.baseStrokeWidth),
      baseTextSize(builder.baseTextSize),
      levels(0),
      mapBackground(builder.mapBackground),
      matchingCache(std::make_shared<MatchingCache>(MATCHING_CACHE_SIZE))
{
}

RenderTheme::~RenderTheme() { destroy(); }

void RenderTheme::matchWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags, uint8_t zoomLevel,
                           RuleDefsClosed::Closed closed)
{
    MatchingCacheKey key(tags, zoomLevel, closed);
    if (matchingCache) {
        if (const auto* stored = matchingCache->find(key)) {
            for (const auto& instruction : *stored)
                instruction->renderWay(callback, tags);
            return;
        }
    }
    std::vector<std::shared_ptr<RenderInstruction>> matched;
    for (const auto& rule : rulesList)
        rule->matchWay(callback, tags, zoomLevel, closed, matched);
    // The list is stored even when empty, so a way that no rule accepted is answered from the
    // cache next time without walking the rules.
    if (matchingCache)
        matchingCache->put(key, matched);
}

void RenderTheme::destroy()
{
    // A null cache marks a theme already torn down, which makes the destructor's call harmless
    // after an explicit one.
    if (!matchingCache)
        return;
    matchingCache->clear();
    for (const auto& rule : rulesList)
        rule->destroy();
    rulesList.clear();
    matchingCache.reset();
}

} // namespace MapRenderTheme
