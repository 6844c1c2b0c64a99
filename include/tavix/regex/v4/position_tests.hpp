// SPDX-License-Identifier: MIT
// The zero-width tests of a text position (line and text edges, word boundaries) and the dot's
// character test, under the match flags. Shared by every engine that runs a program, so that
// they all answer these questions the same way. Each reads only [base, last) and, under
// match_prev_avail, the one character before base.
#ifndef TAVIX_REGEX_V4_POSITION_TESTS_HPP
#define TAVIX_REGEX_V4_POSITION_TESTS_HPP

#include <cstddef>
#include <iterator>

#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// The text an engine searches and the flags that say what lies beyond its ends.
template <class BidiIterator>
struct text_edges {
    BidiIterator base; // start of the searched text
    BidiIterator last; // its end
    match_flag_type flags;

    // No character before position can be read.
    bool at_text_start(BidiIterator position) const
    {
        return position == base && !(flags & regex_constants::match_prev_avail);
    }
};

template <class BidiIterator>
bool at_line_start(const text_edges<BidiIterator>& t, BidiIterator position)
{
    using namespace regex_constants;
    typedef typename std::iterator_traits<BidiIterator>::value_type char_type;
    if (position == t.base) {
        if (!(t.flags & match_prev_avail))
            return !(t.flags & match_not_bol);
    } else if (t.flags & match_single_line) {
        return false;
    }
    BidiIterator before(position);
    --before;
    const char_type prev = *before;
    if (!is_separator(prev))
        return false;
    // Never between the two halves of a CR-LF pair.
    return position == t.last || prev != static_cast<char_type>('\r') || *position != static_cast<char_type>('\n');
}

template <class BidiIterator>
bool at_line_end(const text_edges<BidiIterator>& t, BidiIterator position)
{
    using namespace regex_constants;
    typedef typename std::iterator_traits<BidiIterator>::value_type char_type;
    if (position == t.last)
        return !(t.flags & match_not_eol);
    if ((t.flags & match_single_line) || !is_separator(*position))
        return false;
    if (position != t.base || (t.flags & match_prev_avail)) {
        BidiIterator before(position);
        --before;
        if (*before == static_cast<char_type>('\r') && *position == static_cast<char_type>('\n'))
            return false;
    }
    return true;
}

// is_word(c) answers whether c is a word character.
template <class BidiIterator, class IsWord>
bool at_word_boundary(const text_edges<BidiIterator>& t, BidiIterator position, IsWord is_word)
{
    using namespace regex_constants;
    bool b = position != t.last ? is_word(*position) : (t.flags & match_not_eow) != 0;
    if (t.at_text_start(position)) {
        if (t.flags & match_not_bow)
            b = !b;
    } else {
        BidiIterator before(position);
        --before;
        b ^= is_word(*before);
    }
    return b;
}

template <class BidiIterator, class IsWord>
bool within_word(const text_edges<BidiIterator>& t, BidiIterator position, IsWord is_word)
{
    if (position == t.last || !is_word(*position) || t.at_text_start(position))
        return false;
    BidiIterator before(position);
    --before;
    return is_word(*before);
}

template <class BidiIterator, class IsWord>
bool at_word_start(const text_edges<BidiIterator>& t, BidiIterator position, IsWord is_word)
{
    if (position == t.last || !is_word(*position))
        return false;
    if (t.at_text_start(position))
        return !(t.flags & regex_constants::match_not_bow);
    BidiIterator before(position);
    --before;
    return !is_word(*before);
}

template <class BidiIterator, class IsWord>
bool at_word_end(const text_edges<BidiIterator>& t, BidiIterator position, IsWord is_word)
{
    if (t.at_text_start(position))
        return false;
    BidiIterator before(position);
    --before;
    if (!is_word(*before))
        return false;
    if (position == t.last)
        return !(t.flags & regex_constants::match_not_eow);
    return !is_word(*position);
}

template <class BidiIterator>
bool at_buffer_start(const text_edges<BidiIterator>& t, BidiIterator position)
{
    return position == t.base && !(t.flags & regex_constants::match_not_bob);
}

template <class BidiIterator>
bool at_buffer_end(const text_edges<BidiIterator>& t, BidiIterator position)
{
    return position == t.last && !(t.flags & regex_constants::match_not_eob);
}

// \Z: only line separators (after folding with translate) lie between position and the end.
// scanned receives the number of separators passed over.
template <class BidiIterator, class Translate>
bool before_soft_buffer_end(const text_edges<BidiIterator>& t, BidiIterator position, Translate translate,
                            std::ptrdiff_t& scanned)
{
    scanned = 0;
    if (t.flags & regex_constants::match_not_eob)
        return false;
    for (; position != t.last && is_separator(translate(*position)); ++position)
        ++scanned;
    return position == t.last;
}

// The dot's test of one character. any_mask is 3, or 2 under match_not_dot_newline.
template <class charT>
bool wild_accepts(const re_dot* dot, charT c, unsigned char any_mask, match_flag_type flags)
{
    if (is_separator(c) && (dot->mask & any_mask) == 0)
        return false;
    return c != charT(0) || !(flags & regex_constants::match_not_dot_null);
}

inline unsigned char wild_any_mask(match_flag_type flags)
{
    return static_cast<unsigned char>((flags & regex_constants::match_not_dot_newline) ? 2 : 3);
}

} // namespace re_detail
} // namespace tavix

#endif
