// A pan moves the picture by whole pixels; the next tile bakes that move into the picture
// as a copy of rows. Every pixel must land where the display transform showed it.

#include "core/MapSettings.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/TestMapView.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace MapGenerator;

namespace {

const int WIDTH = 640;
const int HEIGHT = 480;

// A picture in which every pixel differs from its neighbours.
uint32_t patternAt(long long x, long long y)
{
    return static_cast<uint32_t>((x * 7919 + y * 104729) << 8) | 0xFF;
}

TEST(FrameBufferShift, WholePixelPansLandEveryPixel)
{
    MapCore::MapSettings::setScaleFactor(1.0f);
    TestMapView view(WIDTH, HEIGHT);
    view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    view.resize(WIDTH, HEIGHT);
    view.getMapViewPosition()->setZoomLevel(1);
    auto frameBuffer = view.getFrameBuffer();
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    auto tile = std::make_shared<AGGBitmap>(tileSize, tileSize, 4);
    FrameBuffer::eraseColor(tile.get(), 0x00FF00FF);
    // Zoom 1 around (0, 0): the view's top-left corner is map pixel (−64, 16), so tile
    // (0, 0) covers view pixels x 64..319, y −16..239.
    const MapCore::Tile tileAt(0, 0, 1);

    struct Case {
        int dx;
        int dy;
    };
    const Case cases[] = { { 37, -12 }, { -300, 200 }, { 0, 5 }, { -1, 0 }, { 700, 0 }, { 0, -480 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // A picture that holds a tile (a blank one has nothing to move), then painted over.
        frameBuffer->getMatrix()->resetMatrix();
        ASSERT_TRUE(frameBuffer->drawBitmap(tileAt, tile));
        {
            MapCore::CoreMutexLocker locker(frameBuffer->getLock());
            auto front = frameBuffer->getFrontBitmap();
            unsigned char* p = front->getPixels();
            for (int y = 0; y < HEIGHT; ++y) {
                for (int x = 0; x < WIDTH; ++x, p += 4) {
                    const uint32_t v = patternAt(x, y);
                    p[0] = static_cast<unsigned char>(v >> 8);
                    p[1] = static_cast<unsigned char>(v >> 16);
                    p[2] = static_cast<unsigned char>(v >> 24);
                    p[3] = 0xFF;
                }
            }
        }
        frameBuffer->getMatrix()->resetMatrix();
        frameBuffer->matrixPostTranslate(static_cast<float>(c.dx), static_cast<float>(c.dy));
        ASSERT_TRUE(frameBuffer->drawBitmap(tileAt, tile));
        ASSERT_TRUE(frameBuffer->getMatrix()->isIdentity());

        MapCore::CoreMutexLocker locker(frameBuffer->getLock());
        const unsigned char* p = frameBuffer->getFrontBitmap()->getPixels();
        int wrong = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x, p += 4) {
                uint32_t expected;
                if (x >= 64 && x < 64 + tileSize && y < 240)
                    expected = 0x00FF00FF;
                else if (x < 64 || x >= 64 + 2 * tileSize)
                    expected = FrameBuffer::MAP_VIEW_BACKGROUND; // beside the map
                else if (x - c.dx >= 0 && x - c.dx < WIDTH && y - c.dy >= 0 && y - c.dy < HEIGHT)
                    expected = patternAt(x - c.dx, y - c.dy);
                else
                    expected = FrameBuffer::MAP_VIEW_BACKGROUND;
                const uint32_t actual
                    = (uint32_t(p[2]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8) | p[3];
                if (actual != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << actual << " not "
                                  << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
