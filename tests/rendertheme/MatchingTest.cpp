/*
 * Tests for the matching side of a render theme. They cover how the attribute and element matchers
 * judge coverage (isCoveredBy), how NegativeMatcher reads its key and value lists, and the call
 * sequences from the MATCHING_RULES fixture theme. They also cover the optimiser, which swaps
 * matchers implied by an enclosing rule for AnyMatcher::INSTANCE, the sharing of matchers while a
 * document loads, and the matching cache that replays calls keyed by MatchingCacheKey. Call lists
 * are recorded by the ThemeFakes helpers matchWay and matchNode.
 */
#include "ThemeFakes.h"

#include "rendertheme/Matchers.h"
#include "rendertheme/RenderTheme.h"
#include "rendertheme/Rule.h"

#include <gtest/gtest.h>

using namespace MapRenderTheme;
using namespace ThemeFakes;
using MapCore::Tag;
using Calls = std::vector<std::string>;

namespace {

// Keeps the given order. Order matters, because the cache tests show that the same tags in another
// order form another key.
std::vector<Tag> tagsOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::vector<Tag> tags;
    for (const auto& p : pairs)
        tags.emplace_back(p.first, p.second);
    return tags;
}

// Wraps a key list in a KeyMatcher held by a shared pointer, as isCoveredBy takes shared pointers.
std::shared_ptr<AttributeMatcher> keys(std::vector<std::string> list) { return std::make_shared<KeyMatcher>(list); }
std::shared_ptr<AttributeMatcher> values(std::vector<std::string> list)
{
    return std::make_shared<ValueMatcher>(list);
}
// Returns the shared singleton, so tests can compare matchers by pointer against it.
std::shared_ptr<AttributeMatcher> any() { return AnyMatcher::INSTANCE; }

// Each group of rules hangs under its own key so that the groups do not see each other's
// elements. Levels follow the document order of area, line and circle elements.
const char* const MATCHING_RULES = R"(
  <rule e="way" k="highway" v="*">
    <line stroke="#111111" />                       <!-- L0 -->
    <rule e="way" k="*" v="primary">
      <line stroke="#222222" />                     <!-- L1 -->
    </rule>
    <area fill="#333333" />                         <!-- L2: reported before L1 -->
    <pathText k="name" />
  </rule>
  <rule e="node" k="amenity" v="cafe" zoom-min="14">
    <caption k="name" />
    <symbol src="cafe.png" />
  </rule>
  <rule e="way" k="leisure" v="playground|pitch">
    <area fill="#444444" />                         <!-- L3 -->
    <rule e="way" k="*" v="playground">
      <symbol src="playground.png" />
    </rule>
  </rule>
  <rule e="way" k="road" v="*">
    <rule e="way" k="tunnel" v="~|no|false">
      <line stroke="#555555" />                     <!-- L4 -->
    </rule>
  </rule>
  <rule e="node" k="place" v="*">
    <rule k="natural" v="~">
      <circle r="2" />                              <!-- L5 -->
    </rule>
    <rule k="natural" v="~|water">
      <circle r="3" />                              <!-- L6 -->
    </rule>
  </rule>
  <rule e="WaY" closed="YES" k="building" v="*">
    <area />                                        <!-- L7 -->
  </rule>
  <rule k="shop" v="*" closed="no">
    <circle r="1" />                                <!-- L8: nodes -->
    <line />                                        <!-- L9: open ways -->
  </rule>
  <rule k="empty" v="range" zoom-min="14" zoom-max="12">
    <circle r="1" />                                <!-- L10 -->
  </rule>
  <rule k="wrapped" v="zoom" zoom-max="300">
    <circle r="1" />                                <!-- L11: zoom-max reads as 44 -->
  </rule>
  <rule k="neg" v="*">
    <rule k="a|*" v="~|*|~">
      <circle r="1" />                              <!-- L12 -->
    </rule>
  </rule>
  <rule k="~" v="x">
    <circle r="1" />                                <!-- L13 -->
  </rule>
  <rule k="b|*" v="y">
    <circle r="1" />                                <!-- L14 -->
  </rule>
)";

// Each test starts from a freshly loaded MATCHING_RULES theme, with levels L0 to L14 as marked in
// that text.
class Matching : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme = loadThemeText(themeXml(MATCHING_RULES), adapter);
        ASSERT_TRUE(theme);
    }
    FakeGraphicAdapter adapter;
    std::shared_ptr<RenderTheme> theme;
};

} // namespace

// A list matcher is covered only when every entry appears in the other list. For example, {a,b} is
// not covered by {a}, while {a} is covered by {a,b}. AnyMatcher covers every list matcher but is
// covered only by itself. A NegativeMatcher is covered by nothing, not even itself. A way matcher
// is covered by the any-element matcher but not by a node matcher, and a closed-way matcher is not
// covered by a linear-way matcher.
TEST(Matchers, CoverageIsInclusion)
{
    EXPECT_FALSE(keys({ "a", "b" })->isCoveredBy(keys({ "b", "c" })));
    EXPECT_FALSE(keys({ "a" })->isCoveredBy(keys({ "c" })));
    EXPECT_TRUE(keys({ "a" })->isCoveredBy(keys({ "a", "b" })));
    EXPECT_FALSE(keys({ "a", "b" })->isCoveredBy(keys({ "a" })));
    EXPECT_TRUE(values({ "playground", "pitch" })->isCoveredBy(values({ "pitch", "x", "playground" })));
    EXPECT_FALSE(values({ "playground", "pitch" })->isCoveredBy(values({ "playground" })));

    auto self = keys({ "a" });
    EXPECT_TRUE(self->isCoveredBy(self));
    EXPECT_TRUE(keys({ "a" })->isCoveredBy(any()));
    EXPECT_TRUE(values({ "v" })->isCoveredBy(any()));
    EXPECT_FALSE(any()->isCoveredBy(keys({ "a" })));
    EXPECT_TRUE(any()->isCoveredBy(any()));

    std::shared_ptr<AttributeMatcher> negative = std::make_shared<NegativeMatcher>(
        std::vector<std::string> { "a" }, std::vector<std::string> {});
    EXPECT_FALSE(negative->isCoveredBy(any()));
    EXPECT_FALSE(negative->isCoveredBy(negative));

    std::shared_ptr<ElementMatcher> way = ElementWayMatcher::INSTANCE;
    std::shared_ptr<ElementMatcher> node = ElementNodeMatcher::INSTANCE;
    std::shared_ptr<ElementMatcher> anyElement = AnyMatcher::INSTANCE;
    EXPECT_TRUE(way->isCoveredBy(anyElement));
    EXPECT_FALSE(way->isCoveredBy(node));
    EXPECT_FALSE(anyElement->isCoveredBy(way));
    std::shared_ptr<ClosedMatcher> closedWay = ClosedWayMatcher::INSTANCE;
    std::shared_ptr<ClosedMatcher> linearWay = LinearWayMatcher::INSTANCE;
    EXPECT_FALSE(closedWay->isCoveredBy(linearWay));
    EXPECT_TRUE(linearWay->isCoveredBy(linearWay));
}

// A match requires either that no tag carries a listed key, or that a tag with a listed key
// carries a listed value. A listed value on some other key does not count, so tunnel=yes beside
// bridge=no fails.
TEST(Matchers, NegativeMatcherTestsOnlyTheValuesOfItsKeys)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys, values;
        std::vector<Tag> tags;
        bool matches;
    };
    const Case cases[] = {
        { "no listed key", { "natural" }, {}, tagsOf({ { "place", "x" } }), true },
        { "no tags", { "natural" }, {}, {}, true },
        { "listed key present", { "natural" }, {}, tagsOf({ { "natural", "wood" } }), false },
        { "listed key with listed value", { "natural" }, { "water" }, tagsOf({ { "natural", "water" } }), true },
        { "listed value on another key", { "natural" }, { "water" },
          tagsOf({ { "natural", "wood" }, { "landuse", "water" } }), false },
        { "tunnel=yes beside bridge=no", { "tunnel" }, { "no", "false" },
          tagsOf({ { "highway", "primary" }, { "tunnel", "yes" }, { "bridge", "no" } }), false },
        { "tunnel=no", { "tunnel" }, { "no", "false" }, tagsOf({ { "tunnel", "no" } }), true },
    };
    for (const Case& c : cases) {
        NegativeMatcher matcher(c.keys, c.values);
        std::vector<Tag> tags = c.tags;
        EXPECT_EQ(matcher.matches(tags), c.matches) << c.name;
    }
}

// The rule text decides each case. Own instructions come before sub-rules, and zoom-min excludes
// lower zooms. A min of 14 above a max of 12 matches nothing. e and closed are read regardless of
// letter case. The closed state is ignored for nodes. In v, only a leading "~" makes a rule
// negative; a later "~" is a value, and "*" there is plain text. In k, "~" is a key, and a "*"
// after the first entry is a key rather than a wildcard.
TEST_F(Matching, CallbackSequences)
{
    using C = RuleDefsClosed::Closed;
    struct Case {
        const char* name;
        bool way;
        std::vector<Tag> tags;
        C closed;
        uint8_t zoom;
        Calls expected;
    };
    const Case cases[] = {
        { "own instructions before sub-rules", true, tagsOf({ { "highway", "primary" }, { "name", "Main" } }),
          C::NO, 15, { "line L0", "area L2", "pathText Main", "line L1" } },
        { "rejecting sub-rule", true, tagsOf({ { "highway", "track" } }), C::NO, 15, { "line L0", "area L2" } },
        { "rule for ways skips nodes", false, tagsOf({ { "highway", "primary" } }), C::ANY, 15, {} },
        { "node caption and symbol", false, tagsOf({ { "amenity", "cafe" }, { "name", "Luna" } }), C::ANY, 14,
          { "caption Luna", "symbol /theme/cafe.png" } },
        { "empty text draws nothing", false, tagsOf({ { "amenity", "cafe" } }), C::ANY, 14,
          { "symbol /theme/cafe.png" } },
        { "below zoom-min", false, tagsOf({ { "amenity", "cafe" } }), C::ANY, 13, {} },
        { "pitch keeps the child's value test", true, tagsOf({ { "leisure", "pitch" } }), C::YES, 17,
          { "area L3" } },
        { "playground", true, tagsOf({ { "leisure", "playground" } }), C::YES, 17,
          { "area L3", "areaSymbol /theme/playground.png" } },
        { "tunnel=yes beside another tag valued no", true,
          tagsOf({ { "road", "x" }, { "tunnel", "yes" }, { "bridge", "no" } }), C::NO, 15, {} },
        { "tunnel=no", true, tagsOf({ { "road", "x" }, { "tunnel", "no" } }), C::NO, 15, { "line L4" } },
        { "no tunnel tag", true, tagsOf({ { "road", "x" } }), C::NO, 15, { "line L4" } },
        { "no natural tag", false, tagsOf({ { "place", "x" } }), C::ANY, 10,
          { "circle L5 r2.000000", "circle L6 r3.000000" } },
        { "natural=water", false, tagsOf({ { "place", "x" }, { "natural", "water" } }), C::ANY, 10,
          { "circle L6 r3.000000" } },
        { "water on another key", false, tagsOf({ { "place", "x" }, { "natural", "wood" }, { "name", "water" } }),
          C::ANY, 10, {} },
        { "closed building", true, tagsOf({ { "building", "yes" } }), C::YES, 15, { "area L7" } },
        { "open building", true, tagsOf({ { "building", "yes" } }), C::NO, 15, {} },
        { "building node", false, tagsOf({ { "building", "yes" } }), C::ANY, 15, {} },
        { "closed state does not apply to nodes", false, tagsOf({ { "shop", "x" } }), C::YES, 15,
          { "circle L8 r1.000000" } },
        { "open shop way", true, tagsOf({ { "shop", "x" } }), C::NO, 15, { "line L9" } },
        { "closed shop way", true, tagsOf({ { "shop", "x" } }), C::YES, 15, {} },
        { "empty zoom range", false, tagsOf({ { "empty", "range" } }), C::ANY, 13, {} },
        { "zoom-max 300 is 44", false, tagsOf({ { "wrapped", "zoom" } }), C::ANY, 44, { "circle L11 r1.000000" } },
        { "zoom-max 300 is not 300", false, tagsOf({ { "wrapped", "zoom" } }), C::ANY, 45, {} },
        { "negative rule without its keys", false, tagsOf({ { "neg", "1" }, { "c", "z" } }), C::ANY, 10,
          { "circle L12 r1.000000" } },
        { "negative rule, key with another value", false, tagsOf({ { "neg", "1" }, { "a", "x" } }), C::ANY, 10,
          {} },
        { "a second ~ is a value", false, tagsOf({ { "neg", "1" }, { "a", "~" } }), C::ANY, 10, { "circle L12 r1.000000" } },
        { "* in a negative rule is a text", false, tagsOf({ { "neg", "1" }, { "*", "*" } }), C::ANY, 10,
          { "circle L12 r1.000000" } },
        { "~ in k is a key", false, tagsOf({ { "~", "x" } }), C::ANY, 10, { "circle L13 r1.000000" } },
        { "a later * is a key", false, tagsOf({ { "*", "y" } }), C::ANY, 10, { "circle L14 r1.000000" } },
        { "a later * is no wildcard", false, tagsOf({ { "c", "y" } }), C::ANY, 10, {} },
    };
    for (const Case& c : cases) {
        // Node cases pass no closed state, so their closed field is unused.
        const Calls calls = c.way ? matchWay(*theme, c.tags, c.zoom, c.closed) : matchNode(*theme, c.tags, c.zoom);
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

// The test reaches into rules through casts to PositiveRule and compares matchers by pointer with
// the AnyMatcher singleton, since the optimiser swaps implied tests for that singleton.
TEST_F(Matching, OptimiserDropsOnlyImpliedTests)
{
    auto positive = [](const std::shared_ptr<Rule>& rule) { return static_cast<PositiveRule*>(rule.get()); };
    const AttributeMatcher* anyAttribute = AnyMatcher::INSTANCE.get();
    const ElementMatcher* anyElement = AnyMatcher::INSTANCE.get();

    // highway: the child "*"/"primary" keeps its value test, loses the element test.
    PositiveRule* highway = positive(theme->rulesList.at(0));
    // The parent already requires a way and has a key list, so the child's e="way" and k="*"
    // become any. Its value "primary" is not implied and stays.
    PositiveRule* primary = positive(highway->subRules.at(0));
    EXPECT_EQ(primary->keyMatcher.get(), anyAttribute);
    EXPECT_NE(primary->valueMatcher.get(), anyAttribute);
    EXPECT_EQ(primary->elementMatcher.get(), anyElement);

    // playground|pitch: a child listing only playground keeps its value test.
    PositiveRule* leisure = positive(theme->rulesList.at(2));
    // The parent's "playground|pitch" does not imply "playground", so the child keeps a value
    // test.
    PositiveRule* playground = positive(leisure->subRules.at(0));
    EXPECT_NE(playground->valueMatcher.get(), anyAttribute);
    EXPECT_EQ(playground->valueMatcher->matcherType, 3);
}

// A child with the same key and value lists as its parent loses both tests but keeps its zoom-min
// of 16. The second child's narrower value list stays, and its node element test is not covered by
// the parent's way test, so it stays too.
TEST(RuleOptimizer, SameListsInsideEachOtherCollapseToAny)
{
    FakeGraphicAdapter adapter;
    auto theme = loadThemeText(themeXml(R"(
      <rule e="way" k="landuse" v="forest|wood">
        <rule e="way" k="landuse" v="forest|wood" zoom-min="16"><line /></rule>
        <rule e="node" k="landuse" v="forest"><line /></rule>
      </rule>
      <rule e="way" k="building" v="~">
        <rule e="way" k="building" v="yes"><line /></rule>
      </rule>
      <rule e="way" k="landuse" v="meadow"><line /></rule>)"), adapter);
    ASSERT_TRUE(theme);
    ASSERT_EQ(theme->rulesList.size(), 3u);
    const AttributeMatcher* anyAttribute = AnyMatcher::INSTANCE.get();

    auto* outer = static_cast<PositiveRule*>(theme->rulesList[0].get());
    auto* same = static_cast<PositiveRule*>(outer->subRules.at(0).get());
    EXPECT_EQ(same->keyMatcher.get(), anyAttribute);
    EXPECT_EQ(same->valueMatcher.get(), anyAttribute);
    EXPECT_EQ(same->zoomMin, 16); // the rest of the child's tests stay
    auto* narrower = static_cast<PositiveRule*>(outer->subRules.at(1).get());
    EXPECT_EQ(narrower->keyMatcher.get(), anyAttribute);
    EXPECT_NE(narrower->valueMatcher.get(), anyAttribute);
    EXPECT_EQ(narrower->elementMatcher.get(), static_cast<ElementMatcher*>(ElementNodeMatcher::INSTANCE.get()));

    // A negative enclosing rule implies nothing about its child's tests.
    auto* underNegative = static_cast<PositiveRule*>(theme->rulesList[1]->subRules.at(0).get());
    EXPECT_NE(underNegative->keyMatcher.get(), anyAttribute);
    EXPECT_NE(underNegative->valueMatcher.get(), anyAttribute);

    // Matchers of equal lists are shared while a document loads, then the tables empty.
    auto* sibling = static_cast<PositiveRule*>(theme->rulesList[2].get());
    EXPECT_EQ(sibling->keyMatcher.get(), outer->keyMatcher.get());
    EXPECT_NE(sibling->valueMatcher.get(), outer->valueMatcher.get());
    EXPECT_TRUE(Rule::MATCHERS_CACHE_KEY.empty());
    EXPECT_TRUE(Rule::MATCHERS_CACHE_VALUE.empty());
}

// A parent that rejects the node hides its sub-rules, even a "*"/"*" rule that would accept. When
// the parent accepts, its circles r1 and r3 (L0, L2) come before the sub-rule's circle L1.
TEST_F(Matching, MatchNodeSkipsSubRulesOfARejectingRule)
{
    // A rejects, B alone would accept: nothing is reported.
    FakeGraphicAdapter local;
    auto nested = loadThemeText(themeXml(R"(
      <rule e="node" k="a" v="1"><circle r="1" /><rule k="*" v="*"><circle r="2" /></rule><circle r="3" /></rule>)"), local);
    ASSERT_TRUE(nested);
    EXPECT_EQ(matchNode(*nested, tagsOf({ { "b", "2" } }), 10), Calls {});
    EXPECT_EQ(matchNode(*nested, tagsOf({ { "a", "1" } }), 10), (Calls { "circle L0 r1.000000", "circle L2 r3.000000", "circle L1 r2.000000" }));
}

// Clearing rulesList leaves the cache as the only source of answers. The pitch tags share a hash
// with the highway tags but replay their own calls. Reordered tags, another zoom or a closed state
// of YES each form a different key, so they miss the cache and report nothing. rulesList is
// restored at the end.
TEST_F(Matching, CachedReplayGivesTheSameCallbacksWithoutTheRules)
{
    const auto tags = tagsOf({ { "highway", "primary" }, { "name", "Main" } });
    const auto pitch = tagsOf({ { "leisure", "pitch" }, { "name", "Main" } }); // same hash as `tags`
    const Calls first = matchWay(*theme, tags, 15);
    const Calls firstPitch = matchWay(*theme, pitch, 15);
    ASSERT_EQ(first, (Calls { "line L0", "area L2", "pathText Main", "line L1" }));
    ASSERT_EQ(firstPitch, (Calls { "area L3" }));
    EXPECT_EQ(theme->matchingCache->size(), 2u);

    // Without its rules the theme can only answer from the cache.
    auto rules = theme->rulesList;
    theme->rulesList.clear();
    EXPECT_EQ(matchWay(*theme, tags, 15), first);
    EXPECT_EQ(matchWay(*theme, pitch, 15), firstPitch); // equal hash, its own instructions
    EXPECT_EQ(matchWay(*theme, tagsOf({ { "name", "Main" }, { "highway", "primary" } }), 15), Calls {});
    EXPECT_EQ(matchWay(*theme, tags, 16), Calls {});
    EXPECT_EQ(matchWay(*theme, tags, 15, RuleDefsClosed::YES), Calls {});
    theme->rulesList = rules;
}

TEST_F(Matching, CacheStaysWithinItsCapacity)
{
    // Each distinct ref value gives a new key, far more than the cache holds. Both the entry count
    // and the age queue must stay at exactly MATCHING_CACHE_SIZE.
    for (int i = 0; i < 10000; ++i)
        matchWay(*theme, tagsOf({ { "highway", "x" }, { "ref", std::to_string(i).c_str() } }), 15);
    EXPECT_EQ(theme->matchingCache->size(), static_cast<size_t>(RenderTheme::MATCHING_CACHE_SIZE));
    EXPECT_EQ(theme->matchingCache->ageQueue().size(), static_cast<size_t>(RenderTheme::MATCHING_CACHE_SIZE));
}

// The expected hash is written out as a sum that ends in the zoom of 14. Listing the same tags in
// swapped order gives an equal hash but an unequal key.
TEST(MatchingCacheKey, HashAndEquality)
{
    auto tags = tagsOf({ { "a", "1" }, { "b", "2" } });
    MatchingCacheKey key(tags, 14, RuleDefsClosed::YES);
    EXPECT_EQ(key.hashValue, 29791 + 961 * 2 + 31 * 2 + 14);
    EXPECT_EQ(key.hashCode(), key.hashValue);
    auto swapped = tagsOf({ { "b", "2" }, { "a", "1" } });
    MatchingCacheKey other(swapped, 14, RuleDefsClosed::YES);
    EXPECT_EQ(other.hashValue, key.hashValue);
    EXPECT_FALSE(key == other);
    MatchingCacheKey::s_MatchingCacheKeyComparator less;
    // The comparator orders two keys with equal hashes in exactly one direction, so both can live
    // in an ordered container. Equal keys compare less in neither direction.
    EXPECT_TRUE(less(key, other) != less(other, key)); // equal hashes, still two keys
    MatchingCacheKey copy(tags, 14, RuleDefsClosed::YES);
    EXPECT_TRUE(key == copy);
    EXPECT_FALSE(less(key, copy) || less(copy, key));
}
