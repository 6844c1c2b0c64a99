// SPDX-License-Identifier: MIT
// The build report of the shared library, for bug reports and for checking that a program and
// the library it loaded agree on the build constants.
#ifndef TAVIX_REGEX_REGEX_INFO_HPP
#define TAVIX_REGEX_REGEX_INFO_HPP

#include <tavix/regex/config.hpp>

namespace tavix {

// Prints compiler, standard library, platform and library settings as name=value lines to
// standard output.
TAVIX_REGEX_DECL void print_regex_library_info();

} // namespace tavix

#endif
