// SPDX-License-Identifier: MIT
// Branch reset (?|...): every alternative numbers its groups from the number the construct
// starts with, and numbering goes on after the highest number any alternative reached. Matches
// with every group narrow and wide (the expectations are Perl's), references and names across
// the shared numbers, the program, and the errors.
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
using compile_support::summary;
using compile_support::widen;

using search_spans::search;
using search_spans::spans;

struct reset_case {
    const char* pattern;
    const char* text;
    std::size_t mark_count; // groups plus one
    spans expected;
};

std::ostream& operator<<(std::ostream& os, const reset_case& c) { return os << c.pattern << " on " << c.text; }

// clang-format off
const reset_case reset_cases[] = {
    {"(?|(a)|(b))", "b", 2, {0, 1, 0, 1}},
    {"(?|(a)(b)|(c))(d)", "cd", 4, {0, 2, 0, 1, -1, -1, 1, 2}},
    {"(?|(a)|(b)(c))(d)", "bcd", 4, {0, 3, 0, 1, 1, 2, 2, 3}},
    {"(?|(a)|b)(c)", "bc", 3, {0, 2, -1, -1, 1, 2}},
    {"(?|a(?:(b)|(c))|(d))(e)", "de", 4, {0, 2, 0, 1, -1, -1, 1, 2}},   // inner groups count on
    {"(?|a(?:(b)|(c))|(d))(e)", "ace", 4, {0, 3, -1, -1, 1, 2, 2, 3}},
    {"(?|(?|(a)|(b))|(c)(d))(e)", "cde", 4, {0, 3, 0, 1, 1, 2, 2, 3}},  // nested resets
    {"(?|(?|(a)|(b))|(c)(d))(e)", "be", 4, {0, 2, 0, 1, -1, -1, 1, 2}},
    {"(?|x|y)", "y", 1, {0, 1}},
    // References and conditions on a number two alternatives share
    {"(?|(a)|(b))\\1", "abb", 2, {1, 3, 1, 2}},
    {"(?|(a)\\g{-1}|(b)\\g{-1})", "bb", 2, {0, 2, 0, 1}},
    {"(?|(a)|(b))(?(1)c|d)", "bc", 2, {0, 2, 0, 1}},
    {"(?|(?<n>a)|(?<n>b))\\k<n>", "bb", 2, {0, 2, 0, 1}},
    {"(?|(?<a>x)|(?<b>y))", "y", 2, {0, 1, 0, 1}},
    // Repeated: a group keeps what an earlier iteration gave it
    {"(?|(a)|(b))+", "ab", 2, {0, 2, 1, 2}},
    {"x(?|(a)|(b)(c))*y", "xabcay", 3, {0, 6, 4, 5, 3, 4}},
    {"(?|(a)|(b))++c", "abc", 2, {0, 3, 1, 2}},
    {"(?|(a)|(b))++b", "abb", 2, {}},
};
// clang-format on

class parser_branch_reset_test : public ::testing::TestWithParam<reset_case> {};

TEST_P(parser_branch_reset_test, narrow_matches_every_group)
{
    const reset_case& c = GetParam();
    EXPECT_EQ(tavix::regex(c.pattern).mark_count(), c.mark_count);
    EXPECT_EQ(search<char>(c.pattern, perl, c.text), c.expected);
}

TEST_P(parser_branch_reset_test, wide_matches_every_group)
{
    const reset_case& c = GetParam();
    EXPECT_EQ(tavix::wregex(widen(c.pattern)).mark_count(), c.mark_count);
    EXPECT_EQ(search<wchar_t>(widen(c.pattern), perl, widen(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, parser_branch_reset_test, ::testing::ValuesIn(reset_cases));

TEST(parser_branch_reset_program_test, alternatives_open_the_same_number)
{
    const char* const expected = "startmark index=0 | alt alt=#6 null=0 next=[a] skip=[b] | startmark index=1 | "
                                 "literal \"a\" | endmark index=1 | jump alt=#9 | startmark index=1 | literal \"b\" | "
                                 "endmark index=1 | endmark index=0 | match";
    EXPECT_EQ(summary(tavix::regex("(?|(a)|(b))")), expected);
    EXPECT_EQ(summary(tavix::wregex(L"(?|(a)|(b))")), expected);
}

// Names belong to numbers: here group 1 is both "d" (first alternative) and "y" (second), so
// each name reads as whichever of its groups took part first, as Perl reads them.
TEST(parser_branch_reset_results_test, a_name_reads_as_the_first_of_its_groups_that_took_part)
{
    const tavix::regex e("(?|(?<d>\\d)(?<x>x)|(?<y>y)(?<d>\\d))");
    EXPECT_EQ(e.mark_count(), 3u);
    EXPECT_EQ(e.group_names(), (std::vector<std::string>{"d", "x", "y"}));
    EXPECT_EQ(e.group_number("y"), 1);
    tavix::cmatch m;
    ASSERT_TRUE(tavix::regex_search("y7", m, e));
    EXPECT_EQ(m.str("d"), "y");
    EXPECT_EQ(m.str("y"), "y");
    ASSERT_TRUE(tavix::regex_search("7x", m, e));
    EXPECT_EQ(m.str("d"), "7");
    EXPECT_EQ(m.str("x"), "x");
    EXPECT_EQ(m.format("${d}-$+{y}-${x}"), "7-7-x");
    const tavix::regex later("(?|(?<y>y)(?<d>\\d)|(?<d>\\d)(?<x>x))");
    ASSERT_TRUE(tavix::regex_search("y7", m, later));
    EXPECT_EQ(m.str("d"), "7");
    EXPECT_EQ(m.position("d"), 1);
}

struct reset_error_case {
    const char* pattern;
    int code;
    long position;
};

std::ostream& operator<<(std::ostream& os, const reset_error_case& c) { return os << c.pattern; }

const reset_error_case reset_error_cases[] = {
    {"(?|a|)", error_empty, 5},
    {"(?|(a)|b", error_paren, 8},
    {"(?|(a)|(b)\\2)", error_backref, 11},             // alternative two has no group 2 yet
    {"(?|(?<a>x))(?|(?<a>y))", error_bad_pattern, 17}, // a name is shared within one reset only
    {"(?|(?<a>x))|(?<a>y)", error_bad_pattern, 15},
    {"(?|(a)|(b))(?<a>x)(?|(?<a>y))", error_bad_pattern, 24},
};

class parser_branch_reset_error_test : public ::testing::TestWithParam<reset_error_case> {};

TEST_P(parser_branch_reset_error_test, narrow_and_wide_throw_code_and_position)
{
    const reset_error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, perl), std::make_pair(c.code, c.position));
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), perl), std::make_pair(c.code, c.position));
}

INSTANTIATE_TEST_SUITE_P(table, parser_branch_reset_error_test, ::testing::ValuesIn(reset_error_cases));

} // namespace
