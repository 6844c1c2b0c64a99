// SPDX-License-Identifier: MIT
// object_cache: sharing per key, least-recently-used eviction that spares objects held elsewhere,
// failed constructions, and many threads asking at once. static_mutex guards are covered too.
#include <tavix/regex/pending/object_cache.hpp>
#include <tavix/regex/pending/static_mutex.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using tavix::object_cache;

// Each test uses its own key type so that it starts with an empty process-wide cache.
template <int Tag>
struct counted_object {
    // Counts constructor calls, including those that throw. It is atomic because the thread tests
    // may construct objects from several threads at once.
    static std::atomic<int> constructed;
    explicit counted_object(int key) : key(key)
    {
        // Counting comes before the key check so that a failed attempt still counts; the retry
        // test relies on this to see 2 after two throws.
        ++constructed;
        if (key < 0)
            throw std::runtime_error("construction failed");
    }
    int key;
};
// Each Tag gets its own counter, so one test's constructions don't disturb another's counts.
template <int Tag>
std::atomic<int> counted_object<Tag>::constructed{0};

template <int Tag>
using cache = object_cache<int, counted_object<Tag>>;

TEST(object_cache_test, same_key_gives_same_object)
{
    auto a = cache<1>::get(7, 5);
    auto b = cache<1>::get(7, 5);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->key, 7);
    EXPECT_EQ(counted_object<1>::constructed, 1);
}

TEST(object_cache_test, evicts_least_recently_used_free_object)
{
    // The temporary shared_ptr dies at the end of this statement, so key 1 is free to be evicted.
    // The raw pointer serves only for comparing addresses.
    const counted_object<2>* first = cache<2>::get(1, 5).get();
    for (int k = 2; k <= 5; ++k)
        cache<2>::get(k, 5);
    // Touch key 1: it becomes the most recently used, so key 2 goes first.
    EXPECT_EQ(cache<2>::get(1, 5).get(), first);
    // A sixth key exceeds the capacity of 5. The order of use is then 2, 3, 4, 5, 1, 6, so key 2
    // goes and five entries remain.
    cache<2>::get(6, 5);
    EXPECT_EQ(cache<2>::testing_only_entry_count(), 5u);
    const int before = counted_object<2>::constructed;
    cache<2>::get(1, 5);
    EXPECT_EQ(counted_object<2>::constructed, before) << "key 1 must still be cached";
    // This lookup comes last because a miss inserts key 2 again and changes what the cache holds.
    cache<2>::get(2, 5);
    EXPECT_EQ(counted_object<2>::constructed, before + 1) << "key 2 must have been evicted";
}

TEST(object_cache_test, never_evicts_objects_held_elsewhere)
{
    std::vector<std::shared_ptr<const counted_object<3>>> held;
    for (int k = 1; k <= 5; ++k)
        held.push_back(cache<3>::get(k, 5));
    // All five older entries are still owned by the vector, so there is nothing to evict and the
    // cache grows past its capacity to 6 entries.
    auto sixth = cache<3>::get(6, 5);
    EXPECT_EQ(cache<3>::testing_only_entry_count(), 6u);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(cache<3>::get(k, 5).get(), held[k - 1].get());
}

TEST(object_cache_test, skips_a_held_oldest_entry_and_evicts_the_next)
{
    auto oldest = cache<4>::get(1, 5);
    for (int k = 2; k <= 5; ++k)
        cache<4>::get(k, 5);
    // Key 1 is the oldest but is held, so eviction passes over it to key 2 and the count stays at
    // 5.
    cache<4>::get(6, 5);
    EXPECT_EQ(cache<4>::testing_only_entry_count(), 5u);
    // Taken before both lookups below: key 1 must be a hit and key 2 a miss, giving exactly one
    // more construction.
    const int before = counted_object<4>::constructed;
    EXPECT_EQ(cache<4>::get(1, 5).get(), oldest.get());
    cache<4>::get(2, 5);
    EXPECT_EQ(counted_object<4>::constructed, before + 1) << "key 2 was the one to evict";
}

TEST(object_cache_test, failed_construction_is_not_cached_and_is_retried)
{
    EXPECT_THROW(cache<5>::get(-1, 5), std::runtime_error);
    EXPECT_EQ(cache<5>::testing_only_entry_count(), 0u);
    // Had the failure left an entry behind, this call would not run the constructor again and the
    // count would stay at 1.
    EXPECT_THROW(cache<5>::get(-1, 5), std::runtime_error);
    EXPECT_EQ(counted_object<5>::constructed, 2);
}

TEST(object_cache_test, survives_eviction_while_held)
{
    auto kept = cache<6>::get(1, 1);
    // With a capacity of 1, keys 2 and 3 put pressure on key 1 while kept still shares ownership
    // of it.
    cache<6>::get(2, 1);
    cache<6>::get(3, 1);
    EXPECT_EQ(kept->key, 1);
}

TEST(object_cache_threads, concurrent_lookups_construct_each_key_once)
{
    constexpr int threads = 8;
    constexpr int keys = 4; // fewer than the capacity, so nothing is evicted
    std::vector<std::thread> pool;
    std::atomic<bool> mismatch{false};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&mismatch, t] {
            for (int i = 0; i < 2000; ++i) {
                // The offset t spreads the starting keys, yet threads 0 and 4 both begin at key 0,
                // so first lookups of the same key can collide.
                int k = (i + t) % keys;
                auto p = cache<7>::get(k, 5);
                if (p->key != k)
                    mismatch = true;
            }
        });
    }
    for (auto& th : pool)
        th.join();
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(counted_object<7>::constructed, keys);
}

TEST(object_cache_threads, concurrent_eviction_keeps_held_objects_alive)
{
    constexpr int threads = 8;
    std::vector<std::thread> pool;
    std::atomic<bool> mismatch{false};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&mismatch, t] {
            for (int i = 0; i < 2000; ++i) {
                // As 7 and 23 share no factor, each thread walks through all 23 keys; thread 0
                // starts 0, 7, 14, 21, 5.
                int k = (i * 7 + t) % 23; // many more keys than the capacity of 3
                auto p = cache<8>::get(k, 3);
                // p stays held while this second lookup may evict, so both objects must still
                // carry their own keys afterwards. Key 22 wraps to 0.
                auto q = cache<8>::get((k + 1) % 23, 3);
                if (p->key != k || q->key != (k + 1) % 23)
                    mismatch = true;
            }
        });
    }
    for (auto& th : pool)
        th.join();
    EXPECT_FALSE(mismatch);
}

tavix::static_mutex test_mutex = TAVIX_REGEX_STATIC_MUTEX_INIT;

TEST(static_mutex_test, guard_locks_unlocks_and_relocks)
{
    tavix::scoped_static_mutex_lock guard(test_mutex);
    EXPECT_TRUE(guard.locked());
    EXPECT_TRUE(static_cast<bool>(guard));
    guard.unlock();
    EXPECT_FALSE(guard.locked());
    guard.unlock(); // unlocking twice is harmless
    guard.lock();
    EXPECT_TRUE(guard.locked());
    // The first guard holds test_mutex again here, so this one is built with false, which leaves
    // the mutex alone.
    tavix::scoped_static_mutex_lock deferred(test_mutex, false);
    EXPECT_FALSE(deferred.locked());
}

TEST(static_mutex_threads, guards_serialise_updates)
{
    // Being static, m can be used in the lambda without a capture.
    static tavix::static_mutex m = TAVIX_REGEX_STATIC_MUTEX_INIT;
    // Deliberately not atomic: only the mutex keeps the increments from being lost, and the total
    // must be 8 * 10000.
    long counter = 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&counter] {
            for (int i = 0; i < 10000; ++i) {
                // The guard lives for one iteration, so the mutex is released and contended for
                // again on each pass.
                tavix::scoped_static_mutex_lock guard(m);
                ++counter;
            }
        });
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(counter, 80000);
}

} // namespace
