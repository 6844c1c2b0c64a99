// SPDX-License-Identifier: MIT
// Searches whose whole program is one greedy repeat of a character or a narrow set (`\w+`,
// `[^,]*`, `x{2,3}`), which the backtracker answers run by run instead of attempt by attempt:
// the same matches as the state loop (the repeat fast paths off) and as the wide matcher, which
// always takes the state loop, over runs shorter than the minimum, longer than the maximum, at
// the ends of the text, and under every match flag that changes which match is reported.
#include "engine_switch.hpp"
#include "repeat_fast_paths_switch.hpp"

#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using tavix::re_detail::engine_choice;

// Every match of a chain of searches as (start, end) offsets, then -2 and every match of an
// iterator walk; -3 for a resource limit, -4 for a misuse error.
template <class charT, class It>
std::vector<long> trace(const tavix::basic_regex<charT>& e, It first, It last, match_flag_type flags)
{
    std::vector<long> out;
    try {
        tavix::match_results<It> m;
        It at = first;
        match_flag_type f = flags;
        for (int n = 0; n < 100 && tavix::regex_search(at, last, m, e, f); ++n) {
            out.push_back(static_cast<long>(m[0].first - first));
            out.push_back(static_cast<long>(m[0].second - first));
            if (!m[0].matched || m[0].second == last || (flags & match_continuous))
                break;
            at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
            f = flags | match_prev_avail;
        }
        out.push_back(-2);
        int n = 0;
        for (tavix::regex_iterator<It, charT> i(first, last, e, flags), end; i != end && n < 100; ++i, ++n) {
            out.push_back(static_cast<long>((*i)[0].first - first));
            out.push_back(static_cast<long>((*i)[0].second - first));
        }
    } catch (const std::runtime_error&) {
        out.push_back(-3);
    } catch (const std::logic_error&) {
        out.push_back(-4);
    }
    return out;
}

bool ascii(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) > 0x7f)
            return false;
    return true;
}

struct lone_case {
    const char* pattern;
    syntax_option_type options;
};

// clang-format off
const lone_case lone_cases[] = {
    {"\\w+", perl}, {"\\w*", perl}, {"\\w{2,}", perl}, {"\\w{2,3}", perl}, {"\\w{3}", perl},
    {"[^,]*", perl}, {"[^,]+", perl}, {"[^*]+", perl}, {"[^\\n\\r,]{2,}", perl},   // run ends at stop bytes
    {"x+", perl}, {"x*", perl}, {"x{2,3}", perl}, {"x{0}", perl}, {"x?", perl},
    {"(?i)x+", perl}, {"[a-c]+", perl | icase}, {"(?i)[^x]{2,}", perl}, {"[A-C]{2}", perl | icase},
    {"[\\x80-\\xff]+", perl}, {"\\x00+", perl}, {"[^a]{1,2}", perl},
    {"[[:alnum:]_]+", extended}, {"x{2,3}", extended}, {"[^,]*", extended}, {"[a-c]+", extended | icase},
};
// clang-format on

const std::string texts[] = {
    "",
    "abc",
    "  ab  abcd a, xxxx,xx x,,x",
    "xxxxxxx",
    ",,,",
    "AbC aBc XxX cab",
    std::string("a\0\0b\0", 5),
    "a*b**c****/ /* one */",
    "\n\r,ab\r\nabc,,\n",
    "caf\xe9 \xe9t\xe9\xff\x80 x",
};

const match_flag_type flag_sets[] = {
    match_default, match_prev_avail, match_not_null, match_not_initial_null, match_continuous, match_partial,
    match_any, match_posix, match_nosubs, match_not_bob | match_not_bow,
};

// The backtracker is forced: over narrow text the automaton would answer first.
TEST(lone_repeat_search_test, runs_agree_with_the_state_loop_and_the_wide_matcher)
{
    const engine_set backtracker(engine_choice::backtracker);
    for (const lone_case& c : lone_cases) {
        const tavix::regex e(c.pattern, c.options);
        const std::string pattern = c.pattern;
        const tavix::wregex wide(std::wstring(pattern.begin(), pattern.end()), c.options);
        for (const std::string& text : texts) {
            const std::wstring wtext(text.begin(), text.end());
            for (const match_flag_type flags : flag_sets) {
                const std::size_t skip = (flags & match_prev_avail) && !text.empty() ? 1 : 0;
                std::vector<long> fast, plain, fast_iterators;
                {
                    const repeat_fast_paths_set on(true);
                    fast = trace(e, text.data() + skip, text.data() + text.size(), flags);
                    fast_iterators = trace(e, text.cbegin() + skip, text.cend(), flags);
                }
                {
                    const repeat_fast_paths_set off(false);
                    plain = trace(e, text.data() + skip, text.data() + text.size(), flags);
                }
                const std::vector<long> by_wide
                    = trace(wide, wtext.data() + skip, wtext.data() + wtext.size(), flags);
                const std::string where = std::string(c.pattern) + " options "
                                          + std::to_string(static_cast<unsigned long>(c.options)) + " flags "
                                          + std::to_string(static_cast<unsigned long>(flags)) + " on \"" + text + '"';
                EXPECT_EQ(fast, plain) << where;
                EXPECT_EQ(fast_iterators, fast) << where << " (string iterators)";
                // Classes and case of bytes above 0x7f are the narrow traits' own.
                if (ascii(text)) {
                    EXPECT_EQ(by_wide, fast) << where << " (wide)";
                }
            }
        }
    }
}

// A few answers spelled out, so that the two ways cannot agree on a wrong one.
struct answer_case {
    const char* pattern;
    syntax_option_type options;
    std::string text;
    std::vector<long> expected; // (start, end) of every match of the search chain
};

// clang-format off
const answer_case answer_cases[] = {
    {"\\w+", perl, "ab, c_d9 !", {0, 2, 4, 8}},
    {"\\w{3}", perl, "ab abcdefg", {3, 6, 6, 9}},                 // a run longer than max: cut, and on
    {"\\w{2,3}", perl, "a bc defgh", {2, 4, 5, 8, 8, 10}},
    {"x{2,}", perl, "x xx xxxx", {2, 4, 5, 9}},                 // a run short of min: skipped whole
    {"[^,]*", perl, "ab,,c", {0, 2, 2, 2, 3, 3, 4, 5, 5, 5}},    // empty matches between and at the end
    {"(?i)x+", perl, "aXxXb", {1, 4}},
    {"[^*]+", perl, "**ab*", {2, 4}},
    {"\\x00+", perl, std::string("a\0\0b", 4), {1, 3}},
    {"x+", perl, "", {}},
    {"[[:alnum:]_]+", extended, "one, two", {0, 3, 5, 8}},
};
// clang-format on

TEST(lone_repeat_search_test, answers)
{
    for (const engine_choice engine : {engine_choice::automatic, engine_choice::backtracker}) {
        const engine_set choice(engine);
        for (const answer_case& c : answer_cases) {
            const tavix::regex e(c.pattern, c.options);
            std::vector<long> got;
            const char* at = c.text.data();
            const char* const last = at + c.text.size();
            tavix::cmatch m;
            match_flag_type f = match_default;
            while (at <= last && tavix::regex_search(at, last, m, e, f)) {
                got.push_back(static_cast<long>(m[0].first - c.text.data()));
                got.push_back(static_cast<long>(m[0].second - c.text.data()));
                at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
                f = match_prev_avail;
            }
            EXPECT_EQ(got, c.expected) << c.pattern << " on \"" << c.text << "\" engine " << static_cast<int>(engine);
        }
    }
}

} // namespace
