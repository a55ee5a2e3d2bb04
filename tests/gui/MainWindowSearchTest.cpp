// The main window's search dock through the real window against a loopback geocoding
// server: places searched for and listed, a double click centring the map, the empty
// search, the remembered query, and found places added as waypoints of the edited track.

#include "dialogs/TracksListWidget.h"
#include "dialogs/WaypointEditDialog.h"
#include "mapview/MapViewPosition.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/LoopbackHttpServer.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <cmath>

using namespace WidgetTesting;
using namespace MainWindowRun;
using Server = TestSupport::LoopbackHttpServer;

namespace {

const QByteArray VADUZ_PLACES = R"([
  {"place_id":298,"lat":"47.1410303","lon":"9.5209277","class":"boundary","type":"administrative",
   "display_name":"Vaduz, Oberland, Liechtenstein","importance":0.64},
  {"place_id":301,"lat":"47.1336","lon":"9.5193","class":"place","type":"locality",
   "display_name":"Vaduz Süd, Vaduz, Oberland, Liechtenstein","importance":0.3}
])";

QStringList rows(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

class MainWindowSearchTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_NE(server.port(), 0);
        server.setHandler(
            [](const Server::Request&) { return Server::Response::ok(VADUZ_PLACES, "application/json"); });
        // Started with the start-up load: a map view exists (online, on a closed port).
        start(true);
        settings()->geocodingBaseUrl = server.url(QStringLiteral("/nominatim/"));
        map()->getMapViewPosition()->setZoomLevel(12);
        map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(46.0, 8.0));
    }

    TracksListWidget* results() const { return form()->searchResultListWidget; }

    // Types the text into the search field and presses the search button.
    void searchFor(const QString& text)
    {
        form()->edtSearchLocation->setText(text);
        QTest::mousePress(form()->btnSeachLocation, Qt::LeftButton);
        QTest::mouseRelease(form()->btnSeachLocation, Qt::LeftButton);
    }

    bool listed(int count)
    {
        return waitFor([&] { return results()->count() == count && map()->getPendingQuery() == 0; });
    }

    MapCore::GeoPoint centre() const { return map()->getMapViewPosition()->getMapPosition()->geoPoint; }

    Server server;
};

TEST_F(MainWindowSearchTest, PlacesAreListedAndADoubleClickCentresTheMapOnOne)
{
    ASSERT_TRUE(form()->btnSeachLocation->isEnabled());
    searchFor(QStringLiteral("Vaduz"));
    ASSERT_TRUE(listed(2));
    EXPECT_EQ(rows(results()),
        QStringList({ "Vaduz, Oberland, Liechtenstein",
            QString::fromUtf8("Vaduz Süd, Vaduz, Oberland, Liechtenstein") }));
    ASSERT_EQ(window->getSearchResults().size(), 2u);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().back().path, QByteArray("/nominatim/search?format=json&q=Vaduz&limit=20"));
    EXPECT_EQ(openStore().value("lastSearchQuery").toString(), QStringLiteral("Vaduz"));

    const QRect rect = results()->visualItemRect(results()->item(1));
    QTest::mouseClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_NEAR(centre().latitude, 47.1336, 1e-6);
    EXPECT_NEAR(centre().longitude, 9.5193, 1e-6);

    // A row that is no index into the kept places moves nothing.
    window->searchResultListViewDoubleClicked(QModelIndex());
    window->searchResultListViewDoubleClicked(results()->model()->index(5, 0));
    EXPECT_NEAR(centre().latitude, 47.1336, 1e-6);

    // Return in the field searches too, restricted to the visible area when ticked.
    form()->cbxLimitSearchToBoundingBox->setChecked(true);
    form()->edtSearchLocation->setText(QStringLiteral("A & B #1"));
    QTest::keyClick(form()->edtSearchLocation, Qt::Key_Return);
    ASSERT_TRUE(listed(2));
    ASSERT_EQ(server.requests().size(), 2u);
    QByteArray query = server.requests().back().path;
    query = query.mid(query.indexOf('?') + 1).replace('+', "%20");
    const QUrlQuery sent(QString::fromLatin1(query));
    EXPECT_EQ(sent.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("A & B #1"));
    EXPECT_EQ(sent.queryItemValue("bounded"), QStringLiteral("1"));
    EXPECT_EQ(sent.queryItemValue("viewbox").split(',').size(), 4);

    // The next start puts the last query into the field.
    start(false);
    EXPECT_EQ(form()->edtSearchLocation->text(), QStringLiteral("A & B #1"));
}

// The list holds the places the service named with a position on the globe, and a double
// click on one centres the map there; a reply that is not the service's says so.
TEST_F(MainWindowSearchTest, TheListHoldsWhatTheServiceSaid)
{
    const QByteArray good = R"({"display_name":"Vaduz","lat":"47.1410303","lon":"9.5209277"})";
    const QString unreadable = QStringLiteral("The search service gave no answer that could be read.");
    struct Case {
        const char* name;
        Server::Response reply;
        QStringList rows;
        QString box; // the text of the box under "Search", if any
    };
    const auto json = [](const QByteArray& body) { return Server::Response::ok(body, "application/json"); };
    const Case cases[] = {
        { "normal", json("[" + good + "]"), { "Vaduz" }, QString() },
        { "a place without lat", json(R"([{"display_name":"No lat","lon":"9.5"},)" + good + "]"), { "Vaduz" },
            QString() },
        { "a decimal comma", json(R"([{"display_name":"Comma","lat":"47,14","lon":"9.5"},)" + good + "]"),
            { "Vaduz" }, QString() },
        { "a latitude off the globe", json(R"([{"display_name":"Far","lat":"123.4","lon":"9.5"},)" + good + "]"),
            { "Vaduz" }, QString() },
        { "names that are no text",
            json(R"([{"display_name":42,"lat":"46.5","lon":"9.5"},{"lat":"46.6","lon":"9.5"},)" + good + "]"),
            { "Vaduz" }, QString() },
        { "no place with a position", json(R"([{"display_name":"No lat","lon":"9.5"}])"), {},
            QStringLiteral("Nothing found.") },
        { "no place with a name", json(R"([{"display_name":[],"lat":"46.5","lon":"9.5"}])"), {},
            QStringLiteral("Nothing found.") },
        { "HTML page", Server::Response::ok("<html><body>Service Unavailable</body></html>", "text/html"), {},
            unreadable },
        { "error object", json(R"({"error":"Bad Request"})"), {}, unreadable },
        { "empty body with status 200", json(""), {}, unreadable },
    };
    for (const Case& c : cases) {
        // The map starts elsewhere, so that a centring on Vaduz shows.
        map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(46.0, 8.0));
        server.setHandler([c](const Server::Request&) { return c.reply; });
        BoxAnswers boxes;
        searchFor(QStringLiteral("Vaduz"));
        ASSERT_TRUE(listed(c.rows.size())) << c.name;
        EXPECT_EQ(rows(results()), c.rows) << c.name;
        if (c.box.isEmpty()) {
            // Nor does a box come a little later.
            TestSupport::processEventsFor(20);
            EXPECT_TRUE(boxes.shown.empty()) << c.name;
        } else {
            ASSERT_TRUE(waitFor([&] { return !boxes.shown.empty(); })) << c.name;
            ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Search")) << c.name;
            EXPECT_EQ(boxes.shown[0].text, c.box) << c.name;
        }
        if (!c.rows.isEmpty()) {
            const QPoint row = results()->visualItemRect(results()->item(0)).center();
            QTest::mouseClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
            QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
            EXPECT_NEAR(centre().latitude, 47.1410303, 1e-6) << c.name;
            EXPECT_NEAR(centre().longitude, 9.5209277, 1e-6) << c.name;
        }
    }
}

// A name of megabytes is listed in a row of a few lines; the place keeps all of it.
TEST_F(MainWindowSearchTest, ALongNameTakesAFewLinesOfTheList)
{
    std::string name;
    while (name.size() < 2 * 1024 * 1024)
        name += "Bahnhofstrasse " + std::to_string(name.size()) + ", ";
    const QByteArray reply
        = QByteArray(R"([{"display_name":")") + name.c_str() + R"(","lat":"47.1410303","lon":"9.5209277"}])";
    server.setHandler([reply](const Server::Request&) { return Server::Response::ok(reply, "application/json"); });
    searchFor(QStringLiteral("Bahnhofstrasse"));
    ASSERT_TRUE(listed(1));

    // The row holds what a few lines show, cut, not the megabytes the list once laid out.
    const QString row = results()->item(0)->text();
    EXPECT_TRUE(row.startsWith(QStringLiteral("Bahnhofstrasse 0, Bahnhofstrasse"))) << row.toStdString();
    EXPECT_TRUE(row.endsWith(QChar(0x2026))) << row.toStdString();
    EXPECT_LT(row.size(), 4000);
    EXPECT_LE(results()->visualItemRect(results()->item(0)).height(), 5 * results()->fontMetrics().lineSpacing());
    ASSERT_EQ(window->getSearchResults().size(), 1u);
    EXPECT_EQ(window->getSearchResults()[0]->name, name);

    const QPoint centreOfRow = results()->visualItemRect(results()->item(0)).center();
    QTest::mouseClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOfRow);
    QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOfRow);
    EXPECT_NEAR(centre().latitude, 47.1410303, 1e-6);
}

TEST_F(MainWindowSearchTest, TheEmptySearchClearsTheListAndAsksNothing)
{
    searchFor(QStringLiteral("Vaduz"));
    ASSERT_TRUE(listed(2));
    searchFor(QString());
    EXPECT_EQ(results()->count(), 0);
    EXPECT_EQ(map()->getPendingQuery(), 0) << "no request";
    EXPECT_EQ(openStore().value("lastSearchQuery", QStringLiteral("unset")).toString(), QString());
    // Nothing arrives later either; the kept places stay until the next ones come.
    QTest::qWait(100);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(window->getSearchResults().size(), 2u);
    start(false);
    EXPECT_EQ(form()->edtSearchLocation->text(), QString());
}

TEST_F(MainWindowSearchTest, FoundPlacesBecomeWaypointsOnlyWhileATrackIsEdited)
{
    searchFor(QStringLiteral("Vaduz"));
    ASSERT_TRUE(listed(2));
    results()->setCurrentRow(0);

    // Not editing: no context menu, no dialog, nothing added.
    {
        PopupWatcher popup;
        emit results()->sig_rightMouseButtonPressed(results()->mapToGlobal(QPoint(10, 10)));
        ModalAnswer<WaypointEditDialog> dialog([](WaypointEditDialog* d) { d->reject(); });
        window->searchResults_AddAsWaypoint();
        emit map()->sig_addWhatIsHereResultAsWaypoint(*window->getSearchResults()[1]);
        QTest::qWait(50);
        EXPECT_FALSE(popup.opened);
        EXPECT_FALSE(dialog.answered());
    }

    form()->actionTrack_Create->trigger();
    const auto edited = map()->getTrackManager()->editedTrack;
    ASSERT_TRUE(edited);
    // The altitude fields shown, all empty: a place found has no altitude.
    QStringList altitudesShown;
    const auto accept = [&altitudesShown](WaypointEditDialog* d) {
        altitudesShown << d->findChild<QLineEdit*>(QStringLiteral("edtAltitude"))->text();
        QTest::mouseClick(
            d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    };
    {
        // The results' context menu adds the place of the row it was opened on, not the
        // one current before.
        ModalAnswer<WaypointEditDialog> dialog(accept);
        PopupWatcher popup(QStringLiteral("Add as waypoint"));
        QTest::mousePress(results()->viewport(), Qt::RightButton, {},
            results()->visualItemRect(results()->item(1)).center());
        ASSERT_TRUE(waitFor([&] { return dialog.answered(); }));
        EXPECT_EQ(popup.entries, QStringList({ "Add as waypoint" }));
    }
    {
        // A "What is here?" place chosen on the map.
        ModalAnswer<WaypointEditDialog> dialog(accept);
        MapAddons::LocationQueryItem townHall("Rathaus, Vaduz");
        townHall.position = MapCore::GeoPoint(47.1395, 9.5225);
        emit map()->sig_addWhatIsHereResultAsWaypoint(townHall);
        EXPECT_TRUE(dialog.answered());
    }
    ASSERT_EQ(edited->waypoints.size(), 2u);
    EXPECT_EQ(edited->waypoints[0]->name, "Vaduz Süd, Vaduz, Oberland, Liechtenstein");
    EXPECT_DOUBLE_EQ(edited->waypoints[0]->latitude, 47.1336);
    EXPECT_DOUBLE_EQ(edited->waypoints[0]->longitude, 9.5193);
    EXPECT_EQ(edited->waypoints[1]->name, "Rathaus, Vaduz");
    EXPECT_DOUBLE_EQ(edited->waypoints[1]->latitude, 47.1395);
    EXPECT_EQ(altitudesShown, QStringList({ QString(), QString() }));
    EXPECT_TRUE(std::isnan(edited->waypoints[0]->altitude));
    EXPECT_TRUE(std::isnan(edited->waypoints[1]->altitude));
    EXPECT_EQ(rows(form()->editWaypointListWidget),
        QStringList({ "Vaduz Süd, Vaduz, Oberland, Liechtenstein", "Rathaus, Vaduz" }));
    window->cleanupTrackEditing();
}

// "What is here?" in the editor: Escape and the box's close button mean "Close", never
// "Add as waypoint": no waypoint dialog opens and nothing is added.
TEST_F(MainWindowSearchTest, EscapeAndTheCloseButtonOnWhatIsHereAddNothing)
{
    server.setHandler([](const Server::Request&) {
        return Server::Response::ok(
            R"({"display_name":"Rathaus, Vaduz","lat":"47.1395","lon":"9.5225"})", "application/json");
    });
    form()->actionTrack_Create->trigger();
    const auto edited = map()->getTrackManager()->editedTrack;
    ASSERT_TRUE(edited);
    for (const bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        ModalAnswer<WaypointEditDialog> dialog([](WaypointEditDialog* d) { d->reject(); });
        QString title;
        QStringList buttons;
        ModalAnswer<QMessageBox> box([&](QMessageBox* b) {
            title = b->windowTitle();
            for (QAbstractButton* button : b->buttons())
                buttons << button->text();
            if (escape) {
                QTest::keyClick(b, Qt::Key_Escape);
            } else {
                // What the window system sends when the title bar's close button is clicked.
                QCloseEvent event;
                QApplication::sendEvent(b->windowHandle(), &event);
            }
        });
        PopupWatcher popup(QStringLiteral("What is here?"));
        QTest::mousePress(map(), Qt::RightButton, {}, QPoint(map()->width() / 2, map()->height() / 2));
        ASSERT_TRUE(waitFor([&] { return box.answered() && map()->getPendingQuery() == 0; }));
        QTest::qWait(50);
        EXPECT_EQ(title, QStringLiteral("What is here?"));
        EXPECT_TRUE(buttons.contains(QStringLiteral("Add as waypoint"))) << buttons.join(", ").toStdString();
        EXPECT_FALSE(QApplication::activeModalWidget()) << "the box closed";
        EXPECT_FALSE(dialog.answered()) << "no waypoint dialog";
        EXPECT_TRUE(edited->waypoints.empty());
        EXPECT_EQ(form()->editWaypointListWidget->count(), 0);
    }
    window->cleanupTrackEditing();
}

} // namespace
