/*
 * Checks the LRU cache template with a key whose hash each test sets, so that collisions can be
 * made on purpose. Table cases put keys in turn and then ask which of K1, K2 and K3 remain, while
 * the age queue must stay within the capacity and hold one entry for each stored entry. Two
 * subclasses use the protected hooks: one releases each evicted value before erasing it, and the
 * other renews an entry's age only when the very pointer stored is put again.
 */
#include "core/LruCacheTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using MapCore::LRUCache;
using MapCore::LruCacheTemplate;

namespace {

// A key whose hash is chosen by the test, so that collisions can be made on purpose.
struct Key {
    std::string name;
    int hash;
    int hashCode() const { return hash; }
    // Equality needs both fields to match, so two keys with one hash but different names are
    // different keys.
    bool operator==(const Key& other) const { return name == other.name && hash == other.hash; }
    struct s_KeyComparator {
        bool operator()(const Key& a, const Key& b) const
        {
            // Ordering by hash first and then by name keeps colliding keys apart and makes
            // forEachEntry walk in hash order.
            if (a.hash != b.hash)
                return a.hash < b.hash;
            return a.name < b.name;
        }
    };
};

// The hash is the name's length times 1000 plus the code of its last character, so "K1" gives 2000
// + 49 = 2049. The name must not be empty, because back() reads its last character.
Key key(const std::string& name) { return Key { name, static_cast<int>(name.size() * 1000 + name.back()) }; }

using Cache = LRUCache<Key, int, Key::s_KeyComparator>;

// Gives back, in the order asked, only the names whose keys the cache holds, so the result is
// compared as an ordered list.
std::vector<std::string> present(const Cache& cache, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (cache.contains(key(n)))
            out.push_back(n);
    return out;
}

} // namespace

TEST(LruCacheTest, EvictionOrder)
{
    struct Case {
        const char* name;
        int capacity;
        std::vector<std::string> puts;
        std::vector<std::string> reads; // after all puts but the last
        std::vector<std::string> expected;
    } cases[] = {
        { "eldest goes", 2, { "K1", "K2", "K3" }, {}, { "K2", "K3" } },
        { "second put renews", 2, { "K1", "K2", "K1", "K3" }, {}, { "K1", "K3" } },
        { "reading does not renew", 2, { "K1", "K2", "K3" }, { "K1" }, { "K2", "K3" } },
        { "capacity 0 keeps nothing", 0, { "K1", "K2" }, {}, {} },
        { "under capacity keeps all", 5, { "K1", "K2", "K3" }, {}, { "K1", "K2", "K3" } },
    };
    for (const Case& c : cases) {
        Cache cache(c.capacity);
        for (size_t i = 0; i < c.puts.size(); ++i) {
            // The reads run just before the last put, so in "reading does not renew" K1 is read
            // and K3 then evicts it all the same.
            if (i + 1 == c.puts.size())
                for (const std::string& r : c.reads)
                    (void)cache.find(key(r));
            cache.put(key(c.puts[i]), static_cast<int>(i));
        }
        EXPECT_EQ(present(cache, { "K1", "K2", "K3" }), c.expected) << c.name;
        // The age queue must never outgrow the capacity and must hold one entry for each stored
        // entry, also at capacity 0.
        EXPECT_LE(cache.ageQueue().size(), static_cast<size_t>(c.capacity)) << c.name;
        EXPECT_EQ(cache.ageQueue().size(), cache.size()) << c.name;
    }
}

TEST(LruCacheTest, PuttingAPresentKeyKeepsItsValueAndOneAgeEntry)
{
    Cache cache(3);
    cache.put(key("A"), 1);
    cache.put(key("A"), 2);
    // Each later put of a present key keeps the first value, 1, and adds no second age entry.
    cache.put(key("A"), 3);
    ASSERT_NE(cache.find(key("A")), nullptr);
    EXPECT_EQ(*cache.find(key("A")), 1);
    EXPECT_EQ(cache.ageQueue().size(), 1u);
}

TEST(LruCacheTest, EqualHashesAreDifferentEntries)
{
    Cache cache(2);
    const Key a { "a", 42 };
    const Key b { "b", 42 };
    cache.put(a, 1);
    cache.put(b, 2);
    EXPECT_EQ(cache.size(), 2u);
    int value = 0;
    EXPECT_TRUE(cache.get(a, value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(cache.get(b, value));
    EXPECT_EQ(value, 2);
    // Erasing one of two colliding keys removes only that one and its age entry.
    cache.erase(a);
    EXPECT_FALSE(cache.contains(a));
    EXPECT_TRUE(cache.contains(b));
    EXPECT_EQ(cache.ageQueue().size(), 1u);
}

TEST(LruCacheTest, ManyPutsStayBounded)
{
    Cache cache(16);
    // Forty distinct keys in turn, 25 rounds, so the cache evicts on almost every put and must
    // stay at 16.
    for (int i = 0; i < 1000; ++i)
        cache.put(Key { "k", i % 40 }, i);
    EXPECT_EQ(cache.size(), 16u);
    EXPECT_EQ(cache.ageQueue().size(), 16u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_TRUE(cache.ageQueue().empty());
}

namespace {

// An owner that must release evicted values, as the tile caches do.
class ReleasingCache : public LruCacheTemplate<Key, int, Key::s_KeyComparator> {
public:
    // With capacity 1, every put after the first evicts the entry before it.
    ReleasingCache() : LruCacheTemplate(1) {}
    std::vector<int> released;

protected:
    bool removeEldestEntry() override
    {
        if (size() <= static_cast<size_t>(capacity()))
            return false;
        // The eldest value is read before eraseEldest, because it can no longer be found
        // afterwards. A, B, C with capacity 1 release 10 and then 20.
        released.push_back(*find(*eldestKey()));
        eraseEldest();
        return true;
    }
};

} // namespace

TEST(LruCacheTest, SubclassesSeeTheEvictedValue)
{
    ReleasingCache cache;
    cache.put(key("A"), 10);
    cache.put(key("B"), 20);
    cache.put(key("C"), 30);
    EXPECT_EQ(cache.released, (std::vector<int> { 10, 20 }));
    EXPECT_TRUE(cache.contains(key("C")));
}

namespace {

struct ByName {
    // Compares the pointed-to names, so two separate objects with one name count as one key.
    bool operator()(const Key* a, const Key* b) const { return a->name < b->name; }
};

// Renews an entry's age only when the very key object stored is put again, as the tile
// caches do with their job objects.
class SameObjectRenewsCache : public LruCacheTemplate<const Key*, int, ByName> {
public:
    explicit SameObjectRenewsCache(int capacity) : LruCacheTemplate(capacity) {}

protected:
    // Renewal needs the same pointer, not merely a key that compares equal.
    bool renewsAgeOf(const Key* const& stored, const Key* const& key) const override { return stored == key; }
};

} // namespace

TEST(LruCacheTest, ASubclassMayRenewOnlyForTheStoredKeyObject)
{
    const Key a { "A", 1 };
    const Key equalToA { "A", 1 };
    const Key b { "B", 2 };
    const Key c { "C", 3 };

    SameObjectRenewsCache other(2);
    other.put(&a, 1);
    other.put(&b, 2);
    // &equalToA finds the entry of &a but is another object, so A stays eldest and C evicts it.
    other.put(&equalToA, 3); // an equal key object: A keeps its value and its age
    other.put(&c, 4);
    EXPECT_FALSE(other.contains(&a));
    EXPECT_EQ(other.ageQueue().size(), 2u);

    SameObjectRenewsCache same(2);
    same.put(&a, 1);
    same.put(&b, 2);
    // The same pointer renews A, so C evicts B, while A keeps its first value, 1.
    same.put(&a, 3); // the stored object again: A becomes the latest
    same.put(&c, 4);
    ASSERT_TRUE(same.contains(&a));
    EXPECT_EQ(*same.find(&a), 1);
    EXPECT_FALSE(same.contains(&b));
}

TEST(LruCacheTest, ForEachEntryWalksInComparatorOrder)
{
    Cache cache(4);
    // The hashes are 3051, 2049 and 3050, so insertion order is not sorted and only comparator
    // order passes.
    for (const char* name : { "KK3", "K1", "KK2" })
        cache.put(key(name), 0);
    std::vector<int> hashes;
    cache.forEachEntry([&](const Key& k, int) { hashes.push_back(k.hash); });
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    EXPECT_EQ(hashes.size(), 3u);
}
