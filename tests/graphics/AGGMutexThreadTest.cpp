#include "graphics/AGGMutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Run under ThreadSanitizer: a counter guarded by the mutex is never raced.
TEST(AGGMutexThreads, SerialisesConcurrentWriters)
{
    MapGenerator::AGGMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                MapCore::CoreMutexLocker guard(mutex);
                ++counter;
            }
        });
    }
    // Mutexes are created on other threads while the workers run.
    std::thread creator([] {
        for (int i = 0; i < 100; ++i)
            MapGenerator::AGGMutex local;
    });
    for (auto& thread : threads)
        thread.join();
    creator.join();
    EXPECT_EQ(counter, 4 * 2000);
}

} // namespace
