#pragma once

#include "core/MapTypes.h"
#include "mapreader/FileOpenResult.h"
#include "mapreader/MapDatabase.h"
#include "mapreader/MapReadResult.h"

#include <memory>
#include <string>
#include <vector>

// Developer checks of the map-file reader over four small sample files written by the
// reference map writer. A failed check stops the process with the failed expression.
class MapReaderTesting {
public:
    // sampleFolder holds with_data/, empty/, file_header/ and double_delta_encoding/,
    // each with its output.map.
    explicit MapReaderTesting(std::string sampleFolder);

    void test();
    // One point of interest and one way of with_data/output.map.
    void testDatabaseWithData();
    // Empty tiles at zoom levels 0 to 25, then the file closes.
    void testEmptyDatabase();
    // Every header field of file_header/output.map.
    void testDatabaseFileHeader();
    // The coordinates of the double-delta-encoded way.
    void testDatabaseDeltaEncoding();
    // Prints big-endian decodings beside their expected values; compares nothing.
    void testDeserializer();
    void testInt(
        unsigned char byte0, unsigned char byte1, unsigned char byte2, unsigned char byte3, int expected);
    void testShort(unsigned char byte0, unsigned char byte1, short expected);

private:
    // Opens a sample given relative to the sample folder; the database owns the file.
    std::shared_ptr<MapReader::MapDatabase> openSample(
        const std::string& relativePath, std::shared_ptr<MapReader::FileOpenResult>& result) const;

    std::string m_sampleFolder;
};

// The point of interest of with_data/output.map.
void checkPointOfInterest(MapReader::PointOfInterest& pointOfInterest);
// The way of with_data/output.map as read at zoom levels 6 to 11, where it is stored whole.
void checkWay(MapReader::Way& way);
// Equal numbers of blocks and points, and coordinates within 0.000001 degrees.
void assertGeoPointsEquals(std::vector<std::vector<MapCore::GeoPoint>>& geoPoints1,
    std::vector<std::vector<MapCore::GeoPoint>>& geoPoints2);
