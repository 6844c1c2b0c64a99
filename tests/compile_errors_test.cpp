// SPDX-License-Identifier: MIT
// Compile errors: pattern -> (code, position) for the parser, bracket expressions, escapes and the
// final analysis, checked narrow and wide, thrown and under no_throw.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::widen;

struct error_case {
    const char* pattern;
    syntax_option_type flags;
    int code;
    long position;
};

const error_case error_cases[] = {
    // Empty expressions and alternatives.
    {"", perl, error_empty, 0},
    {"", extended, error_empty, 0},
    {"|a", perl, error_empty, 0},
    {"a|", perl, error_empty, 2},
    {"(|a)", perl, error_empty, 1},
    {"(a|)", perl, error_empty, 3},
    {"(?=)", perl, error_empty, 4},
    {"(?!)", perl, error_empty, 4},
    {"(?>)", perl, error_empty, 4},
    // Parentheses.
    {"(", perl, error_paren, 1},
    {"(a", perl, error_paren, 2},
    {"a)", perl, error_paren, 1},
    {"((a)", perl, error_paren, 4},
    {"(?:a", perl, error_paren, 4},
    {"(?i", perl, error_paren, 3},
    {"(?i-", perl, error_paren, 4},
    {"(?i-s", perl, error_paren, 5},
    // Repeats with nothing repeatable before them.
    {"*a", perl, error_badrepeat, 0},
    {"+", perl, error_badrepeat, 0},
    {"?", extended, error_badrepeat, 0},
    {"a**", perl, error_badrepeat, 3},
    {"a{2}{3}", perl, error_badrepeat, 7},
    {"^*", perl, error_badrepeat, 2},
    {"$+", perl, error_badrepeat, 2},
    {"\\b+", perl, error_badrepeat, 3},
    {"\\A*", perl, error_badrepeat, 3},
    {"\\G?", perl, error_badrepeat, 3},
    {"a|*", perl, error_badrepeat, 3},
    {"{2}", perl, error_badrepeat, 3},
    {"a*?", extended, error_badrepeat, 3}, // no non-greedy repeats in POSIX extended
    // A possessive repeat cannot repeat again, nor make a non-repeatable thing repeat.
    {"a*+*", perl, error_badrepeat, 4},
    {"a++?", perl, error_badrepeat, 4},
    {"a*?+", perl, error_badrepeat, 4},
    {"a{2}+{3}", perl, error_badrepeat, 8},
    {"^*+", perl, error_badrepeat, 3},
    {"\\b++", perl, error_badrepeat, 4},
    {"(?i)++", perl, error_badrepeat, 6},
    {"a*+", extended, error_badrepeat, 3}, // no possessive repeats in POSIX extended
    {"a* + +", perl | free_spacing, error_badrepeat, 6},
    // Malformed (? constructs.
    {"(?", perl, error_badrepeat, 2},
    {"(?z)", perl, error_badrepeat, 2},
    {"(?<x)", perl, error_bad_pattern, 4},          // a group name must end with ">"
    {"(?<", perl, error_badrepeat, 3},
    {"(?(", perl, error_badrepeat, 3},
    {"(?(1", perl, error_badrepeat, 4},
    {"(?(1)", perl, error_badrepeat, 5},
    {"(?(x)a)", perl, error_backref, 3},            // a condition on a name no group has
    {"(?(?x)a)", perl, error_badrepeat, 4},
    {"(?(?<x)a)", perl, error_badrepeat, 5},
    // The condition of a conditional is not repeatable.
    {"(?(1)*a)", perl, error_badrepeat, 6},
    {"(?(?=a)*b)", perl, error_badrepeat, 8},
    {"(?(1)a|b|c)", perl, error_bad_pattern, 11},
    // Inline options that outlast their group cannot repeat.
    {"(?i)*", perl, error_badrepeat, 5},
    {"a(?i){2}", perl, error_badrepeat, 8},
    {"(a(?-i)+)", perl | icase, error_badrepeat, 8},
    // The opening of a group or an assertion is not repeatable (in basic syntax «\(» is).
    {"(*a)", perl, error_badrepeat, 2},
    {"(a|(+b))", perl, error_badrepeat, 5},
    {"(?:{2}a)", perl, error_badrepeat, 6},
    {"(?=*a)", perl, error_badrepeat, 4},
    {"(?<=?a)", perl, error_badrepeat, 5},
    {"(?<!*|a)", perl, error_badrepeat, 5},
    {"(?>+a)", perl, error_badrepeat, 4},
    {"( *a)", perl | free_spacing, error_badrepeat, 3},
    {"(?a)", extended, error_badrepeat, 2},
    {"x(*|b)", extended, error_badrepeat, 3},
    // Braces.
    {"}", perl, error_brace, 0},
    {"a}", perl, error_brace, 1},
    {"a{", perl, error_brace, 2},
    {"a{2", perl, error_brace, 3},
    {"a{2,", perl, error_brace, 4},
    {"a{ 2 ", perl, error_brace, 5},
    {"a{,2}", perl, error_badbrace, 2},
    {"a{x}", perl, error_badbrace, 2},
    {"a{2x}", perl, error_badbrace, 3},
    {"a{2,x}", perl, error_badbrace, 4},
    {"a{-1}", perl, error_badbrace, 4},
    {"a{1,-5}", perl, error_badbrace, 6},
    // Counts that do not fit in an int.
    {"a{99999999999}", perl, error_badbrace, 2},
    {"a{1,99999999999}", perl, error_badbrace, 4},
    {"a{3,2}", perl, error_range, 6},
    // Bracket expressions.
    {"[", perl, error_brack, 1},
    {"[a", perl, error_brack, 2},
    {"[a-z", perl, error_brack, 4},
    {"[a-", perl, error_brack, 3},
    {"[^", perl, error_brack, 2},
    {"[]", perl, error_brack, 2},
    {"[a-c-e]", perl, error_range, 4},
    {"[a-c-]", perl, error_range, 4},
    {"[ab-c-]", perl, error_range, 5},
    {"[c-a]", perl, error_range, 5},
    {"[c-a]", extended, error_range, 5},
    {"[[:nosuch:]]", perl, error_ctype, 3},
    {"[a[:<:]]", perl, error_ctype, 4},
    {"[[:<<:]]", perl, error_ctype, 3},
    {"[[:alpha", perl, error_brack, 8},
    {"[[:alpha:", perl, error_brack, 9},
    {"[[:alpha:x]", perl, error_brack, 9},
    {"[[:", perl, error_brack, 3},
    {"[[=", perl, error_brack, 3},
    {"[[=a", perl, error_brack, 4},
    {"[[=nosuch=]]", perl, error_collate, 3},
    {"[[.nosuch.]]", perl, error_collate, 3},
    {"[[.", perl, error_collate, 3},
    {"[[.a", perl, error_collate, 3},
    {"[[.a.", perl, error_collate, 3},
    {"[[.a.x]", perl, error_collate, 3},
    {"[\\D]", perl, error_escape, 2},
    {"[\\W]", extended, error_escape, 2},
    {"[\\", perl, error_escape, 2},
    // Escapes.
    {"\\", perl, error_escape, 1},
    {"a\\", perl, error_escape, 2},
    {"\\1(a)", perl, error_backref, 1},
    {"(a)\\2", perl, error_backref, 4},
    {"(a\\1)", perl, error_backref, 3},
    {"\\1", no_backrefs, error_escape, 1},
    {"\\8", perl, error_backref, 1},
    {"\\c", perl, error_escape, 2},
    {"\\x", perl, error_escape, 2},
    {"\\xg", perl, error_escape, 2},
    {"\\x{", perl, error_badbrace, 3},
    {"\\x{41", perl, error_badbrace, 5},
    {"\\x{}", perl, error_badbrace, 3},
    {"\\x{4g}", perl, error_badbrace, 4},
    {"\\x{fffffffff}", perl, error_badbrace, 3},
    {"\\p", perl, error_escape, 2},
    {"\\p{alpha", perl, error_escape, 8},
    {"\\p{nosuch}", perl, error_ctype, 3},
    {"\\P{}", perl, error_ctype, 3},
    {"\\pq", perl, error_ctype, 2},
    {"\\N{space", perl, error_escape, 8},
    {"\\N{nosuch}", perl, error_collate, 9},
    {"\\N{ch}", perl, error_escape, 5},
    {"\\Qab\\", perl, error_escape, 5},
    // Look-behind without a fixed width: found by the final analysis, reported at 0.
    {"(?<=a+)b", perl, error_brack, 0},
    {"(?<=a*|b)", perl, error_brack, 0}, // only the first alternative is measured
    {"(a)(?<=\\1)", perl, error_brack, 0},
    {"(?<=\\X)", perl, error_brack, 0},
    {"(?<=[[.ch.]])", perl, error_brack, 0},
    // Basic and literal selected together.
    {"a", basic_group | literal, error_bad_pattern, 0},
};

void PrintTo(const error_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec << " code=" << c.code
        << " position=" << c.position;
}

class compile_errors_test : public ::testing::TestWithParam<error_case> {};

TEST_P(compile_errors_test, narrow_throws_code_and_position)
{
    const error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, c.flags), std::make_pair(c.code, c.position));
}

TEST_P(compile_errors_test, wide_throws_code_and_position)
{
    const error_case& c = GetParam();
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), c.flags), std::make_pair(c.code, c.position));
}

TEST_P(compile_errors_test, no_throw_records_the_status)
{
    const error_case& c = GetParam();
    tavix::regex e;
    EXPECT_EQ(e.set_expression(c.pattern, c.flags), unsigned(c.code));
    EXPECT_EQ(e.status(), c.code);
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.str(), "");
    EXPECT_EQ(e.expression(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(table, compile_errors_test, ::testing::ValuesIn(error_cases));

// A set refused after its own members made the program storage move, under no_throw, inside a
// group that closes a case change: a parse that went on after the failure would append the
// closing toggle after the set. Every member count up to a few storage doublings is tried, so that the
// move happens for each width and set kind (the narrow set is a long one for its digraph).
template <class charT>
void refused_set_after_growth_keeps_the_status(const std::basic_string<charT>& digraph)
{
    auto text = [](const std::string& s) { return std::basic_string<charT>(s.begin(), s.end()); };
    for (std::size_t n = 0; n < 1200; n += 5) {
        std::basic_string<charT> pattern = text("((?i)[") + digraph;
        for (std::size_t i = 0; i < n; ++i)
            pattern += charT('a' + i % 26);
        pattern += text("z-a]b)c");
        tavix::basic_regex<charT> e;
        e.assign(pattern, no_throw);
        EXPECT_EQ(e.status(), error_range) << n;
        EXPECT_TRUE(e.empty()) << n;
    }
}

TEST(compile_errors_growth_test, refused_set_after_the_storage_moved)
{
    refused_set_after_growth_keeps_the_status<char>("[.ch.]");
    refused_set_after_growth_keeps_the_status<wchar_t>(L"");
}

// The message comes from the traits object and names the error.
TEST(compile_errors_message_test, thrown_error_carries_the_traits_message)
{
    try {
        tavix::regex e("[a");
        FAIL() << "compiled";
    } catch (const tavix::regex_error& x) {
        EXPECT_STREQ(x.what(), "Unmatched [ or [^");
        EXPECT_EQ(x.code(), error_brack);
    }
}

// Values that fit the wide character type but not the narrow one.
TEST(compile_errors_width_test, hex_value_beyond_char_fails_only_narrow)
{
    EXPECT_EQ(compile_error<char>("\\x{100}", perl), std::make_pair(int(error_badbrace), 6L));
    EXPECT_EQ(compile_error<char>("\\x{ff}", perl), std::make_pair(0, -1L));
    EXPECT_EQ(compile_error<wchar_t>(L"\\x{100}", perl), std::make_pair(0, -1L));
    EXPECT_EQ(compile_error<wchar_t>(L"\\x{10ffff}", perl), std::make_pair(0, -1L));
    // Octal: three digits after the 0 reach 511.
    EXPECT_EQ(compile_error<char>("\\0777", perl), std::make_pair(int(error_escape), 1L));
    EXPECT_EQ(compile_error<char>("\\0377", perl), std::make_pair(0, -1L));
    EXPECT_EQ(compile_error<wchar_t>(L"\\0777", perl), std::make_pair(0, -1L));
}

// A later failure never replaces the first status.
TEST(compile_errors_status_test, first_error_is_kept)
{
    tavix::regex e;
    // The set fails with error_brack at the end; the enclosing group would then report error_paren.
    EXPECT_EQ(e.set_expression("([a"), unsigned(error_brack));
    EXPECT_EQ(e.set_expression("(?<=a+)(b"), unsigned(error_paren));
}

} // namespace
