// SPDX-License-Identifier: MIT
// Sort-syntax detection: probes a traits class's transform with three one-character strings to
// learn where the primary part of its sort keys ends, so that transform_primary can cut keys
// without knowing the collation. Works on any traits class; keeps no state of its own.
#ifndef TAVIX_REGEX_V4_PRIMARY_TRANSFORM_HPP
#define TAVIX_REGEX_V4_PRIMARY_TRANSFORM_HPP

#include <cstddef>
#include <string>

namespace tavix {
namespace re_detail {

// Shapes of sort keys; the value is stored as the traits' collate type.
enum sort_syntax {
    sort_syntax_plain = 0,     // the key of a single character is the character itself
    sort_syntax_fixed = 1,     // the primary part is the first `delim` characters of the key
    sort_syntax_delimited = 2, // the primary part ends at the first `delim` character
    sort_syntax_unknown = 3    // none of these; primary keys come from lower-cased text
};

template <class S, class charT>
unsigned count_chars(const S& s, charT c)
{
    unsigned count = 0;
    for (std::size_t pos = 0; pos < s.size(); ++pos) {
        if (s[pos] == c)
            ++count;
    }
    return count;
}

// Finds the sort syntax of pt->transform and stores its delimiter (or primary length) in *delim.
template <class traits, class charT>
unsigned find_sort_syntax(const traits* pt, charT* delim)
{
    typedef std::basic_string<charT> string_type;

    const charT a[2] = {static_cast<charT>('a'), 0};
    string_type sa = pt->transform(a, a + 1);
    if (sa == a) {
        *delim = 0;
        return sort_syntax_plain;
    }
    const charT A[2] = {static_cast<charT>('A'), 0};
    string_type sA = pt->transform(A, A + 1);
    const charT c[2] = {static_cast<charT>(';'), 0};
    string_type sc = pt->transform(c, c + 1);

    // Length of the common prefix, counting the terminating NULs as characters, minus one: the
    // last position at which the keys of "a" and "A" still agree. operator[] at size() reads
    // the terminating NUL of a basic_string.
    int pos = 0;
    while (static_cast<std::size_t>(pos) <= sa.size() && static_cast<std::size_t>(pos) <= sA.size()
           && sa[pos] == sA[pos])
        ++pos;
    --pos;
    if (pos < 0) {
        *delim = 0;
        return sort_syntax_unknown;
    }

    const charT d = sa[pos];
    if (pos != 0 && count_chars(sa, d) == count_chars(sA, d) && count_chars(sa, d) == count_chars(sc, d)) {
        *delim = d;
        return sort_syntax_delimited;
    }
    if (sa.size() == sA.size() && sa.size() == sc.size()) {
        *delim = static_cast<charT>(pos + 1);
        return sort_syntax_fixed;
    }
    *delim = 0;
    return sort_syntax_unknown;
}

} // namespace re_detail
} // namespace tavix

#endif
