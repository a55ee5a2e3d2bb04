#include "mapview/ZoomAnimator.h"

#include "mapview/FrameBuffer.h"
#include "mapview/MapView.h"

#include <algorithm>

namespace MapGenerator {

const char* const ZoomAnimator::THREAD_NAME = "ZoomAnimator";
const int ZoomAnimator::ANIMATION_DURATION_MS = 250;
const int ZoomAnimator::FRAME_PAUSE_MS = 15;

ZoomAnimator::ZoomAnimator(MapView* mapView, QObject* parent)
    : PausableThread(parent)
    , m_mapView(mapView)
    , m_clock(MotionClock::system())
{
}

ZoomAnimator::~ZoomAnimator()
{
    interruptAndWait();
}

void ZoomAnimator::startAnimation(float startScale, float endScale, float pivotX, float pivotY)
{
    {
        std::lock_guard<std::mutex> locker(m_parameterMutex);
        m_startScale = startScale;
        m_pivotX = pivotX;
        m_pivotY = pivotY;
        m_scaleChange = endScale - startScale;
        m_currentScale = startScale;
        m_running = true;
        ++m_animation;
        m_startTime = clock()->now();
    }
    wake();
}

void ZoomAnimator::followPicture(const FrameBuffer::PictureMove& move)
{
    std::lock_guard<std::mutex> locker(m_parameterMutex);
    if (!m_running)
        return;
    // As the move does it: shift, then scale about its pivot.
    m_pivotX = (m_pivotX + move.dx - move.pivotX) * move.factor + move.pivotX;
    m_pivotY = (m_pivotY + move.dy - move.pivotY) * move.factor + move.pivotY;
}

void ZoomAnimator::doWork()
{
    bool finished = false;
    unsigned animation = 0;
    // Read under the frame buffer's lock, with the pivot as the position's last move of the
    // picture left it.
    const auto frame = [&] {
        std::lock_guard<std::mutex> locker(m_parameterMutex);
        const long long elapsed = clock()->now() - m_startTime;
        const float t
            = std::min(1.0f, static_cast<float>(elapsed) / static_cast<float>(ANIMATION_DURATION_MS));
        const double target = static_cast<double>(m_startScale) + static_cast<double>(t * m_scaleChange);
        const float factor = static_cast<float>(target / m_currentScale);
        m_currentScale *= static_cast<double>(factor);
        finished = elapsed >= ANIMATION_DURATION_MS;
        animation = m_animation;
        return FrameBuffer::PictureMove::scaling(factor, m_pivotX, m_pivotY);
    };
    if (auto frameBuffer = m_mapView->getFrameBuffer())
        frameBuffer->scaleFrame(frame);
    else
        frame();
    if (finished) {
        // Only now that the picture has its last scale may tiles be drawn into it: a tile
        // drawn before would be scaled by this frame. An animation started meanwhile runs on.
        {
            std::lock_guard<std::mutex> locker(m_parameterMutex);
            if (animation == m_animation)
                m_running = false;
        }
        m_mapView->redraw();
    } else {
        m_mapView->requestPaint();
        clock()->sleep(FRAME_PAUSE_MS);
    }
}

} // namespace MapGenerator
