// Online tiles against a loopback tile server started here (127.0.0.1, port 0):
//
// - FullViewDownload: a 1920 × 1080 view at zoom 14 with empty caches, until every tile is
//   downloaded through the four channels, decoded, drawn and in the memory cache; tiles
//   per second. The disk cache's copies, written by the worker's thread, are awaited
//   outside the timing.
//   The server answers from PNGs encoded in advance, so it is not the limit.
// - ReplyToScreen: one finished download handed to the download worker, as a channel's
//   reply does: decoded, drawn into the frame buffer, put into both caches.
//
// Each checks its result (every tile of the view drawn) before it times anything.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"
#include "mapview/DownloadMapWorker.h"
#include "mapview/FrameBuffer.h"
#include "mapview/JobQueue.h"
#include "mapview/MapViewPosition.h"
#include "mapview/TileCache.h"
#include "renderer/MapGeneratorJob.h"
#include "tests/mapview/TestMapView.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace MapGenerator;
using Server = TestSupport::LoopbackHttpServer;

namespace {

constexpr uint8_t ZOOM = 14;
constexpr long long CENTRE_X = 8800;
constexpr long long CENTRE_Y = 5370;

QByteArray encodeTile(long long x, long long y)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(0xFF000000u | (static_cast<uint32_t>((x * 2654435761LL) ^ (y * 40503)) & 0x7F7F7Fu));
    // Some structure, so that the PNG is not trivially small.
    for (int i = 0; i < 256; ++i)
        image.setPixel(i, (i * 7 + int(x)) % 256, 0xFF202020u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The server's tiles for the view around the centre, encoded once.
std::shared_ptr<std::map<QByteArray, QByteArray>> encodedTiles()
{
    auto tiles = std::make_shared<std::map<QByteArray, QByteArray>>();
    for (long long y = CENTRE_Y - 4; y <= CENTRE_Y + 4; ++y)
        for (long long x = CENTRE_X - 6; x <= CENTRE_X + 6; ++x)
            (*tiles)["/14/" + QByteArray::number(x) + "/" + QByteArray::number(y) + ".png"]
                = encodeTile(x, y);
    return tiles;
}

struct Environment {
    Environment()
    {
        TestSupport::ensureCoreApplication();
        MapCore::MapSettings::setScaleFactor(1.0f);
        RenderEnvironment::installPlugins(TESSALINE_RESOURCE_DIR);
        auto* settings = MapCore::MapSettings::getInstance();
        settings->cacheDirectory = cacheFolder.path().toStdString() + "/";
        settings->persistentMapCache = true;
        const double x = (CENTRE_X + 0.5) * 256;
        const double y = (CENTRE_Y + 0.5) * 256;
        settings->startPosition = std::make_shared<MapCore::MapPosition>(
            MapCore::GeoPoint(MapCore::MercatorProjection::pixelYToLatitude(y, ZOOM, 256),
                MapCore::MercatorProjection::pixelXToLongitude(x, ZOOM, 256)),
            ZOOM);
        auto tiles = encodedTiles();
        server.setHandler([tiles](const Server::Request& request) {
            const auto at = tiles->find(request.path);
            return at == tiles->end() ? Server::Response::withStatus(404) : Server::Response::ok(at->second);
        });
        urlTemplate = server.url("/%z/%x/%y.png").toStdString();
    }

    QTemporaryDir cacheFolder;
    Server server;
    std::string urlTemplate;
};

Environment& environment()
{
    static Environment* env = new Environment();
    return *env;
}

bool waitUntilIdle(TestMapView& view)
{
    return TestSupport::waitUntil([&view] { return view.isIdle(); }, 30000);
}

void FullViewDownload(benchmark::State& state)
{
    Environment& env = environment();
    TestMapView view(1920, 1080);
    std::shared_ptr<DownloadMapSource> source;
    if (!view.switchMapGenerator(3, -1, nullptr, env.urlTemplate, source) || !waitUntilIdle(view)) {
        state.SkipWithError("the online view did not settle");
        return;
    }
    auto* renderer = dynamic_cast<DownloadMapRenderer*>(view.getTileSource().get());
    const int perView = env.server.requestCount();
    if (perView < 40) {
        state.SkipWithError("the view asked for too few tiles");
        return;
    }
    long long tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.getMemoryTileCache()->clear();
        view.getDiskTileCache()->clear();
        env.server.resetCounts();
        state.ResumeTiming();
        view.clearAndRedrawMapView();
        // On screen: every tile downloaded, and every reply handled (a channel is free
        // again only once its tile was drawn).
        const bool shown = TestSupport::waitUntil(
            [&] {
                return env.server.requestCount() == perView && view.getJobQueue()->isEmpty()
                    && renderer->isIdle();
            },
            30000);
        state.PauseTiming();
        // The disk cache's copies are written meanwhile, off the GUI thread.
        if (!shown || !waitUntilIdle(view) || env.server.requestCount() != perView) {
            state.SkipWithError("a view was not downloaded whole");
            return;
        }
        state.ResumeTiming();
        tiles += perView;
    }
    state.SetItemsProcessed(tiles);
    state.counters["tiles_per_view"] = perView;
    state.counters["tiles_per_second"]
        = benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsRate);
}
BENCHMARK(FullViewDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReplyToScreen(benchmark::State& state)
{
    Environment& env = environment();
    TestMapView view(1920, 1080);
    std::shared_ptr<DownloadMapSource> source;
    if (!view.switchMapGenerator(3, -1, nullptr, env.urlTemplate, source) || !waitUntilIdle(view)) {
        state.SkipWithError("the online view did not settle");
        return;
    }
    auto* worker = dynamic_cast<DownloadMapWorker*>(view.getMapWorker());
    if (!worker) {
        state.SkipWithError("the online view has no download worker");
        return;
    }
    QByteArray png = encodeTile(CENTRE_X, CENTRE_Y);
    auto job = view.createTileJob(MapCore::Tile(CENTRE_X, CENTRE_Y, ZOOM));
    view.getMemoryTileCache()->clear();
    worker->downloadedJob(job, reinterpret_cast<unsigned char*>(png.data()), png.size());
    if (!view.getMemoryTileCache()->containsKey(job)) {
        state.SkipWithError("a finished tile was not drawn and cached");
        return;
    }
    for (auto _ : state)
        worker->downloadedJob(job, reinterpret_cast<unsigned char*>(png.data()), png.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReplyToScreen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
