// SPDX-License-Identifier: MIT
// Bounded string copying for the fixed 256-character path buffers of the file enumeration and the
// file searches. A copy that does not fit writes nothing and reports it; callers turn the report
// into std::overflow_error "String buffer too small". Nothing here allocates or keeps state.
#ifndef TAVIX_REGEX_V4_REGEX_WORKAROUND_HPP
#define TAVIX_REGEX_V4_REGEX_WORKAROUND_HPP

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace tavix {
namespace re_detail {

// Copies src with its terminator into dst, which holds size characters. Returns 0 on success;
// returns 1 and leaves dst untouched when src and its terminator do not fit. src and dst may
// overlap.
inline int strcpy_s(char* dst, std::size_t size, const char* src)
{
    const std::size_t len = std::strlen(src);
    if (len >= size)
        return 1;
    std::memmove(dst, src, len + 1);
    return 0;
}

// Appends src to the zero-terminated text in dst, which holds size characters. Returns 0 on
// success; returns 1 and leaves dst untouched when the joined text and its terminator do not
// fit, or when dst holds no terminator within its size.
inline int strcat_s(char* dst, std::size_t size, const char* src)
{
    const void* end = std::memchr(dst, '\0', size);
    if (end == nullptr)
        return 1;
    const std::size_t used = static_cast<std::size_t>(static_cast<const char*>(end) - dst);
    const std::size_t len = std::strlen(src);
    if (len >= size - used)
        return 1;
    std::memmove(dst + used, src, len + 1);
    return 0;
}

// Turns the result of strcpy_s or strcat_s into the library's overflow failure.
inline void overflow_error_if_not_zero(int result)
{
    if (result != 0)
        throw std::overflow_error("String buffer too small");
}

} // namespace re_detail
} // namespace tavix

#endif
