#pragma once

// A clock for the zoom animation and the panning thread that moves only when told: each
// pause between two frames advances it by a fixed frame time (a slow machine takes long
// frames, a fast one short ones), and a test can add a pause of its own.

#include "mapview/MotionClock.h"

#include <atomic>

class ManualClock : public MapGenerator::MotionClock {
public:
    explicit ManualClock(long long frameMilliseconds)
        : m_frame(frameMilliseconds)
    {
    }

    long long now() override { return m_now; }
    void sleep(int) override
    {
        m_now += m_frame;
        ++sleeps;
    }
    void advance(long long milliseconds) { m_now += milliseconds; }

    std::atomic<int> sleeps { 0 };

private:
    std::atomic<long long> m_now { 1000000 };
    const long long m_frame;
};
