// SPDX-License-Identifier: MIT
// Named groups: the three ways to open one, the five ways to refer back to one and the three
// conditions on one. A name adds no state (each row compiles to the program of its numbered
// spelling), matches with every group narrow and wide, and results, format strings and the
// POSIX interface read groups by name. Errors carry the position of the name at fault.
#include "compile_support.hpp"
#include "search_spans.hpp"

#include <gtest/gtest.h>

#include <tavix/cregex.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::summary;
using compile_support::widen;

using search_spans::search;
using search_spans::spans;

struct named_case {
    const char* pattern;
    const char* numbered; // the same expression with plain groups and numbered references
    const char* text;
    spans expected;
};

std::ostream& operator<<(std::ostream& os, const named_case& c) { return os << c.pattern << " on " << c.text; }

// clang-format off
const named_case named_cases[] = {
    // The three openings
    {"(?<y>\\d+)-(?'m'\\d+)-(?P<d>\\d+)", "(\\d+)-(\\d+)-(\\d+)", "on 2024-01-15", {3, 13, 3, 7, 8, 10, 11, 13}},
    {"(?<_a1>x)(y)", "(x)(y)", "xy", {0, 2, 0, 1, 1, 2}},
    {"(a)(?<n>b)(c)", "(a)(b)(c)", "abc", {0, 3, 0, 1, 1, 2, 2, 3}},     // names take the next number
    // The five references
    {"(?<a>x)\\k<a>", "(x)\\1", "xxy", {0, 2, 0, 1}},
    {"(?<a>x)\\k'a'", "(x)\\1", "xx", {0, 2, 0, 1}},
    {"(?<a>x)\\k{a}", "(x)\\1", "xx", {0, 2, 0, 1}},
    {"(?<a>x)\\g{a}", "(x)\\1", "xx", {0, 2, 0, 1}},
    {"(?<a>x)(?P=a)", "(x)\\1", "xx", {0, 2, 0, 1}},
    {"(?<a>.)\\k<a>", "(.)\\1", "abccd", {2, 4, 2, 3}},
    {"(?i)(?<a>x)\\k<a>", "(?i)(x)\\1", "xX", {0, 2, 0, 1}},
    {"(?<a>a|b)(?<b>c)\\k<b>\\k<a>", "(a|b)(c)\\2\\1", "bccb", {0, 4, 0, 1, 1, 2}},
    // Inside a repeat: the group holds its last iteration, the reference follows it
    {"(?:(?<d>\\d),)+\\k<d>", "(?:(\\d),)+\\1", "1,2,2", {0, 5, 2, 3}},
    {"(?<w>[ab])+", "([ab])+", "abba", {0, 4, 3, 4}},
    {"(?<o>x)?y", "(x)?y", "y", {0, 1, -1, -1}},
    // The three conditions
    {"(?<n>a)?(?(<n>)b|c)", "(a)?(?(1)b|c)", "ab", {0, 2, 0, 1}},
    {"(?<n>a)?(?('n')b|c)", "(a)?(?(1)b|c)", "c", {0, 1, -1, -1}},
    {"(?<n>a)?(?(n)b|c)", "(a)?(?(1)b|c)", "ac", {1, 2, -1, -1}},
    {"(?<n>a)?(?(n)b)", "(a)?(?(1)b)", "x", {0, 0, -1, -1}},
    {"(?<q>\")?\\w+(?(q)\")", "(\")?\\w+(?(1)\")", "\"hi\" \"yo", {0, 4, 0, 1}},
    // Free spacing leaves names alone
    {"(?x) (?<a> x ) \\k<a>", "(?x) ( x ) \\1", "xx", {0, 2, 0, 1}},
};
// clang-format on

class parser_named_groups_test : public ::testing::TestWithParam<named_case> {};

TEST_P(parser_named_groups_test, compiles_to_the_numbered_program)
{
    const named_case& c = GetParam();
    EXPECT_EQ(summary(tavix::regex(c.pattern)), summary(tavix::regex(c.numbered)));
    EXPECT_EQ(summary(tavix::wregex(widen(c.pattern))), summary(tavix::wregex(widen(c.numbered))));
}

TEST_P(parser_named_groups_test, narrow_matches_every_group)
{
    const named_case& c = GetParam();
    EXPECT_EQ(search<char>(c.pattern, perl, c.text), c.expected);
}

TEST_P(parser_named_groups_test, wide_matches_every_group)
{
    const named_case& c = GetParam();
    EXPECT_EQ(search<wchar_t>(widen(c.pattern), perl, widen(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, parser_named_groups_test, ::testing::ValuesIn(named_cases));

struct named_error_case {
    const char* pattern;
    int code;
    long position;
};

std::ostream& operator<<(std::ostream& os, const named_error_case& c) { return os << c.pattern; }

// clang-format off
const named_error_case named_error_cases[] = {
    // Malformed names: where the name goes wrong
    {"(?<1a>x)", error_badrepeat, 3},          // not a name, and no look-behind either
    {"(?<a-b>x)", error_bad_pattern, 4},
    {"(?<ab", error_bad_pattern, 5},
    {"(?'a>x)", error_bad_pattern, 4},
    {"(?''x)", error_bad_pattern, 3},
    {"(?P<>x)", error_bad_pattern, 4},
    {"(?Px)", error_badrepeat, 3},
    {"(?P", error_badrepeat, 3},
    {"(?<a>x)\\k<a", error_bad_pattern, 11},
    {"(?<a>x)\\k<a}", error_bad_pattern, 11},
    {"(?<a>x)\\k", error_backref, 9},
    {"(?<a>x)\\ka", error_backref, 9},
    {"(?<a>x)\\g{a", error_bad_pattern, 11},
    {"(?<a>x)(?P=a", error_bad_pattern, 12},
    {"(?<a>x)(?('a)y)", error_bad_pattern, 12},
    {"(?<a>x)(?(<a)y)", error_bad_pattern, 12},
    {"(?<a>x)(?(<a>y)", error_badrepeat, 13},
    // Unknown names, and groups that have not closed yet: at the name
    {"(?<a>x)\\k<b>", error_backref, 10},
    {"(?<a>x)\\k'ab'", error_backref, 10},
    {"(?<a>x)\\g{b}", error_backref, 10},
    {"(?<a>x)(?P=b)", error_backref, 11},
    {"(?<a>x\\k<a>)", error_backref, 9},
    {"\\k<a>(?<a>x)", error_backref, 3},
    {"(?(<b>)x)", error_backref, 4},
    {"(?(b)x)", error_backref, 3},
    {"(?<a>x)(?('b')y)", error_backref, 11},
    // A name is given once, outside a branch reset
    {"(?<a>x)(?<a>y)", error_bad_pattern, 10},
    {"(?<a>x)|(?'a'y)", error_bad_pattern, 11},
    {"(?<a>(?P<a>y))", error_bad_pattern, 9},
};
// clang-format on

class parser_named_groups_error_test : public ::testing::TestWithParam<named_error_case> {};

TEST_P(parser_named_groups_error_test, narrow_and_wide_throw_code_and_position)
{
    const named_error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, perl), std::make_pair(c.code, c.position));
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), perl), std::make_pair(c.code, c.position));
}

INSTANTIATE_TEST_SUITE_P(table, parser_named_groups_error_test, ::testing::ValuesIn(named_error_cases));

// Outside the Perl syntax nothing of this is special: \k is the letter k.
TEST(parser_named_groups_syntax_test, other_syntaxes_keep_their_meaning)
{
    EXPECT_EQ(search<char>("a\\kb", extended, "akb"), (spans{0, 3}));
    EXPECT_EQ(search<char>("a\\kb", basic, "akb"), (spans{0, 3}));
    EXPECT_EQ(search<char>("[\\k]", perl, "k"), (spans{0, 1}));
    EXPECT_EQ(compile_error<char>("(?<a>x)", extended).first, error_badrepeat);
}

// A small fixture: one date pattern and one search, read back by name every way there is.
class named_results_test : public ::testing::Test {
protected:
    named_results_test() : e("(?<y>\\d{4})-(?<m>\\d\\d)(?:-(?<d>\\d\\d))?") {}
    tavix::regex e;
    tavix::smatch m;
    const std::string text = "due 2024-07, paid 2024-08-09";
};

TEST_F(named_results_test, reads_groups_by_name)
{
    ASSERT_TRUE(tavix::regex_search(text, m, e));
    EXPECT_EQ(m["y"].str(), "2024");
    EXPECT_EQ(m.str("m"), "07");
    EXPECT_EQ(m.position("m"), 9);
    EXPECT_EQ(m.length("y"), 4);
    // A group that took no part, and a name the expression does not have, read alike.
    EXPECT_FALSE(m["d"].matched);
    EXPECT_EQ(m.position("d"), -1);
    EXPECT_EQ(m.length("d"), 0);
    EXPECT_EQ(m.str("d"), "");
    EXPECT_FALSE(m["nope"].matched);
    EXPECT_EQ(m.position("nope"), -1);
    EXPECT_EQ(m.str(""), "");
    EXPECT_EQ(&m["nope"], &m[100]);
}

TEST_F(named_results_test, names_follow_the_result_through_copies_and_outlive_the_expression)
{
    tavix::sregex_iterator i(text.begin(), text.end(), e), end;
    ASSERT_NE(i, end);
    ++i;
    ASSERT_NE(i, end);
    EXPECT_EQ((*i)["d"].str(), "09");
    tavix::smatch copy;
    {
        tavix::regex shortlived("(?<d>\\d\\d)$");
        ASSERT_TRUE(tavix::regex_search(text, m, shortlived));
        copy = m;
    }
    EXPECT_EQ(copy.str("d"), "09");
    tavix::smatch swapped;
    swapped.swap(copy);
    EXPECT_EQ(swapped.str("d"), "09");
    EXPECT_EQ(copy.str("d"), "");
    // Matched again with an expression without names, a result forgets the old ones.
    ASSERT_TRUE(tavix::regex_search(text, swapped, tavix::regex("(\\d\\d)$")));
    EXPECT_FALSE(swapped["d"].matched);
}

TEST_F(named_results_test, lists_the_names_of_an_expression)
{
    EXPECT_EQ(e.group_names(), (std::vector<std::string>{"y", "m", "d"}));
    EXPECT_EQ(e.group_number("d"), 3);
    EXPECT_EQ(e.group_number("x"), -1);
    EXPECT_EQ(e.mark_count(), 4u);
    EXPECT_TRUE(tavix::regex("(a)").group_names().empty());
    EXPECT_TRUE(tavix::regex().group_names().empty());
    // Under nosubs a named group captures nothing and names nothing.
    EXPECT_TRUE(tavix::regex("(?<a>x)", perl | nosubs).group_names().empty());
    // A failed compile keeps the names of the expression it did not replace.
    tavix::regex kept("(?<k>x)");
    EXPECT_THROW(kept.assign("(?<k>x"), tavix::regex_error);
    EXPECT_EQ(kept.group_names(), (std::vector<std::string>{"k"}));
    const tavix::wregex wide(L"(?<a_2>x)(?<b>y)");
    EXPECT_EQ(wide.group_names(), (std::vector<std::wstring>{L"a_2", L"b"}));
}

TEST_F(named_results_test, wide_results_read_by_name)
{
    const std::wstring wtext = L"paid 2024-08-09";
    tavix::wsmatch w;
    ASSERT_TRUE(tavix::regex_search(wtext, w, tavix::wregex(L"(?<y>\\d{4})-(?<m>\\d\\d)")));
    EXPECT_EQ(w.str(L"m"), L"08");
    EXPECT_EQ(w.position(L"y"), 5);
}

struct named_format_case {
    const char* format;
    match_flag_type flags;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const named_format_case& c) { return os << c.format; }

// clang-format off
const named_format_case named_format_cases[] = {
    {"${m}/${y}", format_default, "07/2024"},
    {"$+{y}.$+{m}", format_default, "2024.07"},
    {"${2}:${1}", format_default, "07:2024"},
    {"[${d}][$+{none}]", format_default, "[][]"},       // unmatched and unknown write nothing
    {"${y", format_default, "${y"},                     // unclosed: text
    {"${}", format_default, "${}"},
    {"$+y", format_default, "$+y"},
    {"${a{b}", format_default, "${a{b}"},
    {"${99999999999}", format_default, ""},           // too big for a group: none
    {"(?{d}day:no day) (?{m}$+{m})", format_all, "no day 07"},
    {"(?{nope}x:y)(?{1}z)", format_all, "yz"},
    {"(?{m)", format_all, "?{m"},
    {"${m}", format_sed, "${m}"},                       // sed has no $ references
};
// clang-format on

class named_format_test : public ::testing::TestWithParam<named_format_case> {};

TEST_P(named_format_test, formats_by_name_narrow_and_wide)
{
    const named_format_case& c = GetParam();
    const std::string text = "2024-07";
    tavix::smatch m;
    ASSERT_TRUE(tavix::regex_search(text, m, tavix::regex("(?<y>\\d{4})-(?<m>\\d\\d)(?:-(?<d>\\d\\d))?")));
    EXPECT_EQ(m.format(c.format, c.flags), c.expected);
    const std::wstring wtext = widen(text);
    tavix::wsmatch w;
    ASSERT_TRUE(tavix::regex_search(wtext, w, tavix::wregex(L"(?<y>\\d{4})-(?<m>\\d\\d)(?:-(?<d>\\d\\d))?")));
    EXPECT_EQ(w.format(widen(c.format), c.flags), widen(c.expected));
}

INSTANTIATE_TEST_SUITE_P(table, named_format_test, ::testing::ValuesIn(named_format_cases));

TEST(named_format_replace_test, replaces_through_names)
{
    EXPECT_EQ(tavix::regex_replace(std::string("a=1, b=22"), tavix::regex("(?<k>\\w)=(?<v>\\d+)"), "${v}:${k}"),
              "1:a, 22:b");
}

TEST(named_posix_test, re_nsub_counts_named_groups)
{
    tavix::regex_tA re;
    ASSERT_EQ(tavix::regcompA(&re, "(?<a>x)(y)(?'b'z)(?:w)", tavix::REG_PERLSYNTAX), 0);
    EXPECT_EQ(re.re_nsub, 3u);
    tavix::regmatch_t pm[4];
    ASSERT_EQ(tavix::regexecA(&re, "xyzw", 4, pm, 0), 0);
    EXPECT_EQ(pm[3].rm_so, 2);
    EXPECT_EQ(pm[3].rm_eo, 3);
    tavix::regfreeA(&re);
}

} // namespace
