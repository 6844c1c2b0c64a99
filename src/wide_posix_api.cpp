// SPDX-License-Identifier: MIT
// The wide POSIX-style C functions: regcompW, regexecW, regerrorW, regfreeW over regex_tW
// records, and the wide name table, entry for entry the narrow one. The functions themselves are
// written once, over the character type, in posix_functions.hpp.
#include "posix_functions.hpp"

namespace tavix {
namespace re_detail {

#define TAVIX_REG_WIDE(text) L##text
const wchar_t* const wnames[] = {TAVIX_REG_CODE_NAMES(TAVIX_REG_WIDE)};
const wchar_t* const late_wnames[] = {TAVIX_REG_LATE_CODE_NAMES(TAVIX_REG_WIDE)};
#undef TAVIX_REG_WIDE

} // namespace re_detail

extern "C" {

int regcompW(regex_tW* e, const wchar_t* ptr, int f) noexcept
{
    return re_detail::posix_compile<wchar_t>(e, ptr, f);
}

int regexecW(const regex_tW* e, const wchar_t* buf, regsize_t n, regmatch_t* array, int eflags) noexcept
{
    return re_detail::posix_execute<wchar_t>(e, buf, n, array, eflags);
}

regsize_t regerrorW(int code, const regex_tW* e, wchar_t* buf, regsize_t buf_size) noexcept
{
    return re_detail::posix_describe<wchar_t>(code, e, buf, buf_size);
}

void regfreeW(regex_tW* e) noexcept { re_detail::posix_free<wchar_t>(e); }

} // extern "C"
} // namespace tavix
