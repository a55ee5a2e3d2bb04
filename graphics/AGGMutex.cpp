#include "graphics/AGGMutex.h"

#if defined(__SANITIZE_THREAD__)
// Qt's own library is not built for ThreadSanitizer, so it cannot see that QMutex orders
// the critical sections; the annotations tell it.
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define TESSALINE_TSAN_ACQUIRE(address) __tsan_acquire(address)
#define TESSALINE_TSAN_RELEASE(address) __tsan_release(address)
#else
#define TESSALINE_TSAN_ACQUIRE(address) ((void)(address))
#define TESSALINE_TSAN_RELEASE(address) ((void)(address))
#endif

namespace MapGenerator {

std::atomic<int> AGGMutex::s_mutexCnt{0};

AGGMutex::AGGMutex()
    : m_mutex(QMutex::NonRecursive)
    , m_instanceNumber(s_mutexCnt++)
{
}

AGGMutex::~AGGMutex() = default;

void AGGMutex::lock(const char*, int)
{
    m_mutex.lock();
    TESSALINE_TSAN_ACQUIRE(&m_mutex);
}

void AGGMutex::unlock(const char*, int)
{
    TESSALINE_TSAN_RELEASE(&m_mutex);
    m_mutex.unlock();
}

} // namespace MapGenerator
