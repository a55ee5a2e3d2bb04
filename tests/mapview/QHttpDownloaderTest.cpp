// The HTTP client against a loopback server: bodies, the user agent, progress, every kind
// of failure, redirects, the timeout before and between data, cancel and superseded
// requests.

#include "mapview/QHttpDownloader.h"
#include "core/MapSettings.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QNetworkRequest>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Server = TestSupport::LoopbackHttpServer;
using Response = Server::Response;

namespace {

class QHttpDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ensureCoreApplication();
        ASSERT_NE(server.port(), 0) << "the loopback server could not listen";
        MapCore::MapSettings::getInstance()->userAgent = "TessalineTest/1.0";
        // Slow replies on a busy machine are still replies; the cases of the timeout set
        // their own.
        downloader.setTimeout(TestSupport::WORK_TIMEOUT_MS);
        QObject::connect(&downloader, &QHttpDownloader::downloadFinished, [this] { ++finished; });
        QObject::connect(&downloader, &QHttpDownloader::downloadFailed, [this] { ++failed; });
        QObject::connect(&downloader, qOverload<float>(&QHttpDownloader::downloadProgress),
            [this](float progress) { progress_.push_back(progress); });
    }

    void TearDown() override
    {
        MapCore::MapSettings::getInstance()->userAgent = MapCore::MapSettings::DEFAULT_USER_AGENT;
    }

    // Serves one answer for every path.
    void serve(const Response& response)
    {
        server.setHandler([response](const Server::Request&) { return response; });
    }

    // Runs the event loop until the request has ended.
    bool waitForEnd()
    {
        return TestSupport::waitUntil([this] { return finished + failed > 0; });
    }

    Server server;
    QHttpDownloader downloader;
    int finished = 0;
    int failed = 0;
    std::vector<float> progress_;
};

TEST_F(QHttpDownloaderTest, GetDeliversTheBodyWithTheSettingsUserAgentAndProgress)
{
    const QByteArray body(30000, 'x');
    serve(Response::ok(body));
    downloader.downloadData(server.url("/14/8800/5370.png"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(downloader.receivedData(), body);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/14/8800/5370.png");
    EXPECT_EQ(requests[0].headers.value("user-agent"), "TessalineTest/1.0");
    ASSERT_FALSE(progress_.empty());
    EXPECT_FLOAT_EQ(progress_.back(), 1.0f);
    for (float p : progress_) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }

    // The downloader serves one request after another; the body starts afresh.
    serve(Response::ok("second"));
    downloader.downloadData(server.url("/next"));
    ASSERT_TRUE(TestSupport::waitUntil([this] { return finished == 2; }));
    EXPECT_EQ(downloader.receivedData(), "second");
}

TEST_F(QHttpDownloaderTest, EveryBadReplyEndsWithOneFailure)
{
    Response dropped;
    dropped.drop = true;
    Response garbage;
    garbage.raw = "\x01\x02 this is no HTTP at all \xff\xfe\r\n\r\n";
    Response hugeAnnounced;
    hugeAnnounced.streamedBytes = 50LL * 1024 * 1024;
    Response hugeUnannounced = hugeAnnounced;
    hugeUnannounced.omitContentLength = true;
    struct Case {
        const char* name;
        Response response;
    };
    const std::vector<Case> cases = {
        { "404", Response::withStatus(404, "no such tile") },
        { "500", Response::withStatus(500, "broken") },
        { "dropped connection", dropped },
        { "garbage in place of HTTP", garbage },
        { "50 MiB body with its length announced", hugeAnnounced },
        { "50 MiB body without a length", hugeUnannounced },
        { "redirect to plain http", Response::redirect(server.url("/elsewhere").toLatin1()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.response);
        server.resetCounts();
        // A fresh client each time: no connection of an earlier case is reused.
        QHttpDownloader client;
        int ends[2] = { 0, 0 };
        QObject::connect(&client, &QHttpDownloader::downloadFinished, [&ends] { ++ends[0]; });
        QObject::connect(&client, &QHttpDownloader::downloadFailed, [&ends] { ++ends[1]; });
        client.downloadData(server.url("/tile.png"));
        ASSERT_TRUE(TestSupport::waitUntil([&ends] { return ends[0] + ends[1] > 0; }));
        // A second report would come within a moment of the first.
        TestSupport::processEventsFor(50);
        EXPECT_EQ(ends[1], 1);
        EXPECT_EQ(ends[0], 0);
        EXPECT_LE(client.receivedData().size(), QHttpDownloader::DEFAULT_MAX_BODY_BYTES);
        for (const auto& request : server.requests())
            EXPECT_EQ(request.path, "/tile.png") << "a refused redirect was followed";
    }
}

TEST_F(QHttpDownloaderTest, RedirectsAreFollowedOnlyToHttps)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "the network layer has no TLS support";
    // The client speaks TLS to the redirect's target; the loopback server counts the
    // handshake and hangs up, so the request fails after following.
    const QByteArray target = "https://127.0.0.1:" + QByteArray::number(server.port()) + "/secure.png";
    server.setHandler([target](const Server::Request& request) {
        return request.path == "/start" ? Response::redirect(target) : Response::ok("never");
    });
    downloader.downloadData(server.url("/start"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(server.tlsHandshakes(), 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(finished, 0);
}

TEST_F(QHttpDownloaderTest, RedirectsBetweenHttpsUrlsEndAfterFive)
{
    if (!TestSupport::trustLoopbackCertificate())
        GTEST_SKIP() << "the network layer has no TLS support";
    Server secure(true);
    ASSERT_NE(secure.port(), 0);
    const QByteArray plain = server.url("/plain").toLatin1();
    // "/hop/<n>/<of>" sends on to the next hop until the last; "/down" goes to plain http.
    secure.setHandler([plain](const Server::Request& request) {
        if (request.path == "/down")
            return Response::redirect(plain);
        const QList<QByteArray> parts = request.path.split('/');
        const int hop = parts.value(2).toInt();
        const int of = parts.value(3).toInt();
        if (hop < of)
            return Response::redirect("/hop/" + QByteArray::number(hop + 1) + "/" + QByteArray::number(of));
        return Response::ok("arrived");
    });
    const struct {
        const char* path;
        bool arrives;
    } cases[] = {
        { "/hop/0/0", true },
        { "/hop/0/5", true },
        { "/hop/0/6", false },
        { "/down", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QHttpDownloader client;
        client.setTimeout(TestSupport::WORK_TIMEOUT_MS);
        int ends[2] = { 0, 0 };
        QObject::connect(&client, &QHttpDownloader::downloadFinished, [&ends] { ++ends[0]; });
        QObject::connect(&client, &QHttpDownloader::downloadFailed, [&ends] { ++ends[1]; });
        client.downloadData(secure.url(QString::fromLatin1(c.path)));
        ASSERT_TRUE(TestSupport::waitUntil([&ends] { return ends[0] + ends[1] > 0; }));
        TestSupport::processEventsFor(50);
        EXPECT_EQ(ends[0], c.arrives ? 1 : 0);
        EXPECT_EQ(ends[1], c.arrives ? 0 : 1);
        if (c.arrives) {
            EXPECT_EQ(client.receivedData(), "arrived");
        }
    }
    EXPECT_EQ(server.requestCount(), 0) << "the redirect to plain http was followed";
}

TEST_F(QHttpDownloaderTest, NoFirstDataWithinTheTimeoutFails)
{
    Response slow = Response::ok("late");
    slow.firstByteDelayMs = TestSupport::WORK_TIMEOUT_MS;
    serve(slow);
    downloader.setTimeout(200);
    downloader.downloadData(server.url("/slow.png"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(finished, 0);
}

// A reply that keeps coming completes, however long it takes as a whole; one during
// which nothing comes for the timeout fails like one that never starts. While it waits for
// more, the thread goes on: another client's reply, which comes in a moment, has arrived
// before the stalled one is given up.
TEST_F(QHttpDownloaderTest, SlowDataCompletesButAReplyThatStallsHalfwayFails)
{
    Response stalling = Response::ok(QByteArray(4000, 's'));
    stalling.stallAfterBytes = 10;
    serve(stalling);
    Server other;
    ASSERT_NE(other.port(), 0);
    other.setHandler([](const Server::Request&) { return Response::ok("other tile"); });
    QHttpDownloader otherClient;
    int otherFinished = 0;
    QObject::connect(&otherClient, &QHttpDownloader::downloadFinished, [&otherFinished] { ++otherFinished; });
    int otherFinishedBeforeTheStallFailed = -1;
    QObject::connect(&downloader, &QHttpDownloader::downloadFailed,
        [&] { otherFinishedBeforeTheStallFailed = otherFinished; });

    // Far beyond the trickle's pause between pieces and the other reply's time, however
    // busy the machine.
    downloader.setTimeout(2000);
    downloader.downloadData(server.url("/stalls.png"));
    ASSERT_TRUE(TestSupport::waitUntil([this] { return downloader.receivedData().size() == 10; }));
    otherClient.downloadData(other.url("/meanwhile.png"));
    ASSERT_TRUE(waitForEnd()) << "the stalled reply is held without end";
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(otherFinishedBeforeTheStallFailed, 1) << "the stalled reply held the other one up";
    EXPECT_EQ(otherClient.receivedData(), "other tile");

    // The next request on the same client runs as usual.
    Response trickle = Response::ok(QByteArray(4000, 'y'));
    // Longer as a whole than the timeout, with short pauses.
    trickle.pieces = 16;
    trickle.pieceIntervalMs = 150;
    serve(trickle);
    downloader.downloadData(server.url("/trickle"));
    ASSERT_TRUE(TestSupport::waitUntil([this] { return finished + failed == 2; }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(downloader.receivedData(), QByteArray(4000, 'y'));
}

TEST_F(QHttpDownloaderTest, AReplyWithoutLengthReportsNoFractionButCompletes)
{
    Response unannounced = Response::ok("body ended by closing");
    unannounced.omitContentLength = true;
    serve(unannounced);
    downloader.downloadData(server.url("/closing"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(downloader.receivedData(), "body ended by closing");
    // No fraction while the length is unknown; at the end the network layer reports the
    // whole body as its length.
    for (float p : progress_)
        EXPECT_EQ(p, 1.0f);
}

TEST_F(QHttpDownloaderTest, CancelIsFinal)
{
    Response slow = Response::ok("late");
    slow.firstByteDelayMs = 300;
    serve(slow);
    downloader.downloadData(server.url("/first"));
    ASSERT_TRUE(TestSupport::waitUntil([this] { return server.requestCount() == 1; }));
    downloader.cancelDownload();

    // Later requests still reach the server and collect data, but never report an end.
    serve(Response::ok("fetched"));
    downloader.downloadData(server.url("/second"));
    EXPECT_TRUE(TestSupport::waitUntil([this] { return downloader.receivedData() == "fetched"; }));
    TestSupport::processEventsFor(500);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(failed, 0);
}

TEST_F(QHttpDownloaderTest, ANewerRequestIsNeverAnsweredByAnOlderOne)
{
    server.setHandler([](const Server::Request& request) {
        Response response = Response::ok(request.path);
        if (request.path == "/old")
            response.firstByteDelayMs = 200;
        return response;
    });
    downloader.downloadData(server.url("/old"));
    ASSERT_TRUE(TestSupport::waitUntil([this] { return server.requestCount() == 1; }));
    downloader.downloadData(server.url("/new"));
    ASSERT_TRUE(waitForEnd());
    TestSupport::processEventsFor(400);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(downloader.receivedData(), "/new");
}

TEST_F(QHttpDownloaderTest, PostSendsTheCallersRequestAndBody)
{
    serve(Response::ok("{\"ok\":true}", "application/json"));
    QNetworkRequest request(QUrl(server.url("/route")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("X-Caller", "set by the caller");
    downloader.sendPostRequest(request, "{\"points\":[]}");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(downloader.receivedData(), "{\"ok\":true}");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "{\"points\":[]}");
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.value("x-caller"), "set by the caller");
    // The settings' user agent is a GET's, not a POST's.
    EXPECT_NE(requests[0].headers.value("user-agent"), "TessalineTest/1.0");
}

TEST_F(QHttpDownloaderTest, DestroyingTheDownloaderDuringARequestIsSilent)
{
    Response slow = Response::ok("late");
    slow.firstByteDelayMs = 200;
    serve(slow);
    int reports = 0;
    {
        QHttpDownloader shortLived;
        QObject::connect(&shortLived, &QHttpDownloader::downloadFinished, [&reports] { ++reports; });
        QObject::connect(&shortLived, &QHttpDownloader::downloadFailed, [&reports] { ++reports; });
        shortLived.downloadData(server.url("/gone"));
        ASSERT_TRUE(TestSupport::waitUntil([this] { return server.requestCount() == 1; }));
    }
    TestSupport::processEventsFor(400);
    EXPECT_EQ(reports, 0);
}

} // namespace
