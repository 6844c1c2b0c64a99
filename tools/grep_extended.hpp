// SPDX-License-Identifier: MIT
// tavix-grep's -E and -G dialects. GNU grep's extended syntax is more forgiving than the library's
// POSIX extended one (empty alternatives, a repeat with nothing before it, stacked repeats, an
// unmatched close parenthesis, a brace that opens no interval), and its basic syntax has the
// escapes of the extended one (\< \> \b \B \w \W \s \S \` \'), which the library's POSIX basic
// syntax reads as ordinary characters. Both are rewritten into the library's extended syntax with
// back-references (`gnu_extended_syntax`), leaving every construct the library reads the same way
// as it was written. Knows nothing of options or files.
#ifndef TAVIX_GREP_EXTENDED_HPP
#define TAVIX_GREP_EXTENDED_HPP

#include <tavix/regex.hpp>

#include <string>
#include <vector>

namespace tavix_grep {

// `pattern` (GNU -E) as the library's extended syntax reads it. Appends to `warnings` the text of
// each warning GNU grep gives ("* at start of expression"). What the library would refuse and
// GNU grep refuses too (an unmatched "(" or "[", a trailing backslash, a bad interval) is left
// for the library to report.
std::string rewrite_gnu_extended(const std::string& pattern, std::vector<std::string>& warnings);

// `pattern` (GNU -G) in GNU's extended syntax: the escaped operators lose their backslash, the
// characters that are operators only in the extended syntax gain one, and so do "*" where nothing
// precedes it, "^" that is not at the start of an expression and "$" that is not at its end.
// rewrite_gnu_extended then takes the result.
std::string gnu_basic_as_extended(const std::string& pattern);

// The library's syntax for both: POSIX extended rules, with back-references \1 to \9.
constexpr tavix::regex::flag_type gnu_extended_syntax =
    tavix::regex_constants::extended & ~tavix::regex_constants::no_backrefs;

// The number of capturing groups in `pattern` (the library's extended syntax).
unsigned count_groups(const std::string& pattern);

// `pattern` (the library's extended syntax) with every back-reference \N made \(N + by), for a
// pattern put after `by` groups of an enclosing expression. False, changing nothing, when a
// number would pass 9, the last group a back-reference can name.
bool shift_back_references(std::string& pattern, unsigned by);

} // namespace tavix_grep

#endif
