// SPDX-License-Identifier: MIT
// What the compiled program means, as its readers see it: the walkers over construct shapes land
// on the state they claim for every construct; the kind predicates cover every kind and agree
// with what finalisation did; long-set membership gives the matcher and the start maps one
// answer, narrow and wide; and the line analysis (m_can_cross_line) only calls a program
// line-local when searching a text of many lines finds the matches of each line alone.
#include "compile_support.hpp"
#include "line_matches.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using namespace tavix::re_detail;
using compile_support::widen;

template <class charT>
const regex_data<charT, tavix::regex_traits<charT>>& data_of(const tavix::basic_regex<charT>& e)
{
    return e.get_data();
}

// "kind", "kind(index)" for brace records, "literal\"chars\"" for literals, "none" for null.
template <class charT>
std::string describe(const re_syntax_base* s)
{
    if (s == nullptr)
        return "none";
    std::string out = state_kind_name(s->type);
    if (layout_of(s->type) == record_layout::brace)
        out += "(" + std::to_string(static_cast<const re_brace*>(s)->index) + ")";
    if (s->type == syntax_element_literal) {
        const re_literal* lit = static_cast<const re_literal*>(s);
        out += '"';
        for (unsigned i = 0; i < lit->length; ++i)
            dump_append_char(out, reinterpret_cast<const charT*>(lit + 1)[i]);
        out += '"';
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Walkers

enum walker {
    w_body,         // guarded_body
    w_closing,      // guarded_closing
    w_after,        // after_guarded
    w_backstep,     // lookbehind_backstep
    w_condition,    // conditional_condition
    w_no_branch,    // conditional_no_branch
    w_first,        // first_branch
    w_second,       // second_branch
    w_repeat_body,  // repeat_body
    w_after_repeat, // after_repeat
    w_single_body   // single_repeat_body
};

const re_syntax_base* walk(const re_syntax_base* s, walker w)
{
    switch (w) {
    case w_body:
        return guarded_body(s);
    case w_closing:
        return guarded_closing(s);
    case w_after:
        return after_guarded(s);
    case w_backstep:
        return lookbehind_backstep(s);
    case w_condition:
        return conditional_condition(s);
    case w_no_branch:
        return conditional_no_branch(s);
    case w_first:
        return first_branch(static_cast<const re_alt*>(s));
    case w_second:
        return second_branch(static_cast<const re_alt*>(s));
    case w_repeat_body:
        return repeat_body(static_cast<const re_repeat*>(s));
    case w_after_repeat:
        return after_repeat(static_cast<const re_repeat*>(s));
    case w_single_body:
        return single_repeat_body<re_syntax_base>(static_cast<const re_repeat*>(s));
    }
    return nullptr;
}

constexpr int any_index = INT_MIN;

struct walker_case {
    const char* pattern;
    bool wide;
    syntax_element_type from; // the first state of this kind (and index) in storage order
    int from_index;
    walker w;
    const char* lands_on;
};

const walker_case walker_cases[] = {
    // look-ahead: startmark, jump to the closing endmark, body, endmark
    {"(?=ab)c", false, syntax_element_startmark, -1, w_body, "literal\"ab\""},
    {"(?=ab)c", false, syntax_element_startmark, -1, w_closing, "endmark(-1)"},
    {"(?=ab)c", false, syntax_element_startmark, -1, w_after, "literal\"c\""},
    {"(?=ab)c", false, syntax_element_startmark, -1, w_backstep, "none"},
    {"(?!a)b", false, syntax_element_startmark, -2, w_closing, "endmark(-2)"},
    {"(?!a)b", false, syntax_element_startmark, -2, w_after, "literal\"b\""},
    // look-behind: the body begins with the backstep
    {"(?<=ab)c", false, syntax_element_startmark, -1, w_body, "backstep(2)"},
    {"(?<=ab)c", false, syntax_element_startmark, -1, w_backstep, "backstep(2)"},
    {"(?<=ab)c", false, syntax_element_startmark, -1, w_closing, "endmark(-1)"},
    {"(?<=ab)c", false, syntax_element_startmark, -1, w_after, "literal\"c\""},
    {"(?<!a|b)c", false, syntax_element_startmark, -2, w_backstep, "backstep(1)"},
    {"(?<!a|b)c", false, syntax_element_startmark, -2, w_after, "literal\"c\""},
    // nested: the outer construct's body is the inner one, its closing the outer endmark
    {"(?=(?<=a)b)x", false, syntax_element_startmark, -1, w_body, "startmark(-1)"},
    {"(?=(?<=a)b)x", false, syntax_element_startmark, -1, w_after, "literal\"x\""},
    // independent sub-expression
    {"(?>a+)b", false, syntax_element_startmark, -3, w_body, "char_rep"},
    {"(?>a+)b", false, syntax_element_startmark, -3, w_closing, "endmark(-3)"},
    {"(?>a+)b", false, syntax_element_startmark, -3, w_after, "literal\"b\""},
    {"(?>a+)b", false, syntax_element_startmark, -3, w_backstep, "none"},
    // conditionals: on a group, on a look-ahead, on a look-behind, without a second branch
    {"(a)?(?(1)b|c)", false, syntax_element_startmark, -4, w_condition, "assert_backref(1)"},
    {"(a)?(?(1)b|c)", false, syntax_element_startmark, -4, w_no_branch, "literal\"c\""},
    {"(?(?=a)ab|c)", false, syntax_element_startmark, -4, w_condition, "startmark(-1)"},
    {"(?(?=a)ab|c)", false, syntax_element_startmark, -4, w_no_branch, "literal\"c\""},
    {"(?(?<!a)b|c)", false, syntax_element_startmark, -4, w_condition, "startmark(-2)"},
    {"(?(?=a)ab)", false, syntax_element_startmark, -4, w_no_branch, "endmark(-4)"},
    // alternation
    {"a|bc", false, syntax_element_alt, any_index, w_first, "literal\"a\""},
    {"a|bc", false, syntax_element_alt, any_index, w_second, "literal\"bc\""},
    {"(x|yz)w", false, syntax_element_alt, any_index, w_second, "literal\"yz\""},
    // every repeat kind
    {"a*", false, syntax_element_char_rep, any_index, w_single_body, "literal\"a\""},
    {"a*", false, syntax_element_char_rep, any_index, w_after_repeat, "match"},
    {".*x", false, syntax_element_dot_rep, any_index, w_single_body, "wild"},
    {".*x", false, syntax_element_dot_rep, any_index, w_after_repeat, "literal\"x\""},
    {"[ab]+c", false, syntax_element_short_set_rep, any_index, w_single_body, "set"},
    {"[ab]+c", true, syntax_element_long_set_rep, any_index, w_single_body, "long_set"},
    {"[ab]+c", true, syntax_element_long_set_rep, any_index, w_after_repeat, "literal\"c\""},
    {"(ab)*", false, syntax_element_rep, any_index, w_repeat_body, "startmark(1)"},
    {"(ab)*", false, syntax_element_rep, any_index, w_after_repeat, "match"},
    {"(?:ab){2}c", false, syntax_element_rep, any_index, w_repeat_body, "startmark(0)"},
    {"(?:ab){2}c", false, syntax_element_rep, any_index, w_after_repeat, "literal\"c\""},
    // a one-state body that no specialised kind takes: a set with a two-character element
    {"[[.ch.]]*", false, syntax_element_rep, any_index, w_repeat_body, "long_set"},
};

template <class charT>
std::string walk_case(const walker_case& c, const std::basic_string<charT>& pattern)
{
    const tavix::basic_regex<charT> e(pattern);
    for (const re_syntax_base* s = data_of(e).m_first_state; s; s = s->next.p) {
        if (s->type != c.from)
            continue;
        if (c.from_index != any_index && static_cast<const re_brace*>(s)->index != c.from_index)
            continue;
        return describe<charT>(walk(s, c.w));
    }
    return "no such state";
}

TEST(program_semantics_test, walkers_land_on_the_state_they_claim)
{
    for (const walker_case& c : walker_cases) {
        const std::string got = c.wide ? walk_case(c, widen(c.pattern)) : walk_case(c, std::string(c.pattern));
        EXPECT_EQ(got, c.lands_on) << c.pattern << (c.wide ? " (wide)" : "") << " walker " << c.w;
    }
}

// ---------------------------------------------------------------------------------------------
// Kinds

struct kind_case {
    const char* pattern;
    bool wide;
    syntax_element_type kind; // a kind the program holds
};

// At least one program for every kind: a kind added without a row here fails the coverage test.
const kind_case kind_cases[] = {
    {"(a)", false, syntax_element_startmark},
    {"(a)", false, syntax_element_endmark},
    {"a", false, syntax_element_literal},
    {"^a", false, syntax_element_start_line},
    {"a$", false, syntax_element_end_line},
    {"a.b", false, syntax_element_wild},
    {"a", false, syntax_element_match},
    {"\\ba", false, syntax_element_word_boundary},
    {"\\Ba", false, syntax_element_within_word},
    {"\\<a", false, syntax_element_word_start},
    {"a\\>", false, syntax_element_word_end},
    {"\\Aa", false, syntax_element_buffer_start},
    {"a\\z", false, syntax_element_buffer_end},
    {"(a)\\1", false, syntax_element_backref},
    {"[ab]", true, syntax_element_long_set},
    {"[ab]", false, syntax_element_set},
    {"a|b", false, syntax_element_jump},
    {"a|b", false, syntax_element_alt},
    {"(ab)*", false, syntax_element_rep},
    {"\\X", false, syntax_element_combining},
    {"a\\Z", false, syntax_element_soft_buffer_end},
    {"\\Ga", false, syntax_element_restart_continue},
    {".*a", false, syntax_element_dot_rep},
    {"a*b", false, syntax_element_char_rep},
    {"[ab]*c", false, syntax_element_short_set_rep},
    {"[ab]*c", true, syntax_element_long_set_rep},
    {"(?<=a)b", false, syntax_element_backstep},
    {"(a)(?(1)b)", false, syntax_element_assert_backref},
    {"a(?i)b", false, syntax_element_toggle_case},
    {"a\\Kb", false, syntax_element_keep},
    {"(a)(?1)", false, syntax_element_recurse},
    {"(a(?(R)b|c))", false, syntax_element_assert_recursion},
    // more shapes for the structural checks
    {"(?=a(?!b))(?<=a|b)(?>c|d)e", false, syntax_element_startmark},
    {"(?(?<=a)b|c)(?(?=d)e)", false, syntax_element_startmark},
    {"((a)|b)*?c{2,3}[[.ch.]a]+", false, syntax_element_rep},
    {"(?:(a*)|b+?)+", true, syntax_element_char_rep},
};

template <class charT>
std::set<int> kinds_in(const tavix::basic_regex<charT>& e)
{
    std::set<int> kinds;
    for (const re_syntax_base* s = data_of(e).m_first_state; s; s = s->next.p)
        kinds.insert(s->type);
    return kinds;
}

TEST(program_semantics_test, the_kind_table_covers_every_kind)
{
    std::set<int> covered;
    for (const kind_case& c : kind_cases) {
        const std::set<int> kinds = c.wide ? kinds_in(tavix::wregex(widen(c.pattern))) : kinds_in(tavix::regex(c.pattern));
        EXPECT_EQ(kinds.count(c.kind), 1u) << c.pattern << " lacks " << state_kind_name(c.kind);
        covered.insert(kinds.begin(), kinds.end());
    }
    for (int k = 0; k < syntax_element_count; ++k)
        EXPECT_EQ(covered.count(k), 1u) << "no program in the table holds " << state_kind_name(syntax_element_type(k));
}

// Every construct of every program is walked; the walkers assert its shape, and the shapes must
// agree with one another and with what finalisation wrote.
template <class charT>
void check_shapes(const tavix::basic_regex<charT>& e, const char* pattern)
{
    const re_syntax_base* first = data_of(e).m_first_state;
    std::vector<const re_syntax_base*> states;
    for (const re_syntax_base* s = first; s; s = s->next.p)
        states.push_back(s);
    auto position_of = [&](const re_syntax_base* s) {
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i] == s)
                return static_cast<long>(i);
        }
        return -1L;
    };
    std::set<int> repeat_ids;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const re_syntax_base* s = states[i];
        SCOPED_TRACE(std::string(pattern) + " state " + std::to_string(i) + " " + state_kind_name(s->type));
        EXPECT_EQ(s->next.p == nullptr, s->type == syntax_element_match);
        if (opens_guarded_construct(s)) {
            const long closing = position_of(guarded_closing(s));
            EXPECT_GT(closing, static_cast<long>(i) + 1) << "the closing comes after the opening and its jump";
            EXPECT_EQ(position_of(guarded_body(s)), static_cast<long>(i) + 2);
            EXPECT_EQ(position_of(after_guarded(s)), closing + 1);
        }
        if (is_brace_kind(s, syntax_element_startmark, brace_conditional)) {
            const re_syntax_base* condition = conditional_condition(s);
            EXPECT_EQ(position_of(condition), static_cast<long>(i) + 2);
            EXPECT_GT(position_of(conditional_no_branch(s)), position_of(condition));
        }
        if (has_start_map(s->type)) {
            EXPECT_NE(static_cast<const re_alt*>(s)->_map[0] & mask_filled, 0) << "every map is finished";
        }
        if (has_alt_link(s->type)) {
            EXPECT_GE(position_of(static_cast<const re_jump*>(s)->alt.p), 0) << "alt points into the program";
        }
        if (is_repeat(s->type)) {
            const re_repeat* rep = static_cast<const re_repeat*>(s);
            EXPECT_TRUE(repeat_ids.insert(rep->id).second) << "repeat ids are distinct";
            EXPECT_EQ(position_of(repeat_body(rep)), static_cast<long>(i) + 1);
            EXPECT_GT(position_of(after_repeat(rep)), static_cast<long>(i) + 1);
            // A one-state body that finalisation left general is one no specialised kind takes:
            // no kind of its own, or a set with a two-character element.
            if (s->type == syntax_element_rep && has_one_state_body(rep)) {
                const re_syntax_base* body = repeat_body(rep);
                const bool no_kind = specialised_repeat_for(body->type) == syntax_element_rep;
                const bool multi_character_set = body->type == syntax_element_long_set
                    && !static_cast<const re_set_long<typename tavix::regex_traits<charT>::char_class_type>*>(body)
                            ->singleton;
                EXPECT_TRUE(no_kind || multi_character_set);
            }
            if (is_specialised_repeat(s->type)) {
                EXPECT_TRUE(has_one_state_body(rep));
                EXPECT_EQ(single_repeat_body<re_syntax_base>(rep)->type, repeated_kind(s->type));
            }
        }
    }
    for (int id = 0; id < static_cast<int>(repeat_ids.size()); ++id)
        EXPECT_EQ(repeat_ids.count(id), 1u) << pattern << ": repeats are numbered 0, 1, 2, ...";
}

TEST(program_semantics_test, every_construct_has_the_shape_its_walkers_expect)
{
    for (const kind_case& c : kind_cases) {
        if (c.wide)
            check_shapes(tavix::wregex(widen(c.pattern)), c.pattern);
        else
            check_shapes(tavix::regex(c.pattern), c.pattern);
    }
    for (const walker_case& c : walker_cases)
        check_shapes(tavix::regex(c.pattern), c.pattern);
}

TEST(program_semantics_test, specialised_repeats_and_their_bodies_correspond_one_to_one)
{
    int specialised = 0;
    for (int k = 0; k < syntax_element_count; ++k) {
        const syntax_element_type t = static_cast<syntax_element_type>(k);
        if (!is_specialised_repeat(t))
            continue;
        ++specialised;
        EXPECT_TRUE(is_repeat(t)) << state_kind_name(t);
        EXPECT_FALSE(is_repeat(repeated_kind(t))) << state_kind_name(t);
        EXPECT_EQ(specialised_repeat_for(repeated_kind(t)), t) << state_kind_name(t);
    }
    EXPECT_EQ(specialised, 4);
    EXPECT_FALSE(is_specialised_repeat(syntax_element_rep));
    EXPECT_EQ(specialised_repeat_for(syntax_element_backref), syntax_element_rep);
}

// ---------------------------------------------------------------------------------------------
// Long-set membership

struct set_case {
    const char* pattern;
    syntax_option_type options;
    const char* text;
    const char* found; // the first match, or nullptr for none
};

// Narrow sets become long sets only with a two-character element; wide sets always do. Each
// row runs narrow and wide.
const set_case set_cases[] = {
    // singles, ranges, classes, equivalence classes
    {"[abc]", perl, "xxb", "b"},
    {"[a-c]", perl, "xyd", nullptr},
    {"[a-cx-z]", perl, "mmy", "y"},
    {"[[:digit:]q]", perl, "ab7", "7"},
    {"[[=a=]]", perl, "xa", "a"},
    {"[a-c]", perl | collate, "xb", "b"},
    // negation
    {"[^a-c]", perl, "abd", "d"},
    {"[^a-c[:digit:]]", perl, "a1b2-", "-"},
    {"[^abc]", perl, "abc", nullptr},
    // case-insensitive: the set and the text are folded
    {"[A-C]", perl | icase, "xb", "b"},
    {"[^A-C]", perl | icase, "bcx", "x"},
    {"[[:upper:]]", perl | icase, "12q", "q"},
    // a two-character element consumes both characters; negated, it refuses its first one
    {"[[.ch.]x]", perl, "ach", "ch"},
    {"[[.ch.]x]", perl, "acx", "x"},
    {"[^[.ch.]]", perl, "ch", "h"},
    {"[[.ch.]a-c]", perl | icase, "CH", "CH"},
};

template <class charT>
std::string first_match(const std::basic_string<charT>& text, const tavix::basic_regex<charT>& e)
{
    tavix::match_results<typename std::basic_string<charT>::const_iterator> m;
    if (!tavix::regex_search(text.begin(), text.end(), m, e))
        return "(none)";
    std::string out;
    for (charT c : m.str())
        out += static_cast<char>(c);
    return out;
}

TEST(program_semantics_test, long_set_membership_through_compile_and_search)
{
    for (const set_case& c : set_cases) {
        const std::string expected = c.found ? c.found : "(none)";
        EXPECT_EQ(first_match(std::string(c.text), tavix::regex(c.pattern, c.options)), expected) << c.pattern;
        EXPECT_EQ(first_match(widen(c.text), tavix::wregex(widen(c.pattern), c.options)), expected)
            << c.pattern << " (wide)";
    }
}

// The start map of a singleton long set holds exactly the codes the matcher takes as a
// one-character text: the compiler and the matcher ask the same membership test.
template <class charT>
void check_map_agrees_with_matcher(const tavix::basic_regex<charT>& e, const char* pattern)
{
    const re_syntax_base* first = data_of(e).m_first_state;
    ASSERT_EQ(first->type, syntax_element_long_set) << pattern;
    if (!static_cast<const re_set_long<typename tavix::regex_traits<charT>::char_class_type>*>(first)->singleton)
        return;
    for (unsigned c = 0; c < 256; ++c) {
        const std::basic_string<charT> one(1, static_cast<charT>(c));
        const bool in_map = (data_of(e).m_startmap[c] & mask_both) != 0;
        EXPECT_EQ(in_map, tavix::regex_match(one, e)) << pattern << " at code " << c;
    }
}

TEST(program_semantics_test, long_set_start_maps_agree_with_the_matcher)
{
    for (const set_case& c : set_cases)
        check_map_agrees_with_matcher(tavix::wregex(widen(c.pattern), c.options), c.pattern);
}

// ---------------------------------------------------------------------------------------------
// Whether a match can cross a line

struct line_case {
    const char* pattern;
    syntax_option_type options;
    bool can_cross;   // m_can_cross_line
    bool only_by_dot; // m_crosses_line_only_by_dot
};

const line_case line_cases[] = {
    // line-local: literals, repeats, alternations, word tests and line anchors
    {"foo", perl, false, false},
    {"o+", perl, false, false},
    {"x*|e", perl, false, false},
    {"ring|ringing", extended, false, false},
    {"\\w+ing", perl, false, false},
    {"HELLO", perl | icase, false, false},
    {"^foo|foo$", perl, false, false},
    {"^$", perl, false, false},
    {"(^|a)", perl, false, false},
    {"\\bb\\B\\<c\\>", perl, false, false},
    {"(x|xx)+y|foo", perl, false, false},
    {"[[:alpha:]_]\\S*", perl, false, false},
    {"(?=a)b(?!c)", perl, false, false},
    {"(?<=a)b(?<!cd)", perl, false, false},
    {"(?>a+)b", perl, false, false},
    {"(a)?(?(1)b|c)", perl, false, false},
    {"a.b", literal, false, false},
    {"(x)+", literal, false, false},
    {"^", perl, false, false}, // what tavix-grep searches for an empty pattern
    {"oo|w", perl | icase, false, false},
    {"a\\x85", perl, false, false}, // NEL is a separator of wide text only
    {"a.b", perl | dot_excludes_newline, false, false},
    // only the dot, whose newline policy the match flags decide
    {"a.b", perl, true, true},
    {"a.b", extended, true, true},
    {"o+.*", perl | icase, true, true},
    // a separator may be consumed
    {"world\\s+foo", perl, true, false},
    {"\\s", perl, true, false},
    {"[^a-z]", perl, true, false},
    {"[^ ]needle", perl, true, false},
    {"\\W", perl, true, false},
    {"\\D", perl, true, false},
    {"a\\nb", perl, true, false},
    {"[\\r]", perl, true, false},
    {"\\x0c", perl, true, false},
    {"(?s)o.", perl, true, false},
    {"a.b", perl | dot_matches_newline, true, false},
    {"a.b.c\\s", perl, true, false},
    {"\\X", perl, true, false},
    // beyond the line: buffer anchors, the continuation point, back-references
    {"\\Abar", perl, true, false},
    {"again\\z", perl, true, false},
    {"again\\Z", perl, true, false},
    {"\\`a\\'", perl, true, false},
    {"\\Ga", perl, true, false},
    {"(a)\\1", perl, true, false},
    {"^a$", perl | no_multiline, true, false},
    // a look-behind whose alternatives differ in width can match before the line
    {"(?<=ab|c)x", perl, true, false},
};

TEST(program_semantics_test, line_crossing_property)
{
    for (const line_case& c : line_cases) {
        const tavix::regex e(c.pattern, c.options);
        EXPECT_EQ(data_of(e).m_can_cross_line, c.can_cross) << c.pattern;
        EXPECT_EQ(data_of(e).m_crosses_line_only_by_dot, c.only_by_dot) << c.pattern;
    }
}

TEST(program_semantics_test, line_crossing_property_of_wide_programs)
{
    const line_case wide_cases[] = {
        {"foo|[a-z]+", perl, false, false},
        {"[^a]", perl, true, false},
        {"a\\x{85}", perl, true, false},
        {"a\\x{2028}", perl, true, false},
        {"[\\x{2029}]", perl, true, false},
        {"[\\x{100}-\\x{2027}]", perl, false, false},
        {"[\\x{100}-\\x{2028}]", perl, true, false},
        {"a.b", perl, true, true},
    };
    for (const line_case& c : wide_cases) {
        const tavix::wregex e(widen(c.pattern), c.options);
        EXPECT_EQ(data_of(e).m_can_cross_line, c.can_cross) << c.pattern;
        EXPECT_EQ(data_of(e).m_crosses_line_only_by_dot, c.only_by_dot) << c.pattern;
    }
}

// The texts the claims are checked on: separators of every kind at every place, words, spaces.
const char* const line_texts[] = {
    "foo bar\nbarfoo\n\nfoo",
    "\nab ab\fabc\r\nxa\n",
    "hello world\nfoo bar\nHello again\n\nlast",
    "ring ringing\nsing\rsing\fa\nb\nab\nc",
    "a\nb\rc\fd\n\nxx\n",
};

// Whole text and line by line, for one program and one text; false when the program is not
// line-local under these flags. Empty matches between the halves of a CR-LF pair are the
// documented exception, so texts holding one are compared on non-empty matches only.
template <class charT>
void expect_line_local(const tavix::basic_regex<charT>& e, const std::basic_string<charT>& text,
                       match_flag_type flags, const std::string& what)
{
    line_matches::match_list whole, lines;
    try {
        whole = line_matches::in_whole_text(text, e, flags);
        lines = line_matches::line_by_line(text, e, flags);
    } catch (const std::runtime_error&) {
        return; // a work or stack bound: the budgets of a text and of a line differ
    }
    if (line_matches::has_cr_lf(text)) {
        auto empty = [](const std::pair<long, long>& m) { return m.first == m.second; };
        whole.erase(std::remove_if(whole.begin(), whole.end(), empty), whole.end());
        lines.erase(std::remove_if(lines.begin(), lines.end(), empty), lines.end());
    }
    EXPECT_EQ(whole, lines) << what;
}

template <class charT>
bool line_local_under(const tavix::basic_regex<charT>& e, match_flag_type flags)
{
    const auto& d = data_of(e);
    return !d.m_can_cross_line || (d.m_crosses_line_only_by_dot && (flags & match_not_dot_newline));
}

TEST(program_semantics_test, line_local_programs_find_the_matches_of_each_line)
{
    for (const line_case& c : line_cases) {
        const tavix::regex e(c.pattern, c.options);
        const tavix::wregex w(widen(c.pattern), c.options);
        for (match_flag_type flags : {match_default, match_not_dot_newline}) {
            for (const char* text : line_texts) {
                if (line_local_under(e, flags))
                    expect_line_local(e, std::string(text), flags, c.pattern);
                if (line_local_under(w, flags))
                    expect_line_local(w, widen(text), flags, std::string(c.pattern) + " (wide)");
            }
        }
    }
}

// The one exception, pinned: a line alone ends between CR and LF, the whole text does not.
TEST(program_semantics_test, empty_matches_between_cr_and_lf_are_the_exception)
{
    const tavix::regex e("$");
    ASSERT_FALSE(data_of(e).m_can_cross_line);
    const std::string text = "a\r\nb";
    const line_matches::match_list whole = line_matches::in_whole_text(text, e);
    const line_matches::match_list lines = line_matches::line_by_line(text, e);
    EXPECT_EQ(whole, (line_matches::match_list{{1, 1}, {4, 4}}));
    EXPECT_EQ(lines, (line_matches::match_list{{1, 1}, {2, 2}, {4, 4}}));
}

// Generated patterns over a small grammar: whenever the analysis calls one line-local, the two
// ways must agree, narrow and wide.
std::string generated_pattern(std::mt19937& rng, int depth)
{
    static const char* const atoms[] = {"a", "b", "ab", ".", "[ab]", "[^a]", "\\w", "\\W", "\\s", "\\S", "\\b",
                                        "\\B", "^", "$", "\\<", "\\>", "\\A", "\\z", "(?i)A", "(?<=a)",
                                        "(?<!b)", "(?<=a|b)", "(?<=ab|c)", "(?=a)", "(?!b)", "\\n", " "};
    static const char* const repeats[] = {"", "", "*", "+", "?", "{1,2}", "*?", "+?"};
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::string s;
    const std::size_t n = 1 + pick(3);
    for (std::size_t i = 0; i < n; ++i) {
        std::string item;
        if (depth == 0 || pick(3))
            item = atoms[pick(sizeof(atoms) / sizeof(atoms[0]))];
        else
            item = "(?:" + generated_pattern(rng, depth - 1) + "|" + generated_pattern(rng, depth - 1) + ")";
        s += item + repeats[pick(sizeof(repeats) / sizeof(repeats[0]))];
    }
    return s;
}

TEST(program_semantics_test, generated_line_local_programs_find_the_matches_of_each_line)
{
    std::mt19937 rng(20261221);
    int local = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string pattern = generated_pattern(rng, 2);
        tavix::regex e;
        try {
            e.assign(pattern);
        } catch (const tavix::regex_error&) {
            continue; // a repeat of an assertion, for instance
        }
        const tavix::wregex w(widen(pattern));
        for (match_flag_type flags : {match_default, match_not_dot_newline}) {
            if (line_local_under(e, flags))
                ++local;
            for (const char* text : line_texts) {
                if (line_local_under(e, flags))
                    expect_line_local(e, std::string(text), flags, pattern);
                if (line_local_under(w, flags))
                    expect_line_local(w, widen(text), flags, pattern + " (wide)");
            }
        }
    }
    EXPECT_GT(local, 100) << "the grammar must reach line-local programs";
}

} // namespace
