// SPDX-License-Identifier: MIT
// The backtracking engine: the state loop with its explicit backtrack stack, the record pushes
// and their unwinders, stack growth by whole blocks up to the per-call allowance, group and
// assertion openings, and every repeat. Included by perl_matcher.hpp. The loop recurses only
// for independent sub-expressions and conditional assertions, each fenced by a recursion stopper.
// Included first, it takes the whole matcher instead, which includes it back at its end.
#include <tavix/regex/v4/perl_matcher.hpp>

#ifndef TAVIX_REGEX_V4_PERL_MATCHER_NON_RECURSIVE_HPP
#define TAVIX_REGEX_V4_PERL_MATCHER_NON_RECURSIVE_HPP

namespace tavix {
namespace re_detail {

// Characters in [first, last), at most limit: measured for random-access text, counted otherwise.
template <class BidiIterator>
std::size_t chars_left(BidiIterator first, BidiIterator last, std::size_t limit, std::random_access_iterator_tag*)
{
    const std::size_t left = static_cast<std::size_t>(last - first);
    return left < limit ? left : limit;
}

template <class BidiIterator>
std::size_t chars_left(BidiIterator first, BidiIterator last, std::size_t limit, void*)
{
    std::size_t n = 0;
    for (; n < limit && first != last; ++first)
        ++n;
    return n;
}

// One state. A switch rather than a table of member pointers: the compiler sees every matcher
// at the one place it is called from, and may inline the small ones into the loop.
template <class BidiIterator, class Allocator, class traits>
inline bool perl_matcher<BidiIterator, Allocator, traits>::match_state()
{
    static_assert(syntax_element_count == 32, "one case per state kind");
    switch (pstate->type) {
    case syntax_element_startmark: return match_startmark();
    case syntax_element_endmark: return match_endmark();
    case syntax_element_literal: return match_literal();
    case syntax_element_start_line: return match_start_line();
    case syntax_element_end_line: return match_end_line();
    case syntax_element_wild: return match_wild();
    case syntax_element_match: return match_match();
    case syntax_element_word_boundary: return match_word_boundary();
    case syntax_element_within_word: return match_within_word();
    case syntax_element_word_start: return match_word_start();
    case syntax_element_word_end: return match_word_end();
    case syntax_element_buffer_start: return match_buffer_start();
    case syntax_element_buffer_end: return match_buffer_end();
    case syntax_element_backref: return match_backref();
    case syntax_element_long_set: return match_long_set();
    case syntax_element_set: return match_set();
    case syntax_element_jump: return match_jump();
    case syntax_element_alt: return match_alt();
    case syntax_element_rep: return match_rep();
    case syntax_element_combining: return match_combining();
    case syntax_element_soft_buffer_end: return match_soft_buffer_end();
    case syntax_element_restart_continue: return match_restart_continue();
    case syntax_element_dot_rep: return match_dot_repeat_fast();
    case syntax_element_char_rep: return match_char_repeat();
    case syntax_element_short_set_rep: return match_set_repeat();
    case syntax_element_long_set_rep: return match_long_set_repeat();
    case syntax_element_backstep: return match_backstep();
    case syntax_element_assert_backref: return match_assert_backref();
    case syntax_element_toggle_case: return match_toggle_case();
    case syntax_element_keep: return match_keep();
    case syntax_element_recurse: return match_recurse();
    case syntax_element_assert_recursion: return match_assert_recursion();
    case syntax_element_count: break;
    }
    assert(!"a state of no kind");
    return false;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_all_states()
{
    push_recursion_stopper();
    do {
        while (pstate) {
            ++state_count;
            if (!match_state()) {
                if (state_count > attempt_state_limit)
                    raise_error(traits_inst, regex_constants::error_space);
                if ((m_match_flags & regex_constants::match_partial) && position == last && position != search_base)
                    m_has_partial_match = true;
                if (!unwind(false))
                    return m_recursive_result;
            }
        }
    } while (unwind(true));
    return m_recursive_result;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind(bool have_match)
{
    static const unwind_proc_type s_unwind_table[] = {
        &self_type::unwind_end,                    // 0
        &self_type::unwind_paren,                  // 1
        &self_type::unwind_recursion_stopper,      // 2
        &self_type::unwind_assertion,              // 3
        &self_type::unwind_alt,                    // 4
        &self_type::unwind_repeater_counter,       // 5
        &self_type::unwind_extra_block,            // 6
        &self_type::unwind_greedy_single_repeat,   // 7
        &self_type::unwind_slow_dot_repeat,        // 8
        &self_type::unwind_fast_dot_repeat,        // 9
        &self_type::unwind_char_repeat,            // 10
        &self_type::unwind_short_set_repeat,       // 11
        &self_type::unwind_long_set_repeat,        // 12
        &self_type::unwind_non_greedy_repeat,      // 13
        &self_type::unwind_case_change,            // 14
        &self_type::unwind_call,                   // 15
        &self_type::unwind_call_return,            // 16
    };
    static_assert(sizeof(s_unwind_table) / sizeof(s_unwind_table[0]) == state_kind_count,
                  "one unwinder per record kind");

    m_recursive_result = have_match;
    bool cont;
    do {
        // Through a local: g++ 12's bounds instrumentation miscomputes the index of a
        // pointer-to-member table called in place and reports a false out-of-bounds access.
        const unsigned kind = m_backup_state->id;
        assert(kind < state_kind_count);
        const unwind_proc_type proc = s_unwind_table[kind];
        cont = (this->*proc)(m_recursive_result);
    } while (cont);
    return pstate != nullptr;
}

// After an exception: discards every record down to the bottom sentinel, through the stoppers of
// nested runs too, without restoring captures; extra blocks go back to the cache and every
// record is destroyed. Each call of unwind(true) pops at least one record.
template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::unwind_all()
{
    while (m_backup_state && m_backup_state->id != state_kind_end)
        unwind(true);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::extend_stack()
{
    if (used_block_count == 0)
        raise_error(traits_inst, regex_constants::error_size);
    --used_block_count;
    void* block = get_mem_block();
    void* top = static_cast<char*>(block) + TAVIX_REGEX_BLOCKSIZE - layout::template size_of<saved_extra_block>();
    saved_extra_block* link = ::new (top) saved_extra_block(m_stack_base, m_backup_state);
    m_stack_base = static_cast<saved_state*>(block);
    m_backup_state = link;
}

template <class BidiIterator, class Allocator, class traits>
template <class T, class... Args>
T* perl_matcher<BidiIterator, Allocator, traits>::push_record(Args&&... args)
{
    const std::size_t size = layout::template size_of<T>();
    if (static_cast<std::size_t>(reinterpret_cast<char*>(m_backup_state) - reinterpret_cast<char*>(m_stack_base)) < size)
        extend_stack();
    void* where = reinterpret_cast<char*>(m_backup_state) - size;
    T* record = ::new (where) T(std::forward<Args>(args)...);
    m_backup_state = record;
    return record;
}

template <class BidiIterator, class Allocator, class traits>
template <class T>
void perl_matcher<BidiIterator, Allocator, traits>::pop_record(T* p)
{
    assert(static_cast<saved_state*>(p) == m_backup_state);
    p->~T();
    m_backup_state = reinterpret_cast<saved_state*>(reinterpret_cast<char*>(p) + layout::template size_of<T>());
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_matched_paren(int index, const sub_match<BidiIterator>& sub)
{
    push_record<saved_matched_paren<BidiIterator>>(index, sub);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_recursion_stopper()
{
    push_record<saved_state>(static_cast<unsigned>(state_kind_recursion_stopper));
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_assertion(const re_syntax_base* ps, bool positive)
{
    push_record<saved_assertion<BidiIterator>>(positive, ps, position);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_alt(const re_syntax_base* ps)
{
    push_record<saved_position<BidiIterator>>(ps, position, static_cast<unsigned>(state_kind_alt));
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_repeater_count(int i, repeater_count<BidiIterator>** s)
{
    push_record<saved_repeater<BidiIterator>>(i, s, position);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_single_repeat(std::size_t c, const re_repeat* r,
                                                                       BidiIterator last_position, unsigned id)
{
    push_record<saved_single_repeat<BidiIterator>>(c, r, last_position, id);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_non_greedy_repeat(const re_syntax_base* ps)
{
    push_record<saved_position<BidiIterator>>(ps, position, static_cast<unsigned>(state_kind_non_greedy_repeat));
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::push_case_change(bool c)
{
    push_record<saved_case_change>(c);
}

template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::destroy_single_repeat()
{
    pop_record(static_cast<saved_single_repeat<BidiIterator>*>(m_backup_state));
}

// ---------------------------------------------------------------------------------------------
// Unwinders. Each gets the outcome being carried (true: a match is being unwound) and returns
// whether unwinding goes on.

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_end(bool)
{
    pstate = nullptr; // the sentinel stays in place
    return false;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_paren(bool have_match)
{
    saved_matched_paren<BidiIterator>* pmp = static_cast<saved_matched_paren<BidiIterator>*>(m_backup_state);
    if (!have_match && pmp->index == 0) {
        m_presult->set_match_start(pmp->sub.first); // a \K backtracked over
    } else if (!have_match) {
        m_presult->set_first(pmp->sub.first, static_cast<std::size_t>(pmp->index));
        m_presult->set_second(pmp->sub.second, static_cast<std::size_t>(pmp->index), pmp->sub.matched);
    }
    pop_record(pmp);
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_recursion_stopper(bool)
{
    pop_record(m_backup_state);
    pstate = nullptr;
    return false;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_assertion(bool have_match)
{
    saved_assertion<BidiIterator>* pmp = static_cast<saved_assertion<BidiIterator>*>(m_backup_state);
    pstate = pmp->pstate;
    position = pmp->position;
    const bool positive = pmp->positive;
    m_recursive_result = positive ? have_match : !have_match;
    pop_record(pmp);
    return have_match != positive;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_alt(bool have_match)
{
    saved_position<BidiIterator>* pmp = static_cast<saved_position<BidiIterator>*>(m_backup_state);
    if (!have_match) {
        pstate = pmp->pstate;
        position = pmp->position;
    }
    pop_record(pmp);
    return have_match;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_repeater_counter(bool)
{
    pop_record(static_cast<saved_repeater<BidiIterator>*>(m_backup_state));
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_extra_block(bool)
{
    saved_extra_block* pmp = static_cast<saved_extra_block*>(m_backup_state);
    void* condemned = m_stack_base;
    m_stack_base = pmp->base;
    m_backup_state = pmp->end;
    pmp->~saved_extra_block();
    put_mem_block(condemned);
    // The allowance bounds the blocks held at once: a block given back may be taken again, so
    // that many shallow attempts over a long text never add up to "Regular expression too big".
    ++used_block_count;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_non_greedy_repeat(bool have_match)
{
    saved_position<BidiIterator>* pmp = static_cast<saved_position<BidiIterator>*>(m_backup_state);
    if (!have_match) {
        position = pmp->position;
        pstate = pmp->pstate;
        ++(*next_count);
    }
    pop_record(pmp);
    return have_match;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_case_change(bool have_match)
{
    saved_case_change* pmp = static_cast<saved_case_change*>(m_backup_state);
    if (!have_match)
        icase = pmp->icase;
    pop_record(pmp);
    return true;
}

// Gives back one character per step of a greedy specialised repeat until the continuation can
// begin; every repetition consumed exactly one character, so stepping back one is exact.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_greedy_single_repeat(bool have_match)
{
    saved_single_repeat<BidiIterator>* pmp = static_cast<saved_single_repeat<BidiIterator>*>(m_backup_state);
    if (have_match) {
        destroy_single_repeat();
        return true;
    }
    const re_repeat* rep = pmp->rep;
    if ((m_match_flags & regex_constants::match_partial) && position == last)
        m_has_partial_match = true;
    assert(pmp->count > rep->min);
    std::size_t k = pmp->count - rep->min;
    const std::size_t given = k;
    const unsigned char* map = rep->_map;
    BidiIterator p(pmp->last_position);
    do {
        --p;
        --k;
    } while (k && !can_start(*p, map, mask_alt));
    position = p;
    state_count += static_cast<std::ptrdiff_t>(given - k);
    if (k == 0) {
        destroy_single_repeat();
        if (!can_start(*position, rep->_map, mask_alt))
            return true;
    } else {
        pmp->count = k + rep->min;
        pmp->last_position = position;
    }
    pstate = rep->alt.p;
    return false;
}

// Takes one more character per step of a non-greedy specialised repeat until the continuation
// can begin. Every stored position has already had the continuation tried at it, so a record
// that reached the end of the text has nothing left to offer.
template <class BidiIterator, class Allocator, class traits>
template <class one_rep>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_take_more(bool have_match, one_rep matches)
{
    saved_single_repeat<BidiIterator>* pmp = static_cast<saved_single_repeat<BidiIterator>*>(m_backup_state);
    if (have_match) {
        destroy_single_repeat();
        return true;
    }
    const re_repeat* rep = pmp->rep;
    std::size_t count = pmp->count;
    position = pmp->last_position;
    assert(count < rep->max);
    if (position == last) {
        destroy_single_repeat();
        return true;
    }
    do {
        if (!matches(rep, *position)) {
            destroy_single_repeat();
            return true;
        }
        ++position;
        ++count;
        ++state_count;
    } while (count < rep->max && position != last && !can_start(*position, rep->_map, mask_alt));

    if (position == last) {
        destroy_single_repeat();
        if (!(rep->can_be_null & mask_alt))
            return true;
    } else if (count == rep->max) {
        destroy_single_repeat();
        if (!can_start(*position, rep->_map, mask_alt))
            return true;
    } else {
        pmp->count = count;
        pmp->last_position = position;
    }
    pstate = rep->alt.p;
    return false;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_slow_dot_repeat(bool have_match)
{
    return unwind_take_more(have_match, [this](const re_repeat* rep, char_type c) {
        return wild_matches(single_repeat_body<re_dot>(rep), c);
    });
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_fast_dot_repeat(bool have_match)
{
    return unwind_take_more(have_match, [](const re_repeat*, char_type) { return true; });
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_char_repeat(bool have_match)
{
    return unwind_take_more(have_match, [this](const re_repeat* rep, char_type c) {
        const char_type what = *reinterpret_cast<const char_type*>(single_repeat_body<re_literal>(rep) + 1);
        return traits_inst.translate(c, icase) == what;
    });
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_short_set_repeat(bool have_match)
{
    return unwind_take_more(have_match, [this](const re_repeat* rep, char_type c) {
        const re_set* set = single_repeat_body<re_set>(rep);
        return set->_map[static_cast<unsigned char>(traits_inst.translate(c, icase))] != 0;
    });
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_long_set_repeat(bool have_match)
{
    // The member test needs the text position (it may look ahead), which the caller keeps in
    // position while it steps.
    return unwind_take_more(have_match, [this](const re_repeat* rep, char_type) {
        const re_set_long<char_class_type>* set = single_repeat_body<re_set_long<char_class_type>>(rep);
        return long_set_takes(position, last, set, re.get_data(), icase);
    });
}

// ---------------------------------------------------------------------------------------------
// Group openings and closings, alternation and case switches.

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_startmark()
{
    const int index = static_cast<const re_brace*>(pstate)->index;
    switch (index) {
    case brace_noncapturing:
        pstate = pstate->next.p;
        break;
    case brace_positive_assert:
    case brace_negative_assert: {
        // startmark, jump to the closing endmark, body: continue with the body and decide when
        // unwinding reaches the saved assertion.
        const re_syntax_base* closing = guarded_closing(pstate);
        pstate = guarded_body(pstate);
        save_captures_inside(pstate, closing);
        push_assertion(closing->next.p, index == brace_positive_assert);
        break;
    }
    case brace_independent: {
        // A nested run that pops all its records on success, so the body is never re-entered.
        const re_syntax_base* after = after_guarded(pstate);
        const bool old_independent = m_independent;
        m_independent = true;
        pstate = guarded_body(pstate);
        const bool r = match_all_states();
        pstate = after;
        m_independent = old_independent;
        return r;
    }
    case brace_conditional: {
        const re_syntax_base* no = conditional_no_branch(pstate);
        pstate = conditional_condition(pstate);
        if (pstate->type == syntax_element_assert_backref) {
            if (!match_assert_backref())
                pstate = no;
            break;
        }
        if (pstate->type == syntax_element_assert_recursion) {
            if (!match_assert_recursion())
                pstate = no;
            break;
        }
        const bool negated = static_cast<const re_brace*>(pstate)->index == brace_negative_assert;
        const re_syntax_base* closing = guarded_closing(pstate);
        const re_syntax_base* yes = closing->next.p;
        const BidiIterator saved_position = position;
        pstate = guarded_body(pstate);
        save_captures_inside(pstate, closing);
        bool r = match_all_states();
        position = saved_position;
        if (negated)
            r = !r;
        pstate = r ? yes : no;
        break;
    }
    default:
        assert(index > 0);
        if (!(m_match_flags & regex_constants::match_nosubs)) {
            push_matched_paren(index, (*m_presult)[index]);
            m_presult->set_first(position, static_cast<std::size_t>(index));
        }
        pstate = pstate->next.p;
        break;
    }
    return true;
}

// An assertion's body pops its records when it has been decided, so the groups it set could no
// longer be restored when matching later backtracks past the assertion (or when a negative one
// fails because its body matched). Saving those groups first, below the assertion, keeps them
// restorable. The body's states run in storage order from body to its closing endmark.
template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::save_captures_inside(const re_syntax_base* body,
                                                                         const re_syntax_base* closing)
{
    if (m_match_flags & regex_constants::match_nosubs)
        return;
    std::ptrdiff_t walked = 0; // the walk is work, whether or not the body then gets far
    for (const re_syntax_base* s = body; s && s != closing; s = s->next.p, ++walked) {
        if (s->type == syntax_element_startmark) {
            const int index = static_cast<const re_brace*>(s)->index;
            if (index > 0)
                push_matched_paren(index, (*m_presult)[index]);
        }
    }
    state_count += walked;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_endmark()
{
    const int index = static_cast<const re_brace*>(pstate)->index;
    if (index > 0) {
        // Inside a call of this group its closing is the return (calls nest as groups do, so
        // a closing of the group met in the innermost call is that call's own).
        if (m_current_call != nullptr && m_current_call->group == index)
            return return_from_call();
        if (!(m_match_flags & regex_constants::match_nosubs))
            m_presult->set_second(position, static_cast<std::size_t>(index));
    } else if (index == brace_positive_assert || index == brace_negative_assert || index == brace_independent) {
        pstate = nullptr; // ends the run that evaluates the body
        return true;
    }
    pstate = pstate->next.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_alt()
{
    const re_alt* jmp = static_cast<const re_alt*>(pstate);
    bool take_first, take_second;
    if (position == last) {
        take_first = (jmp->can_be_null & mask_next) != 0;
        take_second = (jmp->can_be_null & mask_alt) != 0;
    } else {
        take_first = can_start(*position, jmp->_map, mask_next);
        take_second = can_start(*position, jmp->_map, mask_alt);
    }
    if (take_first) {
        if (take_second)
            push_alt(jmp->alt.p);
        pstate = pstate->next.p;
        return true;
    }
    if (take_second) {
        pstate = jmp->alt.p;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Calls of groups. The frame is a record on the backtrack stack, so calls that never return
// (recursion that consumes nothing) use up the stack blocks like any other backtracking and end
// in error_size. A called group counts its repeats afresh, and what it captures is undone when
// it returns: the caller sees its groups as they were before the call, whatever the call set,
// even inside independent sub-expressions whose records are gone.

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_recurse()
{
    const re_recurse* call = static_cast<const re_recurse*>(pstate);
    // Every group as the caller has it, right below the frame, for the return.
    const std::size_t groups = m_presult->size();
    for (std::size_t i = 1; i < groups; ++i)
        push_matched_paren(static_cast<int>(i), (*m_presult)[static_cast<int>(i)]);
    state_count += static_cast<std::ptrdiff_t>(groups); // the copies are work, even if the call fails
    m_current_call = push_record<saved_call<BidiIterator>>(pstate->next.p, call->index, m_current_call, next_count);
    next_count = &rep_obj;
    pstate = call->alt.p;
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::return_from_call()
{
    saved_call<BidiIterator>* frame = m_current_call;
    restore_captures_of_caller(frame);
    push_record<saved_call_return<BidiIterator>>(frame, next_count);
    m_current_call = frame->caller;
    next_count = frame->caller_count;
    pstate = frame->return_to;
    return true;
}

// Every group is saved as it is now, so that backtracking into the call finds it again; then
// each gets the value the call saved for it below its frame (the records a call pushes stay on
// the stack until the call is backtracked over, so these are there). A record kept for the
// return is an ordinary group record: unwound with the abandoned call, it restores the same.
template <class BidiIterator, class Allocator, class traits>
void perl_matcher<BidiIterator, Allocator, traits>::restore_captures_of_caller(const saved_call<BidiIterator>* frame)
{
    const std::size_t groups = m_presult->size();
    for (std::size_t i = 1; i < groups; ++i)
        push_matched_paren(static_cast<int>(i), (*m_presult)[static_cast<int>(i)]);
    const saved_state* r = frame;
    std::size_t size = layout::template size_of<saved_call<BidiIterator>>();
    for (std::size_t restored = 1; restored < groups;) {
        r = reinterpret_cast<const saved_state*>(reinterpret_cast<const char*>(r) + size);
        if (r->id == state_kind_extra_block) {
            // The top of a block: the records before it are in the previous block.
            r = static_cast<const saved_extra_block*>(r)->end;
            size = 0;
            continue;
        }
        assert(r->id == state_kind_paren);
        const saved_matched_paren<BidiIterator>* p = static_cast<const saved_matched_paren<BidiIterator>*>(r);
        m_presult->set_first(p->sub.first, static_cast<std::size_t>(p->index));
        m_presult->set_second(p->sub.second, static_cast<std::size_t>(p->index), p->sub.matched);
        size = layout::template size_of<saved_matched_paren<BidiIterator>>();
        ++restored;
    }
    state_count += static_cast<std::ptrdiff_t>(groups); // the copies are work
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_call(bool have_match)
{
    saved_call<BidiIterator>* pmp = static_cast<saved_call<BidiIterator>*>(m_backup_state);
    // Unwound after a failure, the call is abandoned; unwound after a nested run matched, it
    // returned long ago. Either way the caller's counters are the innermost again.
    if (!have_match)
        m_current_call = pmp->caller;
    next_count = pmp->caller_count;
    pop_record(pmp);
    return true;
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::unwind_call_return(bool have_match)
{
    saved_call_return<BidiIterator>* pmp = static_cast<saved_call_return<BidiIterator>*>(m_backup_state);
    if (!have_match) {
        m_current_call = pmp->frame;
        next_count = pmp->inner_count;
    }
    pop_record(pmp);
    return true;
}

// \K: the reported match starts here; backtracking over it puts the earlier start back.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_keep()
{
    push_matched_paren(0, (*m_presult)[0]);
    m_presult->set_match_start(position);
    pstate = pstate->next.p;
    return true;
}

// A switch pushes the mode it replaces, so backtracking over it (into an abandoned alternative
// or optional group) restores the mode that held before.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_toggle_case()
{
    const bool new_icase = static_cast<const re_case*>(pstate)->icase;
    if (new_icase != icase) {
        push_case_change(icase);
        icase = new_icase;
    }
    pstate = pstate->next.p;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Repeats.

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_rep()
{
    const re_repeat* rep = static_cast<const re_repeat*>(pstate);
    // No counter: every iteration is allowed and none can be empty, so the repeat chooses between
    // its body and what follows as an alternation does.
    if (rep->uncounted && effective_greedy(rep) && repeat_fast_paths_enabled())
        return match_alt();
    bool take_first, take_second;
    if (position == last) {
        take_first = (rep->can_be_null & mask_next) != 0;
        take_second = (rep->can_be_null & mask_alt) != 0;
    } else {
        take_first = can_start(*position, rep->_map, mask_next);
        take_second = can_start(*position, rep->_map, mask_alt);
    }
    // Only a counter pushed here may be tested for an empty iteration: testing the one already
    // innermost would move its start position, which later iterations copy, and backtracking into
    // the body of that iteration would then no longer see an empty pass as empty. When no counter
    // is pushed the body cannot start, so the count decides nothing.
    if (take_first || next_count->get_id() != rep->id) {
        push_repeater_count(rep->id, &next_count);
        next_count->check_null_repeat(position, rep->max);
    }

    if (next_count->get_count() < rep->min) {
        if (!take_first)
            return false;
        ++(*next_count);
        pstate = rep->next.p;
        return true;
    }
    const bool more = next_count->get_count() < rep->max && take_first;
    if (effective_greedy(rep)) {
        if (more) {
            if (take_second)
                push_alt(rep->alt.p);
            ++(*next_count);
            pstate = rep->next.p;
            return true;
        }
        if (take_second) {
            pstate = rep->alt.p;
            return true;
        }
        return false;
    }
    if (take_second) {
        if (more)
            push_non_greedy_repeat(rep->next.p);
        pstate = rep->alt.p;
        return true;
    }
    if (more) {
        ++(*next_count);
        pstate = rep->next.p;
        return true;
    }
    return false;
}

// The end of the first pass of every specialised repeat, once count repetitions have been taken
// and position is after them.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::finish_single_repeat(std::size_t count, const re_repeat* rep,
                                                                         unsigned non_greedy_id)
{
    if (effective_greedy(rep)) {
        if (rep->leading && count < rep->max)
            restart = position;
        pstate = rep->alt.p;
        // Under match_partial every record stays: its unwinder notes a partial match at the end
        // of the text.
        if (repeat_fast_paths_enabled() && !(m_match_flags & regex_constants::match_partial)) {
            // A possessive repeat keeps no record, and its continuation need not start where
            // it cannot begin.
            if (rep->possessive)
                return continuation_possible(rep);
            // Nor does one that ends the match under Perl rules outside a call: the match
            // holds here, or (under match_all, short of the end) at no position it could give
            // back either.
            if (pstate->type == syntax_element_match && m_current_call == nullptr
                && !(m_match_flags & regex_constants::match_posix))
                return true;
        }
        if (count > rep->min)
            push_single_repeat(count, rep, position, state_kind_greedy_single_repeat);
        return true;
    }
    if (count < rep->max)
        push_single_repeat(count, rep, position, non_greedy_id);
    pstate = rep->alt.p;
    return continuation_possible(rep);
}

template <class BidiIterator, class Allocator, class traits>
template <class one_rep>
bool perl_matcher<BidiIterator, Allocator, traits>::match_single_repeat(one_rep matches, unsigned non_greedy_id)
{
    typedef typename std::iterator_traits<BidiIterator>::iterator_category category;
    const re_repeat* rep = static_cast<const re_repeat*>(pstate);
    const std::size_t desired = effective_greedy(rep) ? rep->max : rep->min;
    // The scan runs on a local iterator up to a bound fixed in advance, so that contiguous text
    // is tested in a tight loop; position is written back once.
    BidiIterator p(position);
    std::size_t count = 0;
    if constexpr (std::is_base_of<std::random_access_iterator_tag, category>::value) {
        const std::size_t left = static_cast<std::size_t>(last - p);
        const BidiIterator end = left < desired ? last : p + static_cast<difference_type>(desired);
        while (p != end && matches(p))
            ++p;
        count = static_cast<std::size_t>(p - position);
    } else {
        while (count < desired && p != last && matches(p)) {
            ++p;
            ++count;
        }
    }
    position = p;
    state_count += static_cast<std::ptrdiff_t>(count); // the scan is work, counted once per run
    if (count < rep->min)
        return false;
    return finish_single_repeat(count, rep, non_greedy_id);
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_char_repeat()
{
    const re_literal* lit = single_repeat_body<re_literal>(static_cast<const re_repeat*>(pstate));
    assert(lit->length == 1);
    const char_type what = *reinterpret_cast<const char_type*>(lit + 1);
    const bool fold = icase;
    return match_single_repeat(
        [this, what, fold](BidiIterator i) { return traits_inst.translate(*i, fold) == what; }, state_kind_char_repeat);
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_set_repeat()
{
    const re_repeat* rep = static_cast<const re_repeat*>(pstate);
    const re_set* set = single_repeat_body<re_set>(rep);
    const unsigned char* map = set->_map;
    if constexpr (std::is_same<BidiIterator, const char*>::value) {
        // A set that refuses at most three bytes, whatever the case setting: its run ends at
        // the first of them, found by a vector scan; the rest is match_single_repeat's.
        if (rep->stop_count != 0 && repeat_fast_paths_enabled()) {
            const std::size_t desired = effective_greedy(rep) ? rep->max : rep->min;
            const std::size_t left = static_cast<std::size_t>(last - position);
            const char* const end = left < desired ? last : position + desired;
            const char* const p = scan_bytes(position, end, rep->stop_bytes, rep->stop_count);
            const std::size_t count = static_cast<std::size_t>(p - position);
            position = p;
            state_count += static_cast<std::ptrdiff_t>(count);
            if (count < rep->min)
                return false;
            return finish_single_repeat(count, rep, state_kind_short_set_repeat);
        }
    }
    if (!icase)
        return match_single_repeat([map](BidiIterator i) { return map[static_cast<unsigned char>(*i)] != 0; },
                                   state_kind_short_set_repeat);
    return match_single_repeat(
        [this, map](BidiIterator i) { return map[static_cast<unsigned char>(traits_inst.translate(*i, true))] != 0; },
        state_kind_short_set_repeat);
}

// Each repetition advances exactly one character, whatever length the member test matched.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_long_set_repeat()
{
    const re_set_long<char_class_type>* set
        = single_repeat_body<re_set_long<char_class_type>>(static_cast<const re_repeat*>(pstate));
    return match_single_repeat(
        [this, set](BidiIterator i) { return long_set_takes(i, last, set, re.get_data(), icase); },
        state_kind_long_set_repeat);
}

template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_dot_repeat_slow()
{
    const re_repeat* rep = static_cast<const re_repeat*>(pstate);
    const re_dot* dot = single_repeat_body<re_dot>(rep);
    std::size_t count = 0;
    while (count < rep->min) {
        if (position == last || !wild_matches(dot, *position)) {
            state_count += static_cast<std::ptrdiff_t>(count);
            return false;
        }
        ++position;
        ++count;
    }
    if (effective_greedy(rep)) {
        while (count < rep->max && position != last && wild_matches(dot, *position)) {
            ++position;
            ++count;
        }
    }
    state_count += static_cast<std::ptrdiff_t>(count);
    return finish_single_repeat(count, rep, state_kind_slow_dot_repeat);
}

// Used when the dot takes every character: the run is measured, not scanned.
template <class BidiIterator, class Allocator, class traits>
bool perl_matcher<BidiIterator, Allocator, traits>::match_dot_repeat_fast()
{
    typedef typename std::iterator_traits<BidiIterator>::iterator_category category;
    const re_repeat* rep = static_cast<const re_repeat*>(pstate);
    const re_dot* dot = single_repeat_body<re_dot>(rep);
    if ((m_match_flags & regex_constants::match_not_dot_null) || (dot->mask & match_any_mask) == 0)
        return match_dot_repeat_slow();
    const std::size_t desired = effective_greedy(rep) ? rep->max : rep->min;
    const std::size_t count = chars_left(position, last, desired, static_cast<category*>(nullptr));
    if (count < rep->min) {
        position = last; // the text ran out: lets a partial match be noticed
        return false;
    }
    std::advance(position, static_cast<difference_type>(count));
    // Random-access text is measured, not scanned: only a walk over other text is work.
    if constexpr (!std::is_base_of<std::random_access_iterator_tag, category>::value)
        state_count += static_cast<std::ptrdiff_t>(count);
    return finish_single_repeat(count, rep, state_kind_fast_dot_repeat);
}

// A search whose program is one greedy repeat of a character or a narrow set that ends the
// match (`\w+`, `[^,]*`, `x{2,}`), under Perl rules: the attempt at a position takes the run of
// members there, up to the maximum, and matches exactly when the run reaches the minimum; an
// attempt inside a run that fell short sees a shorter run and fails too. So the first match is
// the first run of at least the minimum, whole, and this finds it with one scan per run instead
// of an attempt per position through the state loop. 1 or 0 for found or not; -1 where the
// search is not of this kind (flags that reject some matches, partial matches, match_any's
// first-found rule, the test switches off) and the caller searches as usual.
template <class BidiIterator, class Allocator, class traits>
int perl_matcher<BidiIterator, Allocator, traits>::find_lone_repeat()
{
    using namespace regex_constants;
    typedef typename std::iterator_traits<BidiIterator>::iterator_category category;
    if constexpr (std::is_same<char_type, char>::value
                  && std::is_base_of<std::random_access_iterator_tag, category>::value) {
        const re_syntax_base* first = re.get_first_state();
        if (first->type != syntax_element_short_set_rep && first->type != syntax_element_char_rep)
            return -1;
        const re_repeat* rep = static_cast<const re_repeat*>(first);
        if (rep->alt.p->type != syntax_element_match || !effective_greedy(rep)
            || (m_match_flags & (match_partial | match_not_null | match_not_initial_null | match_all | match_posix))
            || !repeat_fast_paths_enabled() || !prefilters_enabled())
            return -1;
        const bool fold = (re.flags() & regex_constants::icase) != 0;
        const std::size_t min = rep->min;
        const std::size_t max = rep->max;
        const unsigned char* map = re.get_data().m_scan_map;
        const unsigned char* bytes = re.get_data().m_scan_bytes;
        const unsigned count = re.get_data().m_scan_byte_count;
        const re_set* set = first->type == syntax_element_short_set_rep ? single_repeat_body<re_set>(rep) : nullptr;
        const char_type what
            = set ? char_type() : *reinterpret_cast<const char_type*>(single_repeat_body<re_literal>(rep) + 1);
        // The end of the run of members from p, at most max of them.
        const auto run_end = [&](BidiIterator p) {
            const std::size_t left = static_cast<std::size_t>(last - p);
            const BidiIterator end = left < max ? last : p + static_cast<difference_type>(max);
            if constexpr (std::is_same<BidiIterator, const char*>::value) {
                if (set && rep->stop_count != 0)
                    return scan_bytes(p, end, rep->stop_bytes, rep->stop_count);
            }
            if (set && !fold) {
                const unsigned char* members = set->_map;
                while (p != end && members[static_cast<unsigned char>(*p)])
                    ++p;
            } else if (set) {
                const unsigned char* members = set->_map;
                while (p != end && members[static_cast<unsigned char>(traits_inst.translate(*p, true))])
                    ++p;
            } else {
                while (p != end && traits_inst.translate(*p, fold) == what)
                    ++p;
            }
            return p;
        };
        for (;;) {
            // A run of at least one member begins where the scan map admits.
            if (min > 0) {
                position = scan_start_map(position, last, map, bytes, count);
                if (position == last)
                    return 0;
            }
            const BidiIterator end = run_end(position);
            if (static_cast<std::size_t>(end - position) >= min) {
                m_presult->set_first(position);
                m_presult->set_second(end);
                m_match_origin = position;
                m_has_found_match = true;
                position = end;
                return 1;
            }
            if (end == last)
                return 0;
            position = end + 1;
        }
    } else {
        return -1;
    }
}

} // namespace re_detail
} // namespace tavix

#endif
