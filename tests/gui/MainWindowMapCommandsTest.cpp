// The main window's map, theme and view commands through the real window under the
// offscreen platform: the file dialogs and message boxes answered by the test.

#include "core/MapSettings.h"
#include "mapview/MapViewPosition.h"
#include "renderer/MapJobProcessor.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <QUrl>

using namespace WidgetTesting;
using namespace MainWindowRun;
using MapGenerator::MapJobProcessor;

namespace {

const QRgb BACKGROUND = qRgb(0xEE, 0xEE, 0xEE);

// Stands in for the system browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Whether most of the picture is map, not background.
bool showsAMap(QWidget* widget)
{
    const QImage shown = grabbed(widget);
    return pixelsOtherThan(shown, BACKGROUND) > shown.width() * shown.height() / 2;
}

class MapCommandsTest : public Fixture {
protected:
    // Opens through the open-map dialog, answering the position question.
    void openThroughDialog(const QString& path, QMessageBox::StandardButton keep)
    {
        BoxAnswers boxes({ keep });
        FileChoice choice(path);
        form()->actionOpenMap->trigger();
        EXPECT_TRUE(choice.answered());
        EXPECT_EQ(choice.caption, QStringLiteral("Open offline map"));
        EXPECT_EQ(choice.filters,
            QStringList({ "Offline Map Files (*.sqlitedb *.map)", "Mapsforge maps (*.map)",
                "OSMDroid SQLite (*.sqlitedb)" }));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Question"));
    }

    // Within the tile file's area and zoom levels.
    void showVaduz()
    {
        map()->getMapViewPosition()->setZoomLevel(13);
        map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.141, 9.5215));
    }

    std::shared_ptr<MapCore::MapPosition> position() const
    {
        return map()->getMapViewPosition()->getMapPosition();
    }
};

// Two vector maps and a tile file one after another, each shown; the recent list and the
// next start follow.
TEST_F(MapCommandsTest, OpensVectorMapsAndTileFilesAndTheNextStartShowsTheLast)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    const QString maps[] = { testData("real/liechtenstein.map"),
        testData("raster/liechtenstein-z8-14.sqlitedb"), testData("real/andorra.map") };
    const int types[]
        = { MapJobProcessor::VECTOR_MAP, MapJobProcessor::SQLITE_TILES, MapJobProcessor::VECTOR_MAP };
    // The tile file, which has no start position of its own, keeps Liechtenstein's.
    const QMessageBox::StandardButton keep[] = { QMessageBox::No, QMessageBox::Yes, QMessageBox::No };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(maps[i].toStdString());
        openThroughDialog(maps[i], keep[i]);
        ASSERT_TRUE(waitUntilSettled(*map()));
        EXPECT_EQ(QString::fromStdString(map()->getMapPath()), maps[i]);
        EXPECT_EQ(map()->getLoadedMapType(), types[i]);
        EXPECT_TRUE(showsAMap(map()));
        EXPECT_EQ(settings()->lastMapType, types[i]);
        EXPECT_EQ(settings()->lastMapDir, maps[i]);
        showVaduz();
    }
    EXPECT_EQ(settings()->recentMaps, QStringList({ maps[2], maps[1], maps[0] }));
    EXPECT_EQ(form()->menuRecent_maps->actions().size(), 3);

    // The same map again stays once, in front.
    {
        BoxAnswers boxes({ QMessageBox::Yes });
        EXPECT_TRUE(window->openOfflineMap(maps[1], true));
    }
    EXPECT_EQ(settings()->recentMaps, QStringList({ maps[1], maps[2], maps[0] }));

    stop();
    start(true);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), maps[1]);
    EXPECT_TRUE(showsAMap(map()));
}

// "Yes" keeps the centre and zoom level, "No" opens the map at its own start.
TEST_F(MapCommandsTest, TheKeepPositionAnswerBothWays)
{
    TESSALINE_REQUIRE_TESTDATA();
    const QString liechtenstein = testData("real/liechtenstein.map");
    start(false);
    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(liechtenstein, true));
    }
    const auto ownStart = position();
    map()->getMapViewPosition()->setZoomLevel(15);
    map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.2, 9.55));
    const auto moved = position();

    {
        BoxAnswers boxes({ QMessageBox::Yes });
        ASSERT_TRUE(window->openOfflineMap(liechtenstein, true));
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    EXPECT_EQ(position()->zoomLevel, 15);
    EXPECT_NEAR(position()->geoPoint.latitude, moved->geoPoint.latitude, 1e-9);
    EXPECT_NEAR(position()->geoPoint.longitude, moved->geoPoint.longitude, 1e-9);

    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(liechtenstein, true));
    }
    EXPECT_EQ(position()->zoomLevel, ownStart->zoomLevel);
    EXPECT_NEAR(position()->geoPoint.latitude, ownStart->geoPoint.latitude, 1e-9);
    EXPECT_NEAR(position()->geoPoint.longitude, ownStart->geoPoint.longitude, 1e-9);
    EXPECT_FALSE(settings()->mapSettings->startPosition);
}

// The type comes from the ending in any letter case; folders with non-ASCII letters open.
TEST_F(MapCommandsTest, MapTypeByEndingAndNonAsciiFolders)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    const QString base = QString::fromStdString(folder.path());
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("Karten Zürich ÄÖÜ")));
    struct Case {
        QString link;
        QString target;
        int type;
    };
    const Case cases[] = {
        { base + "/UPPER.MAP", testData("real/liechtenstein.map"), MapJobProcessor::VECTOR_MAP },
        { base + QStringLiteral("/Karten Zürich ÄÖÜ/vaduz.map"), testData("real/liechtenstein.map"),
            MapJobProcessor::VECTOR_MAP },
        { base + QStringLiteral("/Karten Zürich ÄÖÜ/tiles.SQLITEDB"),
            testData("raster/liechtenstein-z8-14.sqlitedb"), MapJobProcessor::SQLITE_TILES },
        { base + "/tiles.bin", testData("raster/liechtenstein-z8-14.sqlitedb"),
            MapJobProcessor::SQLITE_TILES },
    };
    start(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        ASSERT_TRUE(QFile::link(c.target, c.link));
        // Tile files keep the position of the vector map before them.
        BoxAnswers boxes({ c.type == MapJobProcessor::VECTOR_MAP ? QMessageBox::No : QMessageBox::Yes });
        EXPECT_TRUE(window->openOfflineMap(c.link, true));
        EXPECT_EQ(boxes.shown.size(), 1u) << "only the position question";
        EXPECT_EQ(map()->getLoadedMapType(), c.type);
        EXPECT_EQ(settings()->lastMapType, c.type);
        EXPECT_EQ(settings()->recentMaps.front(), c.link);
        ASSERT_TRUE(waitUntilSettled(*map()));
        EXPECT_TRUE(showsAMap(map()));
        showVaduz();
    }
}

// Files that are no maps, or are gone: told so, the previous map still shown, the recent
// maps as they were.
TEST_F(MapCommandsTest, BadMapFilesLeaveThePreviousMap)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    ASSERT_TRUE(TestSupport::writeFile(folder.file("text.map"), "not a map at all\n"));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("empty.map"), ""));
    const QString liechtenstein = testData("real/liechtenstein.map");
    start(false);
    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(liechtenstein, true));
    }
    ASSERT_TRUE(waitUntilSettled(*map()));
    const QStringList recent = settings()->recentMaps;

    const std::string bad[] = { folder.file("text.map"), folder.file("empty.map"), folder.file("removed.map"),
        folder.file("removed.sqlitedb") };
    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        BoxAnswers boxes({ QMessageBox::Yes });
        EXPECT_FALSE(window->openOfflineMap(QString::fromStdString(path), true));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[1].text,
            QStringLiteral(
                "Error while opening map file! Only Mapsforge (.map) and OSMDroid SQLite (.sdlitedb) "
                "offline maps are supported."));
        EXPECT_EQ(settings()->recentMaps, recent);
        EXPECT_EQ(settings()->lastMapDir, liechtenstein);
    }
    // A file removed between choosing and opening: the dialog's choice is gone by then.
    {
        BoxAnswers boxes({ QMessageBox::No });
        EXPECT_FALSE(window->openOfflineMap(QString::fromStdString(folder.file("removed.map")), false));
        EXPECT_TRUE(boxes.shown.empty()) << "the start-up load neither asks nor tells";
    }
}

// A theme applied, reset and reloaded: the picture re-rendered each time, the recent themes
// and the remembered folders as the user would expect them.
TEST_F(MapCommandsTest, OpenResetAndReloadTheme)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(testData("real/liechtenstein.map"), true));
    }
    // Streets of Vaduz, which the two themes draw differently.
    map()->getMapViewPosition()->setZoomLevel(16);
    map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.1410, 9.5215));
    ASSERT_TRUE(waitUntilSettled(*map()));
    const QImage defaultPicture = grabbed(map());
    const std::string defaultTheme = settings()->mapSettings->defaultRenderThemeFile;

    const QString sample = testData("rendertheme-osmarender/osmarender.xml");
    {
        FileChoice choice(sample);
        form()->actionOpenStyle->trigger();
        EXPECT_EQ(choice.caption, QStringLiteral("Open Mapsforge XML theme"));
        EXPECT_EQ(choice.filters, QStringList({ "Mapsforge XML theme (*.xml)" }));
    }
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_NE(grabbed(map()), defaultPicture) << "drawn with the sample theme";
    EXPECT_EQ(settings()->mapSettings->renderThemeFile, sample.toStdString());
    EXPECT_EQ(settings()->recentStyles, QStringList({ sample }));
    EXPECT_EQ(settings()->lastStyleDir, sample);
    EXPECT_EQ(form()->menuRecent_styles->actions().size(), 1);
    EXPECT_TRUE(form()->menuRecent_styles->actions().front()->isEnabled());

    form()->actionReset_theme->trigger();
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(grabbed(map()), defaultPicture) << "drawn with the default theme again";
    EXPECT_EQ(settings()->mapSettings->renderThemeFile, defaultTheme);
    EXPECT_EQ(settings()->recentStyles, QStringList({ sample })) << "a reset adds no recent entry";
    EXPECT_EQ(settings()->lastStyleDir, QFileInfo(sample).absolutePath() + "/");
    EXPECT_EQ(openStore().value("lastStyleDir").toString(), settings()->lastStyleDir) << "and is saved";

    form()->actionReloadTheme->trigger();
    EXPECT_EQ(settings()->recentStyles, QStringList({ QString::fromStdString(defaultTheme), sample }));

    // From the recent submenu.
    form()->menuRecent_styles->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(settings()->mapSettings->renderThemeFile, sample.toStdString());
    EXPECT_NE(grabbed(map()), defaultPicture);
}

// Themes that cannot be read are reported and change nothing; one that does not parse
// leaves the map open and the window working.
TEST_F(MapCommandsTest, BadThemes)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    ASSERT_TRUE(TestSupport::writeFile(folder.file("broken.xml"), "<rendertheme><rule e=\"way\" k=\"x\""));
    start(false);
    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(testData("real/liechtenstein.map"), true));
    }
    const std::string theme = settings()->mapSettings->renderThemeFile;
    {
        BoxAnswers boxes;
        EXPECT_FALSE(window->openThemeFile(QString::fromStdString(folder.file("missing.xml")), true, false));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Error while Mapsforge XML render theme."));
    }
    EXPECT_EQ(settings()->mapSettings->renderThemeFile, theme);
    EXPECT_TRUE(settings()->recentStyles.isEmpty());

    window->openThemeFile(QString::fromStdString(folder.file("broken.xml")), true, false);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), testData("real/liechtenstein.map"));
    window->actionResetRenderThemeToDefault();
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_TRUE(showsAMap(map()));
}

// Zoom, typed coordinates and docks; with no map open the map commands do nothing.
TEST_F(MapCommandsTest, ZoomTypedCoordinatesAndDocks)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    form()->actionZoomIn->trigger();
    form()->actionZoomOut->trigger();
    form()->edtLatitude->setText(QStringLiteral("47.1"));
    QTest::mousePress(form()->btnGotoGPSLocation, Qt::LeftButton);
    QTest::mouseRelease(form()->btnGotoGPSLocation, Qt::LeftButton);
    // Theme changes wait for the next map; the picture to save or print is missing.
    form()->actionReset_theme->trigger();
    form()->actionReloadTheme->trigger();
    {
        TestSupport::TempDir folder;
        BoxAnswers boxes;
        FileChoice choice(QString::fromStdString(folder.file("map.png")));
        form()->actionSaveMap->trigger();
        EXPECT_TRUE(choice.answered());
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("map.png"))));
    }
    EXPECT_FALSE(map()->getMapViewPosition()) << "still no map, and nothing touched";

    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(testData("real/liechtenstein.map"), true));
    }
    struct Case {
        const char* latitude;
        const char* longitude;
        double expectedLatitude;
        double expectedLongitude;
    };
    const Case cases[] = {
        { "47.125", "9.5", 47.125, 9.5 },
        { "abc", "16.3", 0, 16.3 },
        { "", "", 0, 0 },
        { "91", "-181", 0, 0 },
        { " 47.2 ", "9.55", 47.2, 9.55 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " / " + c.longitude);
        form()->edtLatitude->setText(QString::fromLatin1(c.latitude));
        form()->edtLongitude->setText(QString::fromLatin1(c.longitude));
        // The button acts when it goes down.
        QTest::mousePress(form()->btnGotoGPSLocation, Qt::LeftButton);
        EXPECT_NEAR(position()->geoPoint.latitude, c.expectedLatitude, 1e-6);
        EXPECT_NEAR(position()->geoPoint.longitude, c.expectedLongitude, 1e-6);
        QTest::mouseRelease(form()->btnGotoGPSLocation, Qt::LeftButton);
    }

    ASSERT_TRUE(waitUntilSettled(*map()));
    const int zoom = position()->zoomLevel;
    form()->actionZoomIn->trigger();
    EXPECT_TRUE(
        waitFor([&] { return position()->zoomLevel == zoom + 1 && !map()->isZoomAnimatorRunning(); }));
    form()->actionZoomOut->trigger();
    form()->actionZoomOut->trigger();
    EXPECT_TRUE(
        waitFor([&] { return position()->zoomLevel == zoom - 1 && !map()->isZoomAnimatorRunning(); }));

    QDockWidget* docks[] = { form()->dockWidgetSearch, form()->dockWidgetTracks };
    QAction* toggles[] = { form()->actionShow_hide_search_window, form()->actionShow_hide_tracks_window };
    for (int i = 0; i < 2; ++i) {
        const bool hidden = docks[i]->isHidden();
        toggles[i]->trigger();
        EXPECT_EQ(docks[i]->isHidden(), !hidden);
        toggles[i]->trigger();
        EXPECT_EQ(docks[i]->isHidden(), hidden);
    }
    toggles[0]->trigger();
    stop();
    EXPECT_TRUE(openStore().value("hideSearchDockWidget").toBool());
}

// The web pages go to the system browser; Exit ends the event loop.
TEST_F(MapCommandsTest, WebPagesAndExit)
{
    start(false);
    UrlRecorder browser;
    for (const char* scheme : { "http", "https" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
    // Each page opens once, over HTTPS, and no two commands open the same page.
    QSet<QString> pages;
    for (QAction* action : { form()->actionChangelog, form()->actionApp_website,
             form()->actionOpenAndroMaps_website, form()->actionMOBAC_website,
             form()->actionTessaline_Map_support_forum }) {
        action->trigger();
        ASSERT_EQ(browser.opened.size(), 1) << action->text().toStdString();
        const QUrl page = browser.opened.takeLast();
        EXPECT_EQ(page.scheme(), "https") << action->text().toStdString();
        EXPECT_FALSE(page.host().isEmpty()) << action->text().toStdString();
        pages.insert(page.toString());
    }
    EXPECT_EQ(pages.size(), 5);
    for (const char* scheme : { "http", "https" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    QTimer::singleShot(0, form()->actionExit, &QAction::trigger);
    QTimer failsafe;
    failsafe.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::exit(1);
    });
    failsafe.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

} // namespace

#include "MainWindowMapCommandsTest.moc"
