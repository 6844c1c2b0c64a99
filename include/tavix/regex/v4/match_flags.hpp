// SPDX-License-Identifier: MIT
// The match and format flags: one 32-bit bit set passed to every match, search, iteration and
// formatting call. The match bits steer the matcher; the format bits are only carried through to
// the formatter. Constants and operators, plus the declaration of the option check.
#ifndef TAVIX_REGEX_V4_MATCH_FLAGS_HPP
#define TAVIX_REGEX_V4_MATCH_FLAGS_HPP

#include <cstdint>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/regbase.hpp>

namespace tavix {
namespace regex_constants {

// Values are part of the interface (the C interface and stored flag sets use them), so they are
// fixed. match_stop and match_max are aliases of other values.
enum _match_flags : std::uint32_t {
    match_default = 0,
    match_not_bol = 0x1,              // no previous character at the start: ^ fails there
    match_not_eol = 0x2,              // $ fails at the end of the text
    match_not_bob = 0x4,              // \A and the buffer-start strategy never match
    match_not_eob = 0x8,              // \z and \Z never match
    match_not_bow = 0x10,             // the missing character before the text is a word character
    match_not_eow = 0x20,             // the missing character after the text is a word character
    match_not_dot_newline = 0x40,     // a per-flags dot refuses line separators
    match_not_dot_null = 0x80,        // the dot refuses NUL
    match_prev_avail = 0x100,         // the character before the start may be read
    match_init = 0x200,               // internal: a further find continues after the last match
    match_any = 0x400,                // any match will do
    match_not_null = 0x800,           // empty matches are rejected
    match_continuous = 0x1000,        // the match must start at the start position
    match_partial = 0x2000,           // report a match cut short by the end of the text
    match_stop = 0x4000,              // alias of match_not_initial_null
    match_not_initial_null = 0x4000,  // an empty match at the search start is rejected
    match_all = 0x8000,               // the match must end at the end of the text
    match_perl = 0x10000,             // first match in backtracking order wins
    match_posix = 0x20000,            // leftmost-longest match wins
    match_nosubs = 0x40000,           // only the whole match is recorded
    match_extra = 0x80000,            // refused together with match_posix
    match_single_line = 0x100000,     // ^ and $ only at the ends of the text
    match_unused1 = 0x200000,
    match_unused2 = 0x400000,
    match_unused3 = 0x800000,
    match_max = 0x800000,             // alias of match_unused3

    format_perl = 0,
    format_default = 0,
    format_sed = 0x1000000,
    format_all = 0x2000000,
    format_no_copy = 0x4000000,
    format_first_only = 0x8000000,
    format_is_if = 0x10000000,
    format_literal = 0x20000000
};

typedef _match_flags match_flag_type;

constexpr match_flag_type operator&(match_flag_type a, match_flag_type b)
{
    return static_cast<match_flag_type>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

constexpr match_flag_type operator|(match_flag_type a, match_flag_type b)
{
    return static_cast<match_flag_type>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr match_flag_type operator^(match_flag_type a, match_flag_type b)
{
    return static_cast<match_flag_type>(static_cast<std::uint32_t>(a) ^ static_cast<std::uint32_t>(b));
}

constexpr match_flag_type operator~(match_flag_type a)
{
    return static_cast<match_flag_type>(~static_cast<std::uint32_t>(a));
}

inline match_flag_type& operator&=(match_flag_type& a, match_flag_type b)
{
    return a = a & b;
}

inline match_flag_type& operator|=(match_flag_type& a, match_flag_type b)
{
    return a = a | b;
}

inline match_flag_type& operator^=(match_flag_type& a, match_flag_type b)
{
    return a = a ^ b;
}

} // namespace regex_constants

using regex_constants::match_flag_type;

namespace re_detail {

// Rejects a combination of match flags the matcher cannot honour (match_extra with match_posix)
// with std::logic_error. The syntax options are accepted for the interface and not examined.
TAVIX_REGEX_DECL void verify_options(regex_constants::syntax_option_type ef, match_flag_type mf);

} // namespace re_detail

} // namespace tavix

#endif
