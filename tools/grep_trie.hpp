// SPDX-License-Identifier: MIT
// tavix-grep's word lists: many literal patterns (-F, or -e and -f patterns without special
// characters) as one expression shaped like a trie, which shares each common prefix, so that a
// search tries at each place only the words that can still match instead of every word in turn.
#ifndef TAVIX_GREP_TRIE_HPP
#define TAVIX_GREP_TRIE_HPP

#include <string>
#include <vector>

namespace tavix_grep {

// Whether `pattern` reads as the same literal text in every syntax: letters, digits, bytes
// beyond ASCII and a few punctuation marks that no syntax gives a meaning (nor -x or -w).
bool plain_word(const std::string& pattern);

// The words as one expression of the Perl-like syntax that matches, at each place, the longest
// of them that starts there (which is what a search for literals should find, and what the POSIX
// syntaxes find). Characters (UTF-8 sequences kept whole) are escaped as literal text. Under
// `fold_case` ASCII letters are compared folded, so that words differing only in case share a
// branch. No word may be empty.
std::string word_trie(std::vector<std::string> words, bool fold_case);

} // namespace tavix_grep

#endif
