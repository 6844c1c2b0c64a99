// SPDX-License-Identifier: MIT
// tavix-grep's command line: the options record every other part of the tool reads, and the
// parser that fills it. The parser reports bad usage on standard error and exits with status 2;
// it never touches a file operand and never compiles the pattern.
#ifndef TAVIX_GREP_OPTIONS_HPP
#define TAVIX_GREP_OPTIONS_HPP

#include <tavix/regex.hpp>

#include <string>
#include <vector>

namespace tavix_grep {

extern const char* const program_name;

enum class color_mode { never, always, automatic };

// A count option's value when it was not given, and what a value too large to count saturates to.
constexpr unsigned long long no_limit = ~0ULL;

struct options {
    tavix::regex::flag_type syntax = tavix::regex_constants::perl;
    bool icase = false;
    // Patterns and text are UTF-8, matched by character: set when the locale's character type
    // is UTF-8 (utf8_locale()) and --bytes was not given.
    bool utf8 = false;
    int with_filename = -1; // -1: decided by the operands; 0: -h; 1: -H
    bool line_numbers = false;
    bool byte_offset = false; // -b: each line (with -o, each match) prefixed by its byte offset
    // --include, --exclude and --exclude-dir: globs a file's or directory's base name is held to.
    std::vector<std::string> include_globs;
    std::vector<std::string> exclude_globs;
    std::vector<std::string> exclude_dir_globs;
    bool only_matching = false;
    bool count = false;
    bool files_with_matches = false;
    bool invert = false;
    unsigned long long max_count = no_limit; // selected lines per file before the file is left
    // -A, -B, -C: lines printed after and before each selected line; context_given tells -A 0
    // (groups still separated by "--") from no context at all.
    unsigned long long after_context = 0;
    unsigned long long before_context = 0;
    bool context_given = false;
    bool quiet = false;
    // --max-work=N: units of work one search of the matcher may spend before it stops with
    // "Memory exhausted"; 0 keeps the library's default, which grows with pattern and text.
    unsigned long long max_work = 0;
    color_mode color = color_mode::never;
    bool recursive = false;
    bool dereference_recursive = false; // -R: also follow the symbolic links met inside a tree
    unsigned long long threads = 0; // -j N: threads searching files at once; 0: one per processor
    bool line_buffered = false;   // --line-buffered: each output line written when it is complete
    bool null_after_name = false; // -Z: a NUL instead of what normally follows a file name
    bool null_data = false;       // -z: input and output lines end with NUL, not newline
    // Searches each line alone even where line_local allows the whole buffer, so that tests can
    // hold the two paths to the same answer (--testing-only-line-by-line, not in the help).
    bool testing_only_line_by_line = false;
    // Joins several literal patterns as a plain alternation instead of a trie, so that tests can
    // hold the two to the same answer (--testing-only-no-word-trie, not in the help).
    bool testing_only_no_word_trie = false;
    // Finds the lines of literal patterns with the matcher instead of the literal-set scan, so
    // that tests can hold the two to the same answer (--testing-only-no-literal-lines, not in
    // the help).
    bool testing_only_no_literal_lines = false;
    // Leaves a single literal word to the literal-set scan rather than a search for its rarest
    // byte, so that tests can hold the two to the same answer (--testing-only-no-rare-byte, not
    // in the help).
    bool testing_only_no_rare_byte = false;
    // Bytes asked of each read instead of the default (0), so that tests can put the edges
    // between runs of lines anywhere (--testing-only-read-size=N, not in the help).
    unsigned long long testing_only_read_size = 0;
    bool word_regexp = false;    // -w: a match must stand between non-word characters
    bool line_regexp = false;    // -x: a match must be the whole line
    bool no_messages = false;    // -s: no reports about files that are missing or unreadable
    bool files_without_match = false; // -L
    enum class binary_mode { report, text, skip } binary = binary_mode::report; // default, -a, -I
    // The patterns of every -e and every line of the -f files, in order; the first word when
    // neither is given. combine_patterns() turns them into `pattern` and `syntax`.
    std::vector<std::string> patterns;
    std::vector<std::string> pattern_files; // -f: read by combine_patterns(), not by the parser
    bool have_pattern = false;
    std::string pattern; // the one expression compiled, set by combine_patterns()
    bool no_patterns = false; // -f gave no pattern at all, set by combine_patterns()
    // Literal texts every match of `pattern` begins with (empty: none known), and whether a line
    // holding one of them holds a match; set by combine_patterns().
    std::vector<std::string> literals;
    bool literals_exact = false;
    std::vector<std::string> operands;
};

// Whether the locale's character type is UTF-8, decided as grep does from the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty: a name whose codeset is UTF-8 (any case, with or
// without the hyphen) is; C, POSIX, unset and every other name are bytes.
bool utf8_locale();

// Exits with status 0 after --help or --version, and with status 2 on bad usage.
options parse_command_line(int argc, char** argv);

} // namespace tavix_grep

#endif
