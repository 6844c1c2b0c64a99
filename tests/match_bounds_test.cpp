// SPDX-License-Identifier: MIT
// Bad input and the matcher's bounds: refused expressions and flag sets, runaway backtracking
// ended by the state budget, stack growth ended by the block allowance, and after every error
// the same objects search again and every stack block is back. Texts live in buffers of exactly
// their length, so the sanitizer build catches any read past the end; the searches that look
// around the edges of the text run against an inaccessible page, so that a stray read faults in
// every build.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <locale> // std::messages, the catalog facet
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>
#include "engine_switch.hpp"
#include "prefilter_switch.hpp"

namespace {

using namespace tavix;
using namespace tavix::regex_constants;

// A text in a heap block of exactly its length: no terminator after it.
class exact_text {
public:
    explicit exact_text(const std::string& s) : m_size(s.size()), m_data(new char[s.size() ? s.size() : 1])
    {
        std::memcpy(m_data.get(), s.data(), s.size());
    }
    const char* begin() const { return m_data.get(); }
    const char* end() const { return m_data.get() + m_size; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_data;
};

// A text that touches a PROT_NONE page: its last character is the last byte before the page
// (guard_after) or its first character the first byte after it (guard_before).
class guarded_text {
public:
    enum side { guard_after, guard_before };

    guarded_text(const std::string& s, side where)
        : m_page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          m_length(((s.size() + m_page - 1) / m_page + 2) * m_page)
    {
        void* p = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        m_base = static_cast<char*>(p);
        char* const after = m_base + m_length - m_page;
        if (mprotect(m_base, m_page, PROT_NONE) != 0 || mprotect(after, m_page, PROT_NONE) != 0) {
            munmap(m_base, m_length);
            throw std::runtime_error("mprotect failed");
        }
        m_begin = where == guard_after ? after - s.size() : m_base + m_page;
        std::memcpy(m_begin, s.data(), s.size());
        m_end = m_begin + s.size();
    }
    guarded_text(const guarded_text&) = delete;
    guarded_text& operator=(const guarded_text&) = delete;
    ~guarded_text() { munmap(m_base, m_length); }
    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }

private:
    std::size_t m_page;
    std::size_t m_length;
    char* m_base = nullptr;
    char* m_begin = nullptr;
    char* m_end = nullptr;
};

// Every block obtained from the system is either cached or in use; nothing is in use between
// searches.
void expect_no_block_in_use()
{
    std::size_t cached;
    {
        scoped_static_mutex_lock g(re_detail::block_cache.mut);
        cached = re_detail::block_cache.cached_blocks;
    }
    EXPECT_EQ(re_detail::testing_only_allocated_blocks(), cached);
}

template <class F>
std::string thrown_text(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(match_bounds_test, empty_or_failed_expressions_are_refused)
{
    const char* text = "abc";
    cmatch m;
    const regex none;
    regex failed;
    EXPECT_NE(failed.set_expression("(a", perl), 0);
    for (const regex* e : {static_cast<const regex*>(&none), static_cast<const regex*>(&failed)}) {
        EXPECT_THROW(regex_search(text, m, *e), std::invalid_argument);
        EXPECT_THROW(regex_match(text, m, *e), std::invalid_argument);
        EXPECT_EQ(thrown_text([&] { regex_search(text, *e); }), "Invalid regular expression object");
    }
    const wregex wnone;
    wcmatch wm;
    EXPECT_THROW(regex_search(L"a", wm, wnone), std::invalid_argument);
}

TEST(match_bounds_test, posix_rules_refuse_match_extra)
{
    const char* text = "abc";
    cmatch m;
    const std::string message = "Usage Error: Can't mix regular expression captures with POSIX matching rules";
    const regex perl_e("b");
    EXPECT_EQ(thrown_text([&] { regex_search(text, m, perl_e, match_extra | match_posix); }), message);
    EXPECT_EQ(thrown_text([&] { regex_match(text, m, perl_e, match_extra | match_posix); }), message);
    // Also for a lone greedy repeat, which otherwise searches under Perl rules, prefilters on or off.
    const regex repeat_e("b+");
    for (bool on : {true, false}) {
        const prefilters_set prefilters(on);
        EXPECT_EQ(thrown_text([&] { regex_search(text, m, repeat_e, match_extra | match_posix); }), message) << on;
    }
    // POSIX rules chosen by the syntax count too.
    const regex ext_e("b", regex_constants::extended);
    EXPECT_THROW(regex_search(text, m, ext_e, match_extra), std::logic_error);
    // Also where a lone repeat searches under Perl rules for speed.
    const regex lone_e("b+", regex_constants::extended);
    EXPECT_THROW(regex_search(text, m, lone_e, match_extra), std::logic_error);
    EXPECT_THROW(regex_search(text, m, regex("b*"), match_extra | match_posix), std::logic_error);
    EXPECT_TRUE(regex_search(text, m, ext_e, match_extra | match_perl));
}

struct runaway_case {
    const char* pattern;
    std::string text;
    bool match_possible;
    bool small_found; // the result over "xaac" afterwards
};

TEST(match_bounds_test, runaway_backtracking_ends_within_the_state_budget)
{
    const runaway_case cases[] = {
        {"(a|aa)*c", std::string(3000, 'a'), false, true},
        {"(a*)*b", std::string(3000, 'a'), false, false},
        {"(?:a+)+b", std::string(3000, 'a'), false, false},
        {"(a|aa)*c", std::string(3000, 'a') + "c", true, true},
        {"(\\w+\\s?)*!$", std::string(3000, 'a') + "?", false, false},
    };
    for (const runaway_case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const regex e(c.pattern);
        const exact_text text(c.text);
        cmatch m;
        try {
            const bool found = regex_search(text.begin(), text.end(), m, e);
            EXPECT_EQ(found, c.match_possible);
        } catch (const std::runtime_error& ex) {
            EXPECT_STREQ(ex.what(), "Memory exhausted");
        }
        expect_no_block_in_use();
        // The same objects work again.
        const exact_text small("xaac");
        EXPECT_EQ(regex_search(small.begin(), small.end(), m, e), c.small_found);
        expect_no_block_in_use();
    }
}

TEST(match_bounds_test, the_pathological_case_really_hits_the_budget)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const regex e("(a|aa)*c");
    const exact_text text(std::string(3000, 'a'));
    cmatch m;
    EXPECT_EQ(thrown_text([&] { regex_search(text.begin(), text.end(), m, e); }), "Memory exhausted");
    EXPECT_EQ(thrown_text([&] { regex_match(text.begin(), text.end(), m, e); }), "Memory exhausted");
    expect_no_block_in_use();
}

// A messages facet with one catalog whose only message is the text of error_space.
class space_message_facet : public std::messages<char> {
protected:
    catalog do_open(const std::string& name, const std::locale&) const override
    {
        return name == "match-bounds-catalog" ? 0 : -1;
    }
    std::string do_get(catalog, int set, int msgid, const std::string& dflt) const override
    {
        return set == 0 && msgid == 200 + regex_constants::error_space ? "Speicher erschoepft" : dflt;
    }
    void do_close(catalog) const override {}
};

TEST(match_bounds_test, the_budget_error_carries_the_catalog_text)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const std::string previous = cpp_regex_traits<char>::catalog_name("match-bounds-catalog");
    regex e;
    e.imbue(std::locale(std::locale::classic(), new space_message_facet));
    cpp_regex_traits<char>::catalog_name(previous);
    e.assign("(a|aa)*c");
    const exact_text text(std::string(3000, 'a'));
    cmatch m;
    EXPECT_EQ(thrown_text([&] { regex_search(text.begin(), text.end(), m, e); }), "Speicher erschoepft");
    EXPECT_THROW(regex_search(text.begin(), text.end(), m, e), std::runtime_error);
    expect_no_block_in_use();
    const exact_text small("xaac");
    EXPECT_TRUE(regex_search(small.begin(), small.end(), m, e));
}

TEST(match_bounds_test, deep_backtracking_ends_with_the_block_allowance)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    // Every iteration keeps a counter and a way back: far more than 1024 extra blocks.
    const std::string long_run(300000, 'a');
    const exact_text text(long_run);
    const char* patterns[] = {
        "(?:a|b)*c",
        "(?>(?:a|b)*c)",   // raised inside a nested run: both runs are unwound
        "(?=(?:a|b)*c)",   // and inside an assertion
        "(a|b)*c",
    };
    for (const char* p : patterns) {
        SCOPED_TRACE(p);
        const regex e(p);
        cmatch m;
        EXPECT_EQ(thrown_text([&] { regex_search(text.begin(), text.end(), m, e); }), "Regular expression too big");
        expect_no_block_in_use();
        const exact_text small("abac");
        EXPECT_TRUE(regex_search(small.begin(), small.end(), m, e));
        expect_no_block_in_use();
    }
}

TEST(match_bounds_test, the_block_allowance_holds_even_when_a_match_exists)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const regex e("(?:a|b)*c");
    const exact_text text(std::string(300000, 'a') + "c");
    cmatch m;
    EXPECT_EQ(thrown_text([&] { regex_search(text.begin(), text.end(), m, e); }), "Regular expression too big");
    EXPECT_EQ(thrown_text([&] { regex_match(text.begin(), text.end(), m, e); }), "Regular expression too big");
    expect_no_block_in_use();
}

TEST(match_bounds_test, deep_stack_within_the_allowance_succeeds_and_returns_its_blocks)
{
    const regex e("(?:a|b)*c");
    const exact_text text(std::string(20000, 'a') + "c");
    cmatch m;
    ASSERT_TRUE(regex_search(text.begin(), text.end(), m, e));
    EXPECT_EQ(m.length(0), 20001);
    expect_no_block_in_use();
}

TEST(match_bounds_test, blocks_given_back_may_be_taken_again)
{
    // Each attempt alone needs a dozen extra blocks and gives them back when it fails: 1000
    // failing attempts together obtain far more than the allowance, yet never hold more than a
    // dozen at once, so the search ends with no match rather than an error. The search is
    // quadratic, about 4 * 10^6 units of work, so the budget is raised to outlast the blocks.
    const regex e("(?:a|b)*c|" + std::string(60, 'z'));
    const exact_text text(std::string(1000, 'a'));
    const match_limits enough{100000000};
    cmatch m;
    EXPECT_EQ(thrown_text([&] { regex_search(text.begin(), text.begin() + 1000, m, e, match_continuous, enough); }),
              "");
    bool found = true;
    EXPECT_EQ(thrown_text([&] { found = regex_search(text.begin(), text.end(), m, e, match_default, enough); }), "");
    EXPECT_FALSE(found);
    expect_no_block_in_use();
}

// Constructs that look at the next or previous character, over texts that end right before an
// inaccessible page and, placed right after one, start there or (with match_prev_avail) one
// character into the text. A read outside the text faults in any build; every placement must
// give the answer the same search over a std::string gives.
TEST(match_bounds_test, no_read_outside_the_text)
{
    const char* patterns[] = {
        "a(?=b)", "a(?!b)", "\\b", "\\B", "\\<", "\\>", "$", "^", "\\Z", "\\z", "a\\Z",
        "[[.ch.]]", "[^[.ch.]]", "[[.ch.]x]*", "(a)\\1", "(ab)\\1", "(?<=a)", "(?<!ab)c",
        "a*?b", ".*?c", "[a-c]*?d", "(?:ab)*?c", "(?(?=c)c|a)", "\\X", "(?>a+)", "c{3}",
    };
    const char* texts[] = {"", "a", "c", "ab", "ac", "aab", "abab", "\r\n", "a\r", "ch"};
    const match_flag_type flag_sets[] = {match_default, match_partial, match_prev_avail,
                                         match_not_bol | match_not_eol, match_posix, match_not_null};
    // found, start and length of a search, then whether the same text matches whole.
    typedef std::tuple<bool, long, long, bool> outcome;
    auto run = [](const char* first, const char* last, const regex& e, match_flag_type f) {
        cmatch m;
        const bool found = regex_search(first, last, m, e, f);
        const bool whole = regex_match(first, last, e, f);
        return outcome(found, found ? long(m.position(0)) : -1L, found ? long(m.length(0)) : -1L, whole);
    };
    for (const char* p : patterns) {
        const regex e(p);
        for (const char* t : texts) {
            const std::string text = std::string("x") + t;
            const guarded_text after(text, guarded_text::guard_after);
            const guarded_text before(text, guarded_text::guard_before);
            const guarded_text bare(t, guarded_text::guard_before);
            for (match_flag_type f : flag_sets) {
                SCOPED_TRACE(testing::Message() << p << " on \"" << t << "\" flags=0x" << std::hex << f);
                const outcome want = run(text.data() + 1, text.data() + text.size(), e, f);
                EXPECT_EQ(run(after.begin() + 1, after.end(), e, f), want);
                EXPECT_EQ(run(before.begin() + 1, before.end(), e, f), want);
                // With no character before the text, the previous one must not be read.
                if (!(f & match_prev_avail)) {
                    EXPECT_EQ(run(bare.begin(), bare.end(), e, f), want);
                }
            }
        }
    }
}

TEST(match_bounds_test, continued_search_at_the_end_stays_inside)
{
    const regex e("$|a");
    const guarded_text text("aa", guarded_text::guard_after);
    cmatch m;
    typedef re_detail::perl_matcher<const char*, std::allocator<csub_match>, regex_traits<char>> matcher_type;
    matcher_type matcher(text.begin(), text.end(), m, e, match_default);
    std::vector<long> starts;
    while (matcher.find())
        starts.push_back(long(m.position(0)));
    EXPECT_EQ(starts, (std::vector<long>{0, 1, 2})); // a, a, then the empty match at the end
}

} // namespace
