/*
 * Provides the system implementation of MotionClock, built on std::chrono::steady_clock and shared
 * as one instance.
 */
#include "mapview/MotionClock.h"

#include <chrono>
#include <thread>

namespace MapGenerator {

namespace {

class SystemMotionClock : public MotionClock {
public:
    long long now() override
    {
        const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    }
    void sleep(int milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

std::shared_ptr<MotionClock> MotionClock::system()
{
    // A function-local static is initialised once, thread-safely since C++11, so every caller gets
    // the same clock.
    static const std::shared_ptr<MotionClock> clock = std::make_shared<SystemMotionClock>();
    return clock;
}

} // namespace MapGenerator
