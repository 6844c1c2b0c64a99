// SPDX-License-Identifier: MIT
// tavix-grep's option parser: short options (bundled, with attached or separate values), long
// options (with "=value" or a separate value), "--", the pattern and the operands. Count values go
// through one helper so that every numeric option accepts and refuses the same texts. Never opens
// a file and never compiles the pattern.
#include "grep_options.hpp"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavix_grep {

// A const object at namespace scope is private to its source file by default; the extern
// declaration in grep_options.hpp, included above, is what lets the other parts of the tool link
// to this one.
const char* const program_name = "tavix-grep";

namespace {

// POSIX basic syntax with the GNU escapes \| (alternation), \+ and \? (repeats).
constexpr tavix::regex::flag_type gnu_basic = tavix::regex_constants::basic
                                              | tavix::regex_constants::escaped_bar
                                              | tavix::regex_constants::escaped_plus_question;

// Writes to standard error and returns, leaving the exit to the caller: usage_error prints its
// message first, while parse_command_line calls this alone when there is no pattern.
void print_usage_hint()
{
    std::fprintf(stderr, "Usage: %s [OPTION]... PATTERN [FILE|WILDCARD]...\n", program_name);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program_name);
}

// Goes to standard output, unlike the usage hint, because here the text is what the user asked
// for. The whole text is one printf format whose single %s takes program_name, so a percent sign
// added to it must be written %%.
void print_help()
{
    std::printf(
        "Usage: %s [OPTION]... PATTERN [FILE|WILDCARD]...\n"
        "Print the lines of each FILE that contain a match of PATTERN.\n"
        "With no FILE, or when FILE is -, read standard input; with -r and no FILE, search '.'.\n"
        "A WILDCARD such as 'src/*.cpp' (quoted, so that the shell leaves it alone) selects the\n"
        "files whose names match it; '*' matches any run of at least one character, '?' one.\n"
        "\n"
        "Pattern syntax:\n"
        "  -P, --perl-regexp         Perl-like syntax (the default)\n"
        "  -E, --extended-regexp     POSIX extended syntax\n"
        "  -G, --basic-regexp        POSIX basic syntax\n"
        "  -F, --fixed-strings       PATTERN is literal text\n"
        "  -e, --regexp=PATTERN      use PATTERN (for patterns that begin with '-'); several\n"
        "                            -e and -f select the lines that match any of them\n"
        "  -f, --file=FILE           take the patterns from FILE, one a line; an empty line\n"
        "                            matches every line, an empty file none\n"
        "  -i, --ignore-case         ignore case distinctions\n"
        "  -w, --word-regexp         match only whole words (no word character either side)\n"
        "  -x, --line-regexp         match only whole lines\n"
        "      --bytes               match bytes, not UTF-8 characters; the default in a\n"
        "                            locale that is not UTF-8 (e.g. LC_ALL=C); in a UTF-8\n"
        "                            locale PATTERN and text are UTF-8, -i folds every letter\n"
        "                            and -o and --color never split a character\n"
        "\n"
        "Output:\n"
        "  -H, --with-filename       print the file name with each line\n"
        "  -h, --no-filename         never print file names\n"
        "  -n, --line-number         print the line number with each line\n"
        "  -b, --byte-offset         print the byte offset of each line (with -o, of each match)\n"
        "  -o, --only-matching       print only the matching parts, one per line\n"
        "  -c, --count               print only the number of selected lines per file\n"
        "  -l, --files-with-matches  print only the names of files with a selected line\n"
        "  -L, --files-without-match print only the names of files without one\n"
        "  -v, --invert-match        select the lines that do not match\n"
        "  -m, --max-count=N         stop reading a file after N selected lines (and the\n"
        "                            trailing context of the last)\n"
        "  -A, --after-context=N     print N lines after each selected line\n"
        "  -B, --before-context=N    print N lines before each selected line\n"
        "  -C, --context=N           print N lines before and after each selected line;\n"
        "                            groups that do not touch are separated by '--'\n"
        "  -q, --quiet, --silent     print nothing; exit 0 at the first selected line\n"
        "  -s, --no-messages         do not report missing or unreadable files\n"
        "  -a, --text                search binary files as text\n"
        "  -I                        take binary files to have no match\n"
        "      --binary-files=TYPE   binary (report a match), text (-a) or without-match (-I)\n"
        "      --color[=WHEN]        highlight matches; WHEN is never, always or auto\n"
        "                            (auto: only when standard output is a terminal); the\n"
        "                            colours come from GREP_COLORS (mt, ms, fn, ln, bn, se)\n"
        "  -Z, --null                print a NUL byte after each file name instead of ':'\n"
        "                            or a newline, so that any name can be read back exactly\n"
        "  -z, --null-data           lines end with a NUL byte, in the input and the output;\n"
        "                            a newline is then ordinary text\n"
        "      --max-work=N          stop a search that spends more than N units of work (the\n"
        "                            library's default: 2000000 + 3 x pattern length x text\n"
        "                            length, and 2000000 + 4 x (pattern length + text length)\n"
        "                            from each start position) and report the file; see the\n"
        "                            library's limits\n"
        "      --line-buffered       write each output line as soon as it is complete\n"
        "                            (always so when standard output is a terminal)\n"
        "  -r, --recursive           search the files in directories and their sub-directories,\n"
        "                            following only the symbolic links named on the command line\n"
        "  -R, --dereference-recursive  like -r, and follow every symbolic link\n"
        "      --include=GLOB        search only the files whose base name matches GLOB\n"
        "      --exclude=GLOB        skip the files whose base name matches GLOB\n"
        "      --exclude-dir=GLOB    skip the directories whose base name matches GLOB\n"
        "  -j, --threads=N           search N files at once (0, the default: one per\n"
        "                            processor); the output is the same in any case\n"
        "\n"
        "      --help                print this help and exit\n"
        "      --version             print the library version and exit\n"
        "\n"
        "A match never spans a line break; ^ and $ match at the start and end of every line.\n"
        "Exit status: 0 when a line was selected, 1 when none was, 2 on an error.\n",
        program_name);
}

// Callers rely on this never returning: parse_count would go on to use a character that is no
// digit, and needs_value would read past the last argument.
[[noreturn]] void usage_error(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    print_usage_hint();
    std::exit(2);
}

// Returns false for an unknown word and then leaves `mode` as it was. An empty value, as in
// "--color=", is unknown too; a bare "--color" is settled by the caller and does not come here.
bool parse_color(const std::string& when, color_mode& mode)
{
    if (when == "never" || when == "no" || when == "none")
        mode = color_mode::never;
    else if (when == "always" || when == "yes" || when == "force")
        mode = color_mode::always;
    else if (when == "auto" || when == "tty" || when == "if-tty")
        mode = color_mode::automatic;
    else
        return false;
    return true;
}

// Reads the decimal value of a count option. A number too large for the counter is more than any
// file can hold, so it saturates to no_limit; anything but digits (an empty value, a sign, a
// suffix) is refused with `message`, however many digits come before it.
unsigned long long parse_count(const std::string& text, const std::string& message)
{
    // Without this test the loop below would run no step and an empty value would count as 0.
    if (text.empty())
        usage_error(message);
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            usage_error(message);
        const unsigned digit = static_cast<unsigned>(c - '0');
        // The bound is checked before multiplying, since the product could wrap. With a 64-bit
        // counter no_limit is 18446744073709551615: after 1844674407370955161 a digit 5 gives
        // exactly no_limit, while for a digit 6 the bound is 1844674407370955160, so the value
        // saturates. Once there it exceeds every bound and stays at no_limit, while the loop still
        // checks the remaining characters.
        value = value > (no_limit - digit) / 10 ? no_limit : value * 10 + digit;
    }
    return value;
}

// -A, -B and -C: `which` is 'A', 'B' or 'C' (both).
void set_context(options& opt, char which, const std::string& value)
{
    // Tested here, ahead of parse_count, so that a bad length is reported with the value itself
    // and without the usage hint. The parse_count call below therefore sees digits only, and its
    // message argument is never printed.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "%s: %s: invalid context length argument\n", program_name, value.c_str());
        std::exit(2);
    }
    const unsigned long long n = parse_count(value, value);
    // Each letter skips only the other side's field, so 'C' sets both, and a later option
    // overrides just what it names: "-C 3 -A 1" leaves 3 lines before and 1 after.
    if (which != 'B')
        opt.after_context = n;
    if (which != 'A')
        opt.before_context = n;
    // Set even when the length is 0, because the two counts alone could not tell "-A 0" from no
    // context option.
    opt.context_given = true;
}

void add_pattern(options& opt, const std::string& pattern)
{
    // Shared by -e and by the first plain word. The pattern may be empty, as in -e '', and still
    // counts as given.
    opt.patterns.push_back(pattern);
    opt.have_pattern = true;
}

// The long names of the options that also have a short one; both spellings go through
// apply_option, so they cannot drift apart.
struct long_name {
    // `name` is spelled without the leading dashes; `letter` must have a case in apply_option,
    // because the long-option path does not look at that function's result.
    const char* name;
    char letter;
};

// Several names may share a letter, as "quiet" and "silent" do. Long options without a short form
// are handled by name in parse_command_line instead.
const long_name long_names[] = {
    {"perl-regexp", 'P'},     {"extended-regexp", 'E'},    {"basic-regexp", 'G'},
    {"fixed-strings", 'F'},   {"regexp", 'e'},             {"file", 'f'},
    {"ignore-case", 'i'},     {"word-regexp", 'w'},        {"line-regexp", 'x'},
    {"with-filename", 'H'},   {"no-filename", 'h'},        {"line-number", 'n'},
    {"byte-offset", 'b'},     {"only-matching", 'o'},      {"count", 'c'},
    {"files-with-matches", 'l'}, {"files-without-match", 'L'}, {"invert-match", 'v'},
    {"max-count", 'm'},       {"after-context", 'A'},      {"before-context", 'B'},
    {"context", 'C'},         {"quiet", 'q'},              {"silent", 'q'},
    {"no-messages", 's'},     {"text", 'a'},               {"null", 'Z'},
    {"null-data", 'z'},
    {"recursive", 'r'},       {"dereference-recursive", 'R'}, {"threads", 'j'},
};

// Only the full name matches; an abbreviation such as "recurs" is not found. The result points
// into the static table, and null lets parse_command_line go on to the names that have no letter.
const long_name* find_long_name(const std::string& name)
{
    for (const long_name& l : long_names)
        if (name == l.name)
            return &l;
    return nullptr;
}

// strchr also finds the terminating NUL of its string, hence the separate test for '\0'. Both
// spellings of an option ask this function, so a new letter whose case in apply_option reads
// `value` must be added here, or it would be handed an empty string.
bool takes_value(char letter) { return letter != '\0' && std::strchr("mABCefj", letter) != nullptr; }

// Applies the option with the short name `letter` (and its value, for those that take one);
// returns false for a letter that names no option.
bool apply_option(options& opt, char letter, const std::string& value)
{
    // Options are applied in command-line order and plain assignments overwrite, so the last of
    // several rivals wins: "-E -F" ends with literal syntax, and "-H -h" with no file names.
    // Patterns and pattern files accumulate instead.
    switch (letter) {
    case 'P': opt.syntax = tavix::regex_constants::perl; break;
    case 'E': opt.syntax = tavix::regex_constants::extended; break;
    case 'G': opt.syntax = gnu_basic; break;
    case 'F': opt.syntax = tavix::regex_constants::literal; break;
    case 'e': add_pattern(opt, value); break;
    case 'f':
        // Only the name is recorded. have_pattern must be set although `patterns` may still be
        // empty, or the first operand would be taken for the pattern.
        opt.pattern_files.push_back(value);
        opt.have_pattern = true;
        break;
    case 'i': opt.icase = true; break;
    case 'w': opt.word_regexp = true; break;
    case 'x': opt.line_regexp = true; break;
    case 'H': opt.with_filename = 1; break;
    case 'h': opt.with_filename = 0; break;
    case 'n': opt.line_numbers = true; break;
    case 'b': opt.byte_offset = true; break;
    case 'o': opt.only_matching = true; break;
    case 'c': opt.count = true; break;
    case 'l': opt.files_with_matches = true; break;
    case 'L': opt.files_without_match = true; break;
    case 'v': opt.invert = true; break;
    case 'm': opt.max_count = parse_count(value, "invalid max count"); break;
    case 'A':
    case 'B':
    case 'C': set_context(opt, letter, value); break;
    case 'q': opt.quiet = true; break;
    case 's': opt.no_messages = true; break;
    case 'a': opt.binary = options::binary_mode::text; break;
    case 'I': opt.binary = options::binary_mode::skip; break;
    case 'Z': opt.null_after_name = true; break;
    case 'z': opt.null_data = true; break;
    case 'r': opt.recursive = true; break;
    // Implies -r. A later -r does not undo it, since that case sets `recursive` alone.
    case 'R': opt.recursive = opt.dereference_recursive = true; break;
    case 'j': opt.threads = parse_count(value, "invalid number of threads"); break;
    default: return false;
    }
    return true;
}

} // namespace

// Options may appear anywhere before "--"; everything else is the pattern and then the operands.
options parse_command_line(int argc, char** argv)
{
    // One pass applies the options as they are met and collects every other argument in `words`.
    // Which of those is the pattern can be decided only after the loop, because a -e or -f may
    // follow them: in "foo -e bar", foo is an operand.
    options opt;
    std::vector<std::string> words;
    bool options_done = false;
    bool bytes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The size test makes a lone "-" an ordinary word, which the help gives as the name of
        // standard input, and it also keeps the arg[1] below within the text. An empty argument is
        // a word as well.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped; a second one meets options_done above and is kept as a
        // word.
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            // The first '=' splits name from value, so "--regexp=a=b" has the value "a=b". The
            // count eq - 2 leaves out the two dashes: in "--color=auto" eq is 7, and the five
            // characters from position 2 are "color".
            const std::string::size_type eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const bool has_value = eq != std::string::npos;
            const std::string value = has_value ? arg.substr(eq + 1) : std::string();
            // Without an attached value this advances the outer loop's `i`, so it must run at most
            // once per option and only for options that take a value. The next argument is taken
            // whatever it looks like: "--regexp -x" searches for "-x".
            auto needs_value = [&]() -> std::string {
                if (has_value)
                    return value;
                if (i + 1 >= argc)
                    usage_error("option '--" + name + "' requires an argument");
                return argv[++i];
            };
            if (name == "help") {
                print_help();
                std::exit(0);
            } else if (name == "version") {
                std::printf("%s (tavix regex) %s\n", program_name, TAVIX_REGEX_VERSION_STRING);
                std::exit(0);
            } else if (name == "color" || name == "colour") {
                // The value is optional, so it counts only when attached with '='. In "--color
                // always" the second argument stays an ordinary word.
                if (!has_value)
                    opt.color = color_mode::automatic;
                else if (!parse_color(value, opt.color))
                    usage_error("invalid argument '" + value + "' for '--color'");
            } else if (const long_name* known = find_long_name(name)) {
                // needs_value is called only for letters that take one; calling it for the others
                // would swallow the next argument.
                apply_option(opt, known->letter, takes_value(known->letter) ? needs_value() : std::string());
            } else if (name == "include") {
                opt.include_globs.push_back(needs_value());
            } else if (name == "exclude") {
                opt.exclude_globs.push_back(needs_value());
            } else if (name == "exclude-dir") {
                opt.exclude_dir_globs.push_back(needs_value());
            } else if (name == "binary-files") {
                const std::string how = needs_value();
                if (how == "binary")
                    opt.binary = options::binary_mode::report;
                else if (how == "text")
                    opt.binary = options::binary_mode::text;
                else if (how == "without-match")
                    opt.binary = options::binary_mode::skip;
                else
                    usage_error("unknown binary-files type");
            } else if (name == "max-work") {
                opt.max_work = parse_count(needs_value(), "invalid max work");
                // In the options record 0 stands for the library's default limit, so an explicit 0
                // is refused rather than silently meaning that.
                if (opt.max_work == 0)
                    usage_error("invalid max work");
            } else if (name == "bytes") {
                // Kept in a local until the loop ends, where it is weighed against the locale.
                bytes = true;
            } else if (name == "line-buffered") {
                opt.line_buffered = true;
            } else if (name == "testing-only-line-by-line") {
                opt.testing_only_line_by_line = true;
            } else if (name == "testing-only-no-word-trie") {
                opt.testing_only_no_word_trie = true;
            } else if (name == "testing-only-no-literal-lines") {
                opt.testing_only_no_literal_lines = true;
            } else if (name == "testing-only-no-rare-byte") {
                opt.testing_only_no_rare_byte = true;
            } else if (name == "testing-only-read-size") {
                opt.testing_only_read_size = parse_count(needs_value(), "invalid read size");
            } else {
                usage_error("unrecognized option '" + arg + "'");
            }
            continue;
        }
        // Walks a bundle letter by letter: "-inA3" applies i, then n, then A with the value "3".
        for (std::string::size_type k = 1; k < arg.size(); ++k) {
            const char c = arg[k];
            std::string value;
            // Everything after such a letter belongs to its value, even characters that are option
            // letters: "-A3n" passes "3n", which set_context refuses. An '=' is not stripped
            // either, so "-e=x" gives the pattern "=x".
            if (takes_value(c)) {
                // The value is the rest of the word, or the next word.
                if (k + 1 < arg.size())
                    value = arg.substr(k + 1);
                else if (i + 1 < argc)
                    value = argv[++i];
                else
                    usage_error(std::string("option requires an argument -- '") + c + "'");
                // Ends the bundle once this option has been applied, so that the characters of its
                // value are not read as further options.
                k = arg.size();
            }
            if (!apply_option(opt, c, value))
                usage_error(std::string("invalid option -- '") + c + "'");
        }
    }
    // Stays 0 when -e or -f supplied the patterns, so every word is then an operand; otherwise it
    // becomes 1 to skip the word used as the pattern.
    std::vector<std::string>::size_type first_operand = 0;
    if (!opt.have_pattern) {
        if (words.empty()) {
            print_usage_hint();
            std::exit(2);
        }
        add_pattern(opt, words[0]);
        first_operand = 1;
    }
    // The range is empty when the pattern was the only word, but never reversed: first_operand is
    // 1 only after `words` was found not to be empty.
    opt.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(first_operand), words.end());
    // Decided after the loop so that --bytes works at any position. With --bytes the environment
    // is not consulted at all.
    opt.utf8 = !bytes && utf8_locale();
    return opt;
}

bool utf8_locale()
{
    // The order is the precedence: the first variable with a non-empty value settles the answer,
    // and the later ones are not read. The environment is examined directly, without setlocale.
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // An empty variable is passed over just like an unset one.
        if (value == nullptr || *value == '\0')
            continue;
        // language_territory.codeset@modifier
        std::string codeset = value;
        const std::string::size_type dot = codeset.find('.');
        // A name without a codeset ends the search instead of moving on: with LC_ALL=C and
        // LANG=en_US.UTF-8 the answer is false.
        if (dot == std::string::npos)
            return false;
        // In "de_DE.UTF-8@euro" the dot is at 5 and the '@' at 11, so 11 - 6 = 5 characters give
        // "UTF-8". Without an '@', find returns npos, and npos less dot + 1 is still far longer
        // than the text, so substr takes all that remains.
        codeset = codeset.substr(dot + 1, codeset.find('@', dot + 1) - (dot + 1));
        std::string folded;
        // Drops every hyphen and lowers the rest, so "UTF-8", "utf8" and "Utf-8" all compare equal
        // to "utf8". The cast to unsigned char is needed because tolower is undefined for negative
        // values other than EOF, which a plain char may hold.
        for (char c : codeset)
            if (c != '-')
                folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        return folded == "utf8";
    }
    // Reached only when all three variables are unset or empty.
    return false;
}

} // namespace tavix_grep
