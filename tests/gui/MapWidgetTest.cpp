// The map widget through its real events under the offscreen platform: clicks and drags,
// the wheel, double clicks, keys, the status line, the context menu, waypoints picked in
// the track editor, and what the paint handler shows (overlays above zoom 3, the scale
// bar's corner), before and after a map is opened.

#include "gui/CustMapViewWidget.h"

#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "mapview/FrameBuffer.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapMover.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/MotionClock.h"
#include "mapview/PolygonalChain.h"
#include "mapview/Polyline.h"
#include "mapview/ZoomAnimator.h"
#include "renderer/MapJobProcessor.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/mapview/OverlayFixtures.h"
#include "tests/mapview/RasterTiles.h"
#include "tests/mapview/TestMapView.h"
#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QBuffer>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

using namespace WidgetTesting;
using MapCore::MercatorProjection;
using MapGenerator::MapJobProcessor;

namespace {

const MapCore::GeoPoint VADUZ(47.141, 9.521);
const QRgb BACKGROUND = qRgb(0xEE, 0xEE, 0xEE);

// A tile whose every pixel tells where it came from: a picture off by one pixel shows it.
QImage patternedTile(long long x, long long y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 256; ++column)
            image.setPixel(column, row,
                qRgb((column + int(x) * 40) & 0xFF, (row + int(y) * 40) & 0xFF,
                    ((column / 8 + row / 8) * 37 + int(x + y) * 11) & 0xFF));
    return image;
}

std::string pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class MapWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobalSettings::getInstance();
        widget = std::make_unique<CustMapViewWidget>();
        widget->setStatusLabel(&status);
        widget->resize(640, 480);
        widget->show();
    }

    void TearDown() override
    {
        widget.reset();
        MapCore::MapSettings::setScaleFactor(1.0f);
    }

    // Every thread, a position and a frame buffer, and a picture of background only.
    void openWithoutMap(uint8_t zoom = 14)
    {
        buildViewWithoutMap(*widget);
        auto position = widget->getMapViewPosition();
        ASSERT_TRUE(position);
        position->setZoomLevel(zoom);
        position->setCenter(VADUZ);
        ASSERT_TRUE(waitUntilSettled(*widget));
    }

    // A tile file of patterned tiles around Vaduz, opened and centred in the middle of a map
    // pixel: each pixel of the picture tells where it came from, so a picture off by one
    // pixel shows it.
    void openPatternedMap(uint8_t zoom)
    {
        const long long middleX = MercatorProjection::longitudeToTileX(VADUZ.longitude, zoom);
        const long long middleY = MercatorProjection::latitudeToTileY(VADUZ.latitude, zoom);
        std::vector<RasterTiles::StoredTile> tiles;
        for (long long y = middleY - 4; y <= middleY + 4; ++y)
            for (long long x = middleX - 4; x <= middleX + 4; ++x)
                tiles.push_back({ x, y, 17 - zoom, pngBytes(patternedTile(x, y)) });
        const std::string path = tileFolder.file("pattern.sqlitedb");
        ASSERT_TRUE(RasterTiles::writeTileFile(path, tiles));
        ASSERT_TRUE(widget->switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        centreOnMapPixel(zoom, std::floor(MercatorProjection::longitudeToPixelX(VADUZ.longitude, zoom, 256)),
            std::floor(MercatorProjection::latitudeToPixelY(VADUZ.latitude, zoom, 256)));
    }

    // A tile file whose tiles one level down are the tiles above enlarged two times, pixel
    // by pixel: the whole world at levels 0 to 2 and the land around Vaduz at levels 14 and
    // 15 (the deepest). A picture zoomed in or out by one level about a view pixel is then
    // the picture before, scaled about that pixel, wherever the map is at its place.
    void openZoomPyramid()
    {
        std::map<std::tuple<int, long long, long long>, QImage> images;
        std::vector<RasterTiles::StoredTile> tiles;
        const auto add = [&](int zoom, long long x, long long y, const QImage& image) {
            images[{ zoom, x, y }] = image;
            tiles.push_back({ x, y, 17 - zoom, pngBytes(image) });
        };
        const auto enlarged = [&](int zoom, long long x, long long y) {
            const QImage& parent = images.at({ zoom - 1, x / 2, y / 2 });
            return parent.copy(int(x % 2) * 128, int(y % 2) * 128, 128, 128).scaled(256, 256);
        };
        add(0, 0, 0, patternedTile(0, 0));
        for (int zoom = 1; zoom <= 2; ++zoom)
            for (long long y = 0; y < (1 << zoom); ++y)
                for (long long x = 0; x < (1 << zoom); ++x)
                    add(zoom, x, y, enlarged(zoom, x, y));
        const long long middleX = MercatorProjection::longitudeToTileX(VADUZ.longitude, 14);
        const long long middleY = MercatorProjection::latitudeToTileY(VADUZ.latitude, 14);
        for (long long y = middleY - 3; y <= middleY + 3; ++y)
            for (long long x = middleX - 3; x <= middleX + 3; ++x)
                add(14, x, y, patternedTile(x, y));
        for (long long y = 2 * (middleY - 3); y < 2 * (middleY + 4); ++y)
            for (long long x = 2 * (middleX - 3); x < 2 * (middleX + 4); ++x)
                add(15, x, y, enlarged(15, x, y));
        const std::string path = tileFolder.file("pyramid.sqlitedb");
        ASSERT_TRUE(RasterTiles::writeTileFile(path, tiles));
        ASSERT_TRUE(widget->switchMapGenerator(MapJobProcessor::SQLITE_TILES, -1, nullptr, path));
        ASSERT_EQ(widget->getZoomLevelMax(), 15);
        // The scale bar stays in its corner while the map moves under it.
        widget->getMapScaleBar()->setShow(false);
    }

    // Centres the view in the middle of a map pixel at a zoom level and waits for the picture.
    void centreOnMapPixel(uint8_t zoom, double x, double y)
    {
        auto position = widget->getMapViewPosition();
        position->setZoomLevel(zoom);
        position->setCenter(MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(y + 0.5, zoom, 256),
            MercatorProjection::pixelXToLongitude(x + 0.5, zoom, 256)));
        ASSERT_TRUE(waitUntilSettled(*widget));
    }

    // The view's centre in map pixels of its zoom level.
    MapCore::Point centrePixel() const
    {
        const auto position = widget->getMapViewPosition()->getMapPosition();
        return MapCore::Point(
            MercatorProjection::longitudeToPixelX(position->geoPoint.longitude, position->zoomLevel, 256),
            MercatorProjection::latitudeToPixelY(position->geoPoint.latitude, position->zoomLevel, 256));
    }

    uint8_t zoomLevel() const { return widget->getMapViewPosition()->getMapPosition()->zoomLevel; }

    void startEditing()
    {
        widget->startTrackEditingMode(OverlayTesting::solidBitmap(16, 16, { 0, 160, 0, 255 }));
    }

    TestSupport::TempDir tileFolder;
    QLabel status;
    std::unique_ptr<CustMapViewWidget> widget;
};

TEST_F(MapWidgetTest, BeforeAMapOnlyShiftActsAndOnlyBackgroundShows)
{
    EXPECT_EQ(pixelsOtherThan(grabbed(widget.get()), BACKGROUND), 0);

    PopupWatcher popup;
    press(widget.get(), QPoint(100, 100), Qt::RightButton);
    QApplication::processEvents();
    EXPECT_FALSE(popup.opened) << "no context menu without a map";
    wheel(widget.get(), QPoint(100, 100), 120);
    sendMouse(widget.get(), QEvent::MouseButtonDblClick, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(status.text().isEmpty());

    struct Case {
        const char* name;
        int key;
        bool accepted;
    };
    const Case cases[] = {
        { "Plus", Qt::Key_Plus, false },
        { "Minus", Qt::Key_Minus, false },
        { "Left", Qt::Key_Left, false },
        { "Down", Qt::Key_Down, false },
        { "Shift", Qt::Key_Shift, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendKey(widget.get(), QEvent::KeyPress, c.key), c.accepted);
        EXPECT_EQ(widget->isShiftPressed(), c.key == Qt::Key_Shift);
        EXPECT_EQ(sendKey(widget.get(), QEvent::KeyRelease, c.key), c.accepted);
        EXPECT_FALSE(widget->isShiftPressed());
    }
    EXPECT_FALSE(widget->getMapViewPosition()) << "input opened nothing";
}

// A release within 20 pixels of the press in each axis, inclusive, is a click: in the
// track editor it adds a track point at the release.
TEST_F(MapWidgetTest, AClickReachesTwentyPixelsInclusive)
{
    openWithoutMap();
    startEditing();
    struct Case {
        const char* name;
        QPoint offset;
        bool click;
    };
    const Case cases[] = {
        { "in place", { 0, 0 }, true },
        { "20 both ways", { 20, 20 }, true },
        { "-20 both ways", { -20, -20 }, true },
        { "21 across", { 21, 0 }, false },
        { "21 down", { 0, 21 }, false },
        { "-21 up, 20 across", { 20, -21 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addTrackpoint);
        const QPoint from(300, 200);
        const QPoint to = from + c.offset;
        press(widget.get(), from);
        release(widget.get(), to);
        ASSERT_EQ(added.count(), c.click ? 1 : 0);
        if (c.click) {
            const auto expected = widget->getMapViewPosition()->getGeoPointForPosition(to.x(), to.y(), false);
            EXPECT_DOUBLE_EQ(added.at(0).at(0).toDouble(), expected.latitude);
            EXPECT_DOUBLE_EQ(added.at(0).at(1).toDouble(), expected.longitude);
        }
        widget->getMapViewPosition()->setCenter(VADUZ);
    }

    // Outside the editor a click on the map does nothing of its own.
    widget->stopTrackEditingMode();
    QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addTrackpoint);
    press(widget.get(), QPoint(300, 200));
    release(widget.get(), QPoint(300, 200));
    EXPECT_EQ(added.count(), 0);
}

// A drag with the left button moves the map with the pointer, one to one, in every
// direction: the centre by exactly the drag in map pixels, and the picture, once the tiles
// are drawn at the new place, is the old one shifted by the drag.
TEST_F(MapWidgetTest, ADragMovesTheMapWithThePointer)
{
    openPatternedMap(14);
    // The scale bar stays in its corner while the map moves under it.
    widget->getMapScaleBar()->setShow(false);
    const MapCore::GeoPoint start = widget->getMapViewPosition()->getMapPosition()->geoPoint;
    struct Case {
        const char* name;
        QPoint drag;
    };
    const Case cases[] = {
        { "right and down", { 200, 100 } },
        { "left and up", { -200, -100 } },
        { "right and up", { 150, -80 } },
        { "left and down", { -60, 120 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget->getMapViewPosition()->setCenter(start);
        ASSERT_TRUE(waitUntilSettled(*widget));
        const QImage before = grabbed(widget.get());
        const MapCore::Point centreBefore = centrePixel();

        dragWithLeftButton(widget.get(), QPoint(320, 240) - c.drag / 2, c.drag);
        const MapCore::Point centreAfter = centrePixel();
        EXPECT_NEAR(centreAfter.x, centreBefore.x - c.drag.x(), 1e-6) << "the map goes with the pointer";
        EXPECT_NEAR(centreAfter.y, centreBefore.y - c.drag.y(), 1e-6);

        ASSERT_TRUE(waitUntilSettled(*widget));
        int compared = 0;
        EXPECT_EQ(differencesFromShifted(before, grabbed(widget.get()), c.drag, compared), 0);
        EXPECT_GT(compared, 5000);
    }

    // A hand that moves a little before it lets go, within the click distance: the map
    // follows the move at once, the release a few pixels further moves it no more, and
    // after it the pointer moves without taking the map along.
    widget->getMapViewPosition()->setCenter(start);
    const MapCore::Point centre = centrePixel();
    press(widget.get(), QPoint(300, 200));
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(306, 209), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(centrePixel().x, centre.x - 6, 1e-6);
    EXPECT_NEAR(centrePixel().y, centre.y - 9, 1e-6);
    release(widget.get(), QPoint(310, 215));
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(400, 300), Qt::NoButton);
    EXPECT_NEAR(centrePixel().x, centre.x - 6, 1e-6) << "the map moved after the drag had ended";
    EXPECT_NEAR(centrePixel().y, centre.y - 9, 1e-6);
}

// The release after the first press and the release after the double click are both
// clicks against the same press: two track points, and one level in.
TEST_F(MapWidgetTest, ADoubleClickInTheEditorAddsTwoPointsAndZoomsIn)
{
    openWithoutMap(14);
    startEditing();
    QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addTrackpoint);
    const QPoint at(320, 240);
    press(widget.get(), at);
    release(widget.get(), at);
    sendMouse(widget.get(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(widget.get(), at);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(zoomLevel(), 15);

    // With Shift held a double click zooms out.
    sendKey(widget.get(), QEvent::KeyPress, Qt::Key_Shift);
    sendMouse(widget.get(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    sendKey(widget.get(), QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(zoomLevel(), 14);
}

// The wheel zooms in for a step up and out for a step down; a turn without a vertical step
// (a horizontal wheel or a sideways swipe on a touchpad) is left alone.
TEST_F(MapWidgetTest, TheWheelZoomsByItsVerticalStepOnly)
{
    openWithoutMap(14);
    struct Case {
        const char* name;
        QPoint delta;
        int expected;
    };
    const Case cases[] = {
        { "up", { 0, 120 }, 15 },
        { "down", { 0, -120 }, 13 },
        { "small up", { 0, 1 }, 15 },
        { "down, a little sideways", { 15, -120 }, 13 },
        { "right", { 120, 0 }, 14 },
        { "left", { -120, 0 }, 14 },
        { "no step", { 0, 0 }, 14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget->getMapViewPosition()->setZoomLevel(14);
        status.clear();
        const bool accepted = wheel(widget.get(), QPoint(200, 150), c.delta);
        EXPECT_EQ(zoomLevel(), c.expected);
        EXPECT_EQ(accepted, c.expected != 14);
        if (c.expected != 14) {
            EXPECT_TRUE(status.text().startsWith(QStringLiteral("Zoom: %1, Lat: ").arg(c.expected)))
                << status.text().toStdString();
        }
    }
}

// The pixels of the picture after a zoom by one level about a view pixel that do not show
// the picture before scaled about that pixel, probed around it: zoomed in, a pixel shows
// what the pixel half as far from the pivot showed; zoomed out, what the pixel twice as far
// showed; within a pixel either way (two of the finer level). Probes whose source lies
// outside the picture are left out; how many were compared goes to compared.
int differencesFromScaled(
    const QImage& before, const QImage& after, QPoint pivot, int levelChange, int& compared)
{
    const int slack = levelChange < 0 ? 2 : 1;
    const auto expectedAt = [&](int offset) {
        return levelChange > 0 ? int(std::floor(offset / 2.0)) : levelChange < 0 ? offset * 2 : offset;
    };
    int differences = 0;
    compared = 0;
    for (int dy = -56; dy <= 56; dy += 8) {
        for (int dx = -56; dx <= 56; dx += 8) {
            const QPoint at = pivot + QPoint(dx, dy);
            const QPoint source = pivot + QPoint(expectedAt(dx), expectedAt(dy));
            if (!after.valid(at) || !before.rect().adjusted(slack, slack, -slack, -slack).contains(source))
                continue;
            bool found = false;
            for (int sy = source.y() - slack; sy <= source.y() + slack && !found; ++sy)
                for (int sx = source.x() - slack; sx <= source.x() + slack && !found; ++sx)
                    found = before.valid(sx, sy) && before.pixel(sx, sy) == after.pixel(at);
            ++compared;
            if (!found)
                ++differences;
        }
    }
    return differences;
}

// The wheel and a double click zoom about the pointer: the place under the pointer stays
// under it, within a pixel, by the view's projection and in the picture once the tiles of
// the new level are drawn; at the deepest level nothing moves. So it is also when the
// input comes while a zoom animation runs. Where the map does not fill the view, what lies
// outside it is background after every zoom, also where the zoom stops the centre at the
// map's edge.
TEST_F(MapWidgetTest, ZoomKeepsThePlaceUnderThePointer)
{
    openZoomPyramid();
    auto position = widget->getMapViewPosition();
    auto projection = widget->getProjection();
    enum Input { WHEEL_IN, WHEEL_OUT, DOUBLE_CLICK, SHIFT_DOUBLE_CLICK };
    struct Case {
        const char* name;
        uint8_t zoom;
        // The centre, in map pixels of that level.
        QPoint centre;
        Input input;
        QPoint pointer;
        uint8_t expectedZoom;
        // Whether the centre stops at the map's edge, so that the place moves.
        bool stopsAtTheEdge;
    };
    const QPoint vaduz14(int(MercatorProjection::longitudeToPixelX(VADUZ.longitude, 14, 256)),
        int(MercatorProjection::latitudeToPixelY(VADUZ.latitude, 14, 256)));
    const Case cases[] = {
        { "wheel in", 14, vaduz14, WHEEL_IN, { 470, 130 }, 15, false },
        { "wheel out", 15, vaduz14 * 2, WHEEL_OUT, { 150, 380 }, 14, false },
        { "double click", 14, vaduz14, DOUBLE_CLICK, { 120, 100 }, 15, false },
        { "double click with Shift", 15, vaduz14 * 2, SHIFT_DOUBLE_CLICK, { 500, 400 }, 14, false },
        { "wheel in at the deepest level", 15, vaduz14 * 2, WHEEL_IN, { 470, 130 }, 15, false },
        { "wheel in from the whole world", 0, { 128, 128 }, WHEEL_IN, { 260, 300 }, 1, false },
        { "wheel out to the whole world", 1, { 300, 200 }, WHEEL_OUT, { 400, 300 }, 0, false },
        { "wheel out to the world, stopped at its edge", 1, { 100, 100 }, WHEEL_OUT, { 600, 420 }, 0, true },
    };
    for (const bool animating : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (animating ? ", during a zoom animation" : ""));
            centreOnMapPixel(c.zoom, c.centre.x(), c.centre.y());
            const QImage before = grabbed(widget.get());
            const MapCore::GeoPoint place = projection->fromPixels(c.pointer.x(), c.pointer.y());

            MapGenerator::ZoomAnimator* animator = widget->getZoomAnimator();
            if (animating) {
                // An animation that ends where it starts, as after a pinch too small for a
                // level, held until the input has come.
                animator->pause();
                animator->awaitPausing();
                position->zoom(0, 1.0f);
            }
            if (c.input == WHEEL_IN || c.input == WHEEL_OUT) {
                EXPECT_TRUE(wheel(widget.get(), c.pointer, c.input == WHEEL_IN ? 120 : -120));
            } else {
                if (c.input == SHIFT_DOUBLE_CLICK)
                    sendKey(widget.get(), QEvent::KeyPress, Qt::Key_Shift);
                sendMouse(
                    widget.get(), QEvent::MouseButtonDblClick, c.pointer, Qt::LeftButton, Qt::LeftButton);
                sendKey(widget.get(), QEvent::KeyRelease, Qt::Key_Shift);
            }
            if (animating) {
                animator->proceed();
                ASSERT_TRUE(
                    waitFor([&] { return !widget->isZoomAnimatorRunning() && animator->isAsleep(); }));
            }
            ASSERT_EQ(zoomLevel(), c.expectedZoom);
            ASSERT_TRUE(waitUntilSettled(*widget));
            const QImage after = grabbed(widget.get());

            if (c.stopsAtTheEdge) {
                EXPECT_EQ(centrePixel().x, 0) << "the centre stops at the map's western edge";
            } else {
                const auto stays = projection->toPixels(place, nullptr);
                EXPECT_NEAR(stays->x, c.pointer.x(), 1);
                EXPECT_NEAR(stays->y, c.pointer.y(), 1);
                int compared = 0;
                EXPECT_EQ(differencesFromScaled(
                              before, after, c.pointer, int(c.expectedZoom) - int(c.zoom), compared),
                    0);
                EXPECT_GT(compared, 150);
            }

            // The map's place in the view, and nothing but background around it.
            const MapCore::Point centre = centrePixel();
            const int mapSize = 256 << zoomLevel();
            const QRect map(QPoint(320 - int(std::floor(centre.x)), 240 - int(std::floor(centre.y))),
                QSize(mapSize, mapSize));
            int outside = 0;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (!map.contains(x, y) && after.pixel(x, y) != BACKGROUND)
                        ++outside;
            EXPECT_EQ(outside, 0) << "pixels off the map that are not background";
            const QRect shown = map.intersected(after.rect());
            EXPECT_GT(pixelsOtherThan(after, BACKGROUND, shown), shown.width() * shown.height() * 99 / 100)
                << "the map is drawn at its place";
        }
    }
}

// The status line names the zoom level and the coordinate under the pointer; keys write it
// for the view's centre.
TEST_F(MapWidgetTest, TheStatusLineAndTheKeys)
{
    openWithoutMap(13);
    const auto position = widget->getMapViewPosition();
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(100, 50), Qt::NoButton);
    const auto under = position->getGeoPointForPosition(100, 50, false);
    EXPECT_EQ(status.text(),
        QStringLiteral("Zoom: 13, Lat: %1, Lon: %2")
            .arg(QString::number(under.latitude, 'g', 11), QString::number(under.longitude, 'g', 11)));

    MapGenerator::MapMover* mover = widget->getMapMover();
    // A clock that stands still: panning steps move nothing, so that no step still in
    // flight after the release moves the centre away from what the status line names.
    struct StillClock : MapGenerator::MotionClock {
        long long now() override { return 0; }
        void sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    };
    mover->setClock(std::make_shared<StillClock>());
    EXPECT_TRUE(sendKey(widget.get(), QEvent::KeyPress, Qt::Key_Left));
    EXPECT_NE(mover->getHorizontalSpeed(), 0.0f);
    EXPECT_TRUE(sendKey(widget.get(), QEvent::KeyPress, Qt::Key_Up));
    EXPECT_NE(mover->getVerticalSpeed(), 0.0f);
    EXPECT_TRUE(sendKey(widget.get(), QEvent::KeyRelease, Qt::Key_Left));
    EXPECT_EQ(mover->getHorizontalSpeed(), 0.0f);
    EXPECT_EQ(mover->getVerticalSpeed(), 0.0f) << "any arrow's release stops all panning";
    const auto centre = position->getGeoPointForPosition(320, 240, false);
    EXPECT_TRUE(status.text().endsWith(QString::number(centre.longitude, 'g', 11)));

    // Near the prime meridian and the equator the numbers keep at most 11 significant
    // digits, without the noise of their binary form.
    const QRegularExpression numbers(QStringLiteral("^Zoom: 13, Lat: (\\S+), Lon: (\\S+)$"));
    for (const MapCore::GeoPoint& place : { MapCore::GeoPoint(51.4779, -0.00050379999999996),
             MapCore::GeoPoint(-0.00012345678901234567, 0.000987654321098765) }) {
        position->setCenter(place);
        const QRegularExpressionMatch shown = numbers.match(status.text());
        ASSERT_TRUE(shown.hasMatch()) << status.text().toStdString();
        for (int i = 1; i <= 2; ++i) {
            const QString number = shown.captured(i).section('e', 0, 0);
            int digits = 0;
            for (const QChar c : number) {
                if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
                    ++digits;
            }
            EXPECT_LE(digits, 11) << shown.captured(i).toStdString();
        }
        // Within a pixel at zoom level 13.
        EXPECT_NEAR(shown.captured(1).toDouble(), place.latitude, 360.0 / (256 << 13));
        EXPECT_NEAR(shown.captured(2).toDouble(), place.longitude, 360.0 / (256 << 13));
    }

    EXPECT_TRUE(sendKey(widget.get(), QEvent::KeyPress, Qt::Key_Plus));
    EXPECT_TRUE(
        waitFor([&] { return !widget->isZoomAnimatorRunning() && widget->getZoomAnimator()->isAsleep(); }));
    EXPECT_EQ(zoomLevel(), 14);
    EXPECT_TRUE(sendKey(widget.get(), QEvent::KeyPress, Qt::Key_Minus));
    EXPECT_TRUE(
        waitFor([&] { return !widget->isZoomAnimatorRunning() && widget->getZoomAnimator()->isAsleep(); }));
    EXPECT_EQ(zoomLevel(), 13);
    EXPECT_FALSE(sendKey(widget.get(), QEvent::KeyPress, Qt::Key_A)) << "other keys go to the parent";
}

// Over the blank space above the world the status line names no position.
TEST_F(MapWidgetTest, TheStatusLineNamesNoPositionOffTheWorld)
{
    openWithoutMap(2);
    widget->getMapViewPosition()->setCenter(MapCore::GeoPoint(80, 0));
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(320, 10), Qt::NoButton);
    EXPECT_EQ(status.text(), QStringLiteral("Zoom: 2, outside the world"));
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(320, 400), Qt::NoButton);
    const auto under = widget->getMapViewPosition()->getGeoPointForPosition(320, 400, false);
    EXPECT_EQ(status.text(),
        QStringLiteral("Zoom: 2, Lat: %1, Lon: %2")
            .arg(QString::number(under.latitude, 'g', 11), QString::number(under.longitude, 'g', 11)));
}

// The context menu: "Add waypoint" first in the editor only, and "Center here" moving the
// pressed point to the middle.
TEST_F(MapWidgetTest, TheContextMenu)
{
    openWithoutMap(14);
    {
        PopupWatcher popup;
        press(widget.get(), QPoint(10, 10), Qt::RightButton);
        EXPECT_EQ(popup.entries,
            QStringList({ "What is here?", "Get geo position", "Center here", "Open in OpenStreetMap website" }));
    }
    startEditing();
    {
        PopupWatcher popup(QStringLiteral("Add waypoint"));
        QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addWaypoint);
        press(widget.get(), QPoint(100, 80), Qt::RightButton);
        ASSERT_FALSE(popup.entries.isEmpty());
        EXPECT_EQ(popup.entries.first(), QStringLiteral("Add waypoint"));
        ASSERT_EQ(added.count(), 1);
        const auto expected = widget->getMapViewPosition()->getGeoPointForPosition(100, 80, false);
        EXPECT_DOUBLE_EQ(added.at(0).at(0).toDouble(), expected.latitude);
    }
    {
        const auto target = widget->getMapViewPosition()->getGeoPointForPosition(500, 400, false);
        PopupWatcher popup(QStringLiteral("Center here"));
        press(widget.get(), QPoint(500, 400), Qt::RightButton);
        const auto centre = widget->getMapViewPosition()->getMapPosition()->geoPoint;
        EXPECT_NEAR(centre.latitude, target.latitude, 1e-9);
        EXPECT_NEAR(centre.longitude, target.longitude, 1e-9);
    }
}

// "Get geo position" offers the place pressed with six decimals, as precise as it is kept
// and sent to the services.
TEST_F(MapWidgetTest, GetGeoPositionShowsSixDecimals)
{
    openWithoutMap(20);
    const struct {
        MapCore::GeoPoint centre;
        const char* shown;
    } cases[] = {
        { MapCore::GeoPoint(35.360638, 138.714268), "35.360638;138.714268" },
        { MapCore::GeoPoint(-16.5, -179.999999), "-16.500000;-179.999999" },
    };
    for (const auto& c : cases) {
        widget->getMapViewPosition()->setCenter(c.centre);
        QString title, shown;
        ModalAnswer<QInputDialog> dialog([&](QInputDialog* d) {
            title = d->windowTitle();
            shown = d->textValue();
            d->reject();
        });
        PopupWatcher popup(QStringLiteral("Get geo position"));
        press(widget.get(), QPoint(320, 240), Qt::RightButton);
        ASSERT_TRUE(waitFor([&] { return dialog.answered(); })) << c.shown;
        EXPECT_EQ(title, QStringLiteral("Location on map"));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    }
}

// A waypoint dragged beyond the east edge of the world stays at the last place on the map
// it was dragged to, instead of falling to longitude 0.
TEST_F(MapWidgetTest, AWaypointDraggedOffTheWorldStaysOnIt)
{
    // Markers show from zoom 4; about longitude 179 the right of the view shows no map.
    openWithoutMap(4);
    widget->getMapViewPosition()->setCenter(MapCore::GeoPoint(0, 179));
    startEditing();
    const auto manager = widget->getTrackManager();
    auto waypoint = std::make_shared<MapTrack::TrackWayPoint>(0, 179, 0.0f, 0, "Date line", "", -1, true);
    manager->editedTrack->waypoints.push_back(waypoint);
    manager->editedTrackAddWaypointForDrawing(waypoint, true);
    ASSERT_TRUE(waitUntilSettled(*widget));
    ASSERT_FALSE(widget->getMapViewPosition()->getGeoPointOnMap(400, 236));

    press(widget.get(), QPoint(320, 236));
    ASSERT_EQ(widget->getPickedWaypoint(), waypoint);
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(325, 236), Qt::NoButton, Qt::LeftButton);
    const auto last = widget->getMapViewPosition()->getGeoPointForPosition(325, 236, false);
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(400, 236), Qt::NoButton, Qt::LeftButton);
    release(widget.get(), QPoint(400, 236));
    EXPECT_DOUBLE_EQ(waypoint->latitude, last.latitude);
    EXPECT_DOUBLE_EQ(waypoint->longitude, last.longitude);
    EXPECT_GT(waypoint->longitude, 179);
}

// In the editor a press on one of the edited track's waypoints picks it: a click asks to
// edit it, a drag moves it with the pointer and pans nothing.
TEST_F(MapWidgetTest, TheEditorPicksClicksAndDragsItsWaypoints)
{
    openWithoutMap(14);
    startEditing();
    const auto manager = widget->getTrackManager();
    const auto at = widget->getMapViewPosition()->getGeoPointForPosition(320, 240, false);
    auto waypoint = std::make_shared<MapTrack::TrackWayPoint>(
        at.latitude, at.longitude, 0.0f, 0, "Rathaus", "", -1, true);
    manager->editedTrack->waypoints.push_back(waypoint);
    manager->editedTrackAddWaypointForDrawing(waypoint, true);
    ASSERT_TRUE(waitUntilSettled(*widget));

    QSignalSpy edit(widget.get(), &CustMapViewWidget::sig_editWaypoint);
    QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addTrackpoint);
    press(widget.get(), QPoint(320, 236));
    EXPECT_EQ(widget->getPickedWaypoint(), waypoint);
    release(widget.get(), QPoint(322, 238));
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).value<std::shared_ptr<MapTrack::TrackWayPoint>>(), waypoint);
    EXPECT_EQ(added.count(), 0);
    EXPECT_FALSE(widget->getPickedWaypoint());

    const auto centreBefore = widget->getMapViewPosition()->getMapPosition()->geoPoint;
    press(widget.get(), QPoint(320, 236));
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(400, 300), Qt::NoButton, Qt::LeftButton);
    const auto moved = widget->getMapViewPosition()->getGeoPointForPosition(400, 300, false);
    EXPECT_DOUBLE_EQ(waypoint->latitude, moved.latitude);
    EXPECT_DOUBLE_EQ(waypoint->longitude, moved.longitude);
    release(widget.get(), QPoint(400, 300));
    EXPECT_EQ(edit.count(), 1) << "a drag is no click";
    const auto centreAfter = widget->getMapViewPosition()->getMapPosition()->geoPoint;
    EXPECT_EQ(centreAfter.latitude, centreBefore.latitude) << "the marker moves, not the map";
    EXPECT_EQ(centreAfter.longitude, centreBefore.longitude);
    ASSERT_TRUE(waitUntilSettled(*widget));
    const QImage shown = grabbed(widget.get());
    EXPECT_EQ(shown.pixel(400, 292), qRgb(0, 160, 0)) << "the marker is drawn where it was dropped";
    EXPECT_EQ(shown.pixel(320, 232), BACKGROUND) << "and no longer where it was taken";

    // A waypoint of another track is not picked in the editor: the press starts a drag of
    // the map.
    auto stranger
        = std::make_shared<MapTrack::TrackWayPoint>(at.latitude, at.longitude, 0.0f, 0, "", "", -1, true);
    manager->editedTrack->waypoints.clear();
    manager->editedTrack->waypoints.push_back(stranger);
    const MapCore::Point centre = centrePixel();
    press(widget.get(), QPoint(400, 296));
    EXPECT_FALSE(widget->getPickedWaypoint());
    sendMouse(widget.get(), QEvent::MouseMove, QPoint(430, 316), Qt::NoButton, Qt::LeftButton);
    release(widget.get(), QPoint(430, 316));
    EXPECT_NEAR(centrePixel().x, centre.x - 30, 1e-6);
    EXPECT_NEAR(centrePixel().y, centre.y - 20, 1e-6);
}

// Outside the editor a click on a waypoint's marker shows its name and description, as
// they are: markup in a track file's name is text, not formatting.
TEST_F(MapWidgetTest, AClickOnAShownWaypointShowsIt)
{
    openWithoutMap(14);
    const auto at = widget->getMapViewPosition()->getGeoPointForPosition(320, 240, false);
    auto track = std::make_shared<MapTrack::GpsTrack>();
    track->waypoints.push_back(std::make_shared<MapTrack::TrackWayPoint>(
        at.latitude, at.longitude, 0.0f, 0, "<b>Fish</b> & Chips", "Open <i>late</i>", -1, true));
    widget->getTrackManager()->displayTrack(
        track, OverlayTesting::solidBitmap(16, 16, { 0, 160, 0, 255 }), nullptr, false, nullptr);
    ASSERT_TRUE(waitUntilSettled(*widget));

    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        WidgetTesting::waitFor([] { return QApplication::activeModalWidget() != nullptr; });
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            box->accept();
        }
    });
    press(widget.get(), QPoint(320, 236));
    release(widget.get(), QPoint(320, 236));
    EXPECT_EQ(title, QStringLiteral("Waypoint"));
    EXPECT_EQ(text, QStringLiteral("Name: <b>Fish</b> & Chips\nOpen <i>late</i>"));
    EXPECT_EQ(format, Qt::PlainText);
}

// Overlays (tracks, markers) show above zoom level 3 only.
TEST_F(MapWidgetTest, OverlaysShowFromZoomFour)
{
    openWithoutMap(4);
    auto overlay = std::make_shared<MapGenerator::ListOverlay>();
    const auto west = widget->getMapViewPosition()->getGeoPointForPosition(100, 240, false);
    const auto east = widget->getMapViewPosition()->getGeoPointForPosition(540, 240, false);
    overlay->m_items.push_back(std::make_shared<MapGenerator::Polyline>(
        std::make_shared<MapGenerator::PolygonalChain>(std::vector<MapCore::GeoPoint> { west, east }),
        OverlayTesting::paint(0xFF0000FF, MapRenderTheme::RenderDefs::Style::STROKE, 9)));
    {
        MapCore::CoreMutexLocker locker(widget->getOverlayController()->m_mutex);
        widget->getOverlays().push_back(overlay);
    }
    struct Case {
        int zoom;
        bool shown;
    };
    for (const Case c : { Case { 4, true }, Case { 3, false }, Case { 5, true } }) {
        SCOPED_TRACE(c.zoom);
        widget->getMapViewPosition()->setZoomLevel(c.zoom);
        widget->getMapViewPosition()->setCenter(VADUZ);
        ASSERT_TRUE(waitUntilSettled(*widget));
        EXPECT_EQ(grabbed(widget.get()).pixel(320, 240) == qRgb(255, 0, 0), c.shown);
    }
}

// The scale bar's bitmap sits whole in the lower left corner, its left and bottom edges 5
// scaled pixels from the view's, at whole and fractional scale factors alike (below 2 the
// bitmap keeps its unscaled size): on screen and in the exported picture.
TEST_F(MapWidgetTest, TheScaleBarSitsWholeInTheLowerLeftCorner)
{
    struct Case {
        float factor;
        int height;
        QPoint corner;
    };
    const Case cases[] = {
        { 1.0f, 480, { 5, 425 } },
        { 2.0f, 600, { 10, 490 } },
        { 0.5f, 480, { 2, 427 } },
        { 1.5f, 600, { 7, 542 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        MapCore::MapSettings::setScaleFactor(c.factor);
        widget->resize(640, c.height);
        openWithoutMap(14);
        QImage bar;
        {
            const auto scaleBar = widget->getMapScaleBar();
            MapCore::CoreMutexLocker locker(scaleBar->getLock());
            const auto bitmap = scaleBar->getBitmap();
            bar = QImage(bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(), QImage::Format_ARGB32)
                      .copy();
        }

        // Every opaque pixel of the bar shows at its place, and nothing else is drawn.
        const auto expectBarAtTheCorner = [&](const QImage& picture) {
            const QRect box = QRect(c.corner, bar.size()) & picture.rect();
            int opaque = 0;
            int missing = 0;
            for (int y = 0; y < bar.height(); ++y) {
                for (int x = 0; x < bar.width(); ++x) {
                    if (qAlpha(bar.pixel(x, y)) != 255)
                        continue;
                    ++opaque;
                    const QPoint at = c.corner + QPoint(x, y);
                    missing += !picture.rect().contains(at)
                        || (picture.pixel(at) & 0xFFFFFF) != (bar.pixel(x, y) & 0xFFFFFF);
                }
            }
            EXPECT_GT(opaque, 100);
            EXPECT_EQ(missing, 0);
            EXPECT_EQ(pixelsOtherThan(picture, BACKGROUND), pixelsOtherThan(picture, BACKGROUND, box))
                << "only the bar is drawn";
        };
        expectBarAtTheCorner(grabbed(widget.get()));
        const auto exported = widget->getMapAsImage();
        ASSERT_TRUE(exported);
        expectBarAtTheCorner(QImage(
            exported->getPixels(), exported->getWidth(), exported->getHeight(), QImage::Format_ARGB32));
    }
}

} // namespace

namespace {

// The busy dialog of a web request: endless and window-modal; cancelling forgets it, and
// a second request's dialog takes the place of the first.
TEST_F(MapWidgetTest, TheBusyDialog)
{
    widget->createProgessDialog(QStringLiteral("Search"), QStringLiteral("Searching…"));
    QPointer<QProgressDialog> first = widget->getProgressDialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->maximum(), 0);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->labelText(), QStringLiteral("Searching…"));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::FramelessWindowHint));

    widget->createProgessDialog(QStringLiteral("Search"), QStringLiteral("Again"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the first dialog is gone";
    QPointer<QProgressDialog> second = widget->getProgressDialog();
    ASSERT_TRUE(second);
    QPushButton* cancel = second->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_EQ(widget->getProgressDialog(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
}

} // namespace
