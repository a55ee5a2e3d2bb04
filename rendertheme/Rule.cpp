/*
 * Implements the rule tree. Each rule tests a node or way against its zoom range, element kind,
 * closed state and tag matchers. When it accepts, it reports its own instructions to the callback
 * and then descends into its sub-rules. PositiveRule tests with a key and a value matcher, and
 * NegativeRule with a single attribute matcher. The same recursion scales sizes, tears the tree
 * down and empties the static matcher tables shared during a load.
 */
#include "rendertheme/Rule.h"

#include "rendertheme/RuleBuilder.h"

namespace MapRenderTheme {

std::map<std::vector<std::string>, std::shared_ptr<AttributeMatcher>> Rule::MATCHERS_CACHE_KEY;
std::map<std::vector<std::string>, std::shared_ptr<AttributeMatcher>> Rule::MATCHERS_CACHE_VALUE;

// Only the matchers and the zoom range come from the builder; the loader fills renderInstructions
// and subRules afterwards.
Rule::Rule(RuleBuilder& builder)
    : closedMatcher(builder.closedMatcher),
      elementMatcher(builder.elementMatcher),
      zoomMax(builder.zoomMax),
      zoomMin(builder.zoomMin)
{
}

void Rule::matchNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags, uint8_t zoomLevel)
{
    // A rejected rule skips its whole subtree, because sub-rules are tried only under a parent
    // that accepted.
    if (!acceptsNode(tags, zoomLevel))
        return;
    // All own instructions first, wherever they stand between the sub-rules.
    for (const auto& instruction : renderInstructions)
        instruction->renderNode(callback, tags);
    for (const auto& subRule : subRules)
        subRule->matchNode(callback, tags, zoomLevel);
}

void Rule::matchWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags, uint8_t zoomLevel,
                    RuleDefsClosed::Closed closed, std::vector<std::shared_ptr<RenderInstruction>>& matched)
{
    if (!acceptsWay(tags, zoomLevel, closed))
        return;
    for (const auto& instruction : renderInstructions) {
        instruction->renderWay(callback, tags);
        // The list keeps the order of the callback calls, so replaying it from the theme's cache
        // repeats the same drawing order.
        matched.push_back(instruction);
    }
    for (const auto& subRule : subRules)
        subRule->matchWay(callback, tags, zoomLevel, closed, matched);
}

void Rule::scaleStrokeWidth(float factor)
{
    for (const auto& instruction : renderInstructions)
        instruction->scaleStrokeWidth(factor);
    for (const auto& subRule : subRules)
        subRule->scaleStrokeWidth(factor);
}

void Rule::scaleTextSize(float factor)
{
    for (const auto& instruction : renderInstructions)
        instruction->scaleTextSize(factor);
    for (const auto& subRule : subRules)
        subRule->scaleTextSize(factor);
}

void Rule::destroy()
{
    // Each instruction and sub-rule releases its own resources before its pointer here is dropped.
    for (auto& instruction : renderInstructions) {
        instruction->destroy();
        instruction.reset();
    }
    for (auto& subRule : subRules) {
        subRule->destroy();
        subRule.reset();
    }
    renderInstructions.clear();
    subRules.clear();
    closedMatcher.reset();
    elementMatcher.reset();
}

void Rule::clearMatcherCaches()
{
    // The tables are static, so every rule in the recursion clears the same two maps.
    MATCHERS_CACHE_KEY.clear();
    MATCHERS_CACHE_VALUE.clear();
    for (const auto& subRule : subRules)
        subRule->clearMatcherCaches();
}

PositiveRule::PositiveRule(RuleBuilder& builder, std::shared_ptr<AttributeMatcher> keyMatcher,
                           std::shared_ptr<AttributeMatcher> valueMatcher)
    : Rule(builder), keyMatcher(std::move(keyMatcher)), valueMatcher(std::move(valueMatcher))
{
    // ruleType records the concrete kind: 0 here and 1 for NegativeRule.
    ruleType = 0;
}

bool PositiveRule::acceptsNode(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel)
{
    // The zoom range is inclusive and checked first, and the tag matchers run only once zoom and
    // element kind pass. For example, zoomMin 12 and zoomMax 14 accept levels 12, 13 and 14.
    return zoomMin <= zoomLevel && zoomLevel <= zoomMax && elementMatcher->matches(RuleDefsElement::NODE)
        && keyMatcher->matches(tags) && valueMatcher->matches(tags);
}

bool PositiveRule::acceptsWay(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed)
{
    return zoomMin <= zoomLevel && zoomLevel <= zoomMax && elementMatcher->matches(RuleDefsElement::WAY)
        && closedMatcher->matches(closed) && keyMatcher->matches(tags) && valueMatcher->matches(tags);
}

NegativeRule::NegativeRule(RuleBuilder& builder, std::shared_ptr<AttributeMatcher> attributeMatcher)
    : Rule(builder), attributeMatcher(std::move(attributeMatcher))
{
    ruleType = 1;
}

bool NegativeRule::acceptsNode(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel)
{
    return zoomMin <= zoomLevel && zoomLevel <= zoomMax && elementMatcher->matches(RuleDefsElement::NODE)
        && attributeMatcher->matches(tags);
}

bool NegativeRule::acceptsWay(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed)
{
    // Unlike acceptsNode, a way also has to pass the closed-state matcher before the tags are
    // tested.
    return zoomMin <= zoomLevel && zoomLevel <= zoomMax && elementMatcher->matches(RuleDefsElement::WAY)
        && closedMatcher->matches(closed) && attributeMatcher->matches(tags);
}

} // namespace MapRenderTheme
