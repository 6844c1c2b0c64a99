// SPDX-License-Identifier: MIT
// Greedy single-character repeats that compile as never giving back: which ones the compiler
// marks (a mark on a repeat that can give back usefully changes matches), and that every search
// gives the same matches and groups with the marks honoured and with them ignored, under the
// match flags that change what a repeat or its continuation may do.
#include "engine_switch.hpp"
#include "repeat_fast_paths_switch.hpp"

#include <tavix/regex.hpp>
#include <tavix/regex/v4/states.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using tavix::re_detail::engine_choice;

// '1' or '0' per single-character repeat of the program, in program order.
std::string marks_of(const tavix::regex& e)
{
    std::string marks;
    for (const tavix::re_detail::re_syntax_base* s = e.get_data().m_first_state; s; s = s->next.p) {
        if (tavix::re_detail::is_specialised_repeat(s->type))
            marks += static_cast<const tavix::re_detail::re_repeat*>(s)->possessive ? '1' : '0';
    }
    return marks;
}

struct mark_case {
    const char* pattern;
    syntax_option_type flags;
    const char* marks;
};

// clang-format off
const mark_case mark_cases[] = {
    // What follows can never begin with a character the repeat takes
    {"\\w+\\s", perl, "1"},
    {"a*b", perl, "1"},
    {"[^*]*\\*+/", perl, "11"},
    {"/\\*[^*]*\\*+(?:[^/*][^*]*\\*+)*/", perl, "1111"},
    {"\\b(\\w+)\\s+\\1\\b", perl, "10"},              // across the group's close; \1 may be a word
    {"\\b[A-Z][a-z]+\\s+[A-Z][a-z]+\\b", perl, "111"},
    {"[0-9]+[a-f]", perl, "1"},
    {"x{2,5}y", perl, "1"},
    {".*\\z", perl, "1"},                            // nothing can begin before the end
    {"\\w+$", perl, "1"},
    // ... and where it can
    {"\\w+\\w", perl, "0"},
    {"a*ab", perl, "0"},
    {"(a+)\\1", perl, "0"},
    {"\\w+(?:\\s|x)", perl, "0"},
    {"\\w+(?:\\s|,)", perl, "1"},
    {"(?:\\w+,)*\\w+", perl, "10"},
    {"x{2,5}x", perl, "0"},
    {"x{3}y", perl, "0"},                            // a fixed count is not a repeat that gives back
    {"a*?b", perl, "0"},                             // not greedy
    {".*\\n", perl, "0"},
    // Case: the repeat and its continuation under either case setting
    {"[a-z]+K", perl, "1"},
    {"[a-z]+K", perl | icase, "0"},
    {"[a-z]+(?i:K)", perl, "0"},
    {"(?i)a*B", perl, "1"},
    {"(?i:a*)A", perl, "0"},
    // Word tests: both neighbours of a position given back are characters the repeat took
    {"\\w+\\b", perl, "1"},
    {"\\w*\\b", perl, "0"},                          // may give back to where it began
    {"\\s+\\b", perl, "1"},
    {"\\w+\\b\\w", perl, "1"},
    {"\\w+\\>", perl, "1"},
    {"\\w+\\<", perl, "1"},
    {"\\w*\\B", perl, "0"},
    {"\\W*\\B", perl, "1"},
    {"[a-z,]+\\b", perl, "0"},                       // a set of word and non-word characters
    // Look-around: a look-ahead must match where its continuation begins, a look-behind need not
    {"\\b\\w+(?=,)", perl, "1"},
    {"\\w+(?=\\w*,)", perl, "01"},
    {"\\w+(?=,|\\s)", perl, "1"},
    {"\\w+(?=\\b)", perl, "1"},
    {"\\w+(?=(,))", perl, "1"},
    {"\\w+(?!,)x", perl, "0"},
    {"\\w+(?!x),", perl, "1"},
    {"\\w+(?<=a),", perl, "1"},
    {"\\w+(?<=a)a", perl, "0"},
    // Constructs whose continuation the walk does not follow
    {"(?>\\w+),", perl, "0"},
    {"(a)?\\w+(?(1),|b)", perl, "0"},
    {"(\\w+,)(?1)", perl, "0"},                      // calls: no marks
    {"\\w+\\K\\s", perl, "1"},
    // POSIX rules: the same analysis
    {"[a-z]+ [A-Z]", extended, "1"},
    {"/[*][^*]*[*]+([^/*][^*]*[*]+)*/", extended, "1111"},
};
// clang-format on

class possessive_mark_test : public ::testing::TestWithParam<mark_case> {};

TEST_P(possessive_mark_test, marks)
{
    const mark_case& c = GetParam();
    const tavix::regex e(c.pattern, c.flags);
    EXPECT_EQ(marks_of(e), c.marks) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(table, possessive_mark_test, ::testing::ValuesIn(mark_cases));

// Wide programs mark only repeats of one case-sensitive character below 256: any other body may
// take a character past 255, which every start map admits.
TEST(possessive_mark_test, wide_programs)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"a*b", true}, {L"\\w+\\s", false}, {L"(?i)a*b", false}, {L"\\x{100}*b", false}, {L"a*\\x{100}", true},
    };
    for (const auto& c : cases) {
        const tavix::wregex e(c.first);
        const tavix::re_detail::re_syntax_base* s = e.get_data().m_first_state;
        while (s && !tavix::re_detail::is_specialised_repeat(s->type))
            s = s->next.p;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(static_cast<const tavix::re_detail::re_repeat*>(s)->possessive, c.second);
    }
}

// Every match of a chain of searches, each group as (start, end) offsets, -1 for a group that
// took part in nothing; then the whole-text match. Limits and misuse errors are recorded as such.
template <class It>
std::vector<long> trace(const tavix::regex& e, It first, It last, match_flag_type flags)
{
    std::vector<long> out;
    try {
        tavix::match_results<It> m;
        It at = first;
        match_flag_type f = flags;
        for (int n = 0; n < 200 && tavix::regex_search(at, last, m, e, f); ++n) {
            for (std::size_t i = 0; i < m.size(); ++i) {
                out.push_back(m[i].matched || i == 0 ? static_cast<long>(m[i].first - first) : -1);
                out.push_back(m[i].matched || i == 0 ? static_cast<long>(m[i].second - first) : -1);
            }
            if (!m[0].matched || m[0].second == last)
                break;
            at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
            f = flags | match_prev_avail;
        }
        out.push_back(-2);
        if (tavix::regex_match(first, last, m, e, flags))
            for (std::size_t i = 0; i < m.size(); ++i)
                out.push_back(m[i].matched ? static_cast<long>(m[i].second - m[i].first) : -1);
    } catch (const std::runtime_error&) {
        out.push_back(-3);
    } catch (const std::logic_error&) {
        out.push_back(-4);
    }
    return out;
}

const char* const patterns[] = {
    "\\w+\\s", "\\b(\\w+)\\s+\\1\\b", "\\b\\w+(?=,)", "\\b[A-Z][a-z]+\\s+[A-Z][a-z]+\\b",
    "/\\*[^*]*\\*+(?:[^/*][^*]*\\*+)*/", "(\\w+)\\b", "\\w+\\b\\w", "\\s+\\b", "\\W+\\b", "a*b", "(a*)(b|ab)",
    "[a-z]+K", "(?i)[a-z]+K", "[a-z]+(?i)K", "(?i)(a*)B", "(?:\\w+\\s)+x", "(?:(\\w+),)*(\\w+)",
    "\\w+(?<=e),", "\\w+(?!x),", "\\w+(?=(,))", "\\w+(?=\\b)", "(\\w+)(?=\\s)\\s\\1", ".*\\z", ".+\\Z", "\\w+$",
    "(?m)\\w+$", "[^,]*,", "(a+)b\\1", "(\\w+)\\s+\\1", "\\w+\\>", "\\W+\\<", "(a)?\\w+(?(1),|\\s)",
    "(?>\\w+)\\s", "\\w++\\s", "x{2,5}y", "\\d+\\.\\d+", "\\w+\\K\\s", "[a-z]+\\b(?=.)", "^\\w+\\s+",
    "(\\w+)\\s*(?:,|$)", "\\w{2,}\\b", "\\w*\\b\\w", "\\s*\\b\\s", "\\w+(?=\\w)", "\\w+(?=\\w*,)", "[a-z]*(?i:K)",
    "[^*]*\\*+/", "[^ ]+ ", "[^,\\n]*\\n",
    // A repeat that ends the match keeps no record under Perl rules outside calls
    "\\w+", "x[a-z]*", "(?:,|(\\w))\\w*", "a(?R)?b*", "(\\w)(?1)\\s*",
    // General repeats kept without an iteration counter, and near misses that keep one
    "(?:\\w+\\s)*Holmes", "(?:(a)|b)*K", "(?:[a-z]\\s?)*\\b", "(?:\\bt\\w*\\s)*c", "(?:(\\w)\\w*,)*(\\w+)",
    "(?:(?:\\w\\w?){2}\\s)*Holmes", "(?:(?:ab?){2})*K", "(?:x(?:ab?){2})*K", "(?:a?b)*K", "(?:\\s*x)*y",
    "(?:(?1)|(a))*b",
};

const char* const texts[] = {
    "the the cat, sat on on the mat, Sherlock Holmes",
    "aaab aab ab b aaaaK kk aK Ak",
    "/* one */ x /** two **/ /* three *x* */ /* open",
    "xxy xxxxxxy 3.14 1. .5 a, bb,c,, d\n e\r\nf\n",
    "word\xe9 caf\xe9, \xe9t\xe9 \x80\xff,x",
    "xaaxabaK xaxabK",
};

const match_flag_type flag_sets[] = {
    match_default, match_not_dot_newline, match_not_bow, match_not_eow, match_not_bol | match_not_eol,
    match_any, match_not_null, match_continuous, match_partial, match_posix, match_nosubs, match_single_line,
};

// The backtracker is forced: over narrow text the automaton would take every regular expression.
TEST(possessive_search_test, marks_honoured_and_ignored_give_the_same_matches)
{
    const engine_set backtracker(engine_choice::backtracker);
    for (const char* p : patterns) {
        for (const syntax_option_type options : {perl, perl | icase}) {
            const tavix::regex e(p, options);
            for (const std::string text : texts) {
                for (const match_flag_type flags : flag_sets) {
                    std::vector<long> with[2], with_iterators[2];
                    for (const bool on : {true, false}) {
                        const repeat_fast_paths_set fast_paths(on);
                        with[on] = trace(e, text.data(), text.data() + text.size(), flags);
                        with_iterators[on] = trace(e, text.cbegin(), text.cend(), flags);
                    }
                    EXPECT_EQ(with[1], with[0])
                        << p << " options " << options << " flags " << flags << " on \"" << text << '"';
                    EXPECT_EQ(with_iterators[1], with_iterators[0])
                        << p << " options " << options << " flags " << flags << " (string iterators)";
                }
            }
        }
    }
}

// A few answers spelled out, so that the marks and the plain path cannot agree on a wrong one.
struct search_case {
    const char* pattern;
    const char* text;
    std::vector<long> expected; // (start, end) per group of the first match; empty for none
};

// clang-format off
const search_case search_cases[] = {
    {"\\b(\\w+)\\s+\\1\\b", "in in the the end", {0, 5, 0, 2}},
    {"\\b(\\w+)\\s+\\1\\b", "then the end", {}},
    {"\\b\\w+(?=,)", "ab cd, ef", {3, 5}},
    {"(\\w+)\\b", "  abc  ", {2, 5, 2, 5}},
    {"\\w+\\b\\w", "abc def", {}},
    {"/\\*[^*]*\\*+(?:[^/*][^*]*\\*+)*/", "x /* a *b* **/ y", {2, 14}},
    {"/\\*[^*]*\\*+(?:[^/*][^*]*\\*+)*/", "/* a * b", {}},
    {"(?i)[a-z]+K", "abck", {0, 4}},
    {"(?:(\\w+),)*(\\w+)", "a,bc,d", {0, 6, 2, 4, 5, 6}},
    {"\\w+(?<=e),", "the, cat,", {0, 4}},
    {"(?>\\w+)\\s", "ab cd", {0, 3}},
};
// clang-format on

TEST(possessive_search_test, answers)
{
    const engine_set backtracker(engine_choice::backtracker);
    for (const search_case& c : search_cases) {
        const tavix::regex e(c.pattern);
        const std::string text = c.text;
        tavix::smatch m;
        std::vector<long> got;
        if (tavix::regex_search(text, m, e))
            for (std::size_t i = 0; i < m.size(); ++i) {
                got.push_back(m[i].matched ? static_cast<long>(m.position(i)) : -1);
                got.push_back(m[i].matched ? static_cast<long>(m.position(i) + m.length(i)) : -1);
            }
        EXPECT_EQ(got, c.expected) << c.pattern << " on \"" << c.text << '"';
    }
}

} // namespace
