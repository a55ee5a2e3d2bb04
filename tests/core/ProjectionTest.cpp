/*
 * Checks the Mercator projection's static conversions between coordinates, pixels and tile
 * numbers, mostly with a tile size of 256, where the map is 256 × 2^zoom pixels wide. The tables
 * cover the map's edges, values past them, clamping of tile numbers to the zoom level, and the
 * test of whether a pixel lies on the map. Round trips and ground resolutions are compared within
 * 1e-9 and 1e-6.
 */
#include "core/MapTypes.h"
#include "core/MercatorProjection.h"

#include <gtest/gtest.h>

#include <cmath>

using MapCore::MercatorProjection;

TEST(MercatorProjectionTest, PixelAndCoordinateEdges)
{
    // Each case keeps a value already computed, so the loop below only compares. At zoom 3 the map
    // is 2048 pixels, so latitude -90 gives 2048; longitude 540 at zoom 0 gives (540 + 180) / 360
    // × 256 = 512.
    struct Case {
        const char* name;
        double actual;
        double expected;
    } cases[] = {
        { "latitude 90 is the top", MercatorProjection::latitudeToPixelY(90, 3, 256), 0 },
        { "latitude -90 is the bottom", MercatorProjection::latitudeToPixelY(-90, 3, 256), 2048 },
        { "equator is the middle", MercatorProjection::latitudeToPixelY(0, 1, 256), 256 },
        { "longitude is not clamped", MercatorProjection::longitudeToPixelX(540, 0, 256), 512 },
        { "pixel x -1 is outside", MercatorProjection::pixelXToLongitude(-1, 0, 256), 0 },
        { "pixel x at map size", MercatorProjection::pixelXToLongitude(256, 0, 256), 180 },
        { "pixel x just outside", MercatorProjection::pixelXToLongitude(256.5, 0, 256), 0 },
        { "pixel y outside", MercatorProjection::pixelYToLatitude(-0.5, 0, 256), 0 },
        { "pixel y middle", MercatorProjection::pixelYToLatitude(128, 0, 256), 0 },
        { "west edge of column 2^z", MercatorProjection::tileXToLongitude(8, 3), 180 },
        { "west edge beyond the map", MercatorProjection::tileXToLongitude(9, 3), 0 },
        { "north edge of row 0", MercatorProjection::tileYToLatitude(0, 5), 85.05112877980659 },
        { "map size at zoom 22", static_cast<double>(MercatorProjection::getMapSize(22, 256)), 1073741824.0 },
    };
    // EXPECT_NEAR with 1e-9 absorbs the rounding of the trigonometry.
    for (const Case& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-9) << c.name;
}

// Only a pixel on the map stands for a place; the edges belong to the map.
TEST(MercatorProjectionTest, OnlyAPixelOnTheMapHasAPlace)
{
    // At zoom 2 the map is 1024 pixels, so 0 and 1024 both lie on it and 1024.5 does not. NaN
    // fails each comparison.
    struct Case {
        const char* name;
        double x, y;
        bool onMap;
    } cases[] = {
        { "top left corner", 0, 0, true },
        { "bottom right corner", 1024, 1024, true },
        { "middle", 512, 512, true },
        { "above", 512, -0.5, false },
        { "below", 512, 1024.5, false },
        { "west", -0.5, 512, false },
        { "east", 1024.5, 512, false },
        { "not a number", NAN, 512, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MercatorProjection::isPixelOnMap(c.x, c.y, 2, 256), c.onMap) << c.name;
}

TEST(MercatorProjectionTest, TileNumbersAreClampedToTheZoomLevel)
{
    // Tile numbers lie in 0 to 2^zoom − 1: at zoom 5, longitude 180 would give column 32 and is
    // clamped to 31, and at zoom 4 any pixel past the map gives 15.
    struct Case {
        const char* name;
        long long actual;
        long long expected;
    } cases[] = {
        { "zoom 0 has one tile", MercatorProjection::longitudeToTileX(179.9, 0), 0 },
        { "zoom 0 south", MercatorProjection::latitudeToTileY(-85, 0), 0 },
        { "longitude 180 clamps to the last column", MercatorProjection::longitudeToTileX(180, 5), 31 },
        { "longitude -180 is column 0", MercatorProjection::longitudeToTileX(-180, 5), 0 },
        { "longitude beyond 180 clamps", MercatorProjection::longitudeToTileX(400, 5), 31 },
        { "equator at zoom 1 lies on the boundary", MercatorProjection::latitudeToTileY(0, 1), 1 },
        { "north pole", MercatorProjection::latitudeToTileY(90, 22), 0 },
        { "south pole clamps at zoom 22", MercatorProjection::latitudeToTileY(-90, 22), (1LL << 22) - 1 },
        { "negative pixel", MercatorProjection::pixelXToTileX(-300, 4, 256), 0 },
        { "pixel past the map", MercatorProjection::pixelYToTileY(1e12, 4, 256), 15 },
        { "Vaduz column at zoom 16", MercatorProjection::longitudeToTileX(9.521, 16), 34501 },
        { "Vaduz row at zoom 16", MercatorProjection::latitudeToTileY(47.141, 16), 23013 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(MercatorProjectionTest, RoundTripAndGroundResolution)
{
    for (double lat : { -80.0, -47.141, 0.0, 12.5, 85.0 }) {
        // Latitude to pixel and back at zoom 14 must give the latitude again, so the two
        // conversions invert each other.
        const double y = MercatorProjection::latitudeToPixelY(lat, 14, 256);
        EXPECT_NEAR(MercatorProjection::pixelYToLatitude(y, 14, 256), lat, 1e-9);
    }
    for (double lon : { -179.0, 0.0, 9.521 }) {
        const double x = MercatorProjection::longitudeToPixelX(lon, 14, 256);
        EXPECT_NEAR(MercatorProjection::pixelXToLongitude(x, 14, 256), lon, 1e-9);
    }
    // At the equator and zoom 0 one pixel spans the Earth's circumference over 256 pixels. At 60°
    // the cosine halves it and zoom 1 doubles the map to 512.
    EXPECT_NEAR(MercatorProjection::calculateGroundResolution(0, 0, 256), 40075016.686 / 256, 1e-6);
    EXPECT_NEAR(MercatorProjection::calculateGroundResolution(60, 1, 256), 0.5 * 40075016.686 / 512, 1e-6);
    EXPECT_NEAR(MercatorProjection::deltaLat(0, 47, 10), 0, 1e-9);
}
