// SPDX-License-Identifier: MIT
// tavix-grep's patterns: splitting -e values and -f files into patterns, escaping literal text,
// and the grouping, alternation and -w/-x wrapping for each syntax.
#include "grep_patterns.hpp"

#include "grep_extended.hpp"
#include "grep_literals.hpp"
#include "grep_trie.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>  // open
#include <unistd.h> // read, close

namespace tavix_grep {

namespace {

namespace rc = tavix::regex_constants;

// Appends the lines of `text` to `out`; a final line terminator ends the last line, it does not
// start an empty one.
void split_lines(const std::string& text, std::vector<std::string>& out)
{
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
}

// Returns 0 after appending the whole of the file `path` ("-": standard input) to `text`, or the
// errno value that stopped the read.
int read_pattern_file(const std::string& path, std::string& text)
{
    const int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0)
        return errno;
    char chunk[1 << 16];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (fd != 0)
        ::close(fd);
    return err;
}

// `literal` in the Perl-like syntax: punctuation and control characters as \xHH (a backslash
// before some punctuation, as in \' or \<, makes an anchor), everything else (letters, digits,
// bytes beyond ASCII) as it is.
std::string escape_literal(const std::string& literal)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : literal) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalnum(u) && c != '_') {
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Under -E and -G each pattern is read as GNU grep reads it, before any is grouped or joined (an
// unmatched ")" in one must not close the group around it), with GNU grep's warnings; both then
// are the library's extended syntax.
void rewrite_gnu_patterns(options& opt, std::vector<std::string>& patterns)
{
    const rc::syntax_option_type group = opt.syntax & rc::syntax_group_mask;
    const bool from_basic = group == rc::basic_group;
    const bool extended = group == rc::perl_group && (opt.syntax & rc::no_perl_extensions) != 0;
    if (!from_basic && !extended)
        return;
    std::vector<std::string> warnings;
    for (std::string& p : patterns)
        p = rewrite_gnu_extended(from_basic ? gnu_basic_as_extended(p) : p, warnings);
    for (const std::string& w : warnings)
        std::fprintf(stderr, "%s: warning: %s\n", program_name, w.c_str());
    opt.syntax = gnu_extended_syntax;
}

// Several patterns that are all literal text become one trie in the Perl-like syntax, with -w
// and -x applied; returns false, changing nothing, for any other list.
bool join_words(options& opt, const std::vector<std::string>& patterns)
{
    if (patterns.size() < 2 || opt.testing_only_no_word_trie)
        return false;
    const bool literal = (opt.syntax & rc::syntax_group_mask) == rc::literal;
    for (const std::string& p : patterns) {
        if (p.empty() || !(literal || plain_word(p)))
            return false;
        // Only ASCII letters are folded in the trie; a byte beyond ASCII may have a case
        // partner that would sit on another branch.
        if (opt.icase)
            for (char c : p)
                if (static_cast<unsigned char>(c) >= 0x80)
                    return false;
    }
    std::string joined = word_trie(patterns, opt.icase);
    if (opt.line_regexp)
        joined = "^(?:" + joined + ")$";
    else if (opt.word_regexp)
        joined = "(?<!\\w)(?:" + joined + ")(?!\\w)";
    opt.pattern = joined;
    // The options common to every syntax stay; the syntax and its modifiers are the Perl-like one's.
    opt.syntax = rc::perl | (opt.syntax & ~rc::syntax_option_type(0xffff));
    return true;
}

} // namespace

bool combine_patterns(options& opt)
{
    std::vector<std::string> patterns;
    for (const std::string& p : opt.patterns) {
        if (p.empty())
            patterns.push_back(p);
        else
            split_lines(p, patterns);
    }
    for (const std::string& path : opt.pattern_files) {
        std::string text;
        const int err = read_pattern_file(path, text);
        if (err != 0) {
            std::fprintf(stderr, "%s: %s: %s\n", program_name, path.c_str(), std::strerror(err));
            return false;
        }
        split_lines(text, patterns);
    }
    rewrite_gnu_patterns(opt, patterns);
    find_literal_words(opt, patterns);
    if (patterns.size() == 1 && !opt.word_regexp && !opt.line_regexp) {
        opt.pattern = patterns[0];
        return true;
    }
    if (patterns.empty()) {
        // No pattern at all (an empty -f file) matches nothing: the expression that never matches.
        opt.no_patterns = true;
        opt.pattern = "x";
        opt.syntax = rc::perl | rc::fail_flag;
        return true;
    }
    if (join_words(opt, patterns))
        return true;
    // A list of literal words in the Perl-like syntax, whose alternation takes the first that
    // matches, is tried longest first, so that it finds the longest word at a place as the trie
    // and the other syntaxes do.
    if (std::all_of(patterns.begin(), patterns.end(), plain_word) && (opt.syntax & rc::syntax_group_mask) == rc::perl_group
        && (opt.syntax & rc::no_perl_extensions) == 0)
        std::stable_sort(patterns.begin(), patterns.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    const rc::syntax_option_type group = opt.syntax & rc::syntax_group_mask;
    const bool posix = (opt.syntax & rc::no_perl_extensions) != 0;
    if (group == rc::literal) {
        // The Perl-like alternation takes the first alternative that matches; longest first
        // gives the longest literal at the leftmost place, as a search for literals should.
        std::stable_sort(patterns.begin(), patterns.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (std::string& p : patterns)
            p = escape_literal(p);
        opt.syntax = rc::perl;
    }
    // The POSIX syntax has only capturing groups, and no look-around. Each pattern's
    // back-references name its own groups, as if it stood alone, so they are renumbered past the
    // groups put before it.
    const bool outer_group = patterns.size() > 1 && (opt.word_regexp || opt.line_regexp);
    const std::string open = posix ? "(" : "(?:";
    std::string joined;
    unsigned groups_before = outer_group ? 1 : 0;
    for (std::string p : patterns) {
        if (posix) {
            ++groups_before; // this pattern's own group
            const unsigned own = count_groups(p);
            if (!shift_back_references(p, groups_before)) {
                std::fprintf(stderr, "%s: a back-reference in \"%s\" names a group past \\9 once the patterns are joined\n",
                             program_name, p.c_str());
                return false;
            }
            groups_before += own;
        }
        if (!joined.empty())
            joined += "|";
        joined += open + p + ")";
    }
    if (outer_group)
        joined = open + joined + ")";
    if (opt.line_regexp)
        joined = "^" + joined + "$";
    else if (opt.word_regexp)
        // Without look-around a word edge stands in, which differs only for a pattern whose
        // match may begin or end with a character that is not a word's.
        joined = posix ? "\\b" + joined + "\\b" : "(?<!\\w)" + joined + "(?!\\w)";
    opt.pattern = joined;
    return true;
}

} // namespace tavix_grep
