// The overlay picture of a 1920 × 1080 view at zoom 14 near Vaduz: a track of 100,000
// points (about 20 m apart, sweeping back and forth across and beyond the view) and 1,000
// markers, drawn into a cleared picture as the overlay thread does on every redraw. One
// benchmark draws with the track's pixel cache warm (a pan), one rebuilds it every time (a
// zoom), one runs the overlay thread's whole redraw in a view without a map (clear, view
// position, distance, every overlay, swap). The last hit-tests a pixel among the 1,000
// markers where only the last one lies.

#include "core/CoordinatesUtil.h"
#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/Marker.h"
#include "mapview/OverlayController.h"
#include "mapview/Polyline.h"
#include "rendertheme/RenderDefs.h"
#include "tests/mapview/TestMapView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace MapGenerator;
using MapCore::MercatorProjection;

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const uint8_t kZoom = 14;

struct Scene {
    std::shared_ptr<ListOverlay> overlayHolder = std::make_shared<ListOverlay>();
    ListOverlay& overlay = *overlayHolder;
    std::shared_ptr<PolygonalChain> track;
    std::shared_ptr<Marker> lastMarker;
    MapCore::BoundingBox box;
    std::shared_ptr<AGGBitmap> canvas;
    float distance = 0;
    double left = 0, top = 0;
    bool valid = false;
};

MapCore::GeoPoint geoAt(double x, double y)
{
    const int size = MapCore::MapSettings::getTileSizeScaledInt();
    return MapCore::GeoPoint(MercatorProjection::pixelYToLatitude(y, kZoom, size),
        MercatorProjection::pixelXToLongitude(x, kZoom, size));
}

std::shared_ptr<AGGBitmap> markerBitmap()
{
    auto bitmap = std::make_shared<AGGBitmap>(20, 40, 4);
    unsigned char* p = bitmap->getPixels();
    for (int i = 0; i < 20 * 40; ++i, p += 4) {
        p[0] = 40;
        p[1] = 40;
        p[2] = 220;
        p[3] = 255;
    }
    return bitmap;
}

Scene& scene()
{
    static Scene s;
    static bool built = false;
    if (built)
        return s;
    built = true;
    MapCore::MapSettings::setScaleFactor(1.0f);
    const int size = MapCore::MapSettings::getTileSizeScaledInt();
    const double cx = std::floor(MercatorProjection::longitudeToPixelX(9.52, kZoom, size));
    const double cy = std::floor(MercatorProjection::latitudeToPixelY(47.14, kZoom, size));
    s.left = cx - kWidth / 2;
    s.top = cy - kHeight / 2;
    const MapCore::GeoPoint topLeft = geoAt(s.left, s.top),
                            bottomRight = geoAt(s.left + kWidth, s.top + kHeight);
    s.box.init(bottomRight.latitude, topLeft.longitude, topLeft.latitude, bottomRight.longitude);
    const MapCore::GeoPoint west = geoAt(cx - 5, cy), east = geoAt(cx + 5, cy);
    s.distance = static_cast<float>(MapCore::CoordinatesUtil::getHaversineDistanceKM(
        west.latitude, west.longitude, east.latitude, east.longitude));

    // Rows 2,400 pixels long and 40 apart, in steps of 3 pixels (about 20 m here), the
    // first rows over the view and the rest below it.
    std::vector<MapCore::GeoPoint> points;
    points.reserve(100000);
    double x = s.left - 240, y = s.top + 20;
    double step = 3;
    while (points.size() < 100000) {
        points.push_back(geoAt(x, y));
        x += step;
        if (x > s.left + kWidth + 240 || x < s.left - 240) {
            step = -step;
            y += 40;
        }
    }
    s.track = std::make_shared<PolygonalChain>(points);
    auto paint = std::make_shared<AGGPaint>();
    paint->setColor(static_cast<int>(0x0000FFC0u));
    paint->setStyle(MapRenderTheme::RenderDefs::Style::STROKE);
    paint->setStrokeWidth(4);
    s.overlay.m_items.push_back(std::make_shared<Polyline>(s.track, paint));

    // A grid of 40 × 25 markers over the view.
    auto bitmap = markerBitmap();
    for (int i = 0; i < 1000; ++i) {
        const double mx = s.left + 24 + (i % 40) * 48.0, my = s.top + 43 + (i / 40) * 43.0;
        auto marker = std::make_shared<Marker>(geoAt(mx, my), bitmap);
        marker->m_bottomAnchor = true;
        s.overlay.m_items.push_back(marker);
        s.lastMarker = marker;
    }
    s.canvas = std::make_shared<AGGBitmap>(kWidth, kHeight, 4);
    s.valid = true;
    return s;
}

void drawPicture(Scene& s)
{
    std::memset(s.canvas->getPixels(), 0, size_t(kWidth) * kHeight * 4);
    s.overlay.draw(s.box, kZoom, s.canvas, s.distance);
}

// The first draw must put the track and the markers where they belong.
bool pictureIsRight(Scene& s)
{
    drawPicture(s);
    auto alphaAt
        = [&](int x, int y) { return s.canvas->getPixels()[(size_t(y) * kWidth + size_t(x)) * 4 + 3]; };
    // Row 0 of the track at y = 20, a marker standing on (24 + 48k, 43 + 43j).
    return alphaAt(kWidth / 2 + 1, 20) > 0 && alphaAt(24, 42) == 255 && alphaAt(kWidth / 2, 10) == 0
        && s.lastMarker->isUnderPixelPosition(float(24 + 39 * 48), float(43 + 24 * 43 - 1));
}

void BM_OverlayRedrawPanning(benchmark::State& state)
{
    Scene& s = scene();
    if (!pictureIsRight(s)) {
        state.SkipWithError("the overlay picture is wrong");
        return;
    }
    for (auto _ : state) {
        drawPicture(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayRedrawPanning)->Unit(benchmark::kMillisecond);

void BM_OverlayRedrawAfterZoom(benchmark::State& state)
{
    Scene& s = scene();
    if (!pictureIsRight(s)) {
        state.SkipWithError("the overlay picture is wrong");
        return;
    }
    for (auto _ : state) {
        s.track->m_recompute = true;
        drawPicture(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayRedrawAfterZoom)->Unit(benchmark::kMillisecond);

void BM_OverlayThreadRedraw(benchmark::State& state)
{
    Scene& s = scene();
    TestMapView view(kWidth, kHeight);
    buildViewWithoutMap(view);
    view.getMapViewPosition()->setZoomLevel(kZoom);
    view.getMapViewPosition()->setCenter(MapCore::GeoPoint(47.14, 9.52));
    OverlayController& controller = *view.getOverlayController();
    {
        MapCore::CoreMutexLocker locker(controller.m_mutex);
        view.getOverlays().push_back(s.overlayHolder);
    }
    // The thread itself waits; each iteration is one redraw on this thread.
    controller.pause();
    controller.awaitPausing();
    controller.redraw();
    {
        MapCore::CoreMutexLocker locker(controller.m_mutex);
        if (!controller.m_frontBitmap
            || controller.m_frontBitmap->getPixels()[(size_t(20) * kWidth + kWidth / 2 + 1) * 4 + 3] == 0) {
            state.SkipWithError("the overlay thread drew no track");
            return;
        }
    }
    for (auto _ : state) {
        controller.redraw();
        benchmark::ClobberMemory();
    }
    controller.proceed();
}
BENCHMARK(BM_OverlayThreadRedraw)->Unit(benchmark::kMillisecond);

void BM_HitTestAmongMarkers(benchmark::State& state)
{
    Scene& s = scene();
    drawPicture(s);
    // Only the last marker lies under this pixel: every item is asked.
    const float x = float(24 + 39 * 48), y = float(43 + 24 * 43 - 10);
    if (s.overlay.isUnderPixelPosition(x, y) != s.lastMarker) {
        state.SkipWithError("the hit test misses the last marker");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.overlay.isUnderPixelPosition(x, y));
}
BENCHMARK(BM_HitTestAmongMarkers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
