/*
 * Tests how render jobs are identified: the hash codes of DebugSettings, JobParameters and
 * MapGeneratorJob, field-wise equality, the comparator that keys job caches, the file identity
 * built by fileSourceId, and the stored values of the processor's map types. A job's hash folds in
 * its debug settings, parameters, map source text, tile hash and, when given, tile size, in that
 * order. The tests pin worked values for these hashes. They also show that jobs whose hashes
 * collide, or are forced equal, still keep distinct std::map entries, because the comparator falls
 * back to comparing whole jobs by value. Copies and freshly built equal objects must find the same
 * cache entry.
 */
#include "renderer/MapGeneratorJob.h"
#include "core/EngineHash.h"
#include "renderer/MapJobProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

using MapGenerator::DebugSettings;
using MapGenerator::JobParameters;
using MapGenerator::MapGeneratorJob;
using MapRenderTheme::XmlRenderTheme;

namespace {

// Jobs hold their tile through a shared pointer, and the tile's own hashCode() feeds the job hash.
std::shared_ptr<MapCore::Tile> tile(long long x, long long y, uint8_t zoom)
{
    return std::make_shared<MapCore::Tile>(x, y, zoom);
}

// The second argument is left empty here; the tests only read the theme's hashCode() and compare
// themes, and they pass paths that name no file.
std::shared_ptr<XmlRenderTheme> theme(const std::string& path)
{
    return std::make_shared<XmlRenderTheme>(path, "");
}

} // namespace

TEST(DebugSettingsTest, HashCodesOfAllFlagsSetAndClear)
{
    // Fixed values for the all-set and all-clear flags catch any change in how DebugSettings folds
    // its flags.
    EXPECT_EQ(DebugSettings(true, true, true).hashCode, 1252174);
    EXPECT_EQ(DebugSettings(false, false, false).hashCode, 1258132);
    // The flags enter in declaration order.
    EXPECT_NE(DebugSettings(true, false, false).hashCode, DebugSettings(false, false, true).hashCode);
}

TEST(DebugSettingsTest, RewrittenFlagsKeepTheConstructionHash)
{
    DebugSettings settings(false, false, false);
    // The hash is computed once, in the constructor. Assigning a flag afterwards leaves hashCode
    // at the all-clear value, so code that changes flags must build a new DebugSettings to get a
    // matching hash.
    settings.drawTileFrames = true;
    EXPECT_EQ(settings.hashCode, 1258132);
}

TEST(JobParametersTest, HashAddsTheTextScaleInSinglePrecision)
{
    // calcHashCode adds the scale to 31 times the theme hash plus 6727 as a float, then truncates
    // to int. For theme 1 and scale 1.5: 31 + 6727 = 6758, plus 1.5 gives 6759.5, which truncates
    // to 6759.
    struct Case {
        const char* name;
        int32_t themeHash;
        float textScale;
        int32_t expected;
    };
    // In the negative case, -217 * 31 = -6727 cancels the 6727, and adding -0.5 gives -0.5. That
    // truncates toward zero to 0 rather than flooring to -1. Sums outside the int range, and a NaN
    // scale, are expected to give INT32_MIN.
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
    // The constructor uses the theme's own hashCode() as the theme hash, so its result must equal
    // calcHashCode called directly, and a theme at another path must give another hash.
    auto identity = theme("/no/such/theme.xml");
    JobParameters parameters(identity, 1.5f);
    EXPECT_EQ(parameters.hashCode, JobParameters::calcHashCode(identity->hashCode(), 1.5f));
    EXPECT_NE(parameters.hashCode, JobParameters(theme("/other/theme.xml"), 1.5f).hashCode);
}

TEST(JobParametersTest, EqualityComparesThemesAndScalesWithinATenthOfAMillionth)
{
    auto a = theme("/themes/a.xml");
    // sameFile is a separate object for the same path, so equality must compare themes by content,
    // not by pointer.
    auto sameFile = theme("/themes/a.xml");
    auto other = theme("/themes/b.xml");

    EXPECT_TRUE(JobParameters(a, 1.0f) == JobParameters(sameFile, 1.0f));
    EXPECT_FALSE(JobParameters(a, 1.0f) == JobParameters(other, 1.0f));

    // The next float after 0.5 is 2^-24 (about 6.0e-8) above it, inside the 1e-7 tolerance, so
    // those parameters are equal. The step above 1.0 is 2^-23 (about 1.19e-7), just outside the
    // tolerance, so those parameters differ.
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
    // A job may have no parameters and no debug settings. These fixed values catch any change in
    // how the job folds its parts, and the priority of a new job starts at 0.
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
    // The expected hash is rebuilt by hand with EngineHash, starting from 1. The order of the add
    // steps must match the one the job uses, or the values part.
    const int32_t expected = MapCore::EngineHash(1)
                                 .add(debug->hashCode)
                                 .add(parameters->hashCode)
                                 .addText("/maps/a.map")
                                 .add(t->hashCode())
                                 .value();
    EXPECT_EQ(job.hashCode, expected);
}

// The tile size is part of a job for every kind of map source: the same tile of the same
// source made at another size is another job, with another hash code (which is all the
// disk cache's index keeps of it) and another cache entry.
TEST(MapGeneratorJobTest, JobsAtAnotherTileSizeAreOtherJobs)
{
    auto debug = std::make_shared<DebugSettings>(false, false, false);
    auto parameters = std::make_shared<JobParameters>(theme("/themes/a.xml"), 1.0f);
    const struct {
        const char* kind;
        std::string mapSourceId;
        std::shared_ptr<JobParameters> parameters;
    } sources[] = {
        { "vector map file", "/maps/a.map|4096|1700000000.000000000", parameters },
        { "SQLite tile file", "/maps/a.sqlitedb|8192|1700000000.000000000", nullptr },
        { "online source", "http://127.0.0.1:8080/%z/%x/%y.png", nullptr },
    };
    auto t = tile(8800, 5370, 14);
    // Every kind of source uses the same tile and debug settings. Only the vector map file carries
    // job parameters, so the expected hash adds 0 where they are missing.
    for (const auto& source : sources) {
        SCOPED_TRACE(source.kind);
        // The fifth constructor argument is the tile size, which is hashed after the tile's hash;
        // sizes 256 and 25 therefore give different hashes.
        const auto at = [&](int size) {
            return std::make_shared<MapGeneratorJob>(t, source.mapSourceId, source.parameters, debug, size);
        };
        const auto normal = at(256);
        const auto small = at(25);
        EXPECT_EQ(normal->hashCode,
            MapCore::EngineHash(1)
                .add(debug->hashCode)
                .add(source.parameters ? source.parameters->hashCode : 0)
                .addText(source.mapSourceId)
                .add(t->hashCode())
                .add(256)
                .value());
        EXPECT_NE(normal->hashCode, small->hashCode);
        EXPECT_FALSE(*normal == *small);
        // A separately built job at the same size is equal, so the size takes part in equality as
        // well as in the hash.
        EXPECT_TRUE(*normal == *at(256));

        // Also where the hash codes meet, the caches keep the two apart.
        small->hashCode = normal->hashCode;
        // The comparator looks at the hash first, so with the hashes forced equal the tile size
        // alone must split the keys. A freshly built 256 job is looked up by value and must find
        // entry 1.
        std::map<std::shared_ptr<MapGeneratorJob>, int, MapGeneratorJob::s_MapGeneratorJobComparator> cache;
        cache[normal] = 1;
        cache[small] = 2;
        EXPECT_EQ(cache.size(), 2u);
        EXPECT_EQ(cache[at(256)], 1);
    }
}

// A map file's identity is the file as it is: saved over with another size or at another
// time (also within the same second) it is another identity, and so another job hash; the
// file as it was has its identity again.
TEST(MapGeneratorJobTest, AFilesIdentityChangesWithItsSizeAndModificationTime)
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    TestSupport::TempDir dir;
    // A "|" in the path, as the fields after it are set apart by one.
    const std::string path = dir.file("region|8.map");
    ASSERT_TRUE(TestSupport::writeFile(path, "old map"));
    // The original modification time is kept so that each case can set the file's time relative to
    // it, and the last case can restore it exactly.
    const auto saved = fs::last_write_time(path);
    const std::string identity = MapGeneratorJob::fileSourceId(path);
    // The identity must begin with the whole path followed by "|", so the "|" inside the name does
    // not cut the path short. A second call on the unchanged file must give the same string.
    EXPECT_EQ(identity.compare(0, path.size() + 1, path + "|"), 0) << identity;
    EXPECT_EQ(MapGeneratorJob::fileSourceId(path), identity);

    struct Case {
        const char* name;
        const char* content;
        fs::file_time_type::duration later;
        bool sameIdentity;
    };
    const Case cases[] = {
        { "another size, the same time", "the new month's map", 0s, false },
        { "the same size, a second later", "new map", 1s, false },
        { "the same size, a millisecond later", "new map", 1ms, false },
        { "as it was", "old map", 0s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestSupport::writeFile(path, c.content));
        // Writing sets the modification time to the moment of the write, so it is reset to the
        // saved time plus the case's offset.
        fs::last_write_time(path, saved + c.later);
        const std::string now = MapGeneratorJob::fileSourceId(path);
        EXPECT_EQ(now == identity, c.sameIdentity) << now;
        // The source id is hashed as text, so the job hashes must match exactly when the
        // identities match.
        EXPECT_EQ(MapGeneratorJob(tile(8800, 5370, 14), now, nullptr, nullptr).hashCode
                == MapGeneratorJob(tile(8800, 5370, 14), identity, nullptr, nullptr).hashCode,
            c.sameIdentity);
    }

    // A file that cannot be examined is named by its path alone; it does not open either.
    EXPECT_EQ(MapGeneratorJob::fileSourceId(dir.file("missing.map")), dir.file("missing.map"));
}

TEST(MapGeneratorJobTest, WaterHighlightChangesTheHashAndEquality)
{
    auto t = tile(3, 4, 5);
    MapGeneratorJob plain(t, "m", nullptr, std::make_shared<DebugSettings>(false, false, false));
    // Only the last DebugSettings flag differs, and it alone must change both the job hash and
    // equality.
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
    // same gets its own parameters and debug objects with equal values, so equality must compare
    // what the pointers point to.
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
    // Each case changes one part of the job. In "map source a prefix", "" is set against "m". The
    // missing-part cases put a null on one side only.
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
    // Both operand orders are checked, so the null part is tried on the left as well as the right.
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
    // If the tiles stop colliding, the test stops here, since the rest only means something while
    // the two job hashes are equal.
    ASSERT_EQ(a->tile->hashCode(), b->tile->hashCode());
    ASSERT_EQ(a->hashCode, b->hashCode);
    EXPECT_FALSE(*a == *b);

    std::map<std::shared_ptr<MapGeneratorJob>, int, MapGeneratorJob::s_MapGeneratorJobComparator> cache;
    cache[a] = 1;
    cache[b] = 2;
    EXPECT_EQ(cache.size(), 2u);
    // The lookups use newly built jobs, so the comparator must tell a and b apart by tile value,
    // not by object identity.
    EXPECT_EQ(cache[std::make_shared<MapGeneratorJob>(tile(5, 40, 10), "m", nullptr, nullptr)], 1);
    EXPECT_EQ(cache[std::make_shared<MapGeneratorJob>(tile(6, 9, 10), "m", nullptr, nullptr)], 2);
}

TEST(MapGeneratorJobTest, ComparatorOrdersByHashThenByTheWholeJob)
{
    MapGeneratorJob::s_MapGeneratorJobComparator less;
    auto low = std::make_shared<MapGeneratorJob>(tile(100, 0, 1), "z", nullptr, nullptr);
    auto high = std::make_shared<MapGeneratorJob>(tile(0, 0, 1), "a", nullptr, nullptr);
    // The hashes are set against the other fields: low has the larger tile x and the later source
    // text, so less(low, high) holds only if the hash decides first.
    low->hashCode = -5;
    high->hashCode = 3;
    EXPECT_TRUE(less(low, high));
    EXPECT_FALSE(less(high, low));

    // A job rebuilt from a stored hash code and its tile alone is a key of its own, and
    // comes first among the jobs of that hash code and tile.
    auto live = std::make_shared<MapGeneratorJob>(tile(2, 3, 4), "/maps/a.map",
        std::make_shared<JobParameters>(theme("/t.xml"), 1.0f),
        std::make_shared<DebugSettings>(false, false, false));
    // rebuilt carries only the tile and the live job's hash, with an empty source and no
    // parameters or debug settings. otherTile differs from it only in a smaller tile x.
    auto rebuilt = std::make_shared<MapGeneratorJob>(tile(2, 3, 4), "", nullptr, nullptr);
    auto otherTile = std::make_shared<MapGeneratorJob>(tile(1, 3, 4), "", nullptr, nullptr);
    rebuilt->hashCode = live->hashCode;
    otherTile->hashCode = live->hashCode;
    EXPECT_TRUE(less(rebuilt, live));
    EXPECT_FALSE(less(live, rebuilt));
    EXPECT_TRUE(less(otherTile, rebuilt));
    EXPECT_TRUE(less(otherTile, live));

    // The copy keeps the shared tile, while its parameters, debug settings and priority are
    // replaced by new objects. If neither order holds, priority is ignored and the parts are
    // compared by value.
    auto copy = std::make_shared<MapGeneratorJob>(*live);
    copy->jobParameters = std::make_shared<JobParameters>(theme("/t.xml"), 1.0f);
    copy->debugSettings = std::make_shared<DebugSettings>(false, false, false);
    copy->priority = 9;
    EXPECT_FALSE(less(live, copy)) << "equal parts in other objects are one key";
    EXPECT_FALSE(less(copy, live));
}

TEST(MapGeneratorJobTest, JobsThatDifferInAnyPartAreDifferentEntries)
{
    auto t = tile(8800, 5370, 14);
    auto themeA = theme("/themes/a.xml");
    auto parameters = std::make_shared<JobParameters>(themeA, 1.0f);
    auto debug = std::make_shared<DebugSettings>(false, false, false);
    // Builds a job on the shared tile unless another tile is given, with "/maps/a.map" as the
    // default source.
    auto job = [&](std::shared_ptr<JobParameters> p, std::shared_ptr<DebugSettings> d,
                   const std::string& source = "/maps/a.map",
                   std::shared_ptr<MapCore::Tile> onTile = nullptr) {
        return std::make_shared<MapGeneratorJob>(onTile ? onTile : t, source, std::move(p), std::move(d));
    };
    auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        std::shared_ptr<MapGeneratorJob> first;
        std::shared_ptr<MapGeneratorJob> second;
        bool hashesCollide; // without forcing them equal
    };
    const Case cases[] = {
        { "text scale 1.0 and 1.5", job(parameters, debug),
            job(std::make_shared<JobParameters>(themeA, 1.5f), debug), true },
        // "Aa" and "BB" have the same text hash.
        { "themes with colliding paths",
            job(std::make_shared<JobParameters>(theme("/t/Aa.xml"), 1.0f), debug),
            job(std::make_shared<JobParameters>(theme("/t/BB.xml"), 1.0f), debug), true },
        { "map sources with colliding names", job(parameters, debug, "/maps/Aa"),
            job(parameters, debug, "/maps/BB"), true },
        { "theme symbol prefix", job(parameters, debug),
            job(std::make_shared<JobParameters>(
                    std::make_shared<MapRenderTheme::XmlRenderTheme>("/themes/a.xml", "/x/"), 1.0f),
                debug),
            true },
        { "text scale NaN and 1.0", job(parameters, debug),
            job(std::make_shared<JobParameters>(themeA, nan), debug), false },
        { "parameters missing", job(parameters, debug), job(nullptr, debug), false },
        { "debug flags", job(parameters, debug),
            job(parameters, std::make_shared<DebugSettings>(true, false, false)), false },
        { "debug settings missing", job(parameters, debug), job(parameters, nullptr), false },
        { "tile missing", job(parameters, debug),
            std::make_shared<MapGeneratorJob>(nullptr, "/maps/a.map", parameters, debug), false },
    };
    for (const Case& c : cases) {
        // Where the hashes do not collide on their own, the second job is given the first's hash,
        // so every case reaches the comparator's whole-job comparison.
        if (c.hashesCollide)
            EXPECT_EQ(c.first->hashCode, c.second->hashCode) << c.name;
        else
            c.second->hashCode = c.first->hashCode;
        std::map<std::shared_ptr<MapGeneratorJob>, int, MapGeneratorJob::s_MapGeneratorJobComparator> cache;
        cache[c.first] = 1;
        cache[c.second] = 2;
        EXPECT_EQ(cache.size(), 2u) << c.name;
        // Lookups go through copies of each job, the NaN-scale job included, so every entry must
        // be found by value.
        EXPECT_EQ(cache[std::make_shared<MapGeneratorJob>(*c.first)], 1) << c.name;
        EXPECT_EQ(cache[std::make_shared<MapGeneratorJob>(*c.second)], 2) << c.name;
    }
}

namespace {

// Overrides the processor's job, zoom, start point and destroy members with fixed answers so it
// can be instantiated. The test reads only the mapType set in its constructor.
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
    // Reading mapType through a base pointer shows that the value assigned in the derived
    // constructor lands in the base member.
    std::shared_ptr<MapGenerator::MapJobProcessor> processor = std::make_shared<FixedProcessor>();
    EXPECT_EQ(processor->mapType, 1);
}
