#pragma once

#include "core/MapTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

class RuleDefsElement {
public:
    enum Element { ANY = 0, NODE = 1, WAY = 2 };
    static std::map<std::string, Element> ElementMap;
    static void initMaps();
};

class RuleDefsClosed {
public:
    enum Closed { ANY = 0, NO = 1, YES = 2 };
    static std::map<std::string, Closed> ClosedMap;
    static void initMaps();
};

// The three matcher interfaces. `matcherType` tells the optimiser which kind a matcher is:
// 1 any, 2 key, 3 value, 4 negative, 5 linear way, 6 element way, 7 element node,
// 8 closed way. No virtual destructors: matchers are owned through shared pointers of
// their concrete type.
class ElementMatcher {
public:
    // Whether `other` accepts everything this matcher accepts.
    virtual bool isCoveredBy(const std::shared_ptr<ElementMatcher>& other) = 0;
    virtual bool matches(RuleDefsElement::Element element) = 0;
    int matcherType = 0;

protected:
    ElementMatcher() = default;
    ~ElementMatcher() = default;
};

class AttributeMatcher {
public:
    virtual bool isCoveredBy(const std::shared_ptr<AttributeMatcher>& other) = 0;
    virtual bool matches(std::vector<MapCore::Tag>& tags) = 0;
    int matcherType = 0;

protected:
    AttributeMatcher() = default;
    ~AttributeMatcher() = default;
};

class ClosedMatcher {
public:
    virtual bool isCoveredBy(const std::shared_ptr<ClosedMatcher>& other) = 0;
    virtual bool matches(RuleDefsClosed::Closed closed) = 0;
    int matcherType = 0;

protected:
    ClosedMatcher() = default;
    ~ClosedMatcher() = default;
};

// Accepts everything; one shared object serves as all three kinds.
class AnyMatcher : public ElementMatcher, public AttributeMatcher, public ClosedMatcher {
public:
    static const std::shared_ptr<AnyMatcher> INSTANCE;

    AnyMatcher();
    bool isCoveredBy(const std::shared_ptr<ElementMatcher>& other) override;
    bool isCoveredBy(const std::shared_ptr<AttributeMatcher>& other) override;
    bool isCoveredBy(const std::shared_ptr<ClosedMatcher>& other) override;
    bool matches(RuleDefsElement::Element) override { return true; }
    bool matches(std::vector<MapCore::Tag>&) override { return true; }
    bool matches(RuleDefsClosed::Closed) override { return true; }
};

// Accepts an element that has a tag with one of the listed keys.
class KeyMatcher : public AttributeMatcher {
public:
    explicit KeyMatcher(const std::vector<std::string>& keys);
    // Covered when `other` accepts each listed key on its own: an enclosing rule's test may
    // stand in for this one only if it never lets through an element this one rejects.
    bool isCoveredBy(const std::shared_ptr<AttributeMatcher>& other) override;
    bool matches(std::vector<MapCore::Tag>& tags) override;

    std::vector<std::string> keys;
};

// Accepts an element that has a tag with one of the listed values.
class ValueMatcher : public AttributeMatcher {
public:
    explicit ValueMatcher(const std::vector<std::string>& values);
    bool isCoveredBy(const std::shared_ptr<AttributeMatcher>& other) override;
    bool matches(std::vector<MapCore::Tag>& tags) override;

    std::vector<std::string> values;
};

// The matcher of a rule whose values list "~": accepts an element without any of the
// listed keys, or one where a tag with a listed key has a listed value.
class NegativeMatcher : public AttributeMatcher {
public:
    NegativeMatcher(const std::vector<std::string>& keyList, const std::vector<std::string>& valueList);
    bool isCoveredBy(const std::shared_ptr<AttributeMatcher>&) override { return false; }
    bool matches(std::vector<MapCore::Tag>& tags) override;
    virtual bool hasNoListedKey(std::vector<MapCore::Tag>& tags);

    std::vector<std::string> keyList;
    std::vector<std::string> valueList;
};

class LinearWayMatcher : public ClosedMatcher {
public:
    static const std::shared_ptr<LinearWayMatcher> INSTANCE;
    LinearWayMatcher() { matcherType = 5; }
    bool isCoveredBy(const std::shared_ptr<ClosedMatcher>& other) override { return other->matches(RuleDefsClosed::NO); }
    bool matches(RuleDefsClosed::Closed closed) override { return closed == RuleDefsClosed::NO; }
};

class ClosedWayMatcher : public ClosedMatcher {
public:
    static const std::shared_ptr<ClosedWayMatcher> INSTANCE;
    ClosedWayMatcher() { matcherType = 8; }
    bool isCoveredBy(const std::shared_ptr<ClosedMatcher>& other) override { return other->matches(RuleDefsClosed::YES); }
    bool matches(RuleDefsClosed::Closed closed) override { return closed == RuleDefsClosed::YES; }
};

class ElementWayMatcher : public ElementMatcher {
public:
    static const std::shared_ptr<ElementWayMatcher> INSTANCE;
    ElementWayMatcher() { matcherType = 6; }
    bool isCoveredBy(const std::shared_ptr<ElementMatcher>& other) override { return other->matches(RuleDefsElement::WAY); }
    bool matches(RuleDefsElement::Element element) override { return element == RuleDefsElement::WAY; }
};

class ElementNodeMatcher : public ElementMatcher {
public:
    static const std::shared_ptr<ElementNodeMatcher> INSTANCE;
    ElementNodeMatcher() { matcherType = 7; }
    bool isCoveredBy(const std::shared_ptr<ElementMatcher>& other) override { return other->matches(RuleDefsElement::NODE); }
    bool matches(RuleDefsElement::Element element) override { return element == RuleDefsElement::NODE; }
};

} // namespace MapRenderTheme
