// SPDX-License-Identifier: MIT
// The first match of a pattern in a text as flattened (start, end) offsets per sub-match, -1 for
// a group that took part in nothing, empty for no match: the form the match tables state their
// expectations in, for any character type.
#ifndef TAVIX_TESTS_SEARCH_SPANS_HPP
#define TAVIX_TESTS_SEARCH_SPANS_HPP

#include <tavix/regex.hpp>

#include <string>
#include <vector>

namespace search_spans {

typedef std::vector<long> spans;

template <class charT>
spans search(const std::basic_string<charT>& pattern, tavix::regex_constants::syntax_option_type flags,
             const std::basic_string<charT>& text)
{
    const tavix::basic_regex<charT> e(pattern, flags);
    tavix::match_results<typename std::basic_string<charT>::const_iterator> m;
    spans got;
    if (tavix::regex_search(text, m, e))
        for (std::size_t i = 0; i < m.size(); ++i) {
            got.push_back(m[i].matched ? static_cast<long>(m.position(i)) : -1);
            got.push_back(m[i].matched ? static_cast<long>(m.position(i) + m.length(i)) : -1);
        }
    return got;
}

} // namespace search_spans

#endif
