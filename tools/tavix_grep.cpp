// SPDX-License-Identifier: MIT
// tavix-grep: prints the lines of files (named, found by wildcard, or found by walking directories)
// or of standard input that contain a match of a pattern. Each file is searched as one buffer,
// memory-mapped or read whole; a match never spans a line break. Never writes to the files it
// searches, and never follows a symbolic link to a directory while walking a tree.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/fileiter.hpp> // file_iterator, directory_iterator: wildcard enumeration

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>    // open
#include <sys/mman.h> // mmap, madvise
#include <sys/stat.h> // fstat, stat, lstat
#include <unistd.h>   // read, close, isatty

namespace {

const char* const program_name = "tavix-grep";

// ---------------------------------------------------------------------------------------------
// Command line

enum class color_mode { never, always, automatic };

struct options {
    tavix::regex::flag_type syntax = tavix::regex_constants::perl;
    bool icase = false;
    int with_filename = -1; // -1: decided by the operands; 0: -h; 1: -H
    bool line_numbers = false;
    bool only_matching = false;
    bool count = false;
    bool files_with_matches = false;
    bool invert = false;
    long long max_count = -1; // -1: no limit
    bool quiet = false;
    color_mode color = color_mode::never;
    bool recursive = false;
    bool have_pattern = false;
    std::string pattern;
    std::vector<std::string> operands;
};

void print_usage_hint()
{
    std::fprintf(stderr, "Usage: %s [OPTION]... PATTERN [FILE|WILDCARD]...\n", program_name);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program_name);
}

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
        "  -e, --regexp=PATTERN      use PATTERN (for patterns that begin with '-')\n"
        "  -i, --ignore-case         ignore case distinctions\n"
        "\n"
        "Output:\n"
        "  -H, --with-filename       print the file name with each line\n"
        "  -h, --no-filename         never print file names\n"
        "  -n, --line-number         print the line number with each line\n"
        "  -o, --only-matching       print only the matching parts, one per line\n"
        "  -c, --count               print only the number of selected lines per file\n"
        "  -l, --files-with-matches  print only the names of files with a selected line\n"
        "  -v, --invert-match        select the lines that do not match\n"
        "  -m, --max-count=N         stop reading a file after N selected lines\n"
        "  -q, --quiet, --silent     print nothing; exit 0 at the first selected line\n"
        "      --color[=WHEN]        highlight matches; WHEN is never, always or auto\n"
        "                            (auto: only when standard output is a terminal)\n"
        "  -r, --recursive           search the files in directories and their sub-directories\n"
        "\n"
        "      --help                print this help and exit\n"
        "      --version             print the library version and exit\n"
        "\n"
        "A match never spans a line break; ^ and $ match at the start and end of every line.\n"
        "Exit status: 0 when a line was selected, 1 when none was, 2 on an error.\n",
        program_name);
}

[[noreturn]] void usage_error(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    print_usage_hint();
    std::exit(2);
}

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

long long parse_count(const std::string& text)
{
    if (text.empty())
        usage_error("invalid max count");
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            usage_error("invalid max count");
        if (value > (1LL << 60))
            return value; // large enough to mean "no practical limit"
        value = value * 10 + (c - '0');
    }
    return value;
}

void set_pattern(options& opt, const std::string& pattern)
{
    if (opt.have_pattern)
        usage_error("only one pattern may be given");
    opt.pattern = pattern;
    opt.have_pattern = true;
}

// Options may appear anywhere before "--"; everything else is the pattern and then the operands.
options parse_command_line(int argc, char** argv)
{
    options opt;
    std::vector<std::string> words;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::string::size_type eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const bool has_value = eq != std::string::npos;
            const std::string value = has_value ? arg.substr(eq + 1) : std::string();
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
                if (!has_value)
                    opt.color = color_mode::automatic;
                else if (!parse_color(value, opt.color))
                    usage_error("invalid argument '" + value + "' for '--color'");
            } else if (name == "max-count") {
                opt.max_count = parse_count(needs_value());
            } else if (name == "regexp") {
                set_pattern(opt, needs_value());
            } else if (name == "perl-regexp") {
                opt.syntax = tavix::regex_constants::perl;
            } else if (name == "extended-regexp") {
                opt.syntax = tavix::regex_constants::extended;
            } else if (name == "basic-regexp") {
                opt.syntax = tavix::regex_constants::basic;
            } else if (name == "fixed-strings") {
                opt.syntax = tavix::regex_constants::literal;
            } else if (name == "ignore-case") {
                opt.icase = true;
            } else if (name == "with-filename") {
                opt.with_filename = 1;
            } else if (name == "no-filename") {
                opt.with_filename = 0;
            } else if (name == "line-number") {
                opt.line_numbers = true;
            } else if (name == "only-matching") {
                opt.only_matching = true;
            } else if (name == "count") {
                opt.count = true;
            } else if (name == "files-with-matches") {
                opt.files_with_matches = true;
            } else if (name == "invert-match") {
                opt.invert = true;
            } else if (name == "quiet" || name == "silent") {
                opt.quiet = true;
            } else if (name == "recursive") {
                opt.recursive = true;
            } else {
                usage_error("unrecognized option '" + arg + "'");
            }
            continue;
        }
        for (std::string::size_type k = 1; k < arg.size(); ++k) {
            const char c = arg[k];
            switch (c) {
            case 'P': opt.syntax = tavix::regex_constants::perl; break;
            case 'E': opt.syntax = tavix::regex_constants::extended; break;
            case 'G': opt.syntax = tavix::regex_constants::basic; break;
            case 'F': opt.syntax = tavix::regex_constants::literal; break;
            case 'i': opt.icase = true; break;
            case 'H': opt.with_filename = 1; break;
            case 'h': opt.with_filename = 0; break;
            case 'n': opt.line_numbers = true; break;
            case 'o': opt.only_matching = true; break;
            case 'c': opt.count = true; break;
            case 'l': opt.files_with_matches = true; break;
            case 'v': opt.invert = true; break;
            case 'q': opt.quiet = true; break;
            case 'r': opt.recursive = true; break;
            case 'm':
            case 'e': {
                std::string value;
                if (k + 1 < arg.size())
                    value = arg.substr(k + 1);
                else if (i + 1 < argc)
                    value = argv[++i];
                else
                    usage_error(std::string("option requires an argument -- '") + c + "'");
                if (c == 'm')
                    opt.max_count = parse_count(value);
                else
                    set_pattern(opt, value);
                k = arg.size();
                break;
            }
            default:
                usage_error(std::string("invalid option -- '") + c + "'");
            }
        }
    }
    std::vector<std::string>::size_type first_operand = 0;
    if (!opt.have_pattern) {
        if (words.empty()) {
            print_usage_hint();
            std::exit(2);
        }
        opt.pattern = words[0];
        opt.have_pattern = true;
        first_operand = 1;
    }
    opt.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(first_operand), words.end());
    return opt;
}

// ---------------------------------------------------------------------------------------------
// Whether a pattern may see past the end of a line.
//
// A pattern that can neither consume a line separator nor test the edges of the whole text
// matches in a buffer of many lines exactly where it matches in each line alone: its anchors,
// word tests and look-arounds see a line separator at a line's ends, which they treat as they
// treat the missing character at the ends of a text. Such a pattern is searched over the whole
// buffer at once, so the cost follows the number of matches. Any other pattern (it mentions a
// line separator, a negated set, a class or escape that may hold one, a buffer anchor, or the
// inline option that lets the dot match anything) is searched one line at a time. The check is
// conservative: a pattern it cannot vouch for only costs speed, never a wrong line.

bool set_class_holds_separator(const std::string& name)
{
    return name == "space" || name == "cntrl" || name == "s" || name == "vertical" || name == "v";
}

bool line_local(const std::string& p, tavix::regex::flag_type syntax)
{
    using namespace tavix::regex_constants;
    for (char c : p)
        if (c == '\n' || c == '\r' || c == '\f')
            return false;
    if ((syntax & syntax_group_mask) == literal)
        return true;
    const bool escapes_in_sets = (syntax & no_escape_in_sets) == 0;
    const std::string safe_letter_escapes = "wdSbBlueatQE";
    for (std::string::size_type i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size())
                return true; // a trailing backslash is a pattern error
            const unsigned char e = static_cast<unsigned char>(p[++i]);
            if (std::isalnum(e)) {
                if (safe_letter_escapes.find(static_cast<char>(e)) == std::string::npos)
                    return false;
            } else if (e == '\'' || e == '`' || e < 0x20) {
                return false; // buffer anchors, control characters
            }
        } else if (c == '[') {
            std::string::size_type j = i + 1;
            if (j < p.size() && p[j] == '^')
                return false;
            // A ']' right after the opening bracket is a member, not the end.
            if (j < p.size() && p[j] == ']')
                ++j;
            for (; j < p.size() && p[j] != ']'; ++j) {
                const unsigned char m = static_cast<unsigned char>(p[j]);
                if (m < 0x20)
                    return false;
                if (m == '\\' && escapes_in_sets)
                    return false;
                if (m == '[' && j + 1 < p.size() && (p[j + 1] == ':' || p[j + 1] == '=' || p[j + 1] == '.')) {
                    if (p[j + 1] != ':')
                        return false;
                    const std::string::size_type close = p.find(":]", j + 2);
                    if (close == std::string::npos)
                        return true; // a pattern error
                    if (set_class_holds_separator(p.substr(j + 2, close - j - 2)))
                        return false;
                    j = close + 1;
                }
            }
            i = j;
        } else if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
            // Inline options such as (?s) or (?i-s:...): only 's' changes what may be consumed.
            std::string::size_type j = i + 2;
            while (j < p.size() && (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-')) {
                if (p[j] == 's')
                    return false;
                ++j;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Output

class output {
public:
    ~output() { flush(); }
    void put(char c)
    {
        m_buffer.push_back(c);
        if (m_buffer.size() >= limit)
            flush();
    }
    void put(const char* first, const char* last)
    {
        m_buffer.append(first, last);
        if (m_buffer.size() >= limit)
            flush();
    }
    void put(const std::string& s) { put(s.data(), s.data() + s.size()); }
    void flush()
    {
        if (!m_buffer.empty()) {
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
            m_buffer.clear();
        }
        std::fflush(stdout);
    }

private:
    static constexpr std::string::size_type limit = 1 << 16;
    std::string m_buffer;
};

// The colour sequences of the common terminal convention for grep-like output.
const char* const sgr_match = "\33[01;31m\33[K";
const char* const sgr_file = "\33[35m\33[K";
const char* const sgr_line = "\33[32m\33[K";
const char* const sgr_sep = "\33[36m\33[K";
const char* const sgr_end = "\33[m\33[K";

// ---------------------------------------------------------------------------------------------
// File contents

// The bytes of one file or of standard input: a read-only memory map for regular files, a heap
// copy for everything else (pipes, terminals, files whose size the system does not report).
class file_text {
public:
    file_text() = default;
    file_text(const file_text&) = delete;
    file_text& operator=(const file_text&) = delete;
    ~file_text()
    {
        if (m_map != nullptr)
            ::munmap(m_map, m_size);
    }

    // Returns 0, or the errno value that explains why the text could not be read.
    int load(int fd)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return errno;
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                m_map = p;
                m_size = static_cast<std::size_t>(st.st_size);
                ::madvise(m_map, m_size, MADV_SEQUENTIAL);
                return 0;
            }
        }
        char chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0)
                return 0;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            m_copy.append(chunk, static_cast<std::size_t>(n));
        }
    }

    const char* begin() const { return m_map != nullptr ? static_cast<const char*>(m_map) : m_copy.data(); }
    const char* end() const { return begin() + size(); }
    std::size_t size() const { return m_map != nullptr ? m_size : m_copy.size(); }

private:
    void* m_map = nullptr;
    std::size_t m_size = 0;
    std::string m_copy;
};

// ---------------------------------------------------------------------------------------------
// Searching

typedef tavix::match_results<const char*> char_match;

const char* find_newline(const char* first, const char* last)
{
    const void* p = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
    return p != nullptr ? static_cast<const char*>(p) : last;
}

const char* line_start_of(const char* first, const char* pos)
{
    while (pos != first && pos[-1] != '\n')
        --pos;
    return pos;
}

// Finds the lines of a text that hold a match, and the matches inside one line.
class line_matcher {
public:
    line_matcher(const tavix::regex& re, bool whole_buffer) : m_re(re), m_whole_buffer(whole_buffer) {}

    // Finds the first line at or after `from` (a line start in [text, last)) that holds a match and
    // returns its start, with its end (the newline or `last`) in `line_end`; returns null when
    // no line from `from` on holds one.
    const char* next_matching_line(const char* text, const char* from, const char* last, const char*& line_end)
    {
        while (from < last) {
            if (!m_whole_buffer) {
                const char* le = find_newline(from, last);
                if (tavix::regex_search(from, le, m_match, m_re, base_flags)) {
                    line_end = le;
                    return remember(from);
                }
                from = le + 1;
                continue;
            }
            // One search covers at most a window of whole lines: the matcher's work budget grows
            // with the length of the text searched but stops growing at a fixed ceiling, which a
            // search over a text of many MB without a match could reach.
            const char* limit =
                last - from > search_window ? find_newline(from + search_window, last) : last;
            const tavix::regex_constants::match_flag_type flags =
                from != text ? base_flags | tavix::regex_constants::match_prev_avail : base_flags;
            if (!tavix::regex_search(from, limit, m_match, m_re, flags)) {
                if (limit == last)
                    return nullptr;
                from = limit + 1;
                continue;
            }
            const char* start = m_match[0].first;
            if (start == last && last[-1] == '\n')
                return nullptr; // an empty match after the final newline: there is no line there
            const char* ls = line_start_of(from, start);
            const char* le = find_newline(start, last);
            if (m_match[0].second <= le) {
                line_end = le;
                return remember(ls);
            }
            // The match ran over the end of its line, which the pattern check should have ruled out;
            // the line alone decides.
            if (tavix::regex_search(ls, le, m_match, m_re, base_flags)) {
                line_end = le;
                return remember(ls);
            }
            from = le + 1;
        }
        return nullptr;
    }

    // Drops what is known about the last line found; called before each new text.
    void forget() { m_first_line = nullptr; }

    // Calls emit(first, last) for each non-empty match in the line [ls, le), left to right. After
    // an empty match a non-empty one at the same place is looked for before stepping on.
    template <class Emit>
    void for_each_match(const char* ls, const char* le, Emit emit)
    {
        using namespace tavix::regex_constants;
        // A search that resumes inside the line sees the characters before it for ^ and word
        // tests, and \A no longer matches there. Look-behind still stops at the resume point,
        // as it does in the library's own continued searches.
        const match_flag_type continued = base_flags | match_prev_avail | match_not_bob;
        const char* pos = ls;
        while (pos <= le) {
            const char* s;
            const char* e;
            if (pos == ls && ls == m_first_line) {
                // The search that found this line already found its first match.
                s = m_first_start;
                e = m_first_end;
            } else {
                const match_flag_type flags = pos != ls ? continued : base_flags;
                if (!tavix::regex_search(pos, le, m_match, m_re, flags))
                    return;
                s = m_match[0].first;
                e = m_match[0].second;
            }
            if (s == e) {
                const match_flag_type again = (s != ls ? continued : base_flags) | match_not_null | match_continuous;
                if (!tavix::regex_search(s, le, m_match, m_re, again)) {
                    if (s == le)
                        return;
                    pos = s + 1;
                    continue;
                }
                e = m_match[0].second;
            }
            emit(s, e);
            pos = e;
        }
    }

private:
    // Keeps the first match of the line starting at ls, which the line's own search would find too.
    const char* remember(const char* ls)
    {
        m_first_line = ls;
        m_first_start = m_match[0].first;
        m_first_end = m_match[0].second;
        return ls;
    }

    // Bytes of text one whole-buffer search covers (rounded up to the end of a line): enough that
    // the per-search cost is lost in the scanning, small enough that the budget never saturates.
    static constexpr std::ptrdiff_t search_window = 1 << 20;

    // The dot never consumes a line separator, so a search over many lines stays within lines.
    static constexpr tavix::regex_constants::match_flag_type base_flags =
        tavix::regex_constants::match_not_dot_newline;

    const tavix::regex& m_re;
    bool m_whole_buffer;
    char_match m_match;
    const char* m_first_line = nullptr; // start of the line last returned by next_matching_line
    const char* m_first_start = nullptr; // its first match
    const char* m_first_end = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The command

class grep_command {
public:
    grep_command(const options& opt, const tavix::regex& re, bool whole_buffer)
        : m_opt(opt), m_matcher(re, whole_buffer)
    {
        m_color = opt.color == color_mode::always
                  || (opt.color == color_mode::automatic && ::isatty(1) && !term_is_dumb());
    }

    bool any_selected() const { return m_any_selected; }
    bool any_error() const { return m_any_error; }
    void set_show_names(bool show) { m_show_names = show; }

    void report_error(const std::string& name, const std::string& message)
    {
        m_out.flush();
        std::fprintf(stderr, "%s: %s: %s\n", program_name, name.c_str(), message.c_str());
        m_any_error = true;
    }

    // Searches the file `path` (shown as `name`); `named` is false for files found by walking a
    // directory or by a wildcard, which are skipped silently unless they are regular files.
    void search_path(const std::string& path, bool named)
    {
        if (!named) {
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return;
        }
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            report_error(path, std::strerror(errno));
            return;
        }
        file_text text;
        const int err = text.load(fd);
        ::close(fd);
        if (err != 0) {
            report_error(path, std::strerror(err));
            return;
        }
        search_text(path, text);
    }

    void search_stdin()
    {
        file_text text;
        const int err = text.load(0);
        if (err != 0) {
            report_error("(standard input)", std::strerror(err));
            return;
        }
        search_text("(standard input)", text);
    }

    void finish() { m_out.flush(); }

private:
    static bool term_is_dumb()
    {
        const char* term = std::getenv("TERM");
        return term != nullptr && std::strcmp(term, "dumb") == 0;
    }

    void put_name(const std::string& name)
    {
        if (m_color) {
            m_out.put(sgr_file);
            m_out.put(name);
            m_out.put(sgr_end);
        } else {
            m_out.put(name);
        }
    }

    void put_sep()
    {
        if (m_color) {
            m_out.put(sgr_sep);
            m_out.put(':');
            m_out.put(sgr_end);
        } else {
            m_out.put(':');
        }
    }

    void put_prefix(const std::string& name, unsigned long long line)
    {
        if (m_show_names) {
            put_name(name);
            put_sep();
        }
        if (m_opt.line_numbers) {
            const std::string n = std::to_string(line);
            if (m_color) {
                m_out.put(sgr_line);
                m_out.put(n);
                m_out.put(sgr_end);
            } else {
                m_out.put(n);
            }
            put_sep();
        }
    }

    // Per-file state of one search.
    struct file_state {
        const std::string* name;
        const char* text;
        const char* last;
        const char* counted_to; // line numbers are known up to this line start
        unsigned long long line;  // number of the line starting at counted_to
        unsigned long long selected;
        bool binary;
        bool binary_reported;
    };

    unsigned long long line_number(file_state& f, const char* ls)
    {
        for (const char* p = f.counted_to; p < ls; ++p) {
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(ls - p)));
            if (p == nullptr)
                break;
            ++f.line;
        }
        f.counted_to = ls;
        return f.line;
    }

    // Handles one selected line; returns false when nothing more is wanted from this file.
    bool select(file_state& f, const char* ls, const char* le)
    {
        ++f.selected;
        m_any_selected = true;
        if (m_opt.quiet) {
            m_out.flush();
            std::exit(0);
        }
        if (m_opt.files_with_matches)
            return false;
        if (!m_opt.count) {
            if (f.binary) {
                if (!f.binary_reported) {
                    m_out.flush();
                    std::fprintf(stderr, "%s: %s: binary file matches\n", program_name, f.name->c_str());
                    f.binary_reported = true;
                }
                return false;
            }
            print_line(f, ls, le);
        }
        return m_opt.max_count < 0 || f.selected < static_cast<unsigned long long>(m_opt.max_count);
    }

    void print_line(file_state& f, const char* ls, const char* le)
    {
        const unsigned long long line = m_opt.line_numbers ? line_number(f, ls) : 0;
        if (m_opt.only_matching) {
            if (m_opt.invert)
                return;
            m_matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
                put_prefix(*f.name, line);
                if (m_color)
                    m_out.put(sgr_match);
                m_out.put(s, e);
                if (m_color)
                    m_out.put(sgr_end);
                m_out.put('\n');
            });
            return;
        }
        put_prefix(*f.name, line);
        if (m_color && !m_opt.invert) {
            const char* done = ls;
            m_matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
                m_out.put(done, s);
                m_out.put(sgr_match);
                m_out.put(s, e);
                m_out.put(sgr_end);
                done = e;
            });
            m_out.put(done, le);
        } else {
            m_out.put(ls, le);
        }
        m_out.put('\n');
    }

    // Selects each line of [from, to), a run of whole lines that hold no match (for -v).
    bool select_each_line(file_state& f, const char* from, const char* to)
    {
        while (from < to) {
            const char* le = find_newline(from, to);
            if (!select(f, from, le))
                return false;
            from = le + 1;
        }
        return true;
    }

    void scan(file_state& f)
    {
        const char* pos = f.text;
        while (pos < f.last) {
            const char* le = nullptr;
            const char* ls = m_matcher.next_matching_line(f.text, pos, f.last, le);
            if (m_opt.invert) {
                if (!select_each_line(f, pos, ls != nullptr ? ls : f.last))
                    return;
            } else if (ls != nullptr && !select(f, ls, le)) {
                return;
            }
            if (ls == nullptr)
                return;
            pos = le + 1;
        }
    }

    void search_text(const std::string& name, const file_text& text)
    {
        file_state f{&name, text.begin(), text.end(), text.begin(), 1, 0, false, false};
        f.binary = std::memchr(f.text, '\0', text.size()) != nullptr;
        m_matcher.forget();
        if (m_opt.max_count != 0) {
            try {
                scan(f);
            } catch (const std::runtime_error& e) {
                // The work or stack bound of the matcher: this file's answer is incomplete.
                report_error(name, e.what());
                return;
            }
        }
        if (m_opt.files_with_matches) {
            if (f.selected != 0) {
                put_name(name);
                m_out.put('\n');
            }
        } else if (m_opt.count) {
            if (m_show_names) {
                put_name(name);
                put_sep();
            }
            m_out.put(std::to_string(f.selected));
            m_out.put('\n');
        }
    }

    const options& m_opt;
    line_matcher m_matcher;
    output m_out;
    bool m_color = false;
    bool m_show_names = false;
    bool m_any_selected = false;
    bool m_any_error = false;
};

// ---------------------------------------------------------------------------------------------
// Operands

bool has_wildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

// Lists the regular entries and the sub-directories of `dir` that match `mask`, sorted by name.
// `dir` is empty for the current directory given implicitly (names are then shown without "./").
void list_directory(const std::string& dir, const std::string& mask, std::vector<std::string>& files,
                    std::vector<std::string>* subdirs)
{
    const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    const std::string wild = (dir.empty() ? std::string() : prefix) + mask;
    const std::string::size_type cut = dir.empty() ? 2 : 0; // "./" of the implicit directory
    for (tavix::re_detail::file_iterator it(wild.c_str()), end; it != end; ++it)
        files.push_back(std::string(*it).substr(cut));
    if (subdirs != nullptr) {
        const std::string all = (dir.empty() ? std::string() : prefix) + "*";
        for (tavix::re_detail::directory_iterator it(all.c_str()), end; it != end; ++it) {
            const std::string path = std::string(*it).substr(cut);
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                subdirs->push_back(path);
        }
        std::sort(subdirs->begin(), subdirs->end());
    }
    std::sort(files.begin(), files.end());
}

// Searches the files of `dir` matching `mask`, and with `recursive` those of every
// sub-directory below it; returns the number of files found.
unsigned long walk(grep_command& cmd, const std::string& dir, const std::string& mask, bool recursive)
{
    std::vector<std::string> files;
    std::vector<std::string> subdirs;
    try {
        list_directory(dir, mask, files, recursive ? &subdirs : nullptr);
    } catch (const std::overflow_error& e) {
        cmd.report_error(dir.empty() ? mask : dir + "/" + mask, e.what());
        return 0;
    }
    unsigned long found = files.size();
    for (const std::string& f : files)
        cmd.search_path(f, false);
    for (const std::string& d : subdirs)
        found += walk(cmd, d, mask, recursive);
    return found;
}

// The directories named by `dir`, whose parts may hold wildcards ("src/*/impl"), sorted; the
// empty string stands for the current directory.
std::vector<std::string> expand_directories(const std::string& dir)
{
    std::vector<std::string> found{dir.empty() || dir[0] != '/' ? std::string() : std::string("/")};
    std::string::size_type pos = found[0].size();
    while (pos < dir.size()) {
        std::string::size_type slash = dir.find('/', pos);
        if (slash == std::string::npos)
            slash = dir.size();
        const std::string part = dir.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        std::vector<std::string> next;
        for (const std::string& base : found) {
            const std::string prefix = base.empty() ? std::string() : (base == "/" ? base : base + "/");
            if (!has_wildcard(part)) {
                next.push_back(prefix + part);
                continue;
            }
            const std::string wild = (base.empty() ? std::string("./") : prefix) + part;
            for (tavix::re_detail::directory_iterator it(wild.c_str()), end; it != end; ++it)
                next.push_back(base.empty() ? std::string(*it).substr(2) : std::string(*it));
        }
        std::sort(next.begin(), next.end());
        found.swap(next);
    }
    return found;
}

void search_operand(grep_command& cmd, const std::string& arg, bool recursive)
{
    if (arg == "-") {
        cmd.search_stdin();
        return;
    }
    struct stat st;
    if (::stat(arg.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (recursive) {
                std::string dir = arg;
                while (dir.size() > 1 && dir.back() == '/')
                    dir.pop_back();
                walk(cmd, dir, "*", true);
            } else {
                cmd.report_error(arg, "Is a directory");
            }
            return;
        }
        cmd.search_path(arg, true);
        return;
    }
    if (has_wildcard(arg)) {
        const std::string::size_type slash = arg.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : (slash == 0 ? "/" : arg.substr(0, slash));
        const std::string mask = slash == std::string::npos ? arg : arg.substr(slash + 1);
        std::vector<std::string> dirs;
        try {
            dirs = expand_directories(dir);
        } catch (const std::overflow_error& e) {
            cmd.report_error(arg, e.what());
            return;
        }
        unsigned long found = 0;
        for (const std::string& d : dirs)
            found += walk(cmd, d, mask, recursive);
        if (found == 0)
            cmd.report_error(arg, "No such file or directory");
        return;
    }
    cmd.search_path(arg, true);
}

void report_pattern_error(const std::string& pattern, const tavix::regex_error& e)
{
    std::ptrdiff_t offset = e.position();
    if (offset < 0)
        offset = 0;
    if (static_cast<std::size_t>(offset) > pattern.size())
        offset = static_cast<std::ptrdiff_t>(pattern.size());
    std::string caret;
    for (std::ptrdiff_t i = 0; i < offset; ++i)
        caret.push_back(pattern[static_cast<std::size_t>(i)] == '\t' ? '\t' : ' ');
    caret.push_back('^');
    std::fprintf(stderr, "%s: %s at offset %td\n%s\n%s\n", program_name, e.what(), e.position(),
                 pattern.c_str(), caret.c_str());
}

int run(int argc, char** argv)
{
    const options opt = parse_command_line(argc, argv);
    tavix::regex re;
    try {
        // The library refuses an empty pattern; for grep it matches the empty string in every
        // line, which is what "^" does in every syntax but the literal one.
        const tavix::regex::flag_type icase = opt.icase ? tavix::regex_constants::icase : 0;
        if (opt.pattern.empty())
            re.assign("^", tavix::regex_constants::perl | icase);
        else
            re.assign(opt.pattern.data(), opt.pattern.data() + opt.pattern.size(), opt.syntax | icase);
    } catch (const tavix::regex_error& e) {
        report_pattern_error(opt.pattern, e);
        return 2;
    }
    grep_command cmd(opt, re, line_local(opt.pattern, opt.syntax));

    std::vector<std::string> operands = opt.operands;
    if (operands.empty())
        operands.push_back(opt.recursive ? "." : "-");
    bool show_names = operands.size() > 1;
    for (const std::string& arg : operands) {
        struct stat st;
        if (arg != "-" && (::stat(arg.c_str(), &st) == 0 ? (opt.recursive && S_ISDIR(st.st_mode)) : has_wildcard(arg)))
            show_names = true;
    }
    if (opt.with_filename >= 0)
        show_names = opt.with_filename == 1;
    cmd.set_show_names(show_names);

    if (opt.operands.empty() && opt.recursive) {
        // Searching the current directory implicitly shows names relative to it.
        walk(cmd, std::string(), "*", true);
    } else {
        for (const std::string& arg : operands)
            search_operand(cmd, arg, opt.recursive);
    }
    cmd.finish();
    if (cmd.any_error() && !(opt.quiet && cmd.any_selected()))
        return 2;
    return cmd.any_selected() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: out of memory\n", program_name);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program_name, e.what());
    }
    return 2;
}
