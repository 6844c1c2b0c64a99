// SPDX-License-Identifier: MIT
// \K: the reported match (group 0 and the prefix) starts where \K last ran on the path that
// matched; backtracking over a \K puts the earlier start back. It may not stand in a look-ahead
// or look-behind, whose text is never part of the match. Matches with every group narrow and
// wide, the errors, and the rule that an empty match is never found twice, which looks at what
// an attempt consumed, not at what it reports: iterator, regex_grep and regex_replace agree.
#include "compile_support.hpp"
#include "search_spans.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::widen;

using search_spans::search;
using search_spans::spans;

struct keep_case {
    const char* pattern;
    const char* text;
    spans expected;
};

std::ostream& operator<<(std::ostream& os, const keep_case& c) { return os << c.pattern << " on " << c.text; }

// clang-format off
const keep_case keep_cases[] = {
    {"a\\Kb", "ab", {1, 2}},
    {"\\Ka", "ba", {1, 2}},
    {"a\\K", "a", {1, 1}},
    {"(a)\\K(b)", "ab", {1, 2, 0, 1, 1, 2}},                      // groups keep their own spans
    {"(?i)A\\KB", "ab", {1, 2}},
    {"a*\\Kb*", "aab", {2, 3}},
    // Backtracking over a \K restores the start it replaced
    {"(?:a\\Kx|ab)", "ab", {0, 2}},
    {"a\\Kc|ab", "ab", {0, 2}},
    {"(a\\K)*ab", "aaab", {2, 4, 1, 2}},
    {"(a\\Kb|ac)+", "abacx", {1, 4, 2, 4}},
    {"a(?:b\\K)?c", "abc", {2, 3}},
    {"a(?:b\\K)?c", "ac", {0, 2}},
    // In repeats, independent groups and conditionals the last \K run counts
    {"(?:a\\K)+b", "aab", {2, 3}},
    {"(?:a\\K){2}", "aaa", {2, 2}},
    {"(?>a\\K)b", "ab", {1, 2}},
    {"(?:x\\K|y)z", "yz", {0, 2}},
    {"(?:(a)|b)\\K(?(1)c|d)", "bd", {1, 2, -1, -1}},
    {"(?(?=a)a\\Kb|c)", "ab", {1, 2}},
    {"a++\\Kb", "aab", {2, 3}},
};
// clang-format on

class parser_keep_test : public ::testing::TestWithParam<keep_case> {};

TEST_P(parser_keep_test, narrow_matches_every_group)
{
    const keep_case& c = GetParam();
    EXPECT_EQ(search<char>(c.pattern, perl, c.text), c.expected);
}

TEST_P(parser_keep_test, wide_matches_every_group)
{
    const keep_case& c = GetParam();
    EXPECT_EQ(search<wchar_t>(widen(c.pattern), perl, widen(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, parser_keep_test, ::testing::ValuesIn(keep_cases));

TEST(parser_keep_results_test, compiles_to_one_zero_width_state)
{
    EXPECT_EQ(compile_support::summary(tavix::regex("a\\Kb")), "literal \"a\" | keep | literal \"b\" | match");
    EXPECT_EQ(compile_support::summary(tavix::wregex(L"a\\Kb")), "literal \"a\" | keep | literal \"b\" | match");
}

TEST(parser_keep_results_test, the_prefix_ends_where_the_reported_match_starts)
{
    tavix::cmatch m;
    ASSERT_TRUE(tavix::regex_search("xaab", m, tavix::regex("(a)\\K(a)b")));
    EXPECT_EQ(m.prefix().str(), "xa");
    EXPECT_EQ(m.str(), "ab");
    EXPECT_EQ(m.str(1), "a");
    EXPECT_EQ(m.position(1), 1);
    // A whole-text match is judged by where the match ends, whatever it reports.
    EXPECT_TRUE(tavix::regex_match("ab", m, tavix::regex("a\\Kb")));
    EXPECT_EQ(m.position(0), 1);
}

struct keep_error_case {
    const char* pattern;
    int code;
    long position;
};

std::ostream& operator<<(std::ostream& os, const keep_error_case& c) { return os << c.pattern; }

const keep_error_case keep_error_cases[] = {
    {"(?=a\\K)", error_bad_pattern, 5},
    {"(?!\\K)", error_bad_pattern, 4},
    {"(?<=a\\K)", error_bad_pattern, 6},
    {"(?=(?:a\\K))", error_bad_pattern, 8},
    {"(?(?=\\K)a)", error_bad_pattern, 6},
    {"a\\K+", error_badrepeat, 4},
    {"a\\K{2}", error_badrepeat, 6},
};

class parser_keep_error_test : public ::testing::TestWithParam<keep_error_case> {};

TEST_P(parser_keep_error_test, narrow_and_wide_throw_code_and_position)
{
    const keep_error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, perl), std::make_pair(c.code, c.position));
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), perl), std::make_pair(c.code, c.position));
}

INSTANTIATE_TEST_SUITE_P(table, parser_keep_error_test, ::testing::ValuesIn(keep_error_cases));

TEST(parser_keep_syntax_test, outside_perl_syntax_k_is_a_letter)
{
    EXPECT_EQ(search<char>("a\\Kb", extended, "aKb"), (spans{0, 3}));
    EXPECT_EQ(search<char>("[\\K]", perl, "K"), (spans{0, 1}));
}

struct keep_walk_case {
    const char* pattern;
    const char* text;
    std::vector<std::pair<long, long>> matches; // every match, in order
    const char* replaced;                       // the text with every match replaced by "-"
};

std::ostream& operator<<(std::ostream& os, const keep_walk_case& c) { return os << c.pattern << " on " << c.text; }

// clang-format off
const keep_walk_case keep_walk_cases[] = {
    {"a\\K", "aaa", {{1, 1}, {2, 2}, {3, 3}}, "a-a-a-"},              // consumed, so not empty
    {"(?:a|\\Kb)", "abab", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, "----"},
    {"foo\\Kba.", "foobar foobaz", {{3, 6}, {10, 13}}, "foo- foo-"},
    {"\\w\\K", "ab", {{1, 1}, {2, 2}}, "a-b-"},
    {"x*\\K", "xx", {{2, 2}}, "xx-"},
    {"\\K", "ab", {{0, 0}, {1, 1}, {2, 2}}, "-a-b-"},                 // truly empty: one per place
};
// clang-format on

class parser_keep_walk_test : public ::testing::TestWithParam<keep_walk_case> {};

TEST_P(parser_keep_walk_test, iterator_grep_and_replace_find_the_same_matches)
{
    const keep_walk_case& c = GetParam();
    const tavix::regex e(c.pattern);
    const std::string text = c.text;
    std::vector<std::pair<long, long>> walked;
    for (tavix::sregex_iterator i(text.begin(), text.end(), e), end; i != end; ++i)
        walked.emplace_back(i->position(0), i->position(0) + i->length(0));
    EXPECT_EQ(walked, c.matches);
    std::vector<std::pair<long, long>> grepped;
    tavix::regex_grep(
        [&](const tavix::match_results<std::string::const_iterator>& m) {
            grepped.emplace_back(m.position(0), m.position(0) + m.length(0));
            return true;
        },
        text.begin(), text.end(), e);
    EXPECT_EQ(grepped, c.matches);
    EXPECT_EQ(tavix::regex_replace(text, e, "-"), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(table, parser_keep_walk_test, ::testing::ValuesIn(keep_walk_cases));

} // namespace
