#pragma once

#include <cstddef>
#include <list>
#include <map>

namespace MapCore {

// A bounded key-to-value cache that evicts the key put longest ago. Reading renews
// nothing; putting a present key keeps the stored value and renews its age (subclasses may
// narrow the renewal through renewsAgeOf).
//
// Comparator must be a strict weak order over whole keys. The engine's comparators order
// by hash code first (cheap, and the order the tile caches persist) and then by the rest
// of the key, so two different keys with equal hash codes stay two entries.
//
// Subclasses decide what eviction means for a value by overriding removeEldestEntry().
template <typename Key, typename Value, typename Comparator>
class LruCacheTemplate {
public:
    explicit LruCacheTemplate(int capacity) : m_capacity(capacity) {}
    virtual ~LruCacheTemplate() = default;

    void put(const Key& key, const Value& value)
    {
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            if (renewsAgeOf(found->first, key))
                m_ageQueue.splice(m_ageQueue.end(), m_ageQueue, found->second.age);
        } else {
            m_ageQueue.push_back(key);
            m_entries.emplace(key, Entry { value, std::prev(m_ageQueue.end()) });
        }
        removeEldestEntry();
    }

    bool contains(const Key& key) const { return m_entries.find(key) != m_entries.end(); }

    // Null when the key is absent; the pointer stays valid until the entry is erased.
    const Value* find(const Key& key) const
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second.value;
    }
    Value* find(const Key& key)
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second.value;
    }

    // Copies the value out; false (out untouched) when the key is absent.
    bool get(const Key& key, Value& out) const
    {
        const Value* value = find(key);
        if (!value)
            return false;
        out = *value;
        return true;
    }

    void erase(const Key& key)
    {
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return;
        m_ageQueue.erase(found->second.age);
        m_entries.erase(found);
    }

    void clear()
    {
        m_entries.clear();
        m_ageQueue.clear();
    }

    size_t size() const { return m_entries.size(); }
    int capacity() const { return m_capacity; }

    // Keys from the eldest put to the latest.
    const std::list<Key>& ageQueue() const { return m_ageQueue; }

    // Calls visit(key, value) for every entry in the comparator's order. The visitor must
    // not change the cache.
    template <typename Visitor>
    void forEachEntry(Visitor&& visit) const
    {
        for (const auto& entry : m_entries)
            visit(entry.first, entry.second.value);
    }

protected:
    // Called once after every put. The default evicts the eldest key while the cache
    // holds more than its capacity (at most one per put, which keeps it bounded).
    virtual bool removeEldestEntry()
    {
        if (static_cast<long long>(m_entries.size()) <= static_cast<long long>(m_capacity))
            return false;
        eraseEldest();
        return true;
    }

    // Whether putting key again renews the age of the equal key stored. The default: always.
    virtual bool renewsAgeOf(const Key& stored, const Key& key) const
    {
        (void)stored;
        (void)key;
        return true;
    }

    const Key* eldestKey() const { return m_ageQueue.empty() ? nullptr : &m_ageQueue.front(); }

    void eraseEldest()
    {
        if (m_ageQueue.empty())
            return;
        m_entries.erase(m_ageQueue.front());
        m_ageQueue.pop_front();
    }

private:
    struct Entry {
        Value value;
        typename std::list<Key>::iterator age;
    };

    int m_capacity;
    std::map<Key, Entry, Comparator> m_entries;
    std::list<Key> m_ageQueue;
};

template <typename Key, typename Value, typename Comparator>
class LRUCache : public LruCacheTemplate<Key, Value, Comparator> {
public:
    explicit LRUCache(int capacity) : LruCacheTemplate<Key, Value, Comparator>(capacity) {}
};

} // namespace MapCore
