// SvgFileReader as an image codec: sizes, requested sizes, the caller's buffer, the
// remembered document, and what it refuses.

#include "graphics/AGGBitmap.h"
#include "graphics/svg/AGGSVGRenderer.h"
#include "tests/graphics/SvgFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace SvgFixtures;

namespace {

// The opening tag carries a 24 by 16 view box and replaces the 20 by 20 default of document(), so
// every size in this file derives from 24 and 16.
const std::string kSvgTag = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 16'>";
// A 24 × 16 document: red on its left half, blue on its right half.
const std::string kHalves = document(
    "<rect width='12' height='16' fill='red'/><rect x='12' width='12' height='16' fill='blue'/>", kSvgTag);

TEST(SvgFileReader, SizesFollowTheDocumentOrTheRequest)
{
    TestSupport::TempDir dir;
    const std::string path = writeDocument(dir, "halves.svg", kHalves);
    SvgFileReader reader;

    int w = 0, h = 0;
    // The size reported before any rendering is the view box's own.
    ASSERT_TRUE(reader.getImageDimensions(path.c_str(), w, h));
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);

    struct SizeCase {
        int requestedWidth, requestedHeight, width, height;
    };
    // A request with either side below 1 falls back to the document's size, so 0 by 50 still gives
    // 24 by 16. Any other request is used as given, even 12 by 40, whose aspect differs from the
    // document's.
    for (const SizeCase& c : { SizeCase { -1, -1, 24, 16 }, SizeCase { 0, 50, 24, 16 },
             SizeCase { 64, 32, 64, 32 }, SizeCase { 12, 40, 12, 40 } }) {
        const Rendering image = render(reader, path, c.requestedWidth, c.requestedHeight);
        ASSERT_TRUE(image.ok);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // Stretched without keeping the aspect: the halves stay halves.
        EXPECT_EQ(image.at(c.width / 4, c.height / 2).r, 255);
        // Quarter and three-quarter width land in the red and blue halves at any size. For 64 by
        // 32 the probes are (16, 16) and (48, 16).
        EXPECT_EQ(image.at(3 * c.width / 4, c.height / 2).b, 255);
        EXPECT_EQ(image.at(3 * c.width / 4, c.height / 2).a, 255);
    }
}

TEST(SvgFileReader, RendersIntoTheCallersBufferOnAClearedBackground)
{
    TestSupport::TempDir dir;
    const std::string path
        = writeDocument(dir, "corner.svg", document("<rect width='10' height='10' fill='lime'/>", kSvgTag));
    // Every byte starts at 0x7f, so a pixel the reader did not clear would read 127 rather than 0.
    std::vector<unsigned char> buffer(48 * 32 * 4, 0x7f);
    SvgFileReader reader;
    int w = 0, h = 0;
    // Given a buffer, the call returns that same pointer and reports the requested 48 by 32.
    EXPECT_EQ(reader.loadImageFromFile(path.c_str(), w, h, buffer.data(), 48, 32), buffer.data());
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
    // Offsets are (y * 48 + x) * 4 plus the channel, and byte 1 is green in the blue, green, red,
    // alpha layout. The scale is 2 on both axes, so the 10 unit rectangle covers pixels 0 to 19
    // and (2, 2) lies inside it.
    EXPECT_EQ(buffer[(2 * 48 + 2) * 4 + 1], 255); // green, inside the rectangle
    EXPECT_EQ(buffer[(30 * 48 + 46) * 4 + 3], 0); // transparent outside it
    // Byte 0 is blue, so zero here and in alpha shows that the 0x7f fill was overwritten.
    EXPECT_EQ(buffer[(30 * 48 + 46) * 4 + 0], 0);
}

TEST(SvgFileReader, ReopensOnlyForAnotherPathAndForgetsAFailedOne)
{
    TestSupport::TempDir dir;
    const std::string a = writeDocument(dir, "a.svg", kHalves);
    const std::string b
        = writeDocument(dir, "b.svg", document("<rect width='5' height='5'/>", "<svg viewBox='0 0 8 8'>"));
    SvgFileReader reader;
    int w = 0, h = 0;
    ASSERT_TRUE(reader.getImageDimensions(a.c_str(), w, h));

    // The same path again is not read again, even though the file changed.
    writeDocument(dir, "a.svg", document("<rect width='5' height='5'/>", "<svg viewBox='0 0 30 30'>"));
    ASSERT_TRUE(reader.getImageDimensions(a.c_str(), w, h));
    EXPECT_EQ(w, 24);
    // Rendering also uses the remembered document, which is still 24 wide.
    const Rendering held = render(reader, a, -1, -1);
    ASSERT_TRUE(held.ok);
    EXPECT_EQ(held.width, 24);

    // Another path is; coming back to the first reads its new content.
    ASSERT_TRUE(reader.getImageDimensions(b.c_str(), w, h));
    EXPECT_EQ(w, 8);
    // Opening b in between replaced the remembered path, so coming back to a reads its new 30 by
    // 30 view box.
    ASSERT_TRUE(reader.getImageDimensions(a.c_str(), w, h));
    EXPECT_EQ(w, 30);

    // A failed open is forgotten: once the file is mended, the same path reads.
    ASSERT_TRUE(reader.getImageDimensions(b.c_str(), w, h));
    // A document cut off inside an element cannot be parsed, so both the size query and rendering
    // fail.
    writeDocument(dir, "a.svg", "<svg viewBox='0 0 4 4'><rect");
    EXPECT_FALSE(reader.getImageDimensions(a.c_str(), w, h));
    EXPECT_FALSE(render(reader, a, -1, -1).ok);
    writeDocument(dir, "a.svg", document("<rect width='1' height='1'/>", "<svg viewBox='0 0 4 4'>"));
    // The same path opens once the file is mended, so the failure did not leave it as the
    // remembered path.
    ASSERT_TRUE(reader.getImageDimensions(a.c_str(), w, h));
    EXPECT_EQ(w, 4);
}

TEST(SvgFileReader, RefusesMemoryWritingAndImpossibleSizes)
{
    TestSupport::TempDir dir;
    const std::string path = writeDocument(dir, "halves.svg", kHalves);
    SvgFileReader reader;
    std::string bytes = kHalves;
    // Set to -3 so the final check shows that the refused memory load wrote neither output.
    int w = -3, h = -3;
    // Loading from memory is refused even for the same valid bytes that open from a file.
    EXPECT_EQ(reader.loadImageFromMemory(
                  reinterpret_cast<unsigned char*>(&bytes[0]), int(bytes.size()), w, h, nullptr, -1, -1),
        nullptr);
    std::vector<unsigned char> pixels(4 * 4 * 4, 0);
    EXPECT_FALSE(reader.saveToFile(dir.file("out.svg").c_str(), pixels.data(), 4, 4, 90, "svg"));
    EXPECT_FALSE(TestSupport::readFile(dir.file("out.svg")).size());

    // A request of 100000 by 100000 yields no image, although the file itself is fine.
    EXPECT_FALSE(render(reader, path, 100000, 100000).ok);
    EXPECT_FALSE(render(reader, dir.file("missing.svg"), -1, -1).ok);
    EXPECT_EQ(w, -3);
    // A document smaller than a pixel has no image at its own size.
    const std::string tiny = writeDocument(
        dir, "tiny.svg", document("<rect width='1' height='1'/>", "<svg viewBox='0 0 0.5 0.5'>"));
    // A 0.5 by 0.5 view box still opens and reports width 0, which rendering at its own size then
    // refuses. An explicit 8 by 8 works.
    EXPECT_TRUE(reader.getImageDimensions(tiny.c_str(), w, h));
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(render(reader, tiny, -1, -1).ok);
    EXPECT_TRUE(render(reader, tiny, 8, 8).ok);
    // One too large for an image at its own size still tells its size and renders smaller.
    const std::string huge = writeDocument(
        dir, "huge.svg", document("<rect width='1' height='1'/>", "<svg viewBox='0 0 100000 50000'>"));
    ASSERT_TRUE(reader.getImageDimensions(huge.c_str(), w, h));
    EXPECT_EQ(w, 100000);
    EXPECT_EQ(h, 50000);
    // Rendering at the document's 100000 by 50000 fails, while 20 by 10 succeeds.
    EXPECT_FALSE(render(reader, huge, -1, -1).ok);
    EXPECT_TRUE(render(reader, huge, 20, 10).ok);
}

TEST(SvgFileReader, AFailedRenderingIsNoImage)
{
    TestSupport::TempDir dir;
    // The second rectangle, 900000000 units wide in the default 20 by 20 view box, parses but
    // makes the rendering fail.
    const std::string path = writeDocument(dir, "far.svg",
        document("<rect width='20' height='20' fill='red'/><rect width='900000000' height='9'/>"));
    SvgFileReader reader;
    int w = 0, h = 0;
    ASSERT_TRUE(reader.getImageDimensions(path.c_str(), w, h));
    EXPECT_FALSE(render(reader, path, 20, 20).ok);
    std::vector<unsigned char> buffer(20 * 20 * 4);
    // With the caller's buffer, the failure shows as null rather than the buffer.
    EXPECT_EQ(reader.loadImageFromFile(path.c_str(), w, h, buffer.data(), 20, 20), nullptr);
}

TEST(SvgFileReader, ServesAsTheBitmapClassSvgCodec)
{
    TestSupport::TempDir dir;
    const std::string path = writeDocument(dir, "halves.svg", kHalves);
    // The codec is a shared static, so the previous one is kept and restored before any assertion
    // can end the test.
    const std::shared_ptr<ImageFormatInterface> previous = MapGenerator::AGGBitmap::m_svgProcessor;
    MapGenerator::AGGBitmap::m_svgProcessor = std::make_shared<SvgFileReader>();
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    properties->src = path;
    properties->width = 24;
    properties->height = 16;
    const std::shared_ptr<MapGenerator::AGGBitmap> bitmap
        = MapGenerator::AGGBitmap::getBitmapFromSVGFile(properties, false);
    MapGenerator::AGGBitmap::m_svgProcessor = previous;
    ASSERT_TRUE(bitmap);
    ASSERT_GT(bitmap->getWidth(), 0);
    // The middle row at quarter width lies in the red left half. In the blue, green, red, alpha
    // layout byte 2 is red and byte 3 is alpha.
    const unsigned char* p = bitmap->getPixels()
        + (static_cast<size_t>(bitmap->getHeight() / 2) * bitmap->getWidth() + bitmap->getWidth() / 4) * 4;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
}

} // namespace
