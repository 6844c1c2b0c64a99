// SPDX-License-Identifier: MIT
// UTF-8 expressions: each row is a pattern, a UTF-8 text and the first match's groups as byte
// offsets. Every row runs over pointers, over a std::list<char> and as the wide expression over
// the decoded code points; all three must give the row's offsets. Rows that need Unicode classes
// and case folding (not the locale's) are skipped until those traits are built in.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "u8_spans.hpp"

namespace {

namespace rc = tavix::regex_constants;
using u8_spans::spans;

struct semantics_case {
    const char* pattern;
    std::string text;
    spans expected; // (start, end) bytes per group; empty: no match
    bool needs_unicode_classes;
};

void PrintTo(const semantics_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\" on \"" << c.text << "\""; }

const bool U = true; // row needs the Unicode traits

const semantics_case semantics_cases[] = {
    // One code point per `.`, whatever its length.
    {".", "é", {0, 2}, false},
    {".", "😀", {0, 4}, false},
    {"^.$", "€", {0, 3}, false},
    {"^..$", "é", {}, false},
    {".{3}", "a€😀b", {0, 8}, false},
    {"a.c", "a€c", {0, 5}, false},
    {"é+", "xééé", {1, 7}, false},
    {"(é)(😀)", "xé😀", {1, 7, 1, 3, 3, 7}, false},
    {"(.)\\1", "aéé", {1, 5, 1, 3}, false},
    // Sets and ranges by code point.
    {"[^a]", "é", {0, 2}, false},
    {"[^a]+", "aé😀a", {1, 7}, false},
    {"[à-ü]+", "aéüx", {1, 5}, false},
    {"[à-ü]", "ÿ", {}, false},
    {"[😀-😂]", "x😁", {1, 5}, false},
    {"[é€]+", "a€é", {1, 6}, false},
    // Escapes naming code points.
    {"\\x{1F600}", "a😀", {1, 5}, false},
    {"\\x{E9}", "é", {0, 2}, false},
    {"[\\x{400}-\\x{4FF}]+", "abжук", {2, 8}, false},
    // Assertions walking back over multi-byte characters.
    {"é$", "aé", {1, 3}, false},
    {"(?<=é)x", "éx", {2, 3}, false},
    {"(?<=😀)x", "x😀x", {5, 6}, false},
    {"(?<!é)x", "éx ax", {5, 6}, false},
    {"(?<=\\x{1F600}.)y", "😀éy", {6, 7}, false},
    // A code point followed by its combining marks.
    {"\\X", "e\xCC\x81x", {0, 3}, false},
    {"\\X\\X", "e\xCC\x81x", {0, 4}, false},
    {"^\\X$", "a\xCC\x81\xCC\xA7", {0, 5}, false},
    // The text ends inside a character: its bytes are invalid units.
    {"é", "\xC3", {}, false},
    {".", "\xC3", {0, 1}, false},
    {"a.$", "a\xF0\x9F\x98", {}, false},
    {"a...$", "a\xF0\x9F\x98", {0, 4}, false},
    // Invalid bytes: one unit each, matched by `.` and negated sets only.
    {"[^x]", "\xFF", {0, 1}, false},
    {"\\W", "\xFF", {0, 1}, false},
    {"\\S", "\xC0", {0, 1}, false},
    {"[\\x{0}-\\x{10FFFF}]", "\xFF", {}, false},
    {"\\w", "\xFF", {}, false},
    {"a.b", "a\xED\xA0\x80" "b", {}, false},
    {"a...b", "a\xED\xA0\x80" "b", {0, 5}, false},
    {"é", "\xC3\xC3\xA9", {1, 3}, false},
    // Word and digit classes, boundaries and POSIX classes by Unicode property.
    {"\\w+", "ñandú x", {0, 7}, U},
    {"\\d", "x\xD9\xA3", {1, 3}, U},
    {"\\s", "a\xE2\x80\x83", {1, 4}, U},
    {"\\bé", "é", {0, 2}, U},
    {"x\\b", "xé x", {3, 4}, U},
    {"x\\B", "xé", {0, 1}, U},
    {"\\<жук\\>", "жуки жук", {9, 15}, U},
    {"[[:alpha:]]+", "ñú1", {0, 4}, U},
    {"[[:upper:]]", "aÉ", {1, 3}, U},
    // Properties.
    {"\\p{L}+", "aé😀", {0, 3}, U},
    {"\\p{Lu}", "éÉ", {2, 4}, U},
    {"\\p{Greek}+", "aσς", {1, 5}, U},
    {"\\p{Han}", "a中", {1, 4}, U},
    {"\\P{L}", "é1", {2, 3}, U},
    {"\\p{^L}", "é1", {2, 3}, U},
    {"\\p{Any}", "😀", {0, 4}, U},
    // Simple case folding: every member of a fold class matches every other.
    {"(?i)é", "É", {0, 2}, U},
    {"(?i)σ", "Σ", {0, 2}, U},
    {"(?i)σ", "ς", {0, 2}, U},
    {"(?i)Σ", "ς", {0, 2}, U},
    {"(?i)ς+", "σΣς", {0, 6}, U},
    {"(?i)k", "\xE2\x84\xAA", {0, 3}, U},
    {"(?i)K", "\xE2\x84\xAA", {0, 3}, U},
    {"(?i)\\x{212A}", "k", {0, 1}, U},
    {"(?i)ǅ", "ǆ", {0, 2}, U},
    {"(?i)ǅ", "Ǆ", {0, 2}, U},
    {"(?i)ǆ", "ǅ", {0, 2}, U},
    {"(?i)[à-ü]", "É", {0, 2}, U},
};

class u8regex_semantics_test : public ::testing::TestWithParam<semantics_case> {};

TEST_P(u8regex_semantics_test, every_path_gives_the_byte_offsets)
{
    const semantics_case& c = GetParam();
#ifndef TAVIX_REGEX_U8_UNICODE_CLASSES
    if (c.needs_unicode_classes)
        GTEST_SKIP() << "needs the Unicode traits";
#endif
    const tavix::u8regex e(c.pattern);
    EXPECT_EQ(u8_spans::over_pointers(e, c.text), c.expected);
    EXPECT_EQ(u8_spans::over_list(e, c.text), c.expected);
    EXPECT_EQ(u8_spans::over_code_points(e, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, u8regex_semantics_test, ::testing::ValuesIn(semantics_cases));

// Every result is a view of the caller's bytes: str(), prefix and suffix are byte ranges of it.
TEST(u8regex_results_test, results_are_byte_ranges_of_the_callers_text)
{
    const std::string text = "naïve 😀 café";
    const tavix::u8regex e("(\\S+)é");
    tavix::u8smatch m;
    ASSERT_TRUE(tavix::u8regex_search(text, m, e));
    EXPECT_EQ(m.position(), 12);
    EXPECT_EQ(m.length(), 5);
    EXPECT_EQ(m.str(), "café");
    EXPECT_EQ(m.str(1), "caf");
    EXPECT_EQ(m.prefix().str(), "naïve 😀 ");
    EXPECT_EQ(m.suffix().str(), "");
    EXPECT_TRUE(m[0].first == text.begin() + 12);
    EXPECT_EQ(m.format("[$1|$&]"), "[caf|café]");

    tavix::u8match pm;
    EXPECT_TRUE(tavix::u8regex_match("😀é", pm, tavix::u8regex("..")));
    EXPECT_FALSE(tavix::u8regex_match("😀é", pm, tavix::u8regex(".")));
    EXPECT_TRUE(tavix::u8regex_search("xé", tavix::u8regex("é$")));
}

// A results object reused for the next search keeps nothing stale from the last one.
TEST(u8regex_results_test, a_reused_result_is_rewritten)
{
    const tavix::u8regex e("(a)|(é)");
    tavix::u8match m;
    ASSERT_TRUE(tavix::u8regex_search("xa", m, e));
    EXPECT_TRUE(m[1].matched);
    ASSERT_TRUE(tavix::u8regex_search("é", m, e));
    EXPECT_FALSE(m[1].matched);
    EXPECT_EQ(m.position(2), 0);
    EXPECT_EQ(m.length(2), 2);
    EXPECT_FALSE(tavix::u8regex_search("zz", m, e));
    EXPECT_FALSE(m[0].matched);
}

struct error_case {
    std::string pattern;
    rc::error_type code;
    long offset; // bytes
};

void PrintTo(const error_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\""; }

const error_case error_cases[] = {
    // Invalid UTF-8 in the pattern, reported at its first offending byte.
    {"ab\xC3(", rc::error_bad_pattern, 2},
    {"\xFF", rc::error_bad_pattern, 0},
    {"é\xED\xA0\x80", rc::error_bad_pattern, 2},
    {"😀\xF0\x9F\x98", rc::error_bad_pattern, 4},
    {"a\x80", rc::error_bad_pattern, 1},
    // The compiler's own errors, their code-point positions given back as bytes.
    {"é(", rc::error_paren, 3},
    {"é😀)", rc::error_paren, 6},
    {"é[b", rc::error_brack, 4},
    {"😀\\", rc::error_escape, 5},
    {"éé{2,1}", rc::error_range, 9},
};

class u8regex_error_test : public ::testing::TestWithParam<error_case> {};

TEST_P(u8regex_error_test, code_and_byte_offset)
{
    const error_case& c = GetParam();
    try {
        tavix::u8regex e(c.pattern);
        FAIL() << "compiled";
    } catch (const tavix::regex_error& ex) {
        EXPECT_EQ(ex.code(), c.code) << ex.what();
        EXPECT_EQ(ex.position(), c.offset) << ex.what();
    }
    tavix::u8regex quiet(c.pattern, rc::perl | rc::no_throw);
    EXPECT_EQ(quiet.status(), c.code);
    EXPECT_TRUE(quiet.empty());
}

INSTANTIATE_TEST_SUITE_P(table, u8regex_error_test, ::testing::ValuesIn(error_cases));

// A failed expression searched anyway is the documented misuse error, never a crash.
TEST(u8regex_error_test, searching_a_failed_expression_is_a_clear_error)
{
    const tavix::u8regex quiet("\xFF", rc::perl | rc::no_throw);
    tavix::u8match m;
    EXPECT_THROW(tavix::u8regex_search("x", m, quiet), std::invalid_argument);
    const tavix::u8regex never;
    EXPECT_THROW(tavix::u8regex_search("x", m, never), std::invalid_argument);
}

} // namespace

namespace {

// A runaway search over UTF-8 text gets the budget a narrow search of the same bytes gets, not
// the much larger fixed one of bidirectional text, and ends with the same error.
TEST(u8regex_budget_test, runaway_search_stops_like_the_narrow_one)
{
    const std::string text(28, 'x');
    const char* pattern = "(x+x+)+y";
    EXPECT_THROW(tavix::regex_search(text, tavix::regex(pattern)), tavix::regex_limit_error);
    tavix::u8smatch m;
    EXPECT_THROW(tavix::u8regex_search(text, m, tavix::u8regex(pattern)), tavix::regex_limit_error);
    tavix::match_limits small;
    small.max_work = 1000;
    EXPECT_THROW(tavix::u8regex_search(text.begin(), text.end(), m, tavix::u8regex("(x+x+)+z"), rc::match_default,
                                       small),
                 tavix::regex_limit_error);
}

} // namespace
