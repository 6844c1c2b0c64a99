// SPDX-License-Identifier: MIT
// regex_split: cuts a string into fields at the matches of an expression, through regex_grep and
// the predicate split_pred. The string is modified: what was consumed is erased, and only after
// the search has finished, so an exception from the search leaves the string unchanged.
#ifndef TAVIX_REGEX_V4_REGEX_SPLIT_HPP
#define TAVIX_REGEX_V4_REGEX_SPLIT_HPP

#include <cstddef>
#include <string>
#include <vector>
#include <iterator>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_grep.hpp>

namespace tavix {
namespace re_detail {

// Writes the fields of one match: the texts of its sub-expressions when the expression has any,
// else the text between the previous match and this one. The three pointers belong to
// regex_split, which outlives every copy of the predicate.
template <class OutputIterator, class charT, class Traits1, class Alloc1>
class split_pred {
    typedef std::basic_string<charT, Traits1, Alloc1> string_type;
    typedef typename string_type::const_iterator iterator_type;

    iterator_type* p_last;   // end of the text consumed so far
    OutputIterator* p_out;   // where fields go
    std::size_t* p_max;      // fields still allowed
    std::size_t initial_max; // *p_max when built: nothing written while they are equal

public:
    split_pred(iterator_type* a, OutputIterator* b, std::size_t* c)
        : p_last(a), p_out(b), p_max(c), initial_max(*c)
    {
    }

    bool operator()(const match_results<iterator_type>& what)
    {
        // No field left to write: stop before writing, never count below 0.
        if (*p_max == 0)
            return false;
        *p_last = what[0].second;
        if (what.size() > 1) {
            for (unsigned i = 1; i < what.size(); ++i) {
                const auto& sub = what[static_cast<int>(i)];
                *(*p_out) = sub.matched ? string_type(sub.first, sub.second) : string_type();
                ++(*p_out);
                if (--(*p_max) == 0)
                    return false;
            }
            return *p_max != 0;
        }
        // A delimiter at the very start yields no empty first field; between two adjacent
        // delimiters it does.
        const auto& sub = what[-1];
        if ((sub.first != sub.second) || (*p_max != initial_max)) {
            *(*p_out) = string_type(sub.first, sub.second);
            ++(*p_out);
            return --(*p_max) != 0;
        }
        return true;
    }
};

} // namespace re_detail

// Returns the number of fields written to out (at most max_split). A max_split of 0 writes
// nothing and leaves s unchanged. Without sub-expressions the text after the last match is one
// more field and s ends empty; with sub-expressions only their texts are fields and s keeps
// what follows the last match.
template <class OutputIterator, class charT, class Traits1, class Alloc1, class Traits2>
std::size_t regex_split(OutputIterator out, std::basic_string<charT, Traits1, Alloc1>& s,
                        const basic_regex<charT, Traits2>& e,
                        match_flag_type flags = regex_constants::match_default,
                        std::size_t max_split = static_cast<std::size_t>(-1))
{
    typedef typename std::basic_string<charT, Traits1, Alloc1>::const_iterator ci_t;
    if (max_split == 0)
        return 0;
    ci_t last = s.cbegin();
    const std::size_t init_size = max_split;
    re_detail::split_pred<OutputIterator, charT, Traits1, Alloc1> pred(&last, &out, &max_split);
    regex_grep(pred, s.cbegin(), s.cend(), e, flags);
    if (max_split && (last != s.cend()) && (e.mark_count() == 1)) {
        *out = std::basic_string<charT, Traits1, Alloc1>(last, s.cend());
        ++out;
        last = s.cend();
        --max_split;
    }
    s.erase(0, static_cast<std::size_t>(last - s.cbegin()));
    return init_size - max_split;
}

// Splits at runs of white space, with no limit on the number of fields.
template <class OutputIterator, class charT, class Traits1, class Alloc1>
std::size_t regex_split(OutputIterator out, std::basic_string<charT, Traits1, Alloc1>& s)
{
    static const charT pattern[] = {'\\', 's', '+', 0};
    static const basic_regex<charT> e(pattern);
    return regex_split(out, s, e);
}

extern template class TAVIX_REGEX_DECL
    re_detail::split_pred<std::back_insert_iterator<std::vector<std::string>>, char, std::char_traits<char>,
                          std::allocator<char>>;
extern template TAVIX_REGEX_DECL unsigned int
regex_grep(re_detail::split_pred<std::back_insert_iterator<std::vector<std::string>>, char, std::char_traits<char>,
                                 std::allocator<char>>,
           std::string::const_iterator, std::string::const_iterator, const basic_regex<char>&, match_flag_type);
extern template TAVIX_REGEX_DECL std::size_t
regex_split(std::back_insert_iterator<std::vector<std::string>>, std::string&, const basic_regex<char>&,
            match_flag_type, std::size_t);

} // namespace tavix

#endif
