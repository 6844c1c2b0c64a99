// SPDX-License-Identifier: MIT
// Literal prefilters: the scans that skip text where no match can begin because every match
// starts with known bytes. They only ever skip positions the plain start-map loop would reject
// or whose attempt is certain to fail, so turning them off changes no result, only the work.
#ifndef TAVIX_REGEX_V4_LITERAL_SEARCH_HPP
#define TAVIX_REGEX_V4_LITERAL_SEARCH_HPP

#include <tavix/regex/config.hpp>

namespace tavix {
namespace re_detail {

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Whether searches use the prefilters; process-wide, read once per search. Tests turn them off
// to check that the fast paths and the plain start-map loop give the same answers.
TAVIX_REGEX_DECL bool prefilters_enabled() noexcept;
// Returns the previous setting.
TAVIX_REGEX_DECL bool testing_only_set_prefilters(bool enabled) noexcept;
#else
constexpr bool prefilters_enabled() noexcept { return true; }
#endif

} // namespace re_detail
} // namespace tavix

#endif
