#include "renderer/MapGeneratorJob.h"
#include "core/EngineHash.h"
#include "renderer/MapJobProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>

using MapGenerator::DebugSettings;
using MapGenerator::JobParameters;
using MapGenerator::MapGeneratorJob;
using MapRenderTheme::XmlRenderTheme;

namespace {

std::shared_ptr<MapCore::Tile> tile(long long x, long long y, uint8_t zoom)
{
    return std::make_shared<MapCore::Tile>(x, y, zoom);
}

std::shared_ptr<XmlRenderTheme> theme(const std::string& path)
{
    return std::make_shared<XmlRenderTheme>(path, "");
}

} // namespace

TEST(DebugSettingsTest, HashCodesOfAllFlagsSetAndClear)
{
    EXPECT_EQ(DebugSettings(true, true, true).hashCode, 1252174);
    EXPECT_EQ(DebugSettings(false, false, false).hashCode, 1258132);
    // The flags enter in declaration order.
    EXPECT_NE(DebugSettings(true, false, false).hashCode, DebugSettings(false, false, true).hashCode);
}

TEST(DebugSettingsTest, RewrittenFlagsKeepTheConstructionHash)
{
    DebugSettings settings(false, false, false);
    settings.drawTileFrames = true;
    EXPECT_EQ(settings.hashCode, 1258132);
}

TEST(JobParametersTest, HashAddsTheTextScaleInSinglePrecision)
{
    struct Case {
        const char* name;
        int32_t themeHash;
        float textScale;
        int32_t expected;
    };
    const Case cases[] = {
        { "theme 0, scale 1.0", 0, 1.0f, 6728 },
        { "theme 1, scale 1.5", 1, 1.5f, 6759 },
        // 31006727 rounds to 31006728.0f; adding 1.5 gives 31006730.0f.
        { "single-precision rounding", 1000000, 1.5f, 31006730 },
        { "negative sum truncates toward zero", -217, -0.5f, 0 },
        { "sum beyond the int range", 0, 3.0e9f, INT32_MIN },
        { "sum below the int range", 0, -3.0e9f, INT32_MIN },
        { "NaN scale", 0, std::numeric_limits<float>::quiet_NaN(), INT32_MIN },
        // 31 * 69273666 + 6727 wraps to -2147476923, which single precision rounds to -2147476864.
        { "wrapping integer part", 69273666, 0.0f, -2147476864 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobParameters::calcHashCode(c.themeHash, c.textScale), c.expected) << c.name;
}

TEST(JobParametersTest, ConstructorHashesTheThemeIdentity)
{
    auto identity = theme("/no/such/theme.xml");
    JobParameters parameters(identity, 1.5f);
    EXPECT_EQ(parameters.hashCode, JobParameters::calcHashCode(identity->hashCode(), 1.5f));
    EXPECT_NE(parameters.hashCode, JobParameters(theme("/other/theme.xml"), 1.5f).hashCode);
}

TEST(JobParametersTest, EqualityComparesThemesAndScalesWithinATenthOfAMillionth)
{
    auto a = theme("/themes/a.xml");
    auto sameFile = theme("/themes/a.xml");
    auto other = theme("/themes/b.xml");

    EXPECT_TRUE(JobParameters(a, 1.0f) == JobParameters(sameFile, 1.0f));
    EXPECT_FALSE(JobParameters(a, 1.0f) == JobParameters(other, 1.0f));

    const float nextAfterHalf = std::nextafter(0.5f, 1.0f);
    const float nextAfterOne = std::nextafter(1.0f, 2.0f);
    EXPECT_TRUE(JobParameters(a, 0.5f) == JobParameters(a, nextAfterHalf));
    JobParameters one(a, 1.0f);
    JobParameters justAbove(a, nextAfterOne);
    EXPECT_FALSE(one == justAbove);
    // Unequal parameters may share a hash: the scale enters truncated.
    EXPECT_EQ(one.hashCode, justAbove.hashCode);
}

TEST(MapGeneratorJobTest, HashWorkedValues)
{
    MapGeneratorJob bare(tile(0, 0, 0), "", nullptr, nullptr);
    EXPECT_EQ(bare.hashCode, 1132058);
    MapGeneratorJob withDebug(
        tile(0, 0, 0), "", nullptr, std::make_shared<DebugSettings>(false, false, false));
    EXPECT_EQ(withDebug.hashCode, -1172563194);
    EXPECT_EQ(bare.priority, 0.0);
    // No tile adds 0 in the last step.
    EXPECT_EQ(MapGeneratorJob(nullptr, "", nullptr, nullptr).hashCode, 923521);
}

TEST(MapGeneratorJobTest, HashTakesEveryFieldInOrder)
{
    auto parameters = std::make_shared<JobParameters>(theme("/themes/a.xml"), 1.0f);
    auto debug = std::make_shared<DebugSettings>(false, true, false);
    auto t = tile(8800, 5370, 14);
    MapGeneratorJob job(t, "/maps/a.map", parameters, debug);
    const int32_t expected = MapCore::EngineHash(1)
                                 .add(debug->hashCode)
                                 .add(parameters->hashCode)
                                 .addText("/maps/a.map")
                                 .add(t->hashCode())
                                 .value();
    EXPECT_EQ(job.hashCode, expected);
}

TEST(MapGeneratorJobTest, WaterHighlightChangesTheHashAndEquality)
{
    auto t = tile(3, 4, 5);
    MapGeneratorJob plain(t, "m", nullptr, std::make_shared<DebugSettings>(false, false, false));
    MapGeneratorJob water(t, "m", nullptr, std::make_shared<DebugSettings>(false, false, true));
    EXPECT_NE(plain.hashCode, water.hashCode);
    EXPECT_FALSE(plain == water);
}

TEST(MapGeneratorJobTest, EqualityIsFieldWise)
{
    auto parameters = std::make_shared<JobParameters>(theme("/themes/a.xml"), 1.0f);
    auto equalParameters = std::make_shared<JobParameters>(theme("/themes/a.xml"), 1.0f);
    auto debug = std::make_shared<DebugSettings>(false, false, false);

    MapGeneratorJob job(tile(1, 2, 3), "m", parameters, debug);
    MapGeneratorJob same(
        tile(1, 2, 3), "m", equalParameters, std::make_shared<DebugSettings>(false, false, false));
    same.priority = 42;
    same.hashCode = 7;
    EXPECT_TRUE(job == same) << "hash code and priority are not compared";
    EXPECT_TRUE(job == job);

    struct Case {
        const char* name;
        MapGeneratorJob other;
    };
    const Case cases[] = {
        { "debug settings missing", MapGeneratorJob(tile(1, 2, 3), "m", parameters, nullptr) },
        { "other debug flags",
            MapGeneratorJob(
                tile(1, 2, 3), "m", parameters, std::make_shared<DebugSettings>(true, false, false)) },
        { "parameters missing", MapGeneratorJob(tile(1, 2, 3), "m", nullptr, debug) },
        { "other text scale",
            MapGeneratorJob(
                tile(1, 2, 3), "m", std::make_shared<JobParameters>(theme("/themes/a.xml"), 2.0f), debug) },
        { "other map source", MapGeneratorJob(tile(1, 2, 3), "n", parameters, debug) },
        { "map source a prefix", MapGeneratorJob(tile(1, 2, 3), "", parameters, debug) },
        { "tile missing", MapGeneratorJob(nullptr, "m", parameters, debug) },
        { "other tile", MapGeneratorJob(tile(1, 2, 4), "m", parameters, debug) },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(job == c.other) << c.name;
        EXPECT_FALSE(c.other == job) << c.name;
    }
}

TEST(MapGeneratorJobTest, JobsOfCollidingTilesAreToldApart)
{
    // (x, y) and (x + 1, y - 31) of one zoom level share a hash code.
    auto a = std::make_shared<MapGeneratorJob>(tile(5, 40, 10), "m", nullptr, nullptr);
    auto b = std::make_shared<MapGeneratorJob>(tile(6, 9, 10), "m", nullptr, nullptr);
    ASSERT_EQ(a->tile->hashCode(), b->tile->hashCode());
    ASSERT_EQ(a->hashCode, b->hashCode);
    EXPECT_FALSE(*a == *b);

    std::map<std::shared_ptr<MapGeneratorJob>, int, MapGeneratorJob::s_MapGeneratorJobComparator> cache;
    cache[a] = 1;
    cache[b] = 2;
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[std::make_shared<MapGeneratorJob>(tile(5, 40, 10), "m", nullptr, nullptr)], 1);
    EXPECT_EQ(cache[std::make_shared<MapGeneratorJob>(tile(6, 9, 10), "m", nullptr, nullptr)], 2);
}

TEST(MapGeneratorJobTest, ComparatorOrdersByHashFirst)
{
    // The disk cache rebuilds jobs with a stored hash and nothing but the tile: they must
    // meet the live jobs of the same tile and hash.
    auto live = std::make_shared<MapGeneratorJob>(tile(2, 3, 4), "/maps/a.map",
        std::make_shared<JobParameters>(theme("/t.xml"), 1.0f),
        std::make_shared<DebugSettings>(false, false, false));
    auto rebuilt = std::make_shared<MapGeneratorJob>(tile(2, 3, 4), "", nullptr, nullptr);
    rebuilt->hashCode = live->hashCode;
    MapGeneratorJob::s_MapGeneratorJobComparator less;
    EXPECT_FALSE(less(live, rebuilt));
    EXPECT_FALSE(less(rebuilt, live));

    auto low = std::make_shared<MapGeneratorJob>(tile(100, 0, 1), "", nullptr, nullptr);
    auto high = std::make_shared<MapGeneratorJob>(tile(0, 0, 1), "", nullptr, nullptr);
    low->hashCode = -5;
    high->hashCode = 3;
    EXPECT_TRUE(less(low, high));
    EXPECT_FALSE(less(high, low));
}

namespace {

class FixedProcessor final : public MapGenerator::MapJobProcessor {
public:
    FixedProcessor() { mapType = VECTOR_MAP; }
    bool executeJob(std::shared_ptr<MapGeneratorJob>, std::shared_ptr<MapGenerator::AGGBitmap>) override
    {
        return true;
    }
    uint8_t getZoomLevelMax() override { return 22; }
    MapCore::GeoPoint getStartPoint() override { return MapCore::GeoPoint(); }
    uint8_t getStartZoomLevel() override { return 12; }
    void destroy() override { }
};

} // namespace

TEST(MapJobProcessorTest, MapTypesKeepTheirStoredValues)
{
    // The values are stored in the settings as the last map type.
    EXPECT_EQ(MapGenerator::MapJobProcessor::VECTOR_MAP, 1);
    EXPECT_EQ(MapGenerator::MapJobProcessor::SQLITE_TILES, 2);
    EXPECT_EQ(MapGenerator::MapJobProcessor::ONLINE_TILES, 3);
    std::shared_ptr<MapGenerator::MapJobProcessor> processor = std::make_shared<FixedProcessor>();
    EXPECT_EQ(processor->mapType, 1);
}
