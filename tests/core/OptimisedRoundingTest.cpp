// Optimised code keeps the rounding to float that tile pixels rely on. This file is compiled
// with -O2 and without sanitizers (their checks hide the fault), as a release build compiles
// the renderer: the way's first and last points, decoded with a last-bit drift, must still
// meet once rounded, or closed ways are taken for open ones.

#include "core/MapTypes.h"

#include <gtest/gtest.h>

namespace {

// What the renderer does with a way's point: both coordinates in one go, each rounded.
__attribute__((noipa)) MapCore::Point roundedPoint(double x, double y)
{
    return MapCore::Point(static_cast<float>(x), static_cast<float>(y));
}

} // namespace

TEST(OptimisedRoundingTest, PointsRoundedToFloatStayRounded)
{
    const MapCore::Point tenths = roundedPoint(0.1, 0.2);
    EXPECT_EQ(tenths.x, static_cast<double>(0.1f));
    EXPECT_EQ(tenths.y, static_cast<double>(0.2f));

    // The ends of a closed way of liechtenstein.map, in tile pixels.
    const MapCore::Point first = roundedPoint(227.93712070956826, 156.15282977186143);
    const MapCore::Point last = roundedPoint(227.93712070956826, 156.15282977279276);
    EXPECT_TRUE(first == last);
}
