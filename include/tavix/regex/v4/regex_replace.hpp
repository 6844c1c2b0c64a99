// SPDX-License-Identifier: MIT
// regex_replace: copies a text while replacing every match (or only the first) by text made from
// a format string. Matches are walked with regex_iterator, so empty matches follow its rules.
// The text is only read; output goes to the caller's output iterator or to a new string.
#ifndef TAVIX_REGEX_V4_REGEX_REPLACE_HPP
#define TAVIX_REGEX_V4_REGEX_REPLACE_HPP

#include <algorithm>
#include <string>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/regex_format.hpp>
#include <tavix/regex/v4/regex_iterator.hpp>

namespace tavix {

// fmt is zero-terminated; a null fmt formats as the empty string. The match bits of flags drive
// the searches and its format bits the grammar; format_no_copy drops the unmatched text and
// format_first_only stops after the first replacement.
template <class OutputIterator, class BidirectionalIterator, class traits, class charT>
OutputIterator regex_replace(OutputIterator out, BidirectionalIterator first, BidirectionalIterator last,
                             const basic_regex<charT, traits>& e, const charT* fmt,
                             match_flag_type flags = regex_constants::match_default)
{
    regex_iterator<BidirectionalIterator, charT, traits> i(first, last, e, flags);
    regex_iterator<BidirectionalIterator, charT, traits> j;
    const bool copy = !(flags & regex_constants::format_no_copy);
    if (i == j) {
        if (copy)
            out = std::copy(first, last, out);
        return out;
    }
    const std::basic_string<charT> f(fmt ? fmt : std::basic_string<charT>());
    BidirectionalIterator last_m = first;
    while (i != j) {
        if (copy)
            out = std::copy(i->prefix().first, i->prefix().second, out);
        out = i->format(out, f, flags, e);
        last_m = (*i)[0].second;
        if (flags & regex_constants::format_first_only)
            break;
        ++i;
    }
    if (copy)
        out = std::copy(last_m, last, out);
    return out;
}

template <class OutputIterator, class BidirectionalIterator, class traits, class charT>
OutputIterator regex_replace(OutputIterator out, BidirectionalIterator first, BidirectionalIterator last,
                             const basic_regex<charT, traits>& e, const std::basic_string<charT>& fmt,
                             match_flag_type flags = regex_constants::match_default)
{
    return regex_replace(out, first, last, e, fmt.c_str(), flags);
}

template <class traits, class charT>
std::basic_string<charT> regex_replace(const std::basic_string<charT>& s, const basic_regex<charT, traits>& e,
                                       const charT* fmt,
                                       match_flag_type flags = regex_constants::match_default)
{
    std::basic_string<charT> result;
    re_detail::string_out_iterator<std::basic_string<charT>> i(result);
    regex_replace(i, s.begin(), s.end(), e, fmt, flags);
    return result;
}

template <class traits, class charT>
std::basic_string<charT> regex_replace(const std::basic_string<charT>& s, const basic_regex<charT, traits>& e,
                                       const std::basic_string<charT>& fmt,
                                       match_flag_type flags = regex_constants::match_default)
{
    return regex_replace(s, e, fmt.c_str(), flags);
}

// The ready-built formatters: both traits, results over pointers and string iterators, output
// to a string. Declared here, where the results type is complete.
#define TAVIX_REGEX_FORMATTERS(charT, prefix, decl)                                                 \
    prefix template class decl re_detail::basic_regex_formatter<                                    \
        re_detail::string_out_iterator<std::basic_string<charT>>, match_results<const charT*>,      \
        re_detail::trivial_format_traits<charT>>;                                                   \
    prefix template class decl re_detail::basic_regex_formatter<                                    \
        re_detail::string_out_iterator<std::basic_string<charT>>, match_results<const charT*>,      \
        regex_traits_wrapper<regex_traits<charT>>>;                                                 \
    prefix template class decl re_detail::basic_regex_formatter<                                    \
        re_detail::string_out_iterator<std::basic_string<charT>>,                                   \
        match_results<typename std::basic_string<charT>::const_iterator>,                           \
        re_detail::trivial_format_traits<charT>>;                                                   \
    prefix template class decl re_detail::basic_regex_formatter<                                    \
        re_detail::string_out_iterator<std::basic_string<charT>>,                                   \
        match_results<typename std::basic_string<charT>::const_iterator>,                           \
        regex_traits_wrapper<regex_traits<charT>>>;
TAVIX_REGEX_FORMATTERS(char, extern, TAVIX_REGEX_DECL)
TAVIX_REGEX_FORMATTERS(wchar_t, extern, TAVIX_REGEX_DECL)

extern template TAVIX_REGEX_DECL re_detail::string_out_iterator<std::string>
regex_replace(re_detail::string_out_iterator<std::string>, const char*, const char*, const basic_regex<char>&,
              const char*, match_flag_type);
extern template TAVIX_REGEX_DECL re_detail::string_out_iterator<std::string>
regex_replace(re_detail::string_out_iterator<std::string>, std::string::const_iterator,
              std::string::const_iterator, const basic_regex<char>&, const char*, match_flag_type);

} // namespace tavix

#endif
