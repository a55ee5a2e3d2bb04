// Malformed and hostile images through every codec and through the bitmap class: each
// yields null (or false), never a crash, a read out of bounds or a huge allocation. Run
// under AddressSanitizer.

#include "graphics/AGGBitmap.h"
#include "graphics/JpgFileReader.h"
#include "graphics/PngFileReader.h"
#include "graphics/QtImageProcessor.h"
#include "graphics/QtSVGProcessor.h"
#include "tests/graphics/ImagingFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstdlib>
#include <memory>

using namespace ImagingFixtures;
using MapGenerator::AGGBitmap;

namespace {

// Pairs a codec with a label that failing expectations print, so a report says which decoder
// misbehaved.
struct NamedCodec {
    const char* name;
    std::shared_ptr<ImageFormatInterface> codec;
};

// The three raster codecs go through the same cases; a fresh list each call gives every test its
// own codec objects.
std::vector<NamedCodec> rasterCodecs()
{
    return {{"Qt", std::make_shared<QtImageProcessor>()},
            {"LodePNG", std::make_shared<PngFileReader>()},
            {"libjpeg", std::make_shared<JpgFileReader>()}};
}

// Decodes from memory and from a file; true when the codec delivered pixels. A result
// must have a sane size.
bool decodes(ImageFormatInterface& codec, const std::string& bytes, const std::string& path, int& w, int& h)
{
    // The memory decoder takes a non-const pointer while bytes is const, so it gets a writable
    // copy and the bytes written to the file below stay as given.
    std::string copy = bytes;
    w = h = 0;
    unsigned char* fromMemory = codec.loadImageFromMemory(reinterpret_cast<unsigned char*>(copy.data()),
                                                          static_cast<int>(copy.size()), w, h, nullptr, -1, -1);
    // The memory result's size is kept here because w and h are reset before the file decode
    // overwrites them.
    const int mw = w, mh = h;
    std::free(fromMemory);
    EXPECT_TRUE(TestSupport::writeFile(path, bytes));
    w = h = 0;
    unsigned char* fromFile = codec.loadImageFromFile(path.c_str(), w, h, nullptr, -1, -1);
    std::free(fromFile);
    // The memory and file paths must agree on success or failure, and on success they must agree
    // on size too.
    EXPECT_EQ(fromMemory != nullptr, fromFile != nullptr);
    if (fromMemory) {
        EXPECT_TRUE(mw == w && mh == h);
    }
    return fromFile != nullptr;
}

// Builds a valid one-pixel PNG and then rewrites only its declared size, so the stream carries
// image data for one pixel while its header claims width × height.
std::string pngClaiming(unsigned width, unsigned height)
{
    std::vector<unsigned char> png;
    const unsigned char pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(lodepng::encode(png, pixel, 1, 1, LCT_RGBA, 8), 0u);
    // IHDR is the first chunk: length, type, then width and height big-endian.
    unsigned char* ihdr = png.data() + 8;
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first: for 100000 (0x000186A0) the loop writes 00, 01, 86, A0.
        ihdr[8 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        ihdr[12 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    // With the CRC recomputed, a decoder that checks it gets past the checksum and meets the size
    // fields.
    lodepng_chunk_generate_crc(ihdr);
    return std::string(png.begin(), png.end());
}

// Same trick for JPEG: a real 16 × 16 picture whose frame header is patched to claim another size.
std::string jpegClaiming(unsigned width, unsigned height)
{
    std::string jpg = encodeWithQt(makeQuadrants(16, 16), 16, 16, "JPG");
    // The baseline frame header: FF C0, length, precision, height, width.
    const size_t sof = jpg.find("\xFF\xC0");
    // Without a baseline frame header the offsets below would point at the wrong bytes, so its
    // absence is reported.
    EXPECT_NE(sof, std::string::npos);
    // Sizes are 16-bit big-endian fields, so every case here stays at or below 65535.
    jpg[sof + 5] = static_cast<char>(height >> 8);
    jpg[sof + 6] = static_cast<char>(height & 0xFF);
    jpg[sof + 7] = static_cast<char>(width >> 8);
    jpg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpg;
}

// A 1 × 1 GIF.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                              0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                              0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

TEST(BadImages, HugeDimensionsAreRefusedBeforeAllocating)
{
    TestSupport::TempDir dir;
    // The cases include one huge side with a small area (20000 × 10) as well as huge areas, and
    // two JPEG sizes near the 16-bit limit.
    const std::string cases[] = {pngClaiming(100000, 100000), pngClaiming(20000, 10), pngClaiming(10000, 10000),
                                 jpegClaiming(60000, 60000), jpegClaiming(65000, 8)};
    for (const NamedCodec& c : rasterCodecs()) {
        for (const std::string& bytes : cases) {
            int w = 0, h = 0;
            EXPECT_FALSE(decodes(*c.codec, bytes, dir.file("huge"), w, h)) << c.name;
        }
    }
    // Through the bitmap class with the application's codecs.
    auto plugins = PluginScope::qtSet();
    for (const std::string& bytes : cases) {
        std::string copy = bytes;
        // The type hint is "png" even for the JPEG cases.
        EXPECT_FALSE(AGGBitmap::getBitmapFromCompressedData(reinterpret_cast<unsigned char*>(copy.data()),
                                                            static_cast<int>(copy.size()), "png", nullptr));
    }
}

TEST(BadImages, TruncatedAndFlippedPngsNeverCrash)
{
    TestSupport::TempDir dir;
    const std::string png = encodeWithQt(makeBgraPicture(9, 7), 9, 7, "PNG");
    for (const NamedCodec& c : rasterCodecs()) {
        int decoded = 0;
        // Lengths step by 3 and stay below the full size, so every cut is a real truncation, from
        // the empty string upward.
        for (size_t length = 0; length < png.size(); length += 3) {
            int w = 0, h = 0;
            if (decodes(*c.codec, png.substr(0, length), dir.file("cut.png"), w, h)) {
                ++decoded;
                EXPECT_EQ(w, 9);
                EXPECT_EQ(h, 7);
            }
        }
        // Without its end the stream is not a whole PNG for LodePNG.
        if (std::string(c.name) == "LodePNG") {
            EXPECT_EQ(decoded, 0);
        }
        // Starting at 8 leaves the signature intact so the codec treats the stream as PNG; XOR
        // with a nonzero mask changes every chosen byte.
        for (size_t at = 8; at < png.size(); at += 5) {
            std::string flipped = png;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
            int w = 0, h = 0;
            if (decodes(*c.codec, flipped, dir.file("flip.png"), w, h)) {
                // A codec may tolerate a flip, but what it delivers must still have the encoded
                // size.
                EXPECT_TRUE(w == 9 && h == 7) << c.name << " flip at " << at;
            }
        }
    }
}

TEST(BadImages, CorruptJpegBodiesNeverCrash)
{
    TestSupport::TempDir dir;
    const std::string jpg = encodeWithQt(makeQuadrants(32, 32), 32, 32, "JPG");
    // The start-of-scan marker separates the headers from the compressed data.
    const size_t body = jpg.find("\xFF\xDA");
    ASSERT_NE(body, std::string::npos);
    std::vector<std::string> variants;
    // Flips start 12 bytes past the start-of-scan marker and then hit every seventh byte;
    // truncations below start at 2 bytes and cut every 11 bytes.
    for (size_t at = body + 12; at < jpg.size(); at += 7) {
        std::string flipped = jpg;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
        variants.push_back(flipped);
    }
    for (size_t length = 2; length < jpg.size(); length += 11)
        variants.push_back(jpg.substr(0, length));
    for (const NamedCodec& c : rasterCodecs()) {
        for (const std::string& bytes : variants) {
            int w = 0, h = 0;
            if (decodes(*c.codec, bytes, dir.file("bad.jpg"), w, h)) {
                EXPECT_TRUE(w == 32 && h == 32) << c.name;
            }
        }
    }
    // A header alone carries no picture for the libjpeg layer.
    int w = 0, h = 0;
    JpgFileReader kit;
    // Cut just before the start-of-scan marker, the stream has headers but no scan.
    EXPECT_FALSE(decodes(kit, jpg.substr(0, body), dir.file("head.jpg"), w, h));
}

TEST(BadImages, TinyMissingAndForeignFilesGiveNull)
{
    TestSupport::TempDir dir;
    const std::string threeBytes = dir.file("three.png");
    const std::string gif = dir.file("picture.gif");
    const std::string missing = dir.file("missing.png");
    // The first three bytes of the PNG signature.
    ASSERT_TRUE(TestSupport::writeFile(threeBytes, "\x89PN"));
    ASSERT_TRUE(TestSupport::writeFile(gif, std::string(reinterpret_cast<const char*>(kGif), sizeof kGif)));

    // A truncated file and a missing one get the same format code, and it differs from the code
    // for the GIF.
    EXPECT_EQ(AGGBitmap::getImageFormatFromFile(threeBytes), 2);
    EXPECT_EQ(AGGBitmap::getImageFormatFromFile(missing), 2);
    EXPECT_EQ(AGGBitmap::getImageFormatFromFile(gif), 1);

    for (const NamedCodec& c : rasterCodecs()) {
        int w = 0, h = 0;
        EXPECT_EQ(c.codec->loadImageFromFile(missing.c_str(), w, h, nullptr, -1, -1), nullptr) << c.name;
        EXPECT_EQ(c.codec->loadImageFromFile(threeBytes.c_str(), w, h, nullptr, -1, -1), nullptr) << c.name;
        // A null buffer with length zero must give null rather than be dereferenced.
        EXPECT_EQ(c.codec->loadImageFromMemory(nullptr, 0, w, h, nullptr, -1, -1), nullptr) << c.name;
    }

    // The kit codecs know nothing of GIF; Qt's reader picks its GIF reader by content.
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    properties->src = gif;
    {
        PluginScope kits(std::make_shared<PngFileReader>(), std::make_shared<JpgFileReader>(), nullptr,
                         std::make_shared<SimpleImageScaler>(1));
        EXPECT_FALSE(AGGBitmap::getBitmapFromFile(properties, false, false));
    }
    auto plugins = PluginScope::qtSet();
    auto fromQt = AGGBitmap::getBitmapFromFile(properties, false, false);
    ASSERT_TRUE(fromQt);
    EXPECT_EQ(fromQt->getWidth(), 1);

    for (const std::string& path : {threeBytes, missing}) {
        properties->src = path;
        EXPECT_FALSE(AGGBitmap::getBitmapFromFile(properties, false, false)) << path;
        AGGBitmap target(4, 4, 4);
        // A load into an existing bitmap fails the same way as creating a new one.
        EXPECT_FALSE(target.loadFromFile(path, "png")) << path;
    }
    unsigned char four[4] = {0x89, 'P', 'N', 'G'};
    // The full signature with nothing after it is still refused.
    EXPECT_FALSE(AGGBitmap::getBitmapFromCompressedData(four, 4, "png", nullptr));
}

TEST(BadImages, OversizedOrEmptySvgDocumentsGiveNull)
{
    TestSupport::TempDir dir;
    auto plugins = PluginScope::qtSet();
    const std::string huge = dir.file("huge.svg");
    const std::string empty = dir.file("empty.svg");
    ASSERT_TRUE(TestSupport::writeFile(huge, "<svg xmlns='http://www.w3.org/2000/svg' width='100000' "
                                             "height='100000'><rect width='10' height='10'/></svg>"));
    ASSERT_TRUE(TestSupport::writeFile(empty, "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>"));
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    // A 100000 × 100000 document, a 0 × 0 document and a missing file must each give no bitmap.
    for (const std::string& path : {huge, empty, dir.file("missing.svg")}) {
        properties->src = path;
        EXPECT_FALSE(AGGBitmap::getBitmapFromSVGFile(properties, false)) << path;
    }
    QtSVGProcessor svg;
    int w = 0, h = 0;
    EXPECT_EQ(svg.loadImageFromFile(huge.c_str(), w, h, nullptr, -1, -1), nullptr);
}

} // namespace
