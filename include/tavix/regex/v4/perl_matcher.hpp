// SPDX-License-Identifier: MIT
// perl_matcher: runs one compiled expression over one text range for a regex_match or
// regex_search call (or a run of find calls for the iteration algorithms). It reads the program
// only; its backtrack stack lives in blocks from the process-wide block cache and every block goes
// back there on every exit, exceptions included. A matcher belongs to one thread and is never
// copied.
#ifndef TAVIX_REGEX_V4_PERL_MATCHER_HPP
#define TAVIX_REGEX_V4_PERL_MATCHER_HPP

#include <cassert>
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <tavix/regex/config.hpp>
#ifdef TAVIX_REGEX_VECTOR_SCANS
#include <emmintrin.h>
#endif
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/lazy_dfa.hpp>
#include <tavix/regex/v4/literal_search.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_limits.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/mem_block_cache.hpp>
#include <tavix/regex/v4/position_tests.hpp>
#include <tavix/regex/v4/regex_traits.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator, narrow_separators
#include <tavix/regex/v4/set_membership.hpp>
#include <tavix/regex/v4/states.hpp>
#include <tavix/regex/v4/u8_iterator.hpp>

namespace tavix {
namespace re_detail {

// Whether a match may begin with c according to a start map: for 8-bit characters the entry of
// the unsigned byte, for wider ones any value outside 0..255 passes.
template <class charT>
inline bool can_start(charT c, const unsigned char* map, unsigned char mask)
{
    typedef typename std::make_unsigned<charT>::type uchar_type;
    const uchar_type u = static_cast<uchar_type>(c);
    if (sizeof(charT) > 1 && u > 0xFF)
        return true;
    return (map[static_cast<unsigned char>(u)] & mask) != 0;
}

// The first position in [first, last) whose character may begin a match by the start map.
template <class BidiIterator>
inline BidiIterator scan_start_map(BidiIterator first, BidiIterator last, const unsigned char* map)
{
    while (first != last && !can_start(*first, map, static_cast<unsigned char>(mask_both)))
        ++first;
    return first;
}

// The first byte in [p, e) equal to one of b[0..n), n in 1..3; e when there is none. Reads
// nothing outside [p, e).
inline const char* scan_bytes(const char* p, const char* e, const unsigned char* b, unsigned n)
{
    if (n == 1) {
        const void* hit = p == e ? nullptr : std::memchr(p, b[0], static_cast<std::size_t>(e - p));
        return hit ? static_cast<const char*>(hit) : e;
    }
    const unsigned char b0 = b[0], b1 = b[1], b2 = b[n - 1];
#ifdef TAVIX_REGEX_VECTOR_SCANS
    const __m128i v0 = _mm_set1_epi8(static_cast<char>(b0));
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(b1));
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(b2));
    while (e - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v1)),
                                         _mm_cmpeq_epi8(x, v2));
        const int bits = _mm_movemask_epi8(hit);
        if (bits)
            return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    for (; p != e; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == b0 || c == b1 || c == b2)
            return p;
    }
    return e;
}

// Narrow contiguous text: the same answer as the map loop, through the admitted-byte list when
// the map admits at most three bytes.
inline const char* scan_start_map(const char* first, const char* last, const unsigned char* map,
                                  const unsigned char* bytes, unsigned count)
{
    if (count == 0)
        return last;
    if (count <= 3)
        return scan_bytes(first, last, bytes, count);
    // Eight bytes a round: their map entries are independent loads, so a round costs one branch
    // instead of eight; the round that holds an admitted byte is read again byte by byte.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(first);
    while (last - first >= 8) {
        if ((map[u[0]] | map[u[1]] | map[u[2]] | map[u[3]] | map[u[4]] | map[u[5]] | map[u[6]] | map[u[7]]) & mask_both)
            break;
        first += 8;
        u += 8;
    }
    while (first != last && !(map[static_cast<unsigned char>(*first)] & mask_both))
        ++first;
    return first;
}

template <class BidiIterator>
inline BidiIterator scan_start_map(BidiIterator first, BidiIterator last, const unsigned char* map,
                                   const unsigned char*, unsigned)
{
    return scan_start_map(first, last, map);
}

// Decoded UTF-8: the same answer as the map loop (which the prefilter switch turns back to),
// reading bytes. ASCII and the two-byte forms of
// U+0080 to U+00FF are looked up in the map without decoding; any other unit (a character past
// the map, or an invalid byte) is admitted by the map, so the scan stops there.
template <class Base>
inline u8_iterator<Base> scan_start_map(u8_iterator<Base> first, u8_iterator<Base> last, const unsigned char* map,
                                        const unsigned char*, unsigned)
{
    if (!prefilters_enabled())
        return scan_start_map(first, last, map);
    Base p = first.base();
    const Base end = last.base();
    while (p != end) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            if (map[b] & mask_both)
                break;
            ++p;
            continue;
        }
        if (b != 0xC2 && b != 0xC3)
            break;
        Base q = p;
        ++q;
        if (q == end || !u8_is_continuation(static_cast<unsigned char>(*q)))
            break;
        if (map[((b & 0x1Fu) << 6) | (static_cast<unsigned char>(*q) & 0x3Fu)] & mask_both)
            break;
        p = ++q;
    }
    return p == first.base() ? first : u8_iterator<Base>(p, first.begin_bound(), first.end_bound());
}

// The first position in [first, last) where the UTF-8 form of the characters chars[0..n) begins,
// or last: a match that begins with them, compared untranslated, can begin nowhere else. A hit is
// a unit start, since no form begins with a continuation byte. Other iterators are left to the
// start map, as is a first character that is no scalar value; the form searched for may be a
// prefix of the characters'.
template <class BidiIterator, class charT>
inline BidiIterator scan_leading_chars(BidiIterator first, BidiIterator, const charT*, std::size_t)
{
    return first;
}

template <class Base, class charT>
inline u8_iterator<Base> scan_leading_chars(u8_iterator<Base> first, u8_iterator<Base> last, const charT* chars,
                                            std::size_t n)
{
    if constexpr (std::is_same<Base, const char*>::value || std::is_same<Base, std::string::const_iterator>::value) {
        char form[16];
        std::size_t length = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = static_cast<std::uint32_t>(chars[i]);
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                break;
            const std::size_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            if (length + need > sizeof form)
                break;
            u8_encode(c, form + length);
            length += need;
        }
        if (length == 0 || first == last)
            return first;
        const char* p = &*first.base();
        const char* e = p + (last.base() - first.base());
#if defined(__GLIBC__)
        const void* found = ::memmem(p, static_cast<std::size_t>(e - p), form, length);
        const char* hit = found ? static_cast<const char*>(found) : e;
#else
        const char* hit = std::search(p, e, form, form + length);
#endif
        if (hit == e)
            return last;
        return u8_iterator<Base>(first.base() + (hit - p), first.begin_bound(), first.end_bound());
    } else {
        (void)last;
        (void)chars;
        (void)n;
        return first;
    }
}

// The scan for the bytes a match can begin with (utf8_lead_bytes), over decoded UTF-8; a byte it
// stops at is not a continuation, so it starts a unit. Other iterators scan nothing.
template <class BidiIterator>
inline BidiIterator scan_lead_bytes(BidiIterator first, BidiIterator, const utf8_lead_bytes&)
{
    return first;
}

template <class Base>
inline u8_iterator<Base> scan_lead_bytes(u8_iterator<Base> first, u8_iterator<Base> last, const utf8_lead_bytes& lead)
{
    Base p = first.base();
    const Base end = last.base();
    if constexpr (std::is_same<Base, const char*>::value) {
        if (lead.count == 0)
            p = end;
        else if (lead.count <= 3)
            p = scan_bytes(p, end, lead.bytes, lead.count);
    }
    while (p != end && !lead.admits[static_cast<unsigned char>(*p)])
        ++p;
    return p == first.base() ? first : u8_iterator<Base>(p, first.begin_bound(), first.end_bound());
}

// The first line separator in [first, last), or last.
template <class BidiIterator>
inline BidiIterator scan_separator(BidiIterator first, BidiIterator last)
{
    while (first != last && !is_separator(*first))
        ++first;
    return first;
}

inline const char* scan_separator(const char* first, const char* last)
{
    static_assert(narrow_separator_count == 3, "scan_bytes compares at most three bytes");
    return scan_bytes(first, last, narrow_separators.bytes, narrow_separator_count);
}

// Iteration counter of one general repeat. Counters form a chain from the matcher's next_count,
// innermost first; each lives inside a saved_repeater record, so unwinding that record restores
// the count that belonged to the iteration being abandoned.
template <class BidiIterator>
class repeater_count {
public:
    // The sentinel at the bottom of the chain.
    explicit repeater_count(repeater_count** s) : stack(s), next(nullptr), state_id(-1), count(0), start_pos() {}

    // Links itself in as the innermost counter. A repeat re-entered while counters of repeats
    // nested in it are innermost takes over its own earlier count.
    repeater_count(int i, repeater_count** s, BidiIterator start)
        : stack(s), next(*s), state_id(i), count(0), start_pos(start)
    {
        *stack = this;
        if (next && state_id <= next->state_id) {
            const repeater_count* p = next;
            while (p && p->state_id != state_id)
                p = p->next;
            if (p) {
                count = p->count;
                start_pos = p->start_pos;
            }
        }
    }
    ~repeater_count() { *stack = next; }
    repeater_count(const repeater_count&) = delete;
    repeater_count& operator=(const repeater_count&) = delete;

    int get_id() const { return state_id; }
    std::size_t get_count() const { return count; }
    std::size_t operator++() { return ++count; }

    // An iteration that consumed nothing ends the looping: the count jumps to max.
    bool check_null_repeat(const BidiIterator& pos, std::size_t max)
    {
        const bool result = count != 0 && pos == start_pos;
        if (result)
            count = max;
        else
            start_pos = pos;
        return result;
    }

private:
    repeater_count** stack;  // the matcher's next_count
    repeater_count* next;    // the counter that was innermost before this one
    int state_id;            // repeat id; -1 for the sentinel
    std::size_t count;       // iterations taken
    BidiIterator start_pos;  // where the latest iteration began
};

// Kinds of backtrack-stack records; they index the unwind table. state_kind_case_change
// restores the case mode on backtracking over a case switch.
enum saved_state_kind {
    state_kind_end = 0,                    // bottom sentinel of the first block
    state_kind_paren = 1,                  // saved_matched_paren
    state_kind_recursion_stopper = 2,      // start of a run of the state loop
    state_kind_assertion = 3,              // saved_assertion
    state_kind_alt = 4,                    // saved_position: the other branch
    state_kind_repeater_counter = 5,       // saved_repeater
    state_kind_extra_block = 6,            // saved_extra_block, top of every further block
    state_kind_greedy_single_repeat = 7,   // saved_single_repeat, all four kinds
    state_kind_slow_dot_repeat = 8,        // saved_single_repeat
    state_kind_fast_dot_repeat = 9,        // saved_single_repeat
    state_kind_char_repeat = 10,           // saved_single_repeat
    state_kind_short_set_repeat = 11,      // saved_single_repeat
    state_kind_long_set_repeat = 12,       // saved_single_repeat
    state_kind_non_greedy_repeat = 13,     // saved_position: the repeat's body
    state_kind_case_change = 14,           // saved_case_change
    state_kind_call = 15,                  // saved_call: a call in progress or returned
    state_kind_call_return = 16,           // saved_call_return
    state_kind_count = 17                  // number of kinds; not a kind
};

struct saved_state {
    explicit saved_state(unsigned i) : id(i) {}
    unsigned int id; // saved_state_kind
};

template <class BidiIterator>
struct saved_matched_paren : public saved_state {
    saved_matched_paren(int i, const sub_match<BidiIterator>& s) : saved_state(state_kind_paren), index(i), sub(s) {}
    int index;                   // capture number; 0 for the match start a \K moved
    sub_match<BidiIterator> sub; // the capture's value before the group was entered
};

template <class BidiIterator>
struct saved_position : public saved_state {
    saved_position(const re_syntax_base* ps, BidiIterator pos, unsigned i) : saved_state(i), pstate(ps), position(pos) {}
    const re_syntax_base* pstate; // where matching resumes
    BidiIterator position;
};

template <class BidiIterator>
struct saved_assertion : public saved_position<BidiIterator> {
    saved_assertion(bool p, const re_syntax_base* ps, BidiIterator pos)
        : saved_position<BidiIterator>(ps, pos, state_kind_assertion), positive(p)
    {
    }
    bool positive;
};

template <class BidiIterator>
struct saved_repeater : public saved_state {
    saved_repeater(int i, repeater_count<BidiIterator>** s, BidiIterator start)
        : saved_state(state_kind_repeater_counter), count(i, s, start)
    {
    }
    repeater_count<BidiIterator> count;
};

struct saved_extra_block : public saved_state {
    saved_extra_block(saved_state* b, saved_state* e) : saved_state(state_kind_extra_block), base(b), end(e) {}
    saved_state* base; // start of the previous block
    saved_state* end;  // top of the stack in the previous block
};

template <class BidiIterator>
struct saved_single_repeat : public saved_state {
    saved_single_repeat(std::size_t c, const re_repeat* r, BidiIterator lp, unsigned i)
        : saved_state(i), count(c), rep(r), last_position(lp)
    {
    }
    std::size_t count;          // repetitions taken
    const re_repeat* rep;
    BidiIterator last_position; // text position after those repetitions
};

struct saved_case_change : public saved_state {
    explicit saved_case_change(bool c) : saved_state(state_kind_case_change), icase(c) {}
    bool icase; // the case mode before the switch
};

// The frame of a call of a group. While the call runs it is the matcher's innermost call, and
// its caller the one before; it stays on the stack after the call has returned, so that
// backtracking can go back into the called group.
template <class BidiIterator>
struct saved_call : public saved_state {
    saved_call(const re_syntax_base* r, int g, saved_call* c, repeater_count<BidiIterator>* n)
        : saved_state(state_kind_call), return_to(r), group(g), caller(c), caller_count(n)
    {
    }
    const re_syntax_base* return_to;            // where matching goes on after the group
    int group;                                  // the group called; 0 for the whole pattern
    saved_call* caller;                         // the innermost call before this one, or null
    repeater_count<BidiIterator>* caller_count; // the caller's innermost repeat counter
};

// A call that returned: backtracking over it goes back into the call.
template <class BidiIterator>
struct saved_call_return : public saved_state {
    saved_call_return(saved_call<BidiIterator>* f, repeater_count<BidiIterator>* n)
        : saved_state(state_kind_call_return), frame(f), inner_count(n)
    {
    }
    saved_call<BidiIterator>* frame;
    repeater_count<BidiIterator>* inner_count; // the called group's innermost counter then
};

constexpr std::size_t cmax(std::size_t a, std::size_t b) { return a > b ? a : b; }

// Record placement in a stack block: every record is rounded up to the strictest alignment among
// the record types, so records laid down one below the other from the aligned top of a block
// are all aligned.
template <class BidiIterator>
struct stack_layout {
    static constexpr std::size_t align
        = cmax(alignof(saved_matched_paren<BidiIterator>),
               cmax(alignof(saved_assertion<BidiIterator>),
                    cmax(alignof(saved_repeater<BidiIterator>),
                         cmax(alignof(saved_single_repeat<BidiIterator>),
                              cmax(alignof(saved_call<BidiIterator>), alignof(saved_extra_block))))));
    template <class T>
    static constexpr std::size_t size_of()
    {
        return (sizeof(T) + align - 1) / align * align;
    }
    static constexpr std::size_t largest = cmax(
        size_of<saved_matched_paren<BidiIterator>>(),
        cmax(size_of<saved_assertion<BidiIterator>>(),
             cmax(size_of<saved_repeater<BidiIterator>>(),
                  cmax(size_of<saved_single_repeat<BidiIterator>>(), size_of<saved_call<BidiIterator>>()))));

    static_assert(align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from operator new");
    static_assert(TAVIX_REGEX_BLOCKSIZE % align == 0, "the top of a block must be aligned");
    static_assert(TAVIX_REGEX_BLOCKSIZE >= size_of<saved_extra_block>() + size_of<saved_state>() + largest,
                  "a block must hold its link record and at least one more record");
};

// Scope of one match or find call's stack: its first block is part of this object, on the
// caller's stack, so that a call whose backtracking fits one block takes nothing from the shared
// block cache (and its lock); only further blocks come from there. Places the bottom sentinel at
// the block's top. The stack must have been unwound down to the sentinel by the end of the
// scope, so that no extra block is still chained.
template <class BidiIterator>
class save_state_init {
public:
    save_state_init(saved_state** base, saved_state** end) : stack(base)
    {
        *base = reinterpret_cast<saved_state*>(first_block);
        void* top = first_block + TAVIX_REGEX_BLOCKSIZE - stack_layout<BidiIterator>::template size_of<saved_state>();
        *end = ::new (top) saved_state(state_kind_end);
    }
    ~save_state_init() { *stack = nullptr; }
    save_state_init(const save_state_init&) = delete;
    save_state_init& operator=(const save_state_init&) = delete;

private:
    saved_state** stack;
    alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) char first_block[TAVIX_REGEX_BLOCKSIZE];
};

template <class BidiIterator, class Allocator, class traits>
class perl_matcher {
public:
    typedef typename traits::char_type char_type;
    typedef perl_matcher<BidiIterator, Allocator, traits> self_type;
    typedef bool (self_type::*matcher_proc_type)();
    typedef bool (self_type::*unwind_proc_type)(bool);
    typedef typename traits::char_class_type char_class_type;
    typedef typename std::iterator_traits<BidiIterator>::difference_type difference_type;
    typedef match_results<BidiIterator, Allocator> results_type;
    typedef basic_regex<char_type, traits> regex_type;
    typedef regex_traits_wrapper<traits> traits_type;
    typedef re_detail::stack_layout<BidiIterator> layout;

    // Throws std::invalid_argument when e has no usable program.
    perl_matcher(BidiIterator first, BidiIterator end, results_type& what, const regex_type& e, match_flag_type f);
    perl_matcher(const perl_matcher&) = delete;
    perl_matcher& operator=(const perl_matcher&) = delete;

    bool match() { return match_imp(); }
    bool find() { return find_imp(); }
    void setf(match_flag_type f) { m_match_flags |= f; }
    void unsetf(match_flag_type f) { m_match_flags &= ~f; }
    // Sets the work budget of every later match or find call (match_limits.hpp).
    void set_limits(const match_limits& limits);

private:
    static const traits_type& checked_traits(const regex_type& e);
    void construct_init(const regex_type& e, match_flag_type f);
    void estimate_max_state_count();

    bool match_imp();
    bool find_imp();
    bool match_prefix();
    bool find_restart_any();
    bool find_restart_word();
    bool find_restart_line();
    bool find_restart_buf();
    bool find_restart_lit();
    int find_lone_repeat();
    bool leading_literal_fails() const;
    bool skip_short_leading_run();
    bool automaton_searches() const;
    bool backtracker_leads() const;
    int find_with_automaton();
    // Whether the candidates of a literal-set scan are tried by the anchored automaton.
    bool automaton_attempts() const;
    // One attempt at position decided by the anchored automaton; as match_prefix otherwise.
    bool attempt_with_automaton(dfa_cache& cache, const dfa_mode& mode);
    // The results of the match the automaton located at [first, end), groups included where
    // the caller wants them; false only where the backtracker finds no match there.
    bool report_located_match(BidiIterator first, BidiIterator end);
    // Fills the groups of the match the automaton located at [first, end) without the
    // backtracker; false where the group finder declines.
    bool fill_groups_of_located_match(BidiIterator first, BidiIterator end);

    // The state loop and its unwinding (perl_matcher_non_recursive.hpp).
    bool match_all_states();
    bool match_state();
    bool unwind(bool have_match);
    void unwind_all();
    void extend_stack();
    template <class T, class... Args>
    T* push_record(Args&&... args);
    template <class T>
    void pop_record(T* p);
    void push_matched_paren(int index, const sub_match<BidiIterator>& sub);
    void push_recursion_stopper();
    void push_assertion(const re_syntax_base* ps, bool positive);
    void push_alt(const re_syntax_base* ps);
    void push_repeater_count(int i, repeater_count<BidiIterator>** s);
    void push_single_repeat(std::size_t c, const re_repeat* r, BidiIterator last_position, unsigned id);
    void push_non_greedy_repeat(const re_syntax_base* ps);
    void push_case_change(bool c);
    void save_captures_inside(const re_syntax_base* body, const re_syntax_base* closing);
    void destroy_single_repeat();

    bool unwind_end(bool);
    bool unwind_paren(bool);
    bool unwind_recursion_stopper(bool);
    bool unwind_assertion(bool);
    bool unwind_alt(bool);
    bool unwind_repeater_counter(bool);
    bool unwind_extra_block(bool);
    bool unwind_greedy_single_repeat(bool);
    bool unwind_slow_dot_repeat(bool);
    bool unwind_fast_dot_repeat(bool);
    bool unwind_char_repeat(bool);
    bool unwind_short_set_repeat(bool);
    bool unwind_long_set_repeat(bool);
    bool unwind_non_greedy_repeat(bool);
    bool unwind_case_change(bool);
    bool unwind_call(bool);
    bool unwind_call_return(bool);
    template <class one_rep>
    bool unwind_take_more(bool have_match, one_rep matches);

    // Single-state matchers (perl_matcher_common.hpp) and repeats (perl_matcher_non_recursive.hpp).
    bool match_startmark();
    bool match_endmark();
    bool match_literal();
    bool match_start_line();
    bool match_end_line();
    bool match_wild();
    bool match_match();
    bool match_word_boundary();
    bool match_within_word();
    bool match_word_start();
    bool match_word_end();
    bool match_buffer_start();
    bool match_buffer_end();
    bool match_backref();
    bool match_long_set();
    bool match_set();
    bool match_jump();
    bool match_alt();
    bool match_rep();
    bool match_combining();
    bool match_soft_buffer_end();
    bool match_restart_continue();
    bool match_dot_repeat_fast();
    bool match_dot_repeat_slow();
    bool match_char_repeat();
    bool match_set_repeat();
    bool match_long_set_repeat();
    bool match_backstep();
    bool match_assert_backref();
    bool match_toggle_case();
    bool match_keep();
    bool match_recurse();
    bool match_assert_recursion();
    bool return_from_call();
    void restore_captures_of_caller(const saved_call<BidiIterator>* frame);
    template <class one_rep>
    bool match_single_repeat(one_rep matches, unsigned non_greedy_id);
    bool finish_single_repeat(std::size_t count, const re_repeat* rep, unsigned non_greedy_id);

    // Character tests shared by single states and repeats.
    bool wild_matches(const re_dot* dot, char_type c) const;
    bool is_word(char_type c) const { return traits_inst.isctype(c, m_word_mask); }
    text_edges<BidiIterator> edges() const { return text_edges<BidiIterator>{base, last, m_match_flags}; }
    auto word_test() const
    {
        return [this](char_type c) { return is_word(c); };
    }
    bool effective_greedy(const re_repeat* rep) const
    {
        return rep->greedy && (!(m_match_flags & regex_constants::match_any) || m_independent);
    }
    bool continuation_possible(const re_repeat* rep) const
    {
        return position == last ? (rep->can_be_null & mask_alt) != 0 : can_start(*position, rep->_map, mask_alt);
    }

    results_type& m_result;                       // receives the final result
    std::unique_ptr<results_type> m_temp_match;   // POSIX only: where candidates are built
    results_type* m_presult;                      // where captures are written while matching
    BidiIterator base;                            // start of the text
    BidiIterator last;                            // end of the text
    BidiIterator position;                        // current position
    BidiIterator restart;                         // where scanning resumes after a failed attempt
    BidiIterator search_base;                     // where the current search began
    BidiIterator m_match_origin;                  // where the attempt that matched last began,
                                                  // before any \K moved the reported start
    const regex_type& re;
    const traits_type& traits_inst;
    const re_syntax_base* pstate;                 // next state; null when this run is done
    match_flag_type m_match_flags;
    std::ptrdiff_t state_count;                   // work done in this call: states, characters scanned
    std::ptrdiff_t max_state_count;               // the work budget, the bound on state_count
    std::ptrdiff_t max_attempt_count;             // the work budget of one attempt
    std::ptrdiff_t attempt_state_limit;           // the bound on state_count in this attempt
    bool icase;                                   // current case mode, for every translate call
    bool m_has_partial_match;                     // the text ran out during this attempt
    bool m_has_found_match;                       // this attempt found a full match
    bool m_independent;                           // inside an independent sub-expression
    repeater_count<BidiIterator>* next_count;     // innermost general-repeat counter
    repeater_count<BidiIterator> rep_obj;         // sentinel at the bottom of the counter chain
    char_class_type m_word_mask;                  // class mask of "w"
    unsigned char match_any_mask;                 // 3, or 2 under match_not_dot_newline
    saved_state* m_stack_base;                    // start of the current stack block
    saved_state* m_backup_state;                  // top record of the backtrack stack
    bool m_recursive_result;                      // outcome carried through unwinding
    unsigned used_block_count;                    // extra blocks this call may still hold
    saved_call<BidiIterator>* m_current_call;     // the innermost call running, null for none
};

// The group finder of span_groups.hpp, which itself builds on this header.
template <class BidiIterator, class Allocator, class charT, class traits>
bool find_groups_in_span(BidiIterator text_first, BidiIterator text_last, BidiIterator start, BidiIterator end,
                         match_results<BidiIterator, Allocator>& m, const basic_regex<charT, traits>& e,
                         match_flag_type flags, BidiIterator search_base);

} // namespace re_detail
} // namespace tavix

#include <tavix/regex/v4/perl_matcher_common.hpp>
#include <tavix/regex/v4/perl_matcher_non_recursive.hpp>
#include <tavix/regex/v4/span_groups.hpp>

#include <string> // std::string and std::wstring iterators of the ready-built matchers

namespace tavix {
namespace re_detail {

// The ready-built matchers, compiled into the library.
extern template class TAVIX_REGEX_DECL perl_matcher<const char*, std::allocator<sub_match<const char*>>, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL
    perl_matcher<std::string::const_iterator, std::allocator<sub_match<std::string::const_iterator>>, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL
    perl_matcher<const wchar_t*, std::allocator<sub_match<const wchar_t*>>, regex_traits<wchar_t>>;
extern template class TAVIX_REGEX_DECL perl_matcher<std::wstring::const_iterator,
                                                    std::allocator<sub_match<std::wstring::const_iterator>>,
                                                    regex_traits<wchar_t>>;
// The matcher over paged file text is declared with the file layer, in mapfile_matcher.hpp.

} // namespace re_detail
} // namespace tavix

#endif
