// SPDX-License-Identifier: MIT
// regex_search: whether some sub-range of a text matches an expression, with the captures of the
// first such match (leftmost; under POSIX rules also longest). Builds one matcher per call on the
// caller's stack. Never keeps anything between calls.
#ifndef TAVIX_REGEX_V4_REGEX_SEARCH_HPP
#define TAVIX_REGEX_V4_REGEX_SEARCH_HPP

#include <string>

#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_limits.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/perl_matcher.hpp>

namespace tavix {

// With limits, the search spends at most limits.max_work units of work instead of the default
// budget (match_limits.hpp), and throws regex_limit_error past it.
template <class BidiIterator, class Allocator, class charT, class traits>
bool regex_search(BidiIterator first, BidiIterator last, match_results<BidiIterator, Allocator>& m,
                  const basic_regex<charT, traits>& e, match_flag_type flags, const match_limits& limits)
{
    if (e.flags() & regex_constants::fail_flag)
        return false;
    re_detail::perl_matcher<BidiIterator, Allocator, traits> matcher(first, last, m, e, flags);
    if (limits.max_work > 0)
        matcher.set_limits(limits);
    return matcher.find();
}

template <class BidiIterator, class Allocator, class charT, class traits>
bool regex_search(BidiIterator first, BidiIterator last, match_results<BidiIterator, Allocator>& m,
                  const basic_regex<charT, traits>& e, match_flag_type flags = regex_constants::match_default)
{
    return regex_search(first, last, m, e, flags, match_limits());
}

// Without results nobody sees the groups, so none are filled in.
template <class BidiIterator, class charT, class traits>
bool regex_search(BidiIterator first, BidiIterator last, const basic_regex<charT, traits>& e,
                  match_flag_type flags = regex_constants::match_default)
{
    match_results<BidiIterator> m;
    return regex_search(first, last, m, e, flags | regex_constants::match_nosubs);
}

template <class charT, class Allocator, class traits>
bool regex_search(const charT* str, match_results<const charT*, Allocator>& m, const basic_regex<charT, traits>& e,
                  match_flag_type flags = regex_constants::match_default)
{
    return regex_search(str, str + traits::length(str), m, e, flags);
}

template <class charT, class traits>
bool regex_search(const charT* str, const basic_regex<charT, traits>& e,
                  match_flag_type flags = regex_constants::match_default)
{
    return regex_search(str, str + traits::length(str), e, flags);
}

template <class ST, class SA, class Allocator, class charT, class traits>
bool regex_search(const std::basic_string<charT, ST, SA>& s,
                  match_results<typename std::basic_string<charT, ST, SA>::const_iterator, Allocator>& m,
                  const basic_regex<charT, traits>& e, match_flag_type flags = regex_constants::match_default)
{
    return regex_search(s.begin(), s.end(), m, e, flags);
}

// The results would point into a temporary that is gone when the call returns.
template <class ST, class SA, class Allocator, class charT, class traits>
bool regex_search(const std::basic_string<charT, ST, SA>&&,
                  match_results<typename std::basic_string<charT, ST, SA>::const_iterator, Allocator>&,
                  const basic_regex<charT, traits>&, match_flag_type = regex_constants::match_default) = delete;

template <class ST, class SA, class charT, class traits>
bool regex_search(const std::basic_string<charT, ST, SA>& s, const basic_regex<charT, traits>& e,
                  match_flag_type flags = regex_constants::match_default)
{
    return regex_search(s.begin(), s.end(), e, flags);
}

} // namespace tavix

#endif
