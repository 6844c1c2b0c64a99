// SPDX-License-Identifier: MIT
// The engine switch of the test build.
#include <tavix/regex/v4/lazy_dfa.hpp>

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>

namespace tavix {
namespace re_detail {

namespace {
std::atomic<engine_choice> engine_on{engine_choice::automatic};
}

engine_choice engine_setting() noexcept
{
    return engine_on.load(std::memory_order_relaxed);
}

engine_choice testing_only_set_engine(engine_choice choice) noexcept
{
    return engine_on.exchange(choice, std::memory_order_relaxed);
}

} // namespace re_detail
} // namespace tavix
#endif
