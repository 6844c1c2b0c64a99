// SPDX-License-Identifier: MIT
// Built-in traits data shared by every traits class, the matcher and the formatter: the default
// characters of each syntax role, the class names, the collating-element names, line separators,
// combining marks, digit values and the C library's case mapping. Constant data and pure
// functions only (the case mapping follows the C library's current locale); nothing is cached.
#ifndef TAVIX_REGEX_V4_REGEX_TRAITS_DEFAULTS_HPP
#define TAVIX_REGEX_V4_REGEX_TRAITS_DEFAULTS_HPP

#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/syntax_type.hpp>

namespace tavix {
namespace re_detail {

// The characters that carry role n by default; "" for roles without characters and for every n
// from syntax_max up. The result points to static storage.
TAVIX_REGEX_DECL const char* get_default_syntax(regex_constants::syntax_type n);

// Role tables for traits classes without a character layer of their own, indexed by the code as
// an unsigned byte. Every code from 126 up has role 0.
TAVIX_REGEX_DECL regex_constants::syntax_type get_default_syntax_type(char c);
TAVIX_REGEX_DECL regex_constants::escape_syntax_type get_default_escape_syntax_type(char c);

// Wide characters share the narrow tables; a value outside 0..255 must not alias a byte, so it
// has no role.
inline regex_constants::syntax_type get_default_syntax_type(wchar_t c)
{
    return (c >= 0 && c <= 0xFF) ? get_default_syntax_type(static_cast<char>(c)) : 0;
}
inline regex_constants::escape_syntax_type get_default_escape_syntax_type(wchar_t c)
{
    return (c >= 0 && c <= 0xFF) ? get_default_escape_syntax_type(static_cast<char>(c)) : 0;
}

// A half-open character range compared as a string: ordering is lexicographic (a prefix sorts
// first), equality needs equal lengths and equal characters.
template <class charT>
struct character_pointer_range {
    const charT* p1;
    const charT* p2;

    bool operator<(const character_pointer_range& r) const
    {
        const charT* a = p1;
        const charT* b = r.p1;
        for (; a != p2 && b != r.p2; ++a, ++b) {
            if (*a != *b)
                return *a < *b;
        }
        return a == p2 && b != r.p2;
    }
    bool operator==(const character_pointer_range& r) const
    {
        if ((p2 - p1) != (r.p2 - r.p1))
            return false;
        for (const charT *a = p1, *b = r.p1; a != p2; ++a, ++b) {
            if (*a != *b)
                return false;
        }
        return true;
    }
};

// Number of built-in class names; their ids run from 0 to default_class_count - 1.
constexpr int default_class_count = 19;

// Id of the built-in class named by [p1, p2), or -1. Ids are positions in the ascending list
// "alnum", "alpha", "blank", "cntrl", "d", "digit", "graph", "l", "lower", "print", "punct", "s",
// "space", "u", "unicode", "upper", "w", "word", "xdigit".
TAVIX_REGEX_DECL int get_default_class_id(const char* p1, const char* p2);
TAVIX_REGEX_DECL int get_default_class_id(const wchar_t* p1, const wchar_t* p2);

// The characters of the collating element called name: a single character for the 128 names of
// the codes 0 to 127 ("NUL" ... "tab" ... "DEL"), the name itself for the 21 multi-character
// elements ("ae", "ch", "ll", "ss", ... in their case variants), else "". Case matters.
TAVIX_REGEX_DECL std::string lookup_default_collate_name(const std::string& name);

// Collating element named by [p1, p2): a built-in name (only a name made of ASCII characters can
// be one; the answer is widened), else a single character standing for itself, else "".
template <class charT>
std::basic_string<charT> lookup_default_collate_range(const charT* p1, const charT* p2)
{
    std::string name;
    bool ascii = true;
    for (const charT* p = p1; p != p2; ++p) {
        if (static_cast<long>(*p) < 0 || static_cast<long>(*p) >= 128) {
            ascii = false;
            break;
        }
        name.append(1, static_cast<char>(*p));
    }
    if (ascii) {
        const std::string chars = lookup_default_collate_name(name);
        if (!chars.empty())
            return std::basic_string<charT>(chars.begin(), chars.end());
    }
    if (p2 - p1 == 1)
        return std::basic_string<charT>(1, *p1);
    return std::basic_string<charT>();
}

// Whether a 16-bit code lies in one of the combining-mark ranges.
TAVIX_REGEX_DECL bool is_combining_implementation(std::uint16_t c);

inline bool is_combining(char) { return false; }
inline bool is_combining(wchar_t c)
{
    return c > 0 && c < 0xFFFF && is_combining_implementation(static_cast<std::uint16_t>(c));
}

// The line separators, the one definition behind the line anchors, the dot, the line search and
// the start maps: LF, FF and CR for every character type, and for wide characters also NEL, LS
// and PS. The narrow ones come first, so that a character type's separators are a prefix.
constexpr std::uint32_t line_separators[] = {0x0A, 0x0C, 0x0D, 0x85, 0x2028, 0x2029};
constexpr unsigned narrow_separator_count = 3;
constexpr unsigned wide_separator_count = sizeof(line_separators) / sizeof(line_separators[0]);

// How many of line_separators are separators of charT.
template <class charT>
constexpr unsigned separator_count()
{
    return sizeof(charT) == 1 ? narrow_separator_count : wide_separator_count;
}

// The narrow separators as bytes, for scans that compare bytes.
struct narrow_separator_bytes {
    unsigned char bytes[narrow_separator_count];
};
constexpr narrow_separator_bytes make_narrow_separator_bytes()
{
    narrow_separator_bytes b{};
    for (unsigned i = 0; i < narrow_separator_count; ++i)
        b.bytes[i] = static_cast<unsigned char>(line_separators[i]);
    return b;
}
constexpr narrow_separator_bytes narrow_separators = make_narrow_separator_bytes();

template <class charT>
constexpr bool is_separator_of(charT c)
{
    typedef typename std::make_unsigned<charT>::type uchar_type;
    const std::uint32_t u = static_cast<std::uint32_t>(static_cast<uchar_type>(c));
    for (unsigned i = 0; i < separator_count<charT>(); ++i) {
        if (u == line_separators[i])
            return true;
    }
    return false;
}

inline bool is_separator(char c) { return is_separator_of(c); }
inline bool is_separator(wchar_t c) { return is_separator_of(c); }

// Horizontal white space, the set of \h: tab, space and no-break space for every character type,
// and for wide characters also the other Unicode space separators. The narrow ones come first.
constexpr std::uint32_t horizontal_spaces[] = {0x09,   0x20,   0xA0,   0x1680, 0x180E, 0x2000, 0x2001,
                                               0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                               0x2009, 0x200A, 0x202F, 0x205F, 0x3000};
constexpr unsigned narrow_horizontal_space_count = 3;

// How many of horizontal_spaces are characters of charT.
template <class charT>
constexpr unsigned horizontal_space_count()
{
    return sizeof(charT) == 1 ? narrow_horizontal_space_count
                              : sizeof(horizontal_spaces) / sizeof(horizontal_spaces[0]);
}

// Characters beyond the 8-bit range: the "unicode" class.
inline bool is_extended(char) { return false; }
inline bool is_extended(wchar_t c) { return c >= 256; }

// Case mapping of the C library's current locale (not a std::locale).
TAVIX_REGEX_DECL char do_global_lower(char c);
TAVIX_REGEX_DECL char do_global_upper(char c);
TAVIX_REGEX_DECL wchar_t do_global_lower(wchar_t c);
TAVIX_REGEX_DECL wchar_t do_global_upper(wchar_t c);

template <class charT>
inline charT global_lower(charT c)
{
    return do_global_lower(c);
}
template <class charT>
inline charT global_upper(charT c)
{
    return do_global_upper(c);
}

// Hexadecimal value of a digit: 0-9, A-F and a-f; -1 for anything else.
template <class charT>
inline int global_value(charT c)
{
    if (c >= static_cast<charT>('0') && c <= static_cast<charT>('9'))
        return static_cast<int>(c - static_cast<charT>('0'));
    if (c >= static_cast<charT>('a') && c <= static_cast<charT>('f'))
        return static_cast<int>(c - static_cast<charT>('a')) + 10;
    if (c >= static_cast<charT>('A') && c <= static_cast<charT>('F'))
        return static_cast<int>(c - static_cast<charT>('A')) + 10;
    return -1;
}

// Parses an unsigned number in radix from p1, digit values coming from t.value(c, radix). On
// success p1 is left at the first character that is not a digit (or at p2) and the value is
// returned. Returns -1 with p1 unchanged when no digit starts the range, and also when the value
// does not fit in an int: a number that has overflowed is not the number the caller wrote, so it
// is reported as no number at all rather than truncated.
template <class charT, class traits>
int global_toi(const charT*& p1, const charT* p2, int radix, const traits& t)
{
    const charT* pos = p1;
    if (pos == p2)
        return -1;
    int next = t.value(*pos, radix);
    if (next < 0 || next >= radix)
        return -1;
    int result = 0;
    // radix > next >= 0 here, so radix is at least 1 and the division below is defined.
    while (pos != p2) {
        next = t.value(*pos, radix);
        if (next < 0 || next >= radix)
            break;
        if (result > (INT_MAX - next) / radix)
            return -1;
        result = result * radix + next;
        ++pos;
    }
    p1 = pos;
    return result;
}

} // namespace re_detail
} // namespace tavix

#endif
