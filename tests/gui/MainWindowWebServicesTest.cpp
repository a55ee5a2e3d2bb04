// The track editor's elevation and directions requests through the real window against a
// loopback server: the requests' URLs, headers and bodies, heights landing on points and
// waypoints (every point of a real track included), a route replacing the edited points
// and the route options window's anchors (the points the user set, added and removed)
// bringing them back, the busy dialog and its Cancel, superseded requests, every kind of
// bad reply, the messages shown, and the service key, which comes from the settings and
// never reaches the log.

#include "dialogs/RouteCreateDialog.h"
#include "dialogs/TracksListWidget.h"
#include "mapview/MapViewPosition.h"
#include "mapview/QHttpDownloader.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/LoopbackHttpServer.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// Google Test streams a QString written after a failing check, as in << message, through this
// overload. PrintTo above serves the values a failed EXPECT_EQ prints and puts them in quotes;
// this one prints the bare text.
inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << text.toStdString();
}

using namespace WidgetTesting;
using namespace MainWindowRun;
using MapTrack::GpsTrack;
using MapTrack::TrackPoint;
using MapTrack::TrackWayPoint;
using Server = TestSupport::LoopbackHttpServer;

namespace {

// 35 characters, percent-encoded, and found nowhere else.
const QString KEY = QStringLiteral("Zq7Xw%7Ctest0key%2C9Hh%3Dsecret-1234");
// The whole text of every failure box. Where the reply carried a message of its own, the tests
// expect this text, then a blank line, then that message.
const QString FAILURE = QStringLiteral("Error while loading data from Mapquest server.");

// Every message Qt reports while it lives, also from other threads.
class LogCapture {
public:
    // Installs the handler and keeps the one it replaced, which the destructor puts back. Messages
    // caught in between go only to the list and are not passed on to the earlier handler.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Not copyable, because each copy's destructor would reinstall the same earlier handler.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy taken under the lock, so a test can loop over it while other threads keep
    // logging.
    static QStringList messages()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return list();
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        list().clear();
    }

private:
    // Function-local statics are built on first use, and that construction is thread-safe, so the
    // handler may run on any thread before a test has touched the list. Every LogCapture shares
    // both statics, which is why messages() and clear() need no instance.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& list()
    {
        static QStringList l;
        return l;
    }
    // Drops the message's kind and source and keeps only the text. It takes the lock because Qt
    // can report from threads other than the GUI thread, such as network ones.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        list().append(message);
    }
    // The handler that was current before construction, possibly null for Qt's default. The
    // destructor restores it unchanged.
    QtMessageHandler previous;
};

// An elevation reply with these heights, each entry with the service's distance too.
QByteArray elevationReply(const std::vector<QByteArray>& heights)
{
    // Each height text is pasted into the JSON exactly as written, so a text in quotes becomes a
    // JSON string and "1e30" a number in exponent form. Example: {"455", ""} gives
    // {"distance":0,"height":455},{"distance":0}, where the second entry has no height at all.
    QByteArray entries;
    for (size_t i = 0; i < heights.size(); ++i) {
        if (i > 0)
            entries += ',';
        entries += heights[i].isEmpty() ? QByteArray(R"({"distance":0})")
                                        : R"({"distance":0,"height":)" + heights[i] + '}';
    }
    // Wraps the entries in the envelope of a successful reply: status code 0, no messages and an
    // empty shapePoints array.
    return R"({"shapePoints":[],"elevationProfile":[)" + entries + R"(],"info":{"statuscode":0,"messages":[]}})";
}

// The body's form items in order, decoded.
QList<QPair<QString, QString>> formItems(const QByteArray& body)
{
    // Request bodies here begin with '?', which is checked and cut off before parsing. Example:
    // "?from=1,2&to=3,4" gives the pairs (from, "1,2") and (to, "3,4"), in the order sent, with
    // repeated keys kept.
    EXPECT_TRUE(body.startsWith('?')) << body.toStdString();
    return QUrlQuery(QString::fromLatin1(body.mid(1))).queryItems(QUrl::FullyDecoded);
}

// Makes a point at this position with altitude 0 unless one is given, so a point has a height
// unless the test passes NO_ELEVATION. Every point made here gets the same values for the other
// constructor arguments.
std::shared_ptr<TrackPoint> point(double latitude, double longitude, float altitude = 0.0f)
{
    return std::make_shared<TrackPoint>(latitude, longitude, altitude, 0, -1.0f, int16_t(-1), 0.0f, -1);
}

// Drives the real main window against one loopback server per test. The helpers wrap the ways a
// user reaches each request and read back the points of the edited track's first segment.
class MainWindowWebServicesTest : public Fixture {
protected:
    // Order matters here. The base fixture comes first, then the check that the loopback server
    // listens, then start(true), after which the window, the box answers and the settings are
    // used. The two base URLs differ in their trailing slash, yet the tests expect paths beginning
    // /mq/elevation/v1/profile and /mq/directions/v2/route.
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_NE(server.port(), 0);
        start(true);
        boxes = std::make_unique<MainWindowRun::BoxAnswers>();
        settings()->elevationBaseUrl = server.url(QStringLiteral("/mq/"));
        settings()->directionsBaseUrl = server.url(QStringLiteral("/mq"));
        settings()->mapquestApiKey = KEY;
        // Slow replies on a busy machine are still replies.
        window->setWebRequestTimeout(TestSupport::WORK_TIMEOUT_MS);
    }

    // Releases the box answers before the base fixture tears down, the reverse of SetUp's order.
    void TearDown() override
    {
        boxes.reset();
        Fixture::TearDown();
    }

    // Every request that arrives until the next serve() gets this one response. The handler lambda
    // holds its own copy of it.
    void serve(const QByteArray& json) { serve(Server::Response::ok(json, "application/json")); }
    void serve(const Server::Response& response)
    {
        server.setHandler([response](const Server::Request&) { return response; });
    }

    // Enters the editor with a track of these points (the same objects) and waypoints.
    std::shared_ptr<GpsTrack> edit(const std::vector<std::shared_ptr<TrackPoint>>& points,
        const std::vector<std::shared_ptr<TrackWayPoint>>& waypoints = {})
    {
        // The segment holds the very pointers given, so tests can check that heights landed on the
        // same objects and that Reset puts those objects back. The function returns the track the
        // manager now edits, read back rather than assumed to be this one.
        auto track = std::make_shared<GpsTrack>();
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        segment->points = points;
        track->segments.push_back(segment);
        track->waypoints = waypoints;
        window->editTrack(track);
        return edited();
    }

    // Null outside the editor. points() below needs an edited track with at least one segment and
    // reads only its first segment.
    std::shared_ptr<GpsTrack> edited() const { return map()->getTrackManager()->editedTrack; }
    std::vector<std::shared_ptr<TrackPoint>>& points() const { return edited()->segments.front()->points; }
    TracksListWidget* pointList() const { return form()->editTrackListWidget; }

    // A snapshot in list order. Points without an elevation hold NaN, which compares unequal even
    // to itself, so tests about them use std::isnan instead.
    std::vector<float> altitudes() const
    {
        std::vector<float> values;
        for (const auto& p : points())
            values.push_back(p->altitude);
        return values;
    }

    // Waits until the request has ended: no client, no busy dialog, and the boxes shown.
    bool ended(size_t boxesShown)
    {
        // All three conditions must hold at once: the client and the busy dialog are gone, and the
        // box count is exactly this. The count runs over the whole test, so callers pass the
        // number shown before the request plus one; an unexpected second box keeps this false.
        return waitFor([&] {
            return !window->getWebClient() && !window->getBusyDialog() && boxes->shown.size() == boxesShown;
        });
    }

    // Opens the route options window through the dock's button.
    RouteCreateDialog* openRouteOptions()
    {
        // A press and a release on the dock's button, as a user's click. The returned dialog may
        // be null or hidden when the window refused to open it, as for too few or too many points.
        QTest::mousePress(form()->btnCalculateRoute, Qt::LeftButton);
        QTest::mouseRelease(form()->btnCalculateRoute, Qt::LeftButton);
        return window->getRouteCreateDialog();
    }

    void pressIn(QWidget* dialog, const char* button)
    {
        // Looks the button up by object name. A failed ASSERT here ends only this helper, and the
        // calling test goes on to its next check.
        auto* widget = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(widget) << button;
        QTest::mousePress(widget, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton);
    }

    // Clicks on the map, always at one place and zoom level, at these pixels, which in the
    // editor adds a point at each.
    void clickMap(const std::vector<QPoint>& pixels)
    {
        // The same zoom and centre each time make each pixel stand for the same position in every
        // test. Even so, the tests read the resulting positions back from the points instead of
        // assuming them.
        map()->getMapViewPosition()->setZoomLevel(12);
        map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.14, 9.52));
        for (const QPoint& pixel : pixels)
            QTest::mouseClick(map(), Qt::LeftButton, Qt::NoModifier, pixel);
    }

    // The "from" and "to" items a request's body carries, as "from=lat,lng".
    static QStringList sentPoints(const Server::Request& request)
    {
        // Takes every form item, whatever its key. Route bodies hold only from and to items, so
        // each entry reads like "from=47.100000,9.500000".
        QStringList positions;
        for (const auto& item : formItems(request.body))
            positions << item.first + QLatin1Char('=') + item.second;
        return positions;
    }

    // These points' positions as "lat,lng", as a request carries them.
    static QStringList positionsOf(const std::vector<std::shared_ptr<TrackPoint>>& points)
    {
        QStringList positions;
        // %f prints six decimals, the form the requests use: 47.1 becomes 47.100000.
        for (const auto& p : points)
            positions << QString::asprintf("%f,%f", p->latitude, p->longitude);
        return positions;
    }
    QStringList pointsNow() const { return positionsOf(points()); }

    // Presses Delete in the point list with the row highlighted by a click.
    void deletePointRow(int row)
    {
        // The left click highlights the row first, because Delete acts on the highlighted row.
        const QPoint at = pointList()->visualItemRect(pointList()->item(row)).center();
        QTest::mouseClick(pointList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(pointList(), Qt::Key_Delete);
    }

    // "Remove all track points" from the menu a right click on the point list opens.
    void removeAllPoints()
    {
        // The watcher exists before the right press opens the menu, and its entry text must match
        // the menu's exactly. Pressing on row 0 needs at least one point listed.
        PopupWatcher popup(QStringLiteral("Remove all track points"));
        QTest::mousePress(pointList()->viewport(), Qt::RightButton, Qt::NoModifier,
            pointList()->visualItemRect(pointList()->item(0)).center());
        EXPECT_TRUE(popup.opened);
    }

    // Built with the fixture, so each test has its own server. SetUp checks that it got a port.
    Server server;
    std::unique_ptr<MainWindowRun::BoxAnswers> boxes;
};

TEST_F(MainWindowWebServicesTest, HeightsForEveryPointOfARealTrackLandInOrder)
{
    TESSALINE_REQUIRE_TESTDATA();
    LogCapture log;
    const auto file = MapTrack::TrackManager::openFile(TestSupport::testDataPath("tracks/malbun-drive.gpx"));
    ASSERT_TRUE(file);
    std::vector<std::shared_ptr<TrackPoint>> all;
    // All segments are joined into one list, and edit() puts them into a single segment. At least
    // 309 points are needed because row 308 is checked below.
    for (const auto& segment : file->segments)
        all.insert(all.end(), segment->points.begin(), segment->points.end());
    ASSERT_GE(all.size(), 309u);
    edit(all);

    // The server answers each position with a height made from its index and coordinates,
    // so that a height in the wrong place or for the wrong position shows; all of them
    // heights a place on Earth has.
    server.setHandler([](const Server::Request& request) {
        // Reads the sent list back. The numbers alternate latitude and longitude, so i steps by
        // two and i / 2 is the point's index.
        const QStringList numbers
            = QUrlQuery(QString::fromLatin1(request.body.mid(1))).queryItemValue(QStringLiteral("latLngCollection")).split(',');
        std::vector<QByteArray> heights;
        // Height = index × 10 + round(latitude × 10 − 470). Example: point 3 sent at latitude
        // 47.123456 gets 30 + round(1.23456) = 31. A height moved to a neighbouring point would be
        // off by about ten.
        for (int i = 0; i + 1 < numbers.size(); i += 2)
            heights.push_back(QByteArray::number(i / 2 * 10 + std::round(numbers[i].toDouble() * 10 - 470)));
        return Server::Response::ok(elevationReply(heights), "application/json");
    });
    window->getElevationDataForAllPoints();

    // While it runs: the busy dialog, window-modal and endless, and one client.
    QProgressDialog* busy = window->getBusyDialog();
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->windowModality(), Qt::WindowModal);
    EXPECT_EQ(busy->windowTitle(), QStringLiteral("Loading..."));
    EXPECT_EQ(busy->labelText(),
        QStringLiteral("Loading elevation data from remote server. Depending on the number of points this can take "
                       "several seconds."));
    // Minimum and maximum both 0 turn the progress bar into a busy indicator with no end.
    EXPECT_EQ(busy->maximum(), 0);
    EXPECT_TRUE(busy->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->getWebClient());

    // One box: the Finished box.
    ASSERT_TRUE(ended(1));
    ASSERT_EQ(server.requests().size(), 1u);
    const Server::Request request = server.requests().front();
    EXPECT_EQ(request.method, QByteArray("POST"));
    // The key from the settings is appended to the path exactly as stored, already percent-encoded
    // and not encoded a second time.
    EXPECT_EQ(QString::fromLatin1(request.path),
        "/mq/elevation/v1/profile?inFormat=kvp&shapeFormat=raw&outShapeFormat=none&key=" + KEY);
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_TRUE(request.headers.value("referer").startsWith("https://")) << request.headers.value("referer").toStdString();
    const QString list = formItems(request.body).value(0).second;
    EXPECT_EQ(formItems(request.body).value(0).first, QStringLiteral("latLngCollection"));
    // n points send 2n numbers, joined by 2n − 1 commas.
    EXPECT_EQ(list.count(','), 2 * int(all.size()) - 1);

    // The check covers more than values: each list entry must still be the object the test holds.
    ASSERT_EQ(points().size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(points()[i], all[i]) << "the same point objects";
        // The server saw the six-decimal text, so the expected height is recomputed from that text
        // rather than from the double. For example, 47.1234567 was sent as 47.123457.
        const double sentLatitude = QString::number(all[i]->latitude, 'f', 6).toDouble();
        EXPECT_FLOAT_EQ(all[i]->altitude, float(i * 10 + std::round(sentLatitude * 10 - 470))) << i;
    }
    ASSERT_EQ(pointList()->count(), int(all.size()));
    // Rows show longitude before latitude, and the altitude with two decimals.
    EXPECT_EQ(pointList()->item(308)->text(),
        QString::asprintf("Lon: %f, Lat: %f, Alt: %0.2f", all[308]->longitude, all[308]->latitude,
            double(all[308]->altitude)));
    // The Finished box is rich text with a link to the service and is parented to the main window.
    const ModalAnswers::ShownMessage& finished = boxes->shown.back();
    EXPECT_EQ(finished.title, QStringLiteral("Finished"));
    EXPECT_EQ(finished.format, Qt::RichText);
    EXPECT_EQ(finished.parent, window.get());
    EXPECT_TRUE(finished.text.contains(QLatin1String("<b>Finished updating of height data.</b>"))) << finished.text;
    EXPECT_TRUE(finished.text.contains(QLatin1String("Elevation Courtesy of <a href="))) << finished.text;
    EXPECT_TRUE(finished.text.contains(QLatin1String("target=\"_blank\">MapQuest</a>"))) << finished.text;
    // The word secret also stands in KEY as written, so a copy of the key in another encoding is
    // still caught.
    for (const QString& message : LogCapture::messages())
        EXPECT_FALSE(message.contains(KEY) || message.contains(QLatin1String("secret"))) << message;
}

TEST_F(MainWindowWebServicesTest, HeightsForPointsFollowTheReplyAndTheCurrentRow)
{
    // One row per scenario: the points' positions, the row made current, which request runs, the
    // list sent, the heights replied and the altitudes expected afterwards.
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> positions;
        int currentRow; // -1: none
        bool selectedOnly;
        const char* sent;
        std::vector<QByteArray> heights; // empty text: an entry without "height"
        std::vector<float> altitudes;    // from 5, 6, 7, ...
        bool finished;                   // else the failure box
    };
    const std::vector<std::pair<double, double>> three = { { 47.1, 9.5 }, { 47.2, 9.6 }, { 47.3, 9.7 } };
    const char* const threeSent = "47.100000,9.500000,47.200000,9.600000,47.300000,9.700000";
    // Across these well-formed replies, heights from −11000 to 9000 inclusive land on their
    // points. Missing, no-data or out-of-range heights leave their points as they were, and a
    // reply with no usable height at all shows the failure box.
    const Case cases[] = {
        { "all of three points", three, -1, false, threeSent, { "455", "460.5", "1200" },
            { 455.0f, 460.5f, 1200.0f }, true },
        { "the selected point", three, 1, true, "47.200000,9.600000", { "999" }, { 5.0f, 999.0f, 7.0f }, true },
        { "one point, all points, current row", { { 47.1, 9.5 } }, 0, false, "47.100000,9.500000", { "321" },
            { 321.0f }, true },
        // The one position sent was the whole list's: its height goes to that point.
        { "one point, all points, no current row", { { 47.1, 9.5 } }, -1, false, "47.100000,9.500000", { "321" },
            { 321.0f }, true },
        { "no data beside a height", three, -1, false, threeSent, { "-32768", "612", "-32768" }, { 5.0f, 612.0f, 7.0f },
            true },
        // Heights no place on Earth has count as no data; the bounds themselves are heights.
        { "beyond the deepest sea and the highest summit", three, -1, false, threeSent,
            { "-11000", "9000", "1e30" }, { -11000.0f, 9000.0f, 7.0f }, true },
        { "just beyond the bounds", three, -1, false, threeSent, { "-11000.5", "9000.5", "-32767.5" },
            { 5.0f, 6.0f, 7.0f }, false },
        { "nothing but no data", three, -1, false, threeSent, { "-32768", "-32768", "-40000" }, { 5.0f, 6.0f, 7.0f },
            false },
        { "the selected point below the sea floor", three, 2, true, "47.300000,9.700000", { "-12000.5" },
            { 5.0f, 6.0f, 7.0f }, false },
        { "one point, a height of 1e30", { { 47.1, 9.5 } }, -1, false, "47.100000,9.500000", { "1e30" }, { 5.0f },
            false },
        // An empty list is sent as well; the item then has no "=". No height came back.
        { "no points", {}, -1, false, nullptr, {}, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TrackPoint>> track;
        // Altitudes start at 5, 6, 7, so an untouched point still shows its index plus five.
        for (size_t i = 0; i < c.positions.size(); ++i)
            track.push_back(point(c.positions[i].first, c.positions[i].second, 5.0f + float(i)));
        edit(track);
        // -1 leaves no row current.
        pointList()->setCurrentRow(c.currentRow);
        serve(elevationReply(c.heights));
        // Counts are taken before the call, since boxes and requests add up over the cases.
        const size_t before = boxes->shown.size();
        const size_t requestsBefore = server.requests().size();
        if (c.selectedOnly)
            window->getElevationDataForSelectedTrackpoint();
        else
            window->getElevationDataForAllPoints();
        ASSERT_TRUE(ended(before + 1));
        ASSERT_EQ(server.requests().size(), requestsBefore + 1);
        // With no points the item has no '=' at all.
        EXPECT_EQ(server.requests().back().body,
            c.sent ? "?latLngCollection=" + QByteArray(c.sent) : QByteArray("?latLngCollection"));
        EXPECT_EQ(altitudes(), c.altitudes);
        // Row 0 shows the altitude the table expects, whether it was updated or kept.
        if (!c.positions.empty()) {
            EXPECT_EQ(pointList()->item(0)->text(),
                QString::asprintf("Lon: 9.500000, Lat: 47.100000, Alt: %0.2f", double(c.altitudes[0])));
        }
        const ModalAnswers::ShownMessage& box = boxes->shown.back();
        if (c.finished) {
            EXPECT_EQ(box.title, QStringLiteral("Finished"));
        } else {
            EXPECT_EQ(box.title, QStringLiteral("Error"));
            EXPECT_EQ(box.text, FAILURE);
        }
        // Leaves the editor, so the next case edits a fresh track.
        window->cleanupTrackEditing();
    }

    // Waypoints follow the same rules: "for all waypoints" on a single one gives it the
    // height without a current row, and a reply of no data is a failure.
    for (const bool noData : { false, true }) {
        SCOPED_TRACE(noData ? "a waypoint, no data" : "a waypoint");
        auto castle = std::make_shared<TrackWayPoint>(47.05, 9.45, 1.0f, 0, "Castle", "", -1, true);
        // The waypoint list gets no current row, yet its single waypoint is still sent and, given
        // a valid height, updated.
        edit({ point(47.1, 9.5) }, { castle });
        form()->editWaypointListWidget->setCurrentRow(-1);
        // One entry: 640, or -32768 for no data, which makes the whole request a failure.
        serve(elevationReply({ noData ? "-32768" : "640" }));
        const size_t before = boxes->shown.size();
        window->getElevationDataForAllWaypoints();
        ASSERT_TRUE(ended(before + 1));
        EXPECT_EQ(server.requests().back().body, QByteArray("?latLngCollection=47.050000,9.450000"));
        EXPECT_EQ(castle->altitude, noData ? 1.0f : 640.0f);
        EXPECT_EQ(boxes->shown.back().title, noData ? QStringLiteral("Error") : QStringLiteral("Finished"));
        window->cleanupTrackEditing();
    }
}

// Points and waypoints without an altitude take the heights the service gives; one it has no
// data for stays without, and its row without "Alt:".
TEST_F(MainWindowWebServicesTest, PointsWithoutAltitudeTakeTheHeightsGiven)
{
    // Both the points and the waypoint start with no altitude, and the rows of such points carry
    // no "Alt:" part.
    auto castle = std::make_shared<TrackWayPoint>(47.05, 9.45, MapTrack::NO_ELEVATION, 0, "Castle", "", -1, true);
    edit({ point(47.1, 9.5, MapTrack::NO_ELEVATION), point(47.2, 9.6, MapTrack::NO_ELEVATION) }, { castle });
    EXPECT_EQ(DialogWidgets::rows(pointList()),
        QStringList({ "Lon: 9.500000, Lat: 47.100000", "Lon: 9.600000, Lat: 47.200000" }));
    // The second height is the no-data value, so that point stays NaN while the first takes 455.
    // The request still counts as finished.
    serve(elevationReply({ "455", "-32768" }));
    window->getElevationDataForAllPoints();
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(boxes->shown.back().title, QStringLiteral("Finished"));
    EXPECT_EQ(points()[0]->altitude, 455.0f);
    EXPECT_TRUE(std::isnan(points()[1]->altitude));
    EXPECT_EQ(DialogWidgets::rows(pointList()),
        QStringList({ "Lon: 9.500000, Lat: 47.100000, Alt: 455.00", "Lon: 9.600000, Lat: 47.200000" }));

    // The single waypoint takes the height given, even though it had none before.
    serve(elevationReply({ "640" }));
    window->getElevationDataForAllWaypoints();
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(castle->altitude, 640.0f);
}

TEST_F(MainWindowWebServicesTest, TheContextMenusAskForHeightsOfPointsAndWaypoints)
{
    auto first = std::make_shared<TrackWayPoint>(47.05, 9.45, 1.0f, 0, "Castle", "", -1, true);
    auto second = std::make_shared<TrackWayPoint>(47.06, 9.46, 2.0f, 0, "Bridge", "", -1, true);
    edit({ point(47.1, 9.5, 5), point(47.2, 9.6, 6) }, { first, second });

    // "for all points" from the points' menu.
    serve(elevationReply({ "100", "200" }));
    {
        // The watcher chooses the named entry when the menu opens at the position the signal
        // carries. The selected-point entry carries the "(off)" mark because no point row is
        // highlighted yet.
        PopupWatcher popup(QStringLiteral("Get altitude from DEM for all points"));
        emit pointList()->sig_rightMouseButtonPressed(pointList()->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(popup.entries.contains(QStringLiteral("Get altitude from DEM for selected point (off)")))
            << "no row is highlighted";
    }
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(altitudes(), std::vector<float>({ 100.0f, 200.0f }));

    // The selected waypoint, then all waypoints; the waypoint list keeps its names.
    TracksListWidget* waypoints = form()->editWaypointListWidget;
    // Row 1 is Bridge, so only its position is sent and only its altitude changes.
    waypoints->setCurrentRow(1);
    serve(elevationReply({ "777" }));
    {
        PopupWatcher popup(QStringLiteral("Get altitude from DEM for selected waypoint"));
        emit waypoints->sig_rightMouseButtonPressed(waypoints->mapToGlobal(QPoint(10, 10)));
    }
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(server.requests().back().body, QByteArray("?latLngCollection=47.060000,9.460000"));
    EXPECT_EQ(first->altitude, 1.0f);
    EXPECT_EQ(second->altitude, 777.0f);

    // Castle takes 11, while Bridge's no-data entry leaves its 777.
    serve(elevationReply({ "11", "-32768" }));
    {
        PopupWatcher popup(QStringLiteral("Get altitude from DEM for all waypoints"));
        emit waypoints->sig_rightMouseButtonPressed(waypoints->mapToGlobal(QPoint(10, 10)));
    }
    ASSERT_TRUE(ended(3));
    EXPECT_EQ(server.requests().back().body,
        QByteArray("?latLngCollection=47.050000,9.450000,47.060000,9.460000"));
    EXPECT_EQ(first->altitude, 11.0f);
    EXPECT_EQ(second->altitude, 777.0f);
    // The rebuilt waypoint list shows names, not positions.
    EXPECT_EQ(waypoints->item(0)->text(), QStringLiteral("Castle"));
    EXPECT_EQ(altitudes(), std::vector<float>({ 100.0f, 200.0f })) << "the points are left alone";

    // No current row: nothing is asked.
    waypoints->setCurrentRow(-1);
    pointList()->setCurrentRow(-1);
    const size_t asked = server.requests().size();
    window->getElevationDataForSelectedWaypoint();
    window->getElevationDataForSelectedTrackpoint();
    // Checked at once: the selected-entry calls return without starting a client or a busy dialog.
    EXPECT_FALSE(window->getWebClient());
    EXPECT_FALSE(window->getBusyDialog());

    // Outside the editor nothing is asked either.
    window->cleanupTrackEditing();
    window->getElevationDataForAllPoints();
    window->getElevationDataForAllWaypoints();
    EXPECT_FALSE(window->getWebClient());
    // The pause lets any request that did go out reach the server before the count is compared.
    TestSupport::processEventsFor(100);
    EXPECT_EQ(server.requests().size(), asked);
}

// "... for selected point" and "... for selected waypoint" act on the highlighted row: while
// a Ctrl+click has deselected the current row they are offered disabled and send nothing;
// highlighted again, the row's position is sent and its height lands there.
TEST_F(MainWindowWebServicesTest, TheSelectedEntriesAreOffWhileNoRowIsHighlighted)
{
    auto castle = std::make_shared<TrackWayPoint>(47.05, 9.45, 1.0f, 0, "Castle", "", -1, true);
    auto bridge = std::make_shared<TrackWayPoint>(47.06, 9.46, 2.0f, 0, "Bridge", "", -1, true);
    edit({ point(47.1, 9.5, 5), point(47.2, 9.6, 6) }, { castle, bridge });
    // Each case names the menu entry, the list it belongs to, and how to read row 1's altitude
    // once the reply is in.
    struct Case {
        const char* entry;
        TracksListWidget* list;
        std::function<float()> altitude;
    };
    const Case cases[] = {
        { "Get altitude from DEM for selected point", pointList(), [this] { return points()[1]->altitude; } },
        { "Get altitude from DEM for selected waypoint", form()->editWaypointListWidget,
            [bridge] { return bridge->altitude; } },
    };
    size_t boxesShown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromLatin1(c.entry);
        // Afterwards row 1 is current but no row is highlighted, as the next two checks require.
        clickThenDeselect(c.list, 1);
        ASSERT_EQ(c.list->currentRow(), 1);
        ASSERT_EQ(c.list->highlightedRow(), -1);
        serve(elevationReply({ "777" }));
        const size_t asked = server.requests().size();
        {
            PopupWatcher popup(entry);
            // The entry is offered with the "(off)" mark, and choosing it must send nothing.
            emit c.list->sig_rightMouseButtonPressed(c.list->mapToGlobal(QPoint(10, 10)));
            EXPECT_TRUE(popup.entries.contains(entry + QStringLiteral(" (off)"))) << popup.entries.join('|');
        }
        EXPECT_FALSE(window->getWebClient());
        EXPECT_FALSE(window->getBusyDialog());
        // The pause gives a stray request time to reach the server.
        TestSupport::processEventsFor(100);
        EXPECT_EQ(server.requests().size(), asked);
        EXPECT_EQ(boxes->shown.size(), boxesShown);
        EXPECT_NE(c.altitude(), 777.0f);

        // A Ctrl+click on row 1 highlights it again.
        QTest::mouseClick(c.list->viewport(), Qt::LeftButton, Qt::ControlModifier,
            c.list->visualItemRect(c.list->item(1)).center());
        ASSERT_EQ(c.list->highlightedRow(), 1);
        {
            PopupWatcher popup(entry);
            emit c.list->sig_rightMouseButtonPressed(c.list->mapToGlobal(QPoint(10, 10)));
            EXPECT_TRUE(popup.entries.contains(entry)) << popup.entries.join('|');
        }
        // The increment comes first because this case's reply adds one box to those shown by
        // earlier cases.
        ASSERT_TRUE(ended(++boxesShown));
        EXPECT_EQ(server.requests().back().body,
            c.list == pointList() ? QByteArray("?latLngCollection=47.200000,9.600000")
                                  : QByteArray("?latLngCollection=47.060000,9.460000"));
        EXPECT_EQ(c.altitude(), 777.0f);
    }
}

// Heights list the points anew, with the new altitudes: the row highlighted before, on which
// the menu was opened, stays highlighted.
TEST_F(MainWindowWebServicesTest, HeightsKeepTheHighlightedPointRow)
{
    struct Case {
        const char* entry;
        int row;
        std::vector<QByteArray> heights;
        std::vector<float> altitudes;
    };
    const Case cases[] = {
        { "Get altitude from DEM for selected point", 1, { "999" }, { 5.0f, 999.0f, 7.0f } },
        { "Get altitude from DEM for all points", 2, { "10", "20", "30" }, { 10.0f, 20.0f, 30.0f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        edit({ point(47.1, 9.5, 5), point(47.2, 9.6, 6), point(47.3, 9.7, 7) });
        // The same point serves the left click that highlights the row and the right press that
        // opens the menu on it.
        const QPoint at = pointList()->visualItemRect(pointList()->item(c.row)).center();
        QTest::mouseClick(pointList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        serve(elevationReply(c.heights));
        const size_t before = boxes->shown.size();
        {
            PopupWatcher popup(QString::fromLatin1(c.entry));
            QTest::mousePress(pointList()->viewport(), Qt::RightButton, Qt::NoModifier, at);
            EXPECT_TRUE(popup.opened);
        }
        ASSERT_TRUE(ended(before + 1));
        EXPECT_EQ(boxes->shown.back().title, QStringLiteral("Finished"));
        EXPECT_EQ(altitudes(), c.altitudes);
        // Row r shows longitude 9.5 + 0.1r and latitude 47.1 + 0.1r. For row 2 with height 30 that
        // is "Lon: 9.700000, Lat: 47.300000, Alt: 30.00".
        EXPECT_EQ(pointList()->item(c.row)->text(),
            QString::asprintf("Lon: %f, Lat: %f, Alt: %0.2f", 9.5 + 0.1 * c.row, 47.1 + 0.1 * c.row,
                double(c.altitudes[size_t(c.row)])));
        // The list is rebuilt, but the highlight returns to the same row, with exactly one item
        // selected.
        EXPECT_EQ(pointList()->highlightedRow(), c.row);
        EXPECT_EQ(pointList()->selectedItems().size(), 1);
        window->cleanupTrackEditing();
    }
}

TEST_F(MainWindowWebServicesTest, ARouteReplacesTheEditedPointsAndResetBringsTheAnchorsBack)
{
    LogCapture log;
    std::vector<std::shared_ptr<TrackPoint>> anchors;
    // Five points from 47.10, 9.500 to 47.14, 9.520, with altitudes 400 to 404.
    for (int i = 0; i < 5; ++i)
        anchors.push_back(point(47.1 + 0.01 * i, 9.5 + 0.005 * i, 400.0f + float(i)));
    edit(anchors);
    EXPECT_TRUE(form()->btnCalculateRoute->isEnabled());

    // The dialog is non-modal, parented to the window, and has no close-button hint in its flags.
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(options->isModal());
    EXPECT_EQ(options->parentWidget(), window.get());
    EXPECT_FALSE(options->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(options->anchorPoints, anchors);

    // Thirteen numbers: six latitude and longitude pairs, plus a lone 47.141.
    serve(R"({"route":{"distance":3.1,"shape":{"shapePoints":[47.1,9.5,47.105,9.501,47.11,9.505,47.12,9.51,
        47.13,9.515,47.14,9.52,47.141]}},"info":{"statuscode":0,"messages":["Route found."]}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(window->getBusyDialog());
    EXPECT_EQ(window->getBusyDialog()->labelText(),
        QStringLiteral("Loading route data from remote server. Depending on the number of points this can take "
                       "several seconds."));
    // The edited points are replaced only once the reply has come.
    EXPECT_EQ(points(), anchors) << "nothing changes before the reply";
    ASSERT_TRUE(ended(1));

    const Server::Request request = server.requests().back();
    EXPECT_EQ(request.method, QByteArray("POST"));
    // The path is the dialog's own request URL with the server's root URL cut off the front.
    EXPECT_EQ(QString::fromLatin1(request.path), options->routeRequestUrl().mid(server.url(QString()).size()));
    EXPECT_TRUE(request.path.startsWith("/mq/directions/v2/route?&ambiguities=ignore")) << request.path.toStdString();
    // The key sits between other parameters exactly as the settings hold it.
    EXPECT_TRUE(request.path.contains("&key=" + KEY.toLatin1() + "&")) << "the key from the settings";
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_TRUE(request.headers.contains("referer"));
    // The first anchor goes out as from and every later one as to, each with six decimals.
    EXPECT_EQ(request.body,
        QByteArray("?from=47.100000,9.500000&to=47.110000,9.505000&to=47.120000,9.510000&to=47.130000,9.515000"
                   "&to=47.140000,9.520000"));

    // Six positions replace the five points; a last number without a partner is ignored.
    ASSERT_EQ(points().size(), 6u);
    EXPECT_DOUBLE_EQ(points()[1]->latitude, 47.105);
    EXPECT_DOUBLE_EQ(points()[5]->longitude, 9.52);
    // The directions service gives no heights.
    for (const auto& p : points()) {
        EXPECT_TRUE(std::isnan(p->altitude));
        EXPECT_EQ(p->time, 0);
        EXPECT_EQ(p->course, -1);
        EXPECT_EQ(p->dbRowId, -1);
    }
    EXPECT_EQ(pointList()->count(), 6);
    // The row has no "Alt:" part because route points carry a NaN altitude.
    EXPECT_EQ(pointList()->item(1)->text(), QStringLiteral("Lon: 9.501000, Lat: 47.105000"));
    // Once the route is in, the distance label shows a value rather than a dash.
    EXPECT_NE(form()->lblTrackEditDistance->text(), QStringLiteral("-"));
    EXPECT_EQ(boxes->shown.back().title, QStringLiteral("Finished"));
    EXPECT_EQ(boxes->shown.back().format, Qt::RichText);
    // The server's "Route found." is followed by the period the headline adds, hence the two
    // periods.
    EXPECT_TRUE(boxes->shown.back().text.contains(QLatin1String("<b>Finished route calculation Route found..</b>")))
        << boxes->shown.back().text;
    EXPECT_TRUE(boxes->shown.back().text.contains(QLatin1String("Directions Courtesy of <a href=")));
    // Replacing the edited points leaves the anchors untouched.
    EXPECT_EQ(options->anchorPoints, anchors) << "the anchors stay";

    // Reset puts the anchors, the same objects, back as the edited points.
    pressIn(options, "btnReset");
    // The comparison is by pointer: the same five objects come back.
    EXPECT_EQ(points(), anchors);
    ASSERT_EQ(pointList()->count(), 5);
    EXPECT_EQ(pointList()->item(4)->text(), QStringLiteral("Lon: 9.520000, Lat: 47.140000, Alt: 404.00"));

    // The current points become the anchors; the window opens again as the same one.
    window->createTrackListRemoveAllPointsPressed();
    // The point list was emptied just above, and two points now come in through the map's signal.
    // btnSetAnchorsPoints then makes them the anchors.
    emit map()->sig_addTrackpoint(46.5, 8.5);
    emit map()->sig_addTrackpoint(46.6, 8.6);
    pressIn(options, "btnSetAnchorsPoints");
    EXPECT_EQ(options->anchorPoints, points());
    // Hidden, not deleted, so the dock's button shows the same dialog object again.
    options->hide();
    EXPECT_EQ(openRouteOptions(), options);
    EXPECT_TRUE(options->isVisible());

    for (const QString& message : LogCapture::messages())
        EXPECT_FALSE(message.contains(KEY) || message.contains(QLatin1String("secret"))) << message;
}

// The route options window works on the track it was opened for: leaving the editor
// closes it, and neither its Calculate nor its Reset reaches the next track's points.
TEST_F(MainWindowWebServicesTest, TheRouteOptionsWindowBelongsToTheTrackItWasOpenedFor)
{
    // Track A, three points, and the window opened for it.
    form()->actionTrack_Create->trigger();
    // Track A is built by clicks in a new track, not by edit().
    clickMap({ QPoint(100, 100), QPoint(200, 150), QPoint(300, 120) });
    ASSERT_EQ(points().size(), 3u);
    const auto trackA = points();
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->anchorPoints, trackA);
    EXPECT_EQ(options->parentWidget(), window.get());
    EXPECT_EQ(options->windowType(), Qt::Tool) << "kept above the main window";

    // "Stop editing", Yes: the window closes and lets go of A's points.
    boxes->answer = QMessageBox::Yes;
    // Yes answers the stop-editing question.
    QTest::mouseClick(form()->btnCancelCreateTrack, Qt::LeftButton);
    // Waits until no track is edited.
    ASSERT_TRUE(waitFor([&] { return !edited(); }));
    // Later boxes are answered with Ok again.
    boxes->answer = QMessageBox::Ok;
    EXPECT_FALSE(options->isVisible());
    // Leaving the editor empties the anchors, so A's points are no longer held.
    EXPECT_TRUE(options->anchorPoints.empty());

    // Track B, two points. Brought forward as it was, the window neither sends A's points nor
    // puts them back into B.
    form()->actionTrack_Create->trigger();
    clickMap({ QPoint(400, 300), QPoint(500, 350) });
    ASSERT_EQ(points().size(), 2u);
    const QStringList trackB = pointsNow();
    const auto trackBPoints = points();
    // Served ahead: the first Calculate below must not reach the server, while the later one, for
    // B, gets these four positions.
    serve(R"({"route":{"shape":{"shapePoints":[10,10,11,11,12,12,13,13]}}})");
    // Shown directly rather than through the dock's button, so it has not been given B's points.
    options->show();
    pressIn(options, "btnCalculate");
    // Long enough for a request to arrive, and none may.
    TestSupport::processEventsFor(300);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(window->getWebClient());
    // Reset in this state leaves B's points in place and hides the window.
    pressIn(options, "btnReset");
    EXPECT_EQ(pointsNow(), trackB);
    EXPECT_FALSE(options->isVisible());

    // Opened for B, it computes with B's points, and its Reset brings back B's points.
    ASSERT_EQ(openRouteOptions(), options);
    // Opened through the dock's button, the window takes B's points as its anchors.
    EXPECT_EQ(options->anchorPoints, trackBPoints);
    const size_t shown = boxes->shown.size();
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(shown + 1));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(sentPoints(server.requests().back()),
        QStringList({ "from=" + trackB[0], "to=" + trackB[1] }));
    EXPECT_EQ(pointsNow(),
        QStringList({ "10.000000,10.000000", "11.000000,11.000000", "12.000000,12.000000", "13.000000,13.000000" }));
    pressIn(options, "btnReset");
    EXPECT_EQ(points(), trackBPoints);
    EXPECT_EQ(pointList()->count(), 2);
    EXPECT_TRUE(options->isVisible());
    window->cleanupTrackEditing();
    EXPECT_FALSE(options->isVisible());
}

// The route options window keeps the points the user set: a point added on the map while
// it is open goes out with every Calculate, whatever the options, and Reset brings back every
// point set, also one added after a route.
TEST_F(MainWindowWebServicesTest, ARouteLosesNoPointTheUserSet)
{
    form()->actionTrack_Create->trigger();
    clickMap({ QPoint(100, 100), QPoint(200, 150), QPoint(300, 120) });
    ASSERT_EQ(points().size(), 3u);
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    // A point added on the map while the window is open joins the anchors.
    clickMap({ QPoint(350, 200) });
    ASSERT_EQ(points().size(), 4u);
    const auto fourPoints = points();
    const QStringList four = positionsOf(fourPoints);
    const QStringList sentFour({ "from=" + four[0], "to=" + four[1], "to=" + four[2], "to=" + four[3] });

    serve(R"({"route":{"shape":{"shapePoints":[10,10,11,11,12,12,13,13,14,14,15,15]}}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(sentPoints(server.requests().back()), sentFour);
    // The route type defaults to fastest, which is sent at the end of the path.
    EXPECT_TRUE(server.requests().back().path.endsWith("&routeType=fastest"));
    ASSERT_EQ(points().size(), 6u) << "the route is in";

    // The dock's button brings the open window forward with the points it keeps.
    EXPECT_EQ(openRouteOptions(), options);
    EXPECT_TRUE(options->isVisible());
    // The anchors are still the four set points, not the route's six.
    EXPECT_EQ(options->anchorPoints, fourPoints);

    // Again with another route type, chosen by key: the same four points.
    auto* routeType = options->findChild<QComboBox*>(QStringLiteral("cboRouteType"));
    ASSERT_TRUE(routeType);
    // Down in the combo box moves from the first type to Shortest, which is sent as shortest.
    QTest::keyClick(routeType, Qt::Key_Down);
    ASSERT_EQ(routeType->currentText(), QStringLiteral("Shortest"));
    serve(R"({"route":{"shape":{"shapePoints":[20,20,21,21,22,22]}}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(sentPoints(server.requests().back()), sentFour);
    EXPECT_TRUE(server.requests().back().path.endsWith("&routeType=shortest"));
    ASSERT_EQ(
        pointsNow(), QStringList({ "20.000000,20.000000", "21.000000,21.000000", "22.000000,22.000000" }));

    // A fifth point after the route joins them; removing a route point changes nothing.
    clickMap({ QPoint(420, 260) });
    // The clicked point is appended after the route's three points, giving four.
    ASSERT_EQ(points().size(), 4u);
    const auto fifth = points().back();
    // Row 1 is the route point at 21, 21, and deleting it leaves the anchors untouched.
    deletePointRow(1);
    ASSERT_EQ(pointsNow(),
        QStringList({ "20.000000,20.000000", "22.000000,22.000000", positionsOf({ fifth })[0] }));

    // Reset: the five points, the same objects, listed.
    pressIn(options, "btnReset");
    // Expected: the four set points, then the fifth, all as the same objects.
    auto fivePoints = fourPoints;
    fivePoints.push_back(fifth);
    EXPECT_EQ(points(), fivePoints);
    ASSERT_EQ(pointList()->count(), 5);
    // A clicked point has no altitude until one is given.
    EXPECT_EQ(pointList()->item(4)->text(), QString::asprintf("Lon: %f, Lat: %f", fifth->longitude, fifth->latitude));

    // And they go out with the next Calculate.
    serve(R"({"route":{"shape":{"shapePoints":[30,30,31,31]}}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(3));
    // The fifth point now goes out as one more to.
    EXPECT_EQ(
        sentPoints(server.requests().back()), sentFour + QStringList({ "to=" + positionsOf({ fifth })[0] }));
}

// Closed and opened again on the same edited track, the route options window starts from
// the points the user set, not from the route's points, however many a route put in; a point
// added while it is closed joins them.
TEST_F(MainWindowWebServicesTest, AClosedRouteWindowOpensAgainWithThePointsTheUserSet)
{
    // A route reply of this many positions.
    const auto route = [](int count) {
        // Positions 47.000, 47.001, … at longitude 9.5; route(3) gives
        // "47,9.5,47.001,9.5,47.002,9.5".
        QByteArray numbers;
        for (int i = 0; i < count; ++i)
            numbers += (i ? "," : "") + QByteArray::number(47.0 + 0.001 * i) + ',' + QByteArray::number(9.5);
        return R"({"route":{"shape":{"shapePoints":[)" + numbers + "]}}}";
    };
    form()->actionTrack_Create->trigger();
    // Three clicked points, then one more while the window is open, then a 31-position route
    // replaces them.
    clickMap({ QPoint(100, 100), QPoint(200, 150), QPoint(300, 120) });
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    clickMap({ QPoint(350, 200) });
    auto set = points();
    ASSERT_EQ(set.size(), 4u);
    serve(route(31));
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(1));
    ASSERT_EQ(points().size(), 31u);

    // Three ways to close the window. One of them adds a point while it is closed, and each ends
    // with a route of nextRoute positions, so every reopening follows a route of 31 or 60 points.
    const struct {
        const char* name;
        std::function<void()> close;
        bool addPointWhileClosed;
        int nextRoute;
    } ways[] = {
        { "Close",
            [&] {
                QTest::mouseClick(options->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                      ->button(QDialogButtonBox::Close),
                    Qt::LeftButton);
            },
            false, 60 },
        { "Escape", [&] { QTest::keyClick(options, Qt::Key_Escape); }, false, 31 },
        { "the title bar's button",
            [&] {
                // What the window system sends when the title bar's close button is clicked.
                QCloseEvent event;
                // Sent to the window's QWindow, which is the way a close from the title bar
                // arrives, rather than through QWidget::close.
                QApplication::sendEvent(options->windowHandle(), &event);
            },
            true, 60 },
    };
    // The first route's Finished box has already been shown.
    size_t shown = 1;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.close();
        ASSERT_FALSE(options->isVisible());
        if (way.addPointWhileClosed) {
            clickMap({ QPoint(420, 260) });
            // A point clicked while the window is closed joins the set that the next Reset must
            // bring back.
            set.push_back(points().back());
        }
        EXPECT_EQ(openRouteOptions(), options);
        EXPECT_TRUE(options->isVisible());
        // Reopening shows no box even when 60 points are edited, more than the 50 a first opening
        // allows.
        EXPECT_EQ(boxes->shown.size(), shown) << "no box";

        pressIn(options, "btnReset");
        // Reset brings back the set points as the same objects, not the route's points.
        EXPECT_EQ(points(), set);
        EXPECT_EQ(pointList()->count(), int(set.size()));
        serve(route(way.nextRoute));
        pressIn(options, "btnCalculate");
        ASSERT_TRUE(ended(++shown));
        QStringList sent;
        // The first set point goes out as from, and the rest as to.
        for (const QString& position : positionsOf(set))
            sent << (sent.isEmpty() ? "from=" : "to=") + position;
        EXPECT_EQ(sentPoints(server.requests().back()), sent);
        ASSERT_EQ(points().size(), size_t(way.nextRoute));
    }
}

// Until a route is in, removing points in the list removes them from the points the route
// options window keeps; after a route, removing its points changes nothing, while a point the
// user added after it leaves as it came.
TEST_F(MainWindowWebServicesTest, RemovedPointsLeaveTheRoutePointsUntilARouteIsIn)
{
    const std::vector<std::shared_ptr<TrackPoint>> track
        = { point(47.1, 9.5), point(47.2, 9.6), point(47.3, 9.7), point(47.4, 9.8), point(47.5, 9.9) };
    edit(track);
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);

    // Before any route, deleting row 1 drops track[1] from the anchors too.
    deletePointRow(1);
    EXPECT_EQ(options->anchorPoints,
        std::vector<std::shared_ptr<TrackPoint>>({ track[0], track[2], track[3], track[4] }));
    removeAllPoints();
    EXPECT_TRUE(points().empty());
    EXPECT_TRUE(options->anchorPoints.empty());
    // Two points clicked on the emptied list become the anchors.
    clickMap({ QPoint(100, 100), QPoint(200, 150) });
    const auto two = points();
    EXPECT_EQ(options->anchorPoints, two);

    // The route starts where the first point lies; removing that route point still changes
    // nothing.
    const QByteArray start = QByteArray::number(two[0]->latitude, 'g', 17) + ','
        + QByteArray::number(two[0]->longitude, 'g', 17);
    // Seventeen significant digits make the route's first position the exact double of two[0], so
    // their six-decimal texts match. The reply holds three positions: two[0]'s, then 11,11 and
    // 12,12.
    serve(R"({"route":{"shape":{"shapePoints":[)" + start + R"(,11,11,12,12]}}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(1));
    ASSERT_EQ(points().size(), 3u);
    ASSERT_EQ(positionsOf({ points()[0] }), positionsOf({ two[0] }));
    // Row 0 is the route point at two[0]'s position, a different object, and removing it leaves
    // the anchors untouched.
    deletePointRow(0);
    EXPECT_EQ(options->anchorPoints, two);
    // A point added after the route joins the anchors.
    clickMap({ QPoint(300, 120) });
    auto three = two;
    three.push_back(points().back());
    EXPECT_EQ(options->anchorPoints, three);
    // Removing all points takes back from the anchors only the point added after the route.
    removeAllPoints();
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(options->anchorPoints, two);

    pressIn(options, "btnReset");
    EXPECT_EQ(points(), two);
    EXPECT_EQ(pointList()->count(), 2);
}

TEST_F(MainWindowWebServicesTest, ServerMessagesAreShownAsText)
{
    edit({ point(47.1, 9.5), point(47.2, 9.6) });
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    struct Case {
        const char* name;
        QByteArray reply;
        const char* headline;
    };
    // The headline holds the server's text HTML-escaped, so its markup and link show as
    // characters: '&' becomes &amp;, and the headline ends with the added period. Without any
    // message the period follows "calculation" directly.
    const Case cases[] = {
        { "markup",
            R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2,9.6]}},
                "info":{"messages":["<b>Closed</b> & <a href='http://127.0.0.1:1/'>see</a>"]}})",
            "<b>Finished route calculation &lt;b&gt;Closed&lt;/b&gt; &amp; &lt;a "
            "href='http://127.0.0.1:1/'&gt;see&lt;/a&gt;.</b>" },
        { "empty messages", R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2,9.6]}},"info":{"messages":[]}})",
            "<b>Finished route calculation.</b>" },
        { "no info", R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2,9.6]}}})",
            "<b>Finished route calculation.</b>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.reply);
        const size_t before = boxes->shown.size();
        pressIn(options, "btnCalculate");
        ASSERT_TRUE(ended(before + 1));
        EXPECT_TRUE(boxes->shown.back().text.contains(QLatin1String(c.headline))) << boxes->shown.back().text;
        EXPECT_FALSE(boxes->shown.back().text.contains(QLatin1String("<b>Closed")));
        // Reset puts the two points back, so every case starts from them.
        pressIn(options, "btnReset");
    }
}

// A message of megabytes shows at once, cut to its beginning, in a box that stays on the
// screen with its link and its button.
TEST_F(MainWindowWebServicesTest, ALongServerMessageIsShownWithinTheScreen)
{
    edit({ point(47.1, 9.5), point(47.2, 9.6) });
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    QString words;
    // Each piece carries the length so far, so no two pieces are alike, and the loop stops past 2
    // Mi characters.
    while (words.size() < 2 * 1024 * 1024)
        words += QStringLiteral("Rheinstrasse %1 is closed & ").arg(words.size());
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        { "2 MB of words", words },
        { "8 kB without a space", QString(8 * 1024, QLatin1Char('W')) },
        { "8 kB of lines", QStringLiteral("Vaduz\n").repeated(8 * 1024 / 6) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Newlines are written as backslash-n, so the message stays one JSON string.
        serve(R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2,9.6]}},"info":{"messages":[")"
            + c.message.toUtf8().replace('\n', "\\n") + R"("]}})");
        const size_t before = boxes->shown.size();
        pressIn(options, "btnCalculate");
        ASSERT_TRUE(ended(before + 1));
        const ModalAnswers::ShownMessage& box = boxes->shown.back();
        EXPECT_EQ(box.title, QStringLiteral("Finished"));
        // Broken into lines of their own, which join to the message's beginning.
        const QString joined = QString(box.text).remove(QLatin1String("<br>"));
        // Line breaks the box inserts were dropped first. The text must begin with the headline
        // and the message's first 40 characters, escaped and with their newlines removed, since
        // the "8 kB of lines" case breaks at them.
        EXPECT_TRUE(joined.startsWith(
            "<p><b>Finished route calculation " + c.message.left(40).remove(QLatin1Char('\n')).toHtmlEscaped()))
            << box.text.left(300);
        // The cut is marked by an ellipsis character at the end of the headline.
        EXPECT_TRUE(box.text.contains(QString(QChar(0x2026)) + "</b></p>")) << box.text.left(300);
        EXPECT_TRUE(box.text.contains(QLatin1String("Directions Courtesy of <a href=")));
        // The box text stays under 6000 characters, far below the 2 MB sent.
        EXPECT_LT(box.text.size(), 6000);
        // The box's frame, at most three quarters of the screen's height, and its single button
        // all lie within the screen.
        EXPECT_TRUE(box.screen.contains(box.frame)) << box.frame.width() << "x" << box.frame.height();
        EXPECT_LE(box.frame.height(), box.screen.height() * 3 / 4);
        ASSERT_EQ(box.buttonRects.size(), 1);
        EXPECT_TRUE(box.screen.contains(box.buttonRects.front()));
        pressIn(options, "btnReset");
    }
}

TEST_F(MainWindowWebServicesTest, PositionsGoOutWithSixDecimals)
{
    // Six significant digits would send 138.714 for 138.714268 (24 m off), -180 for
    // -179.999999 and an exponent for a longitude near 0.
    const std::vector<std::shared_ptr<TrackPoint>> track = { point(47.141, 9.5), point(35.360638, 138.714268),
        point(-16.5, -179.999999), point(85.051128, 0.0000123), point(-84.9999994, 179.999999) };
    // Each coordinate is rounded to six decimals: 0.0000123 goes out as 0.000012 and -84.9999994
    // as -84.999999.
    const QByteArray sent = "47.141000,9.500000,35.360638,138.714268,-16.500000,-179.999999,85.051128,0.000012,"
                            "-84.999999,179.999999";
    edit(track);

    serve(elevationReply({ "1", "2", "3", "4", "5" }));
    window->getElevationDataForAllPoints();
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(server.requests().back().body, "?latLngCollection=" + sent);
    EXPECT_EQ(altitudes(), std::vector<float>({ 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }));

    // With row 1 current, only that point's position goes out.
    pointList()->setCurrentRow(1);
    serve(elevationReply({ "3776" }));
    window->getElevationDataForSelectedTrackpoint();
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(server.requests().back().body, QByteArray("?latLngCollection=35.360638,138.714268"));

    // The route sends all five points as anchors, though only two positions come back.
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    serve(R"({"route":{"shape":{"shapePoints":[47.141,9.5,35.360638,138.714268]}}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(3));
    EXPECT_EQ(server.requests().back().body,
        QByteArray("?from=47.141000,9.500000&to=35.360638,138.714268&to=-16.500000,-179.999999"
                   "&to=85.051128,0.000012&to=-84.999999,179.999999"));
    ASSERT_EQ(points().size(), 2u);
    EXPECT_DOUBLE_EQ(points()[1]->longitude, 138.714268);
}

TEST_F(MainWindowWebServicesTest, ElevationRepliesThatDoNotFitChangeNothing)
{
    // What the service says about a refused key; the box shows it after the failure text.
    const QString refused = QStringLiteral("This is not a valid key. Please check that you have entered it correctly.");
    const auto json = [](const QByteArray& body) { return Server::Response::ok(body, "application/json"); };
    const std::vector<float> before = { 5.0f, 6.0f, 7.0f, 8.0f, 9.0f };
    struct Case {
        const char* name;
        Server::Response reply;
        std::vector<float> altitudes; // empty: unchanged
        QString message;              // shown after the failure text
    };
    // The first case is the control: four heights and one no-data value land, and the request
    // finishes. Every other reply fails as a whole: an error status even beside heights, a height
    // as a JSON string, or a count unlike the five points sent, including one height for five
    // points.
    const Case cases[] = {
        { "five heights", json(elevationReply({ "10", "20", "-32768", "40", "50" })),
            { 10.0f, 20.0f, 7.0f, 40.0f, 50.0f }, QString() },
        { "an error object with status 403",
            json(R"({"info":{"statuscode":403,"messages":["This is not a valid key. Please check that you have )"
                 R"(entered it correctly."]}})"),
            {}, refused },
        { "an error status beside a profile of zeros",
            json(R"({"elevationProfile":[{"height":0},{"height":0},{"height":0},{"height":0},{"height":0}],)"
                 R"("info":{"statuscode":500,"messages":["<b>Error</b> processing request"]}})"),
            {}, QStringLiteral("<b>Error</b> processing request") },
        { "entries without a height", json(elevationReply({ "", "", "", "", "" })), {}, QString() },
        { "a height as text", json(elevationReply({ "10", "\"20\"", "30", "40", "50" })), {}, QString() },
        { "fewer heights", json(elevationReply({ "10", "20" })), {}, QString() },
        { "more heights", json(elevationReply({ "10", "20", "30", "40", "50", "60" })), {}, QString() },
        { "one height for five points", json(elevationReply({ "3000" })), {}, QString() },
        { "not JSON", json("elevation: 455 m"), {}, QString() },
        { "an HTML page", Server::Response::ok("<html><body><h1>Bad gateway</h1></body></html>", "text/html"), {},
            QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TrackPoint>> track;
        for (size_t i = 0; i < before.size(); ++i)
            track.push_back(point(47.1 + 0.01 * double(i), 9.5, before[i]));
        edit(track);
        // A current row is set, yet all points are sent, and row 0's text shows whatever altitude
        // results.
        pointList()->setCurrentRow(0);
        serve(c.reply);
        const size_t shown = boxes->shown.size();
        window->getElevationDataForAllPoints();
        ASSERT_TRUE(ended(shown + 1));
        const ModalAnswers::ShownMessage& box = boxes->shown.back();
        if (!c.altitudes.empty()) {
            EXPECT_EQ(altitudes(), c.altitudes);
            EXPECT_EQ(box.title, QStringLiteral("Finished"));
            EXPECT_TRUE(box.text.contains(QLatin1String("Finished updating of height data."))) << box.text;
        } else {
            EXPECT_EQ(altitudes(), before);
            EXPECT_EQ(box.title, QStringLiteral("Error"));
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            // Plain text, so markup from the server, as in the status 500 case, shows as
            // characters.
            EXPECT_EQ(box.format, Qt::PlainText);
            EXPECT_EQ(box.parent, window.get());
            EXPECT_EQ(box.text, c.message.isEmpty() ? FAILURE : FAILURE + "\n\n" + c.message);
        }
        // Row 0 shows whatever altitude point 0 holds after the reply.
        EXPECT_EQ(pointList()->item(0)->text(),
            QString::asprintf("Lon: 9.500000, Lat: 47.100000, Alt: %0.2f", double(points()[0]->altitude)));
        window->cleanupTrackEditing();
    }

    // Waypoints follow the same rule.
    auto castle = std::make_shared<TrackWayPoint>(47.05, 9.45, 1.0f, 0, "Castle", "", -1, true);
    auto bridge = std::make_shared<TrackWayPoint>(47.06, 9.46, 2.0f, 0, "Bridge", "", -1, true);
    edit({ point(47.1, 9.5) }, { castle, bridge });
    // Two waypoints and one height are a count mismatch: failure, even with row 1 current.
    form()->editWaypointListWidget->setCurrentRow(1);
    serve(elevationReply({ "777" }));
    const size_t shown = boxes->shown.size();
    window->getElevationDataForAllWaypoints();
    ASSERT_TRUE(ended(shown + 1));
    EXPECT_EQ(boxes->shown.back().text, FAILURE);
    EXPECT_EQ(castle->altitude, 1.0f);
    EXPECT_EQ(bridge->altitude, 2.0f);
}

TEST_F(MainWindowWebServicesTest, ARoutingReplyWithoutARouteKeepsTheEditedPoints)
{
    const QString unable = QStringLiteral("We are unable to route with the given locations.");
    const std::vector<std::shared_ptr<TrackPoint>> track = { point(47.1, 9.5, 5), point(47.2, 9.6, 6),
        point(47.3, 9.7, 7) };
    edit(track);
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    struct Case {
        const char* name;
        QByteArray reply;
        size_t routePoints; // 0: the edited points stay
        QString message;
    };
    // Only a shape of at least two positions replaces the points. An error object, an empty shape,
    // a single position or a body that is not JSON keeps them and shows the failure box, followed
    // by the server's message when it gave one.
    const Case cases[] = {
        { "a shape", R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.15,9.55,47.3,9.7]}}})", 3, QString() },
        { "an error message without a shape",
            R"({"route":{"routeError":{"errorCode":2}},"info":{"statuscode":402,)"
            R"("messages":["We are unable to route with the given locations."]}})",
            0, unable },
        { "an empty shape", R"({"route":{"shape":{"shapePoints":[]}},"info":{"statuscode":0,"messages":[]}})", 0,
            QString() },
        { "a shape of one position", R"({"route":{"shape":{"shapePoints":[47.1,9.5]}}})", 0, QString() },
        { "not JSON", "<html>Bad gateway</html>", 0, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.reply);
        const size_t shown = boxes->shown.size();
        pressIn(options, "btnCalculate");
        ASSERT_TRUE(ended(shown + 1));
        const ModalAnswers::ShownMessage& box = boxes->shown.back();
        if (c.routePoints > 0) {
            EXPECT_EQ(points().size(), c.routePoints);
            EXPECT_EQ(pointList()->count(), int(c.routePoints));
            EXPECT_EQ(box.title, QStringLiteral("Finished"));
            EXPECT_TRUE(box.text.contains(QLatin1String("<b>Finished route calculation.</b>"))) << box.text;
            // Reset after the success, so every case ends with the original three points.
            pressIn(options, "btnReset");
        } else {
            EXPECT_EQ(box.title, QStringLiteral("Error"));
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.format, Qt::PlainText);
            EXPECT_EQ(box.text, c.message.isEmpty() ? FAILURE : FAILURE + "\n\n" + c.message);
        }
        // The same objects in the same order, in every case.
        EXPECT_EQ(points(), track);
        ASSERT_EQ(pointList()->count(), 3);
        EXPECT_EQ(pointList()->item(2)->text(), QStringLiteral("Lon: 9.700000, Lat: 47.300000, Alt: 7.00"));
    }
}

TEST_F(MainWindowWebServicesTest, RoutesNeedBetweenTwoAndFiftyPoints)
{
    const QString pointCount = QStringLiteral(
        "Add between 2 and 50 track points for route calculation. The maximum allowed distance is 8000 miles.");
    const QString anchorCount = QStringLiteral("Add between 2 and 50 track anchor points for route calculation.");

    // Outside the editor the button does nothing.
    window->actionCreateRoute();
    EXPECT_FALSE(window->getRouteCreateDialog());
    EXPECT_TRUE(boxes->shown.empty());

    // Counts at both bounds and just outside them: 0, 1 and 51 get the box, while 2 and 50 get the
    // window.
    for (const int count : { 0, 1, 51, 2, 50 }) {
        SCOPED_TRACE(count);
        std::vector<std::shared_ptr<TrackPoint>> track;
        for (int i = 0; i < count; ++i)
            track.push_back(point(47.0 + 0.001 * i, 9.5));
        edit(track);
        const size_t before = boxes->shown.size();
        RouteCreateDialog* options = openRouteOptions();
        const bool allowed = count >= 2 && count <= 50;
        if (allowed) {
            ASSERT_TRUE(options);
            EXPECT_TRUE(options->isVisible());
            EXPECT_EQ(options->anchorPoints.size(), size_t(count));
            EXPECT_EQ(boxes->shown.size(), before);
            options->hide();
        } else {
            // Waits for exactly one new box.
            ASSERT_TRUE(waitFor([&] { return boxes->shown.size() == before + 1; }));
            EXPECT_EQ(boxes->shown.back().title, QStringLiteral("Error"));
            EXPECT_EQ(boxes->shown.back().text, pointCount);
            EXPECT_EQ(boxes->shown.back().icon, QMessageBox::Warning);
            // The dialog may not exist, or it exists but is hidden.
            EXPECT_TRUE(!options || options->isHidden());
        }
        window->cleanupTrackEditing();
    }

    // Anchors out of range: a box and nothing sent.
    edit({ point(47.1, 9.5), point(47.2, 9.6) });
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    for (const size_t count : { size_t(1), size_t(51) }) {
        // The anchors are set directly, as one point or as 51 copies of one shared point.
        // Calculate then answers with the anchors' own message.
        options->setOriginalTrackPoints(std::vector<std::shared_ptr<TrackPoint>>(count, point(47.1, 9.5)));
        const size_t before = boxes->shown.size();
        pressIn(options, "btnCalculate");
        ASSERT_TRUE(waitFor([&] { return boxes->shown.size() == before + 1; }));
        EXPECT_EQ(boxes->shown.back().text, anchorCount) << count;
        EXPECT_FALSE(window->getWebClient());
    }
    // No request reached the server during the whole test.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(points().size(), 2u);
}

TEST_F(MainWindowWebServicesTest, BadRepliesAreFailuresThatChangeNothing)
{
    LogCapture log;
    // Sent far later than the timeout, which these cases alone set short.
    Server::Response slow = Server::Response::ok(elevationReply({ "1", "2", "3" }), "application/json");
    slow.firstByteDelayMs = TestSupport::WORK_TIMEOUT_MS;
    Server::Response huge;
    // A 20 MiB body, which counts as a failure for both services below.
    huge.streamedBytes = 20 * 1024 * 1024;
    Server::Response dropped;
    dropped.drop = true;
    // The redirect target carries the key in its query, so a logged copy of that URL would show
    // it.
    const QByteArray redirectTarget = server.url(QStringLiteral("/elsewhere?key=")).toLatin1() + KEY.toLatin1();
    const auto json = [](const QByteArray& body) { return Server::Response::ok(body, "application/json"); };
    const QByteArray goodRoute = R"({"route":{"shape":{"shapePoints":[1,2,3,4]}}})";
    Server::Response stalled = json(goodRoute);
    // The good route reply, stalled after its first five bytes.
    stalled.stallAfterBytes = 5;

    struct Case {
        const char* name;
        bool route;
        Server::Response reply;
    };
    // Each bad kind is tried for both services where it applies. A status other than success fails
    // even when the body would fit, and every case shows the bare failure text with nothing
    // appended.
    const Case cases[] = {
        { "404", false, Server::Response::withStatus(404, elevationReply({ "1", "2", "3" })) },
        { "404 route", true, Server::Response::withStatus(404, goodRoute) },
        { "500", false, Server::Response::withStatus(500) },
        { "500 route", true, Server::Response::withStatus(500, goodRoute) },
        { "empty body", false, json("") },
        { "empty body route", true, json("") },
        { "an array for the object", false, json(R"([{"height":1},{"height":2},{"height":3}])") },
        { "an array for the object, route", true, json("[" + goodRoute + "]") },
        { "an object for the array", false, json(R"({"elevationProfile":{"height":1}})") },
        { "an object for the array, route", true, json(R"({"route":{"shape":{"shapePoints":{"a":1,"b":2}}}})") },
        { "numbers as texts", false, json(elevationReply({ "1", "\"2\"", "3" })) },
        { "numbers as texts, route", true, json(R"({"route":{"shape":{"shapePoints":["1","2","3","4"]}}})") },
        { "20 MB body", false, huge },
        { "20 MB body, route", true, huge },
        { "dropped connection", false, dropped },
        { "dropped connection, route", true, dropped },
        { "a redirect", true, Server::Response::redirect(redirectTarget) },
        { "timeout", false, slow },
        { "timeout, route", true, slow },
        { "stalled halfway", false, stalled },
        { "stalled halfway, route", true, stalled },
    };

    std::vector<std::shared_ptr<TrackPoint>> track = { point(47.1, 9.5, 5), point(47.2, 9.6, 6), point(47.3, 9.7, 7) };
    edit(track);
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.reply);
        // The delayed and the stalled reply would not finish in time on their own, so only for
        // them the window's timeout drops to 300 ms. Here any stallAfterBytes of zero or more
        // marks a stall.
        const bool neverEnds = c.reply.firstByteDelayMs > 0 || c.reply.stallAfterBytes >= 0;
        window->setWebRequestTimeout(neverEnds ? 300 : TestSupport::WORK_TIMEOUT_MS);
        const size_t before = boxes->shown.size();
        if (c.route)
            pressIn(options, "btnCalculate");
        else
            window->getElevationDataForAllPoints();
        ASSERT_TRUE(ended(before + 1));
        EXPECT_EQ(boxes->shown.back().title, QStringLiteral("Error"));
        EXPECT_EQ(boxes->shown.back().text, FAILURE);
        EXPECT_EQ(boxes->shown.back().icon, QMessageBox::Warning);
        EXPECT_EQ(points(), track);
        EXPECT_EQ(altitudes(), std::vector<float>({ 5.0f, 6.0f, 7.0f }));
        EXPECT_EQ(pointList()->count(), 3);
    }
    // Nothing of the key, or of a URL that carries it, reached the log.
    TestSupport::processEventsFor(100);
    // Something was logged, so the checks below do not pass on an empty list.
    EXPECT_FALSE(LogCapture::messages().isEmpty()) << "the failures were logged";
    for (const QString& message : LogCapture::messages()) {
        EXPECT_FALSE(message.contains(KEY)) << message;
        // Checking for key= as well rules out any URL carrying a key, whatever its value.
        EXPECT_FALSE(message.contains(QLatin1String("key="))) << message;
        EXPECT_FALSE(message.contains(QLatin1String("secret"))) << message;
    }
}

TEST_F(MainWindowWebServicesTest, CancelAbortsTheRequestAndItsReplyChangesNothing)
{
    std::vector<std::shared_ptr<TrackPoint>> track = { point(47.1, 9.5, 5), point(47.2, 9.6, 6) };
    edit(track);
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    for (const bool route : { false, true }) {
        SCOPED_TRACE(route ? "route" : "elevation");
        // The reply comes 700 ms late, so the Cancel lands before any reply.
        Server::Response slow = Server::Response::ok(route ? QByteArray(R"({"route":{"shape":{"shapePoints":[1,2,3,4,5,6]}}})")
                                                           : elevationReply({ "100", "200" }),
            "application/json");
        slow.firstByteDelayMs = 700;
        serve(slow);
        // Counts restart for each case, so the wait below sees only this request.
        server.resetCounts();
        const int requests = server.requestCount();
        if (route)
            pressIn(options, "btnCalculate");
        else
            window->getElevationDataForAllPoints();
        // The request has arrived and its connection is still open, so it is truly in flight.
        ASSERT_TRUE(waitFor([&] { return server.requestCount() == requests + 1 && server.openConnections() == 1; }));
        ASSERT_TRUE(window->getBusyDialog());
        // The busy dialog's only push button is its Cancel.
        auto* cancel = window->getBusyDialog()->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        cancel->click();
        // Cancel takes down the client and the busy dialog at once.
        EXPECT_FALSE(window->getWebClient());
        EXPECT_FALSE(window->getBusyDialog());
        // Aborted: the connection closes before the server has answered.
        EXPECT_TRUE(waitFor([this] { return server.openConnections() == 0; }));
        // Longer than the 700 ms delay, so a reply that still came would have had its chance.
        TestSupport::processEventsFor(1000);
        // No box at all, not even a failure box.
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_EQ(points(), track);
        EXPECT_EQ(altitudes(), std::vector<float>({ 5.0f, 6.0f }));
    }
}

TEST_F(MainWindowWebServicesTest, AnOlderRequestsReplyNeverAnswersTheNewerOne)
{
    std::vector<std::shared_ptr<TrackPoint>> track = { point(47.1, 9.5, 5), point(47.2, 9.6, 6) };
    edit(track);
    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    // The first request is a slow route; the second asks for heights and is answered at once.
    server.setHandler([](const Server::Request& request) {
        if (request.path.contains("/directions/")) {
            Server::Response slow
                = Server::Response::ok(R"({"route":{"shape":{"shapePoints":[1,2,3,4,5,6]}}})", "application/json");
            // 600 ms, long enough for the heights request to start and finish in the meantime.
            slow.firstByteDelayMs = 600;
            return slow;
        }
        return Server::Response::ok(elevationReply({ "100", "200" }), "application/json");
    });
    pressIn(options, "btnCalculate");
    // Waits until the route request has reached the server.
    ASSERT_TRUE(waitFor([this] { return server.requestCount() == 1; }));
    // Starting heights while the route is pending supersedes the route request.
    window->getElevationDataForAllPoints();
    ASSERT_TRUE(ended(1));
    // Past the route's 600 ms, so its late reply would have been handled by now.
    TestSupport::processEventsFor(1000);
    // Only one box: the one for the heights.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_TRUE(boxes->shown.back().text.contains(QLatin1String("height data")));
    EXPECT_EQ(points(), track) << "the route's late reply replaced nothing";
    EXPECT_EQ(altitudes(), std::vector<float>({ 100.0f, 200.0f }));
}

TEST_F(MainWindowWebServicesTest, RoutingEntersTheEditorLikeCreateTrack)
{
    // Creating a route enters the editor, and while editing both creation actions are off.
    EXPECT_TRUE(form()->actionCreateRoute->isEnabled());
    form()->actionCreateRoute->trigger();
    ASSERT_TRUE(edited());
    EXPECT_FALSE(form()->actionCreateRoute->isEnabled());
    EXPECT_FALSE(form()->actionTrack_Create->isEnabled());
    window->cleanupTrackEditing();
    // Leaving the editor turns both actions back on.
    EXPECT_TRUE(form()->actionCreateRoute->isEnabled());
    EXPECT_TRUE(form()->actionTrack_Create->isEnabled());
}

} // namespace

// A track that begins with an empty segment: heights and routes act on the points the
// editor lists, those of its first segment that holds any, and the empty one stays empty.
TEST_F(MainWindowWebServicesTest, HeightsAndRoutesActOnTheFirstSegmentThatHoldsPoints)
{
    const std::vector<std::shared_ptr<TrackPoint>> walk
        = { point(47.1, 9.5), point(47.11, 9.51), point(47.12, 9.52) };
    // Built by hand, since edit() makes a single segment.
    auto track = std::make_shared<GpsTrack>();
    const auto empty = std::make_shared<MapTrack::TrackSegment>();
    const auto listed = std::make_shared<MapTrack::TrackSegment>();
    listed->points = walk;
    track->segments = { empty, listed };
    window->editTrack(track);
    // Only the second segment's three points are listed.
    ASSERT_EQ(pointList()->count(), 3);

    serve(elevationReply({ "501", "502", "503" }));
    window->getElevationDataForAllPoints();
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(server.requests().back().body,
        QByteArray("?latLngCollection=47.100000,9.500000,47.110000,9.510000,47.120000,9.520000"));
    // points() would read the empty first segment, so the test checks walk and listed directly.
    for (size_t i = 0; i < walk.size(); ++i)
        EXPECT_EQ(walk[i]->altitude, 501.0f + float(i)) << i;
    EXPECT_EQ(pointList()->item(2)->text(), QStringLiteral("Lon: 9.520000, Lat: 47.120000, Alt: 503.00"));

    RouteCreateDialog* options = openRouteOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->anchorPoints, walk);
    serve(
        R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.105,9.505,47.12,9.52]}},"info":{"statuscode":0,"messages":[]}})");
    pressIn(options, "btnCalculate");
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(server.requests().back().body,
        QByteArray("?from=47.100000,9.500000&to=47.110000,9.510000&to=47.120000,9.520000"));
    // The route's three positions went into the listed segment, and the empty one stays empty.
    EXPECT_TRUE(empty->points.empty());
    ASSERT_EQ(listed->points.size(), 3u);
    EXPECT_DOUBLE_EQ(listed->points[1]->latitude, 47.105);
    ASSERT_EQ(pointList()->count(), 3);
    EXPECT_EQ(pointList()->item(1)->text(), QStringLiteral("Lon: 9.505000, Lat: 47.105000"));

    pressIn(options, "btnReset");
    // Reset restores the same three objects into the listed segment.
    EXPECT_EQ(listed->points, walk);
    EXPECT_TRUE(empty->points.empty());
    EXPECT_EQ(pointList()->count(), 3);
}
