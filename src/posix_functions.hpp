// SPDX-License-Identifier: MIT
// The POSIX-style functions written once over the character type: posix_api.cpp exports them
// over char (regcompA, ...) and wide_posix_api.cpp over wchar_t (regcompW, ...). A compiled record
// owns one heap-allocated expression, created and destroyed only here. Nothing thrown below ever
// crosses the C boundary, and no answer is ever truncated into a buffer that is too small.
// Private to the library's sources.
#ifndef TAVIX_REGEX_SRC_POSIX_FUNCTIONS_HPP
#define TAVIX_REGEX_SRC_POSIX_FUNCTIONS_HPP

#include <tavix/cregex.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_search.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional> // std::less: a total order even for pointers into different arrays
#include <string>
#include <string_view>
#include <type_traits>

// Names of codes 0 to 15 as regerror reports them, indexed by code, written once for the narrow
// table and the wide one: NAME is applied to every literal. Entries 14 and 15 are not the
// constants whose values are 14 and 15 (REG_EEND, REG_ESIZE): the table is kept as callers of
// this interface know it, and REG_NAMECODE looks names up in it.
#define TAVIX_REG_CODE_NAMES(NAME)                                                                  \
    /*  0 */ NAME("REG_NOERROR"), NAME("REG_NOMATCH"), NAME("REG_BADPAT"), NAME("REG_ECOLLATE"),     \
    NAME("REG_ECTYPE"),                                                                             \
    /*  5 */ NAME("REG_EESCAPE"), NAME("REG_ESUBREG"), NAME("REG_EBRACK"), NAME("REG_EPAREN"),       \
    NAME("REG_EBRACE"),                                                                             \
    /* 10 */ NAME("REG_BADBR"), NAME("REG_ERANGE"), NAME("REG_ESPACE"), NAME("REG_BADRPT"),          \
    NAME("REG_EMPTY"),                                                                              \
    /* 15 */ NAME("REG_E_UNKNOWN")

// Names of codes 16 to 20, beyond the table: the constants that carry those values. No constant
// has the value 16, so it has no name.
#define TAVIX_REG_LATE_CODE_NAMES(NAME)                                                             \
    nullptr, NAME("REG_EMPTY"), NAME("REG_ECOMPLEXITY"), NAME("REG_ESTACK"), NAME("REG_E_UNKNOWN")

namespace tavix {
namespace re_detail {

constexpr int name_count = 16;               // entries of names and wnames
constexpr int late_name_count = regex_constants::error_count - name_count;

// Defined in posix_api.cpp and wide_posix_api.cpp from the lists above.
extern const char* const names[name_count];
extern const char* const late_names[late_name_count];
extern const wchar_t* const wnames[name_count];
extern const wchar_t* const late_wnames[late_name_count];

// What the narrow and the wide set do not share: the record, its marker and the name tables.
template <class charT>
struct posix_set;

template <>
struct posix_set<char> {
    typedef regex_tA record;
    static constexpr std::uint32_t marker = magic_value;
    static const char* const* code_names() { return names; }
    static const char* const* late_code_names() { return late_names; }
};

template <>
struct posix_set<wchar_t> {
    typedef regex_tW record;
    static constexpr std::uint32_t marker = wmagic_value;
    static const wchar_t* const* code_names() { return wnames; }
    static const wchar_t* const* late_code_names() { return late_wnames; }
};

// Compile options for the flags of regcompA/regcompW. REG_LITERAL replaces the syntax selector
// rather than adding to it: added to basic's selector it would form the invalid selector 3.
inline regex_constants::syntax_option_type posix_compile_options(int f)
{
    namespace rc = regex_constants;
    rc::syntax_option_type o = (f & REG_PERLSYNTAX) ? rc::perl
                               : (f & REG_EXTENDED) ? rc::extended
                                                    : rc::basic;
    if (f & REG_ICASE)
        o |= rc::icase;
    if (f & REG_NOSUB)
        o |= rc::nosubs;
    if (f & REG_LITERAL)
        o = (o & ~rc::syntax_group_mask) | rc::literal;
    if (f & REG_RAWRANGES)
        o &= ~rc::collate;
    if (f & REG_SETESCAPES)
        o &= ~rc::no_escape_in_sets;
    if (f & REG_NLALT)
        o |= rc::newline_alternation;
    return o;
}

inline match_flag_type posix_exec_flags(match_flag_type fixed, int eflags)
{
    if (eflags & REG_NOTBOL)
        fixed |= regex_constants::match_not_bol;
    if (eflags & REG_NOTEOL)
        fixed |= regex_constants::match_not_eol;
    return fixed;
}

template <class charT>
bool is_compiled(const typename posix_set<charT>::record* e)
{
    return e->re_magic == posix_set<charT>::marker && e->guts != nullptr;
}

template <class charT>
basic_regex<charT>& owned(const typename posix_set<charT>::record* e)
{
    return *static_cast<basic_regex<charT>*>(e->guts);
}

template <class charT>
const charT* code_name(int code)
{
    if (code < 0 || code >= regex_constants::error_count)
        return nullptr;
    return code < name_count ? posix_set<charT>::code_names()[code]
                             : posix_set<charT>::late_code_names()[code - name_count];
}

// Copies text with its terminating zero into buf when all of it fits; returns the size it needs.
// text is of the set's own type (a name) or narrow (a message or a number); narrow text is
// widened one char per element through unsigned char, so that a catalog text with bytes above
// 127 gives the code points 128-255 rather than negative wchar_t values.
template <class charT, class textT>
regsize_t answer(const textT* text, charT* buf, regsize_t buf_size)
{
    const regsize_t len = std::char_traits<textT>::length(text);
    if (len < buf_size) {
        for (regsize_t i = 0; i <= len; ++i)
            buf[i] = static_cast<charT>(static_cast<std::make_unsigned_t<textT>>(text[i]));
    }
    return len + 1;
}

template <class charT>
void posix_free(typename posix_set<charT>::record* e) noexcept
{
    if (e == nullptr)
        return;
    if (is_compiled<charT>(e)) {
        delete &owned<charT>(e);
        e->guts = nullptr;
    }
    e->re_magic = 0;
}

template <class charT>
int posix_compile(typename posix_set<charT>::record* e, const charT* ptr, int f) noexcept
{
    if (e == nullptr)
        return REG_BADPAT;
    const charT* end = nullptr;
    if (ptr != nullptr)
        end = (f & REG_USEENDP) ? e->re_endp : ptr + std::char_traits<charT>::length(ptr);
    if (ptr == nullptr || end == nullptr || std::less<const charT*>()(end, ptr)) {
        posix_free<charT>(e);
        return REG_BADPAT;
    }
    if (!is_compiled<charT>(e)) {
        e->guts = nullptr;
        try {
            e->guts = new basic_regex<charT>();
        } catch (...) {
            e->re_magic = 0;
            return REG_ESPACE;
        }
    }
    e->eflags = (f & REG_NEWLINE) ? regex_constants::match_not_dot_newline
                                  : regex_constants::match_default;
    e->re_magic = posix_set<charT>::marker;
    int result;
    try {
        basic_regex<charT>& re = owned<charT>(e);
        result = static_cast<int>(re.set_expression(ptr, end, posix_compile_options(f)));
        // A failed compile leaves no groups to count.
        e->re_nsub = (result == 0 && re.mark_count() > 0) ? re.mark_count() - 1 : 0;
    } catch (const regex_error& x) {
        result = static_cast<int>(x.code());
    } catch (...) {
        result = static_cast<int>(REG_E_UNKNOWN);
    }
    if (result != 0)
        posix_free<charT>(e);
    return result;
}

template <class charT>
int posix_execute(const typename posix_set<charT>::record* e, const charT* buf, regsize_t n,
                  regmatch_t* array, int eflags) noexcept
{
    if (e == nullptr || !is_compiled<charT>(e) || buf == nullptr)
        return REG_BADPAT;
    if (array == nullptr && (n != 0 || (eflags & REG_BOUNDED)))
        return REG_BADPAT;
    const charT* first = buf;
    const charT* last;
    if (eflags & REG_BOUNDED) {
        if (array[0].rm_so < 0 || array[0].rm_eo < array[0].rm_so)
            return REG_BADPAT;
        first = buf + array[0].rm_so;
        last = buf + array[0].rm_eo;
    } else {
        last = buf + std::char_traits<charT>::length(buf);
    }
    try {
        match_results<const charT*> m;
        if (!regex_search(first, last, m, owned<charT>(e), posix_exec_flags(e->eflags, eflags)))
            return REG_NOMATCH;
        // Entries past the groups, and groups that took no part, read -1. m.size() bounds the
        // loop over m even if a caller has changed re_nsub.
        const regsize_t reported = std::min<regsize_t>(e->re_nsub + 1, m.size());
        for (regsize_t i = 0; i < n; ++i) {
            array[i].rm_so = -1;
            array[i].rm_eo = -1;
            if (i < reported) {
                const sub_match<const charT*>& s = m[static_cast<int>(i)];
                if (s.matched) {
                    array[i].rm_so = s.first - buf;
                    array[i].rm_eo = s.second - buf;
                }
            }
        }
        return 0;
    } catch (...) {
        return REG_E_UNKNOWN;
    }
}

template <class charT>
regsize_t posix_describe(int code, const typename posix_set<charT>::record* e, charT* buf,
                         regsize_t buf_size) noexcept
{
    if (buf == nullptr)
        buf_size = 0;
    if (code & REG_CODENAME) {
        const charT* name = code_name<charT>(code & ~REG_CODENAME);
        return name ? answer(name, buf, buf_size) : 0;
    }
    if (code == REG_NAMECODE) {
        if (e == nullptr || e->re_endp == nullptr)
            return 0;
        const std::basic_string_view<charT> wanted(e->re_endp);
        int index = 0;
        for (int i = 0; i < name_count; ++i) {
            if (wanted == posix_set<charT>::code_names()[i]) {
                index = i;
                break;
            }
        }
        char text[5];
        std::snprintf(text, sizeof text, "%d", index);
        return answer(text, buf, buf_size);
    }
    if (code >= 0 && code < regex_constants::error_count) {
        const regex_constants::error_type c = static_cast<regex_constants::error_type>(code);
        if (e != nullptr && is_compiled<charT>(e)) {
            try {
                const std::string text = owned<charT>(e).get_traits().error_string(c);
                return answer(text.c_str(), buf, buf_size);
            } catch (...) {
                // The built-in text below is static and cannot fail.
            }
        }
        return answer(get_default_error_string(c), buf, buf_size);
    }
    if (buf_size != 0)
        buf[0] = charT();
    return 0;
}

} // namespace re_detail
} // namespace tavix

#endif
