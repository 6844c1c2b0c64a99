// SPDX-License-Identifier: MIT
// The process-wide block cache: reuse, the bound on free blocks it keeps, and exact accounting
// under many threads. Each test takes every cached block out first so that it starts from an
// empty cache whatever ran before it in the process.
#include <tavix/regex/v4/mem_block_cache.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace tavix::re_detail;

// Empties the cache for the test's duration and gives the blocks back afterwards.
class drained_cache : public ::testing::Test {
protected:
    void SetUp() override
    {
        while (cached())
            held.push_back(get_mem_block());
    }
    void TearDown() override
    {
        for (void* p : held)
            put_mem_block(p);
    }
    static unsigned cached()
    {
        tavix::scoped_static_mutex_lock g(block_cache.mut);
        return block_cache.cached_blocks;
    }
    std::vector<void*> held;
};

TEST_F(drained_cache, a_returned_block_is_reused_first)
{
    const std::size_t allocated = testing_only_allocated_blocks();
    void* a = get_mem_block();
    EXPECT_EQ(testing_only_allocated_blocks(), allocated + 1);
    std::memset(a, 0x5a, TAVIX_REGEX_BLOCKSIZE); // the whole block is usable
    put_mem_block(a);
    EXPECT_EQ(cached(), 1u);
    EXPECT_EQ(get_mem_block(), a);
    EXPECT_EQ(testing_only_allocated_blocks(), allocated + 1);
    put_mem_block(a);
}

TEST_F(drained_cache, keeps_at_most_the_configured_number_of_free_blocks)
{
    const std::size_t allocated = testing_only_allocated_blocks();
    const unsigned n = TAVIX_REGEX_MAX_CACHE_BLOCKS + 5;
    std::vector<void*> blocks;
    for (unsigned i = 0; i < n; ++i)
        blocks.push_back(get_mem_block());
    EXPECT_EQ(testing_only_allocated_blocks(), allocated + n);
    for (void* p : blocks)
        put_mem_block(p);
    EXPECT_EQ(cached(), unsigned(TAVIX_REGEX_MAX_CACHE_BLOCKS));
    EXPECT_EQ(testing_only_allocated_blocks(), allocated + TAVIX_REGEX_MAX_CACHE_BLOCKS);
}

TEST(mem_block_cache_threads, concurrent_get_and_put_lose_nothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                void* a = get_mem_block();
                void* b = get_mem_block();
                static_cast<unsigned char*>(a)[TAVIX_REGEX_BLOCKSIZE - 1] = static_cast<unsigned char>(t);
                static_cast<unsigned char*>(b)[0] = static_cast<unsigned char>(i);
                put_mem_block(b);
                put_mem_block(a);
            }
        });
    for (auto& th : threads)
        th.join();
    tavix::scoped_static_mutex_lock g(block_cache.mut);
    EXPECT_LE(block_cache.cached_blocks, unsigned(TAVIX_REGEX_MAX_CACHE_BLOCKS));
    g.unlock();
    // Nothing is in use any more, so every allocated block is a cached one.
    const std::size_t allocated = testing_only_allocated_blocks();
    g.lock();
    EXPECT_EQ(allocated, block_cache.cached_blocks);
}

} // namespace
