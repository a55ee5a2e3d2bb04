#pragma once

namespace MapCore {

// The engine's lock. Not recursive. The file and line name the caller's source position
// and may be ignored; the engine passes nullptr and 0.
class CoreMutex {
public:
    virtual void lock(const char* file, int line) = 0;
    virtual void unlock(const char* file, int line) = 0;
    virtual ~CoreMutex() = default;
};

// Holds a CoreMutex for the lifetime of the guard.
class CoreMutexLocker {
public:
    explicit CoreMutexLocker(CoreMutex& mutex) : m_mutex(mutex) { m_mutex.lock(nullptr, 0); }
    ~CoreMutexLocker() { m_mutex.unlock(nullptr, 0); }
    CoreMutexLocker(const CoreMutexLocker&) = delete;
    CoreMutexLocker& operator=(const CoreMutexLocker&) = delete;

private:
    CoreMutex& m_mutex;
};

} // namespace MapCore
