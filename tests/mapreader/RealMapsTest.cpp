/*
 * Opens each real region map, walks every tile its bounding box touches at zoom levels 0 to 17,
 * and checks that each read succeeds, passes ReaderChecks::expectWellFormed and decodes no point
 * farther than MARGIN_DEGREES outside the box. Way counts per level and the POI count at zoom 17
 * are added up along the way, so the deeper levels must also yield real data and not just empty
 * tiles. The parameter is a file name under the test data's "real/" folder, and each listed region
 * runs as its own test.
 */
#include "core/MercatorProjection.h"
#include "mapreader/MapDatabase.h"
#include "tests/mapreader/ReaderChecks.h"
#include "tests/mapreader/TestMaps.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using MapCore::MercatorProjection;
using MapCore::Tile;
using MapReader::MapDatabase;

namespace {

// Ways of the real maps are stored whole up to zoom 11 and may reach beyond the map's
// bounding box; nothing lies further out than this.
const double MARGIN_DEGREES = 0.5;

class RealMapsTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(RealMapsTest, EveryTileOfEveryZoomLevelReads)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase database;
    auto opened = TestMaps::openPath(database, TestSupport::testDataPath(std::string("real/") + GetParam()));
    ASSERT_TRUE(opened->isSuccess()) << opened->getErrorMessage();
    const auto box = *database.getMapFileInfo()->boundingBox;

    // Strict comparisons against the box widened by MARGIN_DEGREES on every side: with minLatitude
    // 47.0 a point at 46.6 passes, while one at exactly 46.5 fails.
    const auto inside = [&](const MapCore::GeoPoint& p) {
        return p.latitude > box.minLatitude - MARGIN_DEGREES && p.latitude < box.maxLatitude + MARGIN_DEGREES
            && p.longitude > box.minLongitude - MARGIN_DEGREES && p.longitude < box.maxLongitude + MARGIN_DEGREES;
    };

    size_t waysAtZoom14 = 0;
    size_t poisAtZoom17 = 0;
    for (int zoom = 0; zoom <= 17; ++zoom) {
        SCOPED_TRACE(zoom);
        const uint8_t z = static_cast<uint8_t>(zoom);
        // Tile rows count down from the north, so the top row comes from maxLatitude and the
        // bottom row from minLatitude. Both loops below include their end tiles.
        const long long left = MercatorProjection::longitudeToTileX(box.minLongitude, z);
        const long long right = MercatorProjection::longitudeToTileX(box.maxLongitude, z);
        const long long top = MercatorProjection::latitudeToTileY(box.maxLatitude, z);
        const long long bottom = MercatorProjection::latitudeToTileY(box.minLatitude, z);
        size_t ways = 0;
        for (long long y = top; y <= bottom; ++y) {
            for (long long x = left; x <= right; ++x) {
                const Tile tile(x, y, z);
                auto result = database.readMapData(tile);
                // An ASSERT here ends the whole test at the first failed read and names the tile,
                // since the later checks need a result.
                ASSERT_TRUE(result) << tile.toString();
                ReaderChecks::expectWellFormed(*result);
                ways += result->ways.size();
                // POIs are only summed at zoom 17, the deepest level walked.
                if (zoom == 17)
                    poisAtZoom17 += result->pointOfInterests.size();
                for (const auto& poi : result->pointOfInterests)
                    ASSERT_TRUE(inside(poi.position)) << tile.toString() << " " << poi.position.toString();
                for (const auto& way : result->ways)
                    for (const auto& block : way.geoPoints)
                        for (const auto& point : block)
                            ASSERT_TRUE(inside(point)) << tile.toString() << " " << point.toString();
            }
        }
        // Only zoom 8 and deeper must give at least one way, summed over all tiles of the level.
        // Shallower levels may be empty.
        if (zoom >= 8) {
            EXPECT_GT(ways, 0u);
        }
        if (zoom == 14)
            waysAtZoom14 = ways;
    }
    EXPECT_GT(waysAtZoom14, 2000u);
    EXPECT_GT(poisAtZoom17, 100u);
}

INSTANTIATE_TEST_SUITE_P(Regions, RealMapsTest, ::testing::Values("liechtenstein.map", "andorra.map"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // The test name is the file name up to its first dot, so "andorra.map" runs as "andorra".
        // If there is no dot, find gives npos and substr keeps the whole name.
        std::string name = info.param;
        return name.substr(0, name.find('.'));
    });
