// SPDX-License-Identifier: MIT
// Recursion and calls of groups: (?R), (?0), (?n), (?-n), (?+n), (?&name), (?P>name), and the
// conditions (?(R)...), (?(Rn)...), (?(R&name)...). A called group may be backtracked into, and
// what it captures is undone when it returns, as in Perl (every row's expectation is Perl's).
// Matches with every group narrow and wide, the program, the errors, and the bounds: recursion
// that consumes nothing ends in "Regular expression too big", deep recursion that consumes works
// until the stack blocks run out, and neither crashes.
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

struct recursion_case {
    const char* pattern;
    const char* text;
    spans expected;
};

std::ostream& operator<<(std::ostream& os, const recursion_case& c) { return os << c.pattern << " on " << c.text; }

// clang-format off
const recursion_case recursion_cases[] = {
    // The call forms
    {"(a(?1)?b)", "aabb", {0, 4, 0, 4}},
    {"\\((?:[^()]++|(?R))*\\)", "x(a(b)c)", {1, 8}},
    {"^(\\((?:[^()]|(?1))*\\))$", "(a(b)c)", {0, 7, 0, 7}},
    {"(?:a(?0)?b)", "aabbb", {0, 4}},
    {"(?<p>\\[(?:[^][]|(?&p))*\\])", "z[a[b]c]", {1, 8, 1, 8}},
    {"(?P<x>a|b(?P>x))", "bbba", {0, 4, 0, 4}},
    {"(a)(?-1)", "aa", {0, 2, 0, 1}},
    {"(?+1)(a)", "aa", {0, 2, 1, 2}},
    {"(?1)(a|b)", "ba", {0, 2, 1, 2}},                   // a call before its group
    {"(?&d)-(?<d>\\d+)", "12-345", {0, 6, 3, 6}},
    {"(a(?2))(b)", "ab", {}},                             // the call takes the "b"
    // Captures inside a call are undone when it returns
    {"(a)(?1)(b)", "aab", {0, 3, 0, 1, 2, 3}},
    {"(?:(a)|b)(?1)", "ba", {0, 2, -1, -1}},
    {"((a)|b)(?1)", "ab", {0, 2, 0, 1, 0, 1}},
    {"(\\w)(?:(?R)|\\w?)\\1", "abcba", {0, 5, 0, 1}},
    {"^((.)(?1)\\2|.?)$", "racecar", {0, 7, 0, 7, 0, 1}},
    {"((?>(b))|a)(?1)x", "abx", {0, 3, 0, 1, -1, -1}},   // even inside an independent group
    {"(a)(?:(?>(?1)(b)))c", "aabc", {0, 4, 0, 1, 2, 3}},
    // Backtracking into a call, and calls under repeats and options
    {"((?>a|ab)(?1)?c)", "abac", {2, 4, 2, 4}},
    {"(a|b(?1))", "bba", {0, 3, 0, 3}},
    {"^(a(?1)?)$", "aaa", {0, 3, 0, 3}},
    {"(a)(?1)++b", "aaab", {0, 4, 0, 1}},
    {"(a(?1)?(a+))b", "aaaab", {0, 5, 0, 4, 3, 4}},      // a+ gives back for the caller's a+
    {"(a(?1)?(aa?))b", "aaaab", {0, 5, 0, 4, 3, 4}},
    {"(?i)(a)(?1)", "aA", {0, 2, 0, 1}},
    {"(?|(a)|(b))(?1)", "ba", {0, 2, 0, 1}},            // the first group of a shared number
    // Recursion conditions
    {"((?(R)a|b)(?1)?)", "bab", {0, 2, 0, 2}},
    {"((?(R1)a|b)(?1)?)", "baa", {0, 3, 0, 3}},
    {"(?<n>x(?(R&n)y|z)(?&n)?)", "xzxy", {0, 4, 0, 4}},
    {"(x)(?(R)a|b)(?1)?", "xb", {0, 2, 0, 1}},
};
// clang-format on

class parser_recursion_test : public ::testing::TestWithParam<recursion_case> {};

TEST_P(parser_recursion_test, narrow_matches_every_group)
{
    const recursion_case& c = GetParam();
    EXPECT_EQ(search<char>(c.pattern, perl, c.text), c.expected);
}

TEST_P(parser_recursion_test, wide_matches_every_group)
{
    const recursion_case& c = GetParam();
    EXPECT_EQ(search<wchar_t>(widen(c.pattern), perl, widen(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, parser_recursion_test, ::testing::ValuesIn(recursion_cases));

TEST(parser_recursion_program_test, a_call_links_to_its_group)
{
    EXPECT_EQ(summary(tavix::regex("(a)(?1)")),
              "startmark index=1 | literal \"a\" | endmark index=1 | recurse index=1 alt=#0 | match");
    EXPECT_NE(summary(tavix::wregex(L"a(?R)?")).find("recurse index=0 alt=#0"), std::string::npos);
    EXPECT_EQ(summary(tavix::regex("(a)(?(R1)b)")),
              "startmark index=1 | literal \"a\" | endmark index=1 | startmark index=-4 | alt alt=#7 null=2 "
              "next=[b] skip=[\\x00-\\xff] | assert_recursion index=1 | literal \"b\" | endmark index=-4 | match");
}

struct recursion_error_case {
    const char* pattern;
    int code;
    long position;
};

std::ostream& operator<<(std::ostream& os, const recursion_error_case& c) { return os << c.pattern; }

// clang-format off
const recursion_error_case recursion_error_cases[] = {
    {"(a)(?2)", error_backref, 5},
    {"(?1)", error_backref, 2},
    {"(a)(?-2)", error_backref, 5},
    {"(a)(?-0)", error_backref, 5},
    {"(a)(?+0)", error_backref, 5},
    {"(a)(?+1)", error_backref, 5},                   // no group opens after it
    {"(a)(?99999999999)", error_backref, 5},
    {"(a)(?1", error_badrepeat, 6},
    {"(a)(?1b)", error_badrepeat, 6},
    {"(?&x)(?<y>a)", error_backref, 3},
    {"(?&)", error_bad_pattern, 3},
    {"(?&a", error_bad_pattern, 4},
    {"(?P>x)", error_backref, 4},
    {"(a)(?(R2)b)", error_backref, 7},
    {"(a)(?(R&z)b)", error_backref, 8},
    {"(a)(?(R1b)", error_badrepeat, 8},
    {"(?<=(?1))(a)", error_brack, 0},                 // a call has no fixed width
};
// clang-format on

class parser_recursion_error_test : public ::testing::TestWithParam<recursion_error_case> {};

TEST_P(parser_recursion_error_test, narrow_and_wide_throw_code_and_position)
{
    const recursion_error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, perl), std::make_pair(c.code, c.position));
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), perl), std::make_pair(c.code, c.position));
}

INSTANTIATE_TEST_SUITE_P(table, parser_recursion_error_test, ::testing::ValuesIn(recursion_error_cases));

// Recursion that consumes nothing never ends by itself: the stack blocks end it.
TEST(parser_recursion_bounds_test, recursion_without_consuming_is_too_big)
{
    for (const char* pattern : {"(?R)", "a|(?R)", "(?0)?a", "(a|(?1)b)", "(?1)(x?(?1))", "(?(R)(?R)|(?R))"}) {
        SCOPED_TRACE(pattern);
        const tavix::regex e(pattern);
        tavix::cmatch m;
        try {
            tavix::regex_search("bbb", m, e);
            ADD_FAILURE() << "no error";
        } catch (const tavix::regex_limit_error& x) {
            EXPECT_EQ(x.bound(), tavix::regex_limit_error::stack_blocks);
            EXPECT_STREQ(x.what(), "Regular expression too big");
        }
        // The matcher gave its blocks back: the expression still works on other text.
        EXPECT_NO_THROW(tavix::regex_search("", m, tavix::regex("x")));
    }
}

// Balanced brackets nested deep, with groups to save at every call: the frames cross many
// stack blocks and the captures come back right.
TEST(parser_recursion_bounds_test, deep_recursion_that_consumes)
{
    const tavix::regex e("^(?<all>(?<open>\\()(?:(?&all))?(?<close>\\)))$");
    const std::size_t depth = 2000;
    const std::string text = std::string(depth, '(') + std::string(depth, ')');
    tavix::smatch m;
    ASSERT_TRUE(tavix::regex_search(text, m, e));
    EXPECT_EQ(m.length("all"), static_cast<long>(2 * depth));
    EXPECT_EQ(m.position("open"), 0);
    EXPECT_EQ(m.position("close"), static_cast<long>(2 * depth - 1));
    const std::wstring wide = widen(text);
    tavix::wsmatch w;
    ASSERT_TRUE(tavix::regex_search(wide, w, tavix::wregex(widen("^(?<all>(?<open>\\()(?:(?&all))?(?<close>\\)))$"))));
    EXPECT_EQ(w.position(L"close"), static_cast<long>(2 * depth - 1));
    // Deeper than the blocks allow: an error, not a crash.
    const std::string deeper = std::string(200000, '(') + std::string(200000, ')');
    EXPECT_THROW(tavix::regex_search(deeper, m, e), tavix::regex_limit_error);
}

} // namespace
