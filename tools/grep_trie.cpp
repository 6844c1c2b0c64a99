// SPDX-License-Identifier: MIT
// tavix-grep's word lists: sorts the words, then writes the trie of each run of words that share
// a first character recursively, a word that ends where longer ones go on becoming an optional
// tail (tried longest first, as greedy repeats are).
#include "grep_trie.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tavix_grep {

namespace {

// The length of the character (a UTF-8 sequence, or one byte) at s[at].
std::size_t char_length(const std::string& s, std::size_t at)
{
    std::size_t n = 1;
    while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xc0) == 0x80)
        ++n;
    return n;
}

void append_escaped(std::string& out, const std::string& s, std::size_t at, std::size_t n)
{
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = at; i < at + n; ++i) {
        const unsigned char u = static_cast<unsigned char>(s[i]);
        // Punctuation as \xHH: a backslash before some of it (\' \` \< \>) makes an anchor.
        if (u < 0x80 && !std::isalnum(u) && u != '_') {
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        } else {
            out.push_back(static_cast<char>(u));
        }
    }
}

// Writes the trie of words[first, last), sorted and distinct, all sharing their first `depth`
// bytes (which are written already).
void write_trie(std::string& out, const std::vector<std::string>& words, std::size_t first, std::size_t last,
                std::size_t depth)
{
    // Sorted, a word that ends here comes first.
    const bool ends_here = words[first].size() == depth;
    if (ends_here)
        ++first;
    if (first == last)
        return;
    std::vector<std::pair<std::size_t, std::size_t>> branches; // runs sharing the next character
    for (std::size_t i = first; i < last;) {
        const std::size_t n = char_length(words[i], depth);
        std::size_t j = i + 1;
        while (j < last && words[j].compare(depth, n, words[i], depth, n) == 0 && char_length(words[j], depth) == n)
            ++j;
        branches.emplace_back(i, j);
        i = j;
    }
    // The alternation takes its first branch that matches. Branches start with distinct
    // characters, so at most one can match, except where bytes that are not valid UTF-8 make one
    // character a prefix of another ("\xc3" of "\xc3\xa9"): the shorter one's rest begins with a
    // byte that cannot continue a character, so it can only match where the longer one does if its
    // word ends there. Longer characters first keeps the longest word.
    std::stable_sort(branches.begin(), branches.end(),
                     [&](const std::pair<std::size_t, std::size_t>& a, const std::pair<std::size_t, std::size_t>& b) {
                         return char_length(words[a.first], depth) > char_length(words[b.first], depth);
                     });
    const bool group = branches.size() > 1 || ends_here;
    if (group)
        out += "(?:";
    for (std::size_t b = 0; b < branches.size(); ++b) {
        if (b != 0)
            out.push_back('|');
        const std::string& w = words[branches[b].first];
        const std::size_t n = char_length(w, depth);
        append_escaped(out, w, depth, n);
        write_trie(out, words, branches[b].first, branches[b].second, depth + n);
    }
    if (group)
        out.push_back(')');
    if (ends_here)
        out.push_back('?');
}

} // namespace

bool plain_word(const std::string& pattern)
{
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalnum(u) && std::strchr(" _-,;:'\"/=@%&!", c) == nullptr)
            return false;
    }
    return !pattern.empty();
}

std::string word_trie(std::vector<std::string> words, bool fold_case)
{
    if (fold_case)
        for (std::string& w : words)
            for (char& c : w)
                if (static_cast<unsigned char>(c) < 0x80)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string out;
    write_trie(out, words, 0, words.size(), 0);
    return out;
}

} // namespace tavix_grep
