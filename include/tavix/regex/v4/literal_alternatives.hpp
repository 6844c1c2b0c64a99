// SPDX-License-Identifier: MIT
// The alternatives of a program that is nothing but an alternation of literal strings (with
// non-capturing groups around any of them): where the literal-set search has found a place where
// one of them begins, the match there is the alternative the matcher would choose, found here
// without an attempt. Built once by the compiler, immutable after, read concurrently.
#ifndef TAVIX_REGEX_V4_LITERAL_ALTERNATIVES_HPP
#define TAVIX_REGEX_V4_LITERAL_ALTERNATIVES_HPP

#include <cstddef>
#include <string>
#include <vector>

#include <tavix/regex/config.hpp>

namespace tavix {
namespace re_detail {

class literal_alternatives {
public:
    // in_order: every alternative, none empty, in the order the matcher tries them
    // (duplicates allowed: the first one counts).
    TAVIX_REGEX_DECL explicit literal_alternatives(const std::vector<std::string>& in_order);

    // The length of the match that begins at p, reading nothing at or past last; 0 when no
    // alternative begins there. Under leftmost-longest rules (longest) the longest alternative
    // that begins at p, else the first in order.
    TAVIX_REGEX_DECL std::size_t match_at(const char* p, const char* last, bool longest) const;

private:
    // The distinct alternatives in ascending byte order; for each, its place in the matcher's
    // order and the nearest earlier one that is a proper prefix of it (-1 for none). The ones
    // that begin at p are prefixes of each other: all lie on the prefix chain of the greatest
    // one not above the text there.
    std::vector<std::string> m_sorted;
    std::vector<unsigned> m_rank;
    std::vector<int> m_parent;
    std::size_t m_max_length = 0;
};

} // namespace re_detail
} // namespace tavix

#endif
