// SPDX-License-Identifier: MIT
// The ready-built narrow variants: the expression compiler for char with the locale-based
// traits, instantiated once here so that programs using regex link it instead of compiling it.
// Holds no code of its own.
#include <tavix/regex/v4/basic_regex.hpp>

namespace tavix {

template class re_detail::basic_regex_creator<char, regex_traits<char>>;
template class re_detail::basic_regex_parser<char, regex_traits<char>>;
template class re_detail::basic_regex_implementation<char, regex_traits<char>>;
template class basic_regex<char, regex_traits<char>>;

} // namespace tavix
