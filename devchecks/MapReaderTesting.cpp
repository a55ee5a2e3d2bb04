/*
 * Developer checks of the map-file reader against sample files whose contents are fixed, so the
 * expected values are written out as constants. Each check opens its sample through openSample,
 * which hands back the database and fills in the open result. The check then reads one tile, or
 * only the header, and compares fields with CHECK, which stops the process on the first mismatch.
 * The free functions compare a point of interest, a way and lists of coordinates for
 * testDatabaseWithData. The deserializer routines decode big-endian bytes by hand and only print
 * the results.
 */
#include "devchecks/MapReaderTesting.h"

#include "core/MercatorProjection.h"
#include "core/SimpleCFile.h"
#include "devchecks/DevCheck.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

using MapCore::BoundingBox;
using MapCore::GeoPoint;
using MapCore::Tag;
using MapReader::FileOpenResult;
using MapReader::MapDatabase;
using MapReader::MapFileInfo;
using MapReader::MapReadResult;

// Every failure here names "tests/mapreadertesting" as its source, followed by the line and the
// routine from DEVCHECK.
#define CHECK(condition, message) DEVCHECK("tests/mapreadertesting", condition, message)

namespace {

// The header of file_header/output.map.
const BoundingBox BOUNDING_BOX = [] {
    // BoundingBox is filled by init, not by a constructor, so an immediately called lambda builds
    // the constant once at start-up.
    BoundingBox box;
    box.init(0.1, 0.2, 0.3, 0.4);
    return box;
}();
const long long FILE_SIZE = 709;
const int FILE_VERSION = 3;
const long long MAP_DATE = 1335871456973LL;
const uint8_t NUMBER_OF_SUBFILES = 3;
const std::string PROJECTION_NAME = "Mercator";
const int TILE_PIXEL_SIZE = 256;
const GeoPoint START_POSITION(0.15, 0.25);
const uint8_t START_ZOOM_LEVEL = 16;
const std::string LANGUAGE_PREFERENCE = "en";
const std::string COMMENT = "testcomment";
const std::string CREATED_BY = "mapsforge-map-writer-0.3.1-SNAPSHOT";

// Relies on Tag's operator== for the comparison. An empty vector gives false.
template <typename T> bool vectorContains(const std::vector<T>& values, const T& value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The tile at zoom level `zoom` that holds the position.
MapCore::Tile tileContaining(double latitude, double longitude, uint8_t zoom)
{
    // The projection turns the coordinates into tile numbers at that zoom, so the reader is asked
    // for exactly the tile that holds the position.
    return MapCore::Tile(MapCore::MercatorProjection::longitudeToTileX(longitude, zoom),
        MapCore::MercatorProjection::latitudeToTileY(latitude, zoom), zoom);
}

} // namespace

MapReaderTesting::MapReaderTesting(std::string sampleFolder)
    : m_sampleFolder(std::move(sampleFolder))
{
}

std::shared_ptr<MapDatabase> MapReaderTesting::openSample(
    const std::string& relativePath, std::shared_ptr<FileOpenResult>& result) const
{
    // A file that does not open fails the header read, which the callers check.
    auto* file = new SimpleCFile();
    // The database takes the file pointer. Because of that, the file is allocated here and is
    // never freed by the caller.
    file->openFile(m_sampleFolder + "/" + relativePath, "rb");
    auto database = std::make_shared<MapDatabase>();
    // The result goes back through the reference, so callers can check it and still keep the
    // database for further reads.
    result = database->openFile(file);
    return database;
}

void MapReaderTesting::test()
{
    testDatabaseWithData();
}

void MapReaderTesting::testDatabaseWithData()
{
    std::shared_ptr<FileOpenResult> fileOpenResult;
    auto mapDatabase = openSample("with_data/output.map", fileOpenResult);
    // This must pass before the header is read, because the following lines use the database's
    // file info.
    CHECK(fileOpenResult->isSuccess(), "fileOpenResult->isSuccess()");

    std::shared_ptr<MapFileInfo> mapFileInfo = mapDatabase->getMapFileInfo();
    CHECK(mapFileInfo->debugFile, "mapFileInfo->debugFile");

    // Position (0.04, 0.04) lies in a tile at zoom 6 where, by checkWay's rule, the sample's way
    // is stored whole.
    auto mapReadResult = mapDatabase->readMapData(tileContaining(0.04, 0.04, 6));
    CHECK(mapReadResult, "mapReadResult");
    // Exactly one of each is required, which is why checkPointOfInterest and checkWay can safely
    // use index 0.
    CHECK(1 == mapReadResult->pointOfInterests.size(), "1 == mapReadResult->pointOfInterests.size()");
    CHECK(1 == mapReadResult->ways.size(), "1 ==mapReadResult->ways.size()");

    checkPointOfInterest(mapReadResult->pointOfInterests[0]);
    checkWay(mapReadResult->ways[0]);
}

void checkPointOfInterest(MapReader::PointOfInterest& pointOfInterest)
{
    CHECK(7 == pointOfInterest.layer, "7 == pointOfInterest.layer");
    CHECK(std::fabs(0.04 - pointOfInterest.position.latitude) <= 0.000001,
        "abs(0.04 - pointOfInterest.position.latitude) <= 0.000001");
    CHECK(std::fabs(0.08 - pointOfInterest.position.longitude) == 0,
        "abs(0.08 - pointOfInterest.position.longitude) == 0");
    // The point must carry four tags, but only two of them are named below.
    CHECK(4 == pointOfInterest.tags.size(), "4 == pointOfInterest.tags.size()");
    CHECK(vectorContains<Tag>(pointOfInterest.tags, Tag("place=country")),
        "vectorContains<Tag>(pointOfInterest.tags, Tag(\"place=country\"))");
    CHECK(vectorContains<Tag>(pointOfInterest.tags, Tag("ele=25")),
        "vectorContains<Tag>(pointOfInterest.tags, Tag(\"ele=25\"))");
}

void checkWay(MapReader::Way& way)
{
    CHECK(4 == way.layer, "4 == way.layer");
    // The sample way stores no label position, so the reader's default of (0, 0) is expected.
    CHECK(way.labelPosition == GeoPoint(0, 0), "way.labelPosition.isNull()");
    CHECK(3 == way.tags.size(), "3 == way.tags.size()");
    CHECK(vectorContains<Tag>(way.tags, Tag("highway=motorway")),
        "vectorContains<Tag>(way.tags, Tag(\"highway=motorway\"))");
    // One block of three points, compared within the tolerance that assertGeoPointsEquals uses.
    std::vector<std::vector<GeoPoint>> expected { { GeoPoint(0, 0), GeoPoint(0.04, 0.08),
        GeoPoint(0.08, 0) } };
    assertGeoPointsEquals(way.geoPoints, expected);
}

void assertGeoPointsEquals(
    std::vector<std::vector<GeoPoint>>& geoPoints1, std::vector<std::vector<GeoPoint>>& geoPoints2)
{
    // CHECK stops the process on a mismatch, so once the sizes agree, indexing geoPoints2 with the
    // same i and j stays in range.
    CHECK(geoPoints1.size() == geoPoints2.size(), "geoPoints1.size() == geoPoints2.size()");
    for (size_t i = 0; i < geoPoints1.size(); ++i) {
        CHECK(geoPoints1[i].size() == geoPoints2[i].size(), "geoPoints1[i].size() == geoPoints2[i].size()");
        for (size_t j = 0; j < geoPoints1[i].size(); ++j) {
            const GeoPoint* geoPoint1 = &geoPoints1[i][j];
            const GeoPoint* geoPoint2 = &geoPoints2[i][j];
            CHECK(std::fabs(geoPoint1->latitude - geoPoint2->latitude) < 0.000001,
                "abs(geoPoint1->latitude - geoPoint2->latitude) < 0.000001");
            CHECK(std::fabs(geoPoint1->longitude - geoPoint2->longitude) < 0.000001,
                "abs(geoPoint1->longitude - geoPoint2->longitude) < 0.000001");
        }
    }
}

void MapReaderTesting::testEmptyDatabase()
{
    std::shared_ptr<FileOpenResult> fileOpenResult;
    auto mapDatabase = openSample("empty/output.map", fileOpenResult);

    // Zoom levels 0 through 25 make 26 reads, each of the tile that holds (1, 1). Every read must
    // succeed and come back with neither points nor ways.
    for (int zoomLevel = 0; zoomLevel <= 25; ++zoomLevel) {
        auto mapReadResult = mapDatabase->readMapData(tileContaining(1, 1, static_cast<uint8_t>(zoomLevel)));
        CHECK(mapReadResult, "mapReadResult");
        CHECK(mapReadResult->pointOfInterests.empty(), "mapReadResult->pointOfInterests.empty()");
        CHECK(mapReadResult->ways.empty(), "mapReadResult->ways.empty()");
    }

    // Closing must leave the database without an open file.
    mapDatabase->closeFile();
    CHECK(!mapDatabase->hasOpenFile(), "!mapDatabase->hasOpenFile()");
}

void MapReaderTesting::testDatabaseFileHeader()
{
    std::shared_ptr<FileOpenResult> fileOpenResult;
    auto mapDatabase = openSample("file_header/output.map", fileOpenResult);
    CHECK(fileOpenResult->isSuccess(), "fileOpenResult->isSuccess()");

    std::shared_ptr<MapFileInfo> mapFileInfo = mapDatabase->getMapFileInfo();
    CHECK(*mapFileInfo->boundingBox == BOUNDING_BOX, "*mapFileInfo->boundingBox == BOUNDING_BOX");
    CHECK(FILE_SIZE == mapFileInfo->fileSize, "FILE_SIZE == mapFileInfo->fileSize");
    CHECK(FILE_VERSION == mapFileInfo->fileVersion, "FILE_VERSION == mapFileInfo->fileVersion");
    CHECK(MAP_DATE == mapFileInfo->mapDate, "MAP_DATE == mapFileInfo->mapDate");
    CHECK(NUMBER_OF_SUBFILES == mapFileInfo->numberOfSubFiles,
        "NUMBER_OF_SUBFILES == mapFileInfo->numberOfSubFiles");
    CHECK(PROJECTION_NAME.compare(mapFileInfo->projectionName) == 0,
        "PROJECTION_NAME.compare(mapFileInfo->projectionName) == 0");
    CHECK(TILE_PIXEL_SIZE == mapFileInfo->tilePixelSize, "TILE_PIXEL_SIZE == mapFileInfo->tilePixelSize");
    CHECK(0 == mapFileInfo->poiTags.size(), "0 == mapFileInfo->poiTags.size()");
    CHECK(0 == mapFileInfo->wayTags.size(), "0 == mapFileInfo->wayTags.size()");
    CHECK(!mapFileInfo->debugFile, "!mapFileInfo->debugFile");
    CHECK(START_POSITION == mapFileInfo->startPosition, "START_POSITION == mapFileInfo->startPosition");
    CHECK(START_ZOOM_LEVEL == mapFileInfo->startZoomLevel, "START_ZOOM_LEVEL == mapFileInfo->startZoomLevel");
    CHECK(LANGUAGE_PREFERENCE == mapFileInfo->languagePreference,
        "LANGUAGE_PREFERENCE == mapFileInfo->languagePreference");
    CHECK(COMMENT.compare(mapFileInfo->comment) == 0, "COMMENT.compare(mapFileInfo->comment) == 0");
    CHECK(CREATED_BY.compare(mapFileInfo->createdBy) == 0, "CREATED_BY.compare(mapFileInfo->createdBy) == 0");

    mapDatabase->closeFile();
}

void MapReaderTesting::testDatabaseDeltaEncoding()
{
    std::shared_ptr<FileOpenResult> fileOpenResult;
    auto mapDatabase = openSample("double_delta_encoding/output.map", fileOpenResult);
    CHECK(fileOpenResult->isSuccess(), "fileOpenResult->isSuccess()");

    // This is the tile that holds (0, 0) at zoom 8, which contains the sample's one way.
    auto mapReadResult = mapDatabase->readMapData(tileContaining(0, 0, 8));
    CHECK(mapReadResult, "mapReadResult");
    // The file is closed before the checks below, so they work only on the result that was already
    // read.
    mapDatabase->closeFile();

    CHECK(mapReadResult->pointOfInterests.empty(), "mapReadResult->pointOfInterests.empty()");
    CHECK(1 == mapReadResult->ways.size(), "1 == mapReadResult->ways.size()");

    // Five points of a closed square that starts and ends at (0, 0). They are compared for exact
    // equality.
    const std::vector<std::vector<GeoPoint>> pts { { GeoPoint(0, 0), GeoPoint(0, 0.1), GeoPoint(-0.1, 0.1),
        GeoPoint(-0.1, 0), GeoPoint(0, 0) } };
    MapReader::Way way = mapReadResult->ways[0];
    for (size_t i = 0; i < pts.size(); ++i) {
        // Each index is checked against the read way's size first, so a short way stops on a
        // failed check instead of reading past the end.
        CHECK(i < way.geoPoints.size(), "i < way.geoPoints.size()");
        for (size_t j = 0; j < pts[i].size(); ++j) {
            CHECK(j < way.geoPoints[i].size(), "j < way.geoPoints[i].size()");
            CHECK(way.geoPoints[i][j] == pts[i][j], "way.geoPoints[i][j] == pts[i][j]");
        }
    }
}

void MapReaderTesting::testDeserializer()
{
    testInt(0, 0, 0, 0, 0);
    testInt(0, 0, 0, 1, 1);
    testInt(0, 0, 0, 127, 127);
    testInt(0, 0, 0, 128, 128);
    // Bytes 0, 0, 1, 1 decode as (1 << 8) | 1 = 257, and 1, 0, 0, 1 decode as (1 << 24) + 1 =
    // 16777217.
    testInt(0, 0, 1, 1, 257);
    testInt(0, 1, 0, 0, 65536);
    testInt(1, 0, 0, 1, 16777217);
    testShort(0, 1, 1);
    testShort(1, 0, 256);
    testShort(1, 1, 257);
}

void MapReaderTesting::testInt(
    unsigned char byte0, unsigned char byte1, unsigned char byte2, unsigned char byte3, int expected)
{
    const std::vector<unsigned char> buffer { byte0, byte1, byte2, byte3 };
    // Widening to uint32_t before the shift keeps byte0 from being shifted as a signed int. The
    // cast back to int32_t gives the signed value.
    const int decoded = static_cast<int32_t>((uint32_t(buffer[0]) << 24) | (uint32_t(buffer[1]) << 16)
        | (uint32_t(buffer[2]) << 8) | uint32_t(buffer[3]));
    qDebug() << expected << " vs. " << decoded;
}

void MapReaderTesting::testShort(unsigned char byte0, unsigned char byte1, short expected)
{
    const std::vector<unsigned char> buffer { byte0, byte1 };
    // The bytes are promoted to int before the shift, so 1, 1 gives (1 << 8) | 1 = 257.
    const int decoded = (buffer[0] << 8) | buffer[1];
    qDebug() << expected << " vs. " << decoded;
}
