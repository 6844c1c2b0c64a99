// SPDX-License-Identifier: MIT
// The escapes pasted from other Perl-style engines: \R (a line break, CR LF as one unit), \h and
// \H (horizontal white space), \N alone (any character but a line separator), \o{...} (octal)
// and \g (numbered references past 9, and relative ones). Matches with every group, narrow and
// wide, and the errors with their positions.
#include "compile_support.hpp"
#include "search_spans.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::widen;

using search_spans::search;
using search_spans::spans;

struct escape_match_case {
    const char* pattern;
    syntax_option_type flags;
    std::string text;
    spans expected;
};

std::ostream& operator<<(std::ostream& os, const escape_match_case& c) { return os << c.pattern; }

// clang-format off
const escape_match_case escape_match_cases[] = {
    // \R: CR LF as one unit that never gives back its LF, else one line separator (LF, FF, CR)
    {"a\\Rb", perl, "a\r\nb", {0, 4}},
    {"a\\Rb", perl, "a\nb", {0, 3}},
    {"a\\Rb", perl, "a\fb", {0, 3}},
    {"a\\Rb", perl, "a\rb", {0, 3}},
    {"a\\Rb", perl, "a\vb", {}},                 // a vertical tab is no line separator here
    {"a\\R\\nb", perl, "a\r\nb", {}},           // the LF is never given back
    {"a\\R\\nb", perl, "a\n\nb", {0, 4}},
    {"\\R{2}", perl, "\r\n\r", {0, 3}},
    {"(\\R)+x", perl, "\n\r\n\rx", {0, 5, 3, 4}}, // a repeat takes the whole break
    {"(a\\R)b", perl, "a\r\nb", {0, 4, 0, 3}},
    {"^\\R$", perl, "x\n\r\n\ny", {2, 4}},
    {"(?i)A\\R", perl, "a\r\n", {0, 3}},
    {"a|\\R", perl, "\r\n", {0, 2}},
    // \h and \H: tab, space and no-break space
    {"\\h+", perl, "a \t\xA0" "b", {1, 4}},
    {"\\h", perl, "\n\r\f\v", {}},
    {"\\H+", perl, " ab\n ", {1, 4}},
    {"[\\h]+", perl, "x \ty", {1, 3}},
    {"[^\\hx]+", perl, "x ab\t", {2, 4}},
    {"[a\\h]+", perl, "b a a\tb", {1, 6}},
    {"(?x) a \\h b", perl, "a b", {0, 3}},      // free spacing drops the space, not \h
    // \N: any character but a line separator, whatever the dot takes; \N{...} keeps its meaning
    {"\\N+", perl, "ab\ncd", {0, 2}},
    {"\\N", perl, "\r\f\n", {}},
    {"(?s)\\N+", dot_matches_newline, "ab\ncd", {0, 2}},
    {"\\N{space}\\N", perl, " x", {0, 2}},
    {"(\\N*)\\n(\\N*)", perl, "ab\ncd", {0, 5, 0, 2, 3, 5}},
    // \g: numbered references, absolute or counted back from the last group opened
    {"(a)\\g1", perl, "aa", {0, 2, 0, 1}},
    {"(a)\\g{1}", perl, "aa", {0, 2, 0, 1}},
    {"(a)(b)\\g{-1}", perl, "abb", {0, 3, 0, 1, 1, 2}},
    {"(a)(b)\\g-2", perl, "aba", {0, 3, 0, 1, 1, 2}},
    {"(?i)(a)\\g1", perl, "aA", {0, 2, 0, 1}},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\g{12}\\g11\\10", perl, "abcdefghijkllka0",
     {0, 16, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12}}, // \10 is \1 and 0
    // \o{...}: octal, with the range rule of \x{...}
    {"\\o{141}", perl, "bab", {1, 2}},
    {"\\o{0}", perl, std::string("a\0", 2), {1, 2}},
    {"[\\o{141}-\\o{143}]+", perl, "xabcd", {1, 4}},
    {"\\o{377}", perl, "a\xff", {1, 2}},
    {"\\o{12}\\o{15}", perl, "\n\r", {0, 2}},
};
// clang-format on


class parser_perl_escapes_test : public ::testing::TestWithParam<escape_match_case> {};

TEST_P(parser_perl_escapes_test, narrow_matches_every_group)
{
    const escape_match_case& c = GetParam();
    EXPECT_EQ(search<char>(c.pattern, c.flags, c.text), c.expected);
}

TEST_P(parser_perl_escapes_test, wide_matches_every_group)
{
    const escape_match_case& c = GetParam();
    EXPECT_EQ(search<wchar_t>(widen(c.pattern), c.flags, widen(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, parser_perl_escapes_test, ::testing::ValuesIn(escape_match_cases));

// Wide characters add NEL, LS and PS to the line breaks and the Unicode space separators to \h.
TEST(parser_perl_escapes_wide_test, wide_only_members)
{
    const struct {
        const wchar_t* pattern;
        std::wstring text;
        spans expected;
    } cases[] = {
        {L"a\\Rb", L"a\x85" L"b", {0, 3}},
        {L"a\\Rb", L"a\x2028" L"b", {0, 3}},
        {L"a\\Rb", L"a\x2029" L"b", {0, 3}},
        {L"\\N+", L"ab\x2028" L"c", {0, 2}},
        {L"\\h+", L"x\x1680\x180E\x2000\x200A\x202F\x205F\x3000y", {1, 8}},
        {L"\\h", L"\x200B\x2028\x85", {}},
        {L"\\H+", L"\x3000" L"ab\x2001", {1, 3}},
        {L"\\o{20050}", L"a\x2028", {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search<wchar_t>(c.pattern, perl, c.text), c.expected) << "case " << (&c - cases);
    // Narrow, NEL is an ordinary character.
    EXPECT_EQ(search<char>("a\\Rb", perl, "a\x85" "b"), spans{});
}

struct escape_error_case {
    const char* pattern;
    int code;
    long position;
};

std::ostream& operator<<(std::ostream& os, const escape_error_case& c) { return os << c.pattern; }

const escape_error_case escape_error_cases[] = {
    {"\\o", error_escape, 2},
    {"\\o141", error_escape, 2},
    {"\\o{", error_badbrace, 3},
    {"\\o{}", error_badbrace, 3},
    {"\\o{18}", error_badbrace, 4},
    {"\\o{141", error_badbrace, 6},
    {"\\o{400}", error_badbrace, 6},       // past the narrow range, as \x{100} is
    {"[\\H]", error_escape, 2},            // a complement cannot stand in a set
    {"[\\R]", error_escape, 2},            // nor a sequence
    {"\\N{", error_escape, 3},
    {"\\g", error_backref, 2},
    {"(a)\\g{", error_backref, 6},
    {"(a)\\g{}", error_backref, 6},
    {"(a)\\g0", error_backref, 5},
    {"(a)\\g{-0}", error_backref, 7},
    {"(a)\\g2", error_backref, 5},
    {"(a)\\g{-2}", error_backref, 7},
    {"(a)\\g{1", error_backref, 7},
    {"(a\\g1)", error_backref, 4},          // the group has not closed
    {"(a)\\g{x}", error_backref, 6},
};

class parser_perl_escapes_error_test : public ::testing::TestWithParam<escape_error_case> {};

TEST_P(parser_perl_escapes_error_test, narrow_throws_code_and_position)
{
    const escape_error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, perl), std::make_pair(c.code, c.position));
}

INSTANTIATE_TEST_SUITE_P(table, parser_perl_escapes_error_test, ::testing::ValuesIn(escape_error_cases));

} // namespace
