// SPDX-License-Identifier: MIT
// The group finder: given the span of a match, it must fill in exactly the groups the
// backtracker chooses, narrow and wide, under the match flags that change what states see; it
// declines what it cannot do exactly; and on hostile shapes it answers where the backtracker
// runs out of budget or stack.
#include "engine_switch.hpp"
#include "span_groups_compare.hpp"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using namespace tavix;
using namespace tavix::regex_constants;
using span_groups_testing::compare_with_backtracker;
using span_groups_testing::verdict;

struct row {
    const char* pattern;
    syntax_option_type options;
    match_flag_type flags;
    std::string text;
    int start;  // the searched range starts here; the characters before it exist in memory
    bool whole; // regex_match instead of regex_search
};

const match_flag_type none = match_default;
const syntax_option_type ic = regex_constants::icase;

// clang-format off
const row rows[] = {
    // Alternation order and groups that take part in one branch only
    {"(a|ab)(c|bcd)(d*)", perl, none, "abcd", 0, false},
    {"(?:(a)|(b)|(c))+", perl, none, "abcab", 0, false},
    {"((a)|b)+", perl, none, "ab", 0, false},                  // group 2 keeps the earlier pass
    {"(a|b|c?)+?c", perl, none, "abc", 0, false},
    {"x(?:(y)|(z))*w", perl, none, "xyzyw", 0, false},

    // General repeats, greedy and non-greedy, with empty iterations
    {"(a*)*", perl, none, "b", 0, false},
    {"(a*)+", perl, none, "aab", 0, false},
    {"(a*?)*?b", perl, none, "aab", 0, false},
    {"(a|b?)*b", perl, none, "aab", 0, false},
    {"(?:(a)|())*x", perl, none, "aax", 0, false},
    {"(a|\\b)*b", perl, none, "aab", 0, false},
    {"((a*)(b*))*c", perl, none, "abbac", 0, false},
    {"(a+|b+)*c", perl, none, "aabbac", 0, false},
    {"(?:a|(b))*?(b)", perl, none, "abab", 0, false},
    {"((?:a|b)*?)(b+)", perl, none, "aabbb", 0, false},

    // Counted general repeats: the count decides, nested counts take over their earlier value
    {"(a{2,3}){2}", perl, none, "aaaaaa", 0, false},
    {"(?:(a)|b){3,5}", perl, none, "babab", 0, false},
    {"(a?){3}", perl, none, "aa", 0, false},
    {"(ab|a){2,}?c", perl, none, "abaabc", 0, false},
    {"((ab){1,2}c){2}", perl, none, "abcababc", 0, false},
    {"(?:(a|b){2}c)+", perl, none, "abcbbcx", 0, false},
    {"((a|b)*c){2,3}", perl, none, "acbcabcc", 0, false},

    // Single-state repeats: give-back order and the start map of the continuation
    {"(a+)(a*)", perl, none, "aaaa", 0, false},
    {"(a+?)(a*)", perl, none, "aaaa", 0, false},
    {"(\\d{2,4}?)(\\d*)", perl, none, "123456", 0, false},
    {"(.{2,3}?)x", perl, none, "abcx", 0, false},
    {"(.*)(\\d+)", perl, none, "ab123", 0, false},
    {"(.*?)(\\d+)", perl, none, "ab123", 0, false},
    {"x(\\w+?)(\\w*)y", perl, none, "xabcy", 0, false},
    {"([a-c]*)([b-d]+)", perl, none, "abcbd", 0, false},
    {"([[.ch.]a]+)(h?)", perl, none, "chah", 0, false},
    {"(a{0,3})(a{2})", perl, none, "aaaa", 0, false},
    {"(?:(\\w+)\\s*)*$", perl, none, "ab cd  ef", 0, false},
    {"(\\w*)(\\w*)(\\w*)z", perl, none, "abcz", 0, false},  // runs stopped by explored ones
    {"(\\d+)(\\d{2})", perl, none, "12345", 0, false},
    {"(a{2,4})(a*)b", perl, none, "aaaaab", 0, false},
    {"([ab]*)(b)(a*)", perl, none, "abab", 0, false},
    {"(a+)b|(a)", perl, none, "aaa", 0, false},               // the run reaches past the match
    {"(?:(a*)x)*(a*)", perl, none, "aaxaxaa", 0, false},

    // Case: from the options and switched inline, restored when a branch is abandoned
    {"(AbC)", ic, none, "xaBcx", 0, false},
    {"(a*)", ic, none, std::string(63, 'A'), 0, false},        // a case mode that never changes
    {"(?:(?i)(a)|b)(c)", perl, none, "Ac", 0, false},
    {"(a(?i)b)+c", perl, none, "aBabc", 0, false},
    {"([a-c]+)(?i:(x+))", perl, none, "abXxX", 0, false},
    {"(?i)(a+)(?-i)(A*)", perl, none, "aAaA", 0, false},

    // Dot rules under the match flags
    {"(.)(.*)", perl, match_not_dot_newline, "ab\ncd", 0, false},
    {"(.*)(c)", perl, match_not_dot_null, std::string("a\0bc", 4), 0, false},
    {"a(.*)", dot_excludes_newline, none, "a\nb", 0, false},

    // Line anchors and their flags, line separators and CR-LF
    {"^(a)$", perl, none, "b\na\nc", 0, false},
    {"^(a)|(b)", perl, match_single_line, "b\na", 0, false},
    {"^(\\w*)", perl, match_not_bol, "ab\ncd", 0, false},
    {"(\\w*)$", perl, match_not_eol, "ab\ncd", 0, false},
    {"(a)$", perl, none, "a\r\nb", 0, false},
    {"^(b)", perl, match_prev_avail, "\nb", 1, false},
    {"(a)\\Z", perl, none, "a\n\n", 0, false},
    {"\\A(a)(b)?\\z", perl, none, "ab", 0, false},
    {"(a)\\z|(a)", perl, match_not_eob, "a", 0, false},

    // Word boundaries at the edges of the text and under the word flags
    {"\\b(\\w+)\\b", perl, none, "  ab cd", 0, false},
    {"\\<(\\w+)\\>", perl, none, "-ab-", 0, false},
    {"\\b(b)", perl, match_prev_avail, "ab b", 1, false},
    {"(a)\\b|(a)", perl, match_not_eow, "a", 0, false},
    {"\\B(b)\\B", perl, none, "abc", 0, false},
    {"\\b(a)", perl, match_not_bow, "a a", 0, false},

    // Search flags that decide which ending counts
    {"(a+)(a*)", perl, match_any, "aaa", 0, false},
    {"(a*)(b?)", perl, match_not_null, "baa", 0, false},
    {"(a*)", perl, match_not_initial_null, "baa", 0, false},
    {"(a*?)(b)", perl, match_continuous, "aab", 0, false},
    {"\\G(a)", perl, none, "aa", 0, false},

    // Whole-text match
    {"(a|ab)(b*)", perl, none, "abbb", 0, true},
    {"(a*?)(a*?)", perl, none, "aaa", 0, true},
    {"((a)|(b))*", perl, none, "abba", 0, true},
};
// clang-format on

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(span_groups_test, same_groups_as_the_backtracker)
{
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("pattern «") + r.pattern + "» text «" + r.text + "»");
        try {
        const regex e(r.pattern, r.options);
        const auto narrow = compare_with_backtracker(e, r.text.data(), r.text.data() + r.start,
                                                     r.text.data() + r.text.size(), r.flags, r.whole);
        EXPECT_EQ(narrow.result, verdict::same) << narrow.detail;
        const auto by_iterator = compare_with_backtracker(e, r.text.cbegin(), r.text.cbegin() + r.start,
                                                          r.text.cend(), r.flags, r.whole);
        EXPECT_EQ(by_iterator.result, verdict::same) << by_iterator.detail;

        const wregex we(widen(r.pattern), r.options);
        const std::wstring wtext = widen(r.text);
        const auto wide = compare_with_backtracker(we, wtext.data(), wtext.data() + r.start,
                                                   wtext.data() + wtext.size(), r.flags, r.whole);
        EXPECT_EQ(wide.result, verdict::same) << wide.detail;
        } catch (std::exception& ex) { ADD_FAILURE() << ex.what(); }
    }
}

// Wide text beyond 8 bits: start maps that let every such character through, wide line
// separators for the anchors and the dot, sets of code points.
TEST(span_groups_test, wide_characters_beyond_a_byte)
{
    struct wide_row {
        const wchar_t* pattern;
        match_flag_type flags;
        const wchar_t* text;
    };
    const wide_row wide_rows[] = {
        {L"^(\\w+)$", none, L"ab\x2028\x3b1\x3b2\x2029cd"},
        {L"(.)(.*)", match_not_dot_newline, L"\x100\x101\x2028z"},
        {L"([\x100-\x1ff]+)(\x1ff*)", none, L"a\x100\x1ff\x1ffb"},
        {L"(\x3b1|\x3b1\x3b2)(\x3b2?)x\\b", none, L"\x3b1\x3b2x y"},
        {L"(?i)(\x3b1+)", none, L"\x391\x3b1\x391"},
    };
    for (const wide_row& r : wide_rows) {
        const wregex e(r.pattern);
        const std::wstring text(r.text);
        const auto c = compare_with_backtracker(e, text.data(), text.data(), text.data() + text.size(), r.flags);
        EXPECT_EQ(c.result, verdict::same) << "row " << (&r - wide_rows) << ": " << c.detail;
    }
}

// A matcher that continues after its previous match: \G and match_not_initial_null refer to
// where this search began, \A, ^ and \b still to the start of the whole text.
TEST(span_groups_test, continued_searches_of_one_matcher)
{
    struct chain_row {
        const char* pattern;
        match_flag_type flags;
        const char* text;
    };
    const chain_row chain_rows[] = {
        {"\\G(a)(b?)", none, "aabab,ab"},
        {"(?:\\G|,)(\\w+)", none, "aa,bb cc,dd"},
        {"(a*)(b*)", match_not_initial_null, "aab,bba"},
        {"(\\A|\\b)(\\w)", none, "ab cd"},
        {"(^|x)(\\w*)", none, "ab\ncd"},
    };
    typedef re_detail::perl_matcher<const char*, std::allocator<sub_match<const char*>>, regex_traits<char>> matcher;
    for (const chain_row& r : chain_rows) {
        SCOPED_TRACE(r.pattern);
        const regex e(r.pattern);
        const std::string text(r.text);
        const char* first = text.data();
        const char* last = first + text.size();
        cmatch want;
        matcher m(first, last, want, e, r.flags);
        const char* search_base = first;
        for (int i = 0; i < 16 && m.find(); ++i) {
            cmatch got;
            got.set_size(e.mark_count(), first, last);
            const match_flag_type flags = search_base == first ? r.flags : r.flags | match_prev_avail;
            ASSERT_TRUE(re_detail::find_groups_in_span(first, last, want[0].first, want[0].second, got, e, flags,
                                                       search_base));
            for (unsigned k = 0; k < want.size(); ++k) {
                EXPECT_EQ(got[k].matched, want[k].matched) << "match " << i << " group " << k;
                EXPECT_EQ(got[k].first, want[k].first) << "match " << i << " group " << k;
                EXPECT_EQ(got[k].second, want[k].second) << "match " << i << " group " << k;
            }
            search_base = want[0].second;
        }
    }
}

// What the finder cannot do exactly it declines, leaving the groups to the backtracker.
TEST(span_groups_test, declines_what_it_cannot_match_exactly)
{
    struct refusal {
        const char* pattern;
        syntax_option_type options;
        match_flag_type flags;
        const char* text;
    };
    const refusal refusals[] = {
        {"(a|ab)(c|bcd)", extended, none, "abcd"},   // POSIX rules
        {"(a|ab)(c|bcd)", perl, match_posix, "abcd"},
        {"(a)\\1", perl, none, "aa"},                // back-reference
        {"(?=a)(a)", perl, none, "a"},               // look-ahead
        {"(?<=x)(a)", perl, none, "xa"},             // look-behind
        {"(?>a+)(b)", perl, none, "aab"},            // independent sub-expression
        {"(a)?(?(1)b|c)", perl, none, "ab"},         // conditional
        {"(a)\\X", perl, none, "ab"},                // combining run
        {"a\\K(b)", perl, none, "ab"},               // match start moved
        {"(a(?1)?b)", perl, none, "aabb"},           // call
        {"(a+)", perl, match_partial, "aa"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.pattern);
        const regex e(r.pattern, r.options);
        const std::string text(r.text);
        EXPECT_EQ(compare_with_backtracker(e, text.data(), text.data(), text.data() + text.size(), r.flags).result,
                  verdict::declined);
    }
    // Text the finder cannot index cheaply.
    const regex e("(a)");
    const std::string text("a");
    std::list<char> chars(text.begin(), text.end());
    match_results<std::list<char>::const_iterator> m;
    m.set_size(e.mark_count(), chars.cbegin(), chars.cend());
    EXPECT_FALSE(re_detail::find_groups_in_span(chars.cbegin(), chars.cend(), chars.cbegin(), chars.cend(), m, e,
                                                match_default));
}

// A span that does not hold a match of the expression from its start is refused, never
// filled with groups from some other ending; so are results too small for the groups.
TEST(span_groups_test, a_span_that_is_no_match_is_refused)
{
    const regex e("(a+)(b)");
    const std::string text("aab aab");
    const char* t = text.data();
    cmatch m;
    m.set_size(e.mark_count(), t, t + text.size());
    EXPECT_FALSE(re_detail::find_groups_in_span(t, t + text.size(), t, t + 2, m, e, match_default));
    EXPECT_FALSE(re_detail::find_groups_in_span(t, t + text.size(), t + 1, t + 7, m, e, match_default));
    EXPECT_TRUE(re_detail::find_groups_in_span(t, t + text.size(), t + 1, t + 3, m, e, match_default));
    EXPECT_EQ(m.str(1), "a");
    // Results not sized for the groups.
    cmatch unsized;
    EXPECT_FALSE(re_detail::find_groups_in_span(t, t + text.size(), t + 1, t + 3, unsized, e, match_default));
    unsized.set_size(1, t, t + text.size());
    EXPECT_FALSE(re_detail::find_groups_in_span(t, t + text.size(), t + 1, t + 3, unsized, e, match_default));
    EXPECT_TRUE(re_detail::find_groups_in_span(t, t + text.size(), t + 1, t + 3, unsized, e, match_nosubs));
}

// Shapes where the backtracker stops with an error although a match exists: the finder,
// given the span, answers within its bounds.
class hostile_spans : public ::testing::Test {
protected:
    // The groups the finder gives for [start, end) of text, as strings; "-" for a group that
    // did not take part. Empty when declined.
    std::vector<std::string> groups(const char* pattern, const std::string& text, std::size_t start, std::size_t end)
    {
        const regex e(pattern);
        const char* t = text.data();
        cmatch m;
        m.set_size(e.mark_count(), t, t + text.size());
        m.set_base(t);
        std::vector<std::string> out;
        if (!re_detail::find_groups_in_span(t, t + text.size(), t + start, t + end, m, e, match_default))
            return out;
        for (unsigned i = 0; i < m.size(); ++i)
            out.push_back(m[i].matched ? m.str(i) : "-");
        return out;
    }
    static bool search_in(const std::string& text, cmatch& m, const regex& e)
    {
        const char* t = text.data();
        return regex_search(t, t + text.size(), m, e);
    }
    // The backtracker alone: the automaton search hands such matches to the group finder.
    template <class F>
    static bool backtracker_gives_up(F search)
    {
        const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
        try {
            search();
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    }
};

TEST_F(hostile_spans, long_alternation_loops)
{
    std::string text;
    for (int i = 0; i < 64000; ++i)
        text += (i % 3 == 1) ? 'b' : 'a';
    EXPECT_TRUE(backtracker_gives_up([&] {
        cmatch m;
        search_in(text, m, regex("(a|b)*"));
    }));
    const auto g = groups("(a|b)*", text, 0, text.size());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].size(), text.size());
    EXPECT_EQ(g[1], "a");
    const auto nc = groups("x?(?:a|b)*(.)", text, 0, text.size());
    ASSERT_EQ(nc.size(), 2u);
    EXPECT_EQ(nc[1], "a");
}

TEST_F(hostile_spans, quoted_string_over_200_kilobytes)
{
    std::string body;
    while (body.size() < 200000)
        body += "key\\\"value\\\\ ";
    const std::string text = "{\"" + body + "\"}";
    const char* pattern = "\"((?:[^\"\\\\]|\\\\.)*)\"";
    EXPECT_TRUE(backtracker_gives_up([&] {
        cmatch m;
        search_in(text, m, regex(pattern));
    }));
    const auto g = groups(pattern, text, 1, text.size() - 1);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1], body);
}

TEST_F(hostile_spans, nested_repeats_that_fail_before_the_match)
{
    // The first branch fails in exponentially many ways before the second one matches.
    const std::string text(40, 'a');
    const char* pattern = "(?:(a|aa)*x|(a*))";
    EXPECT_TRUE(backtracker_gives_up([&] {
        cmatch m;
        search_in(text, m, regex(pattern));
    }));
    EXPECT_EQ(groups(pattern, text, 0, text.size()), (std::vector<std::string>{text, "-", text}));
    EXPECT_EQ(groups("(?:(a+)+y|(a+)+)", text, 0, text.size()), (std::vector<std::string>{text, "-", text}));
}

TEST_F(hostile_spans, large_counted_repeats_over_long_spans_are_declined)
{
    // Every count is a separate configuration: past the memory bound the finder declines.
    const std::string text(64000, 'a');
    EXPECT_TRUE(groups("(a|b){0,70000}", text, 0, text.size()).empty());
    EXPECT_TRUE(groups("(a{1,70000})", text, 0, text.size()).empty());
    EXPECT_EQ(groups("(a|b){0,70000}", text, 0, 100).size(), 2u);
}

} // namespace
