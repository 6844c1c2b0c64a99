// SPDX-License-Identifier: MIT
// The compiled program: state records laid out one after another in a raw_storage, followed by a
// zero-terminated copy of the pattern, plus the summary fields of regex_data. This is the one
// interface between the compiler (sole writer) and the matcher (reader only), and it owns what
// the records mean: what each kind is, the walkers over construct shapes and the reader of
// long-set data, which compiler, matcher, dump and tools use instead of following links by hand.
// Once finished, a program is linked by pointers, never moves and is read concurrently.
#ifndef TAVIX_REGEX_V4_STATES_HPP
#define TAVIX_REGEX_V4_STATES_HPP

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/group_names.hpp>
#include <tavix/regex/v4/inner_literal.hpp>
#include <tavix/regex/v4/literal_search.hpp>
#include <tavix/regex/v4/literal_alternatives.hpp>
#include <tavix/regex/v4/literal_set.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_raw_buffer.hpp>

namespace tavix {

template <class traits>
class regex_traits_wrapper;

namespace re_detail {

// Kind of a state record. The matcher dispatches on these values (a switch) and the
// final analysis rewrites rep into the specialised kinds 22-25, so the numbering is fixed.
enum syntax_element_type {
    syntax_element_startmark = 0,        // re_brace: opening of a group, index says which kind
    syntax_element_endmark = 1,          // re_brace: closing of a group, same index
    syntax_element_literal = 2,          // re_literal: length characters follow the record
    syntax_element_start_line = 3,       // re_syntax_base
    syntax_element_end_line = 4,         // re_syntax_base
    syntax_element_wild = 5,             // re_dot: any character, newline policy in mask
    syntax_element_match = 6,            // re_syntax_base: success; last state of every program
    syntax_element_word_boundary = 7,    // re_syntax_base
    syntax_element_within_word = 8,      // re_syntax_base
    syntax_element_word_start = 9,       // re_syntax_base
    syntax_element_word_end = 10,        // re_syntax_base
    syntax_element_buffer_start = 11,    // re_syntax_base
    syntax_element_buffer_end = 12,      // re_syntax_base
    syntax_element_backref = 13,         // re_brace: group index
    syntax_element_long_set = 14,        // re_set_long: set data follows the record
    syntax_element_set = 15,             // re_set: 256-entry table, narrow programs only
    syntax_element_jump = 16,            // re_jump: transfer to alt
    syntax_element_alt = 17,             // re_alt: try next, else alt
    syntax_element_rep = 18,             // re_repeat: body from next up to its closing jump
    syntax_element_combining = 19,       // re_syntax_base: a character and its combining marks
    syntax_element_soft_buffer_end = 20, // re_syntax_base: end of text, trailing separators allowed
    syntax_element_restart_continue = 21, // re_syntax_base: where the previous match ended
    syntax_element_dot_rep = 22,         // re_repeat whose body is one wild
    syntax_element_char_rep = 23,        // re_repeat whose body is one one-character literal
    syntax_element_short_set_rep = 24,   // re_repeat whose body is one set
    syntax_element_long_set_rep = 25,    // re_repeat whose body is one singleton long_set
    syntax_element_backstep = 26,        // re_brace: step back index characters (look-behind)
    syntax_element_assert_backref = 27,  // re_brace: condition "group index has matched"
    syntax_element_toggle_case = 28,     // re_case: case-insensitivity from here on
    syntax_element_keep = 29,            // re_syntax_base: the reported match starts here (\K)
    syntax_element_recurse = 30,         // re_recurse: run group index (0: the whole pattern), return
    syntax_element_assert_recursion = 31, // re_brace: condition "in a call of group index" (-1: any)
    syntax_element_count = 32            // number of kinds; not a kind
};

// Group kinds carried in re_brace::index of startmark and endmark (above 0: capture number).
constexpr int brace_noncapturing = 0;
constexpr int brace_positive_assert = -1; // look-ahead or look-behind
constexpr int brace_negative_assert = -2;
constexpr int brace_independent = -3;
constexpr int brace_conditional = -4;

struct re_syntax_base;
struct automaton; // automaton.hpp

// A link: a byte offset relative to the record while building, an address once finished.
union offset_type {
    re_syntax_base* p;
    std::ptrdiff_t i;
};

struct re_syntax_base {
    syntax_element_type type;
    offset_type next; // state that follows; null (offset 0) only in the final match state
};

struct re_brace : public re_syntax_base {
    int index;
};

// Newline policy of a wild state. The matcher ANDs mask with 3, or with 2 under
// match_not_dot_newline, and refuses a line separator when the result is 0.
enum re_dot_mask {
    dot_newline_never = 0,
    dot_newline_per_flags = 1,
    dot_newline_always = 2
};

struct re_dot : public re_syntax_base {
    unsigned char mask;
};

// length characters follow, each already translated with the case setting of its position.
struct re_literal : public re_syntax_base {
    unsigned int length;
};

struct re_case : public re_syntax_base {
    bool icase;
};

struct re_jump : public re_syntax_base {
    offset_type alt;
};

// A call of a group: alt is the group's first startmark (the first state for group 0), linked
// at finalisation; matching goes on at next once the group has matched.
struct re_recurse : public re_jump {
    int index;
};

struct re_alt : public re_jump {
    unsigned char _map[256];  // start map of both branches; filled at finalisation
    unsigned int can_be_null; // mask_next / mask_alt: branch can succeed at the end of the text
};

struct re_repeat : public re_alt {
    std::size_t min;
    std::size_t max; // largest value means unbounded
    int id;          // repeat number in program order, assigned at finalisation
    bool leading;
    bool greedy;
    // A greedy specialised repeat that never gives back: every character it could give back
    // would leave its continuation to begin where the continuation cannot, so the matcher
    // keeps no backtracking record of it. Written by finalisation.
    bool possessive;
    // A general repeat (rep) of at least zero and at most unbounded iterations whose body takes
    // a character before anything else and holds no other general repeat or call: its count
    // can never decide anything (no minimum, no maximum, no empty iteration), so the matcher
    // keeps no counter for it. Written by finalisation.
    bool uncounted;
    // A repeat of a narrow set that takes every byte but at most three, under either case
    // setting: those bytes, in ascending order, end its run, and a scan for them measures the
    // run. stop_count is their number, 0 when the run is tested byte by byte.
    unsigned char stop_bytes[3];
    unsigned char stop_count;
};

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Whether the matcher takes the single-repeat fast paths (re_repeat::possessive, the run scan
// of stop_bytes); process-wide, read once per repeat run (inline: a call per run would be a
// cost the benchmark build, which has the hooks, measures). Tests turn them off to check that
// the plain path gives the same answers.
TAVIX_REGEX_DECL extern std::atomic<bool> repeat_fast_paths_on;
inline bool repeat_fast_paths_enabled() noexcept { return repeat_fast_paths_on.load(std::memory_order_relaxed); }
// Returns the previous setting.
TAVIX_REGEX_DECL bool testing_only_set_repeat_fast_paths(bool enabled) noexcept;
#else
constexpr bool repeat_fast_paths_enabled() noexcept { return true; }
#endif

// 1 for a member, indexed by the unsigned byte of the translated character; negation folded in.
struct re_set : public re_syntax_base {
    unsigned char _map[256];
};

// Trailing data, all of charT: csingles zero-terminated singles (a zero single is two zeros),
// cranges pairs of zero-terminated end points, cequivalents zero-terminated primary keys.
template <class mask_type>
struct re_set_long : public re_syntax_base {
    unsigned int csingles;
    unsigned int cranges;
    unsigned int cequivalents;
    mask_type cclasses;
    bool isnot;
    bool singleton; // every element is one character, so a match consumes exactly one
};

static_assert(std::is_trivially_copyable<re_repeat>::value && std::is_trivially_copyable<re_set_long<std::uint32_t>>::value,
              "state records live in raw bytes and are never constructed");

// Start-map bits, also used by the can-be-null fields.
enum {
    mask_next = 1,
    mask_alt = 2,
    mask_both = 3,
    mask_filled = 4 // element 0 only: the map has been computed
};

const std::size_t unbounded_repeat = static_cast<std::size_t>(-1);

// Search strategy of a program, chosen from its first state that is not a group boundary.
enum restart_type {
    restart_any = 0,
    restart_word = 1,
    restart_line = 2,
    restart_buf = 3,
    restart_continue = 4,
    restart_lit = 5,       // never produced by the compiler
    restart_fixed_lit = 6, // never produced by the compiler
    restart_count = 7      // number of strategies; not a strategy
};

// ---------------------------------------------------------------------------------------------
// What the kinds mean. Every question a reader of the program asks about a kind is answered by
// meaning_of, one switch over every kind without default, so that -Wswitch names the row a new
// kind has to add; the predicates below only read its answer.

// The record type a state of a kind is stored as: a reader casts a state only to this.
enum class record_layout {
    base,     // re_syntax_base: nothing beyond type and next
    brace,    // re_brace
    literal,  // re_literal, then its characters
    dot,      // re_dot
    case_set, // re_case
    jump,     // re_jump
    recurse,  // re_recurse
    alt,      // re_alt
    repeat,   // re_repeat
    set,      // re_set
    long_set  // re_set_long, then its strings
};

// How many characters one state consumes by itself. Group marks, jumps and alternations consume
// nothing themselves; what follows them is measured state by state.
enum class state_width {
    none,           // zero width
    one,            // exactly one character
    literal_length, // the literal's length
    set_elements,   // one for a long set whose every element is one character, else unknown
    unknown         // fixed only when matching
};

// What a state may see of the text beyond the line it matches in.
enum class line_reach {
    none,      // nothing: structure, and tests that see a separator at a line's edge the way
               // they see the missing character at the ends of a text
    character, // the character it consumes, which its record says may or may not be a separator
    beyond     // the ends of the whole text, the previous match, captured text, combining runs
};

// Whether a state of a kind can belong to a regular program, one the automaton and the group
// finder model, and if not, why. A state is regular when what it does at a position depends only
// on the characters beside that position and the ends of the text: never on captured text, on
// text behind a look-behind's start or on how far a run of characters reaches.
enum class kind_regularity {
    regular,
    by_group_kind,   // a group mark: regular for captures and plain groups, else by the group's kind
    by_set_elements, // a long set: regular when every element is one character (singleton)
    back_reference,  // reads captured text
    conditional,     // tests whether a group has matched
    look_around,     // steps back for a look-behind
    multi_character, // a combining run: one state takes a character and any marks after it
    end_of_text_run, // \Z: reads the run of separators up to the end of the text
    undecided        // not modelled yet: \K, calls and recursion conditions, any kind added later
};

struct kind_meaning {
    record_layout layout;
    state_width width;
    bool position_test;           // zero-width test of the position against the characters beside
                                  // it or the ends of the text (not soft_buffer_end, which reads
                                  // up to the end; not assert_backref, which tests a capture)
    bool repeatable;              // a repeat operator may follow a state of this kind
    line_reach line;
    restart_type restart;         // strategy of a program whose first state past group marks it is
    syntax_element_type repeated; // a specialised repeat's body kind; syntax_element_count if none
    kind_regularity regular;
};

constexpr kind_meaning meaning_of(syntax_element_type t)
{
    typedef record_layout r;
    typedef state_width w;
    typedef line_reach l;
    typedef kind_regularity g;
    constexpr syntax_element_type no_body = syntax_element_count;
    constexpr bool test = true, repeatable = true;
    switch (t) {
    // Each row: layout, width, test, repeatable, line, restart, repeated body, regularity.
    case syntax_element_startmark:
        return {r::brace,    w::none,           !test, repeatable,  l::none,      restart_any,      no_body,                 g::by_group_kind};
    case syntax_element_endmark:
        return {r::brace,    w::none,           !test, repeatable,  l::none,      restart_any,      no_body,                 g::by_group_kind};
    case syntax_element_literal:
        return {r::literal,  w::literal_length, !test, repeatable,  l::character, restart_any,      no_body,                 g::regular};
    case syntax_element_start_line:
        return {r::base,     w::none,           test,  !repeatable, l::none,      restart_line,     no_body,                 g::regular};
    case syntax_element_end_line:
        return {r::base,     w::none,           test,  !repeatable, l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_wild:
        return {r::dot,      w::one,            !test, repeatable,  l::character, restart_any,      no_body,                 g::regular};
    case syntax_element_match:
        return {r::base,     w::none,           !test, repeatable,  l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_word_boundary:
        return {r::base,     w::none,           test,  !repeatable, l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_within_word:
        return {r::base,     w::none,           test,  !repeatable, l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_word_start:
        return {r::base,     w::none,           test,  !repeatable, l::none,      restart_word,     no_body,                 g::regular};
    case syntax_element_word_end:
        return {r::base,     w::none,           test,  !repeatable, l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_buffer_start:
        return {r::base,     w::none,           test,  !repeatable, l::beyond,    restart_buf,      no_body,                 g::regular};
    case syntax_element_buffer_end:
        return {r::base,     w::none,           test,  !repeatable, l::beyond,    restart_any,      no_body,                 g::regular};
    case syntax_element_backref:
        return {r::brace,    w::unknown,        !test, repeatable,  l::beyond,    restart_any,      no_body,                 g::back_reference};
    case syntax_element_long_set:
        return {r::long_set, w::set_elements,   !test, repeatable,  l::character, restart_any,      no_body,                 g::by_set_elements};
    case syntax_element_set:
        return {r::set,      w::one,            !test, repeatable,  l::character, restart_any,      no_body,                 g::regular};
    case syntax_element_jump:
        return {r::jump,     w::none,           !test, !repeatable, l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_alt:
        return {r::alt,      w::none,           !test, !repeatable, l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_rep:
        return {r::repeat,   w::unknown,        !test, repeatable,  l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_combining:
        return {r::base,     w::unknown,        !test, repeatable,  l::beyond,    restart_any,      no_body,                 g::multi_character};
    case syntax_element_soft_buffer_end:
        return {r::base,     w::none,           !test, !repeatable, l::beyond,    restart_any,      no_body,                 g::end_of_text_run};
    case syntax_element_restart_continue:
        return {r::base,     w::none,           test,  !repeatable, l::beyond,    restart_continue, no_body,                 g::regular};
    case syntax_element_dot_rep:
        return {r::repeat,   w::unknown,        !test, repeatable,  l::none,      restart_any,      syntax_element_wild,     g::regular};
    case syntax_element_char_rep:
        return {r::repeat,   w::unknown,        !test, repeatable,  l::none,      restart_any,      syntax_element_literal,  g::regular};
    case syntax_element_short_set_rep:
        return {r::repeat,   w::unknown,        !test, repeatable,  l::none,      restart_any,      syntax_element_set,      g::regular};
    case syntax_element_long_set_rep:
        return {r::repeat,   w::unknown,        !test, repeatable,  l::none,      restart_any,      syntax_element_long_set, g::regular};
    case syntax_element_backstep:
        return {r::brace,    w::unknown,        !test, repeatable,  l::none,      restart_any,      no_body,                 g::look_around};
    case syntax_element_assert_backref:
        return {r::brace,    w::none,           !test, !repeatable, l::none,      restart_any,      no_body,                 g::conditional};
    case syntax_element_toggle_case:
        return {r::case_set, w::none,           !test, repeatable,  l::none,      restart_any,      no_body,                 g::regular};
    case syntax_element_keep:
        return {r::base,     w::none,           !test, !repeatable, l::none,      restart_any,      no_body,                 g::undecided};
    case syntax_element_recurse:
        return {r::recurse,  w::unknown,        !test, repeatable,  l::beyond,    restart_any,      no_body,                 g::undecided};
    case syntax_element_assert_recursion:
        return {r::brace,    w::none,           !test, !repeatable, l::none,      restart_any,      no_body,                 g::undecided};
    case syntax_element_count:
        break;
    }
    // Not a kind: the answers that claim the least.
    return {r::base, w::unknown, !test, !repeatable, l::beyond, restart_any, no_body, g::undecided};
}

// meaning_of for every kind, computed at compile time, so that the predicates cost one load;
// the last row answers for any value that is not a kind.
struct kind_meaning_table {
    kind_meaning rows[syntax_element_count + 1];
};

constexpr kind_meaning_table make_kind_meaning_table()
{
    kind_meaning_table table{};
    for (int k = 0; k <= syntax_element_count; ++k)
        table.rows[k] = meaning_of(static_cast<syntax_element_type>(k));
    return table;
}

inline constexpr kind_meaning_table kind_meanings = make_kind_meaning_table();

constexpr const kind_meaning& meaning(syntax_element_type t)
{
    const unsigned k = static_cast<unsigned>(t);
    const unsigned not_a_kind = syntax_element_count;
    return kind_meanings.rows[k < not_a_kind ? k : not_a_kind];
}

constexpr record_layout layout_of(syntax_element_type t) { return meaning(t).layout; }

// rep and the four kinds the final analysis specialises it into.
constexpr bool is_repeat(syntax_element_type t) { return layout_of(t) == record_layout::repeat; }

// Alternations and repeats: their alt link is a second way on, and they carry a start map of
// both ways and can-be-null bits.
constexpr bool has_start_map(syntax_element_type t)
{
    return layout_of(t) == record_layout::alt || layout_of(t) == record_layout::repeat;
}

// The states with an alt link to fix up: jumps, calls, alternations and repeats.
constexpr bool has_alt_link(syntax_element_type t)
{
    return layout_of(t) == record_layout::jump || layout_of(t) == record_layout::recurse || has_start_map(t);
}

// The kind of the one body state of a specialised repeat; syntax_element_count for every other
// kind. A long_set body is one whose every element is one character (singleton).
constexpr syntax_element_type repeated_kind(syntax_element_type t) { return meaning(t).repeated; }

constexpr bool is_specialised_repeat(syntax_element_type t) { return repeated_kind(t) != syntax_element_count; }

// The specialised repeat kind for a one-state body of kind body, or rep when there is none.
constexpr syntax_element_type specialised_repeat_for(syntax_element_type body)
{
    for (int k = 0; k < syntax_element_count; ++k) {
        const syntax_element_type kind = static_cast<syntax_element_type>(k);
        if (is_specialised_repeat(kind) && repeated_kind(kind) == body)
            return kind;
    }
    return syntax_element_rep;
}

constexpr bool is_position_assertion(syntax_element_type t) { return meaning(t).position_test; }

// Whether a repeat operator may follow the state appended last: not a zero-width test, and not
// a jump or alternation, which end no repeatable item.
constexpr bool can_be_repeated(syntax_element_type t) { return meaning(t).repeatable; }

constexpr state_width width_of(syntax_element_type t) { return meaning(t).width; }

constexpr line_reach line_reach_of(syntax_element_type t) { return meaning(t).line; }

// The search strategy of a program whose first state that is not a group mark has kind t.
constexpr restart_type restart_type_for(syntax_element_type t) { return meaning(t).restart; }

constexpr kind_regularity regularity_of_kind(syntax_element_type t) { return meaning(t).regular; }

// ---------------------------------------------------------------------------------------------
// Walkers over the construct shapes of a finished program (linked by pointers). Each asserts the
// shape it expects before it follows a link.

inline bool is_brace_kind(const re_syntax_base* s, syntax_element_type t, int index)
{
    return s != nullptr && s->type == t && static_cast<const re_brace*>(s)->index == index;
}

// A group opening followed by a jump to its closing: look-ahead, look-behind and independent
// sub-expression. startmark(index), jump(-> closing), body, endmark(index).
inline bool opens_guarded_construct(const re_syntax_base* open)
{
    if (open == nullptr || open->type != syntax_element_startmark)
        return false;
    const int index = static_cast<const re_brace*>(open)->index;
    return index == brace_positive_assert || index == brace_negative_assert || index == brace_independent;
}

inline re_syntax_base* guarded_closing(const re_syntax_base* open)
{
    assert(opens_guarded_construct(open));
    assert(open->next.p != nullptr && open->next.p->type == syntax_element_jump);
    re_syntax_base* closing = static_cast<const re_jump*>(open->next.p)->alt.p;
    assert(is_brace_kind(closing, syntax_element_endmark, static_cast<const re_brace*>(open)->index));
    return closing;
}

// The first state of the body; for a look-behind, its backstep.
inline re_syntax_base* guarded_body(const re_syntax_base* open)
{
    assert(opens_guarded_construct(open));
    assert(open->next.p != nullptr && open->next.p->type == syntax_element_jump);
    return open->next.p->next.p;
}

// The state after the whole construct.
inline re_syntax_base* after_guarded(const re_syntax_base* open) { return guarded_closing(open)->next.p; }

// The backstep of a look-behind; null for a look-ahead or an independent sub-expression.
inline re_brace* lookbehind_backstep(const re_syntax_base* open)
{
    re_syntax_base* body = guarded_body(open);
    if (body == nullptr || body->type != syntax_element_backstep)
        return nullptr;
    return static_cast<re_brace*>(body);
}

// A conditional: startmark(-4), alt(-> no-branch), condition, yes-branch, [jump, no-branch],
// endmark(-4). Its alternation: next is the condition, alt the no-branch (or the closing endmark
// when the pattern gives none).
inline re_alt* conditional_branches(const re_syntax_base* open)
{
    assert(is_brace_kind(open, syntax_element_startmark, brace_conditional));
    assert(open->next.p != nullptr && open->next.p->type == syntax_element_alt);
    return static_cast<re_alt*>(open->next.p);
}

// The condition: an assert_backref or assert_recursion, or the opening of a look-ahead or
// look-behind.
inline re_syntax_base* conditional_condition(const re_syntax_base* open)
{
    re_syntax_base* condition = conditional_branches(open)->next.p;
    assert(condition != nullptr
           && (condition->type == syntax_element_assert_backref || condition->type == syntax_element_assert_recursion
               || (opens_guarded_construct(condition)
                   && static_cast<const re_brace*>(condition)->index != brace_independent)));
    return condition;
}

inline re_syntax_base* conditional_no_branch(const re_syntax_base* open) { return conditional_branches(open)->alt.p; }

// The two ways on from an alternation: next first, then alt.
inline re_syntax_base* first_branch(const re_alt* alt)
{
    assert(alt->type == syntax_element_alt);
    return alt->next.p;
}
inline re_syntax_base* second_branch(const re_alt* alt)
{
    assert(alt->type == syntax_element_alt);
    return alt->alt.p;
}

// The first state of a repeat's body, and the state after the whole repeat.
inline re_syntax_base* repeat_body(const re_repeat* rep)
{
    assert(is_repeat(rep->type));
    return rep->next.p;
}
inline re_syntax_base* after_repeat(const re_repeat* rep)
{
    assert(is_repeat(rep->type));
    return rep->alt.p;
}

// Whether a repeat's body is exactly one state: rep, X, jump(-> rep), after.
inline bool has_one_state_body(const re_repeat* rep)
{
    const re_syntax_base* body = repeat_body(rep);
    if (body == nullptr || body->next.p == nullptr || body->next.p->type != syntax_element_jump)
        return false;
    return body->next.p->next.p == after_repeat(rep);
}

// The one body state of a specialised repeat, as the record of its kind.
template <class record>
const record* single_repeat_body(const re_repeat* rep)
{
    assert(is_specialised_repeat(rep->type));
    assert(rep->next.p != nullptr && rep->next.p->type == repeated_kind(rep->type));
    return static_cast<const record*>(rep->next.p);
}

// The bytes a match can begin with in decoded UTF-8 text: ASCII characters and lead bytes. Any
// other byte starts a unit no match begins with, or continues one.
struct utf8_lead_bytes {
    unsigned char admits[256];
    unsigned char bytes[3]; // the admitted bytes, when there are at most three
    unsigned count;         // how many bytes are admitted
};

// ---------------------------------------------------------------------------------------------
// The trailing data of a long set. Strings follow the record, all of charT: csingles singles,
// cranges (lower, upper) pairs, then cequivalents primary keys, each terminated by a zero. An
// entry that begins with a zero is two zeros long and stands for the NUL character (a single)
// or an empty collation key (a range end or an equivalence key). The one reader of that data.
template <class charT>
struct set_string {
    const charT* first; // the characters, not zero-terminated for the empty entry
    std::size_t length; // 0 for the entry that begins with a zero

    bool empty() const { return length == 0; }
};

template <class charT>
class long_set_reader {
public:
    template <class mask_type>
    explicit long_set_reader(const re_set_long<mask_type>* set)
        : m_next(reinterpret_cast<const charT*>(set + 1)), m_singles(set->csingles), m_ranges(set->cranges),
          m_equivalents(set->cequivalents)
    {
    }

    // Each call takes the next string; the counts say how many of each kind there are, and they
    // must be read in order: singles, then both ends of each range, then equivalence keys.
    set_string<charT> next_string()
    {
        const charT* p = m_next;
        if (*p == 0) {
            m_next = p + 2;
            return set_string<charT>{p, 0};
        }
        std::size_t n = 0;
        while (p[n])
            ++n;
        m_next = p + n + 1;
        return set_string<charT>{p, n};
    }
    // The next entry of a set whose every entry is one character (singleton) as a value: the
    // character, or 0 for the empty entry; either takes two slots.
    charT next_value()
    {
        const charT v = *m_next;
        m_next += 2;
        return v;
    }
    unsigned singles() const { return m_singles; }
    unsigned ranges() const { return m_ranges; }
    unsigned equivalents() const { return m_equivalents; }

private:
    const charT* m_next;
    unsigned m_singles;
    unsigned m_ranges;
    unsigned m_equivalents;
};

// The compiled-program holder. A compile overwrites every field; once it has finished the
// object is immutable. A fresh one reports error_empty: nothing has been compiled into it.
template <class charT, class traits>
struct regex_data {
    typedef regex_constants::syntax_option_type flag_type;
    typedef std::size_t size_type;

    explicit regex_data(const std::shared_ptr<regex_traits_wrapper<traits>>& t)
        : m_ptraits(t)
    {
    }
    regex_data() : m_ptraits(new regex_traits_wrapper<traits>()) {}
    regex_data(const regex_data&) = delete;
    regex_data& operator=(const regex_data&) = delete;

    std::shared_ptr<regex_traits_wrapper<traits>> m_ptraits; // compiles and matches
    flag_type m_flags = 0;
    int m_status = regex_constants::error_empty; // 0, or the first compile error
    const charT* m_expression = nullptr;         // zero-terminated pattern copy inside m_data
    std::ptrdiff_t m_expression_len = 0;         // in characters
    size_type m_mark_count = 0;                  // capturing groups plus one
    // The names of named groups; null when the pattern names none. Shared with match results.
    std::shared_ptr<const group_name_table<charT>> m_group_names;
    re_syntax_base* m_first_state = nullptr;     // start of m_data
    unsigned int m_restart_type = 0;
    unsigned char m_startmap[256] = {};
    unsigned int m_can_be_null = 0; // mask_both bits: the program can match empty at the end
    // The bytes m_startmap admits (mask_both) in ascending order when there are at most three;
    // m_start_byte_count is their number, or 4 when more bytes are admitted. Lets the matcher
    // scan narrow text for start positions with memchr or a small vector compare.
    unsigned char m_start_bytes[3] = {};
    unsigned int m_start_byte_count = 4;
    // The start map of a search that reports no partial match, and its admitted bytes as above.
    // It is m_startmap, except for a program that begins with a repeat that must run its body
    // at least once: m_startmap also admits what may follow that repeat, which only a match at
    // the very end or a partial match can begin with; this map admits what the body (or, when
    // the body can match nothing, what follows it) begins with.
    unsigned char m_scan_map[256] = {};
    unsigned char m_scan_bytes[3] = {};
    unsigned int m_scan_byte_count = 4;
    // Narrow programs that begin with a case-insensitive literal: the pair scan for it.
    icase_literal_prefilter m_icase_literal;
    // Narrow programs whose every match begins with one of a few literal strings, when the
    // first state is not itself a literal: the set search for them. Null when there is none.
    std::unique_ptr<const literal_set_searcher> m_literal_set;
    // Where the program is nothing but an alternation of literals and has that set: the
    // alternatives, for the match at a place the set search finds. Null otherwise.
    std::unique_ptr<const literal_alternatives> m_literal_alternatives;
    // Narrow programs that begin with a word boundary and whose scan map admits only word
    // characters: a match can only begin where a word does.
    bool m_word_start_only = false;
    // Narrow programs that begin with single-character items and then a literal: the scan for
    // that literal (when neither of the prefilters above applies).
    inner_literal_prefilter m_inner_literal;
    // Programs over code points that begin with a set of code points: the UTF-8 bytes a match
    // can begin with (make_utf8_lead_bytes). Null when there are none to tell.
    std::unique_ptr<const utf8_lead_bytes> m_utf8_lead_bytes;
    // The class mask of "w", looked up once per compile instead of once per search.
    typename traits::char_class_type m_word_mask = typename traits::char_class_type();
    // Whether a match may depend on more than the line it lies in. False only when no state can
    // consume a line separator (is_separator) and none looks beyond the line: no buffer anchor,
    // continuation point, back-reference, combining run or look-behind with alternatives (whose
    // shorter ones may match before the line). Searching a text of many lines then finds exactly
    // the matches of each line alone, line anchors and word tests seeing a separator where a
    // line alone has its end; this holds for match flags that treat the ends of a text like
    // line edges (not match_not_bol, _eol, _bow, _eow, match_single_line, match_partial); empty
    // matches just after a CR that precedes an LF are the one exception. Written by
    // finalisation; a state it cannot vouch for counts as crossing, and so does a dot whose
    // newline policy the match flags decide, since the program cannot know them.
    bool m_can_cross_line = true;
    // True when m_can_cross_line is true only because of such dots: for a caller that always
    // passes match_not_dot_newline the program is line-local.
    bool m_crosses_line_only_by_dot = false;
    // Whether the program is regular (automaton.hpp): 0 when it is, else the first reason it is
    // not, a regularity value. Written by finalisation.
    int m_regularity = -1;
    // The automaton of a regular narrow program within the size bound; null otherwise, and then
    // the backtracker searches alone. Immutable; its state caches synchronise themselves.
    std::shared_ptr<const automaton> m_automaton;
    raw_storage m_data;
};

} // namespace re_detail
} // namespace tavix

#endif
