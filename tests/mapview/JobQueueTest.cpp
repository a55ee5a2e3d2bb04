// The job queue: priorities by distance from the view centre across zoom levels, the trim
// to the best jobs, and identity of queued jobs.

#include "mapview/JobQueue.h"
#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/TestMapView.h"
#include "tests/mapview/TileJobs.h"

#include <gtest/gtest.h>

#include <set>

using namespace MapGenerator;
using MapCore::GeoPoint;
using MapCore::MapPosition;
using MapCore::MercatorProjection;
using MapCore::Tile;

namespace {

// The centre of a tile in degrees.
GeoPoint tileCentre(const Tile& tile)
{
    return GeoPoint(MercatorProjection::pixelYToLatitude((tile.tileY + 0.5) * 256, tile.zoomLevel, 256),
        MercatorProjection::pixelXToLongitude((tile.tileX + 0.5) * 256, tile.zoomLevel, 256));
}

TEST(TileScheduler, WeighsOtherZoomLevelsByTheirDistance)
{
    MapCore::MapSettings::setScaleFactor(1.0f);
    const GeoPoint centre(47.14, 9.52);
    struct Case {
        const char* name;
        Tile tile;
        double factor; // of the plain distance d
    };
    const Case cases[] = {
        { "same level: d", Tile(2140, 1434, 12), 1.0 },
        { "one level deeper: 5·d·2", Tile(4281, 2866, 13), 10.0 },
        { "one level higher: 5·d/2", Tile(1069, 716, 11), 2.5 },
        { "two levels deeper: 10·d·4", Tile(8561, 5735, 14), 40.0 },
        { "three levels higher: 15·d/8", Tile(267, 178, 9), 15.0 / 8.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double d = TileScheduler::getPriority(c.tile, MapPosition(centre, c.tile.zoomLevel));
        EXPECT_GT(d, 0);
        EXPECT_NEAR(TileScheduler::getPriority(c.tile, MapPosition(centre, 12)), c.factor * d, 1e-12);
        // A tile whose centre is the view centre comes first at any level.
        EXPECT_EQ(TileScheduler::getPriority(c.tile, MapPosition(tileCentre(c.tile), 12)), 0);
    }
}

class JobQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapCore::MapSettings::setScaleFactor(1.0f);
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    }

    // A job whose priority is already set, as if the queue had scheduled it.
    static std::shared_ptr<MapGeneratorJob> jobWithPriority(long long x, double priority)
    {
        auto job = TileJobs::job(x, 0, 12);
        job->priority = priority;
        return job;
    }

    TestMapView view;
    JobQueue queue { &view };
};

TEST_F(JobQueueTest, AnEmptyQueuePollsNothing)
{
    EXPECT_EQ(queue.poll(), nullptr);
    EXPECT_TRUE(queue.isEmpty());
    queue.requestSchedule();
    EXPECT_EQ(queue.poll(), nullptr);
}

TEST_F(JobQueueTest, TheSameJobObjectIsQueuedOnce)
{
    const auto job = TileJobs::job(1, 2, 12);
    queue.addJob(job);
    queue.addJob(job);
    EXPECT_EQ(queue.size(), 1u);
    queue.addJob(TileJobs::job(1, 2, 12));
    EXPECT_EQ(queue.size(), 2u) << "another job object for the same tile";
}

// A job object counts as queued exactly while it is in the queue: once polled, trimmed
// away or cleared it may come again, and one kept by the trim is still not queued twice.
TEST_F(JobQueueTest, AJobObjectIsQueuedAgainOnlyAfterItLeft)
{
    const auto polled = jobWithPriority(1, 0.0);
    queue.addJob(polled);
    ASSERT_EQ(queue.poll(), polled);
    queue.addJob(polled);
    EXPECT_EQ(queue.size(), 1u) << "after poll";

    queue.clear();
    queue.addJob(polled);
    EXPECT_EQ(queue.size(), 1u) << "after clear";

    const auto kept = jobWithPriority(2, 1.0);
    const auto trimmed = jobWithPriority(3, 5.0);
    queue.addJob(kept);
    queue.addJob(trimmed);
    queue.removeLeastPriorityJobs(2);
    ASSERT_EQ(queue.size(), 2u);
    queue.addJob(kept);
    EXPECT_EQ(queue.size(), 2u) << "a kept job is still queued";
    queue.addJob(trimmed);
    EXPECT_EQ(queue.size(), 3u) << "a trimmed job may come again";
    std::vector<std::shared_ptr<MapGeneratorJob>> order;
    while (auto job = queue.poll())
        order.push_back(job);
    EXPECT_EQ(order, (std::vector<std::shared_ptr<MapGeneratorJob>> { polled, kept, trimmed }));
}

TEST_F(JobQueueTest, TrimsToTheBestJobsWithoutRescheduling)
{
    struct Case {
        const char* name;
        int jobs;
        size_t kept;
    };
    for (const Case& c :
        { Case { "25 jobs", 25, 20 }, Case { "exactly 20", 20, 20 }, Case { "fewer", 7, 7 } }) {
        SCOPED_TRACE(c.name);
        queue.clear();
        // Added in a scrambled order of priorities.
        for (int i = 0; i < c.jobs; ++i)
            queue.addJob(jobWithPriority(i, double((i * 3) % c.jobs)));
        queue.removeLeastPriorityJobs(20);
        EXPECT_EQ(queue.size(), c.kept);
        for (size_t expected = 0; expected < c.kept; ++expected) {
            const auto job = queue.poll();
            ASSERT_TRUE(job);
            EXPECT_EQ(job->priority, double(expected));
        }
        EXPECT_EQ(queue.poll(), nullptr);
    }
}

// After a redraw asks for it, the next poll orders the jobs by their distance from the
// view centre as the position is then.
TEST_F(JobQueueTest, ReschedulesFromTheViewPositionWhenAsked)
{
    const Tile middle(2140, 1434, 12);
    view.getMapViewPosition()->setCenterInternal(tileCentre(middle));
    view.getMapViewPosition()->setZoomLevelInternal(12);
    const long long offsets[] = { 3, -2, 0, 1, -4 };
    for (long long dx : offsets)
        queue.addJob(TileJobs::job(middle.tileX + dx, middle.tileY, 12));
    // A quarter of a level-12 tile from the centre, but one level deeper: weighted tenfold,
    // it comes after the tile three columns away and before the one four away.
    queue.addJob(TileJobs::job(middle.tileX * 2, middle.tileY * 2, 13));
    queue.requestSchedule();
    std::vector<long long> order;
    while (auto job = queue.poll())
        order.push_back(job->tile->zoomLevel == 12 ? job->tile->tileX - middle.tileX : 100);
    EXPECT_EQ(order, (std::vector<long long> { 0, 1, -2, 3, 100, -4 }));
}

} // namespace
