// SPDX-License-Identifier: MIT
// tavix-grep's literal lines: reads the literals out of the patterns, and finds the first place
// one of them begins with the library's literal-set scan, checking the last few places (where
// the scan stops short of the longest word) one by one.
#include "grep_literals.hpp"

#include "grep_trie.hpp" // plain_word: text that is literal in every syntax

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tavix_grep {

namespace rc = tavix::regex_constants;

void find_literal_words(options& opt, const std::vector<std::string>& patterns)
{
    opt.literals.clear();
    opt.literals_exact = false;
    if (opt.icase || patterns.empty() || opt.testing_only_no_literal_lines)
        return;
    const rc::syntax_option_type group = opt.syntax & rc::syntax_group_mask;
    const std::string bar = group == rc::perl_group ? "|" : "";
    std::vector<std::string> words;
    for (const std::string& p : patterns) {
        if (group == rc::literal) {
            if (p.empty())
                return;
            words.push_back(p);
            continue;
        }
        // A pattern that is not literal text may still be an alternation of literal texts.
        std::string::size_type pos = 0;
        for (;;) {
            const std::string::size_type at = bar.empty() ? std::string::npos : p.find(bar, pos);
            const std::string piece = p.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
            if (!plain_word(piece))
                return;
            words.push_back(piece);
            if (at == std::string::npos)
                break;
            pos = at + bar.size();
        }
    }
    opt.literals = std::move(words);
    opt.literals_exact = !opt.word_regexp && !opt.line_regexp;
}

literal_lines::literal_lines(const options& opt) : m_exact(opt.literals_exact)
{
    typedef tavix::re_detail::literal_set_searcher searcher;
    const char eol = opt.null_data ? '\0' : '\n';
    if (opt.literals.empty() || opt.literals.size() > searcher::max_strings)
        return;
    for (const std::string& w : opt.literals) {
        if (w.empty() || w.find(eol) != std::string::npos)
            return;
        // The scan keeps only the start of a longer word.
        if (w.size() > searcher::max_string_length)
            m_exact = false;
    }
    m_set = std::make_unique<const searcher>(opt.literals);
}

bool literal_lines::word_at(const char* p, const char* last) const
{
    // The kept words are sorted and none begins another, so the only one that can begin at p is
    // the greatest that does not sort after the text from p on.
    const std::vector<std::string>& words = m_set->strings();
    const std::string_view text(p, static_cast<std::size_t>(last - p));
    auto after = std::upper_bound(words.begin(), words.end(), text,
                                  [](std::string_view t, const std::string& w) { return t < std::string_view(w); });
    if (after == words.begin())
        return false;
    const std::string& w = *--after;
    return text.substr(0, w.size()) == w;
}

const char* literal_lines::find(const char* first, const char* last) const
{
    // The scan reports a place only where the longest word fits; from `tail` on a shorter one
    // may still begin.
    const std::size_t longest = m_set->max_length();
    const char* const tail =
        static_cast<std::size_t>(last - first) < longest ? first : last - static_cast<std::ptrdiff_t>(longest) + 1;
    const char* p = m_set->find(first, last);
    if (p < tail)
        return p;
    for (p = tail; p < last; ++p)
        if (word_at(p, last))
            return p;
    return nullptr;
}

} // namespace tavix_grep
