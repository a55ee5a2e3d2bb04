// Reading the line files of the test data as GPX and KML (points per second, and the
// peak heap taken while reading against the size of the points read), the statistics of a
// segment of 1,000,000 points, and writing that segment as GPX (points per second).
#include "trackreader/GPXFileHandler.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"
#include "trackreader/TrackXmlReading.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

// Heap bookkeeping of every C++ allocation: bytes in use now and the peak since a reset.
namespace {
std::atomic<long long> g_heapInUse { 0 };
std::atomic<long long> g_heapPeak { 0 };

void noteAllocation(void* p)
{
    if (!p)
        return;
    const long long now = g_heapInUse += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) { }
}
} // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    noteAllocation(p);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    g_heapInUse -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

size_t pointCount(const MapTrack::GpsTrack& track)
{
    size_t count = 0;
    for (const auto& segment : track.segments)
        count += segment->points.size();
    return count;
}

void readTrackFile(benchmark::State& state, const char* name)
{
    const std::string path = std::string(TESSALINE_TESTDATA_DIR) + "/tracks/" + name;
    size_t points = 0;
    double heapRatio = 0;
    for (auto _ : state) {
        const long long before = g_heapInUse.load();
        g_heapPeak = before;
        auto track = MapTrack::TrackManager::openFile(path);
        if (!track) {
            state.SkipWithError(("cannot read tracks/" + std::string(name)).c_str());
            return;
        }
        points = pointCount(*track);
        // expat allocates its read block with malloc, outside this count: it is added.
        const double heap = double(g_heapPeak.load() - before) + double(MapTrack::TrackXml::READ_BLOCK_SIZE);
        heapRatio = heap / double(points * sizeof(MapTrack::TrackPoint));
        benchmark::DoNotOptimize(track);
        // Releasing the track is not part of reading it.
        state.PauseTiming();
        track.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
    state.counters["points"] = static_cast<double>(points);
    state.counters["heap_per_point_size"] = heapRatio;
}

void readLinesGpx(benchmark::State& state) { readTrackFile(state, "lines.gpx"); }
void readLinesKml(benchmark::State& state) { readTrackFile(state, "lines.kml"); }

// A drive of a million fixes a second apart, about 10 m each, over hills.
std::shared_ptr<MapTrack::TrackSegment> millionPoints()
{
    auto segment = std::make_shared<MapTrack::TrackSegment>();
    segment->points.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const double lat = 47.0 + 0.00009 * std::sin(i * 1e-4) * 50 + i * 1e-7;
        const double lon = 9.5 + i * 1.3e-7;
        const float alt = static_cast<float>(800 + 400 * std::sin(i * 3e-5));
        segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(lat, lon, alt, 1375515000 + i + (i % 97 == 0),
                                                                         -1.0f, -1, 0.0f, -1));
    }
    return segment;
}

void segmentStatistics(benchmark::State& state)
{
    const auto segment = millionPoints();
    for (auto _ : state) {
        segment->calculateTrackMetrics(true, true);
        benchmark::DoNotOptimize(segment->distance);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * segment->points.size()));
}

void writeGpx(benchmark::State& state)
{
    MapTrack::GpsTrack track;
    track.name = "A million points";
    track.segments.push_back(millionPoints());
    track.segments.back()->calculateTrackMetrics(true, true);
    char folder[] = "/tmp/tessaline-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/million.gpx";
    for (auto _ : state) {
        if (!MapTrack::GPXFileHandler::saveTrackToFile(path, &track)) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1000000));
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace

BENCHMARK(readLinesGpx)->Unit(benchmark::kMillisecond);
BENCHMARK(readLinesKml)->Unit(benchmark::kMillisecond);
BENCHMARK(segmentStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(writeGpx)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
