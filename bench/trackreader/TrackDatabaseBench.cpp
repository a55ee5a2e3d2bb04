// The track database: storing lines.gpx (36,522 points in 1,397 segments) in one
// transaction, listing 1,000 stored tracks and loading one track of 100,000 points.
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A temporary folder for one benchmark's database, removed with the object.
class BenchFolder {
public:
    BenchFolder()
    {
        char pattern[] = "/tmp/tessaline-bench-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~BenchFolder()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    bool ok() const { return !m_path.empty(); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

size_t pointCount(const MapTrack::GpsTrack& track)
{
    size_t count = 0;
    for (const auto& segment : track.segments)
        count += segment->points.size();
    return count;
}

// A track of segments of points along a line, ten seconds apart.
std::shared_ptr<MapTrack::GpsTrack> syntheticTrack(
    const std::string& name, int segments, int pointsPerSegment)
{
    auto track = std::make_shared<MapTrack::GpsTrack>();
    track->name = name;
    track->time = 1375515000;
    for (int s = 0; s < segments; ++s) {
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        segment->name = "Segment " + std::to_string(s);
        segment->points.reserve(pointsPerSegment);
        for (int p = 0; p < pointsPerSegment; ++p)
            segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(47.0 + p * 1e-5, 9.5 + s * 1e-3,
                800.0f + static_cast<float>(p % 100), 1375515000 + 10 * p, 12.0f, 90, p * 0.01f, -1));
        segment->calculateTrackMetrics(true, true);
        track->segments.push_back(segment);
    }
    return track;
}

void storeLinesGpx(benchmark::State& state)
{
    const auto track
        = MapTrack::TrackManager::openFile(std::string(TESSALINE_TESTDATA_DIR) + "/tracks/lines.gpx");
    BenchFolder folder;
    if (!track || !folder.ok()) {
        state.SkipWithError("cannot read tracks/lines.gpx");
        return;
    }
    const size_t points = pointCount(*track);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MapTrack::TrackManager manager(nullptr);
        const std::string path = folder.file("store-" + std::to_string(round++) + ".sqlite");
        const bool opened = manager.initializeDatabase(path);
        state.ResumeTiming();
        if (!opened || manager.addTrackToDB(track, false, false) < 0) {
            state.SkipWithError("storing failed");
            return;
        }
        state.PauseTiming();
        auto stored = manager.getFullTrackFromDB(track->dbRowId);
        if (!stored || pointCount(*stored) != points) {
            state.SkipWithError("the stored track is not whole");
            return;
        }
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
    state.counters["points"] = static_cast<double>(points);
}

void listThousandTracks(benchmark::State& state)
{
    BenchFolder folder;
    MapTrack::TrackManager manager(nullptr);
    if (!folder.ok() || !manager.initializeDatabase(folder.file("list.sqlite"))) {
        state.SkipWithError("no database");
        return;
    }
    for (int i = 0; i < 1000; ++i) {
        if (manager.addTrackToDB(syntheticTrack("Track " + std::to_string(i), 2, 10), false, false) < 0) {
            state.SkipWithError("storing failed");
            return;
        }
    }
    for (auto _ : state) {
        std::vector<std::shared_ptr<MapTrack::GpsTrack>> tracks;
        if (!manager.getListOfTracksFromDB(tracks) || tracks.size() != 1000
            || tracks.back()->segments.size() != 2) {
            state.SkipWithError("the list is not whole");
            return;
        }
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1000));
}

void loadHundredThousandPoints(benchmark::State& state)
{
    BenchFolder folder;
    MapTrack::TrackManager manager(nullptr);
    const auto track = syntheticTrack("Long", 10, 10000);
    if (!folder.ok() || !manager.initializeDatabase(folder.file("load.sqlite"))
        || manager.addTrackToDB(track, false, false) < 0) {
        state.SkipWithError("storing failed");
        return;
    }
    for (auto _ : state) {
        auto loaded = manager.getFullTrackFromDB(track->dbRowId);
        if (!loaded || pointCount(*loaded) != 100000) {
            state.SkipWithError("the loaded track is not whole");
            return;
        }
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100000));
}

} // namespace

BENCHMARK(storeLinesGpx)->Unit(benchmark::kMillisecond);
BENCHMARK(listThousandTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(loadHundredThousandPoints)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
