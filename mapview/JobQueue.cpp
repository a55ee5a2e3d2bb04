/*
 * Orders the view's tile jobs by priority. addJob and poll keep m_jobs a heap under laterThan, and
 * m_queued mirrors its job pointers so that a repeated add is refused in constant time.
 * requestSchedule only raises a flag; the next poll then recomputes every priority from one
 * snapshot of the view position through TileScheduler::getPriority and rebuilds the heap before
 * popping. Every public call takes m_lock, and popFront and schedule rely on it being held.
 */
#include "mapview/JobQueue.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using MapCore::CoreMutexLocker;
using MapCore::MercatorProjection;

namespace MapGenerator {

namespace {

// std::push_heap and friends build a max-heap; this order puts the smallest priority on
// top.
bool laterThan(const std::shared_ptr<MapGeneratorJob>& a, const std::shared_ptr<MapGeneratorJob>& b)
{
    return a->priority > b->priority;
}

} // namespace

double TileScheduler::getPriority(const MapCore::Tile& tile, const MapCore::MapPosition& position)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    // The tile's centre in map pixels is its top-left pixel plus half a tile.
    const double centreX = static_cast<double>(tile.getPixelX(true) + tileSize / 2);
    const double centreY = static_cast<double>(tile.getPixelY(true) + tileSize / 2);
    const double longitude = MercatorProjection::pixelXToLongitude(centreX, tile.zoomLevel, tileSize);
    const double latitude = MercatorProjection::pixelYToLatitude(centreY, tile.zoomLevel, tileSize);
    const double dLatitude = position.geoPoint.latitude - latitude;
    const double dLongitude = position.geoPoint.longitude - longitude;
    const double distance = std::sqrt(dLatitude * dLatitude + dLongitude * dLongitude);
    if (position.zoomLevel == tile.zoomLevel)
        return distance;
    // For example, a view at zoom 10 and a tile at 12 give k 2, weight 10 and power 4, so 40·d; a
    // tile at 8 gives 10·d/4 = 2.5·d. A tile one level below the view scores 2.5·d, ahead of a
    // same-level tile at the same distance.
    const int k = std::abs(static_cast<int>(position.zoomLevel) - static_cast<int>(tile.zoomLevel));
    const double weight = 5.0 * k;
    const double power = std::pow(2.0, k);
    return position.zoomLevel < tile.zoomLevel ? weight * distance * power : weight * distance / power;
}

JobQueue::JobQueue(MapView* mapView)
    : m_mapView(mapView)
{
}

void JobQueue::addJob(const std::shared_ptr<MapGeneratorJob>& job)
{
    if (!job)
        return;
    CoreMutexLocker locker(m_lock);
    // Identity, not equality: a different job object for the same tile is queued as well.
    if (!m_queued.insert(job.get()).second)
        return;
    m_jobs.push_back(job);
    std::push_heap(m_jobs.begin(), m_jobs.end(), laterThan);
}

std::shared_ptr<MapGeneratorJob> JobQueue::poll()
{
    CoreMutexLocker locker(m_lock);
    if (m_scheduleNeeded) {
        m_scheduleNeeded = false;
        schedule();
    }
    if (m_jobs.empty())
        return nullptr;
    auto job = popFront();
    // m_queued is kept in step so that the same job object can be added again later.
    m_queued.erase(job.get());
    return job;
}

std::shared_ptr<MapGeneratorJob> JobQueue::popFront()
{
    std::pop_heap(m_jobs.begin(), m_jobs.end(), laterThan);
    auto job = std::move(m_jobs.back());
    m_jobs.pop_back();
    return job;
}

void JobQueue::schedule()
{
    if (m_jobs.empty())
        return;
    // One snapshot serves every job: the position the view shows now.
    const auto position = m_mapView->getMapViewPosition()->getMapPosition();
    for (auto& job : m_jobs)
        job->priority = job->tile ? TileScheduler::getPriority(*job->tile, *position) : 0;
    std::make_heap(m_jobs.begin(), m_jobs.end(), laterThan);
}

void JobQueue::removeLeastPriorityJobs(size_t count)
{
    CoreMutexLocker locker(m_lock);
    // With no more jobs than count nothing changes, and a count of 0 on a non-empty queue empties
    // it. A pending reschedule is not applied, so the order kept is the one last scheduled.
    if (m_jobs.size() <= count)
        return;
    std::vector<std::shared_ptr<MapGeneratorJob>> kept;
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i)
        kept.push_back(popFront());
    std::make_heap(kept.begin(), kept.end(), laterThan);
    m_jobs.swap(kept);
    // m_queued is rebuilt from the kept jobs so that the dropped ones can be added again.
    m_queued.clear();
    for (const auto& job : m_jobs)
        m_queued.insert(job.get());
}

void JobQueue::clear()
{
    CoreMutexLocker locker(m_lock);
    // Swapping with empty containers also frees their storage, which a plain clear would keep.
    std::vector<std::shared_ptr<MapGeneratorJob>>().swap(m_jobs);
    std::unordered_set<const MapGeneratorJob*>().swap(m_queued);
}

void JobQueue::requestSchedule()
{
    CoreMutexLocker locker(m_lock);
    m_scheduleNeeded = true;
}

bool JobQueue::isEmpty()
{
    CoreMutexLocker locker(m_lock);
    return m_jobs.empty();
}

size_t JobQueue::size()
{
    CoreMutexLocker locker(m_lock);
    return m_jobs.size();
}

} // namespace MapGenerator
