// SPDX-License-Identifier: MIT
// tavix-grep's output: selected lines with their name and number prefixes, only their matches
// (-o), file names (-l) and counts (-c), coloured when asked, buffered on standard output; and the
// reports on standard error, written after flushing what came before so the two streams stay in
// order. Decides nothing about which lines are selected.
#ifndef TAVIX_GREP_OUTPUT_HPP
#define TAVIX_GREP_OUTPUT_HPP

#include "grep_options.hpp"
#include "grep_search.hpp"

#include <tavix/regex.hpp>

#include <functional>
#include <string>
#include <vector>

namespace tavix_grep {

// What the search of one file writes, held in order while the files before it are still being
// searched by other threads, then written out. Past `bound` held bytes, `go_direct` is called: it
// returns once every file before has been written, after writing what is held and setting
// `direct`, from when on the output goes straight out.
struct captured_output {
    struct piece {
        bool to_stderr;
        std::string text;
    };
    static constexpr std::size_t bound = 1 << 21;
    std::vector<piece> pieces;
    std::size_t bytes = 0;
    bool direct = false;
    std::function<void()> go_direct;

    bool holding() const { return !direct; }
    void append(bool to_stderr, const char* first, const char* last)
    {
        if (pieces.empty() || pieces.back().to_stderr != to_stderr)
            pieces.push_back({to_stderr, std::string()});
        pieces.back().text.append(first, last);
        bytes += static_cast<std::size_t>(last - first);
    }
};

// Writes [first, last) to standard output whole; on failure reports "write error" and ends the
// process with status 2.
void write_stdout(const char* first, const char* last);

// Standard output in blocks: the tool writes many short pieces per line. A failed write is
// reported as "write error" and ends the process with status 2.
class output_buffer {
public:
    ~output_buffer() { flush(); }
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
    void flush();
    // Flushes go to `into` while it holds its output (null: to standard output).
    void capture_into(captured_output* into) { m_capture = into; }

private:
    static constexpr std::string::size_type limit = 1 << 16; // bytes held before a write
    std::string m_buffer;
    captured_output* m_capture = nullptr;
};

class grep_output {
public:
    // Reads -n, -o, -v and --color from `opt`, which must outlive the output.
    explicit grep_output(const options& opt);

    void set_show_names(bool show) { m_show_names = show; }

    // Prints the selected line [ls, le) of the file shown as `name`, numbered `line` (read only
    // with -n) and starting `offset` bytes into its file (read only with -b); `matcher` finds the
    // matches to colour or, with -o, the matches to print alone.
    void put_line(const std::string& name, unsigned long long line, unsigned long long offset, const char* ls,
                  const char* le, line_matcher& matcher);
    // A context line (-A, -B, -C): as put_line, with '-' after the prefixes; nothing under -o.
    void put_context_line(const std::string& name, unsigned long long line, unsigned long long offset,
                          const char* ls, const char* le, line_matcher& matcher);
    // The "--" line between groups of lines that do not touch.
    void put_group_separator();
    // The name of a file with a selected line (-l).
    void put_file_name(const std::string& name);
    // The number of selected lines of a file (-c).
    void put_count(const std::string& name, unsigned long long count);

    void report_binary_match(const std::string& name);
    void report_error(const std::string& name, const std::string& message);

    void flush() { m_out.flush(); }
    // Output and reports go to `into` while it holds its output (null: straight out).
    void capture_into(captured_output* into)
    {
        m_out.capture_into(into);
        m_capture = into;
    }

private:
    // Writes a report to standard error after what came before it.
    void put_report(const std::string& text);

    // The escape sequences of each part of the output: the defaults, changed by GREP_COLORS
    // (mt or ms, fn, ln, bn, se).
    struct colours {
        colours();
        std::string match;
        std::string file;
        std::string line;
        std::string byte_offset;
        std::string sep;
    };

    // Writes the text between the escape sequence `rendition` and the reset, or bare without colour.
    void put_in_colour(const std::string& rendition, const char* first, const char* last);
    void put_in_colour(const std::string& rendition, const std::string& text);
    void put_name(const std::string& name);
    // The name and what follows a name before a line or a count: `sep` or, with -Z, a NUL.
    void put_name_and_sep(const std::string& name, char sep);
    void put_sep(char sep);
    // Ends an output line with `eol`; with --line-buffered or on a terminal, the line is written
    // at once. Lines of the input end with the input's terminator; names and counts with '\n'.
    void end_line(char eol);
    void put_prefix(const std::string& name, unsigned long long line, unsigned long long offset, char sep);
    // A selected line (`sep` ':') or a context line ('-'), its matches coloured where they are
    // matches of the pattern (in selected lines, or in context lines under -v).
    void put_any_line(const std::string& name, unsigned long long line, unsigned long long offset, const char* ls,
                      const char* le, line_matcher& matcher, char sep);

    const options& m_opt;
    const char m_eol; // what ends a printed line of the input: a newline, or NUL under -z
    const colours m_colours;
    output_buffer m_out;
    bool m_color = false;
    bool m_show_names = false;
    bool m_line_buffered = false;
    bool m_escape_names = false; // names shown with control characters escaped
    captured_output* m_capture = nullptr;
};

// `name` with its control characters and backslashes written as C escapes ("\n", "\033", "\\"),
// as a terminal should be shown a name it cannot trust.
std::string escaped_name(const std::string& name);

// Reports a pattern the library refused, with the pattern and a caret under the offset.
void report_pattern_error(const std::string& pattern, const tavix::regex_error& e);

} // namespace tavix_grep

#endif
