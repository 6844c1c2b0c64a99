// SPDX-License-Identifier: MIT
// The ready-built wide variants: the expression compiler for wchar_t with the locale-based
// traits, instantiated once here so that programs using wregex link it instead of compiling it.
// Holds no code of its own.
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/perl_matcher.hpp>
#include <tavix/regex/v4/regex_replace.hpp>

namespace tavix {

template class re_detail::basic_regex_creator<wchar_t, regex_traits<wchar_t>>;
template class re_detail::basic_regex_parser<wchar_t, regex_traits<wchar_t>>;
template class re_detail::basic_regex_implementation<wchar_t, regex_traits<wchar_t>>;
template class basic_regex<wchar_t, regex_traits<wchar_t>>;

// The matchers over pointer and string-iterator text.
template class re_detail::perl_matcher<const wchar_t*, std::allocator<sub_match<const wchar_t*>>, regex_traits<wchar_t>>;
template class re_detail::perl_matcher<std::wstring::const_iterator, std::allocator<sub_match<std::wstring::const_iterator>>,
                                       regex_traits<wchar_t>>;

// The formatters.
TAVIX_REGEX_FORMATTERS(wchar_t, , )

} // namespace tavix
