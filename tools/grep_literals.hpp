// SPDX-License-Identifier: MIT
// tavix-grep's literal lines: when every pattern is literal text, a line holds a match exactly
// when it holds one of the literals, so the library's literal-set scan finds the lines without
// the matcher; where the literals only begin every match (-w, -x, literals longer than the scan
// keeps) the scan proposes lines that the matcher confirms one by one. A single word with a byte
// rarely seen in text is looked for by that byte instead (--testing-only-no-rare-byte leaves it
// to the set scan, so that tests can hold the two to the same answer). Immutable once built,
// shared by every thread; never reads outside the range it is given.
#ifndef TAVIX_GREP_LITERALS_HPP
#define TAVIX_GREP_LITERALS_HPP

#include "grep_options.hpp"

#include <tavix/regex.hpp>
#include <tavix/regex/v4/literal_set.hpp> // literal_set_searcher: the scan for many strings at once

#include <memory>
#include <string>
#include <vector>

namespace tavix_grep {

// Sets opt.literals and opt.literals_exact from `patterns` (after -E's rewriting) under the other
// options of `opt`: each pattern literal text (any -F pattern, or one made of characters no
// syntax gives a meaning), or an alternation of such text ("a|b" in the Perl-like and extended
// syntaxes, "a\|b" in the basic one); otherwise (or under -i, whose words have many spellings
// the scan does not fold) no literals.
void find_literal_words(options& opt, const std::vector<std::string>& patterns);

class literal_lines {
public:
    // The literals of `opt`, in lines that end with a newline (or NUL under -z). usable() is
    // false when there are none, when a word holds the line terminator (it would match across
    // lines), or when the set is beyond what the scan takes.
    explicit literal_lines(const options& opt);

    bool usable() const { return m_set != nullptr && m_set->usable(); }
    // Whether a line holding one of the words holds a match (options::literals_exact); words
    // the scan cuts short make the lines it finds only candidates.
    bool exact() const { return m_exact; }

    // The first position in [first, last) where one of the words begins and fits whole, or null.
    const char* find(const char* first, const char* last) const;

private:
    // find through the literal-set scan alone.
    const char* find_in_set(const char* first, const char* last) const;
    // find for the one word, through its rarest byte; falls back to the set scan where that
    // byte turns out to be common in the text.
    const char* find_by_rare_byte(const char* first, const char* last) const;
    // Whether one of the words begins at p and fits before last.
    bool word_at(const char* p, const char* last) const;

    std::unique_ptr<const tavix::re_detail::literal_set_searcher> m_set;
    bool m_exact = false;
    // One word holding a byte rare in text (found by memchr much faster than by the set scan):
    // the word, and where in it that byte is. Empty: the set scan only.
    std::string m_word;
    std::size_t m_rare_at = 0;
};

} // namespace tavix_grep

#endif
