// SPDX-License-Identifier: MIT
// Literal syntax: every character of the pattern, operators included, is plain text that merges
// into one literal state; only the empty pattern is an error. Checked as programs, as searches and
// for the options of other syntaxes, which must change nothing here. Narrow and wide.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::summary;
using compile_support::widen;

struct literal_case {
    const char* pattern;
    syntax_option_type flags;
    const char* states;
};

// Operators of every syntax, and the modifiers of every group, leave the text as it is.
const literal_case literal_cases[] = {
    {"a.b*", literal, "literal \"a.b*\" | match"},
    {"^(a|b)+?[x]{2}\\1$", literal, "literal \"^(a|b)+?[x]{2}\\\\1$\" | match"},
    {"\\(a\\)\\{1\\}", literal, "literal \"\\\\(a\\\\)\\\\{1\\\\}\" | match"},
    {"(?i)x", literal, "literal \"(?i)x\" | match"},
    // Free spacing belongs to the perl group: spaces and "#" stay.
    {"a b #c", literal | free_spacing, "literal \"a b #c\" | match"},
    {"a\\", literal | emacs_extensions | escaped_bar, "literal \"a\\\\\" | match"},
    // Folded under icase, and nothing else changes.
    {"aB.[", literal | icase, "literal \"ab.[\" | match"},
};

TEST(parser_literal_test, programs_narrow_and_wide)
{
    for (const literal_case& c : literal_cases) {
        SCOPED_TRACE(c.pattern);
        const tavix::regex narrow(c.pattern, c.flags);
        const tavix::wregex wide(widen(c.pattern), c.flags);
        EXPECT_EQ(summary(narrow), c.states);
        EXPECT_EQ(summary(wide), c.states);
        EXPECT_EQ(narrow.mark_count(), 1u);
        EXPECT_EQ(narrow.str(), c.pattern);
    }
}

TEST(parser_literal_test, empty_pattern_is_the_only_error)
{
    EXPECT_EQ(compile_error<char>("", literal), std::make_pair(int(error_empty), 0L));
    EXPECT_EQ(compile_error<wchar_t>(L"", literal | icase), std::make_pair(int(error_empty), 0L));
    tavix::regex e;
    EXPECT_EQ(e.set_expression("", literal), unsigned(error_empty));
    // Text that is an error in every other syntax.
    for (const char* p : {")", "*", "[", "\\", "a{", "}", "(?"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(compile_error<char>(p, literal), std::make_pair(0, -1L));
        EXPECT_EQ(compile_error<wchar_t>(widen(p), literal), std::make_pair(0, -1L));
    }
}

struct search_case {
    const char* pattern;
    syntax_option_type flags;
    const char* text;
    long so, eo; // -1 for no match
};

const search_case search_cases[] = {
    {"a.b*", literal, "axbb a.bb a.b*", 10, 14},
    {"a.b*", literal, "axbb", -1, -1},
    {"^a$", literal, "a", -1, -1},
    {"^a$", literal, "x^a$", 1, 4},
    {"\\1", literal, "a\\1", 1, 3},
    {"A.", literal | icase, "xa.", 1, 3},
    {"A.", literal, "xa.", -1, -1},
};

template <class charT>
void check_searches()
{
    for (const search_case& c : search_cases) {
        SCOPED_TRACE(c.pattern);
        const std::string pattern = c.pattern, text = c.text;
        const std::basic_string<charT> p(pattern.begin(), pattern.end()), t(text.begin(), text.end());
        const tavix::basic_regex<charT> e(p, c.flags);
        tavix::match_results<typename std::basic_string<charT>::const_iterator> m;
        const bool found = tavix::regex_search(t, m, e);
        ASSERT_EQ(found, c.so >= 0);
        if (found) {
            EXPECT_EQ(m.position(0), c.so);
            EXPECT_EQ(m.position(0) + m.length(0), c.eo);
        }
    }
}

TEST(parser_literal_test, searches_narrow) { check_searches<char>(); }
TEST(parser_literal_test, searches_wide) { check_searches<wchar_t>(); }

TEST(parser_literal_test, embedded_nul_and_wide_characters)
{
    const std::string p("a\0.", 3);
    const tavix::regex narrow(p, literal);
    EXPECT_EQ(summary(narrow), "literal \"a\\x00.\" | match");
    EXPECT_TRUE(tavix::regex_match(std::string("a\0.", 3), narrow));
    EXPECT_FALSE(tavix::regex_match(std::string("a\0x", 3), narrow));

    const std::wstring wp = L"\x263a.*";
    const tavix::wregex wide(wp, literal);
    EXPECT_EQ(summary(wide), "literal \"\\x{263a}.*\" | match");
    EXPECT_TRUE(tavix::regex_search(std::wstring(L"x\x263a.*"), wide));
    EXPECT_FALSE(tavix::regex_search(std::wstring(L"\x263a\x263a"), wide));
}

} // namespace
