// SPDX-License-Identifier: MIT
// c_regex_traits: an alternative traits class that follows the C library's current locale
// instead of a std::locale. Stateless: every member is static and imbue has no effect. Its
// answers change when the process-wide C locale changes; the sort syntax it detects once does not.
#ifndef TAVIX_REGEX_V4_C_REGEX_TRAITS_HPP
#define TAVIX_REGEX_V4_C_REGEX_TRAITS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp>

namespace tavix {
namespace re_detail {

// Class bits of c_regex_traits, each tested with one C classification function.
struct c_regex_traits_masks {
    typedef std::uint32_t char_class_type;
    static constexpr char_class_type char_class_space = 0x001;
    static constexpr char_class_type char_class_print = 0x002;
    static constexpr char_class_type char_class_cntrl = 0x004;
    static constexpr char_class_type char_class_upper = 0x008;
    static constexpr char_class_type char_class_lower = 0x010;
    static constexpr char_class_type char_class_alpha = 0x020;
    static constexpr char_class_type char_class_digit = 0x040;
    static constexpr char_class_type char_class_punct = 0x080;
    static constexpr char_class_type char_class_xdigit = 0x100;
    static constexpr char_class_type char_class_blank = 0x200;   // a space that is no line separator
    static constexpr char_class_type char_class_word = 0x400;    // the underscore
    static constexpr char_class_type char_class_unicode = 0x800; // wide only: 256 and above
    static constexpr char_class_type char_class_alnum = char_class_alpha | char_class_digit;
    static constexpr char_class_type char_class_graph = char_class_alpha | char_class_digit | char_class_punct;

    // Masks of the built-in class names by class id plus one; entry 0 is "not found".
    static constexpr char_class_type class_masks[default_class_count + 1] = {
        0,
        char_class_alnum,                   // alnum
        char_class_alpha,                   // alpha
        char_class_blank,                   // blank
        char_class_cntrl,                   // cntrl
        char_class_digit,                   // d
        char_class_digit,                   // digit
        char_class_graph,                   // graph
        char_class_lower,                   // l
        char_class_lower,                   // lower
        char_class_print,                   // print
        char_class_punct,                   // punct
        char_class_space,                   // s
        char_class_space,                   // space
        char_class_upper,                   // u
        char_class_unicode,                 // unicode
        char_class_upper,                   // upper
        char_class_alnum | char_class_word, // w
        char_class_alnum | char_class_word, // word
        char_class_xdigit,                  // xdigit
    };
};

} // namespace re_detail

struct c_regex_traits_locale {};

// Written once for both character types; the library compiles the two variants, char and
// wchar_t, and no other type is offered. The C library functions behind each member are the
// narrow ones (strxfrm, isalpha, tolower, strtol, ...) for char and the wide ones (wcsxfrm,
// iswalpha, towlower, wcstol, ...) for wchar_t.
template <class charT>
struct c_regex_traits : public re_detail::c_regex_traits_masks {
    static_assert(std::is_same<charT, char>::value || std::is_same<charT, wchar_t>::value,
                  "c_regex_traits is built for char and wchar_t only");

    typedef charT char_type;
    typedef std::size_t size_type;
    typedef std::basic_string<charT> string_type;
    typedef c_regex_traits_locale locale_type;

    static size_type length(const char_type* p) { return std::char_traits<charT>::length(p); }

    static charT translate(charT c) { return c; }
    static charT translate_nocase(charT c) { return re_detail::global_lower(c); }
    static charT translate(charT c, bool icase) { return icase ? translate_nocase(c) : c; }

    // The C library's sort key of the range (up to its first NUL, since the C library sees a C
    // string).
    static string_type transform(const charT* p1, const charT* p2);
    // Never empty: a key with no primary part becomes one NUL character.
    static string_type transform_primary(const charT* p1, const charT* p2);
    static char_class_type lookup_classname(const charT* p1, const charT* p2);
    static string_type lookup_collatename(const charT* p1, const charT* p2);
    // Tests the bits of mask in their order, each with its C classification function; the
    // unicode bit holds for wide characters of 256 and above and never for char.
    static bool isctype(charT c, char_class_type mask);
    // The value of the digit c in radix, or -1.
    static int value(charT c, int radix);

    locale_type imbue(locale_type l) { return l; }
    locale_type getloc() const { return locale_type(); }
};

extern template struct TAVIX_REGEX_DECL c_regex_traits<char>;
extern template struct TAVIX_REGEX_DECL c_regex_traits<wchar_t>;

} // namespace tavix

#endif
