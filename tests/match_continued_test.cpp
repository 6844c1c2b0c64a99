// SPDX-License-Identifier: MIT
// One matcher, several finds: each continues where the previous match ended, steps past an empty
// previous match unless match_not_null is set, sees the character before its start, and keeps
// look-behind from reaching before it. Flags changed between finds with setf and unsetf, as the
// iteration algorithms do.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavix;
using namespace tavix::regex_constants;

typedef re_detail::perl_matcher<const char*, std::allocator<sub_match<const char*>>, regex_traits<char>> matcher_type;
typedef std::vector<std::pair<long, long>> match_list;

// Runs find until it fails and lists the whole matches found.
match_list find_all(const char* pattern, const char* text, syntax_option_type opts = perl,
                    match_flag_type flags = match_default)
{
    const regex e(pattern, opts);
    cmatch m;
    matcher_type matcher(text, text + std::strlen(text), m, e, flags);
    match_list found;
    while (matcher.find() && found.size() < 20)
        found.emplace_back(m[0].first - text, m[0].second - text);
    return found;
}

struct continued_case {
    const char* pattern;
    syntax_option_type options;
    const char* text;
    match_list expected;
};

TEST(match_continued_test, successive_finds)
{
    const continued_case cases[] = {
        {"X", perl, "aXbXc", {{1, 2}, {3, 4}}},
        // An empty match is stepped past; a non-empty one is not, so an empty match at its end
        // is still found; an empty match at the end stops the run.
        {"a*", perl, "baa", {{0, 0}, {1, 3}, {3, 3}}},
        {"a*", perl, "", {{0, 0}}},
        // The character before a continued search is visible: no word boundary between a and b.
        {"\\b\\w", perl, "ab cd", {{0, 1}, {3, 4}}},
        {"^\\w", perl, "ab\ncd", {{0, 1}, {3, 4}}},
        // Look-behind never reaches before the start of the continued search.
        {"(?<=x)y|x", perl, "xy", {{0, 1}}},
        {"(?<=x)y|x", perl, "x y", {{0, 1}}},
        // \G anchors each search at the end of the previous match.
        {"\\Gab", perl, "ababxab", {{0, 2}, {2, 4}}},
        // Leftmost-longest under POSIX rules, also when continued.
        {"a|ab", regex_constants::extended, "ab ab", {{0, 2}, {3, 5}}},
    };
    for (const continued_case& c : cases)
        EXPECT_EQ(find_all(c.pattern, c.text, c.options), c.expected) << c.pattern << " / " << c.text;
}

TEST(match_continued_test, not_null_finds_a_non_empty_match_at_the_same_place)
{
    // The iteration algorithms' way after an empty match: look for a non-empty one at once.
    const regex e("a*|b");
    const char* text = "b";
    cmatch m;
    matcher_type matcher(text, text + 1, m, e, match_default);
    ASSERT_TRUE(matcher.find());
    EXPECT_EQ(m[0].first - text, 0);
    EXPECT_EQ(m.length(0), 0);

    matcher.setf(match_not_null | match_continuous);
    ASSERT_TRUE(matcher.find());
    EXPECT_EQ(m[0].first - text, 0);
    EXPECT_EQ(m[0].second - text, 1);

    matcher.unsetf(match_not_null | match_continuous);
    ASSERT_TRUE(matcher.find());
    EXPECT_EQ(m[0].first - text, 1);
    EXPECT_EQ(m.length(0), 0);
    EXPECT_FALSE(matcher.find());
}

TEST(match_continued_test, continuous_finds_stop_at_the_first_gap)
{
    EXPECT_EQ(find_all("a", "aaba", perl, match_continuous), (match_list{{0, 1}, {1, 2}}));
}

TEST(match_continued_test, every_find_restarts_the_block_allowance_and_the_results)
{
    // Each find takes and returns its own stack block; the results are rebuilt each time.
    const regex e("(a)|(b)");
    const char* text = "ab";
    cmatch m;
    matcher_type matcher(text, text + 2, m, e, match_default);
    ASSERT_TRUE(matcher.find());
    EXPECT_TRUE(m[1].matched);
    EXPECT_FALSE(m[2].matched);
    ASSERT_TRUE(matcher.find());
    EXPECT_FALSE(m[1].matched);
    EXPECT_TRUE(m[2].matched);
    EXPECT_EQ(m.prefix().first - text, 1); // the prefix starts where this search began
    EXPECT_EQ(m.position(2), 1);           // positions stay relative to the whole text
    EXPECT_FALSE(matcher.find());
}

} // namespace
