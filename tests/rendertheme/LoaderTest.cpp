/*
 * Tests for turning render-theme XML into a RenderTheme. Most tests load text through
 * loadThemeText with a FakeGraphicAdapter, then inspect the returned theme's fields or the
 * callback calls that matchWay and matchNode record. The areas covered are root attributes,
 * document-order levels, damaged documents, error messages that name a line, the whole-file check
 * isWellFormedRenderTheme, destroy, and the identity of XmlRenderTheme. The SampleTheme fixture
 * loads the bundled osmarender theme through RenderThemeHandler::getRenderTheme after registering
 * a Qt resource file. Several tests also check that the static matcher table
 * Rule::MATCHERS_CACHE_KEY is empty once loading ends.
 */
#include "ThemeFakes.h"

#include "rendertheme/RenderThemeHandler.h"
#include "rendertheme/XmlRenderTheme.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QResource>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <utime.h>

using namespace MapRenderTheme;
using namespace ThemeFakes;
using MapCore::Tag;
using Calls = std::vector<std::string>;

namespace {

// Every rule of the tree, depth first.
void forEachRule(const std::vector<std::shared_ptr<Rule>>& rules, const std::function<void(Rule&)>& visit)
{
    // Pre-order walk: a rule is visited before any of its sub-rules, and recursion goes as deep as
    // the rules are nested.
    for (const auto& rule : rules) {
        visit(*rule);
        forEachRule(rule->subRules, visit);
    }
}

// Counts rules at every depth, unlike rulesList.size(), which counts only top-level rules.
size_t countRules(const RenderTheme& theme)
{
    size_t count = 0;
    forEachRule(theme.rulesList, [&](Rule&) { ++count; });
    return count;
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace

// An empty root yields the defaults: stroke width and text size of 1, an opaque white background,
// no levels and no rules.
TEST(ThemeLoader, RootAttributes)
{
    FakeGraphicAdapter adapter;
    auto plain = loadThemeText("<rendertheme/>", adapter);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->baseStrokeWidth, 1.0f);
    EXPECT_EQ(plain->baseTextSize, 1.0f);
    // The cast is needed because the literal 0xFFFFFFFF is unsigned and the field is an int. The
    // expected values show the colour stored with alpha in the lowest byte.
    EXPECT_EQ(plain->mapBackground, static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(plain->levels, 0);
    EXPECT_TRUE(plain->rulesList.empty());

    // The builder is fed an unparsable version, a negative stroke width, a "dp" text size and an
    // unknown attribute. The expectations below show what each of these becomes.
    SettingsScope density(1.0f, 2.0f);
    RenderThemeBuilder builder(adapter, "rendertheme",
                               { { "version", "x" }, { "base-stroke-width", "-2" }, { "base-text-size", "1.5dp" },
                                 { "map-background", "#f8f8f8" }, { "unknown", "1" } });
    // A version of "x" reads as 0, and validate rejects this set of attributes.
    EXPECT_EQ(builder.version, 0);
    EXPECT_FALSE(builder.validate("rendertheme"));
    auto theme = builder.build();
    // The negative stroke width leaves the default 1. The text size of 1.5dp is multiplied by the
    // second SettingsScope value, 2.0, giving 3.0.
    EXPECT_EQ(theme->baseStrokeWidth, 1.0f);
    EXPECT_EQ(theme->baseTextSize, 3.0f);
    // "#f8f8f8" has no alpha, so it gains a full-opacity low byte: 0xF8F8F8FF.
    EXPECT_EQ(theme->mapBackground, static_cast<int>(0xF8F8F8FF));
}

// Area, line and circle elements take levels in document order. The outer line is L0, the nested
// line L1, the later area L2 and the circle inside the group L3, so levels is 4. The matched calls
// list a rule's own instructions before its sub-rules, which is why L2 comes before L1. The group
// element is passed through, so its rule becomes the second top-level rule.
TEST(ThemeLoader, LevelsFollowDocumentOrderAndUnknownElementsAreTransparent)
{
    FakeGraphicAdapter adapter;
    std::string error;
    auto theme = loadThemeText(themeXml(R"(
      <rule e="way" k="a" v="*" unknown-attribute="x">
        <line /><caption k="name" /><symbol src="s.png" />
        <rule e="way" k="b" v="*"><line /><pathText k="name" /><lineSymbol src="l.png" /></rule>
        <area />
      </rule>
      <group><rule e="node" k="c" v="*"><circle r="1" /></rule></group>)"),
                               adapter, &error);
    ASSERT_TRUE(theme);
    EXPECT_EQ(error, "");
    EXPECT_EQ(theme->levels, 4);
    ASSERT_EQ(theme->rulesList.size(), 2u);
    // Under a way rule, caption and symbol are reported as areaCaption and areaSymbol, and image
    // sources gain the "/theme/" prefix.
    EXPECT_EQ(matchWay(*theme, { Tag("a", "1"), Tag("b", "2"), Tag("name", "N") }, 10),
              (Calls { "line L0", "areaCaption N", "areaSymbol /theme/s.png", "area L2", "line L1", "pathText N",
                       "lineSymbol /theme/l.png" }));
    EXPECT_EQ(matchNode(*theme, { Tag("c", "1") }, 10), Calls { "circle L3 r1.000000" });
}

// For each case the test records whether a theme comes back, how many rules it holds, and whether
// an error is set. A damaged document keeps the rules read before the damage, and a document
// without rendertheme gives no theme and no error. 200000 nested rules keep only the "top" rule
// and set an error. The entity bomb defines nine entities, each naming the one before it ten
// times; it gives an empty theme and an error.
TEST(ThemeLoader, EdgeCasesOfTheDocumentNeverCrash)
{
    struct Case {
        const char* name;
        std::string xml;
        bool theme;
        size_t rules;
        bool error;
    };
    const std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE rendertheme [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                             "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                             "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                             "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
                             "]>\n<rendertheme><rule k=\"a\" v=\"b\"><caption k=\"&i;\" /></rule></rendertheme>\n";
    const Case cases[] = {
        { "empty file", "", false, 0, true },
        { "not XML", "just text", false, 0, true },
        { "no rendertheme", "<theme><rule k=\"a\" v=\"b\"><line /></rule></theme>", false, 0, false },
        { "truncated in the second rule",
          "<rendertheme><rule k=\"a\" v=\"b\"><line /></rule><rule k=\"c\" v=\"d\"><li", true, 1, true },
        { "mismatched tags", "<rendertheme><rule k=\"a\" v=\"b\"><line /></rule>\n<rule k=\"c\" v=\"d\"><line></rule>",
          true, 1, true },
        { "instructions outside rules",
          "<rendertheme><line /><rule k=\"a\" v=\"b\"><area /></rule><circle r=\"1\" /></rendertheme>", true, 1,
          false },
        { "rule before the theme", "<x><rule k=\"a\" v=\"b\" /><rendertheme /></x>", true, 0, false },
        { "second rendertheme replaces the first",
          "<x><rendertheme><rule k=\"a\" v=\"b\" /></rendertheme><rendertheme /></x>", true, 0, false },
        { "empty k and missing v", "<rendertheme><rule k=\"\"><line /></rule><rule e=\"bogus\" closed=\"maybe\" "
                                   "k=\"a\" v=\"b\" zoom-min=\"x\" /></rendertheme>",
          true, 2, false },
        { "deeply nested rules",
          "<rendertheme><rule k=\"top\" v=\"*\" /><rule k=\"a\" v=\"*\">"
              + repeat("<rule k=\"a\" v=\"*\">", 200000) + "</rendertheme>",
          true, 1, true },
        { "deeply nested unknown elements",
          "<rendertheme>" + repeat("<g>", 100000) + "<rule k=\"a\" v=\"*\" />" + repeat("</g>", 100000)
              + "</rendertheme>",
          true, 1, false },
        { "entity expansion bomb", bomb, true, 0, true },
    };
    for (const Case& c : cases) {
        FakeGraphicAdapter adapter;
        std::string error;
        auto theme = loadThemeText(c.xml, adapter, &error);
        // Converts the returned pointer to a bool, so the test checks only whether a theme came
        // back.
        EXPECT_EQ(static_cast<bool>(theme), c.theme) << c.name;
        if (theme) {
            // In the "rule before the theme" case, the rule outside rendertheme is not kept. A
            // second rendertheme element replaces the rules of the first. Rules with an empty k or
            // bogus attributes are still built.
            EXPECT_EQ(countRules(*theme), c.rules) << c.name;
            // Whatever was read can be matched.
            matchWay(*theme, { Tag("a", "b"), Tag("name", "x") }, 10);
            matchNode(*theme, { Tag("a", "b") }, 10);
        }
        EXPECT_EQ(!error.empty(), c.error) << c.name << ": " << error;
        if (c.error) {
            // Every error message names where it arose with " at line ".
            EXPECT_NE(error.find(" at line "), std::string::npos) << c.name << ": " << error;
        }
    }
    // The shared key-matcher table is empty after each load, whether the load succeeded or failed.
    EXPECT_TRUE(Rule::MATCHERS_CACHE_KEY.empty());
}

TEST(ThemeLoader, ErrorNamesItsLine)
{
    FakeGraphicAdapter adapter;
    std::string error;
    auto theme = loadThemeText("<rendertheme>\n<rule k=\"a\" v=\"b\"><line /></rule>\n\n<rule k=\"c\" v=\"d\">\n<line>\n"
                               "</rule>\n</rendertheme>\n",
                               adapter, &error);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->rulesList.size(), 1u);
    EXPECT_EQ(theme->levels, 2);
    EXPECT_NE(error.find("mismatched tag at line 6"), std::string::npos) << error;

    TestSupport::TempDir dir;
    // A missing file gives no theme and sets the error. Passing a null adapter and no error
    // pointer also gives no theme.
    XmlRenderTheme missing(dir.file("absent.xml"), "");
    EXPECT_FALSE(RenderThemeHandler::getRenderTheme(std::make_shared<FakeGraphicAdapter>(), missing, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RenderThemeHandler::getRenderTheme(nullptr, missing));
}

// The check before a theme is chosen reads the whole file: files that give no "rendertheme"
// root fail it, and so does XML that breaks off or has an error anywhere, however far down;
// elements and attributes the loader does not know pass, and whatever passes loads as a
// theme.
TEST(ThemeLoader, TheThemeCheckRefusesFilesThatGiveNoWholeTheme)
{
    // Builds UTF-16 little-endian text: a byte order mark, then each ASCII byte followed by a zero
    // byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<rendertheme/>")) {
        utf16 += c;
        utf16 += '\0';
    }
    // 1000 copies of one rule make the document longer than 131072 bytes, as the assertion below
    // requires. This puts the halved file and the far-down typo well past the start.
    const std::string rules
        = repeat(R"(<rule e="way" k="highway" v="primary|secondary"><line stroke="#ff0000" )"
                 R"(stroke-width="2.0" /><pathText k="name" font-size="10" /></rule>)",
            1000);
    const std::string whole = "<rendertheme>" + rules + "</rendertheme>";
    ASSERT_GT(whole.size(), 2u * 65536u) << "read in several pieces";
    // Per the cases below, nesting one level beyond MAX_RULE_DEPTH fails, and so does nesting 120
    // deep, which shows MAX_RULE_DEPTH is below 120. Nesting exactly MAX_RULE_DEPTH deep passes,
    // even when repeated 50 times side by side.
    const int deepest = static_cast<int>(RenderThemeHandler::MAX_RULE_DEPTH);
    struct Case {
        const char* name;
        std::string xml;
        bool passes;
    };
    const Case cases[] = {
        { "empty file", "", false },
        { "plain text", "These are my notes, not a theme.\n", false },
        { "breaks off before the root", "<?xml version=\"1.0\"?>\n<!-- the theme follows", false },
        { "breaks off inside the root tag",
            "<rendertheme xmlns=\"http://mapsforge.org/renderTheme\" version=\"", false },
        { "syntax error before the root",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE x [ <!ENTITY > ]>\n<rendertheme/>", false },
        { "another root", "<theme><rule k=\"a\" v=\"b\"><line /></rule></theme>", false },
        { "rendertheme below another root", "<x><rendertheme><rule k=\"a\" v=\"b\" /></rendertheme></x>",
            false },
        { "another letter case", "<RenderTheme/>", false },
        { "a prefixed name", "<rt:rendertheme xmlns:rt=\"http://mapsforge.org/renderTheme\"/>", false },
        { "breaks off inside a rule", "<rendertheme><rule e=\"way\" k=\"x\"", false },
        { "cut in the middle", whole.substr(0, whole.size() / 2), false },
        { "a tag left open",
            "<rendertheme><rule e=\"way\" k=\"highway\" v=\"*\"><line "
            "stroke=\"#ff0000\"></rule></rendertheme>",
            false },
        { "a typo far down", "<rendertheme>" + rules + "<rule e=\"way\" k=\"a\" v=\"b\"/ ></rendertheme>",
            false },
        { "the root never closed", "<rendertheme>" + rules, false },
        { "a second root after the first", "<rendertheme/><rendertheme/>", false },
        { "an undefined entity", "<rendertheme><rule k=\"name\" v=\"&nbsp;\" /></rendertheme>", false },
        { "rules nested 120 deep, beyond what the loader builds",
            "<rendertheme>" + repeat("<rule k=\"a\" v=\"*\">", 120) + repeat("</rule>", 120) + "</rendertheme>",
            false },
        { "rules nested one deeper than the loader builds",
            "<rendertheme>" + repeat("<rule k=\"a\" v=\"*\">", deepest + 1)
                + repeat("</rule>", deepest + 1) + "</rendertheme>",
            false },
        { "rules nested as deep as the loader builds, many times over",
            "<rendertheme>"
                + repeat(repeat("<rule k=\"a\" v=\"*\">", deepest)
                        + repeat("</rule>", deepest),
                    50)
                + "</rendertheme>",
            true },
        { "the root alone", "<rendertheme/>", true },
        { "many rules", whole, true },
        { "elements and attributes the loader does not know",
            R"(<rendertheme flavour="dark"><legend><entry text="roads"/></legend><rule e="way" k="a" v="*" )"
            R"(priority="3"><line stroke="#ff0000" glow="yes"/><hatch/></rule></rendertheme>)",
            true },
        { "a long prologue",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--" + repeat("prologue ", 20000)
                + "-->\n<!DOCTYPE rendertheme>\n<rendertheme map-background=\"#ff0000\"><rule k=\"a\" "
                  "v=\"*\" /></rendertheme>",
            true },
        { "UTF-16 with its byte order mark", utf16, true },
    };
    // Every case rewrites the same theme.xml in the temporary folder.
    TestSupport::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("theme.xml");
        ASSERT_TRUE(TestSupport::writeFile(path, c.xml)) << c.name;
        EXPECT_EQ(RenderThemeHandler::isWellFormedRenderTheme(path), c.passes) << c.name;
        // Every file that passes must also load through loadThemeText with no error.
        if (c.passes) {
            FakeGraphicAdapter adapter;
            std::string error;
            EXPECT_TRUE(loadThemeText(c.xml, adapter, &error)) << c.name;
            EXPECT_EQ(error, "") << c.name;
        }
    }
    // A path that does not exist fails the check, and so does a folder.
    EXPECT_FALSE(RenderThemeHandler::isWellFormedRenderTheme(dir.file("absent.xml")));
    EXPECT_FALSE(RenderThemeHandler::isWellFormedRenderTheme(dir.path())) << "a folder";
}

// The sample theme passes, but its first half alone fails.
TEST(ThemeLoader, TheSampleThemePassesTheThemeCheckAndACopyCutInTheMiddleFails)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string sample = TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml");
    EXPECT_TRUE(RenderThemeHandler::isWellFormedRenderTheme(sample));
    const std::string content = TestSupport::readFile(sample);
    TestSupport::TempDir dir;
    const std::string cut = dir.file("osmarender.xml");
    ASSERT_TRUE(TestSupport::writeFile(cut, content.substr(0, content.size() / 2)));
    EXPECT_FALSE(RenderThemeHandler::isWellFormedRenderTheme(cut));
}

// Matching both nested rules produces three paints, and destroy must mark every one of them
// destroyed. It must also clear the rules and drop the matching cache. A second destroy must be
// harmless, and a later match finds neither rules nor a cached answer, so it reports nothing.
TEST(ThemeLoader, DestroyReleasesEverythingOnce)
{
    FakeGraphicAdapter adapter;
    auto theme = loadThemeText(themeXml(R"(<rule k="a" v="*"><line /><rule k="b" v="*"><area /></rule></rule>)"),
                               adapter);
    ASSERT_TRUE(theme);
    RecordingCallback callback;
    std::vector<Tag> tags { Tag("a", "1"), Tag("b", "1") };
    theme->matchWay(callback, tags, 10, RuleDefsClosed::NO);
    ASSERT_EQ(callback.paints.size(), 3u);
    theme->destroy();
    for (const auto& paint : callback.paints)
        EXPECT_TRUE(fake(paint)->destroyed);
    EXPECT_TRUE(theme->rulesList.empty());
    EXPECT_FALSE(theme->matchingCache);
    theme->destroy();
    RecordingCallback after;
    theme->matchWay(after, tags, 10, RuleDefsClosed::NO);
    EXPECT_TRUE(after.calls.empty());
}

// Equality and hashCode ignore the second constructor argument and depend on the path. A file that
// does not exist has lastModified 0.
TEST(XmlRenderTheme, IdentityHashAndEquality)
{
    XmlRenderTheme a("/a", "/prefix/");
    EXPECT_EQ(a.lastModified, 0);
    EXPECT_EQ(a.hashCode(), 2515);
    XmlRenderTheme otherPrefix("/a", "/elsewhere/");
    EXPECT_TRUE(a == otherPrefix);
    EXPECT_EQ(a.hashCode(), otherPrefix.hashCode());
    EXPECT_FALSE(a == XmlRenderTheme("/b", "/prefix/"));

    TestSupport::TempDir dir;
    const std::string path = dir.file("theme.xml");
    ASSERT_TRUE(TestSupport::writeFile(path, "<rendertheme/>"));
    // Sets the file's modification time to 1000000000 seconds, which lastModified then reports
    // unchanged. Moving it on by 100 seconds makes the two themes unequal and gives them different
    // hashes.
    utimbuf times { 1000000000, 1000000000 };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    XmlRenderTheme before(path, "");
    EXPECT_EQ(before.lastModified, 1000000000);
    times.modtime = 1000000100;
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    XmlRenderTheme after(path, "");
    EXPECT_FALSE(before == after);
    EXPECT_NE(before.hashCode(), after.hashCode());
    EXPECT_TRUE(before == before);
}

// SetUp skips the test when the resource file was not built. The static local registers the
// resource at most once per process, however many tests use the fixture.
class SampleTheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        TESSALINE_REQUIRE_TESTDATA();
        const std::string rcc = TESSALINE_THEME_RCC;
        if (rcc.empty() || !QFile::exists(QString::fromStdString(rcc)))
            GTEST_SKIP() << "the sample theme's resource file was not built";
        static const bool registered = QResource::registerResource(QString::fromStdString(rcc));
        ASSERT_TRUE(registered);
        adapter = std::make_shared<FakeGraphicAdapter>();
        // Set before getRenderTheme, so it applies to every image the adapter decodes while the
        // theme loads.
        adapter->requireExisting = true;
        const std::string path = TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml");
        XmlRenderTheme identity(path, TestSupport::testDataPath("rendertheme-osmarender/"));
        theme = RenderThemeHandler::getRenderTheme(adapter, identity, &error);
        ASSERT_TRUE(theme);
    }
    std::shared_ptr<FakeGraphicAdapter> adapter;
    std::shared_ptr<RenderTheme> theme;
    std::string error;
};

// The sample loads with no error: 199 levels, 4 top-level rules and 357 rules in all.
TEST_F(SampleTheme, LoadsCompletelyWithEveryImage)
{
    EXPECT_EQ(error, "");
    EXPECT_EQ(theme->levels, 199);
    EXPECT_EQ(theme->mapBackground, static_cast<int>(0xF8F8F8FF));
    EXPECT_EQ(theme->baseStrokeWidth, 1.0f);
    EXPECT_EQ(theme->baseTextSize, 1.0f);
    EXPECT_EQ(theme->rulesList.size(), 4u);
    EXPECT_EQ(countRules(*theme), 357u);

    // All 76 decoded images must resolve to ":/" paths inside the registered resource, not to the
    // folder given to XmlRenderTheme, and each must exist there.
    ASSERT_EQ(adapter->decodedSources.size(), 76u);
    for (const std::string& source : adapter->decodedSources) {
        EXPECT_EQ(source.compare(0, 2, ":/"), 0) << source;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(source))) << source;
    }
}

TEST_F(SampleTheme, MatchingCases)
{
    using C = RuleDefsClosed::Closed;
    // The pitch shares its parent rule with the playground but not the playground's symbol.
    const Calls playground = matchWay(*theme, { Tag("leisure", "playground") }, 17, C::YES);
    const Calls pitch = matchWay(*theme, { Tag("leisure", "pitch") }, 17, C::YES);
    ASSERT_EQ(playground.size(), 2u);
    EXPECT_EQ(playground[1], "areaSymbol :/symbols/playground.png");
    // The pitch matches only the parent rule's instruction, which is the playground's first call.
    EXPECT_EQ(pitch, Calls { playground[0] });

    // A tunnel is drawn by the tunnel rules only, although another tag says "no".
    RecordingCallback callback;
    std::vector<Tag> tunnel { Tag("highway", "residential"), Tag("tunnel", "yes"), Tag("bridge", "no") };
    theme->matchWay(callback, tunnel, 15, C::NO);
    // Both calls for the tunnel use paints dashed 5/5. The first is 0x707070FF and the second is
    // white.
    ASSERT_EQ(callback.calls.size(), 2u);
    for (const auto& paint : callback.paints)
        EXPECT_EQ(fake(paint)->dashes, (std::vector<float> { 5.0f, 5.0f }));
    EXPECT_EQ(fake(callback.paints[0])->color, static_cast<int>(0x707070FF));
    EXPECT_EQ(fake(callback.paints[1])->color, static_cast<int>(0xFFFFFFFF));

    // The same road outside a tunnel is drawn by other rules.
    const Calls road = matchWay(*theme, { Tag("highway", "residential"), Tag("bridge", "no") }, 15, C::NO);
    EXPECT_FALSE(road.empty());
    EXPECT_NE(road, callback.calls);

    // A named cafe node at zoom 17.
    const Calls cafe = matchNode(*theme, { Tag("amenity", "cafe"), Tag("name", "Luna") }, 17);
    // At zoom 17 the cafe's name is reported as a caption.
    EXPECT_NE(std::find(cafe.begin(), cafe.end(), "caption Luna"), cafe.end());
}
