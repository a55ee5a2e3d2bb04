#include "graphics/AGGMutex.h"

namespace MapGenerator {

std::atomic<int> AGGMutex::s_mutexCnt{0};

AGGMutex::AGGMutex()
    : m_mutex(QMutex::NonRecursive)
    , m_instanceNumber(s_mutexCnt++)
{
}

AGGMutex::~AGGMutex() = default;

void AGGMutex::lock(const char*, int) { m_mutex.lock(); }

void AGGMutex::unlock(const char*, int) { m_mutex.unlock(); }

} // namespace MapGenerator
