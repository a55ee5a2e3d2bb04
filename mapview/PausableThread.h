#pragma once

#include "graphics/AGGMutex.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace MapGenerator {

// The base of the map view's background threads: a loop that runs one unit of work at a
// time while the subclass reports work, sleeps when there is none, pauses and goes on when
// asked, and ends for good when interrupted.
//
// Work is handed over by publishing it (a queue, a request flag) and then calling wake().
// A wake is recorded under the wait mutex before the condition is signalled, so a wake
// that arrives between the loop's work test and its wait is kept, not lost.
//
// Every subclass calls interruptAndWait() at the start of its own destructor: the loop
// calls the subclass's operations, which must not run once its members are gone.
class PausableThread : public QThread {
    Q_OBJECT

public:
    explicit PausableThread(QObject* parent = nullptr);
    // Stops the loop and waits for it (the subclass has done so already).
    ~PausableThread() override;
    PausableThread(const PausableThread&) = delete;
    PausableThread& operator=(const PausableThread&) = delete;

    // Asks the loop to pause after the unit of work that is running. A second request
    // while one is pending does nothing.
    void pause();
    // Ends a pause: calls afterPause() on the calling thread and wakes the loop. Does
    // nothing while no pause is requested.
    void proceed();
    // Returns once the thread has honoured a pause request, has been interrupted or is not
    // running.
    void awaitPausing();
    // Asks the loop to end: after the running unit of work, or at once if it sleeps.
    void interrupt();
    // Interrupts the loop and waits until the thread has finished.
    void interruptAndWait();
    // Lets the loop test for work again: one wake of its wait condition, given without the
    // thread lock.
    void wake();

    // The thread lock: a subclass holds it around one unit of work, so that the owner can
    // keep the thread away from shared state for a moment. File and line are ignored.
    void lock(const char* file, int line);
    void unlock(const char* file, int line);

    bool isPaused() const { return m_paused; }
    bool isPauseRequested() const { return m_pauseRequested; }
    bool isInterrupted() const { return m_interrupted; }
    // Whether the loop waits for a wake and none is pending: it has found no work (or is
    // paused) and will test again only when woken.
    bool isAsleep();

protected:
    void run() override;

    virtual void afterPause() { }
    virtual void afterRun() { }
    virtual void doWork() = 0;
    virtual std::string getThreadName() = 0;
    virtual QThread::Priority getThreadPriority() = 0;
    virtual bool hasWork() = 0;

private:
    // Sleeps until wake(); returns at once when a wake arrived since the last sleep.
    void sleepUntilWoken();

    std::atomic<bool> m_pauseRequested { false };
    std::atomic<bool> m_paused { false };
    std::atomic<bool> m_interrupted { false };

    AGGMutex m_threadLock;

    // Guards the pending wake and the moment the loop decides to sleep. Never held while
    // anything else is locked or called, so waking never waits for a unit of work.
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    // Signalled when the loop marks itself paused or leaves, for awaitPausing.
    std::condition_variable m_pausedCondition;
    bool m_wakePending = false;
    bool m_asleep = false;
};

} // namespace MapGenerator
