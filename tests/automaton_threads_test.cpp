// SPDX-License-Identifier: MIT
// Sixteen threads search with one compiled expression at once, each through its own lazily built
// states from the expression's pool; every thread must see the single-threaded answers. Run under
// ThreadSanitizer by `make tsan`.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<long> all_spans(const tavix::regex& e, const std::string& text)
{
    std::vector<long> out;
    for (tavix::sregex_iterator i(text.begin(), text.end(), e), end; i != end; ++i) {
        out.push_back(i->position(0));
        out.push_back(i->length(0));
        out.push_back((*i)[1].matched ? i->position(1) : -1);
    }
    return out;
}

TEST(automaton_threads, sixteen_threads_share_one_expression)
{
    const tavix::regex e("(\\w+)@\\w+\\.(?:com|org)|\\b\\d{2,4}-\\d+\\b|(a|b)*c");
    ASSERT_TRUE(e.get_data().m_automaton);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "bob@example.com 1999-12 xXyXx abcd ab " + std::to_string(i) + "-7\n";
    const std::vector<long> expected = all_spans(e, text);
    ASSERT_FALSE(expected.empty());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Each thread also searches texts of its own, so the pooled caches differ.
                const std::string own = text.substr(std::size_t(t * 37 + round) % 200);
                if (all_spans(e, text) != expected || !tavix::regex_search(own, e))
                    ++wrong;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
