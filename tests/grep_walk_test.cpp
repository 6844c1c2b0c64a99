// SPDX-License-Identifier: MIT
// regex_grep: the matches passed to the predicate (with the retry of a non-empty match after an
// empty one and the stop at a match that reaches the end), the count returned, stopping early,
// and the expression that never matches.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>

namespace {

using tavix::match_flag_type;
namespace rc = tavix::regex_constants;

typedef std::vector<std::pair<int, int>> spans;

// Records every match and stops after `limit` of them.
struct recorder {
    const char* base;
    spans* seen;
    std::size_t limit;
    bool operator()(const tavix::match_results<const char*>& m) const
    {
        seen->emplace_back(static_cast<int>(m[0].first - base), static_cast<int>(m[0].second - base));
        return seen->size() < limit;
    }
};

struct grep_case {
    const char* pattern;
    const char* text;
    match_flag_type flags;
    spans expected;
};

const std::vector<grep_case> grep_cases = {
    // After an empty match a non-empty one at the same place is tried first.
    {"a*|b", "b", rc::match_default, {{0, 0}, {0, 1}, {1, 1}}},
    // A match reaching the end is the last one.
    {"a*", "aa", rc::match_default, {{0, 2}}},
    {"a*", "baaac", rc::match_default, {{0, 0}, {1, 4}, {4, 4}, {5, 5}}},
    {"a*", "", rc::match_default, {{0, 0}}},
    {"x*", "ab", rc::match_default, {{0, 0}, {1, 1}, {2, 2}}},
    {"ab", "xabyabab", rc::match_default, {{1, 3}, {4, 6}, {6, 8}}},
    {"z", "abc", rc::match_default, {}},
    {"^a", "aaa", rc::match_default, {{0, 1}}},
    {"a*", "baaac", rc::match_not_null, {{1, 4}}},
};

TEST(grep_walk_test, table)
{
    for (const grep_case& c : grep_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\"");
        const tavix::regex e(c.pattern);
        const char* p = c.text;
        const char* pend = p + std::char_traits<char>::length(p);
        spans seen;
        const unsigned n = tavix::regex_grep(recorder{p, &seen, 100}, p, pend, e, c.flags);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(n, c.expected.size());
    }
}

TEST(grep_walk_test, predicate_stops_the_walk)
{
    const tavix::regex e("a*|b");
    const char text[] = "bab";
    for (std::size_t limit = 1; limit <= 3; ++limit) {
        spans seen;
        EXPECT_EQ(tavix::regex_grep(recorder{text, &seen, limit}, text, text + 3, e), limit);
        EXPECT_EQ(seen.size(), limit);
    }
    spans seen;
    tavix::regex_grep(recorder{text, &seen, 100}, text, text + 3, e);
    EXPECT_EQ(seen, (spans{{0, 0}, {0, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}}));
}

TEST(grep_walk_test, groups_reach_the_predicate)
{
    const tavix::regex e("(\\w)=(\\d)");
    const std::string text = "a=1 b=2";
    std::vector<std::string> seen;
    auto collect = [&seen](const tavix::match_results<std::string::const_iterator>& m) {
        seen.push_back(m.str(1) + m.str(2));
        return true;
    };
    EXPECT_EQ(tavix::regex_grep(collect, text.begin(), text.end(), e), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2"}));
}

TEST(grep_walk_test, fail_flag_never_matches)
{
    const tavix::regex e("a", tavix::regex::fail_flag);
    const char text[] = "aaa";
    spans seen;
    EXPECT_EQ(tavix::regex_grep(recorder{text, &seen, 100}, text, text + 3, e), 0u);
    EXPECT_TRUE(seen.empty());
}

TEST(grep_walk_test, invalid_expression_throws)
{
    const char text[] = "a";
    spans seen;
    EXPECT_THROW(tavix::regex_grep(recorder{text, &seen, 100}, text, text + 1, tavix::regex()),
                 std::invalid_argument);
}

} // namespace
