#pragma once

#include "core/MapTypes.h"
#include "rendertheme/Matchers.h"
#include "rendertheme/RenderCallback.h"
#include "rendertheme/RenderInstruction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

class RuleBuilder;

// A node of the theme's rule tree. No virtual destructor: rules are owned through shared
// pointers created from their concrete type.
class Rule {
public:
    // Key and value matchers built during one load, shared between rules with equal lists
    // so that the identity test of the optimiser finds them. Emptied after every load.
    static std::map<std::vector<std::string>, std::shared_ptr<AttributeMatcher>> MATCHERS_CACHE_KEY;
    static std::map<std::vector<std::string>, std::shared_ptr<AttributeMatcher>> MATCHERS_CACHE_VALUE;

    virtual bool acceptsNode(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel) = 0;
    virtual bool acceptsWay(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed) = 0;

    // Reports the rule's own instructions, then those of its accepting sub-rules.
    void matchNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags, uint8_t zoomLevel);
    // As matchNode, and appends every reported instruction to `matched`.
    void matchWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags, uint8_t zoomLevel,
                  RuleDefsClosed::Closed closed, std::vector<std::shared_ptr<RenderInstruction>>& matched);

    void scaleStrokeWidth(float factor);
    void scaleTextSize(float factor);
    void destroy();
    void clearMatcherCaches();

    int ruleType = 0;
    std::vector<std::shared_ptr<RenderInstruction>> renderInstructions;
    std::vector<std::shared_ptr<Rule>> subRules;
    std::shared_ptr<ClosedMatcher> closedMatcher;
    std::shared_ptr<ElementMatcher> elementMatcher;
    uint8_t zoomMax = 255;
    uint8_t zoomMin = 0;

protected:
    explicit Rule(RuleBuilder& builder);
    ~Rule() = default;
};

class PositiveRule : public Rule {
public:
    PositiveRule(RuleBuilder& builder, std::shared_ptr<AttributeMatcher> keyMatcher,
                 std::shared_ptr<AttributeMatcher> valueMatcher);

    bool acceptsNode(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel) override;
    bool acceptsWay(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed) override;

    std::shared_ptr<AttributeMatcher> keyMatcher;
    std::shared_ptr<AttributeMatcher> valueMatcher;
};

class NegativeRule : public Rule {
public:
    NegativeRule(RuleBuilder& builder, std::shared_ptr<AttributeMatcher> attributeMatcher);

    bool acceptsNode(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel) override;
    bool acceptsWay(std::vector<MapCore::Tag>& tags, uint8_t zoomLevel, RuleDefsClosed::Closed closed) override;

    std::shared_ptr<AttributeMatcher> attributeMatcher;
};

} // namespace MapRenderTheme
