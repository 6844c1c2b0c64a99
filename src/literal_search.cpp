// SPDX-License-Identifier: MIT
// The prefilter switch of the test build.
#include <tavix/regex/v4/literal_search.hpp>

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>

namespace tavix {
namespace re_detail {

namespace {
std::atomic<bool> prefilters_on{true};
}

bool prefilters_enabled() noexcept
{
    return prefilters_on.load(std::memory_order_relaxed);
}

bool testing_only_set_prefilters(bool enabled) noexcept
{
    return prefilters_on.exchange(enabled, std::memory_order_relaxed);
}

} // namespace re_detail
} // namespace tavix
#endif
