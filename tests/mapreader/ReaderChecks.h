#pragma once

#include "mapreader/MapReadResult.h"

#include <gtest/gtest.h>

#include <string>

namespace ReaderChecks {

// What every decoded tile holds, whatever the file: layers of four bits, coordinate blocks
// of 2 to 8,192 nodes.
inline void expectWellFormed(const MapReader::MapReadResult& result)
{
    for (const auto& poi : result.pointOfInterests)
        EXPECT_LE(poi.layer, 15);
    for (const auto& way : result.ways) {
        EXPECT_LE(way.layer, 15);
        EXPECT_FALSE(way.geoPoints.empty());
        for (const auto& block : way.geoPoints) {
            EXPECT_GE(block.size(), 2u);
            EXPECT_LE(block.size(), 8192u);
        }
    }
}

// The header failure messages, in the order in which they can arise.
inline bool isHeaderMessage(const std::string& message)
{
    static const char* const messages[] = { "reading magic byte has failed", "invalid magic byte",
        "invalid remaining header size", "reading header data has failed", "unsupported file version",
        "invalid file size", "invalid map date", "unsupported tile pixel size", "unsupported projection",
        "invalid map start zoom level", "invalid language preference", "invalid number of sub-files",
        "invalid base zooom level", "invalid minimum zoom level", "invalid maximum zoom level",
        "invalid zoom level range", "invalid start address", "invalid sub-file size" };
    for (const char* known : messages)
        if (message == known)
            return true;
    return false;
}

} // namespace ReaderChecks
