// The checks as an optimised build compiles them (-O2, NDEBUG): a failed check still stops
// the process with its message, where assert() would have vanished.

#ifndef NDEBUG
#error "this test must be built with NDEBUG, as the checks it links are"
#endif

#include "devchecks/MapReaderTesting.h"
#include "devchecks/MapRenderThemeTesting.h"
#include "tests/devchecks/CheckFailure.h"

#include <gtest/gtest.h>

#include <cassert>

using MapCore::GeoPoint;
using MapCore::Tag;

using OptimisedCheckDeathTest = CheckDeathTest;

TEST_F(OptimisedCheckDeathTest, FailedChecksStopWhereAssertionsAreGone)
{
    // In this build an assertion is compiled out ...
    bool evaluated = false;
    assert((evaluated = true));
    EXPECT_FALSE(evaluated);

    // ... while the checks still hold.
    MapReader::Way way({ { GeoPoint(0, 0), GeoPoint(0.04, 0.08), GeoPoint(0.08, 0) } }, GeoPoint(0, 0), 5,
        { Tag("highway", "motorway") });
    EXPECT_CHECK_FAILS(checkWay(way), "tests/mapreadertesting", "checkWay", "4 == way.layer");

    MapReader::PointOfInterest pointOfInterest(7, GeoPoint(0.04, 0.0800001), {});
    EXPECT_CHECK_FAILS(checkPointOfInterest(pointOfInterest), "tests/mapreadertesting",
        "checkPointOfInterest", "abs(0.08 - pointOfInterest.position.longitude) == 0");

    MapRenderThemeTestingPaths paths;
    paths.externalThemeFile = "/nonexistent/osmarender.xml";
    EXPECT_CHECK_FAILS(MapRenderThemeTesting(paths).testExternalRenderTheme(), "tests/maprenderthemetesting",
        "testExternalRenderTheme", "renderTheme");
}
