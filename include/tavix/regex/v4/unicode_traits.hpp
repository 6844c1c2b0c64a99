// SPDX-License-Identifier: MIT
// unicode_regex_traits: a traits class for wide expressions over Unicode code points (32-bit
// wchar_t), with classes, \p{...} properties, case folding and case conversion taken from the
// library's Unicode tables instead of a locale. Stateless: every answer is the same on every
// machine and in every thread; imbue has no effect.
#ifndef TAVIX_REGEX_V4_UNICODE_TRAITS_HPP
#define TAVIX_REGEX_V4_UNICODE_TRAITS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp>
#include <tavix/regex/v4/syntax_type.hpp>
#include <tavix/regex/v4/unicode_data.hpp>

namespace tavix {
namespace re_detail {

// A set of class bits, too many for an integer: 30 general categories, the named classes below
// (each with a complement bit), and per script one bit for the script, one for its extensions
// and one for the complement of its extensions. A set's classes are the union of its
// masks, so only union, intersection and the empty test are needed. Trivially copyable: it is
// stored inside compiled programs. The integer constructor sets low bits (0 is the empty mask).
class unicode_class_mask {
public:
    static constexpr unsigned word_count = 10;
    static constexpr unsigned bit_count = 64 * word_count;

    constexpr unicode_class_mask() noexcept : m_words{} {}
    constexpr unicode_class_mask(std::uint64_t low) noexcept : m_words{low} {}

    static constexpr unicode_class_mask bit(unsigned n) noexcept
    {
        unicode_class_mask m;
        if (n < bit_count)
            m.m_words[n / 64] = std::uint64_t(1) << (n % 64);
        return m;
    }
    constexpr bool test(unsigned n) const noexcept
    {
        return n < bit_count && ((m_words[n / 64] >> (n % 64)) & 1u) != 0;
    }
    constexpr std::uint64_t word(unsigned i) const noexcept { return m_words[i]; }
    // Whether any bit of [first, first + count) is set; both multiples of 64.
    constexpr bool any_in(unsigned first, unsigned count) const noexcept
    {
        for (unsigned i = first / 64; i < (first + count) / 64; ++i) {
            if (m_words[i])
                return true;
        }
        return false;
    }

    constexpr unicode_class_mask& operator|=(const unicode_class_mask& o) noexcept
    {
        for (unsigned i = 0; i < word_count; ++i)
            m_words[i] |= o.m_words[i];
        return *this;
    }
    constexpr unicode_class_mask& operator&=(const unicode_class_mask& o) noexcept
    {
        for (unsigned i = 0; i < word_count; ++i)
            m_words[i] &= o.m_words[i];
        return *this;
    }
    friend constexpr unicode_class_mask operator|(unicode_class_mask a, const unicode_class_mask& b) noexcept
    {
        return a |= b;
    }
    friend constexpr unicode_class_mask operator&(unicode_class_mask a, const unicode_class_mask& b) noexcept
    {
        return a &= b;
    }
    friend constexpr bool operator==(const unicode_class_mask& a, const unicode_class_mask& b) noexcept
    {
        for (unsigned i = 0; i < word_count; ++i) {
            if (a.m_words[i] != b.m_words[i])
                return false;
        }
        return true;
    }
    friend constexpr bool operator!=(const unicode_class_mask& a, const unicode_class_mask& b) noexcept
    {
        return !(a == b);
    }

private:
    std::uint64_t m_words[word_count];
};

static_assert(std::is_trivially_copyable<unicode_class_mask>::value, "masks are stored in compiled programs");

// The bit layout of unicode_class_mask.
struct unicode_class_bits {
    // Bits 0 to 29: the general categories, bit number = the category's value.
    static constexpr std::uint64_t all_categories = (std::uint64_t(1) << 30) - 1;

    // Named classes: class k has bit named_base + 2k, its complement the bit after it.
    static constexpr unsigned named_base = 32;
    enum named : unsigned {
        any = 0,         // every value; its complement is nothing
        white_space = 1, // White_Space
        alphabetic = 2,  // Alphabetic
        grapheme_extend = 3,
        lowercase = 4,    // Lowercase
        uppercase = 5,    // Uppercase
        join_control = 6, // Join_Control
        hex_digit = 7,    // Hex_Digit
        word = 8,         // alphabetic, marks, Nd, Pc, Join_Control
        alnum = 9,        // alphabetic, Nd
        graph = 10,       // not white space, Cc, Cs or Cn
        print = 11,       // graph, Zs
        punct = 12,       // P, and the ASCII symbols (S below 128)
        blank = 13,       // Zs and the tab
        extended = 14,    // 256 and above, the "unicode" class
        named_count
    };
    static_assert(named_base + 2 * named_count <= 64, "the named classes fill the first word");

    // Scripts: bit script_base + index for the script, extensions_base + index for its
    // extensions, not_extensions_base + index for the complement of those.
    static constexpr unsigned script_room = 192;
    static constexpr unsigned script_base = 64;
    static constexpr unsigned extensions_base = script_base + script_room;
    static constexpr unsigned not_extensions_base = extensions_base + script_room;
    static_assert(not_extensions_base + script_room <= unicode_class_mask::bit_count, "the scripts fit the mask");

    static constexpr unicode_class_mask category(unicode::category c) noexcept
    {
        return unicode_class_mask(std::uint64_t(1) << static_cast<unsigned>(c));
    }
    static constexpr unicode_class_mask named_class(named k, bool complement = false) noexcept
    {
        return unicode_class_mask::bit(named_base + 2 * k + (complement ? 1 : 0));
    }
    static constexpr unicode_class_mask script(unsigned s) noexcept
    {
        return unicode_class_mask::bit(script_base + s);
    }
    static constexpr unicode_class_mask script_extensions(unsigned s, bool complement = false) noexcept
    {
        return unicode_class_mask::bit((complement ? not_extensions_base : extensions_base) + s);
    }
};

// Non-template parts of unicode_regex_traits, compiled once in the library.
struct TAVIX_REGEX_DECL unicode_traits_data : unicode_class_bits {
    typedef unicode_class_mask char_class_type;

    // The class of an ASCII name: a built-in class name (alnum, alpha, blank, cntrl, d, digit,
    // graph, l, lower, print, punct, s, space, u, unicode, upper, w, word, xdigit, exact or in any
    // case) first, then a Unicode property name; 0 when it is neither.
    static char_class_type lookup_classname(const char* first, const char* last) noexcept;
    // The class of \p{name}: a leading '^' asks for the complement, which negated flips; Unicode
    // property names come first (so that L is Letter, S is Symbol), then the class names.
    static char_class_type lookup_property(const char* first, const char* last, bool negated) noexcept;
    static bool isctype(char32_t c, const char_class_type& mask) noexcept;
    // Under icase the text character is folded before the class test: a class of cased letters
    // (Lu, Ll, Lt, Lowercase, Uppercase) then stands for all of them.
    static char_class_type case_insensitive_classes(const char_class_type& mask) noexcept;
};

} // namespace re_detail

// charT is wchar_t of 32 bits, each character a code point (the engine is built for char and
// wchar_t only). Expressions: basic_regex<wchar_t, unicode_regex_traits<wchar_t>>.
template <class charT>
class unicode_regex_traits {
    static_assert(std::is_same<charT, wchar_t>::value && sizeof(wchar_t) == 4,
                  "unicode_regex_traits needs a 32-bit wchar_t holding code points");

public:
    typedef charT char_type;
    typedef std::size_t size_type;
    typedef std::basic_string<charT> string_type;
    struct locale_type {};
    typedef re_detail::unicode_class_mask char_class_type;

    // \x{...}, \o{...} and octal escapes stop at the last code point.
    static constexpr long largest_code = unicode::max_code_point;
    // transform below keeps one character as it is: ranges compare by code point.
    static constexpr bool code_point_order = true;

    static size_type length(const char_type* p) { return std::char_traits<charT>::length(p); }

    // Roles of the built-in syntax; a code past the Latin-1 range has none.
    regex_constants::syntax_type syntax_type(charT c) const
    {
        return re_detail::get_default_syntax_type(static_cast<wchar_t>(c));
    }
    regex_constants::escape_syntax_type escape_syntax_type(charT c) const
    {
        return re_detail::get_default_escape_syntax_type(static_cast<wchar_t>(c));
    }

    // Case-insensitive matching compares simple case folds.
    charT translate(charT c) const { return c; }
    charT translate_nocase(charT c) const
    {
        return ascii(c) ? ascii_lower(c) : map(c, &unicode::simple_fold);
    }
    charT translate(charT c, bool icase) const { return icase ? translate_nocase(c) : c; }
    // For the format escapes \l \L \u \U: simple mappings by code point.
    charT tolower(charT c) const { return ascii(c) ? ascii_lower(c) : map(c, &unicode::simple_lower); }
    charT toupper(charT c) const
    {
        return ascii(c) ? (c >= charT('a') && c <= charT('z') ? charT(c - 'a' + 'A') : c) : map(c, &unicode::simple_upper);
    }

    // Code-point order: a sort key is the text itself, without the trailing zeros that a key
    // may not hold.
    string_type transform(const charT* p1, const charT* p2) const
    {
        string_type s(p1, p2);
        while (!s.empty() && s.back() == charT(0))
            s.pop_back();
        return s;
    }
    // Equivalence classes ([[=a=]]) are by simple case fold; never empty.
    string_type transform_primary(const charT* p1, const charT* p2) const
    {
        string_type s = transform(p1, p2);
        for (charT& c : s)
            c = translate_nocase(c);
        if (s.empty())
            s.assign(1, charT(0));
        return s;
    }

    char_class_type lookup_classname(const charT* p1, const charT* p2) const
    {
        std::string name;
        if (!ascii_name(p1, p2, name))
            return char_class_type();
        return re_detail::unicode_traits_data::lookup_classname(name.data(), name.data() + name.size());
    }
    char_class_type lookup_property(const charT* p1, const charT* p2, bool negated) const
    {
        std::string name;
        if (!ascii_name(p1, p2, name))
            return char_class_type();
        return re_detail::unicode_traits_data::lookup_property(name.data(), name.data() + name.size(), negated);
    }
    char_class_type case_insensitive_classes(char_class_type mask) const
    {
        return re_detail::unicode_traits_data::case_insensitive_classes(mask);
    }
    string_type lookup_collatename(const charT* p1, const charT* p2) const
    {
        return re_detail::lookup_default_collate_range(p1, p2);
    }
    bool isctype(charT c, const char_class_type& mask) const
    {
        return re_detail::unicode_traits_data::isctype(static_cast<char32_t>(c), mask);
    }
    // Under icase a range stands for its case closure: its own code points (the text's folds
    // that lie in it) and f(fold(x)) for every x in [first, last] that folds elsewhere.
    template <class F>
    void for_each_fold_in(charT first, charT last, F f) const
    {
        std::size_t count = 0;
        const char32_t* p = unicode::folding_code_points(count);
        const char32_t* end = p + count;
        const std::uint32_t lo = static_cast<std::uint32_t>(first), hi = static_cast<std::uint32_t>(last);
        for (p = std::lower_bound(p, end, static_cast<char32_t>(lo)); p != end && *p <= hi; ++p)
            f(static_cast<charT>(unicode::simple_fold(*p)));
    }
    // \X: a mark that extends the grapheme before it.
    bool is_combining(charT c) const { return unicode::is_grapheme_extend(static_cast<char32_t>(c)); }

    // Digits are ASCII: an escape's number is read the same everywhere.
    int toi(const charT*& p1, const charT* p2, int radix) const { return re_detail::global_toi(p1, p2, radix, *this); }
    int value(charT c, int radix) const
    {
        const int v = re_detail::global_value(c);
        return v < radix ? v : -1;
    }

    std::string error_string(regex_constants::error_type e) const { return re_detail::get_default_error_string(e); }

    locale_type imbue(locale_type l) { return l; }
    locale_type getloc() const { return locale_type(); }

private:
    // The ASCII letters map among themselves and nothing else maps into them except through
    // the tables (KELVIN SIGN folds to k), so ASCII needs no table.
    static bool ascii(charT c) { return static_cast<std::uint32_t>(c) < 0x80; }
    static charT ascii_lower(charT c) { return c >= charT('A') && c <= charT('Z') ? charT(c - 'A' + 'a') : c; }
    // Values that are not code points (past U+10FFFF, or negative in a signed wchar_t) map to
    // themselves.
    static charT map(charT c, char32_t (*f)(char32_t) noexcept)
    {
        const std::uint32_t u = static_cast<std::uint32_t>(c);
        return u <= unicode::max_code_point ? static_cast<charT>(f(u)) : c;
    }
    // A class or property name is ASCII; anything else names nothing.
    static bool ascii_name(const charT* p1, const charT* p2, std::string& name)
    {
        for (; p1 != p2; ++p1) {
            const std::uint32_t u = static_cast<std::uint32_t>(*p1);
            if (u == 0 || u >= 0x80)
                return false;
            name.push_back(static_cast<char>(u));
        }
        return true;
    }
};

} // namespace tavix

#endif
