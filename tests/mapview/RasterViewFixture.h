#pragma once

// The start of the map view tests over raster maps: an event loop for the replies, the
// image codecs, a persistent disk cache in a temporary folder, no render theme (raster
// tiles do not depend on one), and helpers that name the tiles a view shows and compare
// the view's picture with them.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/RasterTiles.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

class RasterViewFixture : public ::testing::Test {
protected:
    struct PlacedTile {
        MapCore::Tile tile;
        // The tile's top-left corner in view pixels.
        long long left;
        long long top;
    };

    static void SetUpTestSuite()
    {
        TestSupport::ensureCoreApplication();
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TestSupport::resourceDir());
    }

    void SetUp() override
    {
        auto* settings = MapCore::MapSettings::getInstance();
        settings->renderThemeFile.clear();
        settings->renderThemeDirectory.clear();
        settings->defaultRenderThemeFile.clear();
        settings->defaultRenderThemeDirectory.clear();
        settings->cacheDirectory = cacheFolder.path() + "/";
        settings->persistentMapCache = true;
        settings->startPosition.reset();
    }

    void TearDown() override
    {
        auto* settings = MapCore::MapSettings::getInstance();
        settings->cacheDirectory.clear();
        settings->persistentMapCache = false;
        settings->startPosition.reset();
        settings->userAgent = MapCore::MapSettings::DEFAULT_USER_AGENT;
    }

    // The next map opens centred on the middle of the tile at this zoom level.
    static void startAtTile(long long tileX, long long tileY, uint8_t zoom)
    {
        const int size = MapCore::MapSettings::getTileSizeScaledInt();
        const double x = (static_cast<double>(tileX) + 0.5) * size;
        const double y = (static_cast<double>(tileY) + 0.5) * size;
        MapCore::MapSettings::getInstance()->startPosition = std::make_shared<MapCore::MapPosition>(
            MapCore::GeoPoint(MapCore::MercatorProjection::pixelYToLatitude(y, zoom, size),
                MapCore::MercatorProjection::pixelXToLongitude(x, zoom, size)),
            zoom);
    }

    // Every tile the view shows at its position, as its redraw asks for them.
    static std::vector<PlacedTile> visibleTiles(TestMapView& view)
    {
        const auto position = view.getMapViewPosition()->getMapPosition();
        const int size = MapCore::MapSettings::getTileSizeScaledInt();
        long long left;
        long long top;
        MapGenerator::FrameBuffer::getViewOrigin(*position, view.getWidth(), view.getHeight(), left, top);
        const long long last = (1LL << position->zoomLevel) - 1;
        std::vector<PlacedTile> tiles;
        for (long long row = std::max(0LL, top / size);
             row <= std::min(last, (top + view.getHeight()) / size); ++row)
            for (long long column = std::max(0LL, left / size);
                 column <= std::min(last, (left + view.getWidth()) / size); ++column)
                tiles.push_back({ MapCore::Tile(column, row, position->zoomLevel), column * size - left,
                    row * size - top });
        return tiles;
    }

    static std::vector<unsigned char> frontPixels(TestMapView& view)
    {
        auto frameBuffer = view.getFrameBuffer();
        MapCore::CoreMutexLocker locker(frameBuffer->getLock());
        const auto front = frameBuffer->getFrontBitmap();
        const size_t bytes = size_t(front->getWidth()) * size_t(front->getHeight()) * 4;
        return std::vector<unsigned char>(front->getPixels(), front->getPixels() + bytes);
    }

    // The pixels of the tile's place in the view that differ from the image.
    static size_t differingPixels(TestMapView& view, const std::vector<unsigned char>& picture,
        const PlacedTile& placed, const QImage& image)
    {
        return RasterTiles::differingTilePixels(
            picture.data(), view.getWidth(), view.getHeight(), image, placed.left, placed.top);
    }

    // Waits, running the event loop for the replies, until the view has nothing left to do.
    static bool waitUntilIdle(TestMapView& view)
    {
        return TestSupport::waitUntil([&view] { return view.isIdle(); });
    }

    static QImage backgroundTile()
    {
        const uint32_t c = MapGenerator::FrameBuffer::MAP_VIEW_BACKGROUND;
        const int size = MapCore::MapSettings::getTileSizeScaledInt();
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(qRgba(c >> 24, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        return image;
    }

    TestSupport::TempDir cacheFolder;
};
