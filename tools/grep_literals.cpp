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

namespace {

// How often a byte turns up in the text people search (prose, source code, logs), on a rough
// scale from 1 (control characters) to 9 (space and the commonest letters).
int commonness(unsigned char c)
{
    if (c == 0)
        return 1;
    if (c == ' ' || std::strchr("etaoinsr", c) != nullptr)
        return 9;
    if (c >= 'a' && c <= 'z')
        return std::strchr("hldcum", c) != nullptr ? 8 : 7;
    if (std::strchr("(){};,._-=/*:\"'<>#", c) != nullptr)
        return 6;
    if ((c >= '0' && c <= '9') || c == '\t')
        return 5;
    if (c >= 'A' && c <= 'Z')
        return 4;
    if (c >= 0x80 || (c > ' ' && c < 0x7f))
        return 3;
    return 1;
}

// A word whose rarest byte is at most this common is looked for by that byte.
constexpr int rare_enough = 5;

} // namespace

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
    if (m_set->usable() && m_set->strings().size() == 1 && !opt.testing_only_no_rare_byte) {
        const std::string& w = m_set->strings().front();
        std::size_t rarest = 0;
        for (std::size_t i = 1; i < w.size(); ++i)
            if (commonness(static_cast<unsigned char>(w[i])) < commonness(static_cast<unsigned char>(w[rarest])))
                rarest = i;
        if (commonness(static_cast<unsigned char>(w[rarest])) <= rare_enough) {
            m_word = w;
            m_rare_at = rarest;
        }
    }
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
    return m_word.empty() ? find_in_set(first, last) : find_by_rare_byte(first, last);
}

const char* literal_lines::find_by_rare_byte(const char* first, const char* last) const
{
    const std::size_t length = m_word.size();
    if (static_cast<std::size_t>(last - first) < length)
        return nullptr;
    const char rare = m_word[m_rare_at];
    // The rare byte of a word beginning at p is at p + m_rare_at, for p up to last - length.
    const char* const scan_end = last - static_cast<std::ptrdiff_t>(length - m_rare_at) + 1;
    const char* r = first + m_rare_at;
    std::size_t misses = 0;
    while (r < scan_end) {
        r = static_cast<const char*>(std::memchr(r, rare, static_cast<std::size_t>(scan_end - r)));
        if (r == nullptr)
            return nullptr;
        const char* const p = r - m_rare_at;
        if (std::memcmp(p, m_word.data(), length) == 0)
            return p;
        ++r;
        // Where the byte is common after all (more than one miss every 32 bytes), the set
        // scan goes on; no word begins before r - m_rare_at.
        if (++misses >= 64 && static_cast<std::size_t>(r - first) < misses * 32)
            return find_in_set(r - m_rare_at, last);
    }
    return nullptr;
}

const char* literal_lines::find_in_set(const char* first, const char* last) const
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
