#pragma once

#include "core/LruCacheTemplate.h"
#include "renderer/MapGeneratorJob.h"

#include <memory>
#include <string>
#include <vector>

namespace MapGenerator {

// The disk cache's index: job to the full path of its tile file, at most its capacity
// entries. Evicting an entry deletes its file; a deletion that fails is tried once more
// when the index is destroyed. Not locked: the owning cache serialises every call.
class JobFileMap : public MapCore::LruCacheTemplate<std::shared_ptr<MapGeneratorJob>, std::string,
                       MapGeneratorJob::s_MapGeneratorJobComparator> {
public:
    explicit JobFileMap(int capacity);
    ~JobFileMap() override;
    JobFileMap(const JobFileMap&) = delete;
    JobFileMap& operator=(const JobFileMap&) = delete;

    // Deletes the file of every entry; the entries stay.
    void deleteAllFiles();
    // Walks the entries; no observable effect.
    void printMap() const;

    // The file at the path was written again: a deletion that failed before must not take
    // the new file when the index is destroyed.
    void forgetFailedDeletion(const std::string& path);
    const std::vector<std::string>& failedDeletions() const { return m_failedDeletions; }

protected:
    bool removeEldestEntry() override;
    // Only the stored job object itself renews its entry: another job object for the same
    // entry leaves the age of the job put first.
    bool renewsAgeOf(const std::shared_ptr<MapGeneratorJob>& stored,
        const std::shared_ptr<MapGeneratorJob>& job) const override;

private:
    void deleteFile(const std::string& path);

    std::vector<std::string> m_failedDeletions;
};

} // namespace MapGenerator
