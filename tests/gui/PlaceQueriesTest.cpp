// The map widget's web requests against a loopback server: place search, "What is here?"
// and the update check, the texts that reach the server, the messages the user sees and
// their size, the places handed on, cancelling, superseded requests and every kind of bad
// reply.

#include "gui/CustMapViewWidget.h"

#include "core/GlobalSettings.h"
#include "mapview/MapViewPosition.h"
#include "mapview/QHttpDownloader.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/OpenedUrls.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/mapview/OverlayFixtures.h"
#include "tests/mapview/TestMapView.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace WidgetTesting;
using Server = TestSupport::LoopbackHttpServer;
using MapAddons::LocationQueryItem;
using MapAddons::LocationQueryItems;

namespace {

// The map centre for openView; the first place in VADUZ_PLACES (47.1410303, 9.5209277) lies close
// to it, and the bounded search test checks that the sent box surrounds it.
const MapCore::GeoPoint VADUZ(47.141, 9.521);

// Two places in the reply shape of the search service: latitude and longitude arrive as JSON
// strings, the first place carries fields the test never reads, and the second has a UTF-8 name,
// so the test checks reply order and decoding together.
const QByteArray VADUZ_PLACES = R"([
  {"place_id":298,"licence":"Data (c) OpenStreetMap contributors","osm_type":"relation","osm_id":1155956,
   "lat":"47.1410303","lon":"9.5209277","class":"boundary","type":"administrative",
   "display_name":"Vaduz, Oberland, Liechtenstein","importance":0.64},
  {"place_id":301,"lat":"47.1336","lon":"9.5193","class":"place","type":"locality",
   "display_name":"Vaduz Süd, Vaduz, Oberland, Liechtenstein","importance":0.3}
])";

// SetUp points the global settings at the loopback server before it makes the widget, so every
// request of the widget lands there. The settings object is shared by the whole process, so each
// test overwrites what the last one left.
class PlaceQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ensureCoreApplication();
        // A port of 0 means the server is not listening, and every URL built from it below would
        // be useless.
        ASSERT_NE(server.port(), 0);
        CGlobalSettings* settings = CGlobalSettings::getInstance();
        // Searches and reverse queries go below "/nominatim/" (the tests see
        // "/nominatim/search?..."); the update check uses the bare server, so its requests and
        // download links start at "/updates/" and "/dl/".
        settings->geocodingBaseUrl = server.url(QStringLiteral("/nominatim/"));
        settings->updateCheckBaseUrl = server.url(QString());
        widget = std::make_unique<CustMapViewWidget>();
        // The pixel tests rely on this size: (320, 240) is the centre, and row 10 is 230 pixels
        // above it.
        widget->resize(640, 480);
        widget->show();
        // Slow replies on a busy machine are still replies.
        widget->getWebClient()->setTimeout(TestSupport::WORK_TIMEOUT_MS);
    }

    void TearDown() override { widget.reset(); }

    // JSON bodies are served as OK replies with the JSON content type; the overload below takes
    // any prepared reply, such as delays, drops or raw bytes.
    void serve(const QByteArray& body) { serve(Server::Response::ok(body, "application/json")); }
    void serve(const Server::Response& response)
    {
        // The reply is captured by value, so every request gets the same one until serve is called
        // again; the server still records each request for lastPath and lastQuery.
        server.setHandler([response](const Server::Request&) { return response; });
    }

    // Waits until the request has been answered and its messages handled.
    bool answered()
    {
        // A running search counts as 2 here; 0 means nothing is in flight. waitFor gives false on
        // timeout, which each caller turns into a failed assertion.
        return waitFor([this] { return widget->getPendingQuery() == 0; });
    }

    // The query of the last request, decoded as the service decodes it (form encoding: a
    // "+" is a space), and its path.
    QUrlQuery lastQuery() const
    {
        QByteArray query = server.requests().back().path;
        // Example: "q=A+B" becomes "q=A%20B", which QUrlQuery reads as "A B"; without this step
        // the "+" would stay a plus. Without a '?', indexOf gives -1 and mid(0) keeps the whole
        // path.
        query = query.mid(query.indexOf('?') + 1).replace('+', "%20");
        return QUrlQuery(QString::fromLatin1(query));
    }
    QByteArray lastPath() const { return server.requests().back().path; }

    // A map view centred on Vaduz, without a map file: position and threads, no tiles.
    void openView()
    {
        // The zoom and centre are set after the view is built; the assertion waits until the
        // widget has settled on them, so the pixel-to-position conversions in the tests see this
        // view.
        buildViewWithoutMap(*widget);
        widget->getMapViewPosition()->setZoomLevel(14);
        widget->getMapViewPosition()->setCenter(VADUZ);
        ASSERT_TRUE(waitUntilSettled(*widget));
    }

    // "What is here?" for a widget pixel, as the context menu at that pixel does.
    void whatIsHereAt(QPoint pixel)
    {
        // The slot takes no position; the press and release at the pixel decide where it asks, as
        // WhatIsHereAsksForThePositionClicked checks.
        press(widget.get(), pixel);
        release(widget.get(), pixel);
        widget->slot_whatIsHereQuery();
    }

    // The server is declared before the widget, so it is destroyed after it.
    Server server;
    // Answered with OK unless a test chooses another answer.
    MainWindowRun::BoxAnswers boxes;
    std::unique_ptr<CustMapViewWidget> widget;
};

// A search shows its progress dialog while it runs, then closes it and hands on the places as one
// signal, in the order of the reply, with no box.
TEST_F(PlaceQueriesTest, SearchHandsOnThePlacesInReplyOrder)
{
    serve(VADUZ_PLACES);
    QSignalSpy results(widget.get(), &CustMapViewWidget::sig_locationSearchQueryFinished);
    widget->searchForLocation(QStringLiteral("Vaduz"), false);
    ASSERT_TRUE(widget->getProgressDialog());
    EXPECT_EQ(widget->getProgressDialog()->windowTitle(), QStringLiteral("Searching..."));
    EXPECT_EQ(widget->getPendingQuery(), 2);
    ASSERT_TRUE(answered());

    // Without the visible-area restriction, the query holds exactly these three items, in this
    // order.
    EXPECT_EQ(lastPath(), QByteArray("/nominatim/search?format=json&q=Vaduz&limit=20"));
    EXPECT_FALSE(widget->getProgressDialog());
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(results.count(), 1);
    // The signal's first argument carries LocationQueryItems; its items are pointers.
    const auto items = results.at(0).at(0).value<LocationQueryItems>();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->name, "Vaduz, Oberland, Liechtenstein");
    // DOUBLE_EQ requires the string "47.1410303" to be parsed to the nearest double, with no
    // rounding to fewer digits.
    EXPECT_DOUBLE_EQ(items[0]->position.latitude, 47.1410303);
    EXPECT_DOUBLE_EQ(items[0]->position.longitude, 9.5209277);
    // The literal is split because "\xbcd" would be read as one hex escape.
    EXPECT_EQ(items[1]->name,
        "Vaduz S\xc3\xbc"
        "d, Vaduz, Oberland, Liechtenstein");
}

TEST_F(PlaceQueriesTest, SearchRestrictedToTheVisibleAreaSendsItsBox)
{
    openView();
    serve(VADUZ_PLACES);
    widget->searchForLocation(QStringLiteral("Vaduz"), true);
    ASSERT_TRUE(answered());
    const QUrlQuery query = lastQuery();
    EXPECT_EQ(query.queryItemValue("limit"), "20");
    EXPECT_EQ(query.queryItemValue("bounded"), "1");
    // The box comes as four comma-separated numbers.
    const QStringList box = query.queryItemValue("viewbox").split(',');
    ASSERT_EQ(box.size(), 4);
    const auto visible = widget->getMapViewPosition()->getBoundingBox();
    // West, south, east, north, six decimals.
    EXPECT_EQ(box[0], QString::asprintf("%.6f", visible->minLongitude));
    EXPECT_EQ(box[1], QString::asprintf("%.6f", visible->minLatitude));
    EXPECT_EQ(box[2], QString::asprintf("%.6f", visible->maxLongitude));
    EXPECT_EQ(box[3], QString::asprintf("%.6f", visible->maxLatitude));
    // The box really encloses the centre: its west edge lies west of Vaduz and its north edge
    // north of it.
    EXPECT_LT(box[0].toDouble(), VADUZ.longitude);
    EXPECT_GT(box[3].toDouble(), VADUZ.latitude);
}

TEST_F(PlaceQueriesTest, SearchTextsArriveIntact)
{
    // An empty array ends each search with a "Nothing found." box; the fixture's box catcher
    // answers it, so the loop goes on.
    serve(QByteArray("[]"));
    const QString texts[] = { QStringLiteral("A & B #1"), QStringLiteral("1+1=2; x?y/z"),
        QString::fromUtf8("Städtle 100%"), QStringLiteral("  spaced  ") };
    for (const QString& text : texts) {
        widget->searchForLocation(text, false);
        ASSERT_TRUE(answered());
        const QUrlQuery query = lastQuery();
        // Decoded fully, the text matches only if every special character was percent-encoded: a
        // bare "+" in "1+1=2" would come back as a space.
        EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded).toStdString(), text.toStdString())
            << lastPath().constData();
        EXPECT_EQ(query.queryItemValue("limit"), "20") << lastPath().constData();
        // An unencoded "&" in the text would split the query into a fourth item.
        EXPECT_EQ(query.queryItems().size(), 3) << lastPath().constData();
    }
}

TEST_F(PlaceQueriesTest, WhatIsHereShowsTheNameAsPlainText)
{
    openView();
    // The reply name holds markup that must reach the box as characters.
    serve(QByteArray(
        R"({"display_name":"<b>Städtle</b> 1, <a href='x'>Vaduz</a>","lat":"47.139","lon":"9.522"})"));
    whatIsHereAt(QPoint(320, 240));
    ASSERT_TRUE(widget->getProgressDialog());
    // Reverse queries show a dialog titled "Querying..." where searches show "Searching...".
    EXPECT_EQ(widget->getProgressDialog()->windowTitle(), QStringLiteral("Querying..."));
    ASSERT_TRUE(answered());

    const QUrlQuery query = lastQuery();
    // The request carries lat and lon between these fixed parts.
    EXPECT_TRUE(lastPath().startsWith("/nominatim/reverse?format=json&lat=")) << lastPath().constData();
    EXPECT_TRUE(lastPath().endsWith("&zoom=18&addressdetails=0")) << lastPath().constData();
    const MapCore::GeoPoint centre = widget->getMapViewPosition()->getGeoPointForPosition(320, 240, false);
    // The sent position matches the pixel's to 1e-4 degrees.
    EXPECT_NEAR(query.queryItemValue("lat").toDouble(), centre.latitude, 1e-4);
    EXPECT_NEAR(query.queryItemValue("lon").toDouble(), centre.longitude, 1e-4);

    ASSERT_EQ(boxes.shown.size(), 1u);
    const auto& shown = boxes.shown[0];
    EXPECT_EQ(shown.title, QStringLiteral("What is here?"));
    // With PlainText the tags stay as characters, not bold text or a link.
    EXPECT_EQ(shown.text, QString::fromUtf8("<b>Städtle</b> 1, <a href='x'>Vaduz</a>"));
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.icon, QMessageBox::Information);
}

TEST_F(PlaceQueriesTest, WhatIsHereAsksForThePositionClicked)
{
    // Six significant digits would ask for 138.714 at 138.714268 (24 m off) and for -180
    // at -179.999999.
    const MapCore::GeoPoint centres[] = { MapCore::GeoPoint(47.141, 9.5),
        MapCore::GeoPoint(35.360638, 138.714268), MapCore::GeoPoint(-16.5, -179.999999),
        MapCore::GeoPoint(84.95, 0.0000123), MapCore::GeoPoint(-84.95, 179.999999) };
    openView();
    serve(QByteArray(R"({"display_name":"Somewhere","lat":"0","lon":"0"})"));
    const QPoint clicked(320, 240);
    for (const MapCore::GeoPoint& centre : centres) {
        SCOPED_TRACE(QString::asprintf("%f,%f", centre.latitude, centre.longitude).toStdString());
        widget->getMapViewPosition()->setZoomLevel(20);
        widget->getMapViewPosition()->setCenter(centre);
        ASSERT_TRUE(waitUntilSettled(*widget));
        whatIsHereAt(clicked);
        ASSERT_TRUE(answered());
        // The expected values are the clicked pixel's own coordinates; the assertions just below
        // only bound how far they are from the centre asked for.
        const MapCore::GeoPoint there
            = widget->getMapViewPosition()->getGeoPointForPosition(clicked.x(), clicked.y(), false);
        // A pixel at zoom level 20 is well under a metre.
        ASSERT_NEAR(there.latitude, centre.latitude, 1e-5);
        // 1e-5 degrees is about 1.1 m of latitude.
        ASSERT_NEAR(there.longitude, centre.longitude, 1e-5);
        const QUrlQuery query = lastQuery();
        // Exactly six decimals: a pixel at 138.714268 is sent as "138.714268", and one at
        // -179.999999 is not rounded to -180.
        EXPECT_EQ(query.queryItemValue("lat"), QString::asprintf("%.6f", there.latitude))
            << lastPath().constData();
        EXPECT_EQ(query.queryItemValue("lon"), QString::asprintf("%.6f", there.longitude))
            << lastPath().constData();
    }
}

// Above the world there is no place to ask about: no request, no box.
TEST_F(PlaceQueriesTest, WhatIsHereAboveTheWorldAsksNothing)
{
    openView();
    widget->getMapViewPosition()->setZoomLevel(2);
    // Row 10 is 230 pixels above this centre at zoom 2; the test takes that pixel to lie past the
    // northern edge of the map.
    widget->getMapViewPosition()->setCenter(MapCore::GeoPoint(80, 0));
    ASSERT_TRUE(waitUntilSettled(*widget));
    serve(QByteArray(R"({"display_name":"Null Island","lat":"0","lon":"0"})"));
    whatIsHereAt(QPoint(320, 10));
    // The query is refused before it starts: no dialog and no pending query.
    EXPECT_FALSE(widget->getProgressDialog());
    EXPECT_EQ(widget->getPendingQuery(), 0);
    // 100 ms gives any late request time to reach the server before it is checked for none.
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlaceQueriesTest, WhatIsHereWhileEditingAddsThePlaceAsAWaypoint)
{
    openView();
    // Track editing takes a bitmap; a solid 16x16 one is enough here.
    widget->startTrackEditingMode(OverlayTesting::solidBitmap(16, 16, { 0, 160, 0, 255 }));
    serve(QByteArray(R"({"display_name":"Rathaus, Vaduz","lat":"47.1395","lon":"9.5225"})"));
    QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addWhatIsHereResultAsWaypoint);

    boxes.answer = QMessageBox::Yes; // "Close"
    whatIsHereAt(QPoint(300, 200));
    ASSERT_TRUE(answered());
    // The first box is closed, so nothing is handed on.
    EXPECT_EQ(added.count(), 0);

    boxes.answer = QMessageBox::No; // "Add as waypoint"
    whatIsHereAt(QPoint(300, 200));
    ASSERT_TRUE(answered());
    ASSERT_EQ(added.count(), 1);
    // The waypoint gets the reply's name and position (47.1395, 9.5225), not the position of the
    // clicked pixel.
    const auto place = added.at(0).at(0).value<LocationQueryItem>();
    EXPECT_EQ(place.name, "Rathaus, Vaduz");
    EXPECT_DOUBLE_EQ(place.position.latitude, 47.1395);
    EXPECT_DOUBLE_EQ(place.position.longitude, 9.5225);

    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& shown : boxes.shown) {
        EXPECT_EQ(shown.title, QStringLiteral("What is here?"));
        EXPECT_EQ(shown.text, QStringLiteral("Rathaus, Vaduz"));
        EXPECT_EQ(shown.format, Qt::PlainText);
        // The boxes shown while editing have no parent widget.
        EXPECT_EQ(shown.parent, nullptr);
        EXPECT_TRUE(shown.buttons.contains(QStringLiteral("Close")));
        EXPECT_TRUE(shown.buttons.contains(QStringLiteral("Add as waypoint")));
    }
    widget->stopTrackEditingMode();
}

// A name of megabytes shows in a box that stays on the screen with its buttons;
// "Add as waypoint" hands on the whole name.
TEST_F(PlaceQueriesTest, WhatIsHereShowsALongNameWithinTheScreen)
{
    openView();
    QString words;
    // It builds just over 2 M characters of "Bahnhofstrasse N, ", with N the length so far, so no
    // two pieces match: "Bahnhofstrasse 0, " is 18 characters, and the next is "Bahnhofstrasse 18,
    // ".
    while (words.size() < 2 * 1024 * 1024)
        words += QStringLiteral("Bahnhofstrasse %1, ").arg(words.size());
    const struct {
        const char* name;
        QString place;
    } cases[] = {
        { "2 MB of words", words },
        { "8 kB without a space", QString(8 * 1024, QLatin1Char('W')) },
        { "8 kB of lines", QStringLiteral("Vaduz\n").repeated(8 * 1024 / 6) },
    };
    QSignalSpy added(widget.get(), &CustMapViewWidget::sig_addWhatIsHereResultAsWaypoint);
    // Each case runs twice, the second time in editing mode, where the box has a second button.
    for (const bool editing : { false, true }) {
        if (editing)
            widget->startTrackEditingMode(OverlayTesting::solidBitmap(16, 16, { 0, 160, 0, 255 }));
        boxes.answer = QMessageBox::No; // "Add as waypoint" where the box offers it
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (editing ? " (editing)" : "");
            // The newline is escaped so the reply stays valid JSON; the widget must decode it,
            // because the first 12 characters of the lines case contain one.
            const QByteArray reply = R"({"display_name":")" + c.place.toUtf8().replace('\n', "\\n")
                + R"(","lat":"47.139","lon":"9.522"})";
            serve(reply);
            boxes.shown.clear();
            added.clear();
            whatIsHereAt(QPoint(320, 240));
            ASSERT_TRUE(answered()) << name;

            ASSERT_EQ(boxes.shown.size(), 1u) << name;
            const auto& box = boxes.shown[0];
            EXPECT_EQ(box.title, QStringLiteral("What is here?")) << name;
            // What the box shows is cut to what fits, not the megabytes it once laid out.
            EXPECT_TRUE(box.text.startsWith(c.place.left(12))) << name;
            // A shortened text ends with the ellipsis character U+2026.
            EXPECT_TRUE(box.text.endsWith(QChar(0x2026))) << name;
            EXPECT_LT(box.text.size(), 4000) << name;
            EXPECT_TRUE(box.screen.contains(box.frame)) << name;
            // Both the frame and every button must fit on the screen, and the frame must take at
            // most three quarters of its height.
            EXPECT_LE(box.frame.height(), box.screen.height() * 3 / 4) << name;
            ASSERT_EQ(box.buttonRects.size(), editing ? 2 : 1) << name;
            for (const QRect& button : box.buttonRects)
                EXPECT_TRUE(box.screen.contains(button)) << name;
            if (editing) {
                ASSERT_EQ(added.count(), 1) << name;
                // The signal carries the whole name, although the box shows a shortened one.
                EXPECT_EQ(QString::fromStdString(added.at(0).at(0).value<LocationQueryItem>().name), c.place)
                    << name;
            }
        }
    }
    widget->stopTrackEditingMode();
}

// Asked from the menu, every reply gets an answer; at start-up, a reply without a build
// number goes unnoticed.
TEST_F(PlaceQueriesTest, UpdateCheckReportsNewerSameAndUnreadableReplies)
{
    // URLs that the widget opens through the desktop services land in this list instead of a
    // browser, until the catcher goes out of scope.
    OpenedUrls browser(QStringLiteral("http"));
    const QString download = QStringLiteral("Download update");
    const QString found = QStringLiteral("An update has been found. Do you want to download the update now?");
    const QString latest = QStringLiteral("You already have the latest version installed.");
    const QString failed = QStringLiteral("The check for updates failed: the update server's answer could not be read.");
    const auto text = [](const QByteArray& body) { return Server::Response::ok(body, "text/plain"); };
    struct Case {
        const char* name;
        Server::Response reply;
        QString title;
        QString text;
        QStringList urls;
        bool unreadable; // no box at start-up
    };
    // A reply gives the build number on its first line and the file on its second; newer replies
    // yield a link of "/dl/" plus the last path segment, percent-encoded ("new file.tgz" becomes
    // "new%20file.tgz"). A bare number may have spaces around it; "164 beta" and 30 digits count
    // as unreadable.
    const Case cases[] = {
        { "newer build", text("164\r\ntessaline-164.tar.gz\r\n"), download, found,
            { server.url(QStringLiteral("/dl/tessaline-164.tar.gz")) }, false },
        { "mixed line ends and empty lines", text("\n\r170\r\r\nnew file.tgz\n"), download, found,
            { server.url(QStringLiteral("/dl/new%20file.tgz")) }, false },
        // Only the last path segment names the file: the link stays in the download folder.
        { "folders and dot segments in the name", text("164\n../../private/builds/tessaline-164.tgz"),
            download, found, { server.url(QStringLiteral("/dl/tessaline-164.tgz")) }, false },
        { "the same build", text("163\nfile.tgz"), QStringLiteral("Information"), latest, {}, false },
        { "an older build", text(" 100 \nfile.tgz"), QStringLiteral("Information"), latest, {}, false },
        { "HTML page", Server::Response::ok("<html>\n<body>Moved</body>\n</html>", "text/html"),
            QStringLiteral("Error"), failed, {}, true },
        { "first line no number", text("abc\nfile.tgz"), QStringLiteral("Error"), failed, {}, true },
        { "a number beside text", text("164 beta\nfile.tgz"), QStringLiteral("Error"), failed, {}, true },
        { "30 digits", text("123456789012345678901234567890\nfile.tgz"), QStringLiteral("Error"), failed, {},
            true },
        { "one line only", text("200"), QStringLiteral("Error"), failed, {}, true },
        { "empty body", text(""), QStringLiteral("Error"), failed, {}, true },
        { "a NUL in it", text(QByteArray("164\0\nfile.tgz", 13)), QStringLiteral("Error"), failed, {}, true },
        { "newer, no file named", text("164\nbuilds/.."), QStringLiteral("Error"), failed, {}, true },
        { "not found", Server::Response::withStatus(404, "no such file"), QStringLiteral("Error"),
            QStringLiteral("Error while checking for updates. Note that an internet connection is required."),
            {}, false },
    };
    // Yes on the "update found" box is what opens the download link.
    boxes.answer = QMessageBox::Yes;
    for (const bool askedByUser : { true, false }) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (askedByUser ? " (menu)" : " (start-up)");
            browser.urls.clear();
            boxes.shown.clear();
            serve(c.reply);
            // 163 is the build the widget is told it runs, so 164 and 170 are newer, while 163 and
            // 100 are not.
            widget->checkForAppUpdates(163, askedByUser);
            ASSERT_TRUE(answered()) << name;
            EXPECT_EQ(lastPath(), QByteArray("/updates/mac.txt")) << name;
            // At start-up only unreadable replies stay silent; a 404 shows its error in both
            // modes.
            if (c.unreadable && !askedByUser) {
                // Nor does a box come a little later.
                TestSupport::processEventsFor(20);
                EXPECT_TRUE(boxes.shown.empty()) << name;
            } else {
                // The box can come after the pending query drops to 0, so it is waited for.
                ASSERT_TRUE(waitFor([&] { return !boxes.shown.empty(); })) << name;
                ASSERT_EQ(boxes.shown.size(), 1u) << name;
                EXPECT_EQ(boxes.shown[0].title, c.title) << name;
                EXPECT_EQ(boxes.shown[0].text, c.text) << name;
            }
            // The opened URLs must match exactly: only newer builds open a link, and only one.
            EXPECT_EQ(browser.urls, c.urls) << name;
        }
    }
}

TEST_F(PlaceQueriesTest, BadRepliesGiveAMessageOrNothingFound)
{
    const QString searchError
        = QStringLiteral("Error while searching. Note that an internet connection is required.");
    const QString queryError
        = QStringLiteral("Error while querying. Note that address lookups require an internet connection.");
    const QString nothing = QStringLiteral("Nothing found.");
    const QString unreadable = QStringLiteral("The search service gave no answer that could be read.");
    // Sent far later than the timeout, which these cases alone set short.
    Server::Response slow = Server::Response::ok("[]", "application/json");
    // The first byte comes only after the full work timeout, while this case gets a 300 ms
    // timeout.
    slow.firstByteDelayMs = TestSupport::WORK_TIMEOUT_MS;
    Server::Response stalled = Server::Response::ok("[{\"display_name\":\"A\"}]", "application/json");
    stalled.stallAfterBytes = 5;
    Server::Response huge;
    // 20 MB streamed must end in the search error, not in a parsed reply.
    huge.streamedBytes = 20 * 1024 * 1024;
    Server::Response dropped;
    dropped.drop = true;
    Server::Response notHttp;
    notHttp.raw = "garbage\r\n\r\n";
    const auto json = [](const char* body) { return Server::Response::ok(body, "application/json"); };

    struct Case {
        const char* name;
        bool reverse;
        Server::Response reply;
        QString title; // empty: places handed on instead of a box
        QString text;
    };
    // Transport and HTTP failures give an "Error" box whose text depends on the query kind; bodies
    // that are not the expected JSON give "could not be read" under the query's own title; and
    // empty answers or places with no usable position give "Nothing found.". A comma in "47,14" is
    // not a number, so only B survives.
    const Case cases[] = {
        { "404", false, Server::Response::withStatus(404, "[]"), QStringLiteral("Error"), searchError },
        { "500", false, Server::Response::withStatus(500), QStringLiteral("Error"), searchError },
        { "500 reverse", true, Server::Response::withStatus(500), QStringLiteral("Error"), queryError },
        { "empty body", false, json(""), QStringLiteral("Search"), unreadable },
        { "empty body reverse", true, json(""), QStringLiteral("What is here?"), unreadable },
        { "HTML page", false, Server::Response::ok("<html><body>Bad Gateway</body></html>", "text/html"),
            QStringLiteral("Search"), unreadable },
        { "HTML page reverse", true, Server::Response::ok("<html><body>Bad Gateway</body></html>", "text/html"),
            QStringLiteral("What is here?"), unreadable },
        { "an error object", false, json(R"({"error":{"code":400,"message":"Bad request"}})"),
            QStringLiteral("Search"), unreadable },
        { "object where an array belongs", false, json(R"({"display_name":"A","lat":"1","lon":"2"})"),
            QStringLiteral("Search"), unreadable },
        { "array where an object belongs", true, json(R"([{"display_name":"A","lat":"1","lon":"2"}])"),
            QStringLiteral("What is here?"), unreadable },
        // The service's own answers when it knows nothing.
        { "no places", false, json("[]"), QStringLiteral("Search"), nothing },
        { "the service's error object", true, json(R"({"error":"Unable to geocode"})"),
            QStringLiteral("What is here?"), nothing },
        // Places without a position are no places.
        { "missing lat and lon", false, json(R"([{"display_name":"A"}])"), QStringLiteral("Search"), nothing },
        { "numbers as texts that are none", false,
            json(R"([{"display_name":"A","lat":"north","lon":"1e999"}])"), QStringLiteral("Search"), nothing },
        { "a place off the globe", true, json(R"({"display_name":"A","lat":"123.4","lon":"9"})"),
            QStringLiteral("What is here?"), nothing },
        { "one good place", false,
            json(R"([{"display_name":"A","lat":"47,14","lon":"9"},{"display_name":"B","lat":"47.1","lon":"9.5"}])"),
            QString(), QString() },
        { "20 MB body", false, huge, QStringLiteral("Error"), searchError },
        { "dropped connection", false, dropped, QStringLiteral("Error"), searchError },
        { "not HTTP", true, notHttp, QStringLiteral("Error"), queryError },
        { "timeout", false, slow, QStringLiteral("Error"), searchError },
        { "stalled halfway", false, stalled, QStringLiteral("Error"), searchError },
        { "stalled halfway reverse", true, stalled, QStringLiteral("Error"), queryError },
    };
    // The reverse cases need a map position to ask about.
    openView();
    QSignalSpy results(widget.get(), &CustMapViewWidget::sig_locationSearchQueryFinished);
    // The boxes pile up across cases, so each case compares with the count left by the one before.
    size_t seen = 0;
    for (const Case& c : cases) {
        serve(c.reply);
        results.clear();
        // Only replies that never complete get the short timeout; the others keep the long one, so
        // a slow machine does not turn them into timeouts.
        const bool neverEnds = c.reply.firstByteDelayMs > 0 || c.reply.stallAfterBytes >= 0;
        widget->getWebClient()->setTimeout(neverEnds ? 300 : TestSupport::WORK_TIMEOUT_MS);
        if (c.reverse)
            whatIsHereAt(QPoint(100, 100));
        else
            widget->searchForLocation(QStringLiteral("Vaduz"), false);
        ASSERT_TRUE(answered()) << c.name;
        // Every outcome closes the progress dialog.
        EXPECT_FALSE(widget->getProgressDialog()) << c.name;
        if (c.title.isEmpty()) {
            EXPECT_EQ(boxes.shown.size(), seen) << c.name;
            ASSERT_EQ(results.count(), 1) << c.name;
            const auto items = results.at(0).at(0).value<LocationQueryItems>();
            ASSERT_EQ(items.size(), 1u) << c.name;
            EXPECT_EQ(items[0]->name, "B") << c.name;
            EXPECT_EQ(items[0]->position, MapCore::GeoPoint(47.1, 9.5)) << c.name;
        } else {
            EXPECT_EQ(results.count(), 0) << c.name;
            ASSERT_EQ(boxes.shown.size(), seen + 1) << c.name;
            EXPECT_EQ(boxes.shown.back().title, c.title) << c.name;
            EXPECT_EQ(boxes.shown.back().text, c.text) << c.name;
            // "Nothing found." is the only box with the Information icon; all the others warn.
            const bool warning = c.text != nothing;
            EXPECT_EQ(boxes.shown.back().icon, warning ? QMessageBox::Warning : QMessageBox::Information)
                << c.name;
        }
        seen = boxes.shown.size();
    }
}

TEST_F(PlaceQueriesTest, CancelAbortsTheRequestAndItsReplyNeverLands)
{
    Server::Response slow = Server::Response::ok(VADUZ_PLACES, "application/json");
    // The 700 ms delay leaves time to press Cancel while the request is still open.
    slow.firstByteDelayMs = 700;
    serve(slow);
    QSignalSpy results(widget.get(), &CustMapViewWidget::sig_locationSearchQueryFinished);
    widget->searchForLocation(QStringLiteral("Vaduz"), false);
    // It waits until the server holds the request on an open connection, so the cancel falls
    // mid-flight.
    ASSERT_TRUE(waitFor([this] { return server.requestCount() == 1 && server.openConnections() == 1; }));
    ASSERT_TRUE(widget->getProgressDialog());
    auto* cancel = widget->getProgressDialog()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
    // Cancel clears the pending query and the dialog at once, before any event processing.
    EXPECT_EQ(widget->getPendingQuery(), 0);
    EXPECT_FALSE(widget->getProgressDialog());
    // Aborted: the connection closes before the server has answered.
    EXPECT_TRUE(waitFor([this] { return server.openConnections() == 0; }));
    // One second outlasts the 700 ms delay, so a reply that was not aborted would have landed by
    // now.
    TestSupport::processEventsFor(1000);
    EXPECT_EQ(results.count(), 0);
    EXPECT_TRUE(boxes.shown.empty());

    // The widget goes on working with the same timeout.
    serve(VADUZ_PLACES);
    widget->searchForLocation(QStringLiteral("Vaduz"), false);
    ASSERT_TRUE(answered());
    EXPECT_EQ(results.count(), 1);
    // Cancelling leaves the timeout set in SetUp.
    EXPECT_EQ(widget->getWebClient()->getTimeout(), TestSupport::WORK_TIMEOUT_MS);
}

TEST_F(PlaceQueriesTest, AnOlderRequestsReplyIsNeverTakenForTheNewerOne)
{
    server.setHandler([](const Server::Request& request) {
        // It matches the raw path text "q=Slow", which only the first search sends.
        if (request.path.contains("q=Slow")) {
            Server::Response slow = Server::Response::ok(R"([{"display_name":"old","lat":"1","lon":"1"}])");
            slow.firstByteDelayMs = 600;
            return slow;
        }
        return Server::Response::ok(R"([{"display_name":"new","lat":"2","lon":"2"}])");
    });
    QSignalSpy results(widget.get(), &CustMapViewWidget::sig_locationSearchQueryFinished);
    widget->searchForLocation(QStringLiteral("Slow"), false);
    // Waiting until the slow request has reached the server makes the fast one surely the second.
    ASSERT_TRUE(waitFor([this] { return server.requestCount() == 1; }));
    widget->searchForLocation(QStringLiteral("Fast"), false);
    ASSERT_TRUE(answered());
    // One second covers the 600 ms delay of the older reply, which must then be dropped without a
    // signal or a box.
    TestSupport::processEventsFor(1000);
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results.at(0).at(0).value<LocationQueryItems>().at(0)->name, "new");
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
