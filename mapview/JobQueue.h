#pragma once

#include "core/MapTypes.h"
#include "graphics/AGGMutex.h"
#include "renderer/MapGeneratorJob.h"

#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

namespace MapGenerator {

class MapView;

// Priorities of tile jobs: smaller is sooner.
class TileScheduler {
public:
    // The distance in degrees between the tile's centre and the view's centre; a tile of
    // another zoom level than the view's is weighted by the level difference k: 5k·d·2^k
    // above the view's level, 5k·d/2^k below it.
    static double getPriority(const MapCore::Tile& tile, const MapCore::MapPosition& position);
};

// The view's tile jobs as a binary min-heap on each job's priority. Priorities are
// computed afresh from the view position when the worker polls after a redraw asked for
// it, not once per job. Every operation takes the queue's lock, which is never held while
// another lock is taken.
class JobQueue {
public:
    explicit JobQueue(MapView* mapView);
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues a job unless that very job object is queued already.
    void addJob(const std::shared_ptr<MapGeneratorJob>& job);
    // The job with the smallest priority value, or null; reschedules first when asked to.
    std::shared_ptr<MapGeneratorJob> poll();
    // Keeps the count jobs with the smallest priority values (as last scheduled).
    void removeLeastPriorityJobs(size_t count);
    void clear();
    // Asks the next poll to compute every priority from the view position.
    void requestSchedule();
    bool isEmpty();
    size_t size();

private:
    // Recomputes every priority and rebuilds the heap; the caller holds the lock.
    void schedule();

    // Takes the front job off the heap; the caller holds the lock.
    std::shared_ptr<MapGeneratorJob> popFront();

    AGGMutex m_lock;
    bool m_scheduleNeeded = false;
    MapView* m_mapView;
    std::vector<std::shared_ptr<MapGeneratorJob>> m_jobs;
    // The job objects in m_jobs, by identity: a redraw adds a job for every visible tile
    // (over ten thousand on a large view at a small scale factor), and searching the heap
    // for each made one redraw quadratic in the tiles.
    std::unordered_set<const MapGeneratorJob*> m_queued;
};

} // namespace MapGenerator
