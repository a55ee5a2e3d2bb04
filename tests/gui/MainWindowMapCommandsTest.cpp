// The main window's map, theme and view commands through the real window under the
// offscreen platform: the file dialogs and message boxes answered by the test.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "dialogs/SettingsDialog.h"
#include "graphics/AGGBitmap.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "renderer/JobParameters.h"
#include "renderer/MapJobProcessor.h"
#include "rendertheme/XmlRenderTheme.h"
#include "tests/dialogs/TypedCoordinateCases.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace WidgetTesting;
using namespace MainWindowRun;
using MapCore::MercatorProjection;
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

// Whether the picture is the red background of the test theme, but for the scale bar.
bool drawnInRed(QWidget* widget)
{
    const QImage shown = grabbed(widget);
    return pixelsOtherThan(shown, qRgb(0xFF, 0, 0)) < shown.width() * shown.height() / 50;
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

    // The real map opened as the user does, answering "No" to keeping the position.
    bool openLiechtenstein()
    {
        BoxAnswers boxes({ QMessageBox::No });
        return window->openOfflineMap(testData("real/liechtenstein.map"), true);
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

    QByteArray scaleBarPixels() const
    {
        const auto bar = map()->getMapScaleBar();
        MapCore::CoreMutexLocker locker(bar->getLock());
        const auto bitmap = bar->getBitmap();
        if (!bitmap || !bitmap->getPixels())
            return QByteArray();
        return QByteArray(
            reinterpret_cast<const char*>(bitmap->getPixels()), bitmap->getWidth() * bitmap->getHeight() * 4);
    }

    std::string scaleBarLabel() const
    {
        const auto bar = map()->getMapScaleBar();
        MapCore::CoreMutexLocker locker(bar->getLock());
        return bar->getLabel();
    }

    // Types the factor into the settings dialog and presses OK; the factor shown when the
    // dialog opened must be the one chosen before, if any.
    void chooseScaleFactor(double factor)
    {
        ModalAnswer<SettingsDialog> answer([this, factor](SettingsDialog* dialog) {
            auto* spin = dialog->findChild<QDoubleSpinBox*>("spnMapScaleFactor");
            EXPECT_EQ(spin->value(), static_cast<double>(settings()->mapScaleFactor));
            spin->selectAll();
            QTest::keyClicks(spin, spin->locale().toString(factor, 'f', 2));
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        });
        form()->actionSettings->trigger();
        EXPECT_TRUE(answer.answered());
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

// A tile file opened without keeping the position shows its tiles: at its least detailed
// level (zoom 8), over the middle of what it holds, which is in Liechtenstein.
TEST_F(MapCommandsTest, ATileFileOpensWhereItsTilesAre)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    map()->getMapViewPosition()->setZoomLevel(13);
    map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.5, 10.5));
    openThroughDialog(testData("raster/liechtenstein-z8-14.sqlitedb"), QMessageBox::No);
    ASSERT_EQ(map()->getLoadedMapType(), MapJobProcessor::SQLITE_TILES);

    EXPECT_EQ(position()->zoomLevel, 8);
    EXPECT_GT(position()->geoPoint.latitude, 47.05);
    EXPECT_LT(position()->geoPoint.latitude, 47.27);
    EXPECT_GT(position()->geoPoint.longitude, 9.47);
    EXPECT_LT(position()->geoPoint.longitude, 9.64);
    ASSERT_TRUE(waitUntilSettled(*map()));
    // The one tile of zoom 8 fills the middle of the window; the rest is background.
    const QImage shown = grabbed(map());
    EXPECT_NE(shown.pixel(shown.width() / 2, shown.height() / 2), BACKGROUND);
    EXPECT_GT(pixelsOtherThan(shown, BACKGROUND), 200 * 200);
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

// Files that are no maps chosen in the open-map dialog, by path or from the recent maps, and
// typed paths that are gone, with either answer to the position question: told so, and the
// previous map still shown where it was, the recent maps as they were, and its position
// stored at exit.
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
    showVaduz();
    ASSERT_TRUE(waitUntilSettled(*map()));
    ASSERT_TRUE(showsAMap(map()));
    const QImage picture = grabbed(map());
    const auto shown = position();
    // An entry of the recent maps whose file is there but is no map.
    const QString notAMap = QString::fromStdString(folder.file("text.map"));
    settings()->recentMaps.append(notAMap);
    window->updateRecentFilesMenu();
    const QStringList recent = settings()->recentMaps;

    enum class Way { Path, Dialog, RecentMaps };
    struct Case {
        Way way;
        QString path;
        QMessageBox::StandardButton keep;
    };
    const Case cases[] = {
        { Way::Path, QString::fromStdString(folder.file("text.map")), QMessageBox::Yes },
        { Way::Path, QString::fromStdString(folder.file("empty.map")), QMessageBox::No },
        { Way::Dialog, QString::fromStdString(folder.file("text.map")), QMessageBox::No },
        { Way::Path, QString::fromStdString(folder.file("removed.sqlitedb")), QMessageBox::No },
        { Way::Path, QString::fromStdString(folder.file("removed.map")), QMessageBox::Yes },
        { Way::RecentMaps, notAMap, QMessageBox::Yes },
        { Way::RecentMaps, notAMap, QMessageBox::No },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.keep == QMessageBox::Yes ? ", keep" : ", don't keep"));
        BoxAnswers boxes({ c.keep });
        if (c.way == Way::Path) {
            EXPECT_FALSE(window->openOfflineMap(c.path, true));
        } else if (c.way == Way::Dialog) {
            FileChoice choice(c.path);
            form()->actionOpenMap->trigger();
            EXPECT_TRUE(choice.answered());
        } else {
            QAction* entry = form()->menuRecent_maps->actions().last();
            ASSERT_EQ(entry->data().toString(), notAMap);
            entry->trigger();
        }
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Do you want to keep the current map position?"));
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[1].text,
            QStringLiteral(
                "Error while opening map file! Only Mapsforge (.map) and OSMDroid SQLite (.sqlitedb) "
                "offline maps are supported."));
        EXPECT_EQ(settings()->recentMaps, recent);
        EXPECT_EQ(settings()->lastMapDir, liechtenstein);

        EXPECT_EQ(QString::fromStdString(map()->getMapPath()), liechtenstein);
        EXPECT_EQ(position()->geoPoint, shown->geoPoint);
        EXPECT_EQ(position()->zoomLevel, shown->zoomLevel);
        ASSERT_TRUE(waitUntilSettled(*map()));
        EXPECT_EQ(grabbed(map()), picture) << "the previous map is still drawn";
    }
    // A file removed between choosing and opening: the dialog's choice is gone by then.
    {
        BoxAnswers boxes({ QMessageBox::No });
        EXPECT_FALSE(window->openOfflineMap(QString::fromStdString(folder.file("removed.map")), false));
        EXPECT_TRUE(boxes.shown.empty()) << "the start-up load neither asks nor tells";
    }

    // The position stored at exit is the map's, and the next start shows the map there.
    stop();
    EXPECT_TRUE(openStore().value("positionIsDefined").toBool());
    EXPECT_EQ(openStore().value("mapLatitude").toDouble(), shown->geoPoint.latitude);
    EXPECT_EQ(openStore().value("mapLongitude").toDouble(), shown->geoPoint.longitude);
    EXPECT_EQ(openStore().value("mapZoom").toInt(), shown->zoomLevel);
    start(true);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), liechtenstein);
    EXPECT_EQ(position()->geoPoint, shown->geoPoint);
    EXPECT_TRUE(showsAMap(map()));
}

// A map chosen from the recent maps whose file has been moved away since: said to be gone,
// naming its path, before anything is asked; its entry leaves the submenu and the stored
// recent maps, and the map shown stays where it was, with the start position as it was.
TEST_F(MapCommandsTest, ARecentMapThatIsGoneIsSaidToBeGone)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    const QString liechtenstein = testData("real/liechtenstein.map");
    const QString moved = QString::fromStdString(folder.file("moved.map"));
    ASSERT_TRUE(QFile::copy(testData("real/andorra.map"), moved));
    start(false);
    {
        BoxAnswers boxes({ QMessageBox::No });
        ASSERT_TRUE(window->openOfflineMap(moved, true));
    }
    ASSERT_TRUE(openLiechtenstein());
    showVaduz();
    ASSERT_TRUE(waitUntilSettled(*map()));
    ASSERT_TRUE(showsAMap(map()));
    const QImage picture = grabbed(map());
    const auto shown = position();
    const auto remembered = settings()->mapSettings->startPosition;
    ASSERT_EQ(settings()->recentMaps, QStringList({ liechtenstein, moved }));
    ASSERT_TRUE(QFile::rename(moved, QString::fromStdString(folder.file("elsewhere.map"))));
    const auto entries = [&] {
        QStringList texts;
        for (QAction* action : form()->menuRecent_maps->actions())
            texts << action->text();
        return texts;
    };
    ASSERT_EQ(entries(), QStringList({ "liechtenstein.map", "moved.map" }));

    {
        BoxAnswers boxes({ QMessageBox::Yes });
        form()->menuRecent_maps->actions().at(1)->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u) << "no position question";
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].text,
            QStringLiteral("The map file \"%1\" could not be opened: the file does not exist.")
                .arg(QDir::toNativeSeparators(moved)));
    }
    EXPECT_EQ(settings()->recentMaps, QStringList({ liechtenstein }));
    EXPECT_EQ(openStore().value("recentMaps").toStringList(), QStringList({ liechtenstein })) << "stored";
    EXPECT_EQ(entries(), QStringList({ "liechtenstein.map" }));
    EXPECT_EQ(settings()->lastMapDir, liechtenstein);
    EXPECT_EQ(settings()->mapSettings->startPosition, remembered) << "the start position is untouched";

    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), liechtenstein);
    EXPECT_EQ(position()->geoPoint, shown->geoPoint);
    EXPECT_EQ(position()->zoomLevel, shown->zoomLevel);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(grabbed(map()), picture) << "the map shown is still drawn";
}

// A map whose header gives no start position opens in the middle of its bounding box, at
// the map's start zoom level, showing the map.
TEST_F(MapCommandsTest, AMapWithoutAStartPositionOpensInItsMiddle)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    openThroughDialog(testData("real/liechtenstein.map"), QMessageBox::No);
    ASSERT_TRUE(waitUntilSettled(*map()));
    // The header's bounding box: 47.04774 to 47.27128 north, 9.471078 to 9.636217 east.
    EXPECT_NEAR(position()->geoPoint.latitude, (47.04774 + 47.27128) / 2, 1e-6);
    EXPECT_NEAR(position()->geoPoint.longitude, (9.471078 + 9.636217) / 2, 1e-6);
    EXPECT_EQ(position()->zoomLevel, 8) << "a header without a start zoom level starts at 8";
    // At this level the whole country fits into the middle of the view; around it lies the
    // theme's empty land.
    const QImage shown = grabbed(map());
    const QRgb emptyLand = shown.pixel(5, 5);
    const QRect middle(shown.width() / 2 - 20, shown.height() / 2 - 30, 40, 60);
    EXPECT_GT(pixelsOtherThan(shown, emptyLand, middle), 200) << "Liechtenstein's borders and roads";
}

// A scale factor chosen in Settings with a map open is stored for the next start; the open
// map keeps drawing its tiles at the factor it was opened with, also at a place not seen yet,
// and the next start draws at the new factor.
TEST_F(MapCommandsTest, AScaleFactorChosenInSettingsWaitsForTheNextStart)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    showVaduz();
    ASSERT_TRUE(waitUntilSettled(*map()));
    // Drawn for this very position, as the settings command redraws it.
    map()->handleSettingsChanged();
    const QByteArray scaleBar = scaleBarPixels();
    ASSERT_FALSE(scaleBar.isEmpty());

    chooseScaleFactor(1.5);
    EXPECT_EQ(settings()->mapScaleFactor, 1.5f);
    EXPECT_EQ(openStore().value("mapsettings/mapScaleFactor").toDouble(), 1.5);
    EXPECT_EQ(MapCore::MapSettings::getScaleFactor(), 1.0f) << "the running engine keeps its factor";
    EXPECT_EQ(scaleBarPixels(), scaleBar) << "the scale bar still measures the tiles shown";

    // "Go" to Malbun, whose tiles at this zoom level were never drawn.
    form()->edtLatitude->setText(QStringLiteral("47.1030"));
    form()->edtLongitude->setText(QStringLiteral("9.6100"));
    QTest::mouseClick(form()->btnGotoGPSLocation, Qt::LeftButton);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_NEAR(position()->geoPoint.longitude, 9.61, 1e-9);
    EXPECT_TRUE(showsAMap(map())) << "the tiles of the new place are drawn";
    EXPECT_EQ(map()->getFailedTileCount(), 0);

    // The dialog shows the factor that waits; the next start uses it.
    chooseScaleFactor(1.5);
    stop();
    EXPECT_EQ(openStore().value("mapsettings/mapScaleFactor").toDouble(), 1.5);
    start(true);
    EXPECT_EQ(MapCore::MapSettings::getScaleFactor(), 1.5f);
    EXPECT_EQ(MapCore::MapSettings::getTileSizeScaledInt(), 384);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_TRUE(showsAMap(map()));
    EXPECT_EQ(map()->getFailedTileCount(), 0);
}

// A theme applied, reset and reloaded: the picture re-rendered each time, the recent themes
// and the remembered folders as the user would expect them.
TEST_F(MapCommandsTest, OpenResetAndReloadTheme)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    ASSERT_TRUE(openLiechtenstein());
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

// Themes that cannot be read or do not parse are reported and change nothing; the map stays
// open and the window working.
TEST_F(MapCommandsTest, BadThemes)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    ASSERT_TRUE(TestSupport::writeFile(folder.file("broken.xml"), "<rendertheme><rule e=\"way\" k=\"x\""));
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    const std::string theme = settings()->mapSettings->renderThemeFile;
    for (const char* name : { "missing.xml", "broken.xml" }) {
        SCOPED_TRACE(name);
        BoxAnswers boxes;
        EXPECT_FALSE(window->openThemeFile(QString::fromStdString(folder.file(name)), true, false));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Error while opening Mapsforge XML render theme."));
        EXPECT_EQ(settings()->mapSettings->renderThemeFile, theme);
        EXPECT_TRUE(settings()->recentStyles.isEmpty());
    }
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), testData("real/liechtenstein.map"));
    window->actionResetRenderThemeToDefault();
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_TRUE(showsAMap(map()));
}

// A well-formed theme with a red background whose rules nest `depth` deep, beyond what the
// loader builds when deeper than it allows.
std::string themeWithNestedRules(int depth)
{
    std::string xml = "<rendertheme map-background=\"#ff0000\">";
    for (int i = 0; i < depth; ++i)
        xml += "<rule e=\"way\" k=\"highway\" v=\"*\">";
    for (int i = 0; i < depth; ++i)
        xml += "</rule>";
    return xml + "</rendertheme>";
}

// Files that would give no whole theme (also one whose rules nest deeper than the loader
// builds) are refused when chosen in the theme dialog: a box says so, the map keeps its theme and goes on drawing, and the file is recorded nowhere. A
// real theme is applied, also one with elements and attributes the loader does not know.
TEST_F(MapCommandsTest, AFileThatGivesNoThemeIsRefused)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    const QString text = QString::fromStdString(folder.file("notes.xml"));
    const QString other = QString::fromStdString(folder.file("gpx.xml"));
    const QString cut = QString::fromStdString(folder.file("cut.xml"));
    const QString half = QString::fromStdString(folder.file("half.xml"));
    const QString open = QString::fromStdString(folder.file("open.xml"));
    const QString red = QString::fromStdString(folder.file("red.xml"));
    const QString strange = QString::fromStdString(folder.file("strange.xml"));
    const QString deep = QString::fromStdString(folder.file("deep.xml"));
    ASSERT_TRUE(TestSupport::writeFile(deep.toStdString(), themeWithNestedRules(120)));
    ASSERT_TRUE(TestSupport::writeFile(text.toStdString(), "Shopping: bread, milk.\n"));
    ASSERT_TRUE(TestSupport::writeFile(other.toStdString(),
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"47.1\" lon=\"9.5\"/></gpx>\n"));
    ASSERT_TRUE(TestSupport::writeFile(cut.toStdString(), "<?xml version=\"1.0\"?>\n<!-- a theme follows"));
    // The sample theme half copied: the rules up to the cut would stand.
    const std::string sample
        = TestSupport::readFile(testData("rendertheme-osmarender/osmarender.xml").toStdString());
    ASSERT_TRUE(TestSupport::writeFile(half.toStdString(), sample.substr(0, sample.size() / 2)));
    ASSERT_TRUE(TestSupport::writeFile(open.toStdString(),
        "<rendertheme map-background=\"#ff0000\"><rule e=\"way\" k=\"highway\" v=\"*\">"
        "<line stroke=\"#0000ff\" stroke-width=\"4\"></rule></rendertheme>"));
    ASSERT_TRUE(TestSupport::writeFile(red.toStdString(), "<rendertheme map-background=\"#ff0000\"/>"));
    ASSERT_TRUE(TestSupport::writeFile(strange.toStdString(),
        "<rendertheme map-background=\"#ff0000\" flavour=\"dark\"><legend><entry/></legend>"
        "<rule e=\"node\" k=\"nothing\" v=\"here\" priority=\"2\"><hatch/></rule></rendertheme>"));
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    showVaduz();

    struct Case {
        QString path;
        bool applied;
    };
    const Case cases[] = {
        { text, false },
        { other, false },
        { cut, false },
        { half, false },
        { open, false },
        { red, true },
        { half, false },
        { strange, true },
        { deep, false },
        { open, false },
    };
    // Back and forth, so that each refusal is followed by tiles not drawn before.
    double longitude = 9.5215;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(waitUntilSettled(*map()));
        const QImage picture = grabbed(map());
        const std::string theme = settings()->mapSettings->renderThemeFile;
        const QStringList recent = settings()->recentStyles;
        const QString lastStyle = settings()->lastStyleDir;
        const int entries = form()->menuRecent_styles->actions().size();

        BoxAnswers boxes;
        FileChoice choice(c.path);
        form()->actionOpenStyle->trigger();
        EXPECT_TRUE(choice.answered());
        ASSERT_TRUE(waitUntilSettled(*map()));
        if (c.applied) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(settings()->recentStyles.front(), c.path);
            EXPECT_EQ(settings()->mapSettings->renderThemeFile, c.path.toStdString());
            EXPECT_EQ(openStore().value("lastStyleDir").toString(), c.path);
            EXPECT_TRUE(drawnInRed(map())) << "drawn with the chosen theme";
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Error while opening Mapsforge XML render theme."));
        EXPECT_EQ(settings()->mapSettings->renderThemeFile, theme);
        EXPECT_EQ(settings()->recentStyles, recent);
        EXPECT_EQ(settings()->lastStyleDir, lastStyle);
        EXPECT_EQ(openStore().value("lastStyleDir").toString(), lastStyle);
        EXPECT_EQ(form()->menuRecent_styles->actions().size(), entries);
        EXPECT_EQ(grabbed(map()), picture) << "the map keeps its theme";

        // The map goes on drawing with it at a place not seen yet.
        longitude = longitude > 9.53 ? 9.5215 : 9.545;
        map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.141, longitude));
        ASSERT_TRUE(waitUntilSettled(*map()));
        EXPECT_EQ(map()->getFailedTileCount(), 0);
        if (settings()->recentStyles.isEmpty()) {
            EXPECT_NE(grabbed(map()), picture);
            EXPECT_TRUE(showsAMap(map()));
        } else {
            EXPECT_TRUE(drawnInRed(map()));
        }
    }
}

// A stored theme that gives no whole theme (no XML, a copy cut in the middle, rules nested
// deeper than the loader builds) leaves the next start to the built-in style; a stored
// theme that is one is applied.
TEST_F(MapCommandsTest, AStoredThemeThatGivesNoThemeFallsBackToTheBuiltInStyle)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    const std::string text = folder.file("notes.xml");
    const std::string half = folder.file("half.xml");
    const std::string red = folder.file("red.xml");
    ASSERT_TRUE(TestSupport::writeFile(text, "Shopping: bread, milk.\n"));
    const std::string sample
        = TestSupport::readFile(testData("rendertheme-osmarender/osmarender.xml").toStdString());
    ASSERT_TRUE(TestSupport::writeFile(half, sample.substr(0, sample.size() / 2)));
    ASSERT_TRUE(TestSupport::writeFile(red, "<rendertheme map-background=\"#ff0000\"/>"));
    const std::string deep = folder.file("deep.xml");
    ASSERT_TRUE(TestSupport::writeFile(deep, themeWithNestedRules(120)));
    store({ { "lastMapType", MapJobProcessor::VECTOR_MAP },
        { "lastMapDir", testData("real/liechtenstein.map") } });

    // The built-in style's picture, with no theme stored.
    start(true);
    ASSERT_TRUE(waitUntilSettled(*map()));
    const QImage builtIn = grabbed(map());
    ASSERT_TRUE(showsAMap(map()));
    const std::string defaultTheme = settings()->mapSettings->defaultRenderThemeFile;
    stop();

    struct Case {
        std::string stored;
        bool builtInStyle;
    };
    for (const Case& c : { Case { text, true }, Case { half, true }, Case { deep, true }, Case { red, false } }) {
        SCOPED_TRACE(c.stored);
        store({ { "lastStyleDir", QString::fromStdString(c.stored) } });
        start(true);
        ASSERT_TRUE(waitUntilSettled(*map()));
        EXPECT_EQ(map()->getFailedTileCount(), 0);
        EXPECT_EQ(map()->getJobParameters()->theme->path, c.builtInStyle ? defaultTheme : c.stored);
        if (c.builtInStyle)
            EXPECT_EQ(grabbed(map()), builtIn);
        else
            EXPECT_TRUE(drawnInRed(map()));
        stop();
    }
}

// What the status line names: zoom level, latitude and longitude; a zoom level of -1 when
// it names nothing.
struct StatusLine {
    int zoom = -1;
    double latitude = 0;
    double longitude = 0;
};

StatusLine readStatusLine(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Zoom: (\\d+), Lat: ([-+.0-9e]+), Lon: ([-+.0-9e]+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    StatusLine line;
    if (match.hasMatch()) {
        line.zoom = match.captured(1).toInt();
        line.latitude = match.captured(2).toDouble();
        line.longitude = match.captured(3).toDouble();
    }
    return line;
}

// After every command that moves or zooms the map, the status line names the zoom level
// the map is at and the place in its middle.
TEST_F(MapCommandsTest, TheStatusLineFollowsTheCommands)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    window->resize(1400, 700);
    const auto expectStatusNamesTheMap = [this](const char* after) {
        SCOPED_TRACE(after);
        const StatusLine line = readStatusLine(window->getStatusLabel()->text());
        const auto shown = position();
        EXPECT_EQ(line.zoom, shown->zoomLevel) << window->getStatusLabel()->text().toStdString();
        // Within a pixel of the centre.
        const double pixel = 360.0 / (256.0 * (1 << shown->zoomLevel));
        EXPECT_NEAR(line.latitude, shown->geoPoint.latitude, pixel);
        EXPECT_NEAR(line.longitude, shown->geoPoint.longitude, pixel);
    };

    // The pointer over the empty map leaves no status line; the map opens at its own start.
    openThroughDialog(testData("real/liechtenstein.map"), QMessageBox::No);
    expectStatusNamesTheMap("opening a map");
    ASSERT_EQ(position()->zoomLevel, 8);

    form()->edtLatitude->setText(QStringLiteral("47.1030"));
    form()->edtLongitude->setText(QStringLiteral("9.6100"));
    QTest::mouseClick(form()->btnGotoGPSLocation, Qt::LeftButton);
    expectStatusNamesTheMap("Go");
    EXPECT_NEAR(readStatusLine(window->getStatusLabel()->text()).latitude, 47.103, 0.01);

    QWidget* zoomIn = form()->mainToolBar->widgetForAction(form()->actionZoomIn);
    QWidget* zoomOut = form()->mainToolBar->widgetForAction(form()->actionZoomOut);
    ASSERT_TRUE(zoomIn && zoomIn->isVisible());
    ASSERT_TRUE(zoomOut && zoomOut->isVisible());
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_EQ(readStatusLine(window->getStatusLabel()->text()).zoom, 10);
    expectStatusNamesTheMap("zooming in");
    ASSERT_TRUE(waitFor([&] { return !map()->isZoomAnimatorRunning(); }));
    expectStatusNamesTheMap("the zoom animation");
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_EQ(readStatusLine(window->getStatusLabel()->text()).zoom, 9);
    expectStatusNamesTheMap("zooming out");
    ASSERT_TRUE(waitFor([&] { return !map()->isZoomAnimatorRunning(); }));

    {
        PopupWatcher popup(QStringLiteral("Center here"));
        press(map(), QPoint(100, 80), Qt::RightButton);
        ASSERT_FALSE(popup.entries.isEmpty());
    }
    expectStatusNamesTheMap("Center here");
    EXPECT_GT(std::abs(readStatusLine(window->getStatusLabel()->text()).longitude - 9.61), 0.1);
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
    // Theme changes wait for the next map; the picture to save or print is missing, and a
    // save without one says that it failed.
    form()->actionReset_theme->trigger();
    form()->actionReloadTheme->trigger();
    {
        TestSupport::TempDir folder;
        const QString target = QString::fromStdString(folder.file("map.png"));
        BoxAnswers boxes;
        FileChoice choice(target);
        form()->actionSaveMap->trigger();
        EXPECT_TRUE(choice.answered());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.contains(target)) << boxes.shown[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
    EXPECT_FALSE(map()->getMapViewPosition()) << "still no map, and nothing touched";

    ASSERT_TRUE(openLiechtenstein());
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

// "Go" centres the map on the typed coordinates when both are taken; what is refused is
// said in a box naming the field, whose text is selected, and the map stays where it was.
TEST_F(MapCommandsTest, GoCentresOnTypedCoordinatesAndRefusesWhatIsNone)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    TypedCoordinateCases::UserLocale userLocale;
    const MapCore::GeoPoint before(10.5, 20.25);
    for (const TypedCoordinateCases::Case& c : TypedCoordinateCases::CASES) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.latitude + " / " + c.longitude);
        userLocale.set(c.convention);
        map()->getMapViewPosition()->setCenter(before);
        form()->edtLatitude->setText(QString::fromLatin1(c.latitude));
        form()->edtLongitude->setText(QString::fromLatin1(c.longitude));
        BoxAnswers boxes;
        // The button acts when it goes down.
        QTest::mousePress(form()->btnGotoGPSLocation, Qt::LeftButton);
        QTest::mouseRelease(form()->btnGotoGPSLocation, Qt::LeftButton);
        if (!c.refusal) {
            EXPECT_TRUE(boxes.shown.empty());
            // The map goes no further north or south than its edge.
            EXPECT_NEAR(position()->geoPoint.latitude,
                std::clamp(
                    c.expectedLatitude, MercatorProjection::LATITUDE_MIN, MercatorProjection::LATITUDE_MAX),
                1e-9);
            EXPECT_NEAR(position()->geoPoint.longitude, c.expectedLongitude, 1e-9);
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.shown[0].text, QString::fromLatin1(c.refusal));
        EXPECT_EQ(position()->geoPoint.latitude, before.latitude) << "the map stays";
        EXPECT_EQ(position()->geoPoint.longitude, before.longitude);
        // The refused field's text is selected, for the user to type over it.
        QLineEdit* field = c.refusal == TypedCoordinateCases::LATITUDE_REFUSED ? form()->edtLatitude
                                                                               : form()->edtLongitude;
        EXPECT_EQ(field->selectedText(), field->text());
    }
}

// "Go" beyond the map's top edge shows the edge, and the view's position is the edge: the
// scale bar measures the place shown, as after "Go" to the edge itself, and the exit stores
// the edge as the position to start at.
TEST_F(MapCommandsTest, GoBeyondTheMapsEdgeIsGoToTheEdge)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    showVaduz();
    ASSERT_EQ(position()->zoomLevel, 13);
    struct Bar {
        std::string label;
        QByteArray pixels;
    };
    const auto go = [this](const char* latitude) {
        form()->edtLatitude->setText(QString::fromLatin1(latitude));
        form()->edtLongitude->setText(QStringLiteral("9.5215"));
        BoxAnswers boxes;
        QTest::mouseClick(form()->btnGotoGPSLocation, Qt::LeftButton);
        EXPECT_TRUE(boxes.shown.empty());
        return Bar { scaleBarLabel(), scaleBarPixels() };
    };

    const Bar atTheEdge = go("85.0511");
    EXPECT_EQ(atTheEdge.label, "200 m");
    EXPECT_NE(go("47.141").label, atTheEdge.label) << "the bar measures anew";
    const Bar beyond = go("89.9");
    EXPECT_NEAR(position()->geoPoint.latitude, MercatorProjection::LATITUDE_MAX, 1e-9);
    EXPECT_NEAR(position()->geoPoint.longitude, 9.5215, 1e-9);
    EXPECT_EQ(position()->zoomLevel, 13);
    EXPECT_EQ(beyond.label, atTheEdge.label);
    // Pixel for pixel the bar drawn at the edge itself.
    go("47.141");
    EXPECT_EQ(go("85.05112878").pixels, beyond.pixels);
    stop();
    EXPECT_NEAR(openStore().value("mapLatitude").toDouble(), MercatorProjection::LATITUDE_MAX, 1e-9);
}

// On an account without documents and pictures folders, the file dialogs of the main
// window open in the home folder and propose no name: Return on what they propose writes
// nothing named after a folder.
TEST_F(MapCommandsTest, FileDialogsOpenInTheHomeFolderWhenTheDefaultFolderIsMissing)
{
    TestSupport::TempDir home;
    const TestSupport::HomeScope scope(home.path());
    const QString homePath = QString::fromStdString(home.path());
    start(false);
    ASSERT_EQ(settings()->lastMapSaveDir, homePath + "/Pictures");
    ASSERT_EQ(settings()->lastMapDir, homePath + "/Documents");
    struct Case {
        const char* caption;
        QAction* action;
    };
    const Case cases[] = {
        { "Save map as image", form()->actionSaveMap },
        { "Open offline map", form()->actionOpenMap },
        { "Open Mapsforge XML theme", form()->actionOpenStyle },
        { "Open GPS Track/Waypoints", form()->actionOpenTrack },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        BoxAnswers boxes;
        ModalAnswers::ShownFileDialog shown;
        QString caption;
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) {
            caption = files->windowTitle();
            ModalAnswers::acceptProposal(files, &shown);
        });
        c.action->trigger();
        ASSERT_TRUE(chooser.answered());
        EXPECT_EQ(caption, QLatin1String(c.caption));
        EXPECT_EQ(QDir(shown.directory).canonicalPath(), QDir(homePath).canonicalPath());
        EXPECT_EQ(shown.proposedName, QString());
        EXPECT_TRUE(boxes.shown.empty());
    }
    // The hidden folders of the toolkit's test mode aside, the home folder stays empty.
    EXPECT_EQ(QDir(homePath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// In the window, one wheel step up over the map at a pointer off the middle zooms in by one
// level and moves the centre half the way towards the pointer: what lay halfway between is
// in the middle now, and the place under the pointer stays under it.
TEST_F(MapCommandsTest, AWheelStepZoomsInTowardsThePointer)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(false);
    ASSERT_TRUE(openLiechtenstein());
    showVaduz();
    ASSERT_TRUE(waitUntilSettled(*map()));
    const auto placeAt = [this](QPoint pixel) {
        return map()->getMapViewPosition()->getGeoPointForPosition(pixel.x(), pixel.y(), false);
    };
    const QPoint middle(map()->width() / 2, map()->height() / 2);
    // Halfway to the middle of the lower left quarter, in whole pixels.
    const QPoint half(-(middle.x() / 4), middle.y() / 4);
    const QPoint pointer = middle + half * 2;
    const MapCore::GeoPoint halfway = placeAt(middle + half);
    const MapCore::GeoPoint underPointer = placeAt(pointer);

    EXPECT_TRUE(wheel(map(), pointer, 120));
    ASSERT_EQ(position()->zoomLevel, 14);
    // One pixel at level 14: of longitude, and of latitude at Vaduz (cos 47° is about 0.68).
    const double longitudePixel = 360.0 / (256 << 14);
    const double latitudePixel = longitudePixel * 0.7;
    EXPECT_NEAR(placeAt(middle).longitude, halfway.longitude, longitudePixel);
    EXPECT_NEAR(placeAt(middle).latitude, halfway.latitude, latitudePixel);
    EXPECT_NEAR(placeAt(pointer).longitude, underPointer.longitude, longitudePixel);
    EXPECT_NEAR(placeAt(pointer).latitude, underPointer.latitude, latitudePixel);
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
    failsafe.start(TestSupport::WORK_TIMEOUT_MS);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

} // namespace

#include "MainWindowMapCommandsTest.moc"
