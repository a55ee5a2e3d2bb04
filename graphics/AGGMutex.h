#pragma once

#include "core/CoreMutex.h"

#include <QMutex>

#include <atomic>

namespace MapGenerator {

// The engine's lock: a non-recursive QMutex. A thread that locks it twice blocks for ever.
class AGGMutex : public MapCore::CoreMutex {
public:
    AGGMutex();
    ~AGGMutex() override;
    AGGMutex(const AGGMutex&) = delete;
    AGGMutex& operator=(const AGGMutex&) = delete;

    // The file and line are ignored.
    void lock(const char* file, int line) override;
    void unlock(const char* file, int line) override;

private:
    QMutex m_mutex;
    int m_instanceNumber;

    // Mutexes are created on several threads; the counter is atomic so that numbering
    // them is not a data race.
    static std::atomic<int> s_mutexCnt;
};

} // namespace MapGenerator
