// SPDX-License-Identifier: MIT
// The POSIX-style C functions, narrow (regcompA, regexecA, regerrorA, regfreeA over regex_tA) and
// wide (regcompW, ... over regex_tW), written once over the character type. Each compiled record
// owns one heap-allocated expression; these functions are the only code that creates or destroys
// it. Nothing thrown below ever crosses the C boundary: every failure becomes a return code, and
// no answer is ever truncated into a buffer that is too small.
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

#define TAVIX_REG_NARROW(text) text
#define TAVIX_REG_WIDE(text) L##text
constexpr int name_count = 16;
const char* const names[] = {TAVIX_REG_CODE_NAMES(TAVIX_REG_NARROW)};
const wchar_t* const wnames[] = {TAVIX_REG_CODE_NAMES(TAVIX_REG_WIDE)};
const char* const late_names[] = {TAVIX_REG_LATE_CODE_NAMES(TAVIX_REG_NARROW)};
const wchar_t* const late_wnames[] = {TAVIX_REG_LATE_CODE_NAMES(TAVIX_REG_WIDE)};
#undef TAVIX_REG_NARROW
#undef TAVIX_REG_WIDE
#undef TAVIX_REG_CODE_NAMES
#undef TAVIX_REG_LATE_CODE_NAMES
static_assert(sizeof(names) / sizeof(names[0]) == name_count, "one name per table index");
static_assert(sizeof(late_names) / sizeof(late_names[0]) == regex_constants::error_count - name_count,
              "one entry per code from 16 to the last code");

// What the narrow and the wide set do not share: the record with its marker, and the names.
template <class charT>
struct posix_set {
    static_assert(std::is_same<charT, char>::value || std::is_same<charT, wchar_t>::value,
                  "the C interface is narrow or wide");
    static constexpr bool narrow = std::is_same<charT, char>::value;
    typedef std::conditional_t<narrow, regex_tA, regex_tW> record;
    static constexpr std::uint32_t marker = narrow ? magic_value : wmagic_value;
};

// The name of code, or null when it has none.
template <class charT>
const charT* code_name(int code)
{
    if (code < 0 || code >= regex_constants::error_count)
        return nullptr;
    if constexpr (posix_set<charT>::narrow)
        return code < name_count ? names[code] : late_names[code - name_count];
    else
        return code < name_count ? wnames[code] : late_wnames[code - name_count];
}

// Compile options for the flags of regcompA/regcompW. REG_LITERAL replaces the syntax selector
// rather than adding to it: added to basic's selector it would form the invalid selector 3.
regex_constants::syntax_option_type posix_compile_options(int f)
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

match_flag_type posix_exec_flags(match_flag_type fixed, int eflags)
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
            if (wanted == code_name<charT>(i)) {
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

// Each pair of functions, narrow then wide.
extern "C" {

int regcompA(regex_tA* e, const char* ptr, int f) noexcept
{
    return re_detail::posix_compile<char>(e, ptr, f);
}
int regcompW(regex_tW* e, const wchar_t* ptr, int f) noexcept
{
    return re_detail::posix_compile<wchar_t>(e, ptr, f);
}

int regexecA(const regex_tA* e, const char* buf, regsize_t n, regmatch_t* array, int eflags) noexcept
{
    return re_detail::posix_execute<char>(e, buf, n, array, eflags);
}
int regexecW(const regex_tW* e, const wchar_t* buf, regsize_t n, regmatch_t* array, int eflags) noexcept
{
    return re_detail::posix_execute<wchar_t>(e, buf, n, array, eflags);
}

regsize_t regerrorA(int code, const regex_tA* e, char* buf, regsize_t buf_size) noexcept
{
    return re_detail::posix_describe<char>(code, e, buf, buf_size);
}
regsize_t regerrorW(int code, const regex_tW* e, wchar_t* buf, regsize_t buf_size) noexcept
{
    return re_detail::posix_describe<wchar_t>(code, e, buf, buf_size);
}

void regfreeA(regex_tA* e) noexcept { re_detail::posix_free<char>(e); }
void regfreeW(regex_tW* e) noexcept { re_detail::posix_free<wchar_t>(e); }

} // extern "C"
} // namespace tavix
