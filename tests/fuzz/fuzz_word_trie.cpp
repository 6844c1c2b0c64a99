// SPDX-License-Identifier: MIT
// Fuzz target: tavix-grep's trie of literal patterns against the plain alternation the tool
// builds without it (its test-only switch), in the syntaxes whose alternation takes the longest
// word at a place (-F, -E, -G). Both must compile or fail alike and find the same matches, in
// order, in the text. Where the patterns are literal, the lines the literal scan finds (with
// -w and -x, confirmed by the matcher) must be the lines the matcher finds by itself, in every
// syntax. The only exceptions allowed are the matcher's work and stack bounds.
// Input: 1 byte mode (bits 0-1: literal, extended, basic, literal; bit 2: icase; bit 3: -x;
// bit 4: -w, literal only), 2 bytes length of the pattern list (one a line), the list, the text.
#include "grep_literals.hpp"
#include "grep_options.hpp"
#include "grep_patterns.hpp"
#include "grep_search.hpp"

#include <tavix/regex.hpp>

#include <stdexcept>
#include <utility>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

typedef std::vector<std::pair<long, long>> spans;

// The expression the tool compiles for `opt`, false when it refuses it.
bool compile(tavix_grep::options& opt, tavix::regex& re)
{
    if (!tavix_grep::combine_patterns(opt) || opt.no_patterns || opt.pattern.empty())
        return false;
    try {
        re.assign(opt.pattern.data(), opt.pattern.data() + opt.pattern.size(),
                  opt.syntax | (opt.icase ? rc::icase : 0));
    } catch (const tavix::regex_error&) {
        return false;
    }
    return true;
}

spans matches(const tavix::regex& re, const std::string& text)
{
    spans found;
    const char* const first = text.data();
    const char* const last = first + text.size();
    tavix::match_results<const char*> m;
    for (const char* pos = first; pos <= last;) {
        const rc::match_flag_type flags = pos == first ? rc::match_not_dot_newline
                                                       : rc::match_not_dot_newline | rc::match_prev_avail | rc::match_not_bob;
        if (!tavix::regex_search(pos, last, m, re, flags))
            break;
        found.emplace_back(m[0].first - first, m[0].second - first);
        pos = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
    }
    return found;
}

// The start and end offsets of each line of `text` the matcher selects.
spans selected_lines(tavix_grep::line_matcher& matcher, const std::string& text)
{
    spans found;
    const char* const first = text.data();
    const char* const last = first + text.size();
    for (const char* pos = first; pos < last;) {
        const char* le = nullptr;
        const char* ls = matcher.next_matching_line(first, pos, last, le);
        if (ls == nullptr)
            break;
        found.emplace_back(ls - first, le - first);
        pos = tavix_grep::next_line_start(le, last);
    }
    return found;
}

// For literal patterns: the literal scan's lines against the matcher's alone, and a single
// word's search by its rarest byte against the set scan.
void compare_literal_lines(const tavix_grep::options& opt, const tavix::regex& re, const std::string& text)
{
    const tavix_grep::literal_lines literals(opt);
    if (!literals.usable())
        return;
    tavix_grep::line_matcher by_matcher(re, tavix_grep::whole_buffer_search(re));
    tavix_grep::line_matcher by_scan(re, tavix_grep::whole_buffer_search(re));
    by_scan.find_lines_with(literals);
    const spans lines = selected_lines(by_scan, text);
    if (lines != selected_lines(by_matcher, text))
        fail("the literal scan and the matcher select different lines");
    tavix_grep::options set_only = opt;
    set_only.testing_only_no_rare_byte = true;
    const tavix_grep::literal_lines set_literals(set_only);
    const char* const first = text.data();
    const char* const last = first + text.size();
    for (const char* p = first; p <= last;) {
        const char* const found = literals.find(p, last);
        if (found != set_literals.find(p, last))
            fail("the rare-byte search and the set scan find different words");
        if (found == nullptr)
            break;
        p = found + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    const unsigned mode = in.byte();
    const std::string list = in.take(in.u16());
    const std::string text = in.take(tavix_fuzz::text_limit(list.size()));
    static const rc::syntax_option_type syntaxes[] = {rc::literal, rc::extended,
                                                      rc::basic | rc::escaped_bar | rc::escaped_plus_question,
                                                      rc::literal};
    tavix_grep::options trie;
    trie.syntax = syntaxes[mode & 3];
    trie.icase = (mode & 4) != 0;
    trie.line_regexp = (mode & 8) != 0;
    trie.word_regexp = (mode & 16) != 0 && trie.syntax == rc::literal;
    trie.patterns.push_back(list);
    tavix_grep::options plain = trie;
    plain.testing_only_no_word_trie = true;
    tavix::regex with_trie;
    tavix::regex without;
    const bool compiled = compile(trie, with_trie);
    if (compiled != compile(plain, without))
        fail("the trie and the plain alternation compile differently", list.c_str());
    if (!compiled)
        return 0;
    try {
        if (matches(with_trie, text) != matches(without, text))
            fail("the trie and the plain alternation find different matches", list.c_str());
        compare_literal_lines(trie, with_trie, text);
        compare_literal_lines(plain, without, text);
    } catch (const std::runtime_error&) {
        return 0; // a bound: either may reach it first
    }
    return 0;
}
