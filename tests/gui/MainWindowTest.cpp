// The main window through its real widgets under the offscreen platform, each test a run of
// the application between an isolated settings store and a fresh settings object: what
// the start-up opens, the recent submenus, the docks, and what the shutdown stores and the
// next start restores, as readable text.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "dialogs/InfoDialog.h"
#include "dialogs/OpenOnlineMapDialog.h"
#include "dialogs/RasterMapDownloaderDialog.h"
#include "dialogs/SettingsDialog.h"
#include "graphics/AGGBitmap.h"
#include "gui/CustMapViewWidget.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/LocationOverlay.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "renderer/MapJobProcessor.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace WidgetTesting;
using MapGenerator::MapJobProcessor;
using MainWindowRun::openStore;
using Server = TestSupport::LoopbackHttpServer;

namespace {

const QRgb TILE_COLOUR = qRgb(40, 120, 200);

QByteArray solidTile()
{
    return MainWindowRun::solidTile(TILE_COLOUR);
}

QString liechtenstein()
{
    return QString::fromStdString(TestSupport::testDataPath("real/liechtenstein.map"));
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        const QByteArray tile = solidTile();
        server.setHandler([tile](const Server::Request&) { return Server::Response::ok(tile); });
        delete CGlobalSettings::m_Settings;
        QSettings store = openStore();
        store.clear();
        // Online tiles come from the loopback server, never from outside.
        store.setValue(QStringLiteral("lastOnlineMapUrl"), onlineTemplate());
        store.sync();
    }

    void TearDown() override
    {
        window.reset();
        delete CGlobalSettings::m_Settings;
    }

    QString onlineTemplate() const { return server.url(QStringLiteral("/tiles/%z/%x/%y.png")); }

    static void store(const QVariantMap& values)
    {
        QSettings settings = openStore();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }

    // A run of the application: a fresh settings object reads the store, the window is
    // built and, with show, shown and loaded.
    void start(bool show = true)
    {
        delete CGlobalSettings::m_Settings;
        window = std::make_unique<MainWindow>();
        if (show)
            window->show();
    }

    // The window destroyed as at the end of main: everything stored.
    void stop() { window.reset(); }

    CustMapViewWidget* map() const { return window->getForm()->mapView; }

    // The store holds the position as the one the next start opens at.
    static void expectStoredPosition(const MapCore::MapPosition& position)
    {
        QSettings stored = openStore();
        EXPECT_TRUE(stored.value("positionIsDefined").toBool());
        EXPECT_EQ(stored.value("mapLatitude").toDouble(), position.geoPoint.latitude);
        EXPECT_EQ(stored.value("mapLongitude").toDouble(), position.geoPoint.longitude);
        EXPECT_EQ(stored.value("mapZoom").toInt(), position.zoomLevel);
    }

    // The map is at the position.
    void expectShown(const MapCore::MapPosition& position) const
    {
        const auto shown = map()->getMapViewPosition()->getMapPosition();
        EXPECT_EQ(shown->zoomLevel, position.zoomLevel);
        EXPECT_NEAR(shown->geoPoint.latitude, position.geoPoint.latitude, 1e-9);
        EXPECT_NEAR(shown->geoPoint.longitude, position.geoPoint.longitude, 1e-9);
    }

    Server server;
    std::unique_ptr<MainWindow> window;
};

// What the first start and later starts open; none shows a box.
TEST_F(MainWindowTest, TheStartUpOpensTheLastMapOrTheOnlineTemplate)
{
    TESSALINE_REQUIRE_TESTDATA();
    struct Case {
        const char* name;
        QVariantMap stored;
        int type;
        bool online;
    };
    const Case cases[] = {
        { "an empty store", {}, MapJobProcessor::ONLINE_TILES, true },
        { "the last map", { { "lastMapType", 1 }, { "lastMapDir", liechtenstein() } },
            MapJobProcessor::VECTOR_MAP, false },
        { "a last map that is gone", { { "lastMapType", 1 }, { "lastMapDir", "/nonexistent/gone.map" } },
            MapJobProcessor::ONLINE_TILES, true },
        { "an online last map", { { "lastMapType", 3 }, { "lastMapDir", liechtenstein() } },
            MapJobProcessor::ONLINE_TILES, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        store(c.stored);
        server.resetCounts();
        bool boxShown = false;
        QTimer watch;
        QObject::connect(
            &watch, &QTimer::timeout, [&] { boxShown |= QApplication::activeModalWidget() != nullptr; });
        watch.start(1);
        start();
        ASSERT_TRUE(waitUntilSettled(*map()));
        watch.stop();
        EXPECT_FALSE(boxShown);

        EXPECT_EQ(map()->getLoadedMapType(), c.type);
        EXPECT_EQ(QString::fromStdString(map()->getMapPath()), c.online ? onlineTemplate() : liechtenstein());
        if (!c.online) {
            EXPECT_EQ(server.requestCount(), 0);
        }
        // The last tiles may still be on their way from the worker to the picture.
        const auto showsTiles = [&] {
            const QImage shown = grabbed(map());
            if (c.online)
                return shown.pixel(shown.width() / 2, shown.height() / 2) == TILE_COLOUR;
            return pixelsOtherThan(shown, qRgb(0xEE, 0xEE, 0xEE)) > shown.width() * shown.height() / 2;
        };
        EXPECT_TRUE(waitFor(showsTiles)) << "the map is drawn";
        EXPECT_EQ(CGlobalSettings::getInstance()->lastMapType, c.stored.value("lastMapType", 3).toInt())
            << "the start-up keeps the stored map type";
        stop();
    }
}

// Starting on an online map, the window lays itself out and redraws while its first tiles
// are on their way; the tile server is asked for each tile once.
TEST_F(MainWindowTest, TheStartUpAsksForEachOnlineTileOnce)
{
    store({ { "lastMapType", MapJobProcessor::ONLINE_TILES }, { "positionIsDefined", true },
        { "mapLatitude", 47.25 }, { "mapLongitude", 9.5 }, { "mapZoom", 13 } });
    server.resetCounts();
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    map()->redraw();
    ASSERT_TRUE(waitUntilSettled(*map()));
    std::map<QByteArray, int> askedFor;
    for (const auto& request : server.requests())
        ++askedFor[request.path];
    EXPECT_GE(askedFor.size(), 4u);
    for (const auto& [path, count] : askedFor)
        EXPECT_EQ(count, 1) << path.constData();
}

// Shutdown stores geometry, docks and position; the next start restores them.
TEST_F(MainWindowTest, ShutdownStoresWhatTheNextStartRestores)
{
    TESSALINE_REQUIRE_TESTDATA();
    store({ { "lastMapType", 1 }, { "lastMapDir", liechtenstein() } });
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_TRUE(window->getForm()->edtLatitude->text().isEmpty()) << "no position stored yet";
    window->resize(900, 600);
    const QSize windowSize = window->size();
    map()->getMapViewPosition()->setZoomLevel(15);
    map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.1667, 9.5098));
    const auto shown = map()->getMapViewPosition()->getMapPosition();
    window->getForm()->dockWidgetSearch->hide();
    stop();

    ASSERT_EQ(shown->zoomLevel, 15);
    expectStoredPosition(*shown);
    QSettings stored = openStore();
    EXPECT_TRUE(stored.value("hideSearchDockWidget").toBool());
    EXPECT_FALSE(stored.value("hideTrackDockWidget").toBool());
    EXPECT_FALSE(stored.value("windowState").toByteArray().isEmpty());

    start(false);
    const Ui_MainWindow* form = window->getForm();
    EXPECT_TRUE(form->dockWidgetSearch->isHidden());
    EXPECT_FALSE(form->dockWidgetTracks->isHidden());
    EXPECT_TRUE(form->dockWidgetTrackEdit->isHidden()) << "the editor's dock is hidden at every start";
    EXPECT_EQ(window->size(), windowSize);
    EXPECT_EQ(windowSize.width(), 900);
    EXPECT_EQ(form->edtLatitude->text(), QString::number(shown->geoPoint.latitude, 'g', 11));
    EXPECT_EQ(form->edtLongitude->text(), QString::number(shown->geoPoint.longitude, 'g', 11));
    window->show();
    ASSERT_TRUE(waitUntilSettled(*map()));
    expectShown(*shown);

    // Showing the docks again is stored as well.
    window->getForm()->dockWidgetSearch->show();
    stop();
    start(false);
    EXPECT_FALSE(window->getForm()->dockWidgetSearch->isHidden());
}

// A run without a map keeps the stored position; with remembering off every exit clears it.
TEST_F(MainWindowTest, TheStoredPositionAcrossRunsWithoutAMap)
{
    store({ { "positionIsDefined", true }, { "mapLatitude", 47.25 }, { "mapLongitude", 9.5 },
        { "mapZoom", 12 } });
    start(false);
    EXPECT_EQ(window->getForm()->edtLatitude->text(), QStringLiteral("47.25"));
    stop();
    EXPECT_TRUE(openStore().value("positionIsDefined").toBool());
    EXPECT_EQ(openStore().value("mapLatitude").toDouble(), 47.25);

    store({ { "rememberMapPosition", false } });
    start(false);
    stop();
    EXPECT_FALSE(openStore().value("positionIsDefined").toBool());
    start(false);
    EXPECT_TRUE(window->getForm()->edtLatitude->text().isEmpty());
    EXPECT_TRUE(window->getForm()->edtLongitude->text().isEmpty());
}

// A stored position beyond the map's top edge opens the map at the edge: the Go fields, the
// view's position and its scale bar, and the position the exit stores are the edge's.
TEST_F(MainWindowTest, AStoredPositionBeyondTheMapsEdgeOpensAtTheEdge)
{
    store({ { "lastMapType", MapJobProcessor::ONLINE_TILES }, { "positionIsDefined", true },
        { "mapLatitude", 89.9 }, { "mapLongitude", 9.5 }, { "mapZoom", 13 } });
    start(false);
    EXPECT_EQ(window->getForm()->edtLatitude->text(), QStringLiteral("85.05112878"));
    EXPECT_EQ(window->getForm()->edtLongitude->text(), QStringLiteral("9.5"));
    window->show();
    ASSERT_TRUE(waitUntilSettled(*map()));
    const MapCore::MapPosition edge(MapCore::GeoPoint(MapCore::MercatorProjection::LATITUDE_MAX, 9.5), 13);
    expectShown(edge);
    {
        const auto bar = map()->getMapScaleBar();
        MapCore::CoreMutexLocker locker(bar->getLock());
        // At 89.9 degrees the bar would say "2 m".
        EXPECT_EQ(bar->getLabel(), "200 m");
    }
    stop();
    expectStoredPosition(edge);
}

// The store stays text a person can read: the scale factor as "1", no binary variants, and
// every number reads back equal.
TEST_F(MainWindowTest, SettingsAreStoredAsReadableText)
{
    TESSALINE_REQUIRE_TESTDATA();
    store({ { "lastMapType", 1 }, { "lastMapDir", liechtenstein() }, { "trackWidth", 2.75 },
        { "routing_cyclingFactor", 1.3 } });
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.123456789012, 9.987654321098));
    const auto shown = map()->getMapViewPosition()->getMapPosition();
    stop();

    const QString path = openStore().fileName();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)mapScaleFactor=1\\n"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("@Variant"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\ntrackWidth=2.75\n")));

    QSettings stored = openStore();
    EXPECT_EQ(stored.value("mapLatitude").toDouble(), shown->geoPoint.latitude);
    EXPECT_EQ(stored.value("mapLongitude").toDouble(), shown->geoPoint.longitude);
    EXPECT_EQ(stored.value("trackWidth").toDouble(), 2.75);
    EXPECT_EQ(stored.value("routing_cyclingFactor").toDouble(), 1.3);
    EXPECT_EQ(stored.value("mapsettings/mapScaleFactor").toDouble(), 1.0);
    EXPECT_EQ(stored.value("lastMapType").toInt(), 1);

    // And the next run reads them as they were.
    start(false);
    CGlobalSettings* settings = CGlobalSettings::getInstance();
    EXPECT_EQ(settings->trackWidth, 2.75);
    EXPECT_EQ(settings->routing_cyclingFactor, 1.3);
    ASSERT_TRUE(settings->mapSettings->startPosition);
    EXPECT_EQ(settings->mapSettings->startPosition->geoPoint.latitude, shown->geoPoint.latitude);
}

// The recent submenus list file names and keep the whole path; maps open from theirs.
TEST_F(MainWindowTest, TheRecentSubmenus)
{
    store({ { "recentMaps", QStringList { "/maps/alps/one.map", "/maps/two.sqlitedb" } },
        { "recentStyles", QStringList { "/themes/dark/theme.xml" } },
        { "recentTracks", QStringList { "/tracks/walk.2016.gpx", "/tracks/ride.kml", "/tracks/a.kmz" } } });
    start(false);
    const Ui_MainWindow* form = window->getForm();
    struct Case {
        QMenu* menu;
        QStringList texts;
        QStringList paths;
        bool enabled;
    };
    const Case cases[] = {
        { form->menuRecent_maps, { "one.map", "two.sqlitedb" },
            { "/maps/alps/one.map", "/maps/two.sqlitedb" }, true },
        { form->menuRecent_styles, { "theme.xml" }, { "/themes/dark/theme.xml" }, true },
        { form->menuRecent_tracks, { "walk.2016.gpx", "ride.kml", "a.kmz" },
            { "/tracks/walk.2016.gpx", "/tracks/ride.kml", "/tracks/a.kmz" }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu->objectName().toStdString());
        QStringList texts, paths;
        for (QAction* action : c.menu->actions()) {
            texts << action->text();
            paths << action->data().toString();
            EXPECT_EQ(action->isEnabled(), c.enabled);
        }
        EXPECT_EQ(texts, c.texts) << "the form's separator is gone";
        EXPECT_EQ(paths, c.paths);
    }

    // A recent map whose file is not there: told so at once, without the position
    // question, and its entry leaves the submenu and the store.
    std::vector<ModalAnswers::ShownMessage> shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shown.emplace_back();
        ModalAnswers::pressButton(
            box, box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok, &shown.back());
    });
    answer.start(5);
    form->menuRecent_maps->actions().at(1)->trigger();
    answer.stop();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(shown[0].text,
        QStringLiteral("The map file \"%1\" could not be opened: the file does not exist.")
            .arg(QDir::toNativeSeparators(QStringLiteral("/maps/two.sqlitedb"))));
    EXPECT_EQ(CGlobalSettings::getInstance()->recentMaps, QStringList({ "/maps/alps/one.map" }));
    EXPECT_EQ(openStore().value("recentMaps").toStringList(), QStringList({ "/maps/alps/one.map" }));
    ASSERT_EQ(form->menuRecent_maps->actions().size(), 1);
    EXPECT_EQ(form->menuRecent_maps->actions().front()->text(), QStringLiteral("one.map"));

    // Rebuilding the submenus, as every map, theme or track opened does, leaves no entries
    // behind: the window holds the same actions however often they are rebuilt.
    const auto rebuild = [this] {
        window->updateRecentFilesMenu();
        window->updateRecentTracksMenu();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    rebuild();
    const int actions = window->findChildren<QAction*>().size();
    for (int i = 0; i < 5; ++i)
        rebuild();
    EXPECT_EQ(window->findChildren<QAction*>().size(), actions);
    EXPECT_EQ(form->menuRecent_tracks->actions().size(), 3);
}

// Opening a map puts it in front of the recent maps, once, with at most 11 entries.
TEST_F(MainWindowTest, TheRecentListRule)
{
    struct Case {
        const char* name;
        QStringList before;
        QString added;
        QStringList after;
    };
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("/m/%1.map").arg(i);
    QStringList elevenAfter = eleven.mid(0, 10);
    elevenAfter.prepend(QStringLiteral("/m/new.map"));
    const Case cases[] = {
        { "empty", {}, "/a.map", { "/a.map" } },
        { "present moves to the front", { "/a.map", "/b.map", "/c.map" }, "/c.map",
            { "/c.map", "/a.map", "/b.map" } },
        { "case counts", { "/a.map" }, "/A.map", { "/A.map", "/a.map" } },
        { "eleven, one new", eleven, "/m/new.map", elevenAfter },
    };
    for (const Case& c : cases) {
        QStringList list = c.before;
        MainWindow::addToRecentList(list, c.added);
        EXPECT_EQ(list, c.after) << c.name;
    }
}

// The update check at start-up when the setting asks for it, and from its command, both
// comparing with this build.
TEST_F(MainWindowTest, TheUpdateCheckAtStartUpAndFromItsCommand)
{
    const QByteArray tile = solidTile();
    server.setHandler([tile](const Server::Request& request) {
        if (request.path == "/updates/mac.txt")
            return Server::Response::ok("164\ntessaline-164.tar.gz\n", "text/plain");
        return Server::Response::ok(tile);
    });
    store({ { "checkForUpdatesOnStart", true }, { "updateCheckBaseUrl", server.url(QString()) } });
    std::vector<ModalAnswers::ShownMessage> shown;
    const auto answerNo = [&shown](QMessageBox* box) {
        shown.emplace_back();
        ModalAnswers::pressButton(box, QMessageBox::No, &shown.back());
    };
    const auto updateChecks = [this] {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path == "/updates/mac.txt" ? 1 : 0;
        return count;
    };
    {
        ModalAnswer<QMessageBox> answer(answerNo);
        start();
        ASSERT_TRUE(waitFor([&] { return answer.answered(); }));
    }
    EXPECT_EQ(updateChecks(), 1);
    {
        ModalAnswer<QMessageBox> answer(answerNo);
        ASSERT_TRUE(window->getForm()->actionCheck_for_updates->isEnabled());
        window->getForm()->actionCheck_for_updates->trigger();
        ASSERT_TRUE(waitFor([&] { return answer.answered(); }));
    }
    EXPECT_EQ(updateChecks(), 2);
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& message : shown)
        EXPECT_EQ(message.title, QStringLiteral("Download update"));

    // Off: no check at start-up.
    stop();
    store({ { "checkForUpdatesOnStart", false } });
    start();
    TestSupport::processEventsFor(300);
    EXPECT_EQ(updateChecks(), 2);

    // An answer without a build number: silent at start-up, a failure when asked for.
    stop();
    server.setHandler([tile](const Server::Request& request) {
        if (request.path == "/updates/mac.txt")
            return Server::Response::ok("<html>\n<body>Moved</body>\n</html>", "text/html");
        return Server::Response::ok(tile);
    });
    store({ { "checkForUpdatesOnStart", true } });
    shown.clear();
    {
        ModalAnswer<QMessageBox> answer(answerNo);
        start();
        ASSERT_TRUE(waitFor([&] { return updateChecks() == 3 && map()->getPendingQuery() == 0; }));
        TestSupport::processEventsFor(200);
        EXPECT_FALSE(answer.answered());
    }
    {
        ModalAnswer<QMessageBox> answer([&shown](QMessageBox* box) {
            shown.emplace_back();
            ModalAnswers::pressButton(box, QMessageBox::Ok, &shown.back());
        });
        window->getForm()->actionCheck_for_updates->trigger();
        ASSERT_TRUE(waitFor([&] { return answer.answered(); }));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(shown[0].text,
        QStringLiteral("The check for updates failed: the update server's answer could not be read."));
}

TEST_F(MainWindowTest, EveryCommandIsEnabledAndThreeAreHidden)
{
    start(false);
    // Shown without the start-up load, so that the docks are laid out.
    static_cast<QMainWindow*>(window.get())->show();
    const Ui_MainWindow* form = window->getForm();
    for (QAction* action :
        { form->actionTest, form->actionTessaline_Map_support_forum, form->actionRaster_map_downloader })
        EXPECT_FALSE(action->isVisible()) << action->text().toStdString();
    for (QAction* action : { form->actionMobile_track_manager, form->actionOpenMap, form->actionOpenStyle,
             form->actionOpenTrack, form->actionSaveMap, form->actionPrintMap, form->actionZoomIn,
             form->actionZoomOut, form->actionOnline_map, form->actionSettings, form->actionInfo,
             form->actionTrack_Create, form->actionCheck_for_updates, form->actionCreateRoute })
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // A hidden action reports itself disabled; shown, the raster downloader's is enabled.
    form->actionRaster_map_downloader->setVisible(true);
    EXPECT_TRUE(form->actionRaster_map_downloader->isEnabled());
    form->actionRaster_map_downloader->setVisible(false);
    for (QPushButton* button : { form->btnGotoGPSLocation, form->btnLoadTrackFromFile, form->btnSeachLocation,
             form->btnCalculateRoute })
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(window->centralWidget(), map()) << "the map widget is the central widget";

    // The hidden "Test" entry shows the location marker, at its image's own size, at a fixed place.
    const auto location = map()->getLocationOverlay();
    ASSERT_TRUE(location);
    EXPECT_FALSE(location->m_shown);
    form->actionTest->setVisible(true);
    form->actionTest->trigger();
    form->actionTest->setVisible(false);
    EXPECT_TRUE(location->m_shown);
    {
        MapCore::CoreMutexLocker locker(location->m_marker->m_mutex);
        EXPECT_DOUBLE_EQ(location->m_marker->m_latitude, 48.182);
        EXPECT_DOUBLE_EQ(location->m_marker->m_longitude, 16.3499);
        EXPECT_TRUE(location->m_marker->m_centerAnchor);
        EXPECT_FALSE(location->m_marker->m_bottomAnchor);
        ASSERT_TRUE(location->m_marker->m_bitmap);
        EXPECT_EQ(location->m_marker->m_bitmap->getWidth(), 64);
        EXPECT_EQ(location->m_marker->m_bitmap->getHeight(), 64);
    }
    EXPECT_EQ(map()->getStatusLabel(), window->getStatusLabel());
    EXPECT_EQ(window->dockWidgetArea(form->dockWidgetTracks), Qt::LeftDockWidgetArea);
    EXPECT_GT(form->dockWidgetTracks->geometry().top(), form->dockWidgetSearch->geometry().top())
        << "the tracks dock lies below the search dock";
}

// The dialogs the window opens get its flags without the minimise, close and help hints.
template <class D> void expectDialogFlags(D* dialog, const QMainWindow& window)
{
    const Qt::WindowFlags hints
        = Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint;
    EXPECT_EQ(dialog->windowFlags(), window.windowFlags() & ~hints);
    EXPECT_EQ(dialog->parentWidget(), &window);
}

void pressDialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which), Qt::LeftButton);
}

TEST_F(MainWindowTest, OnlineMapOpensTheChosenTemplateWithItsUserAgent)
{
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    QByteArray agentSeen;
    server.setHandler([tile = solidTile(), &agentSeen](const Server::Request& request) {
        if (request.path.startsWith("/chosen/"))
            agentSeen = request.headers.value("user-agent");
        return Server::Response::ok(tile);
    });
    const QString chosen = server.url(QStringLiteral("/chosen/%z/%x/%y.png"));

    // Cancel changes nothing.
    {
        ModalAnswer<OpenOnlineMapDialog> answer(
            [](OpenOnlineMapDialog* dialog) { pressDialogButton(dialog, QDialogButtonBox::Cancel); });
        window->getForm()->actionOnline_map->trigger();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), onlineTemplate());

    {
        ModalAnswer<OpenOnlineMapDialog> answer([&](OpenOnlineMapDialog* dialog) {
            expectDialogFlags(dialog, *window);
            dialog->findChild<QLineEdit*>("edtMapUrl")->setText(chosen);
            dialog->findChild<QLineEdit*>("edtUserAgent")->setText("ChosenAgent/7");
            pressDialogButton(dialog, QDialogButtonBox::Ok);
        });
        window->getForm()->actionOnline_map->trigger();
        EXPECT_TRUE(answer.answered());
    }
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(map()->getLoadedMapType(), MapJobProcessor::ONLINE_TILES);
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), chosen);
    EXPECT_EQ(CGlobalSettings::getInstance()->mapSettings->userAgent, "ChosenAgent/7");
    EXPECT_EQ(openStore().value("lastOnlineMapUrl").toString(), chosen);
    EXPECT_EQ(openStore().value("onlineMapUserAgent").toString(), "ChosenAgent/7");
    EXPECT_EQ(openStore().value("lastMapType").toInt(), MapJobProcessor::ONLINE_TILES);

    // Tiles asked for after the switch carry the chosen agent.
    map()->getMapViewPosition()->moveCenter(700, 0);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(agentSeen, "ChosenAgent/7");
}

// A template deleted in the chooser leaves the URL field empty: OK then changes nothing,
// the map shown, its place and the template remembered stay.
TEST_F(MainWindowTest, OnlineMapChooserConfirmedAfterADeletionKeepsTheMap)
{
    store({ { "onlineMaps", QStringList { server.url(QStringLiteral("/deleted/%z/%x/%y.png")) } } });
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    const auto before = map()->getMapViewPosition()->getMapPosition();
    QString urlAfterDeletion = "not seen";
    {
        ModalAnswer<OpenOnlineMapDialog> answer([&](OpenOnlineMapDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>("listWidget");
            QListWidgetItem* row = list->item(OpenOnlineMapDialog::FIRST_USER_ROW);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
            {
                ModalAnswer<QMessageBox> question(
                    [](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Yes); });
                QTest::keyClick(list, Qt::Key_Delete);
                EXPECT_TRUE(question.answered());
            }
            urlAfterDeletion = dialog->findChild<QLineEdit*>("edtMapUrl")->text();
            pressDialogButton(dialog, QDialogButtonBox::Ok);
        });
        window->getForm()->actionOnline_map->trigger();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(urlAfterDeletion, "");
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(map()->getLoadedMapType(), MapJobProcessor::ONLINE_TILES);
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), onlineTemplate());
    expectShown(*before);
    EXPECT_EQ(openStore().value("lastOnlineMapUrl").toString(), onlineTemplate());
    EXPECT_TRUE(openStore().value("onlineMaps").toStringList().isEmpty()) << "the deletion is kept";
}

// The chooser opens with no row chosen and the remembered template in its field: OK at
// once opens that template and keeps it remembered.
TEST_F(MainWindowTest, OnlineMapChooserConfirmedAtOnceOpensTheRememberedTemplate)
{
    const QString remembered = server.url(QStringLiteral("/remembered/%z/%x/%y.png"));
    store({ { "lastOnlineMapUrl", remembered } });
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    // Another map shown meanwhile, so that opening the remembered template can be seen.
    ASSERT_TRUE(map()->switchMapGenerator(
        MapJobProcessor::ONLINE_TILES, -1, window.get(), onlineTemplate().toStdString()));
    ASSERT_TRUE(waitUntilSettled(*map()));

    int current = -2;
    QString shown;
    {
        ModalAnswer<OpenOnlineMapDialog> answer([&](OpenOnlineMapDialog* dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, TestSupport::WORK_TIMEOUT_MS));
            QApplication::processEvents();
            current = dialog->findChild<QListWidget*>("listWidget")->currentRow();
            shown = dialog->findChild<QLineEdit*>("edtMapUrl")->text();
            // A template other than the remembered one would reach a tile server outside.
            pressDialogButton(dialog, shown == remembered ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        window->getForm()->actionOnline_map->trigger();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(current, -1);
    EXPECT_EQ(shown, remembered);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), remembered);
    EXPECT_EQ(openStore().value("lastOnlineMapUrl").toString(), remembered);
}

// Choosing another online source keeps the place and the zoom level shown, also where no
// position was stored to start from; Exit stores the place shown over the online source,
// and the next start shows it there.
TEST_F(MainWindowTest, AnotherOnlineSourceKeepsThePlaceAndExitStoresIt)
{
    Server other;
    ASSERT_NE(other.port(), 0);
    other.setHandler([tile = solidTile()](const Server::Request&) { return Server::Response::ok(tile); });
    const QString otherTemplate = other.url(QStringLiteral("/other/%z/%x/%y.png"));
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));

    const struct {
        const char* name;
        QString urlTemplate;
        Server* server;
        MapCore::GeoPoint centre;
        uint8_t zoom;
    } switches[] = {
        { "to the other source", otherTemplate, &other, MapCore::GeoPoint(47.1410, 9.5209), 13 },
        { "back", onlineTemplate(), &server, MapCore::GeoPoint(47.0550, 9.4990), 15 },
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        map()->getMapViewPosition()->setZoomLevel(s.zoom);
        map()->getMapViewPosition()->setCenter(s.centre);
        ASSERT_TRUE(waitUntilSettled(*map()));
        const auto before = map()->getMapViewPosition()->getMapPosition();
        s.server->resetCounts();
        {
            ModalAnswer<OpenOnlineMapDialog> answer([&](OpenOnlineMapDialog* dialog) {
                dialog->findChild<QLineEdit*>("edtMapUrl")->setText(s.urlTemplate);
                pressDialogButton(dialog, QDialogButtonBox::Ok);
            });
            window->getForm()->actionOnline_map->trigger();
            ASSERT_TRUE(answer.answered());
        }
        ASSERT_TRUE(waitUntilSettled(*map()));
        EXPECT_EQ(QString::fromStdString(map()->getMapPath()), s.urlTemplate);
        ASSERT_EQ(before->zoomLevel, s.zoom);
        expectShown(*before);
        // The new source is asked for the tiles of that place only.
        EXPECT_GT(s.server->requestCount(), 0);
        for (const auto& request : s.server->requests())
            EXPECT_EQ(request.path.split('/').value(2), QByteArray::number(s.zoom)) << request.path.constData();
    }

    const auto shown = map()->getMapViewPosition()->getMapPosition();
    QTimer::singleShot(0, window->getForm()->actionExit, &QAction::trigger);
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QApplication::exit(1); });
    failsafe.start(TestSupport::WORK_TIMEOUT_MS);
    ASSERT_EQ(QApplication::exec(), 0);
    stop();
    expectStoredPosition(*shown);

    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), onlineTemplate());
    expectShown(*shown);
}

// An online source chosen over a map file or a tile file shows the place and zoom level the
// file showed, and the exit stores them.
TEST_F(MainWindowTest, AnOnlineSourceAfterAMapFileKeepsThePlace)
{
    TESSALINE_REQUIRE_TESTDATA();
    const struct {
        const char* name;
        QString file;
        int type;
        MapCore::MapPosition shown;
    } cases[] = {
        { "a map file", liechtenstein(), MapJobProcessor::VECTOR_MAP,
            MapCore::MapPosition(MapCore::GeoPoint(47.1410, 9.5209), 13) },
        { "a tile file", QString::fromStdString(TestSupport::testDataPath("raster/liechtenstein-z8-14.sqlitedb")),
            MapJobProcessor::SQLITE_TILES, MapCore::MapPosition(MapCore::GeoPoint(47.0550, 9.4990), 11) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        store({ { "lastMapType", c.type }, { "lastMapDir", c.file } });
        start();
        ASSERT_TRUE(waitUntilSettled(*map()));
        ASSERT_EQ(map()->getLoadedMapType(), c.type);
        map()->getMapViewPosition()->setZoomLevel(c.shown.zoomLevel);
        map()->getMapViewPosition()->setCenter(c.shown.geoPoint);
        ASSERT_TRUE(waitUntilSettled(*map()));
        const auto before = map()->getMapViewPosition()->getMapPosition();
        ASSERT_EQ(before->zoomLevel, c.shown.zoomLevel);

        server.resetCounts();
        {
            ModalAnswer<OpenOnlineMapDialog> answer([&](OpenOnlineMapDialog* dialog) {
                dialog->findChild<QLineEdit*>("edtMapUrl")->setText(onlineTemplate());
                pressDialogButton(dialog, QDialogButtonBox::Ok);
            });
            window->getForm()->actionOnline_map->trigger();
            ASSERT_TRUE(answer.answered());
        }
        ASSERT_TRUE(waitUntilSettled(*map()));
        ASSERT_EQ(map()->getLoadedMapType(), MapJobProcessor::ONLINE_TILES);
        expectShown(*before);
        // The source is asked for the tiles of that place only, which the window shows.
        EXPECT_GT(server.requestCount(), 0);
        for (const auto& request : server.requests())
            EXPECT_EQ(request.path.split('/').value(2), QByteArray::number(c.shown.zoomLevel))
                << request.path.constData();
        EXPECT_TRUE(waitFor([&] {
            const QImage picture = grabbed(map());
            return picture.pixel(picture.width() / 2, picture.height() / 2) == TILE_COLOUR;
        }));

        stop();
        expectStoredPosition(*before);
    }
}

TEST_F(MainWindowTest, SettingsApplyToTheOpenMapWhateverTheResult)
{
    TESSALINE_REQUIRE_TESTDATA();
    store({ { "lastMapType", 1 }, { "lastMapDir", liechtenstein() } });
    start();
    ASSERT_TRUE(waitUntilSettled(*map()));
    ASSERT_FALSE(map()->getMapScaleBar()->isImperial());
    ModalAnswer<SettingsDialog> answer([&](SettingsDialog* dialog) {
        expectDialogFlags(dialog, *window);
        auto* metric = dialog->findChild<QCheckBox*>("cbxMetricUnits");
        QTest::mouseClick(metric, Qt::LeftButton, {}, QPoint(6, metric->height() / 2));
        pressDialogButton(dialog, QDialogButtonBox::Ok);
    });
    window->getForm()->actionSettings->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(map()->getMapScaleBar()->isImperial());
    EXPECT_FALSE(openStore().value("mapsettings/useMetricUnits").toBool());

    // Cancel still hands the settings to the view: a unit changed meanwhile applies.
    CGlobalSettings::getInstance()->mapSettings->useMetricUnits = true;
    ModalAnswer<SettingsDialog> cancel(
        [](SettingsDialog* dialog) { pressDialogButton(dialog, QDialogButtonBox::Cancel); });
    window->getForm()->actionSettings->trigger();
    EXPECT_TRUE(cancel.answered());
    EXPECT_FALSE(map()->getMapScaleBar()->isImperial());
}

// A scale factor in the settings file that the settings dialog would not offer (edited by
// hand, or written by another version) starts the program at the default factor instead of
// asking for tiles of hundreds of megabytes; the exit stores the factor that was used.
TEST_F(MainWindowTest, AStoredScaleFactorOutsideTheDialogsRangeStartsAtTheDefault)
{
    const struct {
        QVariant stored;
        float inForce;
    } cases[] = {
        { 1000.0, 1.0f },
        { 40.0, 1.0f },
        { 10.0, 10.0f },
        { 0.1, 0.1f },
        { 0.01, 1.0f },
        { -1.0, 1.0f },
        { QStringLiteral("abc"), 1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        store({ { QStringLiteral("mapsettings/mapScaleFactor"), c.stored } });
        start(false);
        EXPECT_EQ(MapCore::MapSettings::getScaleFactor(), c.inForce);
        EXPECT_EQ(MapCore::MapSettings::getTileSizeScaled(), 256.0f * c.inForce);

        // The settings dialog shows the factor in force, and OK keeps it.
        double shown = 0;
        ModalAnswer<SettingsDialog> answer([&](SettingsDialog* dialog) {
            shown = dialog->findChild<QDoubleSpinBox*>("spnMapScaleFactor")->value();
            pressDialogButton(dialog, QDialogButtonBox::Ok);
        });
        window->getForm()->actionSettings->trigger();
        EXPECT_TRUE(answer.answered());
        EXPECT_FLOAT_EQ(static_cast<float>(shown), c.inForce);
        stop();
        EXPECT_FLOAT_EQ(openStore().value(QStringLiteral("mapsettings/mapScaleFactor")).toFloat(), c.inForce);
    }
}

TEST_F(MainWindowTest, InfoShowsTheAboutBoxUntilItIsClosed)
{
    start(false);
    ModalAnswer<InfoDialog> answer([&](InfoDialog* dialog) {
        expectDialogFlags(dialog, *window);
        pressDialogButton(dialog, QDialogButtonBox::Close);
    });
    window->getForm()->actionInfo->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(window->findChildren<InfoDialog*>().isEmpty()) << "destroyed when closed";
}

} // namespace

TEST_F(MainWindowTest, TheRasterMapDownloaderIsOneKeptModelessWindow)
{
    start(false);
    static_cast<QMainWindow*>(window.get())->show();
    EXPECT_FALSE(window->getRasterMapDownloader());
    QAction* action = window->getForm()->actionRaster_map_downloader;
    action->trigger();
    RasterMapDownloaderDialog* first = window->getRasterMapDownloader();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Raster map downloader"));
    expectDialogFlags(first, *window);

    // Closing only hides it; the next use shows the same window, and only that one.
    first->close();
    EXPECT_FALSE(first->isVisible());
    action->trigger();
    EXPECT_EQ(window->getRasterMapDownloader(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(window->findChildren<RasterMapDownloaderDialog*>().size(), 1);
}
