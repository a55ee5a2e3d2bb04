/*
 * Declares the rule builder and the matcher optimizer it uses. A RuleBuilder is complete once its
 * constructor returns; validate checks the zoom range, and build hands the builder itself, by
 * reference, to the rule constructor. The rule constructor therefore reads the public fields
 * below, which must hold their final values at that point. RuleOptimizer is stateless, and its
 * overloads are chosen by the static type of the matcher.
 */
#pragma once

#include "rendertheme/Matchers.h"
#include "rendertheme/Rule.h"
#include "rendertheme/XmlUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

// Reads one "rule" element and builds its rule, simplified against the enclosing rules.
class RuleBuilder {
public:
    // Attribute names read by extractValues.
    static const std::string CLOSED;
    static const std::string E;
    static const std::string K;
    static const std::string V;
    static const std::string ZOOM_MAX;
    static const std::string ZOOM_MIN;
    // "~" anywhere in the value list makes the rule negative. "*" as the first key or value makes
    // that matcher accept everything.
    static const std::string STRING_NEGATION;
    static const std::string STRING_WILDCARD;

    // ruleStack: the enclosing rules, outermost first.
    RuleBuilder(const std::string& elementName, const AttributeList& attributes,
                const std::vector<std::shared_ptr<Rule>>& ruleStack);

    // Public, and runs again on a new attribute list. Fields whose attribute is absent keep their
    // earlier values; only the two lists are cleared.
    void extractValues(const std::string& elementName, const AttributeList& attributes);
    std::shared_ptr<Rule> build();

    // Static because they touch only the shared caches on Rule and no builder state.
    static std::shared_ptr<AttributeMatcher> getKeyMatcher(const std::vector<std::string>& keyList);
    static std::shared_ptr<AttributeMatcher> getValueMatcher(const std::vector<std::string>& valueList);
    static std::shared_ptr<ElementMatcher> getElementMatcher(RuleDefsElement::Element element);
    static std::shared_ptr<ClosedMatcher> getClosedMatcher(RuleDefsClosed::Closed closed);
    bool validate(const std::string& elementName) const;

    // Already simplified against ruleStack by extractValues.
    std::shared_ptr<ClosedMatcher> closedMatcher;
    std::shared_ptr<ElementMatcher> elementMatcher;
    // The defaults 0 and 255 span every byte value, so a rule without zoom attributes passes
    // validate.
    uint8_t zoomMax = 255;
    uint8_t zoomMin = 0;
    RuleDefsClosed::Closed closed = RuleDefsClosed::ANY;
    RuleDefsElement::Element element = RuleDefsElement::ANY;
    // keys split on '|'.
    std::vector<std::string> keyList;
    std::string keys;
    // A copy of the enclosing stack. The vector is owned by the builder, while the rules in it are
    // shared.
    std::vector<std::shared_ptr<Rule>> ruleStack;
    // values split on '|'. build may remove a "~" entry from it.
    std::vector<std::string> valueList;
    std::string values;
};

// Replaces a matcher by AnyMatcher::INSTANCE when an enclosing rule has already made a
// test that implies it.
class RuleOptimizer {
public:
    // Returns the given matcher or AnyMatcher::INSTANCE, never null. Each overload reads
    // matcherType without a null check, so the matcher passed in must not be null.
    static std::shared_ptr<ElementMatcher> optimize(const std::shared_ptr<ElementMatcher>& matcher,
                                                    const std::vector<std::shared_ptr<Rule>>& ruleStack);
    static std::shared_ptr<ClosedMatcher> optimize(const std::shared_ptr<ClosedMatcher>& matcher,
                                                   const std::vector<std::shared_ptr<Rule>>& ruleStack);
    static std::shared_ptr<AttributeMatcher> optimize(const std::shared_ptr<AttributeMatcher>& matcher,
                                                      const std::vector<std::shared_ptr<Rule>>& ruleStack);
    static std::shared_ptr<AttributeMatcher> optimizeKeyMatcher(const std::shared_ptr<AttributeMatcher>& matcher,
                                                                const std::vector<std::shared_ptr<Rule>>& ruleStack);
    static std::shared_ptr<AttributeMatcher> optimizeValueMatcher(const std::shared_ptr<AttributeMatcher>& matcher,
                                                                  const std::vector<std::shared_ptr<Rule>>& ruleStack);
};

} // namespace MapRenderTheme
