// The render-theme checks: the sample theme against the dummy drawing classes, the caption
// builder, the matchers, and one tile of a real map rendered into "test2.bmp".

#include "core/MapSettings.h"
#include "devchecks/DevChecksRunner.h"
#include "devchecks/DummyDrawing.h"
#include "devchecks/MapRenderThemeTesting.h"
#include "rendertheme/RenderThemeHandler.h"
#include "tests/devchecks/CheckFailure.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using namespace MapRenderTheme;

namespace {

// The source name that every check failure in this file is expected to report.
const char* const SOURCE = "tests/maprenderthemetesting";

std::string themeFolder()
{
    // The trailing slash matters, because the paths below append "osmarender.xml" directly.
    return TestSupport::testDataPath("rendertheme-osmarender/");
}

MapRenderThemeTestingPaths paths(const std::string& mapFile, const std::string& outputFolder)
{
    // Starts from the paths DevChecks derives from settings pointing at the test data, then
    // replaces only the map file and the output folder.
    DevChecks::Settings settings;
    settings.testDataFolder = TestSupport::testDataDir();
    MapRenderThemeTestingPaths p = DevChecks::renderThemePaths(settings);
    p.mapFile = mapFile;
    p.outputFolder = outputFolder;
    return p;
}

std::string liechtenstein()
{
    return TestSupport::testDataPath("real/liechtenstein.map");
}

// Counts what a theme asks of the dummy adapter.
class CountingAdapter : public DummyGraphicAdapter {
public:
    // Calls the dummy's own decodeStream and keeps each bitmap beside the src it was asked for,
    // index for index, so the test can pair them later.
    std::shared_ptr<Bitmap> decodeStream(
        const std::shared_ptr<BitmapProperties>& properties, bool scale) override
    {
        bitmaps.push_back(DummyGraphicAdapter::decodeStream(properties, scale));
        sources.push_back(properties->src);
        // Returns the pointer it kept, so the theme and the test share each bitmap.
        return bitmaps.back();
    }
    std::shared_ptr<Paint> getPaint() override
    {
        // Every paint the theme asks for is kept, in the order of the requests.
        paints.push_back(DummyGraphicAdapter::getPaint());
        return paints.back();
    }

    std::vector<std::shared_ptr<Bitmap>> bitmaps;
    std::vector<std::string> sources;
    std::vector<std::shared_ptr<Paint>> paints;
};

// The share of the picture's pixels that differ from a colour.
double shareOtherThan(const QImage& image, QRgb colour)
{
    // Counts the pixels whose whole QRgb value, alpha included, differs from the colour.
    size_t other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            other += image.pixel(x, y) != colour ? 1 : 0;
    // The share runs from 0 to 1; for a 256 x 256 tile, 0.3 means 19661 of the 65536 pixels.
    return double(other) / double(image.width() * image.height());
}

} // namespace

TEST(RenderThemeChecksTest, ThemeCaptionAndMatcherChecksPass)
{
    TESSALINE_REQUIRE_TESTDATA();
    MapRenderThemeTesting testing(paths(liechtenstein(), std::string()));
    testing.testExternalRenderTheme();
    testing.testValidRenderTheme();
    testing.testCaptionBuilder();
    testing.testValueMatcher();
    testing.testKeyMatcher();
}

TEST(RenderThemeChecksTest, DummyAdapterGivesOnePaintPerRequestAndOneEmptyBitmapPerImage)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string themeText = TestSupport::readFile(themeFolder() + "osmarender.xml");
    const std::regex source(" src=\"");
    // Counts the occurrences of ` src="` in the theme text, and each one is taken as an image the
    // theme loads; the adapter's bitmap count must match this number.
    const auto images = static_cast<size_t>(std::distance(
        std::sregex_iterator(themeText.begin(), themeText.end(), source), std::sregex_iterator()));
    // Without any image in the theme, the bitmap loop below would check nothing.
    ASSERT_GT(images, 0u);

    auto adapter = std::make_shared<CountingAdapter>();
    XmlRenderTheme identity(themeFolder() + "osmarender.xml", themeFolder());
    // The theme is parsed through the counting adapter, so every bitmap and paint it creates is
    // recorded.
    auto theme = RenderThemeHandler::getRenderTheme(adapter, identity);
    ASSERT_TRUE(theme);

    EXPECT_EQ(adapter->bitmaps.size(), images);
    for (size_t i = 0; i < adapter->bitmaps.size(); ++i) {
        Bitmap& bitmap = *adapter->bitmaps[i];
        EXPECT_EQ(bitmap.getWidth(), 0);
        EXPECT_EQ(bitmap.getHeight(), 0);
        EXPECT_EQ(bitmap.getPixels(), nullptr);
        // Each bitmap reports 4 bytes per pixel even though it holds no pixels at all.
        EXPECT_EQ(bitmap.getBytesPerPixel(), 4);
        // The sources stay references into the embedded resources; nothing was decoded.
        EXPECT_EQ(adapter->sources[i].rfind(":/", 0), 0u) << adapter->sources[i];
    }
    // Every paint the theme configured is a distinct dummy that kept nothing but zeros.
    EXPECT_GT(adapter->paints.size(), adapter->bitmaps.size());
    // Raw pointers go into the set, so its size equals the paint count only if no paint was handed
    // out twice.
    std::set<Paint*> distinct;
    for (const auto& paint : adapter->paints) {
        distinct.insert(paint.get());
        // dynamic_cast gives null for any paint that is not a DummyPaint.
        EXPECT_NE(dynamic_cast<DummyPaint*>(paint.get()), nullptr);
        EXPECT_EQ(paint->getColor(), 0);
        EXPECT_EQ(paint->getStrokeWidth(), 0);
        EXPECT_EQ(paint->getTextWidth("Vaduz"), 0);
    }
    EXPECT_EQ(distinct.size(), adapter->paints.size());
}

TEST(RenderThemeChecksTest, DummyPaintKeepsItsShaderAndDummyBitmapItsProperties)
{
    DummyPaint paint;
    EXPECT_FALSE(paint.getBitmapShader());
    auto bitmap = std::make_shared<DummyBitmap>();
    paint.setBitmapShader(bitmap);
    // destroy() leaves the shader in place; the use count of 2 is the test's own pointer plus the
    // one the paint holds.
    paint.destroy();
    EXPECT_EQ(paint.getBitmapShader(), bitmap);
    EXPECT_EQ(bitmap.use_count(), 2);

    // A fresh DummyBitmap has an empty src and a scale of 1.
    EXPECT_TRUE(bitmap->getBitmapProperties().src.empty());
    EXPECT_EQ(bitmap->getBitmapProperties().scale, 1.0f);
    BitmapProperties properties;
    properties.src = ":/symbols/bench.png";
    properties.width = 12;
    // The properties are stored as given and read back field by field.
    bitmap->setBitmapProperties(properties);
    EXPECT_EQ(bitmap->getBitmapProperties().src, properties.src);
    EXPECT_EQ(bitmap->getBitmapProperties().width, 12);
}

TEST(RenderThemeChecksTest, TileOfLiechtensteinIsRenderedIntoTest2)
{
    TESSALINE_REQUIRE_TESTDATA();
    // The scale factor is process-wide state, so it is set to 1 here before any tile is drawn.
    MapCore::MapSettings::setScaleFactor(1.0f);
    RenderEnvironment::installPlugins(TestSupport::resourceDir());
    RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC);

    // A map that cannot be read leaves the theme's background with the debug marks; the
    // real map covers much of the tile with its streets, buildings and meadows.
    TestSupport::TempDir scratch;
    // absent.map does not exist, so this picture shows what an unreadable map leaves; it is
    // written to the scratch folder.
    MapRenderThemeTesting(paths(scratch.file("absent.map"), scratch.path())).testTileRendere();
    QImage empty(QString::fromStdString(scratch.file("test2.bmp")));
    ASSERT_EQ(empty.size(), QSize(256, 256));
    // One pixel of that picture is taken as the background colour, and both pictures are measured
    // against it.
    const QRgb background = empty.pixel(128, 200);

    const std::string output = TESSALINE_DEVCHECKS_OUTPUT_DIR;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(output)));
    // The old picture is removed so that a leftover from an earlier run cannot pass for a fresh
    // one.
    std::filesystem::remove(output + "/test2.bmp");
    MapRenderThemeTesting(paths(liechtenstein(), output)).testTileRendere();
    QImage rendered(QString::fromStdString(output + "/test2.bmp"));
    ASSERT_EQ(rendered.size(), QSize(256, 256));

    // Under 15 % of the unreadable map's picture differs from the background, while over 30 % of
    // the real tile must differ.
    EXPECT_LT(shareOtherThan(empty, background), 0.15);
    EXPECT_GT(shareOtherThan(rendered, background), 0.3);

    // Without a theme nothing is drawn: the picture is the cleared square, never whatever
    // memory the bitmap was given.
    MapRenderThemeTestingPaths noTheme = paths(liechtenstein(), scratch.path());
    // The theme path points at a file that does not exist, so no theme is loaded.
    noTheme.themeFile = scratch.file("absent.xml");
    MapRenderThemeTesting(noTheme).testTileRendere();
    QImage blank(QString::fromStdString(scratch.file("test2.bmp")));
    ASSERT_EQ(blank.size(), QSize(256, 256));
    // Exactly 0 means every pixel equals the first one.
    EXPECT_EQ(shareOtherThan(blank, blank.pixel(0, 0)), 0.0);
}

using RenderThemeCheckDeathTest = CheckDeathTest;

TEST_F(RenderThemeCheckDeathTest, WrongThemeAndScaledCaptionFailTheirChecks)
{
    TestSupport::TempDir empty;
    MapRenderThemeTestingPaths missing = paths(liechtenstein(), empty.path());
    missing.externalThemeFile = empty.file("absent.xml");
    EXPECT_CHECK_FAILS(MapRenderThemeTesting(missing).testExternalRenderTheme(), SOURCE,
        "testExternalRenderTheme", "renderTheme");

    // The builder multiplies by the map scale factor, which the check expects at 1.
    EXPECT_CHECK_FAILS(
        {
            MapCore::MapSettings::setScaleFactor(2.0f);
            MapRenderThemeTesting(missing).testCaptionBuilder();
        },
        SOURCE, "testCaptionBuilder", "abs(DY - captionBuilder.dy) < 0.0000001");
}
