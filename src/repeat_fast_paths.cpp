// SPDX-License-Identifier: MIT
// The single-repeat fast-path switch of the test build.
#include <tavix/regex/v4/states.hpp>

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <cstdlib>
#include <cstring>

namespace tavix {
namespace re_detail {

namespace {
// TAVIX_REGEX_TEST_REPEAT_FAST_PATHS=off starts a test program with the fast paths off, so that
// one test binary runs its tables on the plain path too.
bool initial_fast_paths() noexcept
{
    const char* v = std::getenv("TAVIX_REGEX_TEST_REPEAT_FAST_PATHS");
    return !(v && std::strcmp(v, "off") == 0);
}
}

std::atomic<bool> repeat_fast_paths_on{initial_fast_paths()};

bool testing_only_set_repeat_fast_paths(bool enabled) noexcept
{
    return repeat_fast_paths_on.exchange(enabled, std::memory_order_relaxed);
}

} // namespace re_detail
} // namespace tavix
#endif
