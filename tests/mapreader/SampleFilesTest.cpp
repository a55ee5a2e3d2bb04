// The small sample files decode to what the OpenStreetMap data they were made from says
// (each folder's input.xml). Layers are stored shifted by 5: OSM layer 2 reads as 7.
#include "core/MercatorProjection.h"
#include "mapreader/MapDatabase.h"
#include "tests/mapreader/TestMaps.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using MapCore::GeoPoint;
using MapCore::MercatorProjection;
using MapCore::Tag;
using MapCore::Tile;
using MapReader::MapDatabase;

namespace {

const double TOLERANCE = 2e-6;

void openSample(MapDatabase& database, const std::string& name)
{
    auto result = TestMaps::openPath(database, TestSupport::testDataPath("mapsforge-v3/" + name + "/output.map"));
    ASSERT_TRUE(result->isSuccess()) << result->getErrorMessage();
}

Tile tileAt(double latitude, double longitude, int zoom)
{
    const uint8_t z = static_cast<uint8_t>(zoom);
    return Tile(MercatorProjection::longitudeToTileX(longitude, z), MercatorProjection::latitudeToTileY(latitude, z), z);
}

// Calls visit for every tile of a zoom level that the file's bounding box touches.
void forEachTile(const MapDatabase& database, int zoom, const std::function<void(const Tile&)>& visit)
{
    const auto box = *database.getMapFileInfo()->boundingBox;
    const Tile northWest = tileAt(box.maxLatitude, box.minLongitude, zoom);
    const Tile southEast = tileAt(box.minLatitude, box.maxLongitude, zoom);
    for (long long y = northWest.tileY; y <= southEast.tileY; ++y)
        for (long long x = northWest.tileX; x <= southEast.tileX; ++x)
            visit(Tile(x, y, static_cast<uint8_t>(zoom)));
}

void expectNear(const GeoPoint& actual, double latitude, double longitude)
{
    EXPECT_NEAR(actual.latitude, latitude, TOLERANCE);
    EXPECT_NEAR(actual.longitude, longitude, TOLERANCE);
}

} // namespace

TEST(SampleFilesTest, PointOfInterestWithNamesHouseNumberAndElevation)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase database;
    openSample(database, "with_data");
    ASSERT_TRUE(database.getMapFileInfo()->debugFile);

    const std::vector<Tag> tags { { "place", "country" }, { "name", "АБВГДЕЖЗ" },
        { "addr:housenumber", "абвгдежз" }, { "ele", "25" } };
    for (int zoom = 0; zoom <= 17; ++zoom) {
        SCOPED_TRACE(zoom);
        // Node 2 lies on the east edge of the data: look in the tile just inside it.
        auto result = database.readMapData(tileAt(0.04, 0.0799, zoom));
        ASSERT_TRUE(result);
        // A country shows from zoom level 3 on.
        if (zoom < 3) {
            EXPECT_TRUE(result->pointOfInterests.empty());
            continue;
        }
        ASSERT_EQ(result->pointOfInterests.size(), 1u);
        const auto& poi = result->pointOfInterests[0];
        expectNear(poi.position, 0.04, 0.08);
        EXPECT_EQ(poi.layer, 7);
        EXPECT_EQ(poi.tags, tags);
    }
}

TEST(SampleFilesTest, WayWithNameRefAndLayerAcrossZoomLevels)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase database;
    openSample(database, "with_data");
    const std::vector<Tag> tags { { "highway", "motorway" }, { "name", "ÄÖÜ" }, { "ref", "äöü" } };

    for (int zoom = 0; zoom <= 11; ++zoom) {
        SCOPED_TRACE(zoom);
        auto result = database.readMapData(tileAt(0.04, 0.04, zoom));
        ASSERT_TRUE(result);
        // A motorway shows from zoom level 6 on; up to zoom 11 it is stored whole.
        if (zoom < 6) {
            EXPECT_TRUE(result->ways.empty());
            continue;
        }
        ASSERT_EQ(result->ways.size(), 1u);
        const auto& way = result->ways[0];
        EXPECT_EQ(way.tags, tags);
        EXPECT_EQ(way.layer, 4);
        EXPECT_EQ(way.labelPosition, GeoPoint(0, 0));
        ASSERT_EQ(way.geoPoints.size(), 1u);
        ASSERT_EQ(way.geoPoints[0].size(), 3u);
        expectNear(way.geoPoints[0][0], 0, 0);
        expectNear(way.geoPoints[0][1], 0.04, 0.08);
        expectNear(way.geoPoints[0][2], 0.08, 0);
    }

    // From zoom 12 on the way is cut along the blocks: every piece keeps the tags and
    // lies on the way's two segments.
    forEachTile(database, 13, [&](const Tile& tile) {
        auto result = database.readMapData(tile);
        ASSERT_TRUE(result);
        for (const auto& way : result->ways) {
            EXPECT_EQ(way.tags, tags);
            for (const auto& point : way.geoPoints.at(0)) {
                // Segment 1: latitude = longitude / 2; segment 2: latitude = 0.08 - longitude / 2.
                const double first = std::fabs(point.latitude - point.longitude / 2);
                const double second = std::fabs(point.latitude - (0.08 - point.longitude / 2));
                EXPECT_LT(std::min(first, second), 1e-5) << point.toString();
            }
        }
    });
}

TEST(SampleFilesTest, TileBitmaskSkipsAndKeepsWays)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase database;
    openSample(database, "with_data");

    // Each zoom-16 tile is one sub-tile of its zoom-14 base block: the ways it reads are
    // among the block's, every way of the block shows in at least one of its sub-tiles,
    // and some sub-tiles leave ways out.
    int skipped = 0;
    forEachTile(database, 14, [&](const Tile& base) {
        auto whole = database.readMapData(base);
        ASSERT_TRUE(whole);
        std::vector<int> shown(whole->ways.size(), 0);
        for (long long dy = 0; dy < 4; ++dy)
            for (long long dx = 0; dx < 4; ++dx) {
                auto part = database.readMapData(Tile(base.tileX * 4 + dx, base.tileY * 4 + dy, 16));
                ASSERT_TRUE(part);
                skipped += static_cast<int>(whole->ways.size() - part->ways.size());
                for (const auto& way : part->ways) {
                    bool found = false;
                    for (size_t i = 0; i < whole->ways.size() && !found; ++i) {
                        if (whole->ways[i].geoPoints == way.geoPoints) {
                            ++shown[i];
                            found = true;
                        }
                    }
                    EXPECT_TRUE(found) << base.toString();
                }
            }
        for (int count : shown)
            EXPECT_GT(count, 0) << base.toString();
    });
    EXPECT_GT(skipped, 0);

    // One known pair: the zoom-14 block 8192/8188 holds a piece of the way that only its
    // north-west quadrant touches.
    EXPECT_EQ(database.readMapData(Tile(8192, 8188, 14))->ways.size(), 1u);
    EXPECT_EQ(database.readMapData(Tile(16384, 16376, 15))->ways.size(), 1u);
    EXPECT_EQ(database.readMapData(Tile(16385, 16376, 15))->ways.size(), 0u);
}

TEST(SampleFilesTest, SingleAndDoubleDeltaFilesHoldTheSameClosedWay)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase single;
    MapDatabase doubleDelta;
    openSample(single, "single_delta_encoding");
    openSample(doubleDelta, "double_delta_encoding");

    for (MapDatabase* database : { &single, &doubleDelta }) {
        auto result = database->readMapData(tileAt(-0.05, 0.05, 8));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->ways.size(), 1u);
        const auto& way = result->ways[0];
        EXPECT_EQ(way.tags, std::vector<Tag>({ { "highway", "motorway" } }));
        EXPECT_EQ(way.layer, 5);
        const auto& nodes = way.geoPoints.at(0);
        ASSERT_EQ(nodes.size(), 5u);
        expectNear(nodes[0], 0, 0);
        expectNear(nodes[1], 0, 0.1);
        expectNear(nodes[2], -0.1, 0.1);
        expectNear(nodes[3], -0.1, 0);
        EXPECT_EQ(nodes[4], nodes[0]);
    }

    // The pieces cut at deeper zoom levels agree tile by tile.
    for (int zoom = 12; zoom <= 14; ++zoom) {
        size_t pieces = 0;
        forEachTile(single, zoom, [&](const Tile& tile) {
            auto a = single.readMapData(tile);
            auto b = doubleDelta.readMapData(tile);
            ASSERT_TRUE(a && b);
            ASSERT_EQ(a->ways.size(), b->ways.size()) << tile.toString();
            pieces += a->ways.size();
            for (size_t i = 0; i < a->ways.size(); ++i) {
                const auto& pa = a->ways[i].geoPoints.at(0);
                const auto& pb = b->ways[i].geoPoints.at(0);
                ASSERT_EQ(pa.size(), pb.size());
                for (size_t n = 0; n < pa.size(); ++n)
                    expectNear(pb[n], pa[n].latitude, pa[n].longitude);
            }
        });
        EXPECT_GT(pieces, 0u) << zoom;
    }
}

TEST(SampleFilesTest, EmptyFileAndWaterFlags)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapDatabase empty;
    openSample(empty, "empty");
    for (int zoom = 0; zoom <= 16; zoom += 4) {
        forEachTile(empty, zoom, [&](const Tile& tile) {
            auto result = empty.readMapData(tile);
            ASSERT_TRUE(result) << tile.toString();
            EXPECT_TRUE(result->pointOfInterests.empty());
            EXPECT_TRUE(result->ways.empty());
            // The writer marks the blocks of the zoom 8-11 and 12-21 sub-files as water.
            EXPECT_EQ(result->isWater, zoom >= 8);
        });
    }

    // The header sample's blocks below zoom 8 are land, the others water; all are empty.
    MapDatabase header;
    openSample(header, "file_header");
    for (int zoom : { 5, 10, 14 }) {
        SCOPED_TRACE(zoom);
        auto result = header.readMapData(tileAt(0.2, 0.3, zoom));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->isWater, zoom >= 8);
        EXPECT_TRUE(result->ways.empty());
    }

    // with_data: land in the zoom 0-7 sub-file, water in the others, data or not.
    MapDatabase withData;
    openSample(withData, "with_data");
    EXPECT_FALSE(withData.readMapData(tileAt(0.04, 0.04, 7))->isWater);
    auto deep = withData.readMapData(tileAt(0.04, 0.0799, 14));
    EXPECT_TRUE(deep->isWater);
    EXPECT_FALSE(deep->pointOfInterests.empty());
}
