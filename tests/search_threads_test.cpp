// SPDX-License-Identifier: MIT
// Many threads searching with one shared expression at once: the compiled program and the traits
// are only read, and the process-wide block cache is the one structure they contend for. Each
// search is deep enough to chain extra stack blocks.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tavix;

// Workers only bump an atomic counter; the main thread asserts once, after the joins.
TEST(search_threads, one_shared_expression_many_searches)
{
    const regex shared("(\\w+)@((?:[a-z]|\\.)+)\\.(?:com|org)\\b");
    // POSIX rules prefer the longest first group: "abcd" splits into ab, c, d, so group 2 has
    // length 1. Perl order would take a and then bcd, length 3, so the length check below tells
    // the two apart.
    const regex posix("(a|ab)(c|bcd)(d*)", regex::extended);
    const std::string deep = std::string(3000, 'a') + "c";
    const regex deep_e("(?:a|b)*c");
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const regex local_copy(shared); // copies share the same compiled program
            for (int i = 0; i < 150; ++i) {
                const std::string text = "mail " + std::to_string(t) + "x" + std::to_string(i) + "@host.example.org now";
                smatch m;
                const regex& e = (i % 2) ? shared : local_copy;
                if (!regex_search(text, m, e) || m.str(1) != std::to_string(t) + "x" + std::to_string(i)
                    || m.str(2) != "host.example")
                    ++wrong;
                cmatch pm;
                if (!regex_search("xabcd", pm, posix) || pm.position(0) != 1 || pm.length(2) != 1)
                    ++wrong;
                smatch dm;
                if (!regex_search(deep, dm, deep_e) || dm.length(0) != static_cast<long>(deep.size()))
                    ++wrong;
            }
        });
    // The joins must also precede the block count: a search still running could hold blocks
    // outside the cache.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);

    std::size_t cached;
    {
        scoped_static_mutex_lock g(re_detail::block_cache.mut);
        cached = re_detail::block_cache.cached_blocks;
    }
    // Equal counts mean that no finished search kept a block: whatever is still allocated sits in
    // the cache.
    EXPECT_EQ(re_detail::testing_only_allocated_blocks(), cached);
}

TEST(search_threads, wide_searches_and_errors_in_parallel)
{
    const wregex e(L"(a|aa)*c");
    // With no c to find, the ways to split 3000 letters into a and aa grow exponentially, so each
    // of these searches has to end in the exception: 6 threads times 3 rounds gives the 18
    // expected below.
    const std::wstring runaway(3000, L'a');
    std::atomic<int> exhausted(0), wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                wsmatch m;
                try {
                    regex_search(runaway, m, e);
                } catch (const std::runtime_error&) {
                    // Caught inside the worker, because an exception leaving a thread function
                    // calls std::terminate.
                    ++exhausted;
                }
                // Reuses the results object of the search that threw. The x cannot start a match,
                // hence position 1.
                const std::wstring ok = L"xaac";
                if (!regex_search(ok, m, e) || m.position(0) != 1)
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(exhausted.load(), 18);
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
