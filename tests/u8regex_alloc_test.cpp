// SPDX-License-Identifier: MIT
// A UTF-8 search that reuses its results object allocates nothing, as the narrow search does:
// the code-point results inside u8match keep their storage, and so do the byte results they are
// published to. Every global operator new is replaced by a counting one; the counter is read on
// the test thread alone.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include "counting_new.hpp"

#include <string>

namespace {

namespace rc = tavix::regex_constants;

struct alloc_case {
    const char* pattern;
    const char* text;
};

TEST(u8regex_alloc_test, steady_state_search_allocates_nothing)
{
    const alloc_case cases[] = {
        {"(\\w+)é(\\d)?", "plain words, then café1 and thé"}, // captures, a match
        {"ж+x", "жжжжжжжж жжж y"},                             // backtracking, no match
        {"(?<=😀)(.)", "a😀b"},                                // look-behind over four bytes
        {"[^a-z]{3}", "ab\xFF\xC3€"},                           // invalid bytes
    };
    for (const alloc_case& c : cases) {
        const tavix::u8regex e(c.pattern);
        const std::string text = c.text;
        tavix::u8match pm;
        tavix::u8smatch sm;
        const bool warm = tavix::u8regex_search(c.text, pm, e);
        EXPECT_EQ(tavix::u8regex_search(text, sm, e), warm);
        long count;
        {
            allocation_window w;
            for (int round = 0; round < 3; ++round) {
                tavix::u8regex_search(c.text, pm, e);
                tavix::u8regex_search(text, sm, e);
            }
            count = w.count();
        }
        EXPECT_EQ(count, 0) << c.pattern;
    }
}

} // namespace
