#pragma once

// The start of the map view tests over real map files: the plug-ins the map widget
// installs, the sample theme as the view's theme, a disk cache in a temporary folder, and
// a decorator of the tile source that records (or refuses) what the worker asks of it.

#include "core/MapSettings.h"
#include "mapview/AbstractMapWorker.h"
#include "mapview/FrameBuffer.h"
#include "renderer/MapJobProcessor.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <tuple>
#include <vector>

// Hands every job on to the view's own tile source and notes its tile, in order; with
// failAll set it produces nothing and reports failure.
class RecordingProcessor : public MapGenerator::MapJobProcessor {
public:
    explicit RecordingProcessor(std::shared_ptr<MapGenerator::MapJobProcessor> inner, bool failAll = false)
        : m_inner(std::move(inner))
        , m_failAll(failAll)
    {
        mapType = m_inner->mapType;
    }
    virtual ~RecordingProcessor() = default;

    bool executeJob(std::shared_ptr<MapGenerator::MapGeneratorJob> job,
        std::shared_ptr<MapGenerator::AGGBitmap> bitmap) override
    {
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            m_tiles.push_back(*job->tile);
        }
        ++calls;
        return !m_failAll && m_inner->executeJob(job, bitmap);
    }
    uint8_t getZoomLevelMax() override { return m_inner->getZoomLevelMax(); }
    MapCore::GeoPoint getStartPoint() override { return m_inner->getStartPoint(); }
    uint8_t getStartZoomLevel() override { return m_inner->getStartZoomLevel(); }
    void destroy() override { }

    std::vector<MapCore::Tile> tiles()
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_tiles;
    }

    std::atomic<int> calls { 0 };

private:
    std::shared_ptr<MapGenerator::MapJobProcessor> m_inner;
    bool m_failAll;
    std::mutex m_mutex;
    std::vector<MapCore::Tile> m_tiles;
};

class ViewFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TestSupport::resourceDir());
    }

    void SetUp() override
    {
        TESSALINE_REQUIRE_TESTDATA();
        if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC))
            GTEST_SKIP() << "the sample theme's resource file was not built";
        themeFile = TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml");
        themeDirectory = TestSupport::testDataPath("rendertheme-osmarender/");
        auto* settings = MapCore::MapSettings::getInstance();
        settings->renderThemeFile = themeFile;
        settings->renderThemeDirectory = themeDirectory;
        settings->defaultRenderThemeFile = themeFile;
        settings->defaultRenderThemeDirectory = themeDirectory;
        settings->cacheDirectory = cacheFolder.path() + "/";
        settings->persistentMapCache = true;
        settings->startPosition.reset();
    }

    void TearDown() override
    {
        auto* settings = MapCore::MapSettings::getInstance();
        settings->renderThemeFile.clear();
        settings->renderThemeDirectory.clear();
        settings->defaultRenderThemeFile.clear();
        settings->defaultRenderThemeDirectory.clear();
        settings->cacheDirectory.clear();
        settings->persistentMapCache = false;
        settings->startPosition.reset();
    }

    // Puts a recording decorator between the worker and the view's tile source.
    static std::shared_ptr<RecordingProcessor> record(TestMapView& view, bool failAll = false)
    {
        auto recorder = std::make_shared<RecordingProcessor>(view.getTileSource(), failAll);
        view.getMapWorker()->setDatabaseRenderer(recorder);
        return recorder;
    }

    static std::string mapPath(const std::string& name) { return TestSupport::testDataPath("real/" + name); }

    std::string themeFile;
    std::string themeDirectory;
    TestSupport::TempDir cacheFolder;
};
