#include "mapview/PausableThread.h"

#include <chrono>

namespace MapGenerator {

PausableThread::PausableThread(QObject* parent)
    : QThread(parent)
{
}

PausableThread::~PausableThread()
{
    interruptAndWait();
}

void PausableThread::pause()
{
    if (m_pauseRequested.exchange(true))
        return;
    wake();
}

void PausableThread::proceed()
{
    {
        // Under the wait mutex, so that a loop marking itself paused for the request that
        // is being withdrawn cannot leave a stale paused flag behind.
        std::lock_guard<std::mutex> locker(m_waitMutex);
        if (!m_pauseRequested)
            return;
        m_paused = false;
        m_pauseRequested = false;
    }
    afterPause();
    wake();
}

void PausableThread::awaitPausing()
{
    std::unique_lock<std::mutex> locker(m_waitMutex);
    // The timed wait also notices a thread that ended without being interrupted.
    while (!m_interrupted && !m_paused && isRunning())
        m_pausedCondition.wait_for(locker, std::chrono::milliseconds(100));
}

void PausableThread::interrupt()
{
    m_interrupted = true;
    wake();
}

void PausableThread::interruptAndWait()
{
    interrupt();
    wait();
    // The loop's last step holds the wait mutex; taking it here orders everything the
    // loop did before whatever the caller destroys next (Qt's join is invisible to the
    // thread checker).
    std::lock_guard<std::mutex> synchronise(m_waitMutex);
}

void PausableThread::wake()
{
    {
        std::lock_guard<std::mutex> locker(m_waitMutex);
        m_wakePending = true;
    }
    m_waitCondition.notify_one();
}

bool PausableThread::isAsleep()
{
    std::lock_guard<std::mutex> locker(m_waitMutex);
    return m_asleep && !m_wakePending;
}

void PausableThread::lock(const char* file, int line)
{
    m_threadLock.lock(file, line);
}

void PausableThread::unlock(const char* file, int line)
{
    m_threadLock.unlock(file, line);
}

void PausableThread::sleepUntilWoken()
{
    std::unique_lock<std::mutex> locker(m_waitMutex);
    if (m_pauseRequested) {
        m_paused = true;
        m_pausedCondition.notify_all();
    }
    m_asleep = true;
    m_waitCondition.wait(locker, [this] { return m_wakePending || m_interrupted; });
    m_asleep = false;
    m_wakePending = false;
}

void PausableThread::run()
{
    setPriority(getThreadPriority());
    while (!m_interrupted) {
        if (!m_pauseRequested && hasWork()) {
            if (m_interrupted)
                break;
            doWork();
            continue;
        }
        sleepUntilWoken();
    }
    afterRun();
    std::lock_guard<std::mutex> locker(m_waitMutex);
    m_pausedCondition.notify_all();
}

} // namespace MapGenerator
