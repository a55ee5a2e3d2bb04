// Snapshots of the view position read while another thread writes, also run under
// ThreadSanitizer: every snapshot is one of the centres written, never a mix of two.

#include "mapview/MapViewPosition.h"
#include "tests/mapview/TestMapView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace MapGenerator;
using MapCore::GeoPoint;

TEST(MapViewPositionThreads, SnapshotsNeverMixTwoCentres)
{
    TestMapView view(640, 480);
    view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    view.resize(640, 480);
    auto position = view.getMapViewPosition();
    const GeoPoint a(47.1, 9.5);
    const GeoPoint b(-33.9, -70.6);
    position->setCenterInternal(a);

    std::atomic<bool> done { false };
    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i)
            position->setCenterInternal(i % 2 ? a : b);
        done = true;
    });
    int mixed = 0;
    int reads = 0;
    while (!done || reads < 100) {
        const auto snapshot = position->getMapPosition();
        if (!(snapshot->geoPoint == a) && !(snapshot->geoPoint == b))
            ++mixed;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " snapshots";
}
