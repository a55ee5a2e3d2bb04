// The online tile pipeline against a loopback tile server: URL templates, the built-in
// sources, what a view shows and caches, the four channels, failed replies, a restart
// from the disk cache, and late replies after the view is gone.

#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"
#include "mapview/DownloadMapWorker.h"
#include "mapview/FileSystemTileCache.h"
#include "mapview/TileCache.h"
#include "tests/mapview/RasterViewFixture.h"
#include "tests/mapview/TileJobs.h"
#include "tests/support/ProcessCounts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QSslSocket>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>

using namespace MapGenerator;
using Server = TestSupport::LoopbackHttpServer;
using Response = Server::Response;

namespace {

// A colour of its own for every tile, never the view's background.
uint32_t tileColour(long long x, long long y, int zoom)
{
    const uint32_t mixed = static_cast<uint32_t>(x * 2654435761LL) ^ static_cast<uint32_t>(y * 40503) ^ zoom;
    return 0xFF000000u | (mixed & 0x7F7F7Fu);
}

// The tile at a "/z/x/y.png" path, or null.
bool parseTilePath(const QByteArray& path, long long& x, long long& y, int& zoom)
{
    const QList<QByteArray> parts = path.split('/');
    if (parts.size() != 4 || !parts[3].endsWith(".png"))
        return false;
    bool ok[3];
    zoom = parts[1].toInt(&ok[0]);
    x = parts[2].toLongLong(&ok[1]);
    y = parts[3].left(parts[3].size() - 4).toLongLong(&ok[2]);
    return ok[0] && ok[1] && ok[2];
}

Response tileResponse(const QByteArray& path)
{
    long long x;
    long long y;
    int zoom;
    if (!parseTilePath(path, x, y, zoom))
        return Response::withStatus(404);
    return Response::ok(QByteArray::fromStdString(RasterTiles::png(256, 256, tileColour(x, y, zoom))));
}

// A handler that answers every tile path after the delay before the first byte.
Server::Handler tilesAfter(int firstByteDelayMs)
{
    return [firstByteDelayMs](const Server::Request& request) {
        Response response = tileResponse(request.path);
        response.firstByteDelayMs = firstByteDelayMs;
        return response;
    };
}

QImage tileImage(const MapCore::Tile& tile)
{
    return RasterTiles::decode(
        RasterTiles::png(256, 256, tileColour(tile.tileX, tile.tileY, tile.zoomLevel)));
}

QByteArray tilePath(const MapCore::Tile& tile)
{
    return "/" + QByteArray::number(tile.zoomLevel) + "/" + QByteArray::number(tile.tileX) + "/"
        + QByteArray::number(tile.tileY) + ".png";
}

TEST(DownloadMapSourceTest, TemplatesReplaceTheFirstOfEachPlaceholder)
{
    const MapCore::Tile tile(8800, 5370, 14);
    const struct {
        const char* urlTemplate;
        const char* url;
    } cases[] = {
        { "http://127.0.0.1:8/%z/%x/%y.png", "http://127.0.0.1:8/14/8800/5370.png" },
        { "/%x/%x/%y", "/8800/%x/5370" },
        { "/t?z=%z&x=%x", "/t?z=14&x=8800" },
        { "/%y%z%x", "/5370148800" },
        { "/fixed.png", "/fixed.png" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadMapRenderer::tileUrl(c.urlTemplate, tile), c.url) << c.urlTemplate;
    // Without "%y" every row of a column asks for the same URL.
    EXPECT_EQ(DownloadMapRenderer::tileUrl("/%z/%x", MapCore::Tile(3, 1, 5)),
        DownloadMapRenderer::tileUrl("/%z/%x", MapCore::Tile(3, 30, 5)));
}

TEST(DownloadMapSourceTest, BuiltInSourcesUseHttpsAndTheApplicationsUserAgent)
{
    std::vector<std::shared_ptr<DownloadMapSource>> sources;
    DownloadMapRenderer::getAvailableDownloadSources(sources);
    const struct {
        const char* name;
        const char* pathEnd;
        int maxZoom;
        const char* format;
        int download;
    } expected[] = {
        { "OpenStreetMap", "/%z/%x/%y.png", 22, "png", 0 },
        { "OpenCycleMap", "/cycle/%z/%x/%y.png", 22, "png", 0 },
        { "MapQuest-OSM", "/tiles/1.0.0/map/%z/%x/%y.jpg", 18, "jpg", 1 },
        { "MapQuest Open Aerial", "/tiles/1.0.0/sat/%z/%x/%y.jpg", 18, "jpg", 1 },
    };
    ASSERT_EQ(sources.size(), 4u);
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const auto& source = *sources[i];
        EXPECT_EQ(source.name, expected[i].name);
        EXPECT_EQ(source.urlTemplate.rfind("https://", 0), 0u);
        const std::string end = expected[i].pathEnd;
        ASSERT_GT(source.urlTemplate.size(), end.size());
        EXPECT_EQ(source.urlTemplate.substr(source.urlTemplate.size() - end.size()), end);
        EXPECT_EQ(source.minZoom, 0);
        EXPECT_EQ(source.maxZoom, expected[i].maxZoom);
        EXPECT_EQ(source.imageFormat, expected[i].format);
        EXPECT_EQ(source.download, expected[i].download);
        EXPECT_EQ(source.recordId, -1);
        EXPECT_EQ(source.userAgent, MapCore::MapSettings::DEFAULT_USER_AGENT);
    }
    std::vector<std::shared_ptr<DownloadMapSource>> again;
    DownloadMapRenderer::getAvailableDownloadSources(again);
    EXPECT_EQ(again, sources) << "the same shared objects";
    const auto standard = DownloadMapRenderer::getDefaultOnlineMap();
    EXPECT_NE(standard, sources[0]);
    EXPECT_EQ(standard->urlTemplate, sources[0]->urlTemplate);
    EXPECT_EQ(standard->name, "OpenStreetMap");
}

class OnlineMapViewTest : public RasterViewFixture {
protected:
    void SetUp() override
    {
        RasterViewFixture::SetUp();
        ASSERT_NE(server->port(), 0);
        MapCore::MapSettings::getInstance()->userAgent = "TessalineTest/2.0";
        startAtTile(8800, 5370, 14);
    }

    std::string tileTemplate() const { return server->url("/%z/%x/%y.png").toStdString(); }

    // Opens the loopback server's tiles in the view and waits until it has nothing to do.
    void open(TestMapView& view)
    {
        std::shared_ptr<DownloadMapSource> source;
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, tileTemplate(), source));
        ASSERT_TRUE(waitUntilIdle(view));
    }

    static std::string diskCacheFolder(TestMapView& view)
    {
        auto* disk = dynamic_cast<FileSystemTileCache*>(view.getDiskTileCache().get());
        return disk ? disk->getDirectoryPath() : std::string();
    }

    std::unique_ptr<Server> server = std::make_unique<Server>();
};

TEST_F(OnlineMapViewTest, TemplatesSelectABuiltInSourceOrMakeACustomMap)
{
    std::vector<std::shared_ptr<DownloadMapSource>> builtIn;
    DownloadMapRenderer::getAvailableDownloadSources(builtIn);
    const struct {
        std::string urlTemplate;
        std::string name;
        int maxZoom;
    } cases[] = {
        { builtIn[0]->urlTemplate, "OpenStreetMap", 22 },
        { builtIn[2]->urlTemplate, "MapQuest-OSM", 18 },
        { builtIn[0]->urlTemplate + " ", "Custom map", 22 },
        { tileTemplate(), "Custom map", 22 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urlTemplate);
        // A view without a size never redraws, so nothing is downloaded.
        TestMapView view(0, 0);
        std::shared_ptr<DownloadMapSource> source;
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, c.urlTemplate, source));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->name, c.name);
        EXPECT_EQ(source->urlTemplate, c.urlTemplate);
        EXPECT_EQ(view.getZoomLevelMax(), c.maxZoom);
        EXPECT_EQ(view.getLoadedMapType(), MapJobProcessor::ONLINE_TILES);
        EXPECT_EQ(view.getMapPath(), c.urlTemplate);
        if (c.name == "Custom map") {
            EXPECT_EQ(source->minZoom, 0);
            EXPECT_EQ(source->imageFormat, "auto");
            EXPECT_EQ(source->copyright, "(C) OpenStreetMap contributors");
        }
    }
    EXPECT_EQ(server->requestCount(), 0);
}

// Every tile of the view is downloaded once over at most four connections with the
// settings' user agent, shown at its place and kept in both caches; a restart shows the
// same picture from the disk cache with the server gone.
TEST_F(OnlineMapViewTest, ShowsAndCachesEveryTileThenRestartsFromDisk)
{
    // Replies that take a moment let downloads pile up to the channel limit.
    server->setHandler(tilesAfter(20));
    const std::string urlTemplate = tileTemplate();
    std::vector<unsigned char> picture;
    {
        TestMapView view(1280, 800);
        open(view);
        const auto tiles = visibleTiles(view);
        ASSERT_EQ(tiles.size(), 30u);
        picture = frontPixels(view);
        const std::string folder = diskCacheFolder(view);
        std::set<QByteArray> expectedPaths;
        for (const auto& placed : tiles) {
            SCOPED_TRACE(tilePath(placed.tile).toStdString());
            expectedPaths.insert(tilePath(placed.tile));
            EXPECT_EQ(differingPixels(view, picture, placed, tileImage(placed.tile)), 0u);
            EXPECT_TRUE(view.getMemoryTileCache()->containsKey(view.createTileJob(placed.tile)));
            EXPECT_TRUE(std::filesystem::exists(FileSystemTileCache::tileFilePath(folder, placed.tile)));
        }
        std::multiset<QByteArray> requested;
        for (const auto& request : server->requests()) {
            requested.insert(request.path);
            EXPECT_EQ(request.headers.value("user-agent"), "TessalineTest/2.0");
        }
        EXPECT_EQ(requested, std::multiset<QByteArray>(expectedPaths.begin(), expectedPaths.end()));
        EXPECT_EQ(server->maxConcurrentRequests(), DownloadMapRenderer::CHANNEL_COUNT);
        EXPECT_LE(server->maxOpenConnections(), DownloadMapRenderer::CHANNEL_COUNT);
        EXPECT_GT(view.repaints, 0);
    }

    server.reset();
    TestMapView restarted(1280, 800);
    std::shared_ptr<DownloadMapSource> source;
    ASSERT_TRUE(
        restarted.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, urlTemplate, source));
    ASSERT_TRUE(waitUntilIdle(restarted));
    EXPECT_EQ(frontPixels(restarted), picture);
}

// A view that is resized and redrawn while its tiles are on their way, as a window is
// while it starts, asks the server for each tile once and still shows every tile.
TEST_F(OnlineMapViewTest, RedrawsWhileTilesDownloadAskForEachTileOnce)
{
    server->setHandler(tilesAfter(100));
    TestMapView view(1280, 800);
    std::shared_ptr<DownloadMapSource> source;
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, tileTemplate(), source));
    ASSERT_TRUE(TestSupport::waitUntil(
        [this] { return server->requestCount() >= DownloadMapRenderer::CHANNEL_COUNT; }));
    view.resize(1270, 790);
    view.resize(1280, 800);
    // Some downloads end meanwhile and others start.
    TestSupport::processEventsFor(120);
    view.redraw();
    view.clearAndRedrawMapView();
    ASSERT_TRUE(waitUntilIdle(view));

    std::map<QByteArray, int> askedFor;
    for (const auto& request : server->requests())
        ++askedFor[request.path];
    for (const auto& [path, count] : askedFor)
        EXPECT_EQ(count, 1) << path.constData();
    const auto picture = frontPixels(view);
    for (const auto& placed : visibleTiles(view)) {
        SCOPED_TRACE(tilePath(placed.tile).toStdString());
        EXPECT_EQ(askedFor.count(tilePath(placed.tile)), 1u);
        EXPECT_EQ(differingPixels(view, picture, placed, tileImage(placed.tile)), 0u);
    }
}

// While the user browses, downloads never stop: here one tile's reply never comes. The
// tiles that did come reach the disk cache as they come, and those still waiting for the
// disk when the view closes are written before it goes.
TEST_F(OnlineMapViewTest, DownloadedTilesReachTheDiskWhileOtherDownloadsRun)
{
    const MapCore::Tile stalled(8800, 5370, 14);
    const QByteArray stalledPath = tilePath(stalled);
    const std::string urlTemplate = tileTemplate();
    server->setHandler([stalledPath](const Server::Request& request) {
        Response response = tileResponse(request.path);
        // Its first bytes come at once and the rest never.
        if (request.path == stalledPath)
            response.stallAfterBytes = 100;
        return response;
    });
    auto view = std::make_unique<TestMapView>(1280, 800);
    std::shared_ptr<DownloadMapSource> source;
    ASSERT_TRUE(view->switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, urlTemplate, source));
    auto* renderer = dynamic_cast<DownloadMapRenderer*>(view->getTileSource().get());
    ASSERT_TRUE(renderer);
    // Set before the first download starts: the stalled one is not given up while the test runs.
    renderer->setDownloadTimeout(10 * TestSupport::WORK_TIMEOUT_MS);
    const std::string folder = diskCacheFolder(*view);
    const auto allCached = [&view](const std::vector<MapCore::Tile>& tiles) {
        return std::all_of(tiles.begin(), tiles.end(), [&view](const MapCore::Tile& tile) {
            return view->getMemoryTileCache()->containsKey(view->createTileJob(tile));
        });
    };
    const auto allOnDisk = [&folder](const std::vector<MapCore::Tile>& tiles) {
        return std::all_of(tiles.begin(), tiles.end(), [&folder](const MapCore::Tile& tile) {
            return std::filesystem::exists(FileSystemTileCache::tileFilePath(folder, tile));
        });
    };

    // Four views of tiles side by side; the first holds the tile that never comes.
    const int areas = 4;
    std::vector<MapCore::Tile> downloaded;
    for (int area = 0; area < areas; ++area) {
        SCOPED_TRACE(area);
        if (area > 0) {
            startAtTile(stalled.tileX + 8 * area, stalled.tileY, stalled.zoomLevel);
            view->getMapViewPosition()->setCenter(
                MapCore::MapSettings::getInstance()->startPosition->geoPoint);
        }
        std::vector<MapCore::Tile> tiles;
        for (const auto& placed : visibleTiles(*view))
            if (!(placed.tile == stalled))
                tiles.push_back(placed.tile);
        if (area == areas - 1) {
            // The last tiles are left to the close: the worker starts their downloads and
            // then pauses, so that none of them is written before the view goes.
            ASSERT_TRUE(TestSupport::waitUntil([&] {
                return server->requestCount() == static_cast<int>(downloaded.size() + tiles.size() + 1);
            }));
            view->getMapWorker()->pause();
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return allCached(tiles); }));
        downloaded.insert(downloaded.end(), tiles.begin(), tiles.end());
        if (area == areas - 2) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return allOnDisk(downloaded); }))
                << "written while a download runs";
        }
    }
    ASSERT_GE(downloaded.size(), 100u);
    EXPECT_FALSE(renderer->isIdle()) << "the stalled download still runs";
    view.reset();

    EXPECT_TRUE(allOnDisk(downloaded));
    server.reset();
    TestMapView restarted(0, 0);
    ASSERT_TRUE(
        restarted.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, urlTemplate, source));
    for (const auto& tile : downloaded)
        EXPECT_TRUE(restarted.getDiskTileCache()->containsKey(restarted.createTileJob(tile)))
            << tilePath(tile).constData();
}

// Every tile still waiting for the disk when the map closes reaches it as it came from the
// server, byte for byte, PNG or JPEG, whatever its size or transparency. After a restart
// each reads back as the tile that was shown.
TEST_F(OnlineMapViewTest, TilesWaitingAtTheCloseReachTheDiskAsTheyCame)
{
    const auto jpeg = [](uint32_t argb) {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(argb);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 100);
        return bytes.toStdString();
    };
    const struct {
        const char* name;
        MapCore::Tile tile;
        std::string image;
        uint32_t argb;
    } cases[] = {
        { "opaque PNG", MapCore::Tile(8800, 5370, 14), RasterTiles::png(256, 256, 0xFF2060A0u), 0xFF2060A0u },
        { "translucent PNG", MapCore::Tile(8801, 5370, 14), RasterTiles::png(256, 256, 0x80FF0000u),
            0x80FF0000u },
        { "PNG of half the tile size", MapCore::Tile(8802, 5370, 14), RasterTiles::png(128, 128, 0xFF00C000u),
            0xFF00C000u },
        { "JPEG", MapCore::Tile(8803, 5370, 14), jpeg(0xFF808080u), 0xFF808080u },
    };
    const std::string urlTemplate = tileTemplate();
    std::string folder;
    {
        // A view without a size downloads nothing itself; the tiles come as finished
        // downloads while the worker is paused, so all of them wait for the close.
        TestMapView view(0, 0);
        std::shared_ptr<DownloadMapSource> source;
        ASSERT_TRUE(
            view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, urlTemplate, source));
        auto* worker = dynamic_cast<DownloadMapWorker*>(view.getMapWorker());
        ASSERT_TRUE(worker);
        folder = diskCacheFolder(view);
        worker->pause();
        worker->awaitPausing();
        for (const auto& c : cases) {
            std::string bytes = c.image;
            worker->downloadedJob(view.createTileJob(c.tile), reinterpret_cast<unsigned char*>(&bytes[0]),
                static_cast<int>(bytes.size()));
        }
        for (const auto& c : cases)
            ASSERT_FALSE(std::filesystem::exists(FileSystemTileCache::tileFilePath(folder, c.tile))) << c.name;
    }
    for (const auto& c : cases)
        EXPECT_TRUE(TestSupport::readFile(FileSystemTileCache::tileFilePath(folder, c.tile)) == c.image)
            << c.name << ": not as it came";

    TestMapView restarted(0, 0);
    std::shared_ptr<DownloadMapSource> source;
    ASSERT_TRUE(restarted.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, urlTemplate, source));
    for (const auto& c : cases) {
        const auto bitmap = restarted.getDiskTileCache()->get(restarted.createTileJob(c.tile));
        ASSERT_TRUE(bitmap) << c.name;
        EXPECT_EQ(bitmap->getWidth(), 256) << c.name;
        EXPECT_EQ(TileJobs::uniformValue(*bitmap), RasterTiles::memoryPixel(c.argb)) << c.name;
    }
}

// A tile whose reply fails in any way is neither drawn nor cached, and the next redraw
// asks for it again.
TEST_F(OnlineMapViewTest, FailedRepliesDrawNothingAndAreAskedForAgain)
{
    const MapCore::Tile failing(8800, 5370, 14);
    Response dropped;
    dropped.drop = true;
    Response huge;
    huge.streamedBytes = 50LL * 1024 * 1024;
    Response raw;
    raw.raw = "\x89PNG garbage that is no HTTP\r\n\r\n";
    Response notFoundWithImage = tileResponse(tilePath(failing));
    notFoundWithImage.status = 404;
    struct Case {
        const char* name;
        Response response;
    };
    std::vector<Case> cases = {
        { "404 with an image body", notFoundWithImage },
        { "500", Response::withStatus(500) },
        { "dropped connection", dropped },
        { "200 with a body that is no image", Response::ok(QByteArray(3000, 'g')) },
        { "no HTTP at all", raw },
        { "50 MiB body", huge },
        { "redirect to plain http",
            Response::redirect(server->url(QString::fromLatin1(tilePath(failing))).toLatin1()) },
    };
    if (QSslSocket::supportsSsl())
        cases.push_back({ "redirect to an https server that fails",
            Response::redirect(
                "https://127.0.0.1:" + QByteArray::number(server->port()) + tilePath(failing)) });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cache folder of its own, so that no earlier case's tiles are found.
        TestSupport::TempDir caseCache;
        MapCore::MapSettings::getInstance()->cacheDirectory = caseCache.path() + "/";
        const Response failure = c.response;
        const QByteArray failingPath = tilePath(failing);
        // Shared with the handler, which the server's thread may still hold for a moment.
        auto failingNow = std::make_shared<std::atomic<bool>>(true);
        server->setHandler([failingNow, failure, failingPath](const Server::Request& request) {
            return request.path == failingPath && *failingNow ? failure : tileResponse(request.path);
        });
        server->resetCounts();

        TestMapView view(1280, 800);
        open(view);
        auto picture = frontPixels(view);
        const auto tiles = visibleTiles(view);
        for (const auto& placed : tiles) {
            const bool isFailing = placed.tile == failing;
            EXPECT_EQ(
                differingPixels(view, picture, placed, isFailing ? backgroundTile() : tileImage(placed.tile)),
                0u)
                << placed.tile.tileX << "/" << placed.tile.tileY;
            EXPECT_EQ(view.getMemoryTileCache()->containsKey(view.createTileJob(placed.tile)), !isFailing);
            EXPECT_EQ(view.getDiskTileCache()->containsKey(view.createTileJob(placed.tile)), !isFailing);
        }

        *failingNow = false;
        const size_t before = server->requests().size();
        view.redraw();
        ASSERT_TRUE(waitUntilIdle(view));
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), before + 1) << "only the failed tile is asked for again";
        EXPECT_EQ(requests.back().path, failingPath);
        picture = frontPixels(view);
        for (const auto& placed : tiles) {
            if (placed.tile == failing) {
                EXPECT_EQ(differingPixels(view, picture, placed, tileImage(failing)), 0u);
            }
        }
    }
}

// Replies that never come hold every channel only until the timeout: then they fail, their
// channels download the other tiles, and the next redraw asks for the stalled tiles again.
TEST_F(OnlineMapViewTest, StalledRepliesGiveTheirChannelsUpAfterTheTimeout)
{
    auto answered = std::make_shared<std::atomic<int>>(0);
    server->setHandler([answered](const Server::Request& request) {
        Response response = tileResponse(request.path);
        if (answered->fetch_add(1) < DownloadMapRenderer::CHANNEL_COUNT)
            response.firstByteDelayMs = 10 * TestSupport::WORK_TIMEOUT_MS;
        return response;
    });
    TestMapView view(1280, 800);
    std::shared_ptr<DownloadMapSource> source;
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, tileTemplate(), source));
    auto* renderer = dynamic_cast<DownloadMapRenderer*>(view.getTileSource().get());
    ASSERT_TRUE(renderer);
    // Set before the first download starts: the stalled ones, the first, wait that long.
    renderer->setDownloadTimeout(300);
    const auto tiles = visibleTiles(view);
    ASSERT_EQ(tiles.size(), 30u);
    // The stalled downloads start while only the calls queued for this thread are delivered,
    // which runs no timer: none of them can time out, and free its channel for a tile that
    // is served, before the timeout is set anew.
    ASSERT_TRUE(TestSupport::pollUntil([this] {
        QCoreApplication::sendPostedEvents();
        return server->requestCount() >= DownloadMapRenderer::CHANNEL_COUNT;
    }));
    // A request's timeout runs from its start, and nothing comes of the stalled ones that
    // could start it again: the tiles that are served download under a timeout that holds
    // however busy the machine.
    renderer->setDownloadTimeout(TestSupport::WORK_TIMEOUT_MS);

    std::set<QByteArray> stalledPaths;
    for (int i = 0; i < DownloadMapRenderer::CHANNEL_COUNT; ++i)
        stalledPaths.insert(server->requests()[size_t(i)].path);
    const auto cached = [&view](const MapCore::Tile& tile) {
        return view.getMemoryTileCache()->containsKey(view.createTileJob(tile));
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return std::all_of(tiles.begin(), tiles.end(), [&](const PlacedTile& placed) {
            return stalledPaths.count(tilePath(placed.tile)) > 0 || cached(placed.tile);
        });
    })) << "the stalled replies hold the channels";
    ASSERT_TRUE(waitUntilIdle(view));
    for (const auto& placed : tiles) {
        if (stalledPaths.count(tilePath(placed.tile)) > 0) {
            EXPECT_FALSE(cached(placed.tile)) << tilePath(placed.tile).constData();
        }
    }

    view.redraw();
    ASSERT_TRUE(waitUntilIdle(view));
    const auto picture = frontPixels(view);
    for (const auto& placed : tiles) {
        SCOPED_TRACE(tilePath(placed.tile).toStdString());
        EXPECT_EQ(differingPixels(view, picture, placed, tileImage(placed.tile)), 0u);
    }
    EXPECT_EQ(server->requestCount(), 30 + DownloadMapRenderer::CHANNEL_COUNT);
}

// Destroying the view while downloads run stops every channel: nothing more is asked of
// the server and the late replies change nothing (the sanitizers watch the memory).
TEST_F(OnlineMapViewTest, RepliesAfterTheViewIsGoneAreIgnored)
{
    server->setHandler(tilesAfter(150));
    auto view = std::make_unique<TestMapView>(1280, 800);
    std::shared_ptr<DownloadMapSource> source;
    ASSERT_TRUE(view->switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, tileTemplate(), source));
    ASSERT_TRUE(TestSupport::waitUntil(
        [this] { return server->requestCount() >= DownloadMapRenderer::CHANNEL_COUNT; }));
    view.reset();
    const int asked = server->requestCount();
    TestSupport::processEventsFor(400);
    EXPECT_EQ(server->requestCount(), asked);
    EXPECT_LE(asked, DownloadMapRenderer::CHANNEL_COUNT + 1);
}

// Opening online maps again and again while downloads run leaves no thread (the download
// worker, the network layer's) and no open file or connection behind.
TEST_F(OnlineMapViewTest, SwitchingMapsLeavesNothingBehind)
{
    server->setHandler(tilesAfter(30));
    {
        // The first network use of a process makes bookkeeping that stays.
        TestMapView warmUp(256, 256);
        open(warmUp);
    }
    // The warm-up's connections and threads end in their own time.
    TestSupport::processEventsFor(100);
    const int threads = TestSupport::settledCount("/proc/self/task");
    const int files = TestSupport::settledCount("/proc/self/fd");
    {
        TestMapView view(640, 480);
        for (int i = 0; i < 10; ++i) {
            std::shared_ptr<DownloadMapSource> source;
            ASSERT_TRUE(
                view.switchMapGenerator(MapJobProcessor::ONLINE_TILES, -1, nullptr, tileTemplate(), source));
            TestSupport::processEventsFor(20);
        }
        ASSERT_TRUE(waitUntilIdle(view));
    }
    TestSupport::processEventsFor(50);
    EXPECT_TRUE(TestSupport::settlesAt("/proc/self/task", threads));
    EXPECT_TRUE(TestSupport::settlesAt("/proc/self/fd", files));
}

// A renderer that was destroyed ends the downloads it has running at once, without
// waiting for their replies, and starts none again.
TEST(DownloadMapRendererTest, DestroyEndsTheDownloadsAndStartsNoMore)
{
    TestSupport::ensureCoreApplication();
    Server server;
    ASSERT_NE(server.port(), 0);
    // Answered long after the test has ended, if ever.
    server.setHandler(tilesAfter(60000));
    auto renderer = std::make_shared<DownloadMapRenderer>(MapJobProcessor::ONLINE_TILES);
    renderer->setSource(std::make_shared<DownloadMapSource>(
        "Custom map", server.url("/%z/%x/%y.png").toStdString(), 0, 19, "agent", "png", "", 0, -1));
    ASSERT_TRUE(renderer->executeJob(TileJobs::job(1, 1, 3), nullptr));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return server.openConnections() == 1 && server.requestCount() == 1; }));
    EXPECT_FALSE(renderer->isIdle());

    renderer->destroy();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return server.openConnections() == 0; }))
        << "the download goes on";
    EXPECT_TRUE(renderer->isIdle());
    EXPECT_FALSE(renderer->isReadyForNewJob());
    EXPECT_FALSE(renderer->executeJob(TileJobs::job(2, 1, 3), nullptr));
    TestSupport::processEventsFor(100);
    EXPECT_EQ(server.requestCount(), 1);
}

// A user agent holding a control character would end the header line and add headers of
// its own choosing: tile requests carry the default user agent in its place.
TEST(DownloadMapRendererTest, AUserAgentWithAControlCharacterIsSentAsTheDefault)
{
    TestSupport::ensureCoreApplication();
    Server server;
    ASSERT_NE(server.port(), 0);
    server.setHandler(tilesAfter(0));
    const std::string standard = MapCore::MapSettings::DEFAULT_USER_AGENT;
    const struct {
        const char* name;
        std::string userAgent;
        std::string sent;
    } cases[] = {
        { "ordinary", "Agent/3.1 (test; +http://127.0.0.1/)", "Agent/3.1 (test; +http://127.0.0.1/)" },
        { "UTF-8", "K\xC3\xA4rte/1.0", "K\xC3\xA4rte/1.0" },
        { "CR LF", "Evil\r\nX-Injected: yes", standard },
        { "CR", "Evil\rX-Injected: yes", standard },
        { "LF", "Evil\nX-Injected: yes", standard },
        { "NUL", std::string("Evil\0X-Injected: yes", 20), standard },
        { "tab", "Evil\tAgent", standard },
        { "DEL", "Evil\x7f", standard },
    };
    auto renderer = std::make_shared<DownloadMapRenderer>(MapJobProcessor::ONLINE_TILES);
    renderer->setSource(std::make_shared<DownloadMapSource>(
        "Custom map", server.url("/%z/%x/%y.png").toStdString(), 0, 19, "", "png", "", 0, -1));
    long long column = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapCore::MapSettings::getInstance()->userAgent = c.userAgent;
        server.resetCounts();
        ASSERT_TRUE(renderer->executeJob(TileJobs::job(++column, 1, 5), nullptr));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return server.requestCount() == 1 && renderer->isIdle(); }));
        const auto request = server.requests().front();
        EXPECT_EQ(request.headers.value("user-agent").toStdString(), c.sent);
        EXPECT_FALSE(request.headers.contains("x-injected"));
    }
    MapCore::MapSettings::getInstance()->userAgent = standard;
    renderer->destroy();
}

} // namespace
