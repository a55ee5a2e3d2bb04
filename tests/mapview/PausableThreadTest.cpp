// The pausable thread's protocol, also run under ThreadSanitizer.

#include "mapview/PausableThread.h"
#include "tests/support/CallOnThread.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using MapGenerator::PausableThread;

namespace {

// Works off a counter of pending units; counts what it did and which hooks ran.
class CountingThread : public PausableThread {
public:
    ~CountingThread() override { interruptAndWait(); }

    // Publishes n units of work, then wakes the loop.
    void give(int n)
    {
        pending += n;
        wake();
    }

    std::atomic<int> pending { 0 };
    std::atomic<int> done { 0 };
    std::atomic<int> afterPauseCalls { 0 };
    std::atomic<bool> afterRunCalled { false };
    // Outlives the thread object, for the destruction test.
    std::atomic<bool>* afterRunMirror = nullptr;

protected:
    void afterPause() override { ++afterPauseCalls; }
    void afterRun() override
    {
        afterRunCalled = true;
        if (afterRunMirror)
            *afterRunMirror = true;
    }
    void doWork() override
    {
        --pending;
        ++done;
    }
    std::string getThreadName() override { return "CountingThread"; }
    QThread::Priority getThreadPriority() override { return QThread::LowPriority; }
    bool hasWork() override { return pending > 0; }
};

// Polls until the condition holds, spinning at first; false after TestSupport::WORK_TIMEOUT_MS.
template <typename Condition> bool eventually(Condition condition)
{
    const auto end = TestSupport::workDeadline();
    for (int polls = 0; !condition(); ++polls) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (polls < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(PausableThread, WorksWhatIsGivenAndSleepsOtherwise)
{
    CountingThread thread;
    thread.start();
    thread.give(5);
    ASSERT_TRUE(eventually([&] { return thread.done == 5; }));
    EXPECT_EQ(thread.pending, 0);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_STREQ(thread.metaObject()->className(), "MapGenerator::PausableThread")
        << "the subclass has no Q_OBJECT";
}

// Two pauses and one proceed leave the thread running; a proceed without a pause does
// nothing and calls no hook.
TEST(PausableThread, PauseTwiceProceedOnce)
{
    CountingThread thread;
    thread.start();
    thread.proceed();
    EXPECT_EQ(thread.afterPauseCalls, 0);

    thread.pause();
    thread.pause();
    thread.awaitPausing();
    EXPECT_TRUE(thread.isPaused());
    thread.proceed();
    EXPECT_EQ(thread.afterPauseCalls, 1);
    EXPECT_FALSE(thread.isPaused());
    thread.give(3);
    EXPECT_TRUE(eventually([&] { return thread.done == 3; }));
}

// A paused thread that is woken, with work waiting, stays paused and works nothing until
// it proceeds.
TEST(PausableThread, WokenWhilePausedStaysPaused)
{
    CountingThread thread;
    thread.start();
    thread.pause();
    thread.awaitPausing();
    thread.give(4);
    for (int i = 0; i < 20; ++i) {
        thread.wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(thread.done, 0);
    EXPECT_TRUE(thread.isPaused());
    thread.proceed();
    EXPECT_TRUE(eventually([&] { return thread.done == 4; }));
}

TEST(PausableThread, AwaitPausingReturnsAtOnceWhenInterruptedOrNotRunning)
{
    CountingThread notStarted;
    notStarted.pause();
    notStarted.awaitPausing(); // would wait for ever if it waited for a loop that never runs

    // Interrupted while its loop is held in a unit of work: the loop neither pauses nor ends
    // until the work is let go, and the wait returns without it.
    struct HeldThread : CountingThread {
        ~HeldThread() override
        {
            released = true;
            interruptAndWait();
        }
        void doWork() override
        {
            working = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            CountingThread::doWork();
        }
        std::atomic<bool> working { false };
        std::atomic<bool> released { false };
    } thread;
    thread.start();
    thread.give(1);
    ASSERT_TRUE(eventually([&] { return thread.working.load(); }));
    thread.interrupt();
    thread.pause();
    TestSupport::CallOnThread waiting([&] { thread.awaitPausing(); });
    const bool returned = eventually([&] { return waiting.finished(); });
    const bool stillWorking = thread.isRunning() && thread.done == 0;
    thread.released = true;
    waiting.join();
    EXPECT_TRUE(returned) << "waited for a loop that was told to end";
    EXPECT_TRUE(stillWorking);
}

// Each round gives one unit of work and waits for it: a wake lost between the loop's work
// test and its wait would stall a round (caught by the time limit). The work is given at
// varying moments after the last unit finished, so that some wakes land just while the
// loop goes from its test to its wait.
TEST(PausableThread, NoWakeIsLostOverManyRounds)
{
    CountingThread thread;
    thread.start();
    const int rounds = 10000;
    std::atomic<unsigned> sink { 0 };
    for (int round = 1; round <= rounds; ++round) {
        for (int spin = (round * 37) % 200; spin > 0; --spin)
            sink.fetch_add(1, std::memory_order_relaxed);
        thread.give(1);
        ASSERT_TRUE(eventually([&] { return thread.done == round; })) << "stalled in round " << round;
    }
}

// Destroying a sleeping thread returns once the loop has ended, with afterRun called.
TEST(PausableThread, DestroyingASleepingThreadRunsAfterRun)
{
    std::atomic<bool> afterRun { false };
    auto thread = std::make_unique<CountingThread>();
    thread->afterRunMirror = &afterRun;
    thread->start();
    thread->give(1);
    ASSERT_TRUE(eventually([&] { return thread->done == 1; }));
    EXPECT_FALSE(afterRun);
    thread.reset();
    EXPECT_TRUE(afterRun);
}

// The thread lock keeps a unit of work away while the owner holds it.
TEST(PausableThread, ThreadLockExcludesTheOwner)
{
    struct LockingThread : CountingThread {
        ~LockingThread() override { interruptAndWait(); }
        void doWork() override
        {
            lock(__FILE__, __LINE__);
            ++shared;
            unlock(__FILE__, __LINE__);
            CountingThread::doWork();
        }
        int shared = 0;
    } thread;
    thread.start();
    thread.give(200);
    for (int i = 0; i < 200; ++i) {
        thread.lock(__FILE__, __LINE__);
        ++thread.shared;
        thread.unlock(__FILE__, __LINE__);
    }
    ASSERT_TRUE(eventually([&] { return thread.done == 200; }));
    thread.lock(__FILE__, __LINE__);
    EXPECT_EQ(thread.shared, 400);
    thread.unlock(__FILE__, __LINE__);
}

} // namespace
