#pragma once

// A call made on a thread of its own, and a wait until that thread sleeps. A test holds a
// lock, starts a call that runs into it and, once the call's thread sleeps, knows that the
// call waits for the lock: whatever the test does next happens before the call goes on,
// which forces an interleaving that would otherwise be left to the scheduler.

#include "tests/support/TestSupport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace TestSupport {

class CallOnThread {
public:
    explicit CallOnThread(std::function<void()> call)
        : m_thread([this, call = std::move(call)] {
            m_threadId = static_cast<long>(::syscall(SYS_gettid));
            call();
            m_finished = true;
        })
    {
    }
    ~CallOnThread() { join(); }
    CallOnThread(const CallOnThread&) = delete;
    CallOnThread& operator=(const CallOnThread&) = delete;

    // True once the thread sleeps in the kernel, as it does while it waits for a lock held
    // elsewhere; false when the call ended first or after WORK_TIMEOUT_MS.
    bool waitUntilAsleep()
    {
        const auto end = workDeadline();
        while (std::chrono::steady_clock::now() < end && !m_finished) {
            const long id = m_threadId;
            if (id != 0 && sleeping(id))
                return !m_finished;
            std::this_thread::yield();
        }
        return false;
    }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool finished() const { return m_finished; }

private:
    // The state letter of /proc/self/task/<id>/stat follows the parenthesised name.
    static bool sleeping(long id)
    {
        std::ifstream file("/proc/self/task/" + std::to_string(id) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t name = stat.rfind(')');
        return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
    }

    std::atomic<long> m_threadId { 0 };
    std::atomic<bool> m_finished { false };
    // Last, so that the fields above exist before the thread starts.
    std::thread m_thread;
};

} // namespace TestSupport
