/*
 * Keeps the disk cache's job-to-file index. The eviction hook removes the eldest entry and deletes
 * its file; a deletion that fails for a reason other than a missing file goes into
 * m_failedDeletions, once per path, and is retried from the destructor. Age renewal compares job
 * pointers by identity.
 */
#include "mapview/JobFileMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace MapGenerator {

JobFileMap::JobFileMap(int capacity)
    : LruCacheTemplate(capacity)
{
}

JobFileMap::~JobFileMap()
{
    // This is the last attempt, and its result is not checked.
    for (const std::string& path : m_failedDeletions)
        std::remove(path.c_str());
}

void JobFileMap::deleteAllFiles()
{
    forEachEntry(
        [this](const std::shared_ptr<MapGeneratorJob>&, const std::string& path) { deleteFile(path); });
}

void JobFileMap::printMap() const
{
    forEachEntry([](const std::shared_ptr<MapGeneratorJob>&, const std::string&) {});
}

void JobFileMap::forgetFailedDeletion(const std::string& path)
{
    m_failedDeletions.erase(
        std::remove(m_failedDeletions.begin(), m_failedDeletions.end(), path), m_failedDeletions.end());
}

bool JobFileMap::removeEldestEntry()
{
    // Both sides are widened to a signed type so that a negative capacity stays negative instead
    // of wrapping to a huge unsigned value.
    if (static_cast<long long>(size()) <= static_cast<long long>(capacity()))
        return false;
    const std::shared_ptr<MapGeneratorJob>* eldest = eldestKey();
    if (!eldest)
        return false;
    const std::string* found = find(*eldest);
    // The path is copied before eraseEldest, which removes the entry that found points into.
    const std::string path = found ? *found : std::string();
    eraseEldest();
    if (!path.empty())
        deleteFile(path);
    return true;
}

bool JobFileMap::renewsAgeOf(
    const std::shared_ptr<MapGeneratorJob>& stored, const std::shared_ptr<MapGeneratorJob>& job) const
{
    return stored == job;
}

void JobFileMap::deleteFile(const std::string& path)
{
    // A file that is already gone needs no second attempt.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT
        && std::find(m_failedDeletions.begin(), m_failedDeletions.end(), path) == m_failedDeletions.end())
        m_failedDeletions.push_back(path);
}

} // namespace MapGenerator
