// SPDX-License-Identifier: MIT
// tavix-grep's -E dialect: GNU grep's extended syntax is more forgiving than the library's POSIX
// extended one (empty alternatives, a repeat with nothing before it, stacked repeats, an unmatched
// close parenthesis, a brace that opens no interval). This rewrites one such pattern into an
// equivalent one the library accepts, leaving every construct the library reads the same way as
// it was written. Knows nothing of options or files.
#ifndef TAVIX_GREP_EXTENDED_HPP
#define TAVIX_GREP_EXTENDED_HPP

#include <string>
#include <vector>

namespace tavix_grep {

// `pattern` (GNU -E) as the library's extended syntax reads it. Appends to `warnings` the text of
// each warning GNU grep gives ("* at start of expression"). What the library would refuse and
// GNU grep refuses too (an unmatched "(" or "[", a trailing backslash, a bad interval) is left
// for the library to report.
std::string rewrite_gnu_extended(const std::string& pattern, std::vector<std::string>& warnings);

} // namespace tavix_grep

#endif
