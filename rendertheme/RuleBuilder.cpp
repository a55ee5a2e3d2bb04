/*
 * Turns the attributes of one rule element into a Rule. The constructor runs extractValues, which
 * reads the element and closed kinds, the "|"-separated key and value lists and the zoom bounds,
 * and already simplifies the element and closed matchers. build() then makes either a NegativeRule
 * or a PositiveRule from the builder's fields. RuleOptimizer replaces a matcher with
 * AnyMatcher::INSTANCE when a matcher of an enclosing rule on ruleStack reports isCoveredBy for
 * it. Key and value matchers are shared between builders through the static caches on Rule, keyed
 * by the whole list.
 */
#include "rendertheme/RuleBuilder.h"

#include "rendertheme/RenderDefs.h"

#include <algorithm>

namespace MapRenderTheme {

// The attribute names that extractValues compares against, followed by the two special tokens of a
// k or v list.
const std::string RuleBuilder::CLOSED = "closed";
const std::string RuleBuilder::E = "e";
const std::string RuleBuilder::K = "k";
const std::string RuleBuilder::V = "v";
const std::string RuleBuilder::ZOOM_MAX = "zoom-max";
const std::string RuleBuilder::ZOOM_MIN = "zoom-min";
const std::string RuleBuilder::STRING_NEGATION = "~";
const std::string RuleBuilder::STRING_WILDCARD = "*";

RuleBuilder::RuleBuilder(const std::string& elementName, const AttributeList& attributes,
                         const std::vector<std::shared_ptr<Rule>>& ruleStack)
    : ruleStack(ruleStack)
{
    // ruleStack is set in the initialiser list before this body runs, and extractValues needs it
    // because it passes the stack to the optimizer.
    extractValues(elementName, attributes);
}

void RuleBuilder::extractValues(const std::string& /*elementName*/, const AttributeList& attributes)
{
    // The lookups below read these maps, so they are filled first.
    RuleDefsElement::initMaps();
    RuleDefsClosed::initMaps();

    // Unknown attribute names are ignored. A repeated name overwrites the earlier value, because
    // each match simply assigns.
    for (const auto& attribute : attributes) {
        const std::string& name = attribute.first;
        // Zoom texts go through atoiC and keep only their low 8 bits: "300" gives 300 & 0xFF = 44,
        // and "-1" gives 255. This can silently reorder the bounds that validate compares.
        const std::string& value = attribute.second;
        // An "e" or "closed" text that names none of the three values keeps the default.
        if (name == E)
            RenderDefs::lookup(RuleDefsElement::ElementMap, value, element);
        else if (name == K)
            keys = value;
        else if (name == V)
            values = value;
        else if (name == CLOSED)
            RenderDefs::lookup(RuleDefsClosed::ClosedMap, value, closed);
        else if (name == ZOOM_MIN)
            zoomMin = static_cast<uint8_t>(static_cast<unsigned>(XmlUtils::atoiC(value)) & 0xFFu);
        else if (name == ZOOM_MAX)
            zoomMax = static_cast<uint8_t>(static_cast<unsigned>(XmlUtils::atoiC(value)) & 0xFFu);
    }

    // The lists are cleared so that a second extractValues call does not append to the tokens of
    // an earlier one.
    keyList.clear();
    valueList.clear();
    // For example, k="highway|railway" gives keyList {"highway", "railway"}. A missing k leaves
    // keys as it was before the loop.
    splitByDelimiter(keys, '|', keyList);
    splitByDelimiter(values, '|', valueList);

    // Element and closed matchers are simplified here. Key and value matchers wait for build,
    // because build may still remove the negation token from valueList.
    elementMatcher = RuleOptimizer::optimize(getElementMatcher(element), ruleStack);
    closedMatcher = RuleOptimizer::optimize(getClosedMatcher(closed), ruleStack);
}

std::shared_ptr<Rule> RuleBuilder::build()
{
    // Only the first "~" anywhere in the list is found and erased. For example, v="~|yes|no"
    // becomes a NegativeMatcher over {"yes", "no"}, and that matcher is not passed through the
    // optimizer. A second build on the same builder no longer finds the token and returns a
    // PositiveRule.
    const auto negation = std::find(valueList.begin(), valueList.end(), STRING_NEGATION);
    if (negation != valueList.end()) {
        valueList.erase(negation);
        std::shared_ptr<AttributeMatcher> matcher = std::make_shared<NegativeMatcher>(keyList, valueList);
        return std::make_shared<NegativeRule>(*this, matcher);
    }
    // Both matchers are simplified only against enclosing rules that RuleOptimizer treats as
    // positive.
    std::shared_ptr<AttributeMatcher> keyMatcher = RuleOptimizer::optimize(getKeyMatcher(keyList), ruleStack);
    std::shared_ptr<AttributeMatcher> valueMatcher = RuleOptimizer::optimize(getValueMatcher(valueList), ruleStack);
    return std::make_shared<PositiveRule>(*this, keyMatcher, valueMatcher);
}

// An empty list (a missing or empty "k" or "v") gets a matcher that accepts nothing, so
// such a rule never matches.
std::shared_ptr<AttributeMatcher> RuleBuilder::getKeyMatcher(const std::vector<std::string>& keyList)
{
    // The wildcard counts only as the first token. "*|a" gives AnyMatcher, while "a|*" gives a
    // KeyMatcher that holds a literal "*".
    if (!keyList.empty() && keyList.front() == STRING_WILDCARD)
        return AnyMatcher::INSTANCE;
    // The cache is static and keyed by the exact ordered list, so {"a","b"} and {"b","a"} get
    // separate matchers. Equal lists from different rules share one matcher.
    auto found = Rule::MATCHERS_CACHE_KEY.find(keyList);
    if (found != Rule::MATCHERS_CACHE_KEY.end())
        return found->second;
    std::shared_ptr<AttributeMatcher> matcher = std::make_shared<KeyMatcher>(keyList);
    Rule::MATCHERS_CACHE_KEY.emplace(keyList, matcher);
    return matcher;
}

// This works like getKeyMatcher but uses its own cache. The same list used as a key list and as a
// value list therefore yields two different matchers.
std::shared_ptr<AttributeMatcher> RuleBuilder::getValueMatcher(const std::vector<std::string>& valueList)
{
    if (!valueList.empty() && valueList.front() == STRING_WILDCARD)
        return AnyMatcher::INSTANCE;
    auto found = Rule::MATCHERS_CACHE_VALUE.find(valueList);
    if (found != Rule::MATCHERS_CACHE_VALUE.end())
        return found->second;
    std::shared_ptr<AttributeMatcher> matcher = std::make_shared<ValueMatcher>(valueList);
    Rule::MATCHERS_CACHE_VALUE.emplace(valueList, matcher);
    return matcher;
}

std::shared_ptr<ElementMatcher> RuleBuilder::getElementMatcher(RuleDefsElement::Element element)
{
    // Only NODE and WAY get a specific matcher. ANY, and any other value, gets AnyMatcher.
    switch (element) {
    case RuleDefsElement::NODE:
        return ElementNodeMatcher::INSTANCE;
    case RuleDefsElement::WAY:
        return ElementWayMatcher::INSTANCE;
    default:
        return AnyMatcher::INSTANCE;
    }
}

std::shared_ptr<ClosedMatcher> RuleBuilder::getClosedMatcher(RuleDefsClosed::Closed closed)
{
    // NO means open ways and gets LinearWayMatcher. YES gets ClosedWayMatcher. Anything else gets
    // AnyMatcher.
    switch (closed) {
    case RuleDefsClosed::NO:
        return LinearWayMatcher::INSTANCE;
    case RuleDefsClosed::YES:
        return ClosedWayMatcher::INSTANCE;
    default:
        return AnyMatcher::INSTANCE;
    }
}

// Equal bounds pass. This compares the values after 8-bit masking, so zoom-min="300" (44) with
// zoom-max="100" passes.
bool RuleBuilder::validate(const std::string& /*elementName*/) const { return zoomMin <= zoomMax; }

std::shared_ptr<ElementMatcher> RuleOptimizer::optimize(const std::shared_ptr<ElementMatcher>& matcher,
                                                        const std::vector<std::shared_ptr<Rule>>& ruleStack)
{
    // A matcher whose matcherType is 1 is returned unchanged, without looking at the stack.
    if (matcher->matcherType == 1)
        return matcher;
    // Enclosing rules are checked outermost first, and the first covered match ends the search.
    // Rules with no element matcher are skipped.
    for (const auto& rule : ruleStack) {
        if (rule->elementMatcher && rule->elementMatcher->isCoveredBy(matcher))
            return AnyMatcher::INSTANCE;
    }
    return matcher;
}

std::shared_ptr<ClosedMatcher> RuleOptimizer::optimize(const std::shared_ptr<ClosedMatcher>& matcher,
                                                       const std::vector<std::shared_ptr<Rule>>& ruleStack)
{
    if (matcher->matcherType == 1)
        return matcher;
    // Same scan as for element matchers, using each enclosing rule's closed matcher.
    for (const auto& rule : ruleStack) {
        if (rule->closedMatcher && rule->closedMatcher->isCoveredBy(matcher))
            return AnyMatcher::INSTANCE;
    }
    return matcher;
}

std::shared_ptr<AttributeMatcher> RuleOptimizer::optimize(const std::shared_ptr<AttributeMatcher>& matcher,
                                                          const std::vector<std::shared_ptr<Rule>>& ruleStack)
{
    // Type 2 is treated as a key matcher and type 3 as a value matcher. Every other type is
    // returned as it is.
    switch (matcher->matcherType) {
    case 2:
        return optimizeKeyMatcher(matcher, ruleStack);
    case 3:
        return optimizeValueMatcher(matcher, ruleStack);
    default:
        return matcher;
    }
}

std::shared_ptr<AttributeMatcher> RuleOptimizer::optimizeKeyMatcher(const std::shared_ptr<AttributeMatcher>& matcher,
                                                                    const std::vector<std::shared_ptr<Rule>>& ruleStack)
{
    for (const auto& rule : ruleStack) {
        // Only rules with ruleType 0 are examined. The static_cast relies on each of them being a
        // PositiveRule, because only that class carries keyMatcher.
        if (rule->ruleType != 0)
            continue;
        const auto& enclosing = static_cast<PositiveRule&>(*rule).keyMatcher;
        if (enclosing && enclosing->isCoveredBy(matcher))
            return AnyMatcher::INSTANCE;
    }
    return matcher;
}

std::shared_ptr<AttributeMatcher> RuleOptimizer::optimizeValueMatcher(
    const std::shared_ptr<AttributeMatcher>& matcher, const std::vector<std::shared_ptr<Rule>>& ruleStack)
{
    // Same scan as optimizeKeyMatcher, using each enclosing positive rule's valueMatcher.
    for (const auto& rule : ruleStack) {
        if (rule->ruleType != 0)
            continue;
        const auto& enclosing = static_cast<PositiveRule&>(*rule).valueMatcher;
        if (enclosing && enclosing->isCoveredBy(matcher))
            return AnyMatcher::INSTANCE;
    }
    return matcher;
}

} // namespace MapRenderTheme
