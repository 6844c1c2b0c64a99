// SPDX-License-Identifier: MIT
// Unicode character data by code point: general category, script, simple case mappings, a few
// binary properties, and the property names a \p{...} escape accepts. Answers come from tables
// generated from the Unicode Character Database and built into the library (the version is
// unicode::version()); nothing here depends on the locale. Constant data: safe from any thread.
#ifndef TAVIX_REGEX_V4_UNICODE_DATA_HPP
#define TAVIX_REGEX_V4_UNICODE_DATA_HPP

#include <cstddef>
#include <cstdint>

#include <tavix/regex/config.hpp>

namespace tavix {
namespace unicode {

// General categories; the value is the bit number in a category mask (category_bit).
enum class category : std::uint8_t {
    Cn, // 0: unassigned, also every value past U+10FFFF
    Lu, // 1
    Ll, // 2
    Lt, // 3
    Lm, // 4
    Lo, // 5
    Mn, // 6
    Mc, // 7
    Me, // 8
    Nd, // 9
    Nl, // 10
    No, // 11
    Pc, // 12
    Pd, // 13
    Ps, // 14
    Pe, // 15
    Pi, // 16
    Pf, // 17
    Po, // 18
    Sm, // 19
    Sc, // 20
    Sk, // 21
    So, // 22
    Zs, // 23
    Zl, // 24
    Zp, // 25
    Cc, // 26
    Cf, // 27
    Cs, // 28
    Co, // 29
    count
};

constexpr std::uint32_t category_bit(category c) noexcept { return std::uint32_t(1) << static_cast<unsigned>(c); }

// The largest code point.
constexpr char32_t max_code_point = 0x10FFFF;

// Binary properties kept in the tables; the values are flag bits.
enum class binary_property : std::uint8_t {
    white_space = 0x01,     // PropList White_Space
    alphabetic = 0x02,      // DerivedCoreProperties Alphabetic
    grapheme_extend = 0x04, // DerivedCoreProperties Grapheme_Extend
    lowercase = 0x08,       // DerivedCoreProperties Lowercase
    uppercase = 0x10,       // DerivedCoreProperties Uppercase
    join_control = 0x20,    // PropList Join_Control
    hex_digit = 0x40,       // PropList Hex_Digit
};

// The Unicode version of the tables, e.g. "15.0.0".
TAVIX_REGEX_DECL const char* version() noexcept;

TAVIX_REGEX_DECL category category_of(char32_t c) noexcept; // Cn for unassigned and > 0x10FFFF
TAVIX_REGEX_DECL std::uint16_t script_of(char32_t c) noexcept; // index; 0 = Unknown
// Script_Extensions: the scripts a code point is used with (ScriptExtensions.txt; otherwise its
// own script). Writes up to capacity indexes, ascending, and returns how many there are.
TAVIX_REGEX_DECL std::size_t script_extensions(char32_t c, std::uint16_t* out, std::size_t capacity) noexcept;
TAVIX_REGEX_DECL bool has_script_extension(char32_t c, std::uint16_t script) noexcept;
// Number of script indexes (Unknown included) and the long name of one ("Greek", "Old_Italic");
// an index out of range gives nullptr.
TAVIX_REGEX_DECL std::uint16_t script_count() noexcept;
TAVIX_REGEX_DECL const char* script_name(std::uint16_t script) noexcept;

// Simple (one code point to one code point) mappings; a code point without one maps to itself,
// as does every value past U+10FFFF.
TAVIX_REGEX_DECL char32_t simple_fold(char32_t c) noexcept;  // CaseFolding status C and S
TAVIX_REGEX_DECL char32_t simple_upper(char32_t c) noexcept; // UnicodeData simple mappings
TAVIX_REGEX_DECL char32_t simple_lower(char32_t c) noexcept;
TAVIX_REGEX_DECL char32_t simple_title(char32_t c) noexcept;
// The code points whose simple fold is another code point, ascending; count receives their
// number. For the case closure of a range: every code point folds to itself or to the fold of
// one of these.
TAVIX_REGEX_DECL const char32_t* folding_code_points(std::size_t& count) noexcept;

// Category, script and binary_property bits of a code point from one table walk.
struct code_point_info {
    category general_category;
    std::uint16_t script;
    std::uint8_t flags;
};
TAVIX_REGEX_DECL code_point_info info_of(char32_t c) noexcept;

TAVIX_REGEX_DECL bool has_binary_property(char32_t c, binary_property p) noexcept;
TAVIX_REGEX_DECL bool is_white_space(char32_t c) noexcept;
TAVIX_REGEX_DECL bool is_alphabetic(char32_t c) noexcept;
TAVIX_REGEX_DECL bool is_grapheme_extend(char32_t c) noexcept; // for \X

// What a property name stands for.
enum class property_kind : std::uint8_t {
    none = 0,       // not a known name
    any = 1,        // every code point
    categories = 2, // value: a mask of category_bit values (one category or a group such as L)
    script = 3,     // value: a script index, matched against script_of
    binary = 4,     // value: a binary_property bit
    script_extensions = 5, // value: a script index, matched against script_extensions
};

struct property {
    property_kind kind;
    std::uint32_t value;
};

// The property a name stands for: a general category by short or long name or alias ("Lu",
// "Uppercase_Letter", "L", "Letter", "LC", "L&"), a script by long or short name ("Greek", "Grek",
// which mean the script extensions, as in Perl and PCRE2), a binary property ("White_Space",
// "Alphabetic", "Grapheme_Extend", "Lowercase", "Uppercase", "Join_Control", "Hex_Digit" and their
// short names), or "Any". A property may be named before '=' or ':': "gc=Lu",
// "General_Category=Lu", "sc=Greek" or "Script=Greek" (the script alone), "scx=Greek" or
// "Script_Extensions=Greek". Names match loosely: case, '_', '-' and white space are ignored. The
// name is ASCII; anything else gives property_kind::none.
TAVIX_REGEX_DECL property lookup_property(const char* first, const char* last) noexcept;
TAVIX_REGEX_DECL bool has_property(char32_t c, const property& p) noexcept;

} // namespace unicode
} // namespace tavix

#endif
