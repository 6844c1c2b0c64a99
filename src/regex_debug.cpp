// SPDX-License-Identifier: MIT
// The build report: the compiler, standard library, platform and library settings this copy of
// the library was built with, one name=value per line on standard output.
#include <tavix/regex/regex_info.hpp>

#include <cstdio>

#include <tavix/regex/config.hpp>

namespace tavix {

void print_regex_library_info()
{
    std::printf("version=%s\n", TAVIX_REGEX_VERSION_STRING);
#if defined(__clang__)
    std::printf("compiler=clang %s\n", __clang_version__);
#elif defined(__GNUC__)
    std::printf("compiler=g++ %d.%d.%d\n", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
#if defined(_GLIBCXX_RELEASE)
    std::printf("standard_library=libstdc++ %d\n", _GLIBCXX_RELEASE);
#endif
#if defined(__linux__)
    std::printf("platform=linux\n");
#endif
    std::printf("cplusplus=%ld\n", static_cast<long>(__cplusplus));
    std::printf("wchar_t_bits=%u\n", static_cast<unsigned>(sizeof(wchar_t) * 8));
    std::printf("TAVIX_REGEX_BLOCKSIZE=%d\n", TAVIX_REGEX_BLOCKSIZE);
    std::printf("TAVIX_REGEX_MAX_BLOCKS=%d\n", TAVIX_REGEX_MAX_BLOCKS);
    std::printf("TAVIX_REGEX_MAX_CACHE_BLOCKS=%d\n", TAVIX_REGEX_MAX_CACHE_BLOCKS);
    std::printf("TAVIX_REGEX_MAX_STATE_COUNT=%ld\n", static_cast<long>(TAVIX_REGEX_MAX_STATE_COUNT));
    std::printf("TAVIX_REGEX_MAX_NESTING_DEPTH=%d\n", TAVIX_REGEX_MAX_NESTING_DEPTH);
}

} // namespace tavix
