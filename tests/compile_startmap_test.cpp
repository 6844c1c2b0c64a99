// SPDX-License-Identifier: MIT
// Soundness of the start maps and can-be-null bits: they only ever let the matcher skip what
// cannot match, so a program whose every map is opened to "anything, and the empty text" must
// find exactly the same matches. Random patterns from a small grammar (groups, alternation,
// repeats, sets, anchors, word assertions, look-arounds, back-references, case toggles) are
// searched over random texts with both programs, narrow and wide.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using namespace tavix::re_detail;
using compile_support::widen;

class pattern_generator {
public:
    explicit pattern_generator(unsigned seed) : m_rng(seed) {}

    std::string pattern() { return sequence(3, true); }

    std::string text()
    {
        static const char letters[] = "abcA \n";
        std::string t;
        const int n = pick(9);
        for (int i = 0; i < n; ++i)
            t += letters[pick(sizeof(letters) - 1)];
        return t;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // A failed path can leave a capture behind: one closed on the way to a failure keeps its
    // end when backtracking stops at a choice point inside the group, and one set inside an
    // assertion that succeeded is not restored at all. Which failing paths run depends on the
    // maps, so such leftovers would make the programs differ without any map being wrong. Hence
    // references to group 1 (back-references, conditionals) appear only outside every group,
    // and assertion bodies hold no capturing groups.
    std::string sequence(int depth, bool top = false, bool in_assertion = false)
    {
        std::string s;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i)
            s += (top && pick(6) == 0) ? reference(depth) : item(depth, in_assertion);
        return s;
    }

    std::string reference(int depth)
    {
        if (pick(2))
            return "\\1";
        std::string s = "(?(1)" + sequence(depth - 1);
        if (pick(2))
            s += "|" + sequence(depth - 1);
        return s + ")";
    }

    std::string item(int depth, bool in_assertion)
    {
        static const char* const atoms[] = {"a", "b", "c", "ab", ".", "[ab]", "[^a]", "\\w", "\\W", "\\b",
                                            "\\B", "^", "$", "\\<", "\\>", "\\A", "\\z", "\\Z", "(?i)",
                                            "(?-i)", "A", "(?<=a)", "(?<!b)", "(?<=a(?:b|c))", "\\G", "\\X"};
        static const char* const repeats[] = {"*", "+", "?", "{1,2}", "*?", "+?", "{0,1}", "{2}"};
        std::string s;
        if (depth == 0 || pick(3) == 0) {
            s = atoms[pick(sizeof(atoms) / sizeof(atoms[0]))];
        } else {
            static const char* const opens[] = {"(", "(?:", "(?=", "(?!", "(?>", "(?i:"};
            std::string open = opens[pick(sizeof(opens) / sizeof(opens[0]))];
            const bool assertion = open == "(?=" || open == "(?!";
            if (open == "(" && in_assertion)
                open = "(?:";
            std::string inner = sequence(depth - 1, false, in_assertion || assertion);
            if (pick(2))
                inner += "|" + sequence(depth - 1, false, in_assertion || assertion);
            s = open + inner + ")";
        }
        if (pick(3) == 0)
            s += repeats[pick(sizeof(repeats) / sizeof(repeats[0]))];
        return s;
    }

    std::mt19937 m_rng;
};

// Opens every map of a compiled program: the matcher then tries every branch everywhere.
template <class charT>
void open_all_maps(const tavix::basic_regex<charT>& e)
{
    regex_data<charT, tavix::regex_traits<charT>>& d
        = const_cast<regex_data<charT, tavix::regex_traits<charT>>&>(e.get_data());
    for (unsigned i = 0; i < 256; ++i)
        d.m_startmap[i] = mask_both;
    d.m_startmap[0] |= mask_filled;
    d.m_can_be_null = mask_both;
    for (re_syntax_base* s = d.m_first_state; s; s = s->next.p) {
        if (!has_start_map(s->type))
            continue;
        re_alt* a = static_cast<re_alt*>(s);
        for (unsigned i = 0; i < 256; ++i)
            a->_map[i] = mask_both;
        a->_map[0] |= mask_filled;
        a->can_be_null = mask_both;
    }
}

template <class charT>
std::string outcome(const std::basic_string<charT>& text, const tavix::basic_regex<charT>& e, match_flag_type flags)
{
    typedef typename std::basic_string<charT>::const_iterator iterator;
    tavix::match_results<iterator> m;
    if (!tavix::regex_search(text.begin(), text.end(), m, e, flags))
        return "no match";
    std::string out;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i].matched)
            out += "(" + std::to_string(m.position(i)) + "," + std::to_string(m.length(i)) + ")";
        else
            out += "(-)";
    }
    return out;
}

template <class charT>
void compare(const std::basic_string<charT>& pattern, syntax_option_type f, const std::vector<std::basic_string<charT>>& texts,
             int& compared)
{
    tavix::basic_regex<charT> real;
    if (real.set_expression(pattern.c_str(), pattern.c_str() + pattern.size(), f) != 0)
        return;
    tavix::basic_regex<charT> open(pattern, f | no_throw);
    open_all_maps(open);
    for (const auto& t : texts) {
        for (match_flag_type mf : {match_default, match_not_dot_newline}) {
            ASSERT_EQ(outcome(t, real, mf), outcome(t, open, mf)) << "text \"" << std::string(t.begin(), t.end()) << "\"";
            ++compared;
        }
    }
}

TEST(compile_startmap_test, maps_never_hide_a_match)
{
    pattern_generator gen(20261221);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string p = gen.pattern();
        std::vector<std::string> texts;
        for (int k = 0; k < 6; ++k)
            texts.push_back(gen.text());
        std::vector<std::wstring> wtexts;
        for (const std::string& t : texts)
            wtexts.push_back(widen(t));
        const syntax_option_type f = (i % 3 == 0) ? icase : perl;
        SCOPED_TRACE(p);
        compare<char>(p, f, texts, compared);
        compare<wchar_t>(widen(p), f, wtexts, compared);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(compared, 10000); // most generated patterns compile
}

// Patterns whose maps once hid a match (or let one through), searched end to end.
struct search_case {
    const char* pattern;
    const char* text;
    const char* expected; // (position,length) of the whole match, or "no match"
};

const search_case regression_cases[] = {
    // \X consumes a character: what follows it cannot decide where a match starts.
    {"\\Xa", "ba", "(0,2)"},
    // A walk from inside an assertion body must stop at the assertion's end.
    {"((?!(a(){2}))a)", "a", "no match"},
    {"(?=(?:b|())x)", "x", "(0,0)"},
    // A repeat whose body comes back to it empty: its continuation decides.
    {"(?:\\G$)+", "", "(0,0)"},
    {"(?i:$){2}", "cA", "(2,0)"},
    // A word assertion inside a repeat: the space that starts the next iteration must stay in
    // the continuation map of x?, whatever the \\< path beside it allows.
    {"(?:(?: |\\<a)x?)*b", "a b", "(0,3)"},
    // \Z stands before any run of trailing separators, form feeds included; the map once
    // admitted only LF and CR, so the search stepped past the form feed to the end.
    {"\\Z", "a\f", "(1,0)"},
    {"\\Z", "a\f\n", "(1,0)"},
    {"(?:x|\\Z)", "a\f\r", "(1,0)"},
};

TEST(compile_startmap_test, regressions)
{
    for (const search_case& c : regression_cases) {
        SCOPED_TRACE(c.pattern);
        const tavix::regex e(c.pattern);
        const std::string text = c.text;
        // Only the whole match: the first entry of the outcome.
        auto whole = [](const std::string& o) { return o == "no match" ? o : o.substr(0, o.find(')') + 1); };
        EXPECT_EQ(whole(outcome(text, e, match_default)), c.expected);
        EXPECT_EQ(whole(outcome(widen(text), tavix::wregex(widen(c.pattern)), match_default)), c.expected);
    }
}

// The whole-program map and can-be-null bits: wherever an anchored attempt succeeds, the map
// admits the character there, or can-be-null is set when the attempt is at the end of the text.
TEST(compile_startmap_test, program_map_admits_every_match_start)
{
    pattern_generator gen(7);
    for (int i = 0; i < 3000; ++i) {
        const std::string p = gen.pattern();
        tavix::regex e;
        if (e.set_expression(p) != 0)
            continue;
        const std::string t = gen.text();
        SCOPED_TRACE(p + " on \"" + t + "\"");
        const regex_data<char, tavix::regex_traits<char>>& d = e.get_data();
        for (std::size_t pos = 0; pos <= t.size(); ++pos) {
            tavix::match_results<std::string::const_iterator> m;
            const match_flag_type mf = match_continuous | (pos ? match_prev_avail : match_default);
            if (!tavix::regex_search(t.begin() + pos, t.end(), m, e, mf))
                continue;
            if (pos == t.size())
                EXPECT_NE(d.m_can_be_null & mask_both, 0u);
            else
                EXPECT_NE(d.m_startmap[static_cast<unsigned char>(t[pos])] & mask_both, 0) << "at " << pos;
        }
    }
}

} // namespace
