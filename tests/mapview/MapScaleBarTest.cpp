// The scale bar: which value and label fit a ground resolution, when the bitmap is drawn
// again, its size at every map scale factor, and its pixels. Writes the bitmaps of a few
// labels into the build folder for a person to look at.

#include "mapview/MapScaleBar.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>

using namespace MapGenerator;
using MapCore::GeoPoint;

namespace {

const GeoPoint VADUZ(47.14, 9.52);

class MapScaleBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RenderEnvironment::installPlugins(TestSupport::resourceDir()); }

    void SetUp() override { MapCore::MapSettings::setScaleFactor(1.0f); }

    void TearDown() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        MapCore::MapSettings::getInstance()->useMetricUnits = true;
    }

    // A view without a map at the given scale factor, which makes its scale bar.
    static std::unique_ptr<TestMapView> openView(float scaleFactor)
    {
        MapCore::MapSettings::setScaleFactor(scaleFactor);
        auto view = std::make_unique<TestMapView>(640, 480);
        view->initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view->resize(640, 480);
        return view;
    }

    // Marks the bitmap's lower right pixel, which the bar never covers: a redraw clears it.
    static void mark(MapScaleBar& bar)
    {
        auto bitmap = bar.getBitmap();
        unsigned char* last
            = bitmap->getPixels() + (static_cast<size_t>(bitmap->getWidth()) * bitmap->getHeight() - 1) * 4;
        std::memset(last, 0xFF, 4);
    }
    static bool marked(MapScaleBar& bar)
    {
        auto bitmap = bar.getBitmap();
        const unsigned char* last
            = bitmap->getPixels() + (static_cast<size_t>(bitmap->getWidth()) * bitmap->getHeight() - 1) * 4;
        return last[3] == 0xFF;
    }

    // Blue, green, red, alpha of a bitmap pixel.
    static const unsigned char* pixel(AGGBitmap& bitmap, int x, int y)
    {
        return bitmap.getPixels() + (static_cast<size_t>(y) * bitmap.getWidth() + x) * 4;
    }
    static bool isOpaqueBlack(const unsigned char* p)
    {
        return p[3] > 200 && p[0] < 60 && p[1] < 60 && p[2] < 60;
    }
    static bool isOpaqueWhite(const unsigned char* p)
    {
        return p[3] > 200 && p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
};

// The bar is the largest value shorter than 140 pixels; a value at a unit's threshold
// takes the larger unit.
TEST_F(MapScaleBarTest, ValueAndLabelForAResolution)
{
    auto view = openView(1.0f);
    const MapScaleBar& bar = *view->getMapScaleBar();
    const double zoom0 = MapCore::MercatorProjection::calculateGroundResolution(0, 0, 256);
    struct Case {
        const char* name;
        double metersPerPixel;
        bool imperial;
        int value;
        float length;
        const char* label;
    };
    const Case cases[] = {
        { "1000 m is 1 km", 10.0, false, 1000, 100.0f, "1 km" },
        { "500 m", 5.0, false, 500, 100.0f, "500 m" },
        { "5280 ft is 1 mi", 50 * MapScaleBar::METER_FOOT_RATIO, true, 5280, 105.6f, "1 mi" },
        { "2000 ft", 20 * MapScaleBar::METER_FOOT_RATIO, true, 2000, 100.0f, "2000 ft" },
        { "10 mi", 500 * MapScaleBar::METER_FOOT_RATIO, true, 52800, 105.6f, "10 mi" },
        { "zoom 0 at the equator", zoom0, false, 10000000, static_cast<float>(1e7 / zoom0), "10000 km" },
        { "just below the limit", 1000.0 / 139.9, false, 1000, 139.9f, "1 km" },
        { "at the limit the next is taken", 1000.0 / 140.0, false, 500, 70.0f, "500 m" },
        { "high zoom: 1 m longer than the bitmap", 0.001, false, 1, 1000.0f, "1 m" },
        { "high zoom: 1 ft longer than the bitmap", 0.001, true, 1, 304.8f, "1 ft" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto measure = MapScaleBar::measure(c.metersPerPixel, c.imperial);
        EXPECT_EQ(measure.value, c.value);
        EXPECT_NEAR(measure.length, c.length, 0.01f);
        view->getMapScaleBar()->setImperial(c.imperial);
        EXPECT_EQ(bar.label(measure.value), c.label);
    }
}

// The bitmap is drawn again after a change of zoom level, of more than 0.2 degrees of
// latitude, or of units, and never for a move east or west.
TEST_F(MapScaleBarTest, RedrawsOnlyWhenTheResolutionOrTheUnitsChange)
{
    auto view = openView(1.0f);
    auto position = view->getMapViewPosition();
    auto bar = view->getMapScaleBar();
    position->setCenter(VADUZ);
    position->setZoomLevel(14);
    const auto here = position->getMapPosition()->geoPoint;

    struct Case {
        const char* name;
        double latitude;
        double longitude;
        uint8_t zoom;
        bool metric;
        bool redrawn;
    };
    const Case cases[] = {
        { "nothing changed", here.latitude, here.longitude, 14, true, false },
        { "5 degrees east", here.latitude, here.longitude + 5, 14, true, false },
        { "0.1 degrees north", here.latitude + 0.1, here.longitude, 14, true, false },
        { "0.3 degrees north", here.latitude + 0.3, here.longitude, 14, true, true },
        { "0.3 degrees south of the last drawing", here.latitude, here.longitude, 14, true, true },
        { "a zoom level in", here.latitude, here.longitude, 15, true, true },
        { "imperial units at the same place", here.latitude, here.longitude, 15, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark(*bar);
        position->setCenter(GeoPoint(c.latitude, c.longitude));
        position->setZoomLevel(c.zoom);
        auto* settings = MapCore::MapSettings::getInstance();
        if (settings->useMetricUnits != c.metric) {
            settings->useMetricUnits = c.metric;
            view->handleSettingsChanged();
        }
        EXPECT_EQ(!marked(*bar), c.redrawn);
        EXPECT_FALSE(bar->isRedrawNecessary());
    }
    EXPECT_NE(bar->getLabel().find(" ft"), std::string::npos) << bar->getLabel();
}

// The bitmap grows by whole scale factors and is never empty: a factor below 1 draws the
// bar at the unscaled size, measured in map pixels of the scaled tile size.
TEST_F(MapScaleBarTest, BitmapSizeAndLabelAtEveryScaleFactor)
{
    struct Case {
        float scaleFactor;
        int wholeFactor;
        int width;
        int height;
    };
    const Case cases[] = {
        { 0.3f, 1, 150, 50 },
        { 0.5f, 1, 150, 50 },
        { 1.0f, 1, 150, 50 },
        { 1.5f, 1, 150, 50 },
        { 2.0f, 2, 300, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleFactor);
        auto view = openView(c.scaleFactor);
        auto position = view->getMapViewPosition();
        position->setCenter(VADUZ);
        position->setZoomLevel(12);
        auto bar = view->getMapScaleBar();
        EXPECT_EQ(MapScaleBar::SCALE_FACTOR, c.wholeFactor);
        auto bitmap = bar->getBitmap();
        ASSERT_TRUE(bitmap && bitmap->getPixels());
        EXPECT_EQ(bitmap->getWidth(), c.width);
        EXPECT_EQ(bitmap->getHeight(), c.height);

        // The label is that of the map as shown: ground resolution at the whole-pixel tile size.
        const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
        const double resolution = MapCore::MercatorProjection::calculateGroundResolution(
            position->getMapPosition()->geoPoint.latitude, 12, tileSize);
        const auto expected = MapScaleBar::measure(resolution, false);
        EXPECT_EQ(bar->getLabel(), bar->label(expected.value));
        EXPECT_LT(expected.length, 140.0f * c.wholeFactor);
        EXPECT_GE(expected.length, 140.0f * c.wholeFactor * 0.4f) << "the next value would not have fitted";

        // The bar is drawn: black in the middle of its line.
        const int middle = static_cast<int>(5 * c.wholeFactor + expected.length / 2);
        EXPECT_TRUE(isOpaqueBlack(pixel(*bitmap, middle, 25 * c.wholeFactor)));
        view->destroy();
    }
}

// The bar's line and ticks in black over a white outline, the label above it, all in a
// transparent bitmap; twice the scale factor draws everything at twice the size.
TEST_F(MapScaleBarTest, BarTicksAndLabelPixels)
{
    for (int sf : { 1, 2 }) {
        SCOPED_TRACE(sf);
        auto view = openView(static_cast<float>(sf));
        auto bar = view->getMapScaleBar();
        bar->setImperial(false);
        bar->redrawMapScaleBitmap(100.0f * sf, 1000);
        AGGBitmap& bitmap = *bar->getBitmap();

        EXPECT_TRUE(isOpaqueBlack(pixel(bitmap, 55 * sf, 25 * sf))) << "the bar";
        EXPECT_TRUE(isOpaqueWhite(pixel(bitmap, 55 * sf, 26 * sf))) << "the outline under the bar";
        EXPECT_TRUE(isOpaqueBlack(pixel(bitmap, 5 * sf, 35 * sf))) << "the left tick";
        EXPECT_TRUE(isOpaqueBlack(pixel(bitmap, 105 * sf, 35 * sf))) << "the right tick";
        EXPECT_EQ(pixel(bitmap, 60 * sf, 45 * sf)[3], 0) << "transparent below the bar";
        EXPECT_EQ(pixel(bitmap, 140 * sf, 25 * sf)[3], 0) << "transparent past the bar's end";

        // The label's ink lies above the bar, right of x = 12·sf, and ends within the bitmap.
        int inkLeft = bitmap.getWidth();
        int inkRight = -1;
        for (int y = 0; y < 19 * sf; ++y) {
            for (int x = 0; x < bitmap.getWidth(); ++x) {
                if (isOpaqueBlack(pixel(bitmap, x, y)) && x > 7 * sf) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
            }
        }
        ASSERT_GE(inkRight, 0) << "no label drawn";
        EXPECT_GE(inkLeft, 12 * sf);
        EXPECT_LE(inkLeft, 15 * sf);
        EXPECT_GT(inkRight - inkLeft, 25 * sf) << "\"1 km\" is several letters wide";
        EXPECT_LT(inkRight, bitmap.getWidth());
        view->destroy();
    }
}

// The picture export carries the scale bar in the lower left corner.
TEST_F(MapScaleBarTest, ImageExportBlendsTheBar)
{
    auto view = openView(1.0f);
    view->getMapViewPosition()->setZoomLevel(12);
    auto image = view->getMapAsImage();
    ASSERT_TRUE(image);
    const auto measure
        = MapScaleBar::measure(MapCore::MercatorProjection::calculateGroundResolution(0, 12, 256), false);
    // The bar's line at y = 25 of the bitmap, whose top lies at 480 − 50 − 5.
    auto* picture = static_cast<AGGBitmap*>(image.get());
    const int x = 5 + 5 + static_cast<int>(measure.length / 2);
    EXPECT_TRUE(isOpaqueBlack(pixel(*picture, x, 480 - 55 + 25)));
    view->getMapScaleBar()->setShow(false);
    image = view->getMapAsImage();
    picture = static_cast<AGGBitmap*>(image.get());
    EXPECT_FALSE(isOpaqueBlack(pixel(*picture, x, 480 - 55 + 25))) << "a hidden bar is not exported";
}

// For a person to look at: 1 km, 2000 ft and 1 mi at scale factors 1 and 2.
TEST_F(MapScaleBarTest, WritesBitmapsToLookAt)
{
    const QString folder = QString::fromUtf8(TESSALINE_SCALE_BAR_OUTPUT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        bool imperial;
        int value;
        float length;
    };
    const Case cases[] = {
        { "1km", false, 1000, 100.0f },
        { "2000ft", true, 2000, 100.0f },
        { "1mi", true, 5280, 105.6f },
    };
    for (int sf : { 1, 2 }) {
        auto view = openView(static_cast<float>(sf));
        auto bar = view->getMapScaleBar();
        for (const Case& c : cases) {
            bar->setImperial(c.imperial);
            bar->redrawMapScaleBitmap(c.length * sf, c.value);
            const std::string path
                = folder.toStdString() + "/scale-bar-" + c.name + "-x" + std::to_string(sf) + ".png";
            EXPECT_TRUE(AGGBitmap::saveBitmapToFile(path, bar->getBitmap().get(), "png", 100)) << path;
        }
        view->destroy();
    }
}

} // namespace
