// SPDX-License-Identifier: MIT
// The wide POSIX-style C functions: regcompW, regexecW, regerrorW, regfreeW, the twins of the
// narrow set over wchar_t text. Each compiled record owns one heap-allocated wide expression.
// Nothing thrown below ever crosses the C boundary, and no answer is truncated into a buffer
// that is too small.
#include <tavix/cregex.hpp>
#include <tavix/regex/v4/error_type.hpp>

#include <cstring>
#include <cwchar>

namespace tavix {
namespace re_detail {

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
        return re_detail::wanswer(re_detail::get_default_error_string(c), buf, buf_size);
    }
    if (buf_size != 0)
        buf[0] = L'\0';
    return 0;
}

} // extern "C"
} // namespace tavix
