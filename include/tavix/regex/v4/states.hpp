// SPDX-License-Identifier: MIT
// The compiled program: state records laid out one after another in a raw_storage, followed by a
// zero-terminated copy of the pattern, plus the summary fields of regex_data. This is the one
// interface between the compiler (sole writer) and the matcher (reader only). Once finished, a
// program is linked by pointers, never moves and is read concurrently by any number of matchers.
#ifndef TAVIX_REGEX_V4_STATES_HPP
#define TAVIX_REGEX_V4_STATES_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_raw_buffer.hpp>

namespace tavix {

template <class traits>
class regex_traits_wrapper;

namespace re_detail {

// Kind of a state record. The matcher dispatches through a table indexed by these values and the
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
    syntax_element_count = 29            // number of kinds; not a kind
};

// Group kinds carried in re_brace::index of startmark and endmark (above 0: capture number).
constexpr int brace_noncapturing = 0;
constexpr int brace_positive_assert = -1; // look-ahead or look-behind
constexpr int brace_negative_assert = -2;
constexpr int brace_independent = -3;
constexpr int brace_conditional = -4;

struct re_syntax_base;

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
};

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
    re_syntax_base* m_first_state = nullptr;     // start of m_data
    unsigned int m_restart_type = 0;
    unsigned char m_startmap[256] = {};
    unsigned int m_can_be_null = 0; // mask_both bits: the program can match empty at the end
    // The bytes m_startmap admits (mask_both) in ascending order when there are at most three;
    // m_start_byte_count is their number, or 4 when more bytes are admitted. Lets the matcher
    // scan narrow text for start positions with memchr or a small vector compare.
    unsigned char m_start_bytes[3] = {};
    unsigned int m_start_byte_count = 4;
    // The class mask of "w", looked up once per compile instead of once per search.
    typename traits::char_class_type m_word_mask = typename traits::char_class_type();
    raw_storage m_data;
};

} // namespace re_detail
} // namespace tavix

#endif
