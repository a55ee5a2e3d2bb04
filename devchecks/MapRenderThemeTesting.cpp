/*
 * Developer checks of render-theme loading and tile drawing. One check renders a tile of a real
 * map with the sample theme and saves it as an image to look at. The others load a theme or build
 * a caption against the dummy drawing classes, so no graphics, fonts or image files are needed.
 * checkMatcher runs the same five assertions for the key and value matchers, with failures naming
 * the routine that asked. CHECK and checkMatcher stop the process on the first failure.
 */
#include "devchecks/MapRenderThemeTesting.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "core/SimpleCFile.h"
#include "devchecks/DevCheck.h"
#include "devchecks/DummyDrawing.h"
#include "graphics/AGGBitmap.h"
#include "mapreader/MapDatabase.h"
#include "renderer/DatabaseRenderer.h"
#include "renderer/DebugSettings.h"
#include "renderer/JobParameters.h"
#include "renderer/MapGeneratorJob.h"
#include "rendertheme/Matchers.h"
#include "rendertheme/RenderThemeHandler.h"
#include "rendertheme/TextInstructions.h"
#include "rendertheme/TextKey.h"
#include "rendertheme/XmlRenderTheme.h"

#include <QDebug>
#include <QImage>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

using namespace MapRenderTheme;

// The macro expands where it is used, so SOURCE, declared below, is in scope for each CHECK.
#define CHECK(condition, message) DEVCHECK(SOURCE, condition, message)

const double MapRenderThemeTesting::TILE_LATITUDE = 47.139;
const double MapRenderThemeTesting::TILE_LONGITUDE = 9.5225;

namespace {

const char* const SOURCE = "tests/maprenderthemetesting";

// The text "%f" makes of a float ("-2.200000"), as a theme file holds it, whatever the
// locale.
std::string floatText(float value)
{
    char text[64];
    // std::to_chars ignores the locale, so the decimal point is always '.'. Fixed notation with
    // six decimals gives "-2.200000" for -2.2f. 64 characters are enough for any float, since the
    // largest float needs 39 digits plus a sign, a point and six decimals.
    const auto written
        = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(text, written.ptr);
}

// The five checks of a key or value matcher over ["foo"]: values1 holds a tag it accepts,
// values2 one it rejects. Failures name the routine that asked.
template <typename Matcher>
void checkMatcher(const char* routine, std::vector<MapCore::Tag>& values1, std::vector<MapCore::Tag>& values2)
{
    const std::vector<std::string> list { "foo" };
    Matcher attributeMatcher(list);
    std::shared_ptr<AttributeMatcher> attributeMatcher1 = std::make_shared<Matcher>(list);
    std::shared_ptr<AttributeMatcher> attributeMatcher2 = std::make_shared<Matcher>(list);
    // Passing the caller's routine name makes a failure point at testKeyMatcher or
    // testValueMatcher rather than at this template. The line given is still this template's line.
    const auto check = [routine](bool condition, int line, const char* message) {
        DevChecks::check(condition, SOURCE, line, routine, message);
    };
    check(attributeMatcher.matches(values1), __LINE__, "attributeMatcher.matches(values1)");
    check(!attributeMatcher.matches(values2), __LINE__, "!attributeMatcher.matches(values2)");
    // A matcher must count as covered both by itself and by a different matcher built from the
    // same list.
    check(attributeMatcher1->isCoveredBy(attributeMatcher1), __LINE__,
        "attributeMatcher1->isCoveredBy(attributeMatcher1)");
    check(attributeMatcher1->isCoveredBy(attributeMatcher2), __LINE__,
        "attributeMatcher1->isCoveredBy(attributeMatcher2)");
    // AnyMatcher accepts every tag, so it must not count as covered by a matcher that only accepts
    // "foo".
    check(!AnyMatcher::INSTANCE->isCoveredBy(attributeMatcher1), __LINE__,
        "!AnyMatcher::INSTANCE->isCoveredBy(attributeMatcher1)");
}

} // namespace

MapRenderThemeTesting::MapRenderThemeTesting(MapRenderThemeTestingPaths paths)
    : m_paths(std::move(paths))
{
}

void MapRenderThemeTesting::test()
{
    testTileRendere();
}

void MapRenderThemeTesting::testTileRendere()
{
    auto xmlRenderTheme = std::make_shared<XmlRenderTheme>(m_paths.themeFile, m_paths.themePrefix);
    auto jobParameters = std::make_shared<MapGenerator::JobParameters>(xmlRenderTheme, 1.0f);

    auto* file = new SimpleCFile();
    file->openFile(m_paths.mapFile, "rb");
    auto mapDatabase = std::make_shared<MapReader::MapDatabase>();
    mapDatabase->openFile(file);
    auto databaseRenderer = std::make_shared<MapGenerator::DatabaseRenderer>(mapDatabase);

    // The tile is found by going from position to pixel and from pixel to tile at the scaled tile
    // size, so it is the tile the renderer draws at that size.
    const int tileSize = static_cast<int>(MapCore::MapSettings::getTileSizeScaled());
    const uint8_t zoom = TILE_ZOOM_LEVEL;
    const double pixelX = MapCore::MercatorProjection::longitudeToPixelX(TILE_LONGITUDE, zoom, tileSize);
    const double pixelY = MapCore::MercatorProjection::latitudeToPixelY(TILE_LATITUDE, zoom, tileSize);
    auto tile
        = std::make_shared<MapCore::Tile>(MapCore::MercatorProjection::pixelXToTileX(pixelX, zoom, tileSize),
            MapCore::MercatorProjection::pixelYToTileY(pixelY, zoom, tileSize), zoom);

    // Four bytes per pixel, which matches the ARGB32 image built from the same buffer below. At a
    // tile size of 256, the clear below covers 256 × 256 × 4 = 262144 bytes, with the product
    // taken in size_t.
    auto bitmap = std::make_shared<MapGenerator::AGGBitmap>(tileSize, tileSize, 4);
    // A tile that fails to render then shows as a transparent square, not as leftover memory.
    if (bitmap->getPixels())
        std::memset(bitmap->getPixels(), 0, size_t(tileSize) * size_t(tileSize) * 4);
    auto debugSettings = std::make_shared<MapGenerator::DebugSettings>(true, true, true);

    auto job = std::make_shared<MapGenerator::MapGeneratorJob>(
        tile, m_paths.mapFile, jobParameters, debugSettings, tileSize);
    // Draws the tile into the bitmap passed in, which is then saved as test2.bmp.
    databaseRenderer->executeJob(job, bitmap);

    // The image reads the bitmap's buffer directly, so it is saved before destroy() is called.
    QImage image(bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(),
        bitmap->getWidth() * bitmap->getBytesPerPixel(), QImage::Format_ARGB32);
    if (!image.save(QString::fromStdString(m_paths.outputFolder + "/test2.bmp")))
        qDebug() << "Error saving test image";
    databaseRenderer->destroy();
}

void MapRenderThemeTesting::testExternalRenderTheme()
{
    // The dummy adapter makes every image and paint the theme asks for a placeholder, so only
    // parsing and building the rules are exercised.
    auto graphicAdapter = std::make_shared<DummyGraphicAdapter>();
    XmlRenderTheme xmlRenderTheme(m_paths.externalThemeFile, m_paths.externalThemePrefix);
    auto renderTheme = RenderThemeHandler::getRenderTheme(graphicAdapter, xmlRenderTheme);
    // The only requirement is that the handler returns a theme. "Finished" is printed only after
    // that check passes.
    CHECK(renderTheme, "renderTheme");
    qDebug() << "Finished";
}

void MapRenderThemeTesting::testValidRenderTheme() { }

void MapRenderThemeTesting::testCaptionBuilder()
{
    const float DY = -2.2f;
    const float FONT_SIZE = 3.3f;
    const std::string K = TextKey::KEY_ELEVATION;
    // The values are given as text, as a theme file's attributes would be, so the builder has to
    // parse them.
    const AttributeList attributes { { CaptionBuilder::DY, floatText(DY) },
        { CaptionBuilder::FONT_SIZE, floatText(FONT_SIZE) }, { CaptionBuilder::K, K } };

    DummyGraphicAdapter graphicAdapter;
    CaptionBuilder captionBuilder(graphicAdapter, "caption", attributes);

    // This compares what the builder parsed from "-2.200000" with -2.2f.
    CHECK(std::fabs(DY - captionBuilder.dy) < 0.0000001, "abs(DY - captionBuilder.dy) < 0.0000001");
    CHECK(std::fabs(FONT_SIZE - captionBuilder.fontSize) < 0.0000001,
        "abs(FONT_SIZE - captionBuilder.fontSize) < 0.0000001");
    CHECK(TextKey::getInstance(K) == captionBuilder.textKey,
        "TextKey::getInstance(K) == captionBuilder.textKey");
    // Building must give a non-null instruction from the parsed attributes.
    CHECK(captionBuilder.build(), "captionBuilder.build()");
}

void MapRenderThemeTesting::testValueMatcher()
{
    std::vector<MapCore::Tag> values1 { MapCore::Tag("", "foo") };
    std::vector<MapCore::Tag> values2 { MapCore::Tag("", "bar") };
    // The value matcher over ["foo"] must accept a tag whose value is "foo" and reject one whose
    // value is "bar"; the keys are empty.
    checkMatcher<ValueMatcher>(__PRETTY_FUNCTION__, values1, values2);
}

void MapRenderThemeTesting::testKeyMatcher()
{
    std::vector<MapCore::Tag> values1 { MapCore::Tag("foo", "") };
    std::vector<MapCore::Tag> values2 { MapCore::Tag("bar", "") };
    // Here the keys differ and the values are empty, so the key matcher must accept "foo" and
    // reject "bar".
    checkMatcher<KeyMatcher>(__PRETTY_FUNCTION__, values1, values2);
}
