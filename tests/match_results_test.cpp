// SPDX-License-Identifier: MIT
// match_results driven through the matcher's mutators: the layout of prefix, suffix and groups,
// the readers that never fail, and the POSIX leftmost-longest choice of maybe_assign.
#include <tavix/regex/v4/match_results.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tavix::cmatch;

TEST(match_results_test, default_constructed_readers_are_neutral)
{
    cmatch m;
    EXPECT_EQ(m.size(), 0u);
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m[0].matched);
    EXPECT_EQ(m.str(0), "");
    EXPECT_EQ(m.length(0), 0);
    EXPECT_EQ(m.position(0), -1);
    EXPECT_TRUE(m.begin() == m.end());
    EXPECT_FALSE(m.prefix().matched);
    EXPECT_FALSE(m.suffix().matched);
}

// The result the matcher leaves after finding "b" in "xabcx" with a pattern of one group that did
// not take part.
class match_results_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m.set_size(2, text, text + 5);
        m.set_base(text);
        m.set_first(text + 2);
        m.set_second(text + 3);
    }
    const char* text = "xabcx";
    cmatch m;
};

TEST_F(match_results_fixture, whole_match_prefix_and_suffix)
{
    EXPECT_EQ(m.size(), 2u);
    EXPECT_FALSE(m.empty());
    EXPECT_TRUE(m[0].matched);
    EXPECT_EQ(m.str(0), "b");
    EXPECT_EQ(m.str(), "b");
    EXPECT_EQ(m.position(0), 2);
    EXPECT_EQ(m.length(0), 1);
    EXPECT_EQ(m.prefix().str(), "xa");
    EXPECT_TRUE(m.prefix().matched);
    EXPECT_EQ(m.suffix().str(), "cx");
    EXPECT_TRUE(m.suffix().matched);
    EXPECT_EQ(m.length(-1), 2);
    EXPECT_EQ(m.length(-2), 0); // the suffix is not reachable through length
    EXPECT_EQ(m.str(-1), "xa");
    EXPECT_EQ(m.str(-2), "");
    EXPECT_EQ(m.position(static_cast<cmatch::size_type>(-1)), 0);
    EXPECT_EQ(m.position(static_cast<cmatch::size_type>(-2)), 3);
}

TEST_F(match_results_fixture, unmatched_group_and_out_of_range_indexes)
{
    EXPECT_FALSE(m[1].matched);
    EXPECT_EQ(m.str(1), "");
    EXPECT_EQ(m.position(1), -1);
    EXPECT_EQ(m[1].first, text + 5); // unmatched groups sit at the end of the searched range
    for (int i : {2, 5, 100, -3, -100, INT_MAX, INT_MAX - 1, INT_MIN}) {
        EXPECT_FALSE(m[i].matched) << i;
        EXPECT_EQ(m[i].first, text + 3) << i; // an empty range at the end of the whole match
        EXPECT_EQ(m[i].second, text + 3) << i;
        EXPECT_EQ(m.str(i), "") << i;
        EXPECT_EQ(m.length(i), 0) << i;
    }
    std::vector<std::string> visited;
    for (const auto& s : m)
        visited.push_back(s.str());
    EXPECT_EQ(visited, (std::vector<std::string>{"b", ""}));
}

TEST_F(match_results_fixture, group_writes_and_restart_of_the_whole_match)
{
    m.set_first(text + 1, 1);
    m.set_second(text + 2, 1);
    EXPECT_TRUE(m[1].matched);
    EXPECT_EQ(m.str(1), "a");
    m.set_second(text + 2, 1, false);
    EXPECT_FALSE(m[1].matched);

    // A new start of the whole match resets every group.
    m.set_first(text + 3, 1);
    m.set_first(text + 4, 0);
    EXPECT_EQ(m[0].first, text + 4);
    EXPECT_EQ(m.prefix().str(), "xabc");
    EXPECT_FALSE(m[1].matched);
    EXPECT_EQ(m[1].first, text + 5);

    // A partial match ends the whole match without marking it matched.
    m.set_second(text + 5, 0, false);
    EXPECT_FALSE(m[0].matched);
    EXPECT_EQ(m[0].second, text + 5);
    EXPECT_FALSE(m.suffix().matched);
}

TEST_F(match_results_fixture, copies_compare_equal_and_swap_exchanges)
{
    cmatch copy(m);
    EXPECT_TRUE(copy == m);
    EXPECT_EQ(copy.str(0), "b");
    EXPECT_EQ(copy[7].first, nullptr); // the copy's out-of-range entry is fresh

    cmatch other;
    other.set_size(0, text, text + 5);
    other.set_base(text + 1);
    EXPECT_TRUE(other != m);
    other.swap(copy);
    EXPECT_EQ(other.str(0), "b");
    EXPECT_EQ(copy.size(), 0u + 0u);
    EXPECT_EQ(copy.base(), text + 1);
}

// One candidate result over "0123456789": whole match and groups as (start, end), -1 unmatched.
struct candidate {
    std::vector<std::pair<int, int>> subs;
};

cmatch build(const char* text, const candidate& c)
{
    const std::size_t len = std::strlen(text);
    cmatch m;
    m.set_size(c.subs.size(), text, text + len);
    m.set_base(text);
    if (c.subs[0].first < 0)
        return m; // nothing matched yet: the matcher's starting incumbent
    m.set_first(text + c.subs[0].first);
    m.set_second(text + c.subs[0].second);
    for (std::size_t i = 1; i < c.subs.size(); ++i)
        if (c.subs[i].first != -1) {
            m.set_first(text + c.subs[i].first, i);
            m.set_second(text + c.subs[i].second, i);
        }
    return m;
}

struct assign_case {
    const char* name;
    candidate incumbent;
    candidate challenger;
    bool challenger_wins;
};

TEST(match_results_test, maybe_assign_keeps_the_leftmost_longest)
{
    const char* text = "0123456789";
    const assign_case cases[] = {
        {"nothing yet: any match wins", {{{-1, -1}}}, {{{4, 4}}}, true},
        {"nothing yet: an empty match at the end wins", {{{-1, -1}}}, {{{10, 10}}}, true},
        {"further left wins", {{{3, 5}}}, {{{1, 2}}}, true},
        {"further right loses", {{{1, 2}}}, {{{3, 9}}}, false},
        {"same start, longer wins", {{{2, 4}}}, {{{2, 6}}}, true},
        {"same start, shorter loses", {{{2, 6}}}, {{{2, 4}}}, false},
        {"identical keeps the incumbent", {{{2, 6}, {2, 3}}}, {{{2, 6}, {2, 3}}}, false},
        {"equal whole match, group taking part wins", {{{2, 6}, {-1, -1}}}, {{{2, 6}, {3, 4}}}, true},
        {"equal whole match, group not taking part loses", {{{2, 6}, {3, 4}}}, {{{2, 6}, {-1, -1}}}, false},
        {"equal whole match, earlier group wins", {{{2, 6}, {4, 5}}}, {{{2, 6}, {3, 5}}}, true},
        {"equal whole match, longer group wins", {{{2, 6}, {3, 4}}}, {{{2, 6}, {3, 6}}}, true},
        {"first differing group decides", {{{2, 6}, {2, 4}, {4, 6}}}, {{{2, 6}, {2, 3}, {3, 6}}}, false},
        // A group captured by a look-behind before the whole match: negative distance.
        {"group before the match start counts as further left", {{{4, 6}, {4, 5}}}, {{{4, 6}, {2, 3}}}, true},
    };
    for (const assign_case& c : cases) {
        cmatch incumbent = build(text, c.incumbent);
        const cmatch before = incumbent;
        const cmatch challenger = build(text, c.challenger);
        incumbent.maybe_assign(challenger);
        if (c.challenger_wins)
            EXPECT_TRUE(incumbent == challenger) << c.name;
        else
            EXPECT_TRUE(incumbent == before) << c.name;
    }
}

TEST(match_results_test, a_winning_candidate_brings_its_out_of_range_entry)
{
    const char* text = "abcdef";
    cmatch incumbent = build(text, {{{-1, -1}}});
    cmatch challenger = build(text, {{{1, 3}}});
    incumbent.maybe_assign(challenger);
    EXPECT_EQ(incumbent[4].first, text + 3);
}

} // namespace
