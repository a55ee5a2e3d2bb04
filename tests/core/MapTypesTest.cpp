#include "core/MapTypes.h"

#include <gtest/gtest.h>

using namespace MapCore;

TEST(TileTest, HashOfOriginIsTheWorkedValue) { EXPECT_EQ(Tile(0, 0, 0).hashCode(), 208537); }
