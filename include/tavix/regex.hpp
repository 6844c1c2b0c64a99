// SPDX-License-Identifier: MIT
// Umbrella header of tavix regex: the whole template interface.
#ifndef TAVIX_REGEX_HPP
#define TAVIX_REGEX_HPP

#include <tavix/regex/config.hpp>
// Before C++17 config.hpp reports the reason with #error; the rest is skipped so that this report
// is the only error.
#if __cplusplus >= 201703L
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/regex_info.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/syntax_type.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp>
#include <tavix/regex/v4/cpp_regex_traits.hpp>
#include <tavix/regex/v4/c_regex_traits.hpp>
#include <tavix/regex/v4/regex_traits.hpp>
#include <tavix/regex/v4/unicode_data.hpp>
#include <tavix/regex/v4/unicode_traits.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/sub_match.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_search.hpp>
#include <tavix/regex/v4/regex_match.hpp>
#include <tavix/regex/v4/regex_format.hpp>
#include <tavix/regex/v4/regex_iterator.hpp>
#include <tavix/regex/v4/regex_token_iterator.hpp>
#include <tavix/regex/v4/regex_replace.hpp>
#include <tavix/regex/v4/regex_grep.hpp>
#include <tavix/regex/v4/regex_split.hpp>
#include <tavix/regex/v4/u8_iterator.hpp>
#include <tavix/regex/v4/u8regex.hpp>
#endif

#endif
