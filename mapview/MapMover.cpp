/*
 * Pans the view from a pausable worker thread. The arrow-key methods set per-axis speeds through
 * press, hasWork keeps the thread stepping while either speed exceeds SPEED_AT_REST, and each
 * doWork moves the centre by speed times the milliseconds since the previous step, then sleeps.
 */
#include "mapview/MapMover.h"

#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"

#include <cmath>

namespace MapGenerator {

const char* const MapMover::THREAD_NAME = "MapMover";
const float MapMover::MOVE_SPEED = 0.2f;
const int MapMover::STEP_PAUSE_MS = 15;

namespace {
// Below this many pixels per millisecond an axis counts as standing still.
const float SPEED_AT_REST = 0.001f;
} // namespace

MapMover::MapMover(MapView* mapView, QObject* parent)
    : PausableThread(parent)
    , m_mapView(mapView)
    , m_clock(MotionClock::system())
{
}

MapMover::~MapMover()
{
    interruptAndWait();
}

void MapMover::press(std::atomic<float>& speed, float direction)
{
    const float current = speed;
    if (current * direction < 0.0f) {
        speed = 0.0f;
    } else if (current == 0.0f) {
        // The starting speed is 8 × 0.2 = 1.6 view pixels per millisecond. The timestamp is reset
        // before wake so that the first step does not count the idle time.
        speed = direction * m_speedFactor * MOVE_SPEED;
        m_timeStamp = clock()->now();
        wake();
    }
}

void MapMover::moveLeft()
{
    press(m_moveX, 1.0f);
}

void MapMover::moveRight()
{
    press(m_moveX, -1.0f);
}

void MapMover::moveUp()
{
    press(m_moveY, 1.0f);
}

void MapMover::moveDown()
{
    press(m_moveY, -1.0f);
}

void MapMover::stopMoving()
{
    m_moveX = 0.0f;
    m_moveY = 0.0f;
}

bool MapMover::hasWork()
{
    return std::fabs(m_moveX) > SPEED_AT_REST || std::fabs(m_moveY) > SPEED_AT_REST;
}

void MapMover::doWork()
{
    const long long now = clock()->now();
    // exchange reads the previous step time and stores now in one atomic operation. For example,
    // 16 ms at 1.6 px/ms moves the centre 25.6 pixels.
    const float elapsed = static_cast<float>(now - m_timeStamp.exchange(now));
    if (auto position = m_mapView->getMapViewPosition())
        position->moveCenter(m_moveX * elapsed, m_moveY * elapsed);
    clock()->sleep(STEP_PAUSE_MS);
}

} // namespace MapGenerator
