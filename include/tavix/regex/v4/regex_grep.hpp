// SPDX-License-Identifier: MIT
// regex_grep: calls a predicate for every match of an expression in a text until the predicate
// returns false. One matcher serves the whole walk; after an empty match it first looks for a
// non-empty match at the same place. The text is only read.
#ifndef TAVIX_REGEX_V4_REGEX_GREP_HPP
#define TAVIX_REGEX_V4_REGEX_GREP_HPP

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/perl_matcher.hpp>

namespace tavix {

// foo is called with the current match_results (const reference) and returns whether to go
// on; it is taken by value, as predicates are. Returns the number of matches passed to foo.
template <class Predicate, class BidiIterator, class charT, class traits>
unsigned int regex_grep(Predicate foo, BidiIterator first, BidiIterator last, const basic_regex<charT, traits>& e,
                        match_flag_type flags = regex_constants::match_default)
{
    if (e.flags() & regex_constants::fail_flag)
        return 0;

    typedef match_results<BidiIterator> results_type;
    typedef typename results_type::allocator_type match_allocator_type;

    results_type m;
    re_detail::perl_matcher<BidiIterator, match_allocator_type, traits> matcher(first, last, m, e, flags);
    const match_flag_type retry = regex_constants::match_not_null | regex_constants::match_continuous;
    unsigned int count = 0;
    while (matcher.find()) {
        ++count;
        if (!foo(m))
            return count;
        // A match that reaches the end is the last: no empty match at the very end follows it.
        if (m[0].second == last)
            return count;
        if (m.length(0) != 0)
            continue;
        // An empty match: a non-empty match may still start right here.
        const results_type m2(m);
        matcher.setf(retry);
        if (matcher.find()) {
            ++count;
            if (!foo(m))
                return count;
        } else {
            m = m2;
        }
        matcher.unsetf(retry & ~flags);
    }
    return count;
}

} // namespace tavix

#endif
