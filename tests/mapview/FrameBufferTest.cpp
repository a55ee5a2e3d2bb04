// The frame buffer: tiles placed at their exact whole-pixel positions, the display
// transform baked in at the next tile, clearing, erasing and saving.

#include "mapview/FrameBuffer.h"
#include "core/MapSettings.h"
#include "graphics/QtImageProcessor.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/PlacedView.h"
#include "tests/mapview/TestMapView.h"
#include "tests/mapview/TileJobs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace MapGenerator;
using MapCore::Tile;
using PlacedView::viewAt;

namespace {

// A pixel value as the frame buffer stores it (blue, green, red, alpha in memory) from a
// colour with red in the high byte.
uint32_t stored(uint32_t rgba)
{
    const unsigned char bytes[4]
        = { static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba >> 16),
              static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba) };
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

const uint32_t BACKGROUND = stored(FrameBuffer::MAP_VIEW_BACKGROUND);

class FrameBufferTest : public ::testing::Test {
protected:
    void TearDown() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    static uint32_t pixel(FrameBuffer& frameBuffer, int x, int y)
    {
        const auto front = frameBuffer.getFrontBitmap();
        uint32_t value;
        std::memcpy(&value, front->getPixels() + (size_t(y) * front->getWidth() + x) * 4, 4);
        return value;
    }
};

// With scale factors 1, 1.1, 0.3 and 2, a 3 × 3 block of tiles lands edge to edge: every
// pixel of the block shows the tile it belongs to, none shows background or a neighbour.
TEST_F(FrameBufferTest, TilesOfAnyScaleFactorLieEdgeToEdge)
{
    for (float factor : { 1.0f, 1.1f, 0.3f, 2.0f }) {
        SCOPED_TRACE(factor);
        MapCore::MapSettings::setScaleFactor(factor);
        const int t = MapCore::MapSettings::getTileSizeScaledInt();
        const long long firstColumn = 300;
        const long long firstRow = 400;
        // The block starts 7 pixels into the view.
        auto view = viewAt(3 * t + 20, 3 * t + 20, firstColumn * t - 7, firstRow * t - 7);
        auto frameBuffer = view->getFrameBuffer();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                ASSERT_TRUE(frameBuffer->drawBitmap(Tile(firstColumn + column, firstRow + row, 10),
                    TileJobs::tileBitmap(t, 0xFF000001u + uint32_t(row * 3 + column))));
        const auto front = frameBuffer->getFrontBitmap();
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(front->getPixels());
        size_t wrong = 0;
        std::string first;
        for (int y = 0; y < 3 * t + 20; ++y) {
            for (int x = 0; x < 3 * t + 20; ++x) {
                const int bx = x - 7;
                const int by = y - 7;
                const bool inside = bx >= 0 && by >= 0 && bx < 3 * t && by < 3 * t;
                const uint32_t expected = inside ? 0xFF000001u + uint32_t((by / t) * 3 + bx / t) : BACKGROUND;
                if (pixels[size_t(y) * front->getWidth() + x] != expected && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ(wrong, 0u) << "first at " << first;
    }
}

TEST_F(FrameBufferTest, RefusesTilesItCannotPlace)
{
    auto view = viewAt(600, 400, 256 * 100, 256 * 200);
    auto frameBuffer = view->getFrameBuffer();
    const auto tile = TileJobs::tileBitmap(256, 0xFF00FF00u);
    struct Case {
        const char* name;
        Tile tile;
        std::shared_ptr<AGGBitmap> bitmap;
        bool drawn;
    };
    const Case cases[] = {
        { "another zoom level", Tile(100, 200, 11), tile, false },
        { "right edge on the view's left edge", Tile(99, 200, 10), tile, true },
        { "bottom edge on the view's top edge", Tile(100, 199, 10), tile, true },
        { "wholly left of the view", Tile(98, 200, 10), tile, false },
        { "wholly below the view", Tile(100, 202, 10), tile, false },
        { "a bitmap that is not a tile", Tile(100, 200, 10), TileJobs::tileBitmap(100, 0xFF00FF00u), false },
        { "no bitmap", Tile(100, 200, 10), nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameBuffer->drawBitmap(c.tile, c.bitmap), c.drawn);
        EXPECT_EQ(TileJobs::uniformValue(*frameBuffer->getFrontBitmap()), BACKGROUND);
    }
    // One pixel further left, the neighbour no longer touches the view.
    auto shifted = viewAt(600, 400, 256 * 100 + 1, 256 * 200);
    EXPECT_FALSE(shifted->getFrameBuffer()->drawBitmap(Tile(99, 200, 10), tile));
}

// After a translation by 10 pixels and one tile, the old picture shows 10 pixels further
// right, the transform is the identity again and the new tile sits at its exact place.
TEST_F(FrameBufferTest, TheTransformIsBakedInAtTheNextTile)
{
    auto view = viewAt(768, 512, 256 * 100, 256 * 200);
    auto frameBuffer = view->getFrameBuffer();
    const uint32_t red = 0xFF0000FFu;
    const uint32_t blue = 0xFFFF0000u;
    ASSERT_TRUE(frameBuffer->drawBitmap(Tile(100, 200, 10), TileJobs::tileBitmap(256, red)));
    frameBuffer->matrixPostTranslate(10, 0);
    EXPECT_FALSE(frameBuffer->getMatrix()->isIdentity());
    ASSERT_TRUE(frameBuffer->drawBitmap(Tile(102, 201, 10), TileJobs::tileBitmap(256, blue)));
    EXPECT_TRUE(frameBuffer->getMatrix()->isIdentity());

    EXPECT_EQ(pixel(*frameBuffer, 5, 100), BACKGROUND) << "uncovered by the moved picture";
    EXPECT_EQ(pixel(*frameBuffer, 10, 100), red);
    EXPECT_EQ(pixel(*frameBuffer, 265, 100), red);
    EXPECT_EQ(pixel(*frameBuffer, 266, 100), BACKGROUND);
    EXPECT_EQ(pixel(*frameBuffer, 512, 256), blue);
    EXPECT_EQ(pixel(*frameBuffer, 767, 511), blue);
    EXPECT_EQ(pixel(*frameBuffer, 511, 256), BACKGROUND);

    // A zoom step: scaled by 2 about the view's top-left corner, the red tile now covers
    // twice its width and height.
    frameBuffer->clear(true);
    ASSERT_TRUE(frameBuffer->drawBitmap(Tile(100, 200, 10), TileJobs::tileBitmap(256, red)));
    frameBuffer->matrixPostScale(2, 2, 0, 0);
    ASSERT_TRUE(frameBuffer->drawBitmap(Tile(102, 201, 10), TileJobs::tileBitmap(256, blue)));
    EXPECT_EQ(pixel(*frameBuffer, 400, 100), red);
    EXPECT_EQ(pixel(*frameBuffer, 100, 400), red);
    EXPECT_EQ(pixel(*frameBuffer, 600, 100), BACKGROUND);
    EXPECT_EQ(pixel(*frameBuffer, 600, 300), blue);
}

// A transform given to a picture that holds only background leaves only background, and
// is gone at the next tile like any other.
TEST_F(FrameBufferTest, ABlankPictureStaysBlankThroughATransform)
{
    auto view = viewAt(512, 512, 256 * 100, 256 * 200);
    auto frameBuffer = view->getFrameBuffer();
    frameBuffer->matrixPostScale(16384, 16384, 256, 256);
    frameBuffer->matrixPostTranslate(-77, 13);
    ASSERT_TRUE(frameBuffer->drawBitmap(Tile(101, 201, 10), TileJobs::tileBitmap(256, 0xFF00FF00u)));
    EXPECT_TRUE(frameBuffer->getMatrix()->isIdentity());
    EXPECT_EQ(pixel(*frameBuffer, 100, 100), BACKGROUND);
    EXPECT_EQ(pixel(*frameBuffer, 300, 300), 0xFF00FF00u);
}

TEST_F(FrameBufferTest, ClearEraseAndCompress)
{
    TestMapView unsized(0, 0);
    unsized.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    auto early = unsized.getFrameBuffer();
    early->clear(true); // nothing to fill yet
    EXPECT_EQ(early->getFrontBitmap(), nullptr);
    TestSupport::TempDir folder;
    EXPECT_FALSE(early->compress(folder.file("early.png"), 100, "png"));

    // A view larger than any picture may be gets none, as before its first size change.
    TestMapView huge(100000, 100000);
    huge.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    huge.resize(100000, 100000);
    EXPECT_EQ(huge.getFrameBuffer()->getFrontBitmap(), nullptr);
    EXPECT_FALSE(huge.getFrameBuffer()->drawBitmap(Tile(0, 0, 0), TileJobs::tileBitmap(256, 0xFF123456u)));
    EXPECT_EQ(huge.getMapAsImage(), nullptr);
    const int repaints = huge.repaints;
    huge.redraw();
    EXPECT_EQ(huge.repaints, repaints) << "no picture, no redraw";

    auto view = viewAt(300, 200, 256 * 100, 256 * 200);
    auto frameBuffer = view->getFrameBuffer();
    ASSERT_TRUE(frameBuffer->drawBitmap(Tile(100, 200, 10), TileJobs::tileBitmap(256, 0xFF123456u)));
    frameBuffer->clear(true);
    EXPECT_EQ(TileJobs::uniformValue(*frameBuffer->getFrontBitmap()), BACKGROUND);

    struct Case {
        uint32_t colour;
        unsigned char blue, green, red, alpha;
    };
    for (const Case& c : { Case { 0xEEEEEEFF, 0xEE, 0xEE, 0xEE, 0xFF }, Case { 0x000000FF, 0, 0, 0, 0xFF },
             Case { 0x11223344, 0x33, 0x22, 0x11, 0x44 } }) {
        auto bitmap = TileJobs::tileBitmap(8, 0);
        FrameBuffer::eraseColor(bitmap.get(), c.colour);
        const unsigned char* p = bitmap->getPixels() + 4 * 63;
        EXPECT_EQ(p[0], c.blue);
        EXPECT_EQ(p[1], c.green);
        EXPECT_EQ(p[2], c.red);
        EXPECT_EQ(p[3], c.alpha);
    }

    AGGBitmap::m_pngProcessor = std::make_shared<QtImageProcessor>();
    const std::string path = folder.file("view.png");
    ASSERT_TRUE(frameBuffer->compress(path, 100, "png"));
    AGGBitmap readBack(300, 200, 4);
    ASSERT_TRUE(readBack.loadFromFile(path, "png"));
    EXPECT_EQ(TileJobs::uniformValue(readBack), BACKGROUND);
}

} // namespace
