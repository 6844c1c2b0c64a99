// SPDX-License-Identifier: MIT
// The value set test switch of the test build.
#include <tavix/regex/v4/set_membership.hpp>

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>

namespace tavix {
namespace re_detail {

std::atomic<bool> value_set_test_switch{true};

bool testing_only_set_value_set_test(bool enabled) noexcept
{
    return value_set_test_switch.exchange(enabled, std::memory_order_relaxed);
}

} // namespace re_detail
} // namespace tavix
#endif
