#include "core/LruCacheTemplate.h"
#include "core/MapSettings.h"
#include "core/MapTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace MapCore;

TEST(TileTest, HashCodesFollowTheEngineHash)
{
    EXPECT_EQ(Tile(0, 0, 0).hashCode(), 208537); // 7 * 31^3
    // 31 * (31 * (31 * 7 + 1) + 2) + 3, with 64-bit fields folded into 32 bits.
    EXPECT_EQ(Tile(1, 2, 3).hashCode(), ((7 * 31 + 1) * 31 + 2) * 31 + 3);
    // The high half of a 64-bit column is XORed into the low half.
    EXPECT_EQ(Tile(1LL << 32, 0, 0).hashCode(), Tile(1, 0, 0).hashCode());
    // A row of -1 folds to 0: its two halves cancel.
    EXPECT_EQ(Tile(0, -1, 255).hashCode(), 208537 + 255);
    // Wrapping 32-bit arithmetic: 31 * (31 * (31 * 7 + 2^31 - 1) + 2^31 - 1) + 255 is
    // 2130303986616, which is 207800 modulo 2^32.
    EXPECT_EQ(Tile(0x7FFFFFFF, 0x7FFFFFFF, 255).hashCode(), 207800);
}

TEST(TileTest, TilesWithEqualHashesStayDistinct)
{
    const Tile a(100, 200, 14);
    const Tile b(101, 169, 14); // (x + 1, y - 31): the same hash
    ASSERT_EQ(a.hashCode(), b.hashCode());
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b || b < a);

    struct TileOrder {
        bool operator()(const Tile& l, const Tile& r) const { return l < r; }
    };
    LRUCache<Tile, int, TileOrder> cache(10);
    cache.put(a, 1);
    cache.put(b, 2);
    EXPECT_EQ(cache.size(), 2u);
    ASSERT_NE(cache.find(a), nullptr);
    ASSERT_NE(cache.find(b), nullptr);
    EXPECT_EQ(*cache.find(a), 1);
    EXPECT_EQ(*cache.find(b), 2);
}

TEST(TileTest, PixelCorners)
{
    MapSettings::setScaleFactor(1.5f);
    const Tile tile(3, 5, 4);
    EXPECT_EQ(tile.getPixelX(false), 768);
    EXPECT_EQ(tile.getPixelY(false), 1280);
    EXPECT_EQ(tile.getPixelX(true), 1152); // 3 * 384
    EXPECT_EQ(tile.getPixelY(true), 1920);
    MapSettings::setScaleFactor(1.0f);
    EXPECT_EQ(Tile(3, 5, 4).toString(), "tileX=3, tileY=5, zoomLevel=4");
}

// A fractional scale factor: the tile size is truncated once, and each tile starts where
// its left neighbour of that width ends (281.6 per tile would put tile 3 at 844, one
// pixel past the end of tile 2's 281-pixel bitmap). A tiny factor still gives one pixel.
TEST(TileTest, ScaledCornersStepByTheWholePixelTileSize)
{
    struct Case {
        float factor;
        int tileSize;
    };
    for (const Case& c : { Case { 1.1f, 281 }, Case { 0.3f, 76 }, Case { 2.0f, 512 }, Case { 0.001f, 1 } }) {
        SCOPED_TRACE(c.factor);
        MapSettings::setScaleFactor(c.factor);
        EXPECT_EQ(MapSettings::getTileSizeScaledInt(), c.tileSize);
        for (long long x : { 0LL, 1LL, 3LL, 1000LL }) {
            const Tile tile(x, x + 1, 12);
            EXPECT_EQ(tile.getPixelX(true), x * c.tileSize);
            EXPECT_EQ(tile.getPixelY(true), (x + 1) * c.tileSize);
        }
    }
    MapSettings::setScaleFactor(1.0f);
}

TEST(GeoPointTest, InvalidCoordinatesBecomeZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double lat, lon, expectLat, expectLon;
    } cases[] = {
        { "valid", 47.1, 9.5, 47.1, 9.5 },
        { "bounds are valid", -90, 180, -90, 180 },
        { "other bounds", 90, -180, 90, -180 },
        { "latitude just above 90", 90.0000001, 10, 0, 10 },
        { "longitude below -180", 10, -180.5, 10, 0 },
        { "NaN latitude", nan, 5, 0, 5 },
        { "NaN longitude", 5, nan, 5, 0 },
    };
    for (const Case& c : cases) {
        const GeoPoint p(c.lat, c.lon);
        EXPECT_EQ(p.latitude, c.expectLat) << c.name;
        EXPECT_EQ(p.longitude, c.expectLon) << c.name;
    }
}

TEST(GeoPointTest, EqualityTolerance)
{
    EXPECT_TRUE(Point(0, 0) == Point(1e-10, 0));
    EXPECT_FALSE(Point(0, 0) == Point(2e-10, 0));
    EXPECT_TRUE(GeoPoint(0, 0) == GeoPoint(0, 1e-10));
    EXPECT_FALSE(GeoPoint(0, 0) == GeoPoint(0, 2e-10));
    BoundingBox a, b;
    a.init(1, 2, 3, 4);
    b.init(1, 2, 3, 4 + 2e-10);
    EXPECT_FALSE(a == b);
    b.init(1, 2, 3, 4 + 1e-11);
    EXPECT_TRUE(a == b);
}

TEST(BoundingBoxTest, FromText)
{
    const BoundingBox box("47.0,9.4,47.3,9.7");
    EXPECT_EQ(box.minLatitude, 47.0);
    EXPECT_EQ(box.minLongitude, 9.4);
    EXPECT_EQ(box.maxLatitude, 47.3);
    EXPECT_EQ(box.maxLongitude, 9.7);
    const BoundingBox bad("1,2,3");
    EXPECT_EQ(bad.minLatitude, 0);
    EXPECT_EQ(bad.maxLongitude, 0);
}

TEST(TagTest, SplitsAtTheFirstEquals)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        { "ele=25", "ele", "25" },
        { "a=b=c", "a", "b=c" },
        { "abc", "abc", "abc" },
        { "name=", "name", "" },
        { "=x", "", "x" },
    };
    for (const Case& c : cases) {
        const Tag tag { std::string(c.text) };
        EXPECT_EQ(tag.key, c.key) << c.text;
        EXPECT_EQ(tag.value, c.value) << c.text;
    }
}

TEST(TagTest, HashOverSignedBytes)
{
    // h("a") = 97, h("b") = 98: 31 * (31 + 97) + 98.
    EXPECT_EQ(Tag("a", "b").calcHashCode(), 31 * (31 + 97) + 98);
    // A byte of 0x80 and above counts negative.
    EXPECT_EQ(Tag("\xC3", "").calcHashCode(), 31 * (31 + (0xC3 - 256)));
}
