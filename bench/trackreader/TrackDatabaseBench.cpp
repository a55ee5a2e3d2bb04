// The track database: storing lines.gpx (36,522 points in 1,397 segments) in one
// transaction, listing 1,000 stored tracks, loading one track of 100,000 points and
// removing 5,000 listed bookmarks in one transaction.
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A temporary folder for one benchmark's database, removed with the object.
class BenchFolder {
public:
    // mkdtemp rewrites the pattern array in place; m_path is set only on success, which is what
    // ok() reports.
    BenchFolder()
    {
        char pattern[] = "/tmp/tessaline-bench-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    // Removes the folder and everything in it through a shell command, with the path in single
    // quotes.
    ~BenchFolder()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    bool ok() const { return !m_path.empty(); }
    // Joins a name to the folder; the benchmarks give each database file its own name.
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Adds up the points of all segments; a track without segments gives 0.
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
    // Point p of segment s gets latitude 47.0 + p·1e-5 and longitude 9.5 + s·1e-3, so the segments
    // lie on parallel lines. Its altitude is 800 + p mod 100 and its time is 10 s per point after
    // track->time. For segment 2, point 3, this gives 47.00003, 9.502, 803 and time plus 30.
    track->time = 1375515000;
    for (int s = 0; s < segments; ++s) {
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        segment->name = "Segment " + std::to_string(s);
        segment->points.reserve(pointsPerSegment);
        for (int p = 0; p < pointsPerSegment; ++p)
            segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(47.0 + p * 1e-5, 9.5 + s * 1e-3,
                800.0f + static_cast<float>(p % 100), 1375515000 + 10 * p, 12.0f, 90, p * 0.01f, -1));
        // Metrics are computed before the track is stored.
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
        // Paused: each round gets a new manager and a new numbered database file, so each store
        // goes into an empty database, and only addTrackToDB is timed.
        state.PauseTiming();
        MapTrack::TrackManager manager(nullptr);
        const std::string path = folder.file("store-" + std::to_string(round++) + ".sqlite");
        const bool opened = manager.initializeDatabase(path);
        state.ResumeTiming();
        // A negative result from addTrackToDB counts as a failed store.
        if (!opened || manager.addTrackToDB(track, false, false) < 0) {
            state.SkipWithError("storing failed");
            return;
        }
        state.PauseTiming();
        // Read back while paused, by the track's dbRowId; every point of the file must come back.
        auto stored = manager.getFullTrackFromDB(track->dbRowId);
        if (!stored || pointCount(*stored) != points) {
            state.SkipWithError("the stored track is not whole");
            return;
        }
        // Deleting each round's file keeps the folder from growing with the iterations.
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    // Items are points, so the report shows points stored per second.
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
    // 1,000 tracks of 2 segments x 10 points are stored before timing, all in one database.
    for (int i = 0; i < 1000; ++i) {
        if (manager.addTrackToDB(syntheticTrack("Track " + std::to_string(i), 2, 10), false, false) < 0) {
            state.SkipWithError("storing failed");
            return;
        }
    }
    for (auto _ : state) {
        std::vector<std::shared_ptr<MapTrack::GpsTrack>> tracks;
        // The list must hold all 1,000 tracks, and the last one must carry its 2 segments.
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
    // 10 segments of 10,000 points each give the 100,000 points checked below.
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
        // Freeing the loaded track happens while paused, so only the load is timed.
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100000));
}

// Removes 5,000 bookmarks as listed, each compared with its row before it goes (argument
// 1), or by their row ids alone (argument 0), in one transaction on a fresh copy of the
// same database each time.
void removeFiveThousandBookmarks(benchmark::State& state)
{
    const bool asListed = state.range(0) != 0;
    BenchFolder folder;
    const std::string original = folder.file("bookmarks.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> bookmarks;
        for (int b = 0; b < 5000; ++b)
            bookmarks.push_back(std::make_shared<MapTrack::TrackWayPoint>(
                47.0 + b * 1e-5, 9.5, 455.0f, 1375515000 + b, "Bookmark " + std::to_string(b), "", -1, true));
        if (!folder.ok() || !writer.initializeDatabase(original) || !writer.addWaypointsToDB(bookmarks, -1)) {
            state.SkipWithError("storing failed");
            return;
        }
    }
    // An immediately invoked lambda reads the whole file into one string, which each round copies.
    const std::string bytes = [&] {
        std::ifstream in(original, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = folder.file("remove-" + std::to_string(round++) + ".sqlite");
        // The temporary ofstream is closed at the end of the statement, so the copy is complete
        // before initializeDatabase opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        MapTrack::TrackManager manager(nullptr);
        std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> listed;
        std::vector<int64_t> ids;
        if (!manager.initializeDatabase(path) || !manager.getWaypointsFromDB(listed, false, -1)
            || listed.size() != 5000) {
            state.SkipWithError("listing failed");
            return;
        }
        for (const auto& waypoint : listed)
            ids.push_back(waypoint->dbRowId);
        state.ResumeTiming();
        // Only the delete is timed. Argument 1 passes the listed waypoints with
        // listedDatabaseFile, and argument 0 passes the row ids gathered above.
        const bool removed = asListed
            ? manager.deleteWaypointsFromDB(listed, -1, manager.listedDatabaseFile())
            : manager.deleteWaypointsFromDB(ids);
        state.PauseTiming();
        listed.clear();
        // A fresh listing while paused must come back empty, so every one of the 5,000 bookmarks
        // was removed.
        if (!removed || !manager.getWaypointsFromDB(listed, false, -1) || !listed.empty()) {
            state.SkipWithError("not removed");
            return;
        }
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 5000));
}

} // namespace

BENCHMARK(storeLinesGpx)->Unit(benchmark::kMillisecond);
BENCHMARK(listThousandTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(loadHundredThousandPoints)->Unit(benchmark::kMillisecond);
// Arg(0) and Arg(1) register two runs, one by row ids and one as listed.
BENCHMARK(removeFiveThousandBookmarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
