// SPDX-License-Identifier: MIT
// tavix-grep's patterns: joins the patterns of -e and -f into the one expression the tool
// compiles, with -w and -x applied, so that a single search finds a line matching any of them.
// Reads the -f files; never compiles the expression and never touches a file operand.
#ifndef TAVIX_GREP_PATTERNS_HPP
#define TAVIX_GREP_PATTERNS_HPP

#include "grep_options.hpp"

namespace tavix_grep {

// Sets opt.pattern and opt.syntax from opt.patterns, the lines of opt.pattern_files, -w and -x.
// Patterns of -E and -G become the library's extended syntax with back-references. A single
// pattern without -w or -x is kept as it was written. Several are joined as one alternation of
// groups: in the Perl-like syntax groups that do not capture; in the extended one groups that do,
// with each pattern's back-references renumbered so that they still name its own groups.
// Literal patterns are escaped into the Perl-like syntax, longest first. -w is
// exact (look-around) in the Perl-like and literal syntaxes and a word edge (\b) in the POSIX
// ones. Several patterns that are all literal text (any -F list) are one trie of words instead,
// which finds the longest word at each place in every syntax. Returns false after reporting a -f
// file that cannot be read, or back-references that renumbered would pass \9.
bool combine_patterns(options& opt);

} // namespace tavix_grep

#endif
