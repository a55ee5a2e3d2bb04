#pragma once

#include "mapview/FrameBuffer.h"
#include "mapview/MotionClock.h"
#include "mapview/PausableThread.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace MapGenerator {

class MapView;

// The zoom animation thread of a map view: after a zoom step it scales the frame buffer's
// display transform about a pivot over 250 ms, in frames of about 15 ms, so that the old
// picture grows or shrinks smoothly; its last frame redraws the view at the new zoom
// level. While it runs, the view's redraw and the frame buffer's tile drawing do nothing.
class ZoomAnimator : public PausableThread {
    Q_OBJECT

public:
    static const char* const THREAD_NAME;
    static const int ANIMATION_DURATION_MS;
    static const int FRAME_PAUSE_MS;

    explicit ZoomAnimator(MapView* mapView, QObject* parent = nullptr);
    ~ZoomAnimator() override;

    // Animates the picture from startScale to endScale (relative to what it shows now at
    // startScale) about the view pixel (pivotX, pivotY). Called while an animation runs,
    // it starts afresh from its own start scale and time.
    void startAnimation(float startScale, float endScale, float pivotX, float pivotY);
    bool isAnimationRunning() const { return m_running; }
    // The picture has moved under a running animation: its pivot moves along, so that the
    // frames to come scale the picture about the same place of it.
    void followPicture(const FrameBuffer::PictureMove& move);

    // The clock of the frames; may be changed at any time.
    void setClock(std::shared_ptr<MotionClock> clock) { std::atomic_store(&m_clock, std::move(clock)); }

protected:
    // One frame.
    void doWork() override;
    std::string getThreadName() override { return THREAD_NAME; }
    QThread::Priority getThreadPriority() override { return QThread::HighPriority; }
    bool hasWork() override { return m_running; }

private:
    std::shared_ptr<MotionClock> clock() const { return std::atomic_load(&m_clock); }

    MapView* m_mapView;
    std::shared_ptr<MotionClock> m_clock;
    std::atomic<bool> m_running { false };

    // Guards the animation's parameters, which the caller of startAnimation writes while a
    // frame may be reading them, and the end of an animation against a restart: the
    // running flag is cleared only for the animation whose last frame this is, which the
    // count of started animations tells.
    std::mutex m_parameterMutex;
    unsigned m_animation = 0;
    float m_pivotX = 0;
    float m_pivotY = 0;
    // The product of the factors given to the display transform so far. Kept in double,
    // as the transform multiplies them, so that the last factor lands the picture on the
    // end scale up to one rounding, however many frames there were.
    double m_currentScale = 0;
    long long m_startTime = 0;
    float m_scaleChange = 0;
    float m_startScale = 0;
};

} // namespace MapGenerator
