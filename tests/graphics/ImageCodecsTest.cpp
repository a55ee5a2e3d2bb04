/*
 * Checks the PNG codecs (Qt and LodePNG), the JPEG codecs (Qt and libjpeg) and the Qt SVG codec
 * through the shared ImageFormatInterface. Pictures come from the imaging fixtures as BGRA bytes,
 * get written to a file or to memory, and are read back by each reader. Other tests cover decoding
 * into a caller's buffer, Qt's scaling rule, telling formats apart by content, and failed writes.
 * A save that fails must leave the old file unchanged, and paths may contain non-ASCII characters.
 * Decoded buffers are released with std::free through a unique_ptr, so an ASSERT that returns
 * early still frees them.
 */
#include "graphics/AGGBitmap.h"
#include "graphics/JpgFileReader.h"
#include "graphics/PngFileReader.h"
#include "graphics/QtImageProcessor.h"
#include "graphics/QtSVGProcessor.h"
#include "tests/graphics/ImagingFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>

using namespace ImagingFixtures;

namespace {

// Codec results are malloc-style buffers; holding them in Pixels frees them even when an ASSERT
// leaves the test early.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Pixels = std::unique_ptr<unsigned char, FreeDeleter>;

// Label and codec, so messages name the writer and reader of each round trip.
struct NamedCodec {
    const char* name;
    std::shared_ptr<ImageFormatInterface> codec;
};

// A lossy round trip keeps each quadrant's colour within a small distance.
void expectQuadrants(const unsigned char* pixels, int w, int h, const char* what)
{
    const std::vector<unsigned char> expected = makeQuadrants(w, h);
    // One probe in the middle of each quadrant, away from the edges where lossy coding blurs
    // colour; for 32 × 16 the probes are (8,4), (24,4), (8,12) and (24,12).
    const int probes[4][2] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (const auto& probe : probes) {
        const Bgra got = pixelAt(pixels, w, probe[0], probe[1]);
        const Bgra want = pixelAt(expected.data(), w, probe[0], probe[1]);
        // Each channel may move by up to 12 after JPEG, but alpha must come back exactly 255.
        EXPECT_NEAR(got.b, want.b, 12) << what;
        EXPECT_NEAR(got.g, want.g, 12) << what;
        EXPECT_NEAR(got.r, want.r, 12) << what;
        EXPECT_EQ(got.a, 255) << what;
    }
}

TEST(ImageCodecs, PngRoundTripsKeepTransparencyExceptThroughLodePngWriter)
{
    TestSupport::TempDir dir;
    const int w = 5, h = 4;
    std::vector<unsigned char> picture = makeBgraPicture(w, h);

    // Writers and readers are crossed, so each file is read by both its own codec and the other
    // one.
    const NamedCodec writers[] = {{"Qt", std::make_shared<QtImageProcessor>()},
                                  {"LodePNG", std::make_shared<PngFileReader>()}};
    const NamedCodec readers[] = {{"Qt", std::make_shared<QtImageProcessor>()},
                                  {"LodePNG", std::make_shared<PngFileReader>()}};
    for (const NamedCodec& writer : writers) {
        const std::string path = dir.file(std::string("round-") + writer.name + ".png");
        ASSERT_TRUE(writer.codec->saveToFile(path.c_str(), picture.data(), w, h, 90, "png")) << writer.name;
        // Encoded in memory, the same bytes as in the file.
        std::vector<unsigned char> encoded { 1, 2, 3 };
        ASSERT_TRUE(writer.codec->saveToMemory(picture.data(), w, h, 90, "png", encoded)) << writer.name;
        // The memory encoding and the file contents must match byte for byte.
        EXPECT_TRUE(std::string(encoded.begin(), encoded.end()) == TestSupport::readFile(path)) << writer.name;
        const bool opaqueWriter = std::string(writer.name) == "LodePNG";
        for (const NamedCodec& reader : readers) {
            int rw = 0, rh = 0;
            Pixels pixels(reader.codec->loadImageFromFile(path.c_str(), rw, rh, nullptr, -1, -1));
            ASSERT_TRUE(pixels) << writer.name << " -> " << reader.name;
            ASSERT_EQ(rw, w);
            ASSERT_EQ(rh, h);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const Bgra got = pixelAt(pixels.get(), w, x, y);
                    const Bgra want = pixelAt(picture.data(), w, x, y);
                    // Colour is what was written; so is alpha, except that the LodePNG
                    // writer makes every pixel opaque.
                    EXPECT_EQ(got.a, opaqueWriter ? 255 : want.a) << writer.name << " -> " << reader.name;
                    // The colour of a fully transparent pixel is not compared unless the writer
                    // made it opaque.
                    if (opaqueWriter || want.a != 0) {
                        EXPECT_EQ(got.b, want.b);
                        EXPECT_EQ(got.g, want.g);
                        EXPECT_EQ(got.r, want.r);
                    }
                }
            }
        }
    }
}

TEST(ImageCodecs, JpegRoundTripsThroughQtAndTheLibjpegLayer)
{
    TestSupport::TempDir dir;
    const int w = 32, h = 16;
    std::vector<unsigned char> picture = makeQuadrants(w, h);
    const NamedCodec codecs[] = {{"Qt", std::make_shared<QtImageProcessor>()},
                                 {"libjpeg", std::make_shared<JpgFileReader>()}};
    for (const NamedCodec& writer : codecs) {
        const std::string path = dir.file(std::string("round-") + writer.name + ".jpg");
        ASSERT_TRUE(writer.codec->saveToFile(path.c_str(), picture.data(), w, h, 95, "jpg")) << writer.name;
        const std::string bytes = TestSupport::readFile(path);
        ASSERT_GE(bytes.size(), 4u);
        // Each JPEG file must begin with the FF D8 start-of-image marker, whichever codec wrote
        // it.
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
        for (const NamedCodec& reader : codecs) {
            const std::string what = std::string(writer.name) + " -> " + reader.name;
            int rw = 0, rh = 0;
            Pixels fromFile(reader.codec->loadImageFromFile(path.c_str(), rw, rh, nullptr, -1, -1));
            ASSERT_TRUE(fromFile) << what;
            ASSERT_EQ(rw, w);
            ASSERT_EQ(rh, h);
            expectQuadrants(fromFile.get(), w, h, what.c_str());

            int mw = 0, mh = 0;
            // A writable copy, since loadImageFromMemory takes a non-const pointer.
            std::string copy = bytes;
            Pixels fromMemory(reader.codec->loadImageFromMemory(reinterpret_cast<unsigned char*>(copy.data()),
                                                                 static_cast<int>(copy.size()), mw, mh, nullptr,
                                                                 -1, -1));
            ASSERT_TRUE(fromMemory) << what;
            ASSERT_EQ(mw, w);
            expectQuadrants(fromMemory.get(), w, h, what.c_str());
        }
    }
}

TEST(ImageCodecs, DecodingIntoAGivenBufferUsesThatBuffer)
{
    const int w = 6, h = 3;
    std::string png = encodeWithQt(makeQuadrants(w, h), w, h, "PNG");
    std::string jpg = encodeWithQt(makeQuadrants(w, h), w, h, "JPG");
    struct Case {
        const char* name;
        std::shared_ptr<ImageFormatInterface> codec;
        std::string* bytes;
    };
    const Case cases[] = {{"Qt png", std::make_shared<QtImageProcessor>(), &png},
                          {"LodePNG", std::make_shared<PngFileReader>(), &png},
                          {"libjpeg", std::make_shared<JpgFileReader>(), &jpg}};
    for (const Case& c : cases) {
        // The buffer has exactly w × h × 4 bytes, filled with 0x11 so any untouched byte stays
        // visible.
        std::vector<unsigned char> buffer(static_cast<size_t>(w) * h * 4, 0x11);
        int rw = 0, rh = 0;
        unsigned char* result =
            c.codec->loadImageFromMemory(reinterpret_cast<unsigned char*>(c.bytes->data()),
                                         static_cast<int>(c.bytes->size()), rw, rh, buffer.data(), -1, -1);
        // The codec must return the caller's pointer rather than allocate; the result is not freed
        // because it is the vector's memory.
        EXPECT_EQ(result, buffer.data()) << c.name;
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        // Byte 3 is the first pixel's alpha; the quadrant picture reads back opaque (see
        // expectQuadrants), so 0x11 there would mean nothing was written.
        EXPECT_NE(buffer[3], 0x11) << c.name;
    }
}

TEST(ImageCodecs, QtCodecScalesOnlyWhenBothRequestedSidesAreGiven)
{
    const int w = 8, h = 4;
    std::string png = encodeWithQt(makeQuadrants(w, h), w, h, "PNG");
    QtImageProcessor codec;
    struct Case {
        int rw, rh, ew, eh;
    };
    // Each row holds the requested width and height and then the expected ones. Zero or -1 on
    // either side keeps 8 × 4, as in 0 × 50 and 16 × 0. Only 16 × 6 rescales, and it does not keep
    // the aspect ratio.
    const Case cases[] = {{0, 50, 8, 4}, {-1, -1, 8, 4}, {16, 0, 8, 4}, {16, 6, 16, 6}, {8, 4, 8, 4}};
    for (const Case& c : cases) {
        int w2 = 0, h2 = 0;
        Pixels pixels(codec.loadImageFromMemory(reinterpret_cast<unsigned char*>(png.data()),
                                                static_cast<int>(png.size()), w2, h2, nullptr, c.rw, c.rh));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(w2, c.ew) << c.rw << "x" << c.rh;
        EXPECT_EQ(h2, c.eh) << c.rw << "x" << c.rh;
    }
}

TEST(ImageCodecs, KindIsToldByContentNotByName)
{
    TestSupport::TempDir dir;
    const int w = 8, h = 8;
    const std::string pngNamedJpg = dir.file("actually-png.jpg");
    const std::string jpgNamedPng = dir.file("actually-jpeg.png");
    ASSERT_TRUE(TestSupport::writeFile(pngNamedJpg, encodeWithQt(makeQuadrants(w, h), w, h, "PNG")));
    ASSERT_TRUE(TestSupport::writeFile(jpgNamedPng, encodeWithQt(makeQuadrants(w, h), w, h, "JPG")));

    // The format code follows the bytes: 0 for the PNG content behind a .jpg name, 1 for the JPEG
    // content behind a .png name.
    EXPECT_EQ(MapGenerator::AGGBitmap::getImageFormatFromFile(pngNamedJpg), 0);
    EXPECT_EQ(MapGenerator::AGGBitmap::getImageFormatFromFile(jpgNamedPng), 1);

    // The application's codecs read both, whatever the name says.
    QtImageProcessor qt;
    for (const std::string& path : {pngNamedJpg, jpgNamedPng}) {
        int rw = 0, rh = 0;
        Pixels pixels(qt.loadImageFromFile(path.c_str(), rw, rh, nullptr, -1, -1));
        ASSERT_TRUE(pixels) << path;
        expectQuadrants(pixels.get(), rw, rh, path.c_str());
    }

    // And the bitmap class routes each to the codec of its kind.
    auto plugins = std::make_unique<PluginScope>(std::make_shared<PngFileReader>(), std::make_shared<JpgFileReader>(),
                                                 nullptr, nullptr);
    for (const std::string& path : {pngNamedJpg, jpgNamedPng}) {
        auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
        properties->src = path;
        auto bitmap = MapGenerator::AGGBitmap::getBitmapFromFile(properties, false, false);
        ASSERT_TRUE(bitmap) << path;
        expectQuadrants(bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(), path.c_str());
    }
}

TEST(ImageCodecs, SvgRendersOnTransparentGroundAtTheRequestedSize)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("half.svg");
    // A 16 × 16 document whose left half is a red rectangle and whose right half is empty.
    ASSERT_TRUE(TestSupport::writeFile(path, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                                             "<rect x='0' y='0' width='8' height='16' fill='#ff0000'/></svg>"));
    QtSVGProcessor svg;
    int w = 0, h = 0;
    ASSERT_TRUE(svg.getImageDimensions(path.c_str(), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);

    struct Case {
        int rw, rh, ew, eh;
    };
    // 64 × 32 stretches the document unevenly; 0 × 10 has a zero side, so the intrinsic 16 × 16 is
    // used.
    for (const Case& c : {Case{64, 32, 64, 32}, Case{0, 10, 16, 16}}) {
        int rw = 0, rh = 0;
        Pixels pixels(svg.loadImageFromFile(path.c_str(), rw, rh, nullptr, c.rw, c.rh));
        ASSERT_TRUE(pixels);
        ASSERT_EQ(rw, c.ew);
        ASSERT_EQ(rh, c.eh);
        // Stretched: the left half is red and opaque, the right half fully transparent.
        const Bgra left = pixelAt(pixels.get(), rw, rw / 4, rh / 2);
        const Bgra right = pixelAt(pixels.get(), rw, 3 * rw / 4, rh / 2);
        EXPECT_EQ(left.r, 255);
        EXPECT_EQ(left.g, 0);
        EXPECT_EQ(left.b, 0);
        EXPECT_EQ(left.a, 255);
        EXPECT_EQ(right.a, 0);
    }

    // SVG is never read from memory nor written.
    std::string bytes = TestSupport::readFile(path);
    // Loading an SVG from memory gives null even for a valid document.
    EXPECT_EQ(svg.loadImageFromMemory(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                      w, h, nullptr, -1, -1),
              nullptr);
    std::vector<unsigned char> pixels(16 * 16 * 4, 0);
    EXPECT_FALSE(svg.saveToFile(dir.file("out.svg").c_str(), pixels.data(), 16, 16, 90, "svg"));

    // A document that does not parse leaves no document held; the next valid one loads.
    const std::string broken = dir.file("broken.svg");
    ASSERT_TRUE(TestSupport::writeFile(broken, "<svg xmlns='http://www.w3.org/2000/svg'><rect"));
    // The same processor object is reused, so this checks that a parse failure leaves nothing
    // behind that spoils the next call.
    EXPECT_FALSE(svg.getImageDimensions(broken.c_str(), w, h));
    EXPECT_EQ(svg.loadImageFromFile(broken.c_str(), w, h, nullptr, -1, -1), nullptr);
    EXPECT_TRUE(svg.getImageDimensions(path.c_str(), w, h));
}

TEST(ImageCodecs, OnlyTheSvgCodecTellsTheSizeBeforeDecoding)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("a.png");
    ASSERT_TRUE(TestSupport::writeFile(path, encodeWithQt(makeQuadrants(4, 4), 4, 4, "PNG")));
    QtImageProcessor qt;
    PngFileReader png;
    JpgFileReader jpg;
    for (ImageFormatInterface* codec : std::initializer_list<ImageFormatInterface*>{&qt, &png, &jpg}) {
        // Outputs start at -7 so the test sees whether a codec that reports failure still writes
        // them.
        int w = -7, h = -7;
        EXPECT_FALSE(codec->getImageDimensions(path.c_str(), w, h));
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
    }
}

TEST(ImageCodecs, AFailedWriteIsAFailure)
{
    TestSupport::TempDir dir;
    const int w = 64, h = 64;
    std::vector<unsigned char> picture = makeQuadrants(w, h);
    // /dev/full takes the open and refuses every write, as a full disk does; a path below a
    // regular file cannot be created at all.
    std::ofstream(dir.file("plain")).put('x');
    const std::string unreachable = dir.file("plain") + "/out";
    const NamedCodec writers[] = {{"Qt", std::make_shared<QtImageProcessor>()},
                                  {"LodePNG", std::make_shared<PngFileReader>()},
                                  {"libjpeg", std::make_shared<JpgFileReader>()}};
    for (const NamedCodec& writer : writers) {
        // Each writer gets a format it can encode: libjpeg only JPEG, the others PNG.
        const char* format = std::string(writer.name) == "libjpeg" ? "jpg" : "png";
        EXPECT_FALSE(writer.codec->saveToFile("/dev/full", picture.data(), w, h, 90, format)) << writer.name;
        EXPECT_FALSE(writer.codec->saveToFile(unreachable.c_str(), picture.data(), w, h, 90, format)) << writer.name;
    }
}

// An image saved over a file replaces it only when written whole: a write that fails past
// the file size limit (as on a full disk) leaves the old file byte for byte and nothing
// beside it; an ordinary save replaces it, keeping its permissions.
TEST(ImageCodecs, AFailedSaveKeepsTheOldFile)
{
    // Noise, which no encoder packs into the few kilobytes the limit allows.
    const int w = 96, h = 96;
    // 96 × 96 × 4 = 36864 raw bytes, more than four times the 8 KiB limit below.
    std::vector<unsigned char> picture(size_t(w) * h * 4);
    uint32_t state = 12345;
    for (size_t i = 0; i < picture.size(); ++i) {
        // A linear congruential step; its top byte gives each colour byte, and every fourth byte
        // (alpha) is 255 so the picture is opaque.
        state = state * 1103515245u + 12345u;
        picture[i] = (i % 4 == 3) ? 255 : static_cast<unsigned char>(state >> 24);
    }
    // 64 KiB of 'o', far beyond the limit, so a partial overwrite would show up as a changed file.
    const std::string old(64 << 10, 'o');
    const struct {
        const char* name;
        std::shared_ptr<ImageFormatInterface> codec;
        const char* file;
    } writers[] = { { "Qt png", std::make_shared<QtImageProcessor>(), "qt.png" },
        { "Qt jpg", std::make_shared<QtImageProcessor>(), "qt.jpg" },
        { "LodePNG", std::make_shared<PngFileReader>(), "lodepng.png" },
        { "libjpeg", std::make_shared<JpgFileReader>(), "libjpeg.jpg" } };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        // A separate directory for each writer so the entry count below sees only that writer's
        // leftovers.
        TestSupport::TempDir folder;
        const std::string path = folder.file(writer.file);
        const char* format = std::string(writer.file).find(".png") != std::string::npos ? "png" : "jpg";
        ASSERT_TRUE(TestSupport::writeFile(path, old));
        // Distinctive permissions that the successful save must keep.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        {
            // The limit lasts only for this block; the successful save below runs after it has
            // ended.
            TestSupport::FileSizeLimit limit(8 << 10);
            ASSERT_TRUE(limit.active());
            // Quality 100 keeps even the JPEG of noise well above 8 KiB, so the write must hit the
            // limit.
            EXPECT_FALSE(writer.codec->saveToFile(path.c_str(), picture.data(), w, h, 100, format));
        }
        const auto entries = [&folder]() {
            return std::distance(
                std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator());
        };
        EXPECT_TRUE(TestSupport::readFile(path) == old) << "the old file is not as it was";
        // Exactly one entry: the original file, with no temporary file left behind.
        EXPECT_EQ(entries(), 1) << "something left beside it";

        ASSERT_TRUE(writer.codec->saveToFile(path.c_str(), picture.data(), w, h, 100, format));
        EXPECT_EQ(entries(), 1);
        struct stat saved;
        ASSERT_EQ(::stat(path.c_str(), &saved), 0);
        // Only the permission bits are compared; the file-type bits are masked off.
        EXPECT_EQ(saved.st_mode & 07777, 0640u);
        // A size above the former limit shows the new picture was written in full.
        EXPECT_GT(saved.st_size, 8 << 10);
        int rw = 0, rh = 0;
        Pixels pixels(writer.codec->loadImageFromFile(path.c_str(), rw, rh, nullptr, -1, -1));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
    }
}

TEST(ImageCodecs, NonAsciiPathsWork)
{
    TestSupport::TempDir dir;
    const std::string folder = dir.file("Zürich-Ørsted-地図");
    // u8path reads the string as UTF-8, so the directory gets the same name the codecs later
    // receive as bytes.
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    const int w = 8, h = 8;
    std::vector<unsigned char> picture = makeQuadrants(w, h);
    struct Case {
        const char* name;
        std::shared_ptr<ImageFormatInterface> codec;
        const char* file;
    };
    const Case cases[] = {{"Qt png", std::make_shared<QtImageProcessor>(), "Straße.png"},
                          {"Qt jpg", std::make_shared<QtImageProcessor>(), "Straße.jpg"},
                          {"LodePNG", std::make_shared<PngFileReader>(), "Gärten.png"},
                          {"libjpeg", std::make_shared<JpgFileReader>(), "Gärten.jpg"}};
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.file;
        // The format comes from the extension in the case table.
        const char* format = std::string(c.file).find(".png") != std::string::npos ? "png" : "jpg";
        ASSERT_TRUE(c.codec->saveToFile(path.c_str(), picture.data(), w, h, 95, format)) << c.name;
        int rw = 0, rh = 0;
        Pixels pixels(c.codec->loadImageFromFile(path.c_str(), rw, rh, nullptr, -1, -1));
        ASSERT_TRUE(pixels) << c.name;
        expectQuadrants(pixels.get(), rw, rh, c.name);
    }
    // The bitmap class detects and decodes by the same UTF-8 path.
    auto plugins = PluginScope::qtSet();
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    properties->src = folder + "/Gärten.jpg";
    auto bitmap = MapGenerator::AGGBitmap::getBitmapFromFile(properties, false, false);
    ASSERT_TRUE(bitmap);
    expectQuadrants(bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(), "bitmap");
    // A missing file with a non-ASCII name must still give no bitmap.
    properties->src = folder + "/Fehlt-ä.png";
    EXPECT_FALSE(MapGenerator::AGGBitmap::getBitmapFromFile(properties, false, false));
}

} // namespace
