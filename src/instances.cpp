// SPDX-License-Identifier: MIT
// The ready-built narrow variants: the expression compiler for char with the locale-based
// traits, instantiated once here so that programs using regex link it instead of compiling it.
// Holds no code of its own.
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/perl_matcher.hpp>

namespace tavix {

template class re_detail::basic_regex_creator<char, regex_traits<char>>;
template class re_detail::basic_regex_parser<char, regex_traits<char>>;
template class re_detail::basic_regex_implementation<char, regex_traits<char>>;
template class basic_regex<char, regex_traits<char>>;

// The matchers over pointer and string-iterator text.
template class re_detail::perl_matcher<const char*, std::allocator<sub_match<const char*>>, regex_traits<char>>;
template class re_detail::perl_matcher<std::string::const_iterator, std::allocator<sub_match<std::string::const_iterator>>,
                                       regex_traits<char>>;

} // namespace tavix
