// SPDX-License-Identifier: MIT
// UTF-8 expressions: each row is a pattern, a UTF-8 text and the first match's groups as byte
// offsets. Every row runs over pointers, over a std::list<char> and as the wide expression over
// the decoded code points; all three must give the row's offsets.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine_switch.hpp"
#include "u8_spans.hpp"

namespace {

namespace rc = tavix::regex_constants;
using u8_spans::spans;

struct semantics_case {
    const char* pattern;
    std::string text;
    spans expected; // (start, end) bytes per group; empty: no match
};

void PrintTo(const semantics_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\" on \"" << c.text << "\""; }

const semantics_case semantics_cases[] = {
    // One code point per `.`, whatever its length.
    {".", "é", {0, 2}},
    {".", "😀", {0, 4}},
    {"^.$", "€", {0, 3}},
    {"^..$", "é", {}},
    {".{3}", "a€😀b", {0, 8}},
    {"a.c", "a€c", {0, 5}},
    {"é+", "xééé", {1, 7}},
    {"(é)(😀)", "xé😀", {1, 7, 1, 3, 3, 7}},
    {"(.)\\1", "aéé", {1, 5, 1, 3}},
    // Sets and ranges by code point.
    {"[^a]", "é", {0, 2}},
    {"[^a]+", "aé😀a", {1, 7}},
    {"[à-ü]+", "aéüx", {1, 5}},
    {"[à-ü]", "ÿ", {}},
    {"[😀-😂]", "x😁", {1, 5}},
    {"[é€]+", "a€é", {1, 6}},
    // Sets tested by value (each element one code point) against their keys: a range end beside a
    // fold it does not hold, a set led by a repeat or a class, and the invalid bytes that only a
    // negated set matches.
    {"[а-яё]+", "Ёжик", {2, 8}},
    {"(?i)[а-яё]+", "Ёжик", {0, 8}},
    {"[а-яё]{3,}", "жу ёжик", {5, 13}},
    {"[\\p{Lu}0-9]+", "aÉ9b", {1, 4}},
    {"[^\\p{L}\\s]+", "é 9€x", {3, 7}},
    {"[\\x{1F300}-\\x{1F6FF}]", "a\xF0\x9F\x98é😀", {6, 10}},
    {"[\\x{80}-\\x{10FFFF}]", "\xFF\xC3", {}},
    {"[^a-z]", "caf\xC3", {3, 4}},
    {"[^a]{2}", "é\xFF" "a", {0, 3}},
    {"[à-ÿ]", "caf\xC3", {}},
    // A leading set found by the lead bytes of its members: ASCII beside other members, ranges
    // across the boundaries of the encoding lengths, a lead byte whose sequence is cut short.
    {"[a-cж]+", "xжab", {1, 5}},
    {"[\\x{7F}-\\x{81}]", "x\xC2\x80", {1, 3}},
    {"[\\x{7FF}-\\x{800}]+", "a\xDF\xBF\xE0\xA0\x80", {1, 6}},
    {"[😀]", "\xF0\x9F\x98😀", {3, 7}},
    // Runs of a leading repeated set too short for its minimum are passed over whole.
    {"[а-я]{3}", "жу жука", {5, 11}},
    {"[^ ]{2}x", "a b ccx", {4, 7}},
    {"[а-я]{2,}?", "ж жж", {3, 7}},
    // A leading literal found by its bytes: after a lead byte that starts no character, after a
    // near miss, and one that is no scalar value, which the text cannot hold.
    {"东京", "\xE4东东京", {4, 10}},
    {"东京", "东\xE4\xBA东京", {5, 11}},
    {"\\x{D800}x", "\xED\xA0\x80x", {}},
    // Escapes naming code points.
    {"\\x{1F600}", "a😀", {1, 5}},
    {"\\x{E9}", "é", {0, 2}},
    {"[\\x{400}-\\x{4FF}]+", "abжук", {2, 8}},
    // Assertions walking back over multi-byte characters.
    {"é$", "aé", {1, 3}},
    {"(?<=é)x", "éx", {2, 3}},
    {"(?<=😀)x", "x😀x", {5, 6}},
    {"(?<!é)x", "éx ax", {5, 6}},
    {"(?<=\\x{1F600}.)y", "😀éy", {6, 7}},
    // A code point followed by its combining marks.
    {"\\X", "e\xCC\x81x", {0, 3}},
    {"\\X\\X", "e\xCC\x81x", {0, 4}},
    {"^\\X$", "a\xCC\x81\xCC\xA7", {0, 5}},
    // The text ends inside a character: its bytes are invalid units.
    {"é", "\xC3", {}},
    {".", "\xC3", {0, 1}},
    {"a.$", "a\xF0\x9F\x98", {}},
    {"a...$", "a\xF0\x9F\x98", {0, 4}},
    // Invalid bytes: one unit each, matched by `.` and negated sets only.
    {"[^x]", "\xFF", {0, 1}},
    {"\\W", "\xFF", {0, 1}},
    {"\\S", "\xC0", {0, 1}},
    {"[\\x{0}-\\x{10FFFF}]", "\xFF", {}},
    {"\\w", "\xFF", {}},
    {"a.b", "a\xED\xA0\x80" "b", {}},
    {"a...b", "a\xED\xA0\x80" "b", {0, 5}},
    {"é", "\xC3\xC3\xA9", {1, 3}},
    // ASCII patterns over ASCII text, which the narrow twin searches.
    {"\\bb\\w+", "ab bc", {3, 5}},
    {"(?i)K(.)", "xkz", {1, 3, 2, 3}},
    {"^b$", "a\nb\nc", {2, 3}},
    {"(?<=a)b+", "bab", {2, 3}},
    {"[[:blank:]]", "\v\t", {1, 2}},
    {"\\x{41}", "A", {0, 1}},
    {"[^\\xE9]", "a", {0, 1}},
    {"(.)\\M", "M1", {0, 2, 0, 1}}, // \M: not a mark, as the Unicode traits read it
    // Word and digit classes, boundaries and POSIX classes by Unicode property.
    {"\\w+", "ñandú x", {0, 7}},
    {"\\d", "x\xD9\xA3", {1, 3}},
    {"\\s", "a\xE2\x80\x83", {1, 4}},
    {"\\bé", "é", {0, 2}},
    {"x\\b", "xé x", {4, 5}},
    {"x\\B", "xé", {0, 1}},
    {"\\<жук\\>", "жуки жук", {9, 15}},
    {"[[:alpha:]]+", "ñú1", {0, 4}},
    {"[[:upper:]]", "aÉ", {1, 3}},
    // Properties.
    {"\\p{L}+", "aé😀", {0, 3}},
    {"\\p{Lu}", "éÉ", {2, 4}},
    {"\\p{Greek}+", "aσς", {1, 5}},
    {"\\p{Han}", "a中", {1, 4}},
    {"\\P{L}", "é1", {2, 3}},
    {"\\p{^L}", "é1", {2, 3}},
    {"\\p{Any}", "😀", {0, 4}},
    // Simple case folding: every member of a fold class matches every other.
    {"(?i)é", "É", {0, 2}},
    {"(?i)σ", "Σ", {0, 2}},
    {"(?i)σ", "ς", {0, 2}},
    {"(?i)Σ", "ς", {0, 2}},
    {"(?i)ς+", "σΣς", {0, 6}},
    {"(?i)k", "\xE2\x84\xAA", {0, 3}},
    {"(?i)K", "\xE2\x84\xAA", {0, 3}},
    {"(?i)\\x{212A}", "k", {0, 1}},
    {"(?i)ǅ", "ǆ", {0, 2}},
    {"(?i)ǅ", "Ǆ", {0, 2}},
    {"(?i)ǆ", "ǅ", {0, 2}},
    {"(?i)[à-ü]", "É", {0, 2}},
    // Alternatives and case-insensitive literals found by the UTF-8 forms of their first
    // characters: every member of a fold class, forms of different lengths (k and KELVIN SIGN),
    // a case switch inside one branch, a boundary before the strings, and a match in the last
    // bytes, where the search for the strings stops inside a character or after invalid bytes.
    {"(?i)москва|щука", "мОСкВ МоСкВа щУКА", {11, 23}},
    {"(?i)щука|москва", "мОСкВ МоСкВа щУКА", {11, 23}},
    {"(?i)σοφ|ψ", "ΣΟφ ςοΦ", {0, 6}},
    {"(?i)kb|ж", "xk\xE2\x84\xAA" "B", {2, 6}},
    {"(?i)straße", "STRAẞE", {0, 8}},
    {"(?i)ǆx|щ", "aǅX", {1, 4}},
    {"(?i)θa|ϑb", "ΘB", {0, 3}},
    {"(?i:жук)|ЩУКА", "щука жУк ЩУКА", {9, 15}},
    {"ЩУКА|(?i:жук)", "щука жУк ЩУКА", {9, 15}},
    {"(?i)\\bжук|щука", "жжук Жук", {9, 15}},
    {"(?i)(жук|щук)(и|а)", "жуки ЩУКА", {0, 8, 0, 6, 6, 8}},
    {"ab|é", "xaé", {2, 4}},
    {"(?i)щука|жук", "жжжжжжжжЖУК", {16, 22}},
    {"(?i)щука|жук", "a\x80\x80\x80\x80жук", {5, 11}},
    {"(?i)щука|жук", "жу\xD0", {}},
};

class u8regex_semantics_test : public ::testing::TestWithParam<semantics_case> {};

TEST_P(u8regex_semantics_test, every_path_gives_the_byte_offsets)
{
    const semantics_case& c = GetParam();
    const tavix::u8regex e(c.pattern);
    for (bool fast : {true, false}) {
        const u8_spans::fast_paths_set paths(fast);
        for (bool ascii_path : {true, false}) {
            const u8_spans::ascii_path_set path(ascii_path);
            EXPECT_EQ(u8_spans::over_pointers(e, c.text), c.expected) << "ASCII path " << ascii_path << " fast " << fast;
            EXPECT_EQ(u8_spans::over_list(e, c.text), c.expected) << "fast " << fast;
        }
        EXPECT_EQ(u8_spans::over_code_points(e, c.text), c.expected) << "fast " << fast;
    }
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
// A partial search reports a leading literal cut short by the end of the text, which a search
// for the literal's bytes would pass over.
TEST(u8regex_partial_test, a_literal_cut_short_is_a_partial_match)
{
    const tavix::u8regex e("东京");
    tavix::u8match m;
    const std::string text = "x东";
    ASSERT_TRUE(tavix::u8regex_search(text.data(), text.data() + text.size(), m, e, rc::match_partial));
    EXPECT_FALSE(m[0].matched);
    EXPECT_EQ(m[0].first - text.data(), 1);
    EXPECT_EQ(m[0].second - text.data(), 4);
}

// So is a case variant of one of several literals cut short, also where the search for the
// literals' bytes stops inside a character and leaves the last bytes to the attempts. Bytes of a
// character the text cuts off are invalid units, which continue no literal (start -1).
TEST(u8regex_partial_test, a_case_variant_cut_short_is_a_partial_match)
{
    const tavix::u8regex e("(?i)москва|щука");
    const struct {
        std::string text;
        long start;
    } cases[] = {{"xx МОС", 3}, {"жжжжжжжжМОСК", 16}, {"щу", 0}, {"жжжжжжжжМо\xD1", -1}};
    for (const auto& c : cases) {
        for (bool fast : {true, false}) {
            const u8_spans::fast_paths_set paths(fast);
            tavix::u8match m;
            const bool found =
                tavix::u8regex_search(c.text.data(), c.text.data() + c.text.size(), m, e, rc::match_partial);
            ASSERT_EQ(found, c.start >= 0) << c.text << " fast " << fast;
            if (found) {
                EXPECT_FALSE(m[0].matched) << c.text;
                EXPECT_EQ(m[0].first - c.text.data(), c.start) << c.text << " fast " << fast;
            }
        }
    }
}

// So is a run of a leading repeated set cut short by the end of the text.
TEST(u8regex_partial_test, a_short_run_at_the_end_is_a_partial_match)
{
    const tavix::u8regex e("[а-я]{3}");
    tavix::u8match m;
    const std::string text = "x жу";
    ASSERT_TRUE(tavix::u8regex_search(text.data(), text.data() + text.size(), m, e, rc::match_partial));
    EXPECT_FALSE(m[0].matched);
    EXPECT_EQ(m[0].first - text.data(), 2);
}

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
    // The automaton answers this regular pattern over ASCII text at once; the budget is the
    // backtracker's.
    tavix::u8smatch answer;
    EXPECT_FALSE(tavix::u8regex_search(text, answer, tavix::u8regex(pattern)));
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    EXPECT_THROW(tavix::regex_search(text, tavix::regex(pattern)), tavix::regex_limit_error);
    tavix::u8smatch m;
    EXPECT_THROW(tavix::u8regex_search(text, m, tavix::u8regex(pattern)), tavix::regex_limit_error);
    tavix::match_limits small;
    small.max_work = 1000;
    EXPECT_THROW(tavix::u8regex_search(text.begin(), text.end(), m, tavix::u8regex("(x+x+)+z"), rc::match_default,
                                       small),
                 tavix::regex_limit_error);
}

// Over code points too one runaway attempt stops at the attempt's bound, linear in pattern plus
// text bytes, though the long pattern makes the search's budget far larger than its work.
TEST(u8regex_budget_test, a_runaway_attempt_over_code_points_stops_at_the_attempt_bound)
{
    std::string built;
    for (int i = 0; i < 6000; ++i)
        built += "\xC3\xA9"; // U+00E9: the code-point matcher searches, not the ASCII twin
    const std::string text = built;
    // About 6000 * 6000 / 4 compared code points in the one attempt.
    const tavix::u8regex e("(\xC3\xA9*)\\1b|" + std::string(5000, 'z'));
    tavix::u8smatch m;
    EXPECT_THROW(tavix::u8regex_search(text.begin(), text.end(), m, e, rc::match_continuous), tavix::regex_limit_error);
    tavix::match_limits enough;
    enough.max_work = 100000000;
    EXPECT_FALSE(tavix::u8regex_search(text.begin(), text.end(), m, e, rc::match_continuous, enough));
}

} // namespace
