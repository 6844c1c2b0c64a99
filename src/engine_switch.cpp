// SPDX-License-Identifier: MIT
// The engine switch of the test build.
#include <tavix/regex/v4/lazy_dfa.hpp>

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tavix {
namespace re_detail {

namespace {
// TAVIX_REGEX_TEST_ENGINE=backtracker or =automaton sets the choice a test program starts with,
// so that one test binary runs its tables under either engine.
engine_choice initial_engine() noexcept
{
    const char* v = std::getenv("TAVIX_REGEX_TEST_ENGINE");
    if (v && std::strcmp(v, "backtracker") == 0)
        return engine_choice::backtracker;
    if (v && std::strcmp(v, "automaton") == 0)
        return engine_choice::automaton;
    return engine_choice::automatic;
}

std::atomic<engine_choice> engine_on{initial_engine()};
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
