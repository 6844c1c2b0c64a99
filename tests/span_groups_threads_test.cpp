// SPDX-License-Identifier: MIT
// The group finder keeps its scratch per thread: sixteen threads filling in groups over one
// shared expression must each get the backtracker's groups, and share nothing unsynchronised
// (run under ThreadSanitizer by make tsan).
#include <tavix/regex.hpp>
#include <tavix/regex/v4/span_groups.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(span_groups_threads_test, sixteen_threads_on_one_expression)
{
    // Both branches leave groups unset: "aaabbbccc" takes the second, with group 4 on the third a,
    // group 5 on "ccc" and groups 1 to 3 unmatched.
    const tavix::regex e("(\\w+)@(\\w+)\\.(com|org)|(?:(a)|b)+(c*)");
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += i % 3 ? "name@host.org abab cc " : "aaabbbccc x@y.com ";
    const char* first = text.data();
    const char* last = first + text.size();

    // The backtracker's answers, found once on this thread.
    std::vector<tavix::cmatch> want;
    for (const char* at = first; at < last;) {
        tavix::cmatch m;
        if (!tavix::regex_search(at, last, m, e))
            break;
        // The stored results point into text, which must stay unchanged until the threads are
        // joined.
        want.push_back(m);
        at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
    }
    // Guards against passing on an empty list; each of the 200 pieces of text holds two matches.
    ASSERT_GT(want.size(), 100u);

    std::atomic<int> mismatches{0}, declined{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            tavix::cmatch got;
            for (int round = 0; round < 4; ++round) {
                // Thread 5 begins at want[5], so threads in step work on different matches and
                // scratch shared by mistake would show up as wrong groups. The index does not
                // wrap, so the first few matches are checked by fewer threads.
                for (std::size_t k = static_cast<std::size_t>(t) % want.size(); k < want.size(); ++k) {
                    const tavix::cmatch& m = want[k];
                    // The prefix starts where the search for this match began, so the finder gets
                    // the same range as the backtracker did. The results must be sized for all
                    // groups before the call, or the finder refuses.
                    got.set_size(e.mark_count(), m.prefix().first, last);
                    if (!tavix::re_detail::find_groups_in_span(m.prefix().first, last, m[0].first, m[0].second, got, e,
                                                               tavix::regex_constants::match_default)) {
                        ++declined;
                        continue;
                    }
                    for (std::size_t i = 0; i < m.size(); ++i) {
                        // Positions count only for groups that took part; for the others the
                        // matched flag alone has to agree.
                        if (got[int(i)].matched != m[int(i)].matched
                            || (m[int(i)].matched
                                && (got[int(i)].first != m[int(i)].first || got[int(i)].second != m[int(i)].second)))
                            ++mismatches;
                    }
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(declined.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
