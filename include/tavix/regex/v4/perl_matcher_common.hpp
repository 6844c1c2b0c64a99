// SPDX-License-Identifier: MIT
// The matcher frame around the backtracking engine: construction, the state budget, whole-text
// match, the search strategies, one attempt at one position, and the matchers of every state
// that is not a repeat. Included by perl_matcher.hpp. Nothing here allocates per state or
// reads outside [base, last) except the one character before base that match_prev_avail allows.
// Included first, it takes the whole matcher instead, which includes it back at its end.
#include <tavix/regex/v4/perl_matcher.hpp>

#ifndef TAVIX_REGEX_V4_PERL_MATCHER_COMMON_HPP
#define TAVIX_REGEX_V4_PERL_MATCHER_COMMON_HPP

#include <optional>
#include <stdexcept>

#include <tavix/regex/v4/u8_iterator.hpp>

namespace tavix {
namespace re_detail {

template <class BidiIterator, class Allocator, class traits>
const typename perl_matcher<BidiIterator, Allocator, traits>::traits_type&
perl_matcher<BidiIterator, Allocator, traits>::checked_traits(const regex_type& e)
{
    if (e.empty())
        throw std::invalid_argument("Invalid regular expression object");
    return e.get_traits();
}

// match_init is the matcher's own mark of a find that continues after its previous match; from a
// caller it would send the first find to read a match that was never made.
template <class BidiIterator, class Allocator, class traits>
perl_matcher<BidiIterator, Allocator, traits>::perl_matcher(BidiIterator first, BidiIterator end, results_type& what,
                                                            const regex_type& e, match_flag_type f)
    : m_result(what), m_presult(&what), base(first), last(end), position(first), restart(first), search_base(first),
      m_match_origin(first), re(e), traits_inst(checked_traits(e)), pstate(nullptr), m_match_flags(f & ~regex_constants::match_init), state_count(0), max_state_count(0),
      max_attempt_count(0), attempt_state_limit(0),
      icase(false), m_has_partial_match(false), m_has_found_match(false), m_independent(false),
      next_count(&rep_obj), rep_obj(&next_count), m_word_mask(0), match_any_mask(3), m_stack_base(nullptr),
      m_backup_state(nullptr), m_recursive_result(false), used_block_count(TAVIX_REGEX_MAX_BLOCKS),
      m_current_call(nullptr)
{
    construct_init(e, f);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::construct_init(const regex_type& e, match_flag_type f)
{
    using namespace regex_constants;
    icase = (e.flags() & regex_constants::icase) != 0;
    estimate_max_state_count();
    if (!(m_match_flags & (match_perl | match_posix))) {
        const syntax_option_type opts = e.flags();
        if ((opts & (syntax_group_mask | no_perl_extensions)) == 0)
            m_match_flags |= match_perl;
        else if ((opts & (syntax_group_mask | emacs_extensions)) == (basic_group | emacs_extensions))
            m_match_flags |= match_perl;
        else
            m_match_flags |= match_posix;
    }
    // A program that is one greedy single-character repeat ending the match has one longest
    // match at each start, the one the repeat takes greedily: under POSIX rules it searches
    // under Perl rules, which stop at that match instead of trying every shorter one, and
    // builds no candidates aside. The prefilter switch turns it off with the other fast paths.
    // match_extra keeps POSIX rules, so that the option check refuses it as for any program.
    if ((m_match_flags & match_posix) && !(m_match_flags & (match_partial | match_extra)) && prefilters_enabled()) {
        const re_syntax_base* lead = e.get_first_state();
        if (is_specialised_repeat(lead->type) && static_cast<const re_repeat*>(lead)->greedy
            && static_cast<const re_repeat*>(lead)->alt.p->type == syntax_element_match)
            m_match_flags = (m_match_flags & ~match_posix) | match_perl;
    }
    if (m_match_flags & match_posix) {
        m_temp_match.reset(new results_type(m_result.get_allocator()));
        m_presult = m_temp_match.get();
    }
    m_word_mask = e.get_data().m_word_mask;
    if (m_word_mask == char_class_type()) {
        static const char_type w = static_cast<char_type>('w');
        m_word_mask = traits_inst.lookup_classname(&w, &w + 1);
    }
    match_any_mask = static_cast<unsigned char>((f & match_not_dot_newline) ? 2 : 3);
}

// The default work budgets of the search and of one attempt: over random-access text they
// follow the pattern and text lengths (match_limits.hpp); text that cannot be measured cheaply
// gets the fixed budget for both.
struct state_budgets {
    std::ptrdiff_t search;
    std::ptrdiff_t attempt;
};

template <class BidiIterator>
state_budgets estimate_state_budget(BidiIterator first, BidiIterator last, std::size_t pattern_length,
                                    std::random_access_iterator_tag*)
{
    const std::ptrdiff_t dist = last - first;
    const std::size_t n = dist > 0 ? static_cast<std::size_t>(dist) : 0;
    return {default_work_budget(pattern_length, n), default_attempt_budget(pattern_length, n)};
}

template <class BidiIterator>
state_budgets estimate_state_budget(BidiIterator, BidiIterator, std::size_t, void*)
{
    return {TAVIX_REGEX_MAX_STATE_COUNT, TAVIX_REGEX_MAX_STATE_COUNT};
}

// Code points decoded from random-access bytes: the budgets a search of the same bytes gets.
template <class BaseIterator>
state_budgets estimate_state_budget(u8_iterator<BaseIterator> first, u8_iterator<BaseIterator> last,
                                    std::size_t pattern_length, std::bidirectional_iterator_tag*)
{
    typedef typename std::iterator_traits<BaseIterator>::iterator_category category;
    return estimate_state_budget(first.base(), last.base(), pattern_length, static_cast<category*>(nullptr));
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::estimate_max_state_count()
{
    typedef typename std::iterator_traits<BidiIterator>::iterator_category category;
    const state_budgets b
        = estimate_state_budget(base, last, static_cast<std::size_t>(re.size()), static_cast<category*>(nullptr));
    max_state_count = b.search;
    max_attempt_count = b.attempt;
    attempt_state_limit = max_state_count;
}

// A caller's budget replaces both default ones; 0 restores the defaults.
template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::set_limits(const match_limits& limits)
{
    if (limits.max_work > 0) {
        max_state_count = limits.max_work;
        max_attempt_count = limits.max_work;
        attempt_state_limit = max_state_count;
    } else {
        estimate_max_state_count();
    }
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_imp()
{
    using namespace regex_constants;
    save_state_init<BidiIterator> init(&m_stack_base, &m_backup_state);
    used_block_count = TAVIX_REGEX_MAX_BLOCKS;
    try {
        position = base;
        search_base = base;
        state_count = 0;
        m_match_flags |= match_all;
        m_presult->set_size((m_match_flags & match_nosubs) ? 1u : re.mark_count(), base, last);
        m_presult->set_base(base);
        m_presult->set_group_names(re.get_data().m_group_names);
        if (m_match_flags & match_posix)
            m_result = *m_presult;
        verify_options(re.flags(), m_match_flags);
        if (!match_prefix())
            return false;
        return m_result[0].second == last;
    } catch (...) {
        unwind_all();
        throw;
    }
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::find_imp()
{
    using namespace regex_constants;
    static const matcher_proc_type s_find_vtable[] = {
        &self_type::find_restart_any,  // 0 restart_any
        &self_type::find_restart_word, // 1 restart_word
        &self_type::find_restart_line, // 2 restart_line
        &self_type::find_restart_buf,  // 3 restart_buf
        &self_type::match_prefix,      // 4 restart_continue
        &self_type::find_restart_lit,  // 5 restart_lit
        &self_type::find_restart_lit,  // 6 restart_fixed_lit
    };
    static_assert(sizeof(s_find_vtable) / sizeof(s_find_vtable[0]) == restart_count, "one strategy per restart type");

    save_state_init<BidiIterator> init(&m_stack_base, &m_backup_state);
    used_block_count = TAVIX_REGEX_MAX_BLOCKS;
    try {
        state_count = 0;
        const std::size_t n = (m_match_flags & match_nosubs) ? 1u : re.mark_count();
        if (!(m_match_flags & match_init)) {
            search_base = position = base;
            pstate = re.get_first_state();
            m_presult->set_size(n, base, last);
            m_presult->set_base(base);
            m_presult->set_group_names(re.get_data().m_group_names);
            m_match_flags |= match_init;
        } else {
            // Continue after the previous match, which the caller's results still hold.
            search_base = position = m_result[0].second;
            // Empty is what the last attempt consumed: a \K may have made the reported match
            // empty after the attempt took text.
            if (!(m_match_flags & match_not_null) && m_match_origin == search_base) {
                if (position == last)
                    return false;
                ++position;
            }
            m_presult->set_size(n, search_base, last);
            if (base != search_base)
                m_match_flags |= match_prev_avail;
        }
        if (m_match_flags & match_posix) {
            m_result.set_size(re.mark_count(), base, last);
            m_result.set_base(base);
            m_result.set_group_names(re.get_data().m_group_names);
        }
        verify_options(re.flags(), m_match_flags);
        unsigned type = (m_match_flags & match_continuous) ? static_cast<unsigned>(restart_continue)
                                                            : static_cast<unsigned>(re.get_restart_type());
        if (type >= restart_count)
            type = restart_any;
        const matcher_proc_type strategy = s_find_vtable[type]; // through a local, as in unwind()
        if constexpr (automaton_reads<BidiIterator>()) {
            if (automaton_searches()) {
                if (!backtracker_leads()) {
                    const int found = find_with_automaton();
                    if (found >= 0)
                        return found != 0;
                } else {
                    // The automaton answers only where the backtracker runs out.
                    const BidiIterator from = position;
                    bool ran_out = false;
                    try {
                        return (this->*strategy)();
                    } catch (const regex_limit_error&) {
                        unwind_all();
                        ran_out = true;
                    }
                    if (ran_out) {
                        position = from;
                        state_count = 0;
                        used_block_count = TAVIX_REGEX_MAX_BLOCKS;
                        m_presult->set_size(n, search_base, last);
                        // Under POSIX rules the best candidate so far is held aside: drop it.
                        if (m_match_flags & match_posix)
                            m_result.set_size(re.mark_count(), base, last);
                        const int found = find_with_automaton();
                        if (found >= 0)
                            return found != 0;
                        position = from;
                        m_presult->set_size(n, search_base, last);
                    }
                }
            }
        }
        return (this->*strategy)();
    } catch (...) {
        unwind_all();
        throw;
    }
}

// Whether the backtracker goes before the automaton on this search, over pointer text: where a
// literal scan finds the candidates (a leading literal of two characters or more, a literal set,
// a required inner literal), which skips faster than the automaton does; and, under Perl rules,
// where the program is one single-character repeat that ends the match (`\w+`, `[^,]*`), which
// the backtracker scans once per match and never backtracks into, at a lower cost per match than
// the automaton's two scans. Where the backtracker runs out on a candidate, the automaton answers.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::backtracker_leads() const
{
    if constexpr (std::is_same<BidiIterator, const char*>::value) {
        const auto& data = re.get_data();
        if (engine_setting() != engine_choice::automatic || !prefilters_enabled())
            return false;
        const re_syntax_base* lead = re.get_first_state();
        // Two fixed characters lead: a literal of two or more, or one followed by a set of one
        // member (`/[*]`, which the POSIX syntax writes where Perl's writes `/\*`).
        bool long_leading_literal = false;
        if (lead->type == syntax_element_literal) {
            const re_syntax_base* second = lead->next.p;
            long_leading_literal = static_cast<const re_literal*>(lead)->length >= 2
                                   || second->type == syntax_element_literal
                                   || (second->type == syntax_element_set
                                       && std::count(static_cast<const re_set*>(second)->_map,
                                                     static_cast<const re_set*>(second)->_map + 256, 0) == 255);
        }
        const bool lone_repeat = is_specialised_repeat(lead->type)
                                 && static_cast<const re_repeat*>(lead)->alt.p->type == syntax_element_match
                                 && !(m_match_flags & regex_constants::match_posix);
        return long_leading_literal || lone_repeat || data.m_literal_set || data.m_inner_literal.usable;
    } else {
        return false;
    }
}

// Whether this search goes to the automaton: the expression has one, the flags ask for nothing
// only the backtracker gives (partial matches, repeat captures, match_any's first-found match),
// and the test switch does not force the backtracker.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::automaton_searches() const
{
    using namespace regex_constants;
    if (!re.get_data().m_automaton || engine_setting() == engine_choice::backtracker)
        return false;
    return (m_match_flags & (match_partial | match_extra | match_any)) == 0;
}

// The automaton locates the match; the backtracker, anchored at its start, fills in the groups
// when the caller wants them. Returns 1 or 0 for found or not, -1 when the backtracker has to
// search instead (position is then where it was).
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::fill_groups_of_located_match(BidiIterator first, BidiIterator end)
{
    // Contiguous text only: a paged file's iterators stay with the backtracker's answer.
    constexpr bool contiguous = std::is_pointer<BidiIterator>::value
                                || std::is_same<BidiIterator, typename std::basic_string<char_type>::const_iterator>::value;
    if constexpr (contiguous) {
        if (m_match_flags & regex_constants::match_posix)
            return false;
        if (!find_groups_in_span(base, last, first, end, *m_presult, re, m_match_flags, search_base))
            return false;
        m_match_origin = first;
        m_has_found_match = true;
        position = end;
        return true;
    } else {
        (void)first;
        (void)end;
        return false;
    }
}

template <class BidiIterator, class Allocator, class traits>
int perl_matcher<BidiIterator, Allocator, traits>::find_with_automaton()
{
    using namespace regex_constants;
    const automaton& a = *re.get_data().m_automaton;
    const dfa_mode mode(m_match_flags, (m_match_flags & match_posix) != 0);
    dfa_cache_lease lease(a, mode.signature());
    const BidiIterator start = position;
    BidiIterator end = last;
    // Where the scan has nothing alive it skips to the next position where a match may begin,
    // found the way find_restart_any finds its attempts: the start map (memchr for three bytes or
    // fewer), and for a leading literal its case-insensitive pair scan and a compare.
    const unsigned char* map = re.get_map();
    const unsigned char* bytes = re.get_data().m_start_bytes;
    const bool prefilter = prefilters_enabled();
    const unsigned count = prefilter ? re.get_data().m_start_byte_count : 4u;
    const re_syntax_base* lead = re.get_first_state();
    const re_literal* literal = prefilter && lead->type == syntax_element_literal ? static_cast<const re_literal*>(lead) : nullptr;
    const icase_literal_prefilter& icase_literal = re.get_data().m_icase_literal;
    const bool icase_scan = literal && icase_literal.usable;
    const char_type* literal_chars = literal ? reinterpret_cast<const char_type*>(literal + 1) : nullptr;
    const bool fold_literal = (re.flags() & regex_constants::icase) != 0;
    const traits_type& t = traits_inst;
    const BidiIterator stop = last;
    // A required inner literal: nothing can begin before the run of bytes that leads to its
    // next occurrence; positions before the window are settled by the occurrence found last.
    const inner_literal_prefilter& inner = re.get_data().m_inner_literal;
    const bool inner_scan = prefilter && inner.usable;
    BidiIterator inner_window = start;
    auto skip = [&](BidiIterator p) {
        if (inner_scan && !skip_to_inner_literal(p, inner_window, stop, inner))
            return stop;
        for (;;) {
            if (icase_scan)
                p = scan_icase_literal(p, stop, icase_literal, literal_chars, [&t](char_type c) { return t.translate(c, true); });
            p = scan_start_map(p, stop, map, bytes, count);
            if (p == stop || !literal)
                return p;
            // The whole literal must fit and match; a short tail is left to the scan.
            BidiIterator q(p);
            unsigned i = 0;
            for (; i < literal->length && q != stop; ++i, ++q)
                if (t.translate(*q, fold_literal) != literal_chars[i])
                    break;
            if (i == literal->length || q == stop)
                return p;
            ++p;
        }
    };
    BidiIterator floor = start;
    if (!lease.cache().find_end(mode, base, search_base, start, last, end, skip, floor)) {
        position = last;
        return 0;
    }
    BidiIterator first = start;
    if (!mode.continuous && !lease.cache().find_start(mode, base, search_base, floor, end, last, first)) {
        assert(!"the backward scan finds the start of every match the forward scan ends");
        return -1;
    }
    if (report_located_match(first, end))
        return 1;
    assert(!"the backtracker matches where the automaton found a match");
    position = start;
    return -1;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::report_located_match(BidiIterator first, BidiIterator end)
{
    using namespace regex_constants;
    if ((m_match_flags & match_nosubs) || re.mark_count() <= 1) {
        m_presult->set_first(first);
        m_presult->set_second(end);
        m_match_origin = first; // a regular program has no \K: the attempt began where the match does
        if (m_presult != &m_result)
            m_result = *m_presult; // under POSIX rules the results are built aside, as in match_match
        position = end;
        return true;
    }
    position = first;
    try {
        if (match_prefix())
            return true;
    } catch (const regex_limit_error&) {
        // The anchored backtracker ran out on a match that exists: the group finder, which
        // never enters a configuration twice, fills in the same groups within its own bound.
        unwind_all();
        if (!fill_groups_of_located_match(first, end))
            throw;
        return true;
    }
    return false;
}

// Under Perl rules, where a large literal set finds the candidates: the backtracker would try
// the set's alternatives one after another at each of them, the anchored automaton reads each
// byte once whichever member is there.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::automaton_attempts() const
{
    const literal_set_searcher* set = re.get_data().m_literal_set.get();
    return set && set->uses_automaton() && engine_setting() == engine_choice::automatic && automaton_searches()
           && !(m_match_flags & regex_constants::match_posix);
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::attempt_with_automaton(dfa_cache& cache, const dfa_mode& mode)
{
    if constexpr (automaton_reads<BidiIterator>()) {
        const BidiIterator start = position;
        BidiIterator end = last;
        if (!cache.find_end(mode, base, search_base, start, last, end))
            return false;
        if (report_located_match(start, end))
            return true;
        assert(!"the backtracker matches where the automaton found a match");
        position = start;
        return false;
    } else {
        (void)cache;
        (void)mode;
        return match_prefix();
    }
}

// One attempt at position. Every attempt starts in the expression's own case mode, whatever an
// earlier attempt switched it to.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_prefix()
{
    using namespace regex_constants;
    m_has_partial_match = false;
    m_has_found_match = false;
    pstate = re.get_first_state();
    m_presult->set_first(position);
    m_current_call = nullptr;
    const BidiIterator attempt_start = position;
    restart = position;
    icase = (re.flags() & regex_constants::icase) != 0;
    // This attempt may spend its own budget, within what the search has left.
    attempt_state_limit
        = max_state_count - state_count > max_attempt_count ? state_count + max_attempt_count : max_state_count;
    match_all_states();
    assert(m_backup_state->id == state_kind_end);
    if (!m_has_found_match && m_has_partial_match && (m_match_flags & match_partial)) {
        m_has_found_match = true;
        m_presult->set_second(last, 0, false);
        position = last;
        // Under POSIX rules candidates are built aside; a partial match has to reach the caller.
        if (m_match_flags & match_posix)
            m_result = *m_presult;
    }
    if (!m_has_found_match)
        position = restart;
    else
        m_match_origin = attempt_start;
    return m_has_found_match;
}

// Whether an attempt at position is certain to fail because the program begins with a literal
// that the next characters do not spell. Decides only when the whole literal fits before last, so
// attempts that could end in a partial match are always made.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::leading_literal_fails() const
{
    const re_syntax_base* first = re.get_first_state();
    if (first->type != syntax_element_literal)
        return false;
    const re_literal* lit = static_cast<const re_literal*>(first);
    const char_type* what = reinterpret_cast<const char_type*>(lit + 1);
    const bool fold = (re.flags() & regex_constants::icase) != 0;
    BidiIterator p(position);
    for (unsigned i = 0; i < lit->length; ++i, ++p) {
        if (p == last)
            return false;
        if (traits_inst.translate(*p, fold) != what[i])
            return true;
    }
    return false;
}

// Where the program begins with a set that must take need > 0 characters (the set, or a repeat
// of it with that minimum): when the run of set members at position (before last) is shorter,
// moves position past the run and the character that ended it and returns true. An attempt at
// any of those positions would see a shorter run and fail, so none is made; the set is tested in
// the case mode every attempt starts in. A run cut short by the end of the text is left to the
// attempt under match_partial, where it is a partial match.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::skip_short_leading_run()
{
    const re_syntax_base* first = re.get_first_state();
    const re_set_long<char_class_type>* set = leading_long_set<char_class_type>(first);
    if (set == nullptr)
        return false;
    const std::size_t need = first->type == syntax_element_long_set_rep ? static_cast<const re_repeat*>(first)->min : 1;
    const bool fold = (re.flags() & regex_constants::icase) != 0;
    BidiIterator p(position);
    std::size_t run = 0;
    while (run < need && long_set_takes(p, last, set, re.get_data(), fold)) {
        ++p;
        ++run;
    }
    if (run == need || (p == last && (m_match_flags & regex_constants::match_partial)))
        return false;
    position = p;
    if (position != last)
        ++position;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::find_restart_any()
{
    const int lone = find_lone_repeat();
    if (lone >= 0)
        return lone != 0;
    // Without the prefilters: the map loop (count 4) over the program's start map and an
    // attempt at every admitted position. With them, a search that reports no partial match
    // scans the narrower map.
    const bool prefilter = prefilters_enabled();
    const bool scan_map = prefilter && !(m_match_flags & regex_constants::match_partial);
    const unsigned char* map = scan_map ? re.get_data().m_scan_map : re.get_map();
    const unsigned char* bytes = scan_map ? re.get_data().m_scan_bytes : re.get_data().m_start_bytes;
    const unsigned count =
        !prefilter ? 4u : scan_map ? re.get_data().m_scan_byte_count : re.get_data().m_start_byte_count;
    const bool lead_literal = prefilter && re.get_first_state()->type == syntax_element_literal;
    // A leading literal compared untranslated is looked for by its bytes where the text is
    // decoded UTF-8 (scan_leading_chars); not by partial searches, which an incomplete literal
    // at the end of the text would satisfy.
    const re_literal* lead_lit = lead_literal ? static_cast<const re_literal*>(re.get_first_state()) : nullptr;
    const bool plain_literal_scan = lead_lit && has_code_point_order<traits>::value
                                    && !(re.flags() & regex_constants::icase)
                                    && !(m_match_flags & regex_constants::match_partial);
    const char_type* lead_chars = lead_lit ? reinterpret_cast<const char_type*>(lead_lit + 1) : nullptr;
    const bool lead_set = prefilter && (re.get_first_state()->type == syntax_element_long_set
                                        || re.get_first_state()->type == syntax_element_long_set_rep);
    const utf8_lead_bytes* lead_bytes = prefilter ? re.get_data().m_utf8_lead_bytes.get() : nullptr;
    const icase_literal_prefilter& icase_literal = re.get_data().m_icase_literal;
    const bool icase_scan = lead_literal && icase_literal.usable;
    const char_type* literal_chars =
        icase_scan ? reinterpret_cast<const char_type*>(static_cast<const re_literal*>(re.get_first_state()) + 1)
                   : nullptr;
    const auto fold = [this](char_type c) { return traits_inst.translate(c, true); };
    const literal_set_searcher* literal_set = prefilter ? re.get_data().m_literal_set.get() : nullptr;
    const bool word_start_only = scan_map && re.get_data().m_word_start_only; // read off the scan map
    // A partial match need not reach the inner literal, so partial searches attempt everywhere.
    const inner_literal_prefilter& inner = re.get_data().m_inner_literal;
    const bool inner_scan = prefilter && inner.usable && !(m_match_flags & regex_constants::match_partial);
    BidiIterator inner_window = position; // attempts before it are settled by the literal found last
    // A program that is nothing but an alternation of literals: the match at a place the set
    // search finds is the alternative the matcher would choose there, taken without an attempt.
    // Not for searches that ask more of a match than where it begins and ends (partial, to the
    // end of the text, repeat captures, anchored); nothing else in the flags bears on a program
    // without assertions.
    const literal_alternatives* direct = nullptr;
    if constexpr (std::is_same<BidiIterator, const char*>::value) {
        using namespace regex_constants;
        if (literal_set && !(m_match_flags & (match_partial | match_all | match_extra | match_continuous)))
            direct = re.get_data().m_literal_alternatives.get();
    }
    std::optional<dfa_cache_lease> anchored; // for the whole search: a lease per attempt costs a lock
    dfa_mode anchored_mode;
    if constexpr (automaton_reads<BidiIterator>()) {
        if (literal_set && automaton_attempts()) {
            anchored_mode = dfa_mode(m_match_flags | regex_constants::match_continuous, false);
            anchored.emplace(*re.get_data().m_automaton, anchored_mode.signature());
        }
    }
    for (;;) {
        // Skips to where a match reaching the next occurrence of the inner literal could begin;
        // with no occurrence left, no match can.
        if (inner_scan && !skip_to_inner_literal(position, inner_window, last, inner))
            return false;
        // Skips to the next position where the literal matches or no longer fits; from there
        // the start map and the literal check decide as without it.
        if (icase_scan)
            position = scan_icase_literal(position, last, icase_literal, literal_chars, fold);
        // The same for a set of literals, one of which every match begins with.
        if (literal_set)
            position = scan_literal_set(position, last, *literal_set);
        if (plain_literal_scan)
            position = scan_leading_chars(position, last, lead_chars, lead_lit->length);
        if (lead_bytes)
            position = scan_lead_bytes(position, last, *lead_bytes);
        position = scan_start_map(position, last, map, bytes, count);
        if (position == last)
            return re.can_be_null() ? match_prefix() : false;
        if (lead_literal && leading_literal_fails()) {
            ++position;
            continue;
        }
        if (lead_set && skip_short_leading_run())
            continue;
        if (word_start_only && !edges().at_text_start(position) && is_word(*std::prev(position))) {
            // Inside a word: the leading word boundary fails up to the word's end.
            while (position != last && is_word(*position))
                ++position;
            continue;
        }
        if (direct) {
            if constexpr (std::is_same<BidiIterator, const char*>::value) {
                // Under POSIX rules the longest, unless match_any takes the first one found,
                // which is the first in order.
                using namespace regex_constants;
                const bool longest = (m_match_flags & (match_posix | match_any)) == match_posix;
                const std::size_t length = direct->match_at(position, last, longest);
                if (length != 0)
                    return report_located_match(position, position + length);
            }
            ++position;
            continue;
        }
        if (anchored ? attempt_with_automaton(anchored->cache(), anchored_mode) : match_prefix())
            return true;
        if (position == last)
            return false;
        ++position;
    }
}

// Attempts only at the first character of each word.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::find_restart_word()
{
    const unsigned char* map = re.get_map();
    if ((m_match_flags & regex_constants::match_prev_avail) || position != base)
        --position;
    else if (match_prefix())
        return true;
    for (;;) {
        while (position != last && is_word(*position))
            ++position;
        while (position != last && !is_word(*position))
            ++position;
        if (position == last)
            return false;
        if (can_start(*position, map, static_cast<unsigned char>(mask_both)) && match_prefix())
            return true;
        if (position == last)
            return false;
    }
}

// Attempts only at the start position and after each line separator.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::find_restart_line()
{
    const unsigned char* map = re.get_map();
    if (match_prefix())
        return true;
    while (position != last) {
        position = scan_separator(position, last);
        if (position == last)
            return false;
        ++position;
        if (position == last)
            return re.can_be_null() ? match_prefix() : false;
        if (can_start(*position, map, static_cast<unsigned char>(mask_both)) && match_prefix())
            return true;
        if (position == last)
            return false;
    }
    return false;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::find_restart_buf()
{
    if (position == base && !(m_match_flags & regex_constants::match_not_bob))
        return match_prefix();
    return false;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::find_restart_lit()
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Single states. Each returns true after moving pstate (and position) on, false to backtrack.

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_literal()
{
    const re_literal* lit = static_cast<const re_literal*>(pstate);
    const char_type* what = reinterpret_cast<const char_type*>(lit + 1);
    for (unsigned i = 0; i < lit->length; ++i, ++position) {
        if (position == last || traits_inst.translate(*position, icase) != what[i]) {
            state_count += i; // the characters compared are work
            return false;
        }
    }
    state_count += lit->length;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_start_line()
{
    if (!at_line_start(edges(), position))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_end_line()
{
    if (!at_line_end(edges(), position))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::wild_matches(const re_dot* dot, char_type c) const
{
    return wild_accepts(dot, c, match_any_mask, m_match_flags);
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_wild()
{
    if (position == last || !wild_matches(static_cast<const re_dot*>(pstate), *position))
        return false;
    ++position;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_match()
{
    using namespace regex_constants;
    if (m_current_call != nullptr && m_current_call->group == 0)
        return return_from_call(); // the end of a (?R), not of the match
    if ((m_match_flags & match_not_null) && position == (*m_presult)[0].first)
        return false;
    if ((m_match_flags & match_all) && position != last)
        return false;
    if ((m_match_flags & match_not_initial_null) && position == search_base)
        return false;
    m_presult->set_second(position);
    pstate = nullptr;
    m_has_found_match = true;
    if (m_match_flags & match_posix) {
        // Offer the candidate, then fail so that every other way from this start is explored.
        m_result.maybe_assign(*m_presult);
        if (!(m_match_flags & match_any))
            return false;
    }
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_word_boundary()
{
    if (!at_word_boundary(edges(), position, word_test()))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_within_word()
{
    if (!within_word(edges(), position, word_test()))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_word_start()
{
    if (!at_word_start(edges(), position, word_test()))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_word_end()
{
    if (!at_word_end(edges(), position, word_test()))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_buffer_start()
{
    if (!at_buffer_start(edges(), position))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_buffer_end()
{
    if (!at_buffer_end(edges(), position))
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_soft_buffer_end()
{
    std::ptrdiff_t scanned = 0;
    const bool fold = icase;
    const bool passed = before_soft_buffer_end(
        edges(), position, [this, fold](char_type c) { return traits_inst.translate(c, fold); }, scanned);
    state_count += scanned;
    if (!passed)
        return false;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_restart_continue()
{
    if (position != search_base)
        return false;
    pstate = pstate->next.p;
    return true;
}

// Both sides come from the text. A group that has not taken part holds an empty range, so a
// reference to it matches the empty string.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_backref()
{
    const int index = static_cast<const re_brace*>(pstate)->index;
    const sub_match<BidiIterator>& sub = (*m_presult)[index];
    std::ptrdiff_t compared = 0; // the comparison is work, added once at the end
    for (BidiIterator i = sub.first; i != sub.second; ++i, ++position, ++compared) {
        if (position == last || traits_inst.translate(*position, icase) != traits_inst.translate(*i, icase)) {
            state_count += compared;
            return false;
        }
    }
    state_count += compared;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_set()
{
    if (position == last)
        return false;
    const re_set* set = static_cast<const re_set*>(pstate);
    if (!set->_map[static_cast<unsigned char>(traits_inst.translate(*position, icase))])
        return false;
    ++position;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_long_set()
{
    if (position == last)
        return false;
    const BidiIterator t = re_is_set_member(position, last, static_cast<const re_set_long<char_class_type>*>(pstate),
                                            re.get_data(), icase);
    if (t == position)
        return false;
    position = t;
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_jump()
{
    pstate = static_cast<const re_jump*>(pstate)->alt.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_combining()
{
    const auto mark = [this](char_type c) {
        if constexpr (has_is_combining<traits>::value)
            return traits_inst.is_combining(c);
        else
            return is_combining(traits_inst.translate(c, icase));
    };
    if (position == last || mark(*position))
        return false;
    ++position;
    std::ptrdiff_t marks = 0;
    for (; position != last && mark(*position); ++position)
        ++marks;
    state_count += marks;
    pstate = pstate->next.p;
    return true;
}

// Look-behind never reaches before search_base, even when match_prev_avail is set.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_backstep()
{
    int n = static_cast<const re_brace*>(pstate)->index;
    if (n < 0)
        return false;
    state_count += n;
    for (; n > 0; --n) {
        if (position == search_base)
            return false;
        --position;
    }
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_assert_recursion()
{
    const int index = static_cast<const re_brace*>(pstate)->index;
    const bool result = m_current_call != nullptr && (index < 0 || m_current_call->group == index);
    pstate = pstate->next.p;
    return result;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_assert_backref()
{
    const int index = static_cast<const re_brace*>(pstate)->index;
    const bool result = (*m_presult)[index].matched;
    pstate = pstate->next.p;
    return result;
}

} // namespace re_detail
} // namespace tavix

#endif
