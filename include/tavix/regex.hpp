// SPDX-License-Identifier: MIT
// Umbrella header of tavix regex: the whole template interface.
#ifndef TAVIX_REGEX_HPP
#define TAVIX_REGEX_HPP

#include <tavix/regex/config.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/regex_info.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regbase.hpp>

#endif
