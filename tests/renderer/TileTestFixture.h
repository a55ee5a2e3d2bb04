#pragma once

// The start of every whole-tile test suite: scale factor 1 and what the map widget installs
// before any tile renders. Per suite, so a suite that changed the scale factor leaves the
// next one unaffected.

#include "core/MapSettings.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

class TileTestFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TestSupport::resourceDir());
    }
};
