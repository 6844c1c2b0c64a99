// SPDX-License-Identifier: MIT
// The automaton engine: which expressions it takes, that it answers exactly as the backtracker
// does (one table of patterns and texts, each run under every match flag that changes a match,
// with the engine switch forced each way), that it answers the hostile searches the
// backtracker stops on, and that a thrashing state cache changes no answer.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/literal_set.hpp>
#include <tavix/regex/v4/program_dump.hpp>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine_switch.hpp"
#include "prefilter_switch.hpp"

namespace {

namespace rc = tavix::regex_constants;
using tavix::re_detail::engine_choice;

std::string engine_line(const std::string& dump)
{
    const std::size_t a = dump.find('\n') + 1;
    return dump.substr(a, dump.find('\n', a) - a);
}

struct decision_case {
    const char* pattern;
    rc::syntax_option_type options;
    const char* line;
};

const decision_case decisions[] = {
    {"a(b|c)*d", rc::perl, "engine: regular, automaton"},
    {"^\\w+\\b$|\\Ax\\z|\\<y\\>|\\G", rc::perl, "engine: regular, automaton"},
    {"(?i)abc[[:alpha:]]+.*?", rc::perl, "engine: regular, automaton"},
    {"(a|b)+c", rc::extended, "engine: regular, automaton"},
    {"(a)\\1", rc::perl, "engine: back-reference, backtracker"},
    {"a(?=b)", rc::perl, "engine: look-around, backtracker"},
    {"(?<!a)b", rc::perl, "engine: look-around, backtracker"},
    {"(?>a+)b", rc::perl, "engine: look-around, backtracker"},
    {"a++b", rc::perl, "engine: look-around, backtracker"}, // possessive: an independent group
    {"(a)?(?(1)b|c)", rc::perl, "engine: conditional, backtracker"},
    {"a\\Z", rc::perl, "engine: end-of-text-run, backtracker"},
    {"a\\X", rc::perl, "engine: multi-character, backtracker"},    // a combining run
    {"[[.ae.]]", rc::perl, "engine: multi-character, backtracker"}, // a two-character set element
    {"a\\Kb", rc::perl, "engine: unknown-kind, backtracker"},
    {"(a(?1)?b)", rc::perl, "engine: unknown-kind, backtracker"},  // a call
    // Regular, but the counted repeats expand past the automaton's size bound.
    {"(?:a{1000}){1000}", rc::perl, "engine: regular, backtracker"},
};

TEST(automaton_engine_test, the_dump_shows_which_engine_takes_the_expression)
{
    for (const decision_case& c : decisions) {
        const tavix::regex e(c.pattern, c.options);
        EXPECT_EQ(engine_line(tavix::re_detail::dump_program(e.get_data())), c.line) << c.pattern;
    }
    // Wide expressions stay with the backtracker.
    const tavix::wregex w(L"a(b|c)*d");
    EXPECT_EQ(engine_line(tavix::re_detail::dump_program(w.get_data())), "engine: regular, backtracker");
}

// Everything a search reports, as offsets; limit errors as a marker.
typedef std::vector<long> trace;

void record(trace& t, const tavix::cmatch& m, const char* base)
{
    for (std::size_t i = 0; i < m.size(); ++i) {
        t.push_back(m[int(i)].matched ? long(m[int(i)].first - base) : -1);
        t.push_back(m[int(i)].matched ? long(m[int(i)].second - base) : -1);
    }
    t.push_back(-2);
}

trace run(const tavix::regex& e, const std::string& text, std::size_t start, rc::match_flag_type flags,
          engine_choice engine)
{
    const engine_set forced(engine);
    const char* base = text.data();
    const char* first = base + start;
    const char* last = base + text.size();
    trace t;
    try {
        tavix::cmatch m;
        t.push_back(tavix::regex_search(first, last, m, e, flags));
        if (m.size() && m[0].matched)
            record(t, m, base);
        t.push_back(tavix::regex_search(first, last, e, flags));
        tavix::cmatch n;
        tavix::re_detail::perl_matcher<const char*, tavix::cmatch::allocator_type, tavix::regex::traits_type>
            matcher(first, last, n, e, flags);
        for (int i = 0; i < 20 && matcher.find(); ++i)
            record(t, n, base);
    } catch (const std::runtime_error& ex) {
        t.push_back(-100);
    }
    return t;
}

struct agreement_case {
    const char* pattern;
    rc::syntax_option_type options;
    std::string text;
    std::size_t start; // the search starts here; the characters before it may be read
};

// Rows that once made the engines disagree come first; the rest cover each kind of state.
const agreement_case agreement[] = {
    // A required copy of a counted group must not be skipped when searching backwards.
    {"c(?:b.+){2}|b.", rc::perl, "cba", 0},
    {"(?:a?[^a]*(?:[ab]*b{1,2}b{2}|b+?.+){2})+?|b.", rc::perl, "cba", 0},
    // Empty iterations end a loop the way the backtracker ends it.
    {"(a?)*b", rc::perl, "aab ab b", 0},
    {"(?:a*)*?x|(?:a?|b)+y|(b?a?)+?z", rc::perl, "aax aay y baz", 0},
    {"(a*)+$", rc::perl, "aa\naa", 0},
    {"(a|ab)(c|bcd)(d*)", rc::perl, "abcd abcd", 0},
    {"(a|ab)(c|bcd)(d*)", rc::extended, "abcd abcd", 0},
    {"(a+|b+)*c|a*", rc::extended, "aabbc ab", 0},
    {"x*|b", rc::extended, "bxx", 0},
    {"a*?b+?|c{2,3}?", rc::perl, "aabbb ccccc", 0},
    {"(?i)Ab(?-i)c|[[:upper:]]{2}", rc::perl, "aBc aBC XY", 0},
    {"^a|b$|^$", rc::perl, "a\nb\r\nab\n\nb", 1},
    {"\\bx|y\\b|\\Bz|\\<w|q\\>", rc::perl, "x xy yz zw wq q", 0},
    {"\\Aa|a\\z|\\`b|b\\'", rc::perl, "abab", 1},
    {"\\Ga|b", rc::perl, "aab ab", 0},
    {"a.c|.\\n.", rc::perl, std::string("a\nc a\0c x\ny", 11), 0},
    {"[^a]\\w*|\\s+|\\d{2,}", rc::perl, "abc  12 x_y", 0},
    {"(\\w+\\s?)*$", rc::perl, "aaa bbb ccc!", 0},
    {"(ab|a)(bc|c)?|b", rc::extended, "abcbc", 0},
    // The backward scan reads no lower than where the forward scan last had nothing alive;
    // the match may begin after that position, where a later attempt took over.
    {"ab*c|b+d", rc::perl, "xabbbd abbc bd", 0},
    {"(ab*c|b+d)", rc::extended, "xabbbd abbc bd", 0},
    {"\\Bo+|\\bf", rc::perl, "foo xoo", 0},
    {"(a|b)*c|b", rc::extended, "zzbbac xa", 2},
    // Found through the start map alone: the one-byte inner literal (a space) is too common.
    {"[A-Z][a-z]+ [A-Z][a-z]+", rc::extended, "The cat Sat On\nA\nMat Ox", 0},
    {"([A-Z][a-z]+ )+[A-Z]", rc::perl, "Ab cd Ef Gh I", 1},
};

// Every flag the automaton reads, alone and in the pairs that interact.
const rc::match_flag_type flag_sets[] = {
    rc::match_default,
    rc::match_not_bol,
    rc::match_not_eol,
    rc::match_not_bow,
    rc::match_not_eow,
    rc::match_not_bob,
    rc::match_not_eob,
    rc::match_prev_avail,
    rc::match_not_dot_newline,
    rc::match_not_dot_null,
    rc::match_single_line,
    rc::match_continuous,
    rc::match_not_null,
    rc::match_not_initial_null,
    rc::match_nosubs,
    rc::match_any,
    rc::match_posix,
    rc::match_perl,
    rc::match_not_null | rc::match_continuous,
    rc::match_prev_avail | rc::match_not_bow | rc::match_not_eow,
    rc::match_single_line | rc::match_not_bol | rc::match_not_eol,
    rc::match_posix | rc::match_not_null,
};

TEST(automaton_engine_test, both_engines_agree_under_every_flag)
{
    for (const agreement_case& c : agreement) {
        const tavix::regex e(c.pattern, c.options);
        ASSERT_TRUE(e.get_data().m_automaton) << c.pattern;
        for (rc::match_flag_type f : flag_sets) {
            if ((f & rc::match_prev_avail) && c.start == 0)
                continue;
            const trace backtracker = run(e, c.text, c.start, f, engine_choice::backtracker);
            const trace automaton = run(e, c.text, c.start, f, engine_choice::automaton);
            EXPECT_EQ(backtracker, automaton) << "/" << c.pattern << "/ flags 0x" << std::hex << f;
        }
    }
}

// The classic hostile shapes: the backtracker stops at its bounds, the automaton answers.
struct hostile_case {
    const char* pattern;
    std::string text;
    bool found;
};

TEST(automaton_engine_test, hostile_regular_searches_get_their_answer)
{
    const std::string as(100000, 'a');
    std::string ab;
    for (int i = 0; i < 64000; ++i)
        ab += "ab"[i % 2];
    const std::string json = "\"" + std::string(200000, 'x') + "\\\"y\"";
    const hostile_case cases[] = {
        {"(a|aa)*c", as, false},
        {"(a*)*b", as, false},
        {"(a+)+b", as, false},
        {"^(a|a?)+$", as, true},
        {"(\\w+\\s?)*$", as + "!", true},
        {"(a|b)*", ab, true},
        {"(?:a|b)*c", ab, false},
        {"(.)*", ab, true},
        {"\"(?:[^\"\\\\]|\\\\.)*\"", json, true},
    };
    for (const hostile_case& c : cases) {
        const tavix::regex e(c.pattern);
        ASSERT_TRUE(e.get_data().m_automaton) << c.pattern;
        bool found = !c.found;
        EXPECT_NO_THROW(found = tavix::regex_search(c.text, e)) << c.pattern;
        EXPECT_EQ(found, c.found) << c.pattern;
        // Without groups to fill, the results come from the automaton alone.
        tavix::smatch m;
        EXPECT_NO_THROW(found = tavix::regex_search(c.text, m, e, rc::match_nosubs)) << c.pattern;
        EXPECT_EQ(found, c.found) << c.pattern;
        // With groups, where the anchored backtracker runs out, the group finder fills them in.
        tavix::smatch groups;
        EXPECT_NO_THROW(found = tavix::regex_search(c.text, groups, e)) << c.pattern;
        EXPECT_EQ(found, c.found) << c.pattern;
        if (found && c.found) {
            EXPECT_EQ(groups.position(0), m.position(0)) << c.pattern;
            EXPECT_EQ(groups.length(0), m.length(0)) << c.pattern;
        }
    }
    // The last iteration is what a repeated group reports.
    tavix::smatch last;
    ASSERT_TRUE(tavix::regex_search(ab, last, tavix::regex("(a|b)*")));
    EXPECT_EQ(last.length(0), long(ab.size()));
    EXPECT_EQ(last.position(1), long(ab.size()) - 1);
    EXPECT_EQ(last.str(1), "b");
    // The whole quoted string, from the automaton's own start and end.
    tavix::smatch m;
    ASSERT_TRUE(tavix::regex_search(json, m, tavix::regex("\"(?:[^\"\\\\]|\\\\.)*\"")));
    EXPECT_EQ(m.position(0), 0);
    EXPECT_EQ(m.length(0), long(json.size()));
}

// Searches of pointer text whose candidates a literal scan finds (a leading literal, a literal
// set, an inner literal) run the backtracker first; where it runs out on a candidate, the
// automaton answers, under either rule. With groups the answer is the forced automaton's (which
// under POSIX rules may itself end at a bound, its groups coming from the backtracker).
std::string outcome(const char* first, const char* last, const tavix::regex& e, tavix::cmatch* groups)
{
    try {
        if (!(groups ? tavix::regex_search(first, last, *groups, e) : tavix::regex_search(first, last, e)))
            return "no match";
        std::string found = "match";
        for (unsigned i = 0; groups && i < groups->size(); ++i)
            found += " " + std::to_string(groups->position(i)) + "+" + std::to_string(groups->length(i));
        return found;
    } catch (const tavix::regex_limit_error& x) {
        return x.what();
    }
}

TEST(automaton_engine_test, literal_led_searches_that_run_out_get_the_automatons_answer)
{
    const std::string as(20000, 'a');
    const struct {
        const char* pattern;
        std::string text;
        bool found;
    } cases[] = {
        {"xy(a|aa)*c", "xy" + as, false},
        {"xy(a|aa)*c", "xy" + as + "xyc", true},
        {"(foo|bar)(a*)*b", "bar" + as, false},
        {"(foo|bar)(a*)*b", "bar" + as + "b", true},
        {"(a|aa)*@(a|aa)*c", "@" + as, false},
        {"(a|aa)*@(a|aa)*c", "@" + as + "c", true},
    };
    for (const rc::syntax_option_type syntax : {rc::perl, rc::extended}) {
        for (const auto& c : cases) {
            const tavix::regex e(c.pattern, syntax);
            const char* const first = c.text.data();
            const char* const last = first + c.text.size();
            EXPECT_EQ(outcome(first, last, e, nullptr), c.found ? "match" : "no match") << c.pattern;
            tavix::cmatch m, expected;
            std::string automaton;
            {
                const engine_set forced(engine_choice::automaton);
                automaton = outcome(first, last, e, &expected);
            }
            EXPECT_EQ(outcome(first, last, e, &m), automaton) << c.pattern;
        }
    }
}

// A literal set too large for the fingerprint scan finds the candidates, and the anchored
// automaton decides each attempt in place of the backtracker. The members overlap (one is a
// prefix of another, in both orders) so that the alternation order decides the match, and
// texts end inside a member, where the scan leaves the last positions to the attempts.
struct large_set_case {
    const char* head;
    const char* members; // seventy fillers q100 to q169 follow them
    const char* tail;
    std::string text;
    std::size_t start;
};

const large_set_case large_set_cases[] = {
    {"\\b(?:", "cat|catalog|dogs|dog", ")\\b", "cat catalog dogs dog q150 xcat cat_ q1201 dog\nca", 0},
    {"(", "catalog|cat|dog|dogs", ")(s|alog)?", "cats catalog dogs q16 dogsalog", 0},
    {"(?:", "cat|dog", ")\\w*?g|zz\\d+?", "catalog dog zz1234 q1234 cat", 3},
    {"(?:", "cat|dog", ")\\W*|\\Gzz", "zzcatdog, zz cat", 0},
    {"(?:", "cat|dog", ")$|^(?:q101|dog)", "dog\nq101\ncat", 1},
    {"(?i)(?:", "Cat|DOG", ")s?\\b", "CATS dogs xdog dOg", 0},
    {"(", "cat|dog", ")(.)", std::string("dog\ncat\0dogx", 12), 0},
    {"", "ca|ab", "", "xcab", 0},
};

TEST(automaton_engine_test, large_literal_set_attempts_agree_with_both_engines)
{
    for (const large_set_case& c : large_set_cases) {
        std::string pattern = std::string(c.head) + c.members;
        for (int i = 100; i < 170; ++i)
            pattern += "|q" + std::to_string(i);
        pattern += c.tail;
        const tavix::regex e(pattern, rc::perl);
        ASSERT_TRUE(e.get_data().m_automaton) << pattern;
        ASSERT_TRUE(e.get_data().m_literal_set && e.get_data().m_literal_set->uses_automaton()) << pattern;
        for (rc::match_flag_type f : flag_sets) {
            if ((f & rc::match_prev_avail) && c.start == 0)
                continue;
            const trace backtracker = run(e, c.text, c.start, f, engine_choice::backtracker);
            EXPECT_EQ(run(e, c.text, c.start, f, engine_choice::automatic), backtracker)
                << "/" << c.head << c.members << "|q1xx" << c.tail << "/ flags 0x" << std::hex << f;
            EXPECT_EQ(run(e, c.text, c.start, f, engine_choice::automaton), backtracker)
                << "/" << c.head << c.members << "|q1xx" << c.tail << "/ flags 0x" << std::hex << f;
        }
    }
}

// Under POSIX rules a program that is one greedy single-character repeat searches under Perl
// rules, whose first match is the longest there; the prefilter switch turns that off, and
// both ways give the same results under every flag. The near misses must keep POSIX rules: a
// lazy repeat, a repeat with more after it, a repeat in an alternation.
TEST(automaton_engine_test, posix_lone_repeats_searched_under_perl_rules_agree_with_posix_rules)
{
    const agreement_case cases[] = {
        {"[[:alnum:]_]+", rc::extended, "ab_1 c,,d9", 0},
        {"[ab]{2,3}", rc::extended, "ababab a bbb", 0},
        {"x*", rc::extended, "axxb x", 1},
        {".{1,4}", rc::extended, std::string("ab\ncdefg\0h", 10), 0},
        {"a+?", rc::perl, "baaa", 0},
        {"a*ab", rc::extended, "aaab", 0},
        {"a*|b", rc::extended, "bab", 0},
    };
    for (const agreement_case& c : cases) {
        const tavix::regex e(c.pattern, c.options);
        for (rc::match_flag_type f : flag_sets) {
            if ((f & rc::match_prev_avail) && c.start == 0)
                continue;
            if (c.options == rc::perl)
                f |= rc::match_posix;
            for (const engine_choice engine : {engine_choice::automatic, engine_choice::backtracker}) {
                trace plain;
                {
                    const prefilters_set off(false);
                    plain = run(e, c.text, c.start, f, engine);
                }
                EXPECT_EQ(run(e, c.text, c.start, f, engine), plain)
                    << "/" << c.pattern << "/ flags 0x" << std::hex << f;
            }
        }
    }
    // The longest, not the first a lazy repeat would take.
    tavix::cmatch m;
    ASSERT_TRUE(tavix::regex_search("baaa", m, tavix::regex("a+?"), rc::match_posix));
    EXPECT_EQ(m.length(0), 3);
}

// Under POSIX rules with groups wanted, a program that begins with two fixed characters (a
// literal, or a character and a set of one member) runs the backtracker first; its answers are
// both forced engines' answers.
TEST(automaton_engine_test, literal_led_posix_searches_with_groups_agree_with_both_engines)
{
    const agreement_case cases[] = {
        {"/[*][^*]*[*]+([^/*][^*]*[*]+)*/", rc::extended, "a /* x ** y */ b /**/ c /*** / **/ /* open", 0},
        {"x(a|ab)(c|bcd)(d*)", rc::extended, "xabcd xabcdd xac", 1},
        {"x(a*)(ab)?b*", rc::extended, "xaabb xb", 0},
        {"x[y](a|ab)(c|bcd)(d*)", rc::extended | rc::icase, "XYabcd xyabcdd xYac xzac", 1},
        {"<[>]+([^>]>+)*", rc::extended, "<>> <>a>b>> <a", 0},
    };
    for (const agreement_case& c : cases) {
        const tavix::regex e(c.pattern, c.options);
        ASSERT_TRUE(e.get_data().m_automaton) << c.pattern;
        for (rc::match_flag_type f : flag_sets) {
            if ((f & rc::match_prev_avail) && c.start == 0)
                continue;
            const trace backtracker = run(e, c.text, c.start, f, engine_choice::backtracker);
            EXPECT_EQ(run(e, c.text, c.start, f, engine_choice::automatic), backtracker)
                << "/" << c.pattern << "/ flags 0x" << std::hex << f;
            EXPECT_EQ(run(e, c.text, c.start, f, engine_choice::automaton), backtracker)
                << "/" << c.pattern << "/ flags 0x" << std::hex << f;
        }
    }
}

// A caller that alternates flags keeps a cache for each: the states one search built are still
// there for the next search under the same flags, instead of being cleared by the one between.
TEST(automaton_engine_test, alternating_flags_keep_a_cache_each)
{
    const tavix::regex e("[a-z]+[0-9]");
    const std::string text = "abc1 xyz2 q";
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(tavix::regex_search(text.begin(), text.end(), e, i % 2 ? rc::match_not_bol : rc::match_default));
    const tavix::re_detail::automaton& a = *e.get_data().m_automaton;
    std::lock_guard<std::mutex> lock(a.pool_mutex);
    ASSERT_EQ(a.pool.size(), 2u);
    const auto* first = static_cast<const tavix::re_detail::dfa_cache*>(a.pool[0]);
    const auto* second = static_cast<const tavix::re_detail::dfa_cache*>(a.pool[1]);
    EXPECT_NE(first->signature(), second->signature());
    EXPECT_GT(first->state_count(), 0u);
    EXPECT_GT(second->state_count(), 0u);
}

TEST(automaton_engine_test, many_literal_alternatives_find_their_match)
{
    std::string pattern, text;
    for (int i = 0; i < 20000; ++i) {
        if (i)
            pattern += '|';
        pattern += "w" + std::to_string(i * 7919 % 100003) + "x";
    }
    // 60 KB keeps the test short; the search is linear, so 600 KB only takes ten times longer.
    for (int i = 0; text.size() < 60000; ++i)
        text += "w" + std::to_string(i % 90000 + 100003) + " ";
    text += "w" + std::to_string(19999L * 7919 % 100003) + "x";
    const tavix::regex e(pattern);
    ASSERT_TRUE(e.get_data().m_automaton);
    tavix::smatch m;
    ASSERT_TRUE(tavix::regex_search(text, m, e));
    EXPECT_EQ(m.position(0), long(text.rfind('w')));
}

// Far more lazily built states than the cache holds: it clears, then stops storing states,
// and every answer stays the backtracker's.
TEST(automaton_engine_test, a_thrashing_cache_changes_no_answer)
{
    const tavix::regex e("a[ab]{18}c|b{30}");
    std::string text;
    unsigned x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        text += (x >> 16) % 2 ? 'a' : 'b';
    }
    text += 'c';
    tavix::re_detail::dfa_cache probe(*e.get_data().m_automaton);
    const char* first = text.data();
    const char* last = first + text.size();
    const char* end = nullptr;
    const tavix::re_detail::dfa_mode mode(rc::match_default, false);
    ASSERT_TRUE(probe.find_end(mode, first, first, first, last, end));
    EXPECT_GT(probe.clear_count(), 0u);
    const trace backtracker = run(e, text, 0, rc::match_nosubs, engine_choice::backtracker);
    const trace automaton = run(e, text, 0, rc::match_nosubs, engine_choice::automaton);
    EXPECT_EQ(backtracker, automaton);
}

} // namespace
