// SPDX-License-Identifier: MIT
// The wide POSIX-style C functions: regcompW, regexecW, regerrorW, regfreeW, the twins of the
// narrow set over wchar_t text. Each compiled record owns one heap-allocated wide expression.
// Nothing thrown below ever crosses the C boundary, and no answer is truncated into a buffer
// that is too small.
#include <tavix/cregex.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_search.hpp>

#include <algorithm>
#include <cstring>
#include <functional> // std::less: a total order even for pointers into different arrays
#include <cwchar>
#include <string>

namespace tavix {
namespace re_detail {

// Shared with the narrow set, defined in posix_api.cpp: the flag translations do not depend on
// the character type.
regex_constants::syntax_option_type posix_compile_options(int f);
match_flag_type posix_exec_flags(match_flag_type fixed, int eflags);

// The wide name table, entry for entry the narrow one (see posix_api.cpp for its two odd entries).
const wchar_t* const wnames[] = {
    L"REG_NOERROR", L"REG_NOMATCH", L"REG_BADPAT", L"REG_ECOLLATE", L"REG_ECTYPE",  //  0- 4
    L"REG_EESCAPE", L"REG_ESUBREG", L"REG_EBRACK", L"REG_EPAREN",  L"REG_EBRACE",   //  5- 9
    L"REG_BADBR",   L"REG_ERANGE",  L"REG_ESPACE", L"REG_BADRPT",  L"REG_EMPTY",    // 10-14
    L"REG_E_UNKNOWN",                                                               // 15
};
constexpr int wname_count = 16;
static_assert(sizeof(wnames) / sizeof(wnames[0]) == wname_count, "one name per table index");

// Codes 16 to 20; 16 has no constant and so no name.
const wchar_t* const late_wnames[] = {nullptr, L"REG_EMPTY", L"REG_ECOMPLEXITY", L"REG_ESTACK",
                                      L"REG_E_UNKNOWN"};
static_assert(sizeof(late_wnames) / sizeof(late_wnames[0])
                  == regex_constants::error_count - wname_count,
              "one entry per code from 16 to the last code");

namespace {

typedef basic_regex<wchar_t> wide_regex;

bool is_compiled(const regex_tW* e)
{
    return e->re_magic == wmagic_value && e->guts != nullptr;
}

wide_regex& owned(const regex_tW* e)
{
    return *static_cast<wide_regex*>(e->guts);
}

const wchar_t* code_wname(int code)
{
    if (code < 0 || code >= regex_constants::error_count)
        return nullptr;
    return code < wname_count ? wnames[code] : late_wnames[code - wname_count];
}

regsize_t wanswer(const wchar_t* text, wchar_t* buf, regsize_t buf_size)
{
    const regsize_t len = std::wcslen(text);
    if (len < buf_size)
        std::wmemcpy(buf, text, len + 1);
    return len + 1;
}

// A narrow message widened one char per element. Through unsigned char, so that a catalog text
// with bytes above 127 gives the code points 128-255 rather than negative wchar_t values.
regsize_t wanswer(const char* text, wchar_t* buf, regsize_t buf_size)
{
    const regsize_t len = std::strlen(text);
    if (len < buf_size) {
        for (regsize_t i = 0; i <= len; ++i)
            buf[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    return len + 1;
}

} // namespace
} // namespace re_detail

extern "C" {

int regcompW(regex_tW* e, const wchar_t* ptr, int f) noexcept
{
    if (e == nullptr)
        return REG_BADPAT;
    const wchar_t* end = nullptr;
    if (ptr != nullptr)
        end = (f & REG_USEENDP) ? e->re_endp : ptr + std::wcslen(ptr);
    if (ptr == nullptr || end == nullptr || std::less<const wchar_t*>()(end, ptr)) {
        regfreeW(e);
        return REG_BADPAT;
    }
    if (!re_detail::is_compiled(e)) {
        e->guts = nullptr;
        try {
            e->guts = new re_detail::wide_regex();
        } catch (...) {
            e->re_magic = 0;
            return REG_ESPACE;
        }
    }
    e->eflags = (f & REG_NEWLINE) ? regex_constants::match_not_dot_newline
                                  : regex_constants::match_default;
    e->re_magic = wmagic_value;
    int result;
    try {
        re_detail::wide_regex& re = re_detail::owned(e);
        result = static_cast<int>(re.set_expression(ptr, end, re_detail::posix_compile_options(f)));
        e->re_nsub = (result == 0 && re.mark_count() > 0) ? re.mark_count() - 1 : 0;
    } catch (const regex_error& x) {
        result = static_cast<int>(x.code());
    } catch (...) {
        result = static_cast<int>(REG_E_UNKNOWN);
    }
    if (result != 0)
        regfreeW(e);
    return result;
}

int regexecW(const regex_tW* e, const wchar_t* buf, regsize_t n, regmatch_t* array,
             int eflags) noexcept
{
    if (e == nullptr || !re_detail::is_compiled(e) || buf == nullptr)
        return REG_BADPAT;
    if (array == nullptr && (n != 0 || (eflags & REG_BOUNDED)))
        return REG_BADPAT;
    const wchar_t* first = buf;
    const wchar_t* last;
    if (eflags & REG_BOUNDED) {
        if (array[0].rm_so < 0 || array[0].rm_eo < array[0].rm_so)
            return REG_BADPAT;
        first = buf + array[0].rm_so;
        last = buf + array[0].rm_eo;
    } else {
        last = buf + std::wcslen(buf);
    }
    try {
        match_results<const wchar_t*> m;
        if (!regex_search(first, last, m, re_detail::owned(e),
                          re_detail::posix_exec_flags(e->eflags, eflags)))
            return REG_NOMATCH;
        const regsize_t reported = std::min<regsize_t>(e->re_nsub + 1, m.size());
        for (regsize_t i = 0; i < n; ++i) {
            array[i].rm_so = -1;
            array[i].rm_eo = -1;
            if (i < reported) {
                const sub_match<const wchar_t*>& s = m[static_cast<int>(i)];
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

regsize_t regerrorW(int code, const regex_tW* e, wchar_t* buf, regsize_t buf_size) noexcept
{
    if (buf == nullptr)
        buf_size = 0;
    if (code & REG_CODENAME) {
        const wchar_t* name = re_detail::code_wname(code & ~REG_CODENAME);
        return name ? re_detail::wanswer(name, buf, buf_size) : 0;
    }
    if (code == REG_NAMECODE) {
        if (e == nullptr || e->re_endp == nullptr)
            return 0;
        int index = 0;
        for (int i = 0; i < re_detail::wname_count; ++i) {
            if (std::wcscmp(e->re_endp, re_detail::wnames[i]) == 0) {
                index = i;
                break;
            }
        }
        wchar_t text[5];
        std::swprintf(text, sizeof text / sizeof text[0], L"%d", index);
        return re_detail::wanswer(text, buf, buf_size);
    }
    if (code >= 0 && code < regex_constants::error_count) {
        const regex_constants::error_type c = static_cast<regex_constants::error_type>(code);
        if (e != nullptr && re_detail::is_compiled(e)) {
            try {
                const std::string text = re_detail::owned(e).get_traits().error_string(c);
                return re_detail::wanswer(text.c_str(), buf, buf_size);
            } catch (...) {
                // The built-in text below is static and cannot fail.
            }
        }
        return re_detail::wanswer(re_detail::get_default_error_string(c), buf, buf_size);
    }
    if (buf_size != 0)
        buf[0] = L'\0';
    return 0;
}

void regfreeW(regex_tW* e) noexcept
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
