#pragma once

#include <memory>

namespace MapGenerator {

// Time as the zoom animation and the keyboard panning see it: milliseconds that only go
// forward, and the pause between two frames. The threads use the system's clock; tests
// put in a clock of their own, so that a 250 ms animation or a long pause runs without
// waiting for it.
class MotionClock {
public:
    virtual ~MotionClock() = default;
    // Milliseconds from an arbitrary start; never decreasing.
    virtual long long now() = 0;
    // Suspends the calling thread for about that many milliseconds.
    virtual void sleep(int milliseconds) = 0;

    // The steady clock of the system, shared by every thread that moves the picture. A
    // change of the wall-clock time therefore never stretches or reverses an animation.
    static std::shared_ptr<MotionClock> system();
};

} // namespace MapGenerator
