#pragma once

#include "mapview/MotionClock.h"
#include "mapview/PausableThread.h"

#include <atomic>
#include <memory>

namespace MapGenerator {

class MapView;

// The keyboard panning thread of a map view: while an arrow key has set an axis moving,
// it moves the map content every 15 ms by the axis speed times the time since the last
// step. Speeds are view pixels per millisecond; a positive horizontal speed moves the
// content right (the view west), a positive vertical one moves it down (the view north).
// The two axes are independent, so two keys give a diagonal motion.
class MapMover : public PausableThread {
    Q_OBJECT

public:
    static const char* const THREAD_NAME;
    // Pixels per millisecond, times the speed factor.
    static const float MOVE_SPEED;
    static const int STEP_PAUSE_MS;

    explicit MapMover(MapView* mapView, QObject* parent = nullptr);
    ~MapMover() override;

    // A press along an axis that does not move starts it; a press against its motion
    // stops it; a press along its motion changes nothing.
    void moveLeft();
    void moveRight();
    void moveUp();
    void moveDown();
    // Both speeds to 0: all panning stops (an arrow key released, a map switch).
    void stopMoving();

    float getHorizontalSpeed() const { return m_moveX; }
    float getVerticalSpeed() const { return m_moveY; }

    // The clock of the steps; may be changed at any time.
    void setClock(std::shared_ptr<MotionClock> clock) { std::atomic_store(&m_clock, std::move(clock)); }

protected:
    // One step.
    void doWork() override;
    std::string getThreadName() override { return THREAD_NAME; }
    QThread::Priority getThreadPriority() override { return QThread::NormalPriority; }
    bool hasWork() override;
    // The time spent paused must not turn into a jump.
    void afterPause() override { m_timeStamp = clock()->now(); }

private:
    // direction is +1 for the speed a key starts, so the opposite sign is a key against it.
    void press(std::atomic<float>& speed, float direction);

    std::shared_ptr<MotionClock> clock() const { return std::atomic_load(&m_clock); }

    MapView* m_mapView;
    std::shared_ptr<MotionClock> m_clock;
    float m_speedFactor = 8.0f;
    std::atomic<float> m_moveX { 0 };
    std::atomic<float> m_moveY { 0 };
    // The time of the last step, in the clock's milliseconds.
    std::atomic<long long> m_timeStamp { 0 };
};

} // namespace MapGenerator
