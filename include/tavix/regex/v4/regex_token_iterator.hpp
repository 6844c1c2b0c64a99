// SPDX-License-Identifier: MIT
// regex_token_iterator: walks the fields of a text rather than its matches. Each match yields the
// sub-expressions chosen by a list of indexes, where -1 stands for the text between the previous
// match and this one; after the last match, -1 also yields the rest of the text. Built on
// regex_iterator, whose copy-on-write state it shares; it never modifies the text it walks.
#ifndef TAVIX_REGEX_V4_REGEX_TOKEN_ITERATOR_HPP
#define TAVIX_REGEX_V4_REGEX_TOKEN_ITERATOR_HPP

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/regex_iterator.hpp>
#include <tavix/regex/v4/sub_match.hpp>

namespace tavix {

// Forward iterator over the fields of a text: for every match of an expression, the
// sub-expressions named by a list of indexes, in list order. Index 0 is the whole match, n the
// n-th group (an index past the group count gives an unmatched, empty field) and -1 the text
// between the previous match (or the start) and this match. When the list holds -1, the text
// after the last match is one more field if it is not empty, and a text with no match at all is
// one field (even when it is empty). The default-constructed iterator is the end of every
// sequence. The text must outlive the iterator; the expression need not.
template <class BidirectionalIterator,
          class charT = typename std::iterator_traits<BidirectionalIterator>::value_type,
          class traits = regex_traits<charT>>
class regex_token_iterator {
    typedef regex_iterator<BidirectionalIterator, charT, traits> position_iterator;

public:
    typedef basic_regex<charT, traits> regex_type;
    typedef sub_match<BidirectionalIterator> value_type;
    typedef typename std::iterator_traits<BidirectionalIterator>::difference_type difference_type;
    typedef const value_type* pointer;
    typedef const value_type& reference;
    typedef std::forward_iterator_tag iterator_category;

    // The end-of-sequence iterator.
    regex_token_iterator() : m_index(0), m_state(state_end) {}

    // Fields of [a, b): sub-expression submatch of every match of re (-1: the text between).
    regex_token_iterator(BidirectionalIterator a, BidirectionalIterator b, const regex_type& re,
                         int submatch = 0, match_flag_type m = regex_constants::match_default)
        : m_position(a, b, re, m), m_subs(1, submatch), m_index(0), m_state(state_end)
    {
        init(a, b);
    }

    // Fields of [a, b): for every match, the sub-expressions listed in submatches, in order.
    regex_token_iterator(BidirectionalIterator a, BidirectionalIterator b, const regex_type& re,
                         const std::vector<int>& submatches,
                         match_flag_type m = regex_constants::match_default)
        : m_position(a, b, re, m), m_subs(submatches), m_index(0), m_state(state_end)
    {
        init(a, b);
    }

    // Fields of [a, b): for every match, the sub-expressions listed in submatches, in order.
    regex_token_iterator(BidirectionalIterator a, BidirectionalIterator b, const regex_type& re,
                         std::initializer_list<int> submatches,
                         match_flag_type m = regex_constants::match_default)
        : m_position(a, b, re, m), m_subs(submatches), m_index(0), m_state(state_end)
    {
        init(a, b);
    }

    // Fields of [a, b): for every match, the sub-expressions listed in the array, in order.
    template <std::size_t N>
    regex_token_iterator(BidirectionalIterator a, BidirectionalIterator b, const regex_type& re,
                         const int (&submatches)[N],
                         match_flag_type m = regex_constants::match_default)
        : m_position(a, b, re, m), m_subs(submatches, submatches + N), m_index(0),
          m_state(state_end)
    {
        init(a, b);
    }

    // Equal when both are the end, when both are the final field and those fields compare
    // equal as sub_match values, or when both stand on the same field of the same match
    // sequence with the same index list.
    bool operator==(const regex_token_iterator& that) const
    {
        if (m_state != that.m_state)
            return false;
        switch (m_state) {
        case state_end:
            return true;
        case state_suffix:
            return m_suffix == that.m_suffix;
        case state_match:
            return (m_position == that.m_position) && (m_index == that.m_index)
                   && (m_subs == that.m_subs);
        }
        return false;
    }
    bool operator!=(const regex_token_iterator& that) const { return !(*this == that); }

    // The current field. The end iterator reads as an unmatched, empty field.
    const value_type& operator*() const
    {
        switch (m_state) {
        case state_end:
            break;
        case state_suffix:
            return m_suffix;
        case state_match:
            return current_field(*m_position, m_subs[m_index]);
        }
        return m_suffix;
    }
    const value_type* operator->() const { return &(**this); }

    // Moves to the next index of the list, or to the first index at the next match, or to the
    // final field. Advancing the end iterator leaves it the end iterator.
    regex_token_iterator& operator++()
    {
        switch (m_state) {
        case state_end:
            break;
        case state_suffix:
            m_state = state_end;
            m_suffix = value_type();
            break;
        case state_match:
            advance();
            break;
        }
        return *this;
    }
    regex_token_iterator operator++(int)
    {
        regex_token_iterator result(*this);
        ++(*this);
        return result;
    }

private:
    enum state_type {
        state_end,    // past the last field
        state_suffix, // on the final field, held in m_suffix
        state_match   // on field m_subs[m_index] of the match m_position stands on
    };

    bool wants_between() const { return std::find(m_subs.begin(), m_subs.end(), -1) != m_subs.end(); }

    // Indexes other than -1 and 0..size()-1 read as the results' entry for "out of range"; they
    // are not passed on as such, since the results add 2 to a signed index.
    static const value_type& current_field(const match_results<BidirectionalIterator>& what, int sub)
    {
        if (sub == -1)
            return what.prefix();
        if (sub < 0 || static_cast<std::size_t>(sub) >= what.size())
            return what[static_cast<int>(what.size())];
        return what[sub];
    }

    void init(BidirectionalIterator a, BidirectionalIterator b)
    {
        if (m_subs.empty()) {
            // No index asks for anything: the sequence is empty.
            m_state = state_end;
            m_position = position_iterator();
        } else if (m_position != position_iterator()) {
            m_state = state_match;
        } else if (wants_between()) {
            set_suffix(a, b);
        } else {
            m_state = state_end;
        }
    }

    void advance()
    {
        if (m_index + 1 < m_subs.size()) {
            ++m_index;
            return;
        }
        m_index = 0;
        // The text after this match is the final field if no match follows. Kept as a value, not
        // as a copy of m_position, which would make the step copy the shared match state.
        const value_type rest = m_position->suffix();
        ++m_position;
        if (m_position != position_iterator())
            return;
        if (wants_between() && rest.length() != 0)
            set_suffix(rest.first, rest.second);
        else
            m_state = state_end;
    }

    void set_suffix(BidirectionalIterator first, BidirectionalIterator last)
    {
        m_state = state_suffix;
        m_suffix.first = first;
        m_suffix.second = last;
        m_suffix.matched = true;
    }

    position_iterator m_position; // the current match; the end iterator once matches run out
    value_type m_suffix;          // the final field while m_state is state_suffix
    std::vector<int> m_subs;      // indexes to yield per match, in order; -1 is the text between
    std::size_t m_index;          // position in m_subs of the current field (state_match)
    state_type m_state;           // which of the three kinds of position this is
};

// Fields of a C string.
typedef regex_token_iterator<const char*> cregex_token_iterator;
// Fields of a std::string.
typedef regex_token_iterator<std::string::const_iterator> sregex_token_iterator;
// Fields of a wide C string.
typedef regex_token_iterator<const wchar_t*> wcregex_token_iterator;
// Fields of a std::wstring.
typedef regex_token_iterator<std::wstring::const_iterator> wsregex_token_iterator;

} // namespace tavix

#endif
