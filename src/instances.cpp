// SPDX-License-Identifier: MIT
// The ready-built narrow variants: the expression compiler for char with the locale-based
// traits, instantiated once here so that programs using regex link it instead of compiling it.
// Holds no code of its own; the matcher over paged file text is in mapfile_matcher.cpp.
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/perl_matcher.hpp>
#include <tavix/regex/v4/regex_search.hpp>
#include <tavix/regex/v4/regex_iterator.hpp>
#include <tavix/regex/v4/regex_replace.hpp>
#include <tavix/regex/v4/regex_split.hpp>

namespace tavix {

template class re_detail::basic_regex_creator<char, regex_traits<char>>;
template class re_detail::basic_regex_parser<char, regex_traits<char>>;
template class re_detail::basic_regex_implementation<char, regex_traits<char>>;
template class basic_regex<char, regex_traits<char>>;

// The matchers over pointer and string-iterator text.
template class re_detail::perl_matcher<const char*, std::allocator<sub_match<const char*>>, regex_traits<char>>;
template class re_detail::perl_matcher<std::string::const_iterator, std::allocator<sub_match<std::string::const_iterator>>,
                                       regex_traits<char>>;

// Formatting and the whole-text algorithms.
TAVIX_REGEX_FORMATTERS(char, , )
template class regex_iterator_implementation<const char*, char, regex_traits<char>>;
template class regex_iterator<const char*>;
template class regex_iterator_implementation<std::string::const_iterator, char, regex_traits<char>>;
template class regex_iterator<std::string::const_iterator>;
template re_detail::string_out_iterator<std::string>
regex_replace(re_detail::string_out_iterator<std::string>, const char*, const char*, const basic_regex<char>&,
              const char*, match_flag_type);
template re_detail::string_out_iterator<std::string>
regex_replace(re_detail::string_out_iterator<std::string>, std::string::const_iterator,
              std::string::const_iterator, const basic_regex<char>&, const char*, match_flag_type);
template class re_detail::split_pred<std::back_insert_iterator<std::vector<std::string>>, char,
                                     std::char_traits<char>, std::allocator<char>>;
template unsigned int
regex_grep(re_detail::split_pred<std::back_insert_iterator<std::vector<std::string>>, char,
                                 std::char_traits<char>, std::allocator<char>>,
           std::string::const_iterator, std::string::const_iterator, const basic_regex<char>&, match_flag_type);
template std::size_t regex_split(std::back_insert_iterator<std::vector<std::string>>, std::string&,
                                 const basic_regex<char>&, match_flag_type, std::size_t);

} // namespace tavix
