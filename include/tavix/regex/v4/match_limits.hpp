// SPDX-License-Identifier: MIT
// match_limits: the bound on the work of one search that a caller may set per call, and the
// library's default rule for it. Passed by value to the matcher, so a compiled expression stays
// immutable and may be shared by threads that search with different limits.
#ifndef TAVIX_REGEX_V4_MATCH_LIMITS_HPP
#define TAVIX_REGEX_V4_MATCH_LIMITS_HPP

#include <cstddef>
#include <cstdint>

#include <tavix/regex/config.hpp>

namespace tavix {

// Limits of one regex_search, regex_match or iterator. One unit of work is one state executed,
// one character a repeat scans or gives back, or one character a literal or a back-reference
// compares. A search that spends more than max_work units throws regex_limit_error (bound()
// work_budget, "Memory exhausted"). 0, the default, takes default_work_budget of the pattern's
// and the text's lengths for the search and default_attempt_budget for each start position it
// tries; a caller's max_work bounds the search alone, so that a caller may let one costly attempt
// run. A negative value counts as 0.
struct match_limits {
    std::ptrdiff_t max_work = 0;
};

// The default work budget of a search over text_length characters with a pattern of
// pattern_length characters: TAVIX_REGEX_WORK_FLOOR + TAVIX_REGEX_WORK_FACTOR * pattern_length *
// text_length, saturating at the largest std::ptrdiff_t.
constexpr std::ptrdiff_t default_work_budget(std::size_t pattern_length, std::size_t text_length)
{
    constexpr std::uint64_t most = static_cast<std::uint64_t>(PTRDIFF_MAX);
    constexpr std::uint64_t floor = TAVIX_REGEX_WORK_FLOOR;
    constexpr std::uint64_t factor = TAVIX_REGEX_WORK_FACTOR;
    static_assert(floor > 0 && floor < most, "the floor must be a positive std::ptrdiff_t");
    static_assert(factor > 0, "the factor must be positive");
    const std::uint64_t m = pattern_length ? pattern_length : 1;
    const std::uint64_t n = text_length;
    // Every search computes this: multiplications checked for overflow, not a division.
    std::uint64_t work = 0;
    if (__builtin_mul_overflow(factor, m, &work) || __builtin_mul_overflow(work, n, &work) || work > most - floor)
        return PTRDIFF_MAX;
    return static_cast<std::ptrdiff_t>(floor + work);
}

// The default work budget of one attempt, the run of the matcher from one start position, over
// text_length characters with a pattern of pattern_length characters: TAVIX_REGEX_WORK_FLOOR +
// TAVIX_REGEX_ATTEMPT_FACTOR * (pattern_length + text_length), saturating at the largest
// std::ptrdiff_t. A runaway (exponential) attempt spends it long before the search's budget,
// which allows every start position the work of the whole pattern.
constexpr std::ptrdiff_t default_attempt_budget(std::size_t pattern_length, std::size_t text_length)
{
    constexpr std::uint64_t most = static_cast<std::uint64_t>(PTRDIFF_MAX);
    constexpr std::uint64_t floor = TAVIX_REGEX_WORK_FLOOR;
    constexpr std::uint64_t factor = TAVIX_REGEX_ATTEMPT_FACTOR;
    static_assert(factor > 0, "the attempt factor must be positive");
    std::uint64_t work = 0;
    if (__builtin_add_overflow(static_cast<std::uint64_t>(pattern_length), static_cast<std::uint64_t>(text_length),
                               &work)
        || __builtin_mul_overflow(factor, work, &work) || work > most - floor)
        return PTRDIFF_MAX;
    return static_cast<std::ptrdiff_t>(floor + work);
}

} // namespace tavix

#endif
