/*
 * Fills the text-to-enum tables, builds the shared singleton matchers, and implements the tag
 * matchers. Coverage asks whether another matcher accepts everything this one does. AnyMatcher is
 * covered only by itself. Key and value matchers probe the other matcher with one made-up tag per
 * listed entry.
 */
#include "rendertheme/Matchers.h"

#include <algorithm>

namespace MapRenderTheme {

// These stay empty until initMaps runs.
std::map<std::string, RuleDefsElement::Element> RuleDefsElement::ElementMap;
std::map<std::string, RuleDefsClosed::Closed> RuleDefsClosed::ClosedMap;

void RuleDefsElement::initMaps()
{
    // A filled map returns at once, so repeated calls are harmless.
    if (!ElementMap.empty())
        return;
    ElementMap.emplace("ANY", ANY);
    ElementMap.emplace("NODE", NODE);
    ElementMap.emplace("WAY", WAY);
}

void RuleDefsClosed::initMaps()
{
    if (!ClosedMap.empty())
        return;
    ClosedMap.emplace("ANY", ANY);
    ClosedMap.emplace("NO", NO);
    ClosedMap.emplace("YES", YES);
}

// Built during this file's static initialisation and shared by every rule that refers to them.
const std::shared_ptr<AnyMatcher> AnyMatcher::INSTANCE = std::make_shared<AnyMatcher>();
const std::shared_ptr<LinearWayMatcher> LinearWayMatcher::INSTANCE = std::make_shared<LinearWayMatcher>();
const std::shared_ptr<ClosedWayMatcher> ClosedWayMatcher::INSTANCE = std::make_shared<ClosedWayMatcher>();
const std::shared_ptr<ElementWayMatcher> ElementWayMatcher::INSTANCE = std::make_shared<ElementWayMatcher>();
const std::shared_ptr<ElementNodeMatcher> ElementNodeMatcher::INSTANCE = std::make_shared<ElementNodeMatcher>();

AnyMatcher::AnyMatcher()
{
    // Each base holds its own matcherType, so all three are set for the one object.
    ElementMatcher::matcherType = 1;
    AttributeMatcher::matcherType = 1;
    ClosedMatcher::matcherType = 1;
}

bool AnyMatcher::isCoveredBy(const std::shared_ptr<ElementMatcher>& other)
{
    // The cast picks this object's ElementMatcher part, whose address differs from the other
    // bases. This keeps the identity test within one interface.
    return other.get() == static_cast<ElementMatcher*>(this);
}

bool AnyMatcher::isCoveredBy(const std::shared_ptr<AttributeMatcher>& other)
{
    return other.get() == static_cast<AttributeMatcher*>(this);
}

bool AnyMatcher::isCoveredBy(const std::shared_ptr<ClosedMatcher>& other)
{
    return other.get() == static_cast<ClosedMatcher*>(this);
}

namespace {

// Exact, case-sensitive string comparison by linear search.
bool listed(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

KeyMatcher::KeyMatcher(const std::vector<std::string>& keys) : keys(keys) { matcherType = 2; }

bool KeyMatcher::isCoveredBy(const std::shared_ptr<AttributeMatcher>& other)
{
    // Same object: covered. A null other covers nothing.
    if (other.get() == this)
        return true;
    if (!other)
        return false;
    // Each probe holds one tag with the key and an empty value. For keys {highway, railway}, other
    // must accept [highway=""] and [railway=""] alone.
    std::vector<MapCore::Tag> probe(1);
    for (const std::string& key : keys) {
        probe[0] = MapCore::Tag(key, std::string());
        if (!other->matches(probe))
            return false;
    }
    return true;
}

bool KeyMatcher::matches(std::vector<MapCore::Tag>& tags)
{
    // True if any tag's key is listed; no tags gives false.
    for (const MapCore::Tag& tag : tags) {
        if (listed(keys, tag.key))
            return true;
    }
    return false;
}

ValueMatcher::ValueMatcher(const std::vector<std::string>& values) : values(values) { matcherType = 3; }

bool ValueMatcher::isCoveredBy(const std::shared_ptr<AttributeMatcher>& other)
{
    if (other.get() == this)
        return true;
    if (!other)
        return false;
    std::vector<MapCore::Tag> probe(1);
    for (const std::string& value : values) {
        // Each probe holds one tag with an empty key and the listed value.
        probe[0] = MapCore::Tag(std::string(), value);
        if (!other->matches(probe))
            return false;
    }
    return true;
}

bool ValueMatcher::matches(std::vector<MapCore::Tag>& tags)
{
    for (const MapCore::Tag& tag : tags) {
        if (listed(values, tag.value))
            return true;
    }
    return false;
}

NegativeMatcher::NegativeMatcher(const std::vector<std::string>& keyList, const std::vector<std::string>& valueList)
    : keyList(keyList), valueList(valueList)
{
    matcherType = 4;
}

bool NegativeMatcher::matches(std::vector<MapCore::Tag>& tags)
{
    // An element without any listed key is accepted.
    if (hasNoListedKey(tags))
        return true;
    // Only the values of the listed keys count: k="tunnel" v="~|no" must not accept a
    // tunnel because some other tag happens to be "no".
    for (const MapCore::Tag& tag : tags) {
        // With keyList {tunnel} and valueList {~, no}, tunnel=no is accepted and tunnel=yes
        // rejected.
        if (listed(keyList, tag.key) && listed(valueList, tag.value))
            return true;
    }
    return false;
}

bool NegativeMatcher::hasNoListedKey(std::vector<MapCore::Tag>& tags)
{
    // Gives true for an empty tag list.
    for (const MapCore::Tag& tag : tags) {
        if (listed(keyList, tag.key))
            return false;
    }
    return true;
}

} // namespace MapRenderTheme
