// SPDX-License-Identifier: MIT
// The work bound: runaway searches of the shapes that used to run for minutes (atomic repeats,
// back-references, nested and long patterns) end with the right answer or regex_limit_error
// inside a wall-clock guard at every text size; every kind of single-character repeat and the
// back-reference count the characters they scan; a caller's match_limits lowers and raises the
// budget of regex_search, regex_match and the iterator; and the limit errors are caught as
// regex_limit_error and as std::runtime_error.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/mem_block_cache.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_switch.hpp"
#include "prefilter_switch.hpp"
#include "prefilter_switch.hpp"

namespace {

using namespace tavix;
namespace rc = tavix::regex_constants;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::string repeated(const std::string& s, std::size_t n)
{
    std::string r;
    for (std::size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

// How a search ended.
struct outcome {
    enum kind { none, found, work, stack, other } what = none;
    long position = -1;
    std::string text; // what() of an exception
};

outcome search(const regex& e, const std::string& text, match_limits limits = match_limits(),
               rc::match_flag_type flags = rc::match_default)
{
    outcome r;
    cmatch m;
    const char* first = text.data();
    try {
        if (regex_search(first, first + text.size(), m, e, flags, limits)) {
            r.what = outcome::found;
            r.position = long(m.position(0));
        }
    } catch (const regex_limit_error& err) {
        r.what = err.bound() == regex_limit_error::work_budget ? outcome::work : outcome::stack;
        r.text = err.what();
    } catch (const std::exception& err) {
        r.what = outcome::other;
        r.text = err.what();
    }
    return r;
}

// A hostile shape: a pattern and a text of n characters. Its right answer is no match, or, with
// a terminator after the run, a match at position 0; either way the bound may stop it first.
struct shape {
    const char* name;
    std::string pattern;
    std::size_t largest;      // largest text size tried, before the sanitizer reduction
    std::string terminator;   // appended to the run of 'a'; empty: no match is possible
    bool prefilter_settles = false; // the prefilters find no match without an attempt
};

std::vector<shape> shapes()
{
    const std::size_t million = 1000000;
    return {
        {"atomic_char_repeat", "(?>a+)b", million, ""},
        {"atomic_set_repeat", "(?>a+)[bc]", million, ""},
        {"atomic_dot_repeat", "(?s)(?>.+)b", million, ""}, // measured, not scanned: answers
        {"atomic_slow_dot", "(?-s)(?>.+)b", million, ""},
        {"atomic_class_repeat", "(?>[[:alpha:]]+)1", million, ""},
        {"backref_doubles", "(a+)\\1b", million, ""},
        {"backref_doubles_found", "(a+)\\1b", million, "b"},
        {"nested_backref", "((a+)\\2)+b", million, ""},
        {"lazy_then_backref", "(a+?)\\1+b", million, ""},
        {"star_star", "(a*)*b", million, ""},
        // Long patterns: the search's budget grows with pattern length times text length, which
        // only the attempt's bound keeps from running for minutes over the longer texts.
        {"star_star_long_pattern", "(a*)*b|" + std::string(5000, 'z'), million, ""},
        {"star_star_long_pattern_look_ahead", "(a*)*b(?=c)|" + std::string(5000, 'z'), million, ""},
        {"thousand_optionals", repeated("(a?)", 1000) + "b", million, "", true},
        {"thousand_optionals_found", repeated("(a?)", 1000) + "b", million, "b"},
    };
}

// Generous: the slowest case takes a fraction of a second alone, and a few times that on a
// loaded machine or under the sanitizers. The guard catches a search that runs away, not a slow one.
constexpr std::chrono::seconds guard(60);

// Runs one shape at every text size from 10^3 up, each search under the guard.
void run_shape(const shape& s)
{
    const regex e(s.pattern);
    const std::size_t largest = sanitized ? s.largest / 10 : s.largest;
    for (std::size_t n = 1000; n <= largest; n *= 10) {
        SCOPED_TRACE(std::string(s.name) + " over " + std::to_string(n));
        const std::string text = std::string(n, 'a') + s.terminator;
        const auto start = std::chrono::steady_clock::now();
        auto done = std::async(std::launch::async, [&] { return search(e, text); });
        if (done.wait_for(guard) != std::future_status::ready) {
            // The worker cannot be stopped; report and end the process, or it would hang ctest.
            std::fprintf(stderr, "%s over %zu characters still running after %lld s\n", s.name, n,
                         static_cast<long long>(guard.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
        const outcome r = done.get();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  %-34s %8zu chars %8.3f s  %s\n", s.name, n, secs,
                    r.what == outcome::found ? "match" : r.what == outcome::none ? "no match" : r.text.c_str());
        if (r.what == outcome::work)
            EXPECT_EQ(r.text, "Memory exhausted");
        else if (r.what == outcome::stack)
            EXPECT_EQ(r.text, "Regular expression too big");
        else if (s.terminator.empty())
            EXPECT_EQ(r.what, outcome::none) << r.text;
        else
            EXPECT_EQ(r.position, 0) << r.text;
    }
}

TEST(work_budget_test, hostile_shapes_end_right_inside_the_guard)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    for (const shape& s : shapes())
        run_shape(s);
    // Every block is back in the cache.
    EXPECT_EQ(re_detail::testing_only_allocated_blocks(), std::size_t(re_detail::block_cache.cached_blocks));
}

// A missing required literal settles some shapes before any attempt; without the prefilters
// they run away too and only the bound ends them.
TEST(work_budget_test, hostile_shapes_without_prefilters_end_right_inside_the_guard)
{
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const prefilters_set prefilters(false);
    for (const shape& s : shapes())
        if (s.prefilter_settles)
            run_shape(s);
    EXPECT_EQ(re_detail::testing_only_allocated_blocks(), std::size_t(re_detail::block_cache.cached_blocks));
}

// One attempt (match_continuous) that scans or compares a long run and then fails: counted as a
// handful of states it would pass the low budget; counted by the characters it touches it
// cannot. A raised budget lets the same attempt finish with no match.
struct one_attempt {
    const char* name;
    const char* pattern;
    std::ptrdiff_t low;    // above the states the attempt executes, below the characters it touches
    std::ptrdiff_t enough; // a budget under which the attempt ends
};

TEST(work_budget_test, every_scan_and_comparison_is_counted)
{
    const std::size_t n = 10000;
    const one_attempt cases[] = {
        {"atomic char repeat", "(?>a*)b", 5000, 100000},
        {"atomic set repeat", "(?>[ab]*)c", 5000, 100000},
        {"atomic long set repeat", "(?>[[.ch.]a]*)b", 5000, 100000},
        {"atomic slow dot", "(?-s)(?>.*)b", 5000, 100000},
        {"counted repeat", "(?>a{5000,})b", 5000, 100000},
        {"lazy counted repeat", "(?>a{6000,}?)b", 5000, 100000},
        // About 5 states but n / 2 compared characters per length the group gives back.
        {"back-reference", "(a*)\\1b", 1000000, 100000000},
    };
    const std::string text(n, 'a');
    for (const one_attempt& c : cases) {
        SCOPED_TRACE(c.name);
        const regex e(c.pattern);
        const outcome low = search(e, text, match_limits{c.low}, rc::match_continuous);
        EXPECT_EQ(low.what, outcome::work) << low.text;
        EXPECT_EQ(search(e, text, match_limits{c.enough}, rc::match_continuous).what, outcome::none);
    }
}

// States that loop over the program rather than the text: an assertion saves the groups inside
// it, a call saves every group. Counted as one state each they would pass the low budget; with
// the groups they walk they cannot.
TEST(work_budget_test, every_walk_over_the_groups_is_counted)
{
    const std::string groups = repeated("()", 300);
    const struct {
        const char* name;
        std::string pattern;
        std::string text;
    } cases[] = {
        // The look-ahead fails at its first character after saving 300 groups.
        {"assertion", "(?:(?=x" + groups + ")|b)*$", std::string(10000, 'b')},
        // The call of group 301 fails at its first character after saving 301 groups.
        {"call", groups + "(a)(?:(?301)|b)*$", "a" + std::string(10000, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const regex e(c.pattern);
        EXPECT_EQ(search(e, c.text, match_limits{1000000}, rc::match_continuous).what, outcome::work);
        const outcome r = search(e, c.text, match_limits{100000000}, rc::match_continuous);
        EXPECT_EQ(r.what, outcome::found) << r.text;
    }
}

// The search's budget grows with pattern length times text length, so a long pattern would let
// one runaway attempt spend all of it; the attempt's own bound, linear in their sum, stops it.
TEST(work_budget_test, one_runaway_attempt_of_a_long_pattern_stops_at_the_attempt_bound)
{
    // About n * n / 4 compared characters: under the search's budget of this long pattern, far
    // over the attempt's.
    const regex e("(a*)\\1b|" + std::string(5000, 'z'));
    const std::string text(10000, 'a');
    ASSERT_GT(default_work_budget(e.size(), text.size()), 100000000);
    ASSERT_LT(default_attempt_budget(e.size(), text.size()), 5000000);
    const outcome stopped = search(e, text, match_limits(), rc::match_continuous);
    EXPECT_EQ(stopped.what, outcome::work) << stopped.text;
    // A caller's budget bounds the search alone and lets the attempt end.
    EXPECT_EQ(search(e, text, match_limits{100000000}, rc::match_continuous).what, outcome::none);
}

// Each attempt gets its own bound: a search of many attempts that together spend far more than
// one attempt may still answers.
TEST(work_budget_test, every_attempt_starts_a_fresh_attempt_bound)
{
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const prefilters_set prefilters(false);
    std::string pattern;
    for (int i = 10; i < 70; ++i)
        pattern += (pattern.empty() ? "a" : "|a") + std::to_string(i);
    const regex e(pattern);
    // Some 60 alternatives tried at each of the positions: about 240 units an attempt.
    const std::string text(100000, 'a');
    EXPECT_EQ(search(e, text).what, outcome::none);
    EXPECT_EQ(search(e, text + "a42").position, long(text.size()));
}

TEST(work_budget_test, a_lowered_budget_stops_a_long_benign_search)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    // Linear: the leading repeat takes the run once and the next attempt starts after it. The
    // scan for the inner literal would settle this search without one attempt, so it is off.
    const prefilters_set prefilters(false);
    const regex e("[a-z]+@");
    const std::string text(200000, 'a');
    EXPECT_EQ(search(e, text).what, outcome::none);
    EXPECT_EQ(search(e, text, match_limits{1000}).what, outcome::work);
    // 0 keeps the default.
    EXPECT_EQ(search(e, text, match_limits{0}).what, outcome::none);

    cmatch m;
    const char* first = text.data();
    EXPECT_THROW(regex_match(first, first + text.size(), m, regex("[a-z]+@"), rc::match_default, match_limits{1000}),
                 regex_limit_error);
    EXPECT_FALSE(regex_match(first, first + text.size(), m, e));
}

TEST(work_budget_test, a_raised_budget_lets_a_quadratic_search_finish)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    // Every one of the 10000 attempts scans the rest of the text and gives it back: about 10^8
    // characters, past the default budget of this pattern and text.
    const regex e("a[^z]*z");
    const std::string text(10000, 'a');
    ASSERT_LT(default_work_budget(e.size(), text.size()), 50000000);
    EXPECT_EQ(search(e, text).what, outcome::work);
    EXPECT_EQ(search(e, text, match_limits{1000000000}).what, outcome::none);
    const std::string found = text + "z";
    const outcome r = search(e, found, match_limits{1000000000});
    EXPECT_EQ(r.what, outcome::found);
    EXPECT_EQ(r.position, 0);
}

TEST(work_budget_test, the_iterator_searches_within_its_limits)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const regex e("a[^z]*z|q");
    const std::string text = "q q " + std::string(20000, 'a');
    const char* first = text.data();
    const char* last = first + text.size();
    // The first two matches are cheap; the search after them runs out of a small budget.
    cregex_iterator i(first, last, e, rc::match_default, match_limits{100000});
    ASSERT_NE(i, cregex_iterator());
    ++i;
    ASSERT_NE(i, cregex_iterator());
    EXPECT_THROW(++i, regex_limit_error);

    int found = 0;
    for (cregex_iterator j(first, last, e, rc::match_default, match_limits{1000000000}), end; j != end; ++j)
        ++found;
    EXPECT_EQ(found, 2);
}

TEST(work_budget_test, the_default_rule_follows_pattern_and_text_length)
{
    EXPECT_EQ(default_work_budget(10, 0), TAVIX_REGEX_WORK_FLOOR);
    EXPECT_EQ(default_work_budget(10, 1000), TAVIX_REGEX_WORK_FLOOR + TAVIX_REGEX_WORK_FACTOR * 10 * 1000);
    // Linear in the pattern length, not quadratic.
    EXPECT_EQ(default_work_budget(2000, 1000) - TAVIX_REGEX_WORK_FLOOR,
              2 * (default_work_budget(1000, 1000) - TAVIX_REGEX_WORK_FLOOR));
    EXPECT_EQ(default_work_budget(std::size_t(1) << 40, std::size_t(1) << 40), PTRDIFF_MAX);
    // An attempt's: linear in the sum of the lengths.
    EXPECT_EQ(default_attempt_budget(10, 0), TAVIX_REGEX_WORK_FLOOR + TAVIX_REGEX_ATTEMPT_FACTOR * 10);
    EXPECT_EQ(default_attempt_budget(5000, 1000000),
              TAVIX_REGEX_WORK_FLOOR + TAVIX_REGEX_ATTEMPT_FACTOR * std::ptrdiff_t(1005000));
    EXPECT_EQ(default_attempt_budget(SIZE_MAX, 1), PTRDIFF_MAX);
    EXPECT_EQ(default_attempt_budget(std::size_t(1) << 62, 0), PTRDIFF_MAX);
}

TEST(work_budget_test, limit_errors_are_caught_as_themselves_and_as_runtime_errors)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    // And every start tried: the scan for the required final literal, absent from the text,
    // would settle these searches before any attempt.
    const prefilters_set plain(false);
    const std::string run(300000, 'a');
    const char* first = run.data();
    cmatch m;
    // Work budget.
    const regex runaway("(a*)*b");
    try {
        regex_search(first, first + 1000, m, runaway);
        FAIL() << "no error";
    } catch (const regex_error&) {
        FAIL() << "a limit is not a pattern error";
    } catch (const regex_limit_error& err) {
        EXPECT_EQ(err.bound(), regex_limit_error::work_budget);
        EXPECT_EQ(err.code(), rc::error_space);
        EXPECT_STREQ(err.what(), "Memory exhausted");
    }
    EXPECT_THROW(regex_search(first, first + 1000, m, runaway), std::runtime_error);
    // Stack blocks: every iteration keeps a way back.
    const regex deep("(?:a|b)*c");
    try {
        regex_search(first, first + run.size(), m, deep);
        FAIL() << "no error";
    } catch (const regex_limit_error& err) {
        EXPECT_EQ(err.bound(), regex_limit_error::stack_blocks);
        EXPECT_EQ(err.code(), rc::error_size);
        EXPECT_STREQ(err.what(), "Regular expression too big");
    }
    try {
        regex_search(first, first + run.size(), m, deep);
        FAIL() << "no error";
    } catch (const std::runtime_error& err) {
        EXPECT_STREQ(err.what(), "Regular expression too big");
    }
    // The same objects search normally afterwards.
    EXPECT_TRUE(regex_search("xaab", m, runaway));
    EXPECT_TRUE(regex_search("abac", m, deep));
}

} // namespace
