// SPDX-License-Identifier: MIT
// The literal-set prefilter: the searcher at every vector level against a plain compare at every
// position (vector boundaries, the text end, NUL and high-bit bytes, overlapping candidates, sets
// of 1 to 1000 strings), the sets the compiler extracts from programs, and whole searches with
// the prefilters on against off.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "prefilter_switch.hpp"
#include "vector_levels.hpp"

namespace {

using namespace tavix;
using namespace tavix::regex_constants;
using re_detail::literal_set_searcher;
using re_detail::vector_level;

// What find must return: the first position where a string begins and fits whole, else the
// first position where the longest no longer fits.
std::size_t reference(const std::vector<std::string>& strings, const std::string& text, std::size_t from)
{
    std::size_t longest = 0;
    for (const std::string& s : strings)
        longest = std::max(longest, s.size());
    if (text.size() - from < longest)
        return from;
    const std::size_t limit = text.size() - longest + 1;
    for (std::size_t p = from; p < limit; ++p) {
        for (const std::string& s : strings) {
            if (text.compare(p, s.size(), s) == 0)
                return p;
        }
    }
    return limit;
}

// The literal-set kernels have one level more than the other vector scans.
std::vector<vector_level> set_levels()
{
    std::vector<vector_level> all = supported_vector_levels();
    if (re_detail::best_fingerprint_level() >= vector_level::avx512)
        all.push_back(vector_level::avx512);
    return all;
}

// Every start offset of a find over text, at every level, agrees with the reference. The text
// is copied into a buffer of its exact size so that the sanitizers see any read past its end.
void expect_agrees(const std::vector<std::string>& strings, const std::string& text)
{
    const literal_set_searcher set(strings);
    ASSERT_TRUE(set.usable());
    const std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), buffer.get());
    const char* const first = buffer.get();
    const char* const last = first + text.size();
    for (vector_level level : set_levels()) {
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const char* got = set.find(first + from, last, level);
            ASSERT_EQ(static_cast<std::size_t>(got - first), reference(strings, text, from))
                << "level " << static_cast<int>(level) << ", from " << from << ", " << strings.size() << " strings";
        }
    }
}

// Words of the given count, three to eight letters, from a fixed seed; with_case adds some
// capitals and a high-bit byte.
std::vector<std::string> words(std::size_t count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<std::string> out;
    while (out.size() < count) {
        std::string w;
        const std::size_t len = 3 + gen() % 6;
        for (std::size_t i = 0; i < len; ++i)
            w += static_cast<char>('a' + gen() % 26);
        out.push_back(w);
    }
    return out;
}

// A text of the words and filler, with some words cut one byte short.
std::string text_of(const std::vector<std::string>& strings, std::size_t pieces, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::string& w = strings[gen() % strings.size()];
        switch (gen() % 4) {
        case 0: text += w; break;
        case 1: text += w.substr(0, w.size() - 1); break;
        case 2: text += std::string(gen() % 20, 'q'); break;
        default: text += static_cast<char>(gen() % 256); break;
        }
    }
    return text;
}

TEST(literal_set_searcher_test, sets_of_every_size_agree_with_a_plain_compare)
{
    for (std::size_t size : {1u, 2u, 8u, 64u, 1000u}) {
        const std::vector<std::string> strings = words(size, static_cast<unsigned>(size));
        const literal_set_searcher set(strings);
        EXPECT_EQ(set.uses_automaton(), size > literal_set_searcher::max_fingerprint_strings) << size;
        expect_agrees(strings, text_of(strings, size < 64 ? 80 : 400, 7));
    }
}

TEST(literal_set_searcher_test, vector_boundaries_and_the_text_end)
{
    const std::vector<std::string> strings = {"needle", "pin", "nail"};
    // One string placed at each offset through two steps of the widest kernel (two vectors of
    // 64), and ending exactly at the text end.
    for (std::size_t at = 0; at < 200; at += (at < 70 ? 1 : 3)) {
        std::string text(at, '.');
        text += (at % 2) ? "pin" : "needle";
        expect_agrees(strings, text);
        expect_agrees(strings, text + std::string(at % 5, '.'));
    }
    // No string at all, and texts shorter than the longest string.
    expect_agrees(strings, std::string(100, 'n'));
    expect_agrees(strings, "pi");
    expect_agrees(strings, "");
}

// The case-insensitive literal's pair scan at every level against a byte-by-byte reading of the
// same pairs, from every start, with the literal in mixed case around the vector widths and at
// the text end, over exact-size buffers; and the whole scan against a folded compare.
TEST(icase_literal_scan_test, pair_scan_agrees_at_every_level)
{
    const auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const std::string literal = "holmes";
    re_detail::icase_literal_prefilter pf;
    re_detail::make_icase_literal_prefilter(pf, literal.data(), literal.size(), fold);
    ASSERT_TRUE(pf.usable);
    const auto pair_at = [&](const char* p) {
        const unsigned char x = static_cast<unsigned char>(p[pf.offset[0]]);
        const unsigned char y = static_cast<unsigned char>(p[pf.offset[1]]);
        return (x == pf.bytes[0][0] || x == pf.bytes[0][1]) && (y == pf.bytes[1][0] || y == pf.bytes[1][1]);
    };
    const char* const spellings[] = {"HoLmEs", "holmes", "HOLMES", "hOlMeZ"};
    for (std::size_t at = 0; at < 70; ++at) {
        std::string text(at, (at % 3) ? '\xe9' : 'o');
        text += spellings[at % 4];
        text += std::string(at % 7, 'm');
        const std::unique_ptr<char[]> buffer(new char[text.size()]);
        std::copy(text.begin(), text.end(), buffer.get());
        const char* const first = buffer.get();
        const char* const last = first + text.size();
        const char* const end = last - literal.size() + 1;
        for (const char* from = first; from <= end; ++from) {
            const char* expected = from;
            while (expected != end && !pair_at(expected))
                ++expected;
            for (vector_level level : supported_vector_levels())
                EXPECT_EQ(re_detail::next_icase_pair_candidate(from, end, pf, level) - first, expected - first)
                    << "at " << at << " from " << (from - first) << " level " << int(level);
            const char* found = from;
            while (found != end && !re_detail::folded_equal(found, literal.data(), literal.size(), fold))
                ++found;
            EXPECT_EQ(re_detail::scan_icase_literal(from, last, pf, literal.data(), fold) - first, found - first)
                << "at " << at << " from " << (from - first);
        }
    }
}

TEST(literal_set_searcher_test, nul_high_bit_and_overlapping_candidates)
{
    struct case_t {
        std::vector<std::string> strings;
        std::string text;
    };
    const std::vector<case_t> cases = {
        {{std::string("a\0b", 3), "\xff\xfe"}, std::string("xx\0a\0a\0bb\xff\xff\xfe\xfex", 15)},
        {{"\x80\x81", "\x81\x80"}, std::string(40, '\x80') + "\x81\x80"},
        {{"aab", "abab", "bba"}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaababababbbbbbbbbbbbbbbbbbbbba"},
        {{"ab", "abc", "b"}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxabc"}, // "abc" extends "ab", "b" overlaps
        {{"sherlock", "herlock", "lock"}, "sherloc sherlocX xsherlock"},
        // Eight bytes and more: the first eight compared as a word, the rest after it; near
        // misses in either part and a NUL inside the word.
        {{"sherlockian", "holmes"}, "sherlockiaX sherlocXian holmeZ sherlockian"},
        {{std::string("ab\0cdefgh\0", 10), "xy"}, std::string("ab\0cdefgh\1ab\0cdefgX\0ab\0cdefgh\0", 30)},
        // No string has a high-bit byte: text bytes that share a low nibble with a string's
        // byte ('a' 0x61, 0xe1; 'S' 0x53, 0xd3) must not pass, in either half of a step.
        {{"abc", "Sherlock"}, std::string(60, '\xe1') + "\xe1" "bc\xd3herlock" + std::string(60, '\xd3') + "abc"
                                   + std::string(70, '\xe1') + "Sherlock"},
    };
    for (const case_t& c : cases)
        expect_agrees(c.strings, c.text);
}

// Leftmost start across an automaton: a long string that begins earlier than a short one ends.
TEST(literal_set_searcher_test, automaton_finds_the_leftmost_start)
{
    std::vector<std::string> strings = words(200, 3);
    strings.push_back("abcdefghij");
    strings.push_back("cde");
    strings.push_back("hij");
    expect_agrees(strings, "zzzzabcdefghijzzzz");
    expect_agrees(strings, "zzzzabcdefghiXzzzz");
}

TEST(literal_set_searcher_test, duplicates_and_extensions_are_dropped)
{
    const literal_set_searcher set({"holmes", "sherlock", "holmes", "holmesian", "sher"});
    EXPECT_EQ(set.strings(), (std::vector<std::string>{"holmes", "sher"}));
    EXPECT_FALSE(literal_set_searcher({}).usable());
    EXPECT_FALSE(literal_set_searcher({"ab", ""}).usable());
}

// The strings the compiler extracts, or none.
const literal_set_searcher* set_of(const regex& re) { return re.get_data().m_literal_set.get(); }

TEST(literal_set_extraction_test, programs_give_their_required_prefixes)
{
    struct case_t {
        const char* pattern;
        syntax_option_type options;
        std::vector<std::string> expected; // empty: no set
    };
    const std::vector<case_t> cases = {
        {"Sherlock|Holmes|Watson", perl, {"Holmes", "Sherlock", "Watson"}},
        {"\\b(?:foo|foobar)\\b", perl, {"foo"}},
        {"(?:foo|bar)x", perl, {"barx", "foox"}},
        {"(foo|ba[rz])", perl, {"bar", "baz", "foo"}},
        {"[Hh]olmes|Watson", perl, {"Holmes", "Watson", "holmes"}},
        {"(?i)ab|cd", perl, {"AB", "Ab", "CD", "Cd", "aB", "ab", "cD", "cd"}},
        {"(?:ab|cd)+x", perl, {}},      // a repeat ends every path before any byte
        {"ab|c", perl, {}},             // a one-byte string: the start map does as well
        {"foo|.*", perl, {}},           // some match begins anywhere
        {"(?=ab)abc|xyz", perl, {}},    // a look-ahead ends the path before any byte
        {"^(?:ab|cd)", perl, {}},       // line starts have their own search
        {"abc", perl, {}},              // begins with a literal: its own scan
        {"x[a-z]|yz", perl, {}},        // a class too large to spell out
        {"(?:ab|cd)[a-z]+", perl, {"ab", "cd"}},
    };
    for (const case_t& c : cases) {
        const regex re(c.pattern, c.options);
        const literal_set_searcher* set = set_of(re);
        if (c.expected.empty()) {
            EXPECT_EQ(set, nullptr) << c.pattern;
            continue;
        }
        ASSERT_NE(set, nullptr) << c.pattern;
        EXPECT_EQ(set->strings(), c.expected) << c.pattern;
    }
}

// Case variants beyond the fingerprint bound: every string is cut to the same length, the most
// that stays within it, rather than some strings kept whole and others cut to nothing.
TEST(literal_set_extraction_test, case_variants_are_cut_evenly)
{
    const regex re("(?:sherlock|holmes)\\b", icase);
    const literal_set_searcher* set = set_of(re);
    ASSERT_NE(set, nullptr);
    EXPECT_LE(set->strings().size(), literal_set_searcher::max_fingerprint_strings);
    EXPECT_EQ(set->min_length(), set->max_length());
    EXPECT_GE(set->min_length(), 4u);
}

// Whole searches: every match, and the partial match, the same with and without prefilters.
TEST(literal_set_search_test, prefilters_on_and_off_agree)
{
    struct case_t {
        std::string pattern;
        syntax_option_type options;
        std::string text;
    };
    const std::string prose = "It was Sherlock Holmes, and SHERLOCK said to Watson: holmes-ish Holmesian\n"
                              "foobar foo barx foox Irene Adler, a dler and Irene.";
    std::string hundred;
    for (const std::string& w : words(100, 11))
        hundred += (hundred.empty() ? "" : "|") + w;
    std::string thousand;
    for (const std::string& w : words(1000, 12))
        thousand += (thousand.empty() ? "" : "|") + w;
    const std::vector<case_t> cases = {
        {"Sherlock|Holmes|Watson|Irene|Adler", perl, prose},
        {"\\b(?:Holmes|Watson)\\b", perl, prose + prose},
        {"(Holmes|Watson)(ian)?", perl, prose},
        {"(?:foo|foobar)x?", perl, prose},
        {"(?:sherlock|holmes)\\w*", icase, prose},
        {"[Hh]olmes|Adler", perl, prose},
        {"ab(?i)c|de", perl, "abC abc DE de dE"},
        {"(?:ab|cd)[a-z]+", perl, "xxabxabcabcd cdcd"},
        {"(Irene|Adler)", extended, prose},
        {"(Irene|dler)", extended | nosubs, prose},
        {hundred, perl, text_of(words(100, 11), 300, 5)},
        {thousand, perl, text_of(words(1000, 12), 600, 6)},
        {"(?:Irene|Adle)", perl, "Adl"}, // the partial match at the end
    };
    for (const case_t& c : cases) {
        const regex re(c.pattern, c.options);
        EXPECT_NE(set_of(re), nullptr) << c.pattern.substr(0, 40);
        std::vector<std::pair<long, long>> with, without;
        for (bool on : {true, false}) {
            const prefilters_set prefilters(on);
            auto& out = on ? with : without;
            const char* first = c.text.data();
            const char* last = first + c.text.size();
            for (cregex_iterator it(first, last, re), end; it != end; ++it)
                out.emplace_back((*it)[0].first - first, (*it)[0].second - first);
            cmatch m;
            if (regex_search(first, last, m, re, match_partial))
                out.emplace_back(m[0].first - first, m[0].matched ? -1 : -2);
        }
        EXPECT_EQ(with, without) << c.pattern.substr(0, 40);
        EXPECT_FALSE(with.empty()) << c.pattern.substr(0, 40);
    }
}

// Programs that are nothing but an alternation of literals take the match at a set candidate
// without an attempt: each search here, with each flag that could bear on it, against the
// matcher's own answer with the prefilters (and so that path) off. A chain of searches, each from
// the end of the last, so that every candidate of the text is reached.
TEST(literal_set_search_test, alternatives_taken_directly_agree_with_the_matcher)
{
    struct case_t {
        const char* pattern;
        syntax_option_type options;
        std::string text;
    };
    const std::string prose = "It was Sherlock Holmes, and SHERLOCK said to Watson: Irene Adler, a dler Sherloc";
    const std::vector<case_t> cases = {
        {"Sherlock|Holmes|Watson|Irene|Adler", perl, prose},
        {"Sherlock|Holmes|Watson|Irene|Adler", extended, prose},
        // Members that extend each other: the first in order wins, or under POSIX rules the
        // longest; the text cuts some short at its end.
        {"ab|abc|abcd", perl, "abcd abc ab abcdx xabc abcd a abc"},
        {"abcd|abc|ab", perl, "abcd abc ab abcdx xabc abcd a ab"},
        {"ab|abc|abcd", extended, "abcd abc ab abcdx xabc abcd a abc"},
        {"Sam|Samwise|wise", perl, "Samwise Samwis Samwise"},
        {"Samwise|Sam|wise", perl, "Samwise Samwis Samwise"},
        {"(?:foo|foo(?:bar|baz))|ba(?:r|z)", perl, "foobaz foobar fooba bar baz ba"},
        {"foo|foobar|foobaz|bar|baz", extended, "foobaz foobar fooba bar baz ba"},
        {"ab|cd|ab|abab", perl, "ababcdab"},
        // NUL and high-bit bytes in the members and around them.
        {"\\x00a|\\xff\\xfeb|a\\x00", perl, std::string("\0a\0\xff\xfe" "b\xff\xfe\0a\0", 12)},
        // Overlapping candidates that fail before one that holds.
        {"sherlock|herlock|lock", perl, "sherloc sherlocX xsherlock herlock lock"},
        // Long members: past the eight bytes the verification compares as a word.
        {"sherlockian|sherlock|holmesian", extended, "sherlockia sherlockian holmesia holmesian"},
    };
    const match_flag_type flag_sets[] = {
        match_default, match_not_bol,    match_prev_avail, match_any,    match_all,
        match_posix,   match_continuous, match_partial,    match_nosubs, match_not_null | match_not_initial_null,
    };
    for (const case_t& c : cases) {
        const regex re(c.pattern, c.options);
        ASSERT_NE(re.get_data().m_literal_alternatives, nullptr) << c.pattern;
        for (match_flag_type flags : flag_sets) {
            std::vector<std::pair<long, long>> with, without;
            for (bool on : {true, false}) {
                const prefilters_set prefilters(on);
                auto& out = on ? with : without;
                // One byte before the text, which match_prev_avail says may be read.
                const std::string buffer = "S" + c.text;
                const char* const first = buffer.data() + 1;
                const char* const last = first + c.text.size();
                const char* at = first;
                match_flag_type f = flags;
                cmatch m;
                while (at <= last && regex_search(at, last, m, re, f)) {
                    out.emplace_back(m[0].first - first, m[0].second - first);
                    at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
                    f = flags | match_prev_avail;
                    if (out.size() > c.text.size() + 1)
                        break;
                }
            }
            EXPECT_EQ(with, without) << c.pattern << " flags " << std::hex << flags;
        }
    }
    // Programs with anything besides literals and non-capturing groups keep the matcher.
    for (const char* pattern : {"(ab|cd)", "ab|cd\\b", "(?i)ab|cd", "ab|c[de]", "ab|cd+", "(?=a)ab|cd"}) {
        const regex re(pattern);
        EXPECT_EQ(re.get_data().m_literal_alternatives, nullptr) << pattern;
    }
}

} // namespace
