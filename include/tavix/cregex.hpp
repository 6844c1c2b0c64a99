// SPDX-License-Identifier: MIT
// The POSIX-style C interface of tavix regex and, for C++ only, the RegEx convenience class.
// This header compiles as C99 as well as C++.
#ifndef TAVIX_CREGEX_HPP
#define TAVIX_CREGEX_HPP

#include <tavix/regex/config.hpp>

#endif
