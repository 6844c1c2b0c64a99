// SPDX-License-Identifier: MIT
// The narrow POSIX-style C functions: regcompA, regexecA, regerrorA, regfreeA. Each compiled record
// owns one heap-allocated expression; these functions are the only code that creates or destroys it.
// Nothing thrown below ever crosses the C boundary: every failure becomes a return code, and no
// answer is ever truncated into a buffer that is too small.
#include <tavix/cregex.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_search.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional> // std::less: a total order even for pointers into different arrays
#include <string>

namespace tavix {
namespace re_detail {

// Names of codes 0 to 15 as regerror reports them, indexed by code. Entries 14 and 15 are not the
// constants whose values are 14 and 15 (REG_EEND, REG_ESIZE): the table is kept as callers of
// this interface know it, and REG_NAMECODE looks names up in it.
const char* const names[] = {
    "REG_NOERROR", "REG_NOMATCH", "REG_BADPAT", "REG_ECOLLATE", "REG_ECTYPE",   //  0- 4
    "REG_EESCAPE", "REG_ESUBREG", "REG_EBRACK", "REG_EPAREN",  "REG_EBRACE",    //  5- 9
    "REG_BADBR",   "REG_ERANGE",  "REG_ESPACE", "REG_BADRPT",  "REG_EMPTY",     // 10-14
    "REG_E_UNKNOWN",                                                            // 15
};
constexpr int name_count = 16;
static_assert(sizeof(names) / sizeof(names[0]) == name_count, "one name per table index");

// Names of codes 16 to 20, beyond the table: the constants that carry those values. No constant
// has the value 16, so it has no name.
const char* const late_names[] = {nullptr, "REG_EMPTY", "REG_ECOMPLEXITY", "REG_ESTACK",
                                  "REG_E_UNKNOWN"};
static_assert(sizeof(late_names) / sizeof(late_names[0])
                  == regex_constants::error_count - name_count,
              "one entry per code from 16 to the last code");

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

namespace {

typedef basic_regex<char> narrow_regex;

bool is_compiled(const regex_tA* e)
{
    return e->re_magic == magic_value && e->guts != nullptr;
}

narrow_regex& owned(const regex_tA* e)
{
    return *static_cast<narrow_regex*>(e->guts);
}

const char* code_name(int code)
{
    if (code < 0 || code >= regex_constants::error_count)
        return nullptr;
    return code < name_count ? names[code] : late_names[code - name_count];
}

// Copies text with its terminating zero when all of it fits; returns the size it needs.
regsize_t answer(const char* text, char* buf, regsize_t buf_size)
{
    const regsize_t len = std::strlen(text);
    if (len < buf_size)
        std::memcpy(buf, text, len + 1);
    return len + 1;
}

} // namespace
} // namespace re_detail

extern "C" {

int regcompA(regex_tA* e, const char* ptr, int f) noexcept
{
    if (e == nullptr)
        return REG_BADPAT;
    const char* end = nullptr;
    if (ptr != nullptr)
        end = (f & REG_USEENDP) ? e->re_endp : ptr + std::strlen(ptr);
    if (ptr == nullptr || end == nullptr || std::less<const char*>()(end, ptr)) {
        regfreeA(e);
        return REG_BADPAT;
    }
    if (!re_detail::is_compiled(e)) {
        e->guts = nullptr;
        try {
            e->guts = new re_detail::narrow_regex();
        } catch (...) {
            e->re_magic = 0;
            return REG_ESPACE;
        }
    }
    e->eflags = (f & REG_NEWLINE) ? regex_constants::match_not_dot_newline
                                  : regex_constants::match_default;
    e->re_magic = magic_value;
    int result;
    try {
        re_detail::narrow_regex& re = re_detail::owned(e);
        result = static_cast<int>(re.set_expression(ptr, end, re_detail::posix_compile_options(f)));
        // A failed compile leaves no groups to count.
        e->re_nsub = (result == 0 && re.mark_count() > 0) ? re.mark_count() - 1 : 0;
    } catch (const regex_error& x) {
        result = static_cast<int>(x.code());
    } catch (...) {
        result = static_cast<int>(REG_E_UNKNOWN);
    }
    if (result != 0)
        regfreeA(e);
    return result;
}

int regexecA(const regex_tA* e, const char* buf, regsize_t n, regmatch_t* array, int eflags) noexcept
{
    if (e == nullptr || !re_detail::is_compiled(e) || buf == nullptr)
        return REG_BADPAT;
    if (array == nullptr && (n != 0 || (eflags & REG_BOUNDED)))
        return REG_BADPAT;
    const char* first = buf;
    const char* last;
    if (eflags & REG_BOUNDED) {
        if (array[0].rm_so < 0 || array[0].rm_eo < array[0].rm_so)
            return REG_BADPAT;
        first = buf + array[0].rm_so;
        last = buf + array[0].rm_eo;
    } else {
        last = buf + std::strlen(buf);
    }
    try {
        match_results<const char*> m;
        if (!regex_search(first, last, m, re_detail::owned(e),
                          re_detail::posix_exec_flags(e->eflags, eflags)))
            return REG_NOMATCH;
        // Entries past the groups, and groups that took no part, read -1. m.size() bounds the
        // loop over m even if a caller has changed re_nsub.
        const regsize_t reported = std::min<regsize_t>(e->re_nsub + 1, m.size());
        for (regsize_t i = 0; i < n; ++i) {
            array[i].rm_so = -1;
            array[i].rm_eo = -1;
            if (i < reported) {
                const sub_match<const char*>& s = m[static_cast<int>(i)];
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

regsize_t regerrorA(int code, const regex_tA* e, char* buf, regsize_t buf_size) noexcept
{
    if (buf == nullptr)
        buf_size = 0;
    if (code & REG_CODENAME) {
        const char* name = re_detail::code_name(code & ~REG_CODENAME);
        return name ? re_detail::answer(name, buf, buf_size) : 0;
    }
    if (code == REG_NAMECODE) {
        if (e == nullptr || e->re_endp == nullptr)
            return 0;
        int index = 0;
        for (int i = 0; i < re_detail::name_count; ++i) {
            if (std::strcmp(e->re_endp, re_detail::names[i]) == 0) {
                index = i;
                break;
            }
        }
        char text[5];
        std::snprintf(text, sizeof text, "%d", index);
        return re_detail::answer(text, buf, buf_size);
    }
    if (code >= 0 && code < regex_constants::error_count) {
        const regex_constants::error_type c = static_cast<regex_constants::error_type>(code);
        if (e != nullptr && re_detail::is_compiled(e)) {
            try {
                const std::string text = re_detail::owned(e).get_traits().error_string(c);
                return re_detail::answer(text.c_str(), buf, buf_size);
            } catch (...) {
                // The built-in text below is static and cannot fail.
            }
        }
        return re_detail::answer(re_detail::get_default_error_string(c), buf, buf_size);
    }
    if (buf_size != 0)
        buf[0] = '\0';
    return 0;
}

void regfreeA(regex_tA* e) noexcept
{
    if (e == nullptr)
        return;
    if (re_detail::is_compiled(e)) {
        delete &re_detail::owned(e);
        e->guts = nullptr;
    }
    e->re_magic = 0;
}

} // extern "C"
} // namespace tavix
