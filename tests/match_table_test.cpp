// SPDX-License-Identifier: MIT
// End-to-end table of the matcher: (pattern, options, flags, text, start, entry point) against
// the expected captures as (start, end) offsets into the text, -1 for a group that took part in
// nothing. Every row runs over const char*, std::string iterators and both wide forms, which
// must agree.
#include <tavix/regex.hpp>

#include "span_groups_compare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavix;
using namespace tavix::regex_constants;

typedef std::vector<long> spans; // flattened (start, end) pairs; empty: no match

struct row {
    const char* pattern;
    syntax_option_type options;
    match_flag_type flags;
    std::string text;
    int start; // the searched range starts here; the characters before it exist in memory
    char entry; // 's' search, 'm' match; 'p' / 'q' search / match expecting a partial match
    spans expected;
};

const match_flag_type none = match_default;
const syntax_option_type ext = regex_constants::extended;
const syntax_option_type ic = regex_constants::icase;

// clang-format off
const row rows[] = {
    // Literals, the dot and its newline and NUL rules
    {"abc", perl, none, "xxabcxx", 0, 's', {2, 5}},
    {"abc", perl, none, "ababd", 0, 's', {}},
    {"a.c", perl, none, "a\nc abc", 0, 's', {0, 3}},          // the default dot takes a newline
    {"a.c", perl, match_not_dot_newline, "a\nc abc", 0, 's', {4, 7}},
    {"a.c", dot_excludes_newline, none, "a\nc abc", 0, 's', {4, 7}},
    {"a.c", dot_matches_newline, match_not_dot_newline, "a\nc", 0, 's', {0, 3}},
    {"a.c", perl, match_not_dot_null, std::string("a\0c abc", 7), 0, 's', {4, 7}},
    {"a.*c", perl, match_not_dot_null, std::string("a\0c abc", 7), 0, 's', {4, 7}},
    {".*", perl, match_not_dot_newline, "ab\ncd", 0, 's', {0, 2}},
    {".*", perl, none, "ab\ncd", 0, 's', {0, 5}},

    // Sets, classes and collating elements
    {"[a-c]+", perl, none, "xxbcay", 0, 's', {2, 5}},
    {"[^a-c]+", perl, none, "abxyc", 0, 's', {2, 4}},
    {"[[:digit:]]+", perl, none, "ab123c", 0, 's', {2, 5}},
    {"\\w+", perl, none, "  ab_1 ", 0, 's', {2, 6}},
    {"\\D\\S", perl, none, "1 2ab", 0, 's', {1, 3}},
    {"[[.ch.]]", perl, none, "xchx", 0, 's', {1, 3}},
    {"[^[.ch.]]", perl, none, "ch", 0, 's', {1, 2}},          // the element spans two characters
    {"[[.ch.]a]+", perl, none, "chab", 0, 's', {0, 3}},
    {"[[=a=]]", perl, none, "xa", 0, 's', {1, 2}},

    // Case-insensitive matching
    {"AbC", ic, none, "xaBcx", 0, 's', {1, 4}},
    {"[a-c]+", ic, none, "xABCd", 0, 's', {1, 4}},
    {"[[:lower:]]+", ic, none, "1AbC2", 0, 's', {1, 4}},
    {"(a)\\1", ic, none, "aA", 0, 's', {0, 2, 0, 1}},
    {"(a)\\1", perl, none, "aA", 0, 's', {}},

    // Inline case changes last to the end of their group and never leak into another attempt or
    // into an abandoned branch
    {"ab(?i)c", perl, none, "abXaBc", 0, 's', {}},
    {"ab(?i)c", perl, none, "abXabC", 0, 's', {3, 6}},
    {"(?:(?i:ab))?AC", perl, none, "AC", 0, 's', {0, 2}},
    {"(?:(?i:ab))?AC", perl, none, "ac", 0, 's', {}},
    {"(?:(?i)a|b)c", perl, none, "AC", 0, 's', {}},
    {"(?:(?i)a|b)c", perl, none, "Ac", 0, 's', {0, 2}},
    {"a(?i)b|c", perl, none, "C", 0, 's', {0, 1}},            // the change covers later alternatives
    {"(?i)a(?-i)b", perl, none, "AB", 0, 's', {}},
    {"(?i)a(?-i)b", perl, none, "Ab", 0, 's', {0, 2}},
    {"(?=(?i)A)a", perl, none, "a", 0, 's', {0, 1}},

    // Alternation: first found under Perl rules, leftmost-longest under POSIX rules
    {"a|ab", perl, none, "abc", 0, 's', {0, 1}},
    {"a|ab", ext, none, "abc", 0, 's', {0, 2}},
    {"a|ab", perl, match_posix, "abc", 0, 's', {0, 2}},
    {"a|ab", ext, match_any, "abc", 0, 's', {0, 1}},          // POSIX, but the first match ends it
    {"a|ab", ext, match_perl, "abc", 0, 's', {0, 1}},
    {"(a|ab)(bc|c)", perl, none, "abc", 0, 's', {0, 3, 0, 1, 1, 3}},
    {"(a|ab)(bc|c)", ext, none, "abc", 0, 's', {0, 3, 0, 2, 2, 3}},
    {"(a|ab)(c|bcd)(d*)", perl, none, "abcd", 0, 's', {0, 4, 0, 1, 1, 4, 4, 4}},
    {"(a|ab)(c|bcd)(d*)", ext, none, "abcd", 0, 's', {0, 4, 0, 2, 2, 3, 3, 4}},
    {"x*|b", ext, none, "b", 0, 's', {0, 1}},
    {"a||b", perl, none, "b", 0, 's', {0, 0}},                // an empty middle alternative
    {"(a)|b", perl, none, "b", 0, 's', {0, 1, -1, -1}},

    // General repeats, greedy and non-greedy
    {"(ab){2}", perl, none, "abababx", 0, 's', {0, 4, 2, 4}},
    {"(ab)+?", perl, none, "abab", 0, 's', {0, 2, 0, 2}},
    {"(?:a|b)*c", perl, none, "ababc", 0, 's', {0, 5}},
    {"(?:a|b)*?b", perl, none, "aab", 0, 's', {0, 3}},
    {"(a|b)*?c", perl, none, "abac", 0, 's', {0, 4, 2, 3}},
    {"(a){1,2}?ab", perl, none, "aaaab", 0, 's', {1, 5, 2, 3}}, // never past the maximum
    {"(a*)*b", perl, none, "aaab", 0, 's', {0, 4, 3, 3}},
    {"(a*)*b", perl, none, "aaa", 0, 's', {}},                // an empty iteration ends the loop
    {"(a*)+b", perl, none, "b", 0, 's', {0, 1, 0, 0}},
    {"(?:a?){3}b", perl, none, "ab", 0, 's', {0, 2}},
    // Regression: a repeat whose body can match nothing was refused at the end of the text.
    {"a(\\s|$)+", perl, none, "a", 0, 's', {0, 1, 1, 1}},
    {"($)+", perl, none, "ca", 0, 's', {2, 2, 2, 2}},
    {"(?:b|\\b){2}", perl, none, " b", 0, 's', {1, 2}},
    {"(x)?y", perl, none, "y", 0, 's', {0, 1, -1, -1}},
    {"((a)|b)+", perl, none, "ab", 0, 's', {0, 2, 1, 2, 0, 1}},
    {"(?:(a)|(b))+", perl, none, "ab", 0, 's', {0, 2, 0, 1, 1, 2}},

    // Specialised repeats: character, set, long set and dot, both modes
    {"ab+", perl, none, "xabbcx", 0, 's', {1, 4}},
    {"ab*?", perl, none, "abbb", 0, 's', {0, 1}},
    {"ab+?", perl, none, "abbb", 0, 's', {0, 2}},
    {"a{2,3}", perl, none, "aaaa", 0, 's', {0, 3}},
    {"a{2,3}?", perl, none, "aaaa", 0, 's', {0, 2}},
    {"a{2,}", perl, none, "a aaaa", 0, 's', {2, 6}},
    {"a{3}", perl, none, "aa a", 0, 's', {}},
    {"[a-z]*?z", perl, none, "abz", 0, 's', {0, 3}},
    {"[a-z]{2,3}?z", perl, none, "abcz", 0, 's', {0, 4}},
    {"[a-z]+y", perl, none, "abcyz", 0, 's', {0, 4}},
    {"[[.ch.]a-c]*?x", perl, none, "abx", 0, 's', {0, 3}},
    {".*c", perl, none, "abcabc", 0, 's', {0, 6}},
    {".*?c", perl, none, "abcabc", 0, 's', {0, 3}},
    {".{2,3}?c", perl, none, "abbbc", 0, 's', {1, 5}},
    {".+?x", perl, match_not_dot_newline, "a\nbx", 0, 's', {2, 4}},
    {".*x", perl, match_not_dot_newline, "ab\nx", 0, 's', {3, 4}},
    {"x*", perl, none, "aaa", 0, 's', {0, 0}},
    {"\\d*x", perl, none, "12a3x", 0, 's', {3, 5}},           // a leading repeat moves the restart
    {"a+c", perl, none, "aaab aac", 0, 's', {5, 8}},

    // match_any: repeats outside independent sub-expressions are taken non-greedily
    {"a*", perl, match_any, "aaa", 0, 's', {0, 0}},
    {"(?>a*)", perl, match_any, "aaa", 0, 's', {0, 3}},

    // Line anchors, with the CR-LF rules and the line flags
    {"^b", perl, none, "a\nb", 0, 's', {2, 3}},
    {"^b+", perl, none, "a\nbb\nb", 0, 's', {2, 4}},
    {"^b", perl, none, "a\r\nb", 0, 's', {3, 4}},
    {"^\\n", perl, none, "a\r\n", 0, 's', {}},                // never between CR and LF
    {"a$", perl, none, "a\r\nb", 0, 's', {0, 1}},             // before the CR
    {"\\r$", perl, none, "a\r\nb", 0, 's', {}},               // not before that LF
    {"x$", perl, none, "x\n", 0, 's', {0, 1}},
    {"^b", perl, match_single_line, "a\nb", 0, 's', {}},
    {"a$", perl, match_single_line, "a\nba", 0, 's', {3, 4}},
    {"^a", perl, match_not_bol, "a\na", 0, 's', {2, 3}},
    {"a$", perl, match_not_eol, "ba", 0, 's', {}},
    {"a$", perl, match_not_eol, "a\nb", 0, 's', {0, 1}},
    {"^a$", no_multiline, none, "b\na\nb", 0, 's', {}},
    {"^", perl, match_prev_avail, "a\nb", 2, 's', {2, 2}},
    {"^b", perl, match_prev_avail | match_single_line, "a\nb", 2, 's', {2, 3}},
    {"^b", perl, match_prev_avail, "ab", 1, 's', {}},
    {"^b", perl, none, "ab", 1, 's', {1, 2}},

    // Word assertions, at the edges of the text and with the word flags
    {"\\bfoo\\b", perl, none, "a foo b", 0, 's', {2, 5}},
    {"\\bfoo", perl, none, "foo", 0, 's', {0, 3}},
    {"\\bfoo", perl, match_not_bow, "foo", 0, 's', {}},
    {"\\b-", perl, match_not_bow, "-", 0, 's', {0, 1}},       // the missing character is a word one
    {"foo\\b", perl, none, "foo", 0, 's', {0, 3}},
    {"foo\\b", perl, match_not_eow, "foo", 0, 's', {}},
    {"\\Boo", perl, none, "foo", 0, 's', {1, 3}},
    {"\\Bf", perl, none, "foo", 0, 's', {}},
    {"\\<a", perl, none, "ba a", 0, 's', {3, 4}},
    {"\\<a", perl, match_not_bow, "a", 0, 's', {}},
    {"\\<b\\w*", perl, none, "ab cbd bd", 0, 's', {7, 9}},
    {"a\\>", perl, none, "ab a", 0, 's', {3, 4}},
    {"a\\>", perl, match_not_eow, "a", 0, 's', {}},
    {"\\bb", perl, match_prev_avail, "ab", 1, 's', {}},
    {"\\bb", perl, none, "ab", 1, 's', {1, 2}},
    {"\\<b", perl, match_prev_avail, "ab", 1, 's', {}},
    {"\\<b", perl, match_prev_avail, " b", 1, 's', {1, 2}},

    // Buffer anchors
    {"\\Aa", perl, none, "aa", 0, 's', {0, 1}},
    {"\\Aa", perl, match_not_bob, "aa", 0, 's', {}},
    {"\\Ab", perl, none, "ab", 0, 's', {}},
    {"a\\z", perl, none, "aa", 0, 's', {1, 2}},
    {"a\\z", perl, match_not_eob, "aa", 0, 's', {}},
    {"a\\Z", perl, none, "a\n\n", 0, 's', {0, 1}},
    {"a\\Z", perl, none, "a\nb", 0, 's', {}},
    {"a\\Z", perl, match_not_eob, "a", 0, 's', {}},
    {"\\Gab", perl, none, "abab", 0, 's', {0, 2}},
    {"\\Gab", perl, none, "xab", 0, 's', {}},

    // Back-references
    {"(a)\\1", perl, none, "xaa", 0, 's', {1, 3, 1, 2}},
    {"(a+)b\\1", perl, none, "aabaa", 0, 's', {0, 5, 0, 2}},
    {"(a)|b\\1", perl, none, "b", 0, 's', {0, 1, -1, -1}},    // an unset group matches empty
    {"(a*)\\1x", perl, none, "aaax", 0, 's', {1, 4, 1, 2}},

    // Look-ahead and look-behind
    {"a(?=b)", perl, none, "acab", 0, 's', {2, 3}},
    {"a(?!b)", perl, none, "abac", 0, 's', {2, 3}},
    {"(?<=a)b", perl, none, "cbab", 0, 's', {3, 4}},
    {"(?<!a)b", perl, none, "abcb", 0, 's', {3, 4}},
    {"(?<=ab)c", perl, none, "abc", 0, 's', {2, 3}},
    {"(?<=a)b", perl, match_prev_avail, "ab", 1, 's', {}},    // never before the search start
    {"(?=(a))a", perl, none, "a", 0, 's', {0, 1, 0, 1}},
    // Groups set inside an assertion are restored when matching backtracks past it, and those of
    // a negative assertion whose body matched never show
    {"(?:(?=(a))ax|ab)", perl, none, "ab", 0, 's', {0, 2, -1, -1}},
    {"(?:(?!(a)b)x|ab)", perl, none, "ab", 0, 's', {0, 2, -1, -1}},
    {"(?:(?<=(a))bx|b)", perl, none, "ab", 0, 's', {1, 2, -1, -1}},
    {"(?:(?(?=(a))ax)|ab)", perl, none, "ab", 0, 's', {0, 2, -1, -1}},
    {"(?(?=(a))ax|ab)", perl, none, "ab", 0, 's', {}},
    {"(a)(?:(?=(a)(b))x|a)", perl, none, "aab", 0, 's', {0, 2, 0, 1, -1, -1, -1, -1}},
    {"(?!(a)b)a", perl, none, "abac", 0, 's', {2, 3, -1, -1}},
    {"(?=a)*b", perl, none, "b", 0, 's', {0, 1}},
    // Regression: a repeat inside an assertion took its stopping rule from the text after the
    // assertion and found nothing here.
    {"(?=[^a]{1,3}?)[ab]", perl, none, "Bb", 0, 's', {1, 2}},
    {"(?=a+?)a", perl, none, "aa", 0, 's', {0, 1}},
    {"x(?!b*?c)", perl, none, "xbc xbb", 0, 's', {4, 5}},

    // Independent sub-expressions; their captures survive backtracking past them
    {"(?>a+)b", perl, none, "aab", 0, 's', {0, 3}},
    {"(?>a*)a", perl, none, "aaa", 0, 's', {}},
    {"(?>a|ab)c", perl, none, "abc", 0, 's', {}},
    {"(?:(?>(a))x|ay)", perl, none, "ay", 0, 's', {0, 2, 0, 1}},

    // Conditionals
    {"(a)?(?(1)b|c)", perl, none, "ab", 0, 's', {0, 2, 0, 1}},
    {"(a)?(?(1)b|c)", perl, none, "c", 0, 's', {0, 1, -1, -1}},
    {"(a)?(?(1)b)c", perl, none, "c", 0, 's', {0, 1, -1, -1}},
    {"(?(?=a)ab|cd)", perl, none, "cd", 0, 's', {0, 2}},
    {"(?(?=a)ab|cd)", perl, none, "ab", 0, 's', {0, 2}},
    {"(?(?!a)cd|ab)", perl, none, "ab", 0, 's', {0, 2}},
    {"(?(?<=a)b|c)", perl, none, "ab", 0, 's', {1, 2}},
    {"(?(1)a|b)", perl, none, "b", 0, 's', {0, 1}},           // no group 1 at all

    // Partial matches
    {"x{3}", perl, match_partial, "xx", 0, 'p', {0, 2}},
    {".{5}", perl, match_partial, "abc", 0, 'p', {0, 3}},
    {"abc", perl, match_partial, "xxab", 0, 'p', {2, 4}},
    {"abc", perl, match_partial, "abcab", 0, 's', {0, 3}},
    {"abc", perl, match_partial, "abx", 0, 's', {}},
    {"a+b", perl, match_partial, "xaaa", 0, 'p', {1, 4}},
    {"a|ab", ext, match_partial, "a", 0, 's', {0, 1}},
    {"abc|abd", ext, match_partial, "xab", 0, 'p', {1, 3}},
    {"abc", perl, match_partial, "ab", 0, 'q', {0, 2}},

    // Whole-text match
    {"a+", perl, none, "aaa", 0, 'm', {0, 3}},
    {"a+", perl, none, "aab", 0, 'm', {}},
    {"a|ab", perl, none, "ab", 0, 'm', {0, 2}},
    {"(a|ab)(c|bcd)(d*)", ext, none, "abcd", 0, 'm', {0, 4, 0, 2, 2, 3, 3, 4}},
    {"a*?", perl, none, "aa", 0, 'm', {0, 2}},

    // Search flags
    {"b", perl, match_continuous, "ab", 0, 's', {}},
    {"a", perl, match_continuous, "ab", 0, 's', {0, 1}},
    {"a*", perl, match_not_null, "baa", 0, 's', {1, 3}},
    {"a*?", perl, match_not_null, "aa", 0, 's', {0, 1}},
    {"a*", perl, match_not_initial_null, "baa", 0, 's', {1, 3}},
    {"(a)(b)", perl, match_nosubs, "ab", 0, 's', {0, 2}},
    {"(a)(b)", nosubs, none, "ab", 0, 's', {0, 2}},
    {"(a)\\1", perl, match_nosubs, "aab", 0, 's', {0, 1}},    // the reference sees an empty group
    {"a", fail_flag, none, "a", 0, 's', {}},
    {"(a)", perl, match_extra, "a", 0, 's', {0, 1, 0, 1}},

    // Empty text
    {"a*", perl, none, "", 0, 's', {0, 0}},
    {"a", perl, none, "", 0, 's', {}},
    {"^$", perl, none, "", 0, 's', {0, 0}},
    {"\\b", perl, none, "", 0, 's', {}},
    {"$", perl, none, "ab", 0, 's', {2, 2}},
};
// clang-format on

struct outcome {
    bool found = false;
    bool whole_matched = false;
    spans subs;
    bool operator==(const outcome& o) const
    {
        return found == o.found && whole_matched == o.whole_matched && subs == o.subs;
    }
};

std::ostream& operator<<(std::ostream& os, const outcome& o)
{
    os << (o.found ? (o.whole_matched ? "match" : "partial") : "none") << " {";
    for (long v : o.subs)
        os << ' ' << v;
    return os << " }";
}

template <class It, class charT>
outcome run(const basic_regex<charT>& e, It text, const row& r)
{
    It first = text + r.start;
    It last = text + static_cast<long>(r.text.size());
    match_results<It> m;
    outcome o;
    o.found = (r.entry == 'm' || r.entry == 'q') ? regex_match(first, last, m, e, r.flags)
                                                 : regex_search(first, last, m, e, r.flags);
    if (!o.found)
        return o;
    // The group finder, given the span the backtracker found, picks the same groups, under the
    // row's flags and under each flag that changes what a state sees.
    if (r.entry == 's' || r.entry == 'm') {
        static const match_flag_type sweep[] = {match_default, match_not_bol, match_not_eol, match_not_bow,
                                                match_not_eow, match_not_dot_newline, match_not_dot_null,
                                                match_single_line, match_continuous, match_not_null, match_any,
                                                match_not_initial_null, match_not_bob, match_not_eob};
        for (match_flag_type extra : sweep) {
            const match_flag_type flags = r.flags | extra;
            const auto same = span_groups_testing::compare_with_backtracker(e, text, first, last, flags, r.entry == 'm');
            EXPECT_NE(same.result, span_groups_testing::verdict::differs) << "flags " << flags << ": " << same.detail;
        }
        if (r.start > 0) {
            const auto same = span_groups_testing::compare_with_backtracker(e, text, first, last,
                                                                            r.flags | match_prev_avail, r.entry == 'm');
            EXPECT_NE(same.result, span_groups_testing::verdict::differs) << "match_prev_avail: " << same.detail;
        }
    }
    o.whole_matched = m[0].matched;
    for (unsigned i = 0; i < m.size(); ++i) {
        if (i == 0 || m[i].matched) {
            o.subs.push_back(static_cast<long>(m[i].first - text));
            o.subs.push_back(static_cast<long>(m[i].second - text));
        } else {
            o.subs.push_back(-1);
            o.subs.push_back(-1);
        }
    }
    return o;
}

outcome expected_outcome(const row& r)
{
    outcome o;
    o.found = !r.expected.empty();
    o.whole_matched = o.found && r.entry != 'p' && r.entry != 'q';
    o.subs = r.expected;
    return o;
}

std::wstring widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

TEST(match_table_test, every_row_over_every_text_form)
{
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("pattern «") + r.pattern + "» text «" + r.text + "»");
        const outcome want = expected_outcome(r);

        try {
        const regex e(r.pattern, r.options);
        EXPECT_EQ(run(e, r.text.data(), r), want) << "const char*";
        EXPECT_EQ(run(e, r.text.begin(), r), want) << "std::string iterator";

        const std::wstring wpattern = widen(r.pattern);
        const std::wstring wtext = widen(r.text);
        const wregex we(wpattern, r.options);
        EXPECT_EQ(run(we, wtext.data(), r), want) << "const wchar_t*";
        EXPECT_EQ(run(we, wtext.begin(), r), want) << "std::wstring iterator";
        } catch (std::exception& ex) { ADD_FAILURE() << ex.what(); }
    }
}

// Characters beyond 8 bits: no short sets in wide programs, start maps that let every wide
// character through, wide line separators and combining marks.
struct wide_row {
    const wchar_t* pattern;
    syntax_option_type options;
    match_flag_type flags;
    const wchar_t* text;
    spans expected;
};

// clang-format off
const wide_row wide_rows[] = {
    {L"\u00e9l+", perl, none, L"h\u00e9llo", {1, 4}},
    {L"[\u0100-\u0200]+", perl, none, L"a\u0150\u01ffz", {1, 3}},
    {L"[^a]", perl, none, L"a\u4e2d", {1, 2}},
    {L"\u4e2d*\u6587", perl, none, L"x\u4e2d\u4e2d\u6587", {1, 4}},
    {L"a.b", perl, match_not_dot_newline, L"a\u2028b a\u00b7b", {4, 7}},
    {L"^b", perl, none, L"a\u2029b", {2, 3}},
    {L"a$", perl, none, L"a\u0085", {0, 1}},
    {L"\\X", perl, none, L"e\u0301\u0302x", {0, 3}},
    {L"\\X\\X", perl, none, L"e\u0301x", {0, 3}},
    {L"[[:unicode:]]+", perl, none, L"ab\u0100\u4e2dc", {2, 4}},
};
// clang-format on

TEST(match_table_test, wide_characters)
{
    for (const wide_row& r : wide_rows) {
        const wregex e(r.pattern, r.options);
        const std::wstring text(r.text);
        wsmatch m;
        spans got;
        if (regex_search(text, m, e, r.flags)) {
            got = {static_cast<long>(m[0].first - text.begin()), static_cast<long>(m[0].second - text.begin())};
            const auto same
                = span_groups_testing::compare_with_backtracker(e, text.begin(), text.begin(), text.end(), r.flags);
            EXPECT_NE(same.result, span_groups_testing::verdict::differs) << same.detail;
        }
        EXPECT_EQ(got, r.expected) << "pattern index " << (&r - wide_rows);
    }
}

TEST(match_table_test, zero_terminated_and_string_overloads)
{
    const regex e("b(c)");
    cmatch cm;
    ASSERT_TRUE(regex_search("abcd", cm, e));
    EXPECT_EQ(cm.str(1), "c");
    EXPECT_EQ(cm.position(0), 1);
    EXPECT_TRUE(regex_search("abcd", e));
    EXPECT_FALSE(regex_match("abcd", e));
    EXPECT_TRUE(regex_match("bc", cm, e));
    const std::string s = "xbc";
    smatch sm;
    EXPECT_TRUE(regex_search(s, sm, e));
    EXPECT_EQ(sm.prefix().str(), "x");
    EXPECT_TRUE(regex_search(s, e));
    EXPECT_FALSE(regex_match(s, sm, e));
    EXPECT_TRUE(regex_match(std::string("bc"), e));
    const wregex we(L"b(c)");
    wcmatch wm;
    EXPECT_TRUE(regex_search(L"abcd", wm, we));
    EXPECT_EQ(wm.str(1), L"c");
}

} // namespace
