// SPDX-License-Identifier: MIT
// Possessive repeats (X*+, X++, X?+, X{n,m}+): each row's pattern must compile to exactly the
// program of the independent sub-expression it abbreviates, and must match with every group as
// the table says, narrow and wide.
#include "compile_support.hpp"
#include "search_spans.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using compile_support::summary;
using compile_support::widen;

using search_spans::search;
using search_spans::spans;

struct possessive_case {
    const char* pattern;
    const char* spelled_out; // the same expression written with (?>...)
    const char* text;
    spans expected;
};

// clang-format off
const possessive_case possessive_cases[] = {
    // Single characters: the repeat never gives back what it took
    {"a*+a", "(?>a*)a", "aaa", {}},
    {"a*+b", "(?>a*)b", "aab", {0, 3}},
    {"a++", "(?>a+)", "baab", {1, 3}},
    {"a?+a", "(?>a?)a", "a", {}},
    {"a?+a", "(?>a?)a", "aa", {0, 2}},
    {"xa{1,3}+a", "x(?>a{1,3})a", "xaaaa", {0, 5}},
    {"xa{1,3}+a", "x(?>a{1,3})a", "xaaa", {}},
    {"a{2}+a", "(?>a{2})a", "aaa", {0, 3}},
    {"a{2,}+", "(?>a{2,})", "aaaa", {0, 4}},
    {"ba++", "b(?>a+)", "xbaa", {1, 4}},                  // only the last literal repeats
    // Sets and classes
    {"[ab]*+b", "(?>[ab]*)b", "aab", {}},
    {"[ab]?+b", "(?>[ab]?)b", "b", {}},
    {"[ab]?+b", "(?>[ab]?)b", "bb", {0, 2}},
    {"\\w++\\b", "(?>\\w+)\\b", "ab c", {0, 2}},
    {"\\d++1", "(?>\\d+)1", "2211", {}},
    {"[^x]++x", "(?>[^x]+)x", "abx", {0, 3}},
    {".*+x", "(?>.*)x", "abx", {}},
    // Groups, with every capture
    {"(a|ab)++c", "(?>(a|ab)+)c", "abc", {}},                // no second try of the alternation
    {"(a|ab)++c", "(?>(a|ab)+)c", "aac", {0, 3, 1, 2}},
    {"(ab|a)*+b", "(?>(ab|a)*)b", "aab", {2, 3, -1, -1}}, // no capture left from failed starts
    {"(ab|a)*+c", "(?>(ab|a)*)c", "abac", {0, 4, 2, 3}},
    {"(?:a|b)++(b)", "(?>(?:a|b)+)(b)", "abb", {}},
    {"(a)(b)?+b", "(a)(?>(b)?)b", "abb", {0, 3, 0, 1, 1, 2}},
    {"(a)(b)?+b", "(a)(?>(b)?)b", "ab", {}},
    // Inside other groups and alternations, and repeated from outside
    {"x(a++|b)y", "x((?>a+)|b)y", "xaay", {0, 4, 1, 3}},
    {"(?:a*+|b)a", "(?:(?>a*)|b)a", "aa", {}},
    {"(?:a*+|b)a", "(?:(?>a*)|b)a", "ba", {0, 2}},
    {"(?:a++b)+", "(?:(?>a+)b)+", "abaab", {0, 5}},
    {"(?=a++b)\\w", "(?=(?>a+)b)\\w", "aab", {0, 1}},
    {"(?>a++)b", "(?>(?>a+))b", "aab", {0, 3}},
    {"(?i)a++B", "(?i)(?>a+)B", "AaB", {0, 3}},
    // Free spacing: white space may stand before the repeat and between it and its modifier
    {"(?x)a *\t+ a", "(?x)(?>a*)a", "aa", {}},
    {"(?x)a{1,2} + b", "(?x)(?>a{1,2})b", "aab", {0, 3}},
    {"(?x)a* ? b", "(?x)a*?b", "ab", {0, 2}},
};
// clang-format on

std::ostream& operator<<(std::ostream& os, const possessive_case& c)
{
    return os << c.pattern << " on " << c.text;
}


class parser_possessive_test : public ::testing::TestWithParam<possessive_case> {};

TEST_P(parser_possessive_test, compiles_to_the_independent_sub_expression)
{
    const possessive_case& c = GetParam();
    EXPECT_EQ(summary(tavix::regex(c.pattern)), summary(tavix::regex(c.spelled_out)));
    EXPECT_EQ(summary(tavix::wregex(widen(c.pattern))), summary(tavix::wregex(widen(c.spelled_out))));
}

TEST_P(parser_possessive_test, narrow_matches_every_group)
{
    const possessive_case& c = GetParam();
    EXPECT_EQ(search<char>(c.pattern, tavix::regex_constants::perl, c.text), c.expected);
}

TEST_P(parser_possessive_test, wide_matches_every_group)
{
    const possessive_case& c = GetParam();
    EXPECT_EQ(search<wchar_t>(widen(c.pattern), tavix::regex_constants::perl, widen(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, parser_possessive_test, ::testing::ValuesIn(possessive_cases));

} // namespace
