// SPDX-License-Identifier: MIT
// The library's error codes. Compile errors carry one of them in regex_error; resource limits
// hit while matching are thrown as std::runtime_error with the code's message.
#ifndef TAVIX_REGEX_V4_ERROR_TYPE_HPP
#define TAVIX_REGEX_V4_ERROR_TYPE_HPP

#include <tavix/regex/config.hpp>

namespace tavix {
namespace regex_constants {

// The values are stored in the status of failed expressions and returned by the C interface, so
// they are fixed.
enum error_type {
    error_ok = 0,           // "Success"
    error_no_match = 1,     // "No match"
    error_bad_pattern = 2,  // "Invalid regular expression"
    error_collate = 3,      // "Invalid collation character"
    error_ctype = 4,        // "Invalid character class name"
    error_escape = 5,       // "Invalid or trailing backslash"
    error_backref = 6,      // "Invalid back reference"
    error_brack = 7,        // "Unmatched [ or [^"
    error_paren = 8,        // "Unmatched ( or \("
    error_brace = 9,        // "Unmatched { or \{"
    error_badbrace = 10,    // "Invalid content of repeat range"
    error_range = 11,       // "Invalid range end"
    error_space = 12,       // "Memory exhausted"
    error_badrepeat = 13,   // "Invalid preceding regular expression"
    error_end = 14,         // "Premature end of regular expression"
    error_size = 15,        // "Regular expression too big"
    error_right_paren = 16, // "Unmatched ) or \)"
    error_empty = 17,       // "Empty expression"
    error_complexity = 18,  // "Complexity requirements exceeded"
    error_stack = 19,       // "Out of stack space"
    error_unknown = 20,     // "Unknown error"
    error_count = 21        // number of codes; not a code
};

} // namespace regex_constants

namespace re_detail {

// Built-in English message of a code; any code outside 0..20 gives "Unknown error". The result
// points to static storage.
TAVIX_REGEX_DECL const char* get_default_error_string(regex_constants::error_type code);

} // namespace re_detail
} // namespace tavix

#endif
