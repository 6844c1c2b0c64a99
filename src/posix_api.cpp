// SPDX-License-Identifier: MIT
// The narrow POSIX-style C functions: regcompA, regexecA, regerrorA, regfreeA over regex_tA
// records, and the narrow name table. The functions themselves are written once, over the
// character type, in posix_functions.hpp.
#include "posix_functions.hpp"

namespace tavix {
namespace re_detail {

#define TAVIX_REG_NARROW(text) text
const char* const names[] = {TAVIX_REG_CODE_NAMES(TAVIX_REG_NARROW)};
const char* const late_names[] = {TAVIX_REG_LATE_CODE_NAMES(TAVIX_REG_NARROW)};
#undef TAVIX_REG_NARROW

} // namespace re_detail

extern "C" {

int regcompA(regex_tA* e, const char* ptr, int f) noexcept
{
    return re_detail::posix_compile<char>(e, ptr, f);
}

int regexecA(const regex_tA* e, const char* buf, regsize_t n, regmatch_t* array, int eflags) noexcept
{
    return re_detail::posix_execute<char>(e, buf, n, array, eflags);
}

regsize_t regerrorA(int code, const regex_tA* e, char* buf, regsize_t buf_size) noexcept
{
    return re_detail::posix_describe<char>(code, e, buf, buf_size);
}

void regfreeA(regex_tA* e) noexcept { re_detail::posix_free<char>(e); }

} // extern "C"
} // namespace tavix
