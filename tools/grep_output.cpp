// SPDX-License-Identifier: MIT
// tavix-grep's output: the prefixes, colours and forms of what the tool prints, and its messages
// on standard error. Colour follows the common terminal convention for grep-like output; with
// --color=auto it is used only on a terminal whose TERM is not "dumb". The text of a line is
// printed as it is, never altered or escaped.
#include "grep_output.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h> // isatty, write

namespace tavix_grep {

namespace {

// The erase-to-end-of-line after the reset clears the rest of the row with the default background,
// so a coloured background does not spill over when a line wraps at the bottom of the screen.
const char* const sgr_end = "\33[m\33[K";

// The escape sequence that selects the graphic rendition `value` ("01;31").
std::string sgr(const std::string& value) { return "\33[" + value + "m\33[K"; }

// A value may hold only digits and ';', so that the environment cannot slip other sequences in.
bool is_sgr_value(const std::string& value)
{
    // An empty value passes, since no foreign character is found: "mt=" yields a bare reset, which
    // shows matches uncoloured.
    return value.find_first_not_of("0123456789;") == std::string::npos;
}

bool term_is_dumb()
{
    // An unset TERM counts as not dumb, so --color=auto still colours on a terminal without it.
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

} // namespace

// Printable ASCII and bytes from 0x80 up pass through, so UTF-8 names stay readable. The backslash
// is doubled so that a literal "\n" in a name differs from an escaped newline.
std::string escaped_name(const std::string& name)
{
    // The two arrays run in parallel: the index of a control character in the first is the index
    // of its letter in the second, so they must change together.
    static const char letter_escapes[] = "\a\b\t\n\v\f\r";
    static const char escape_letters[] = "abtnvfr";
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (u >= 0x20 && u != 0x7f) {
            out.push_back(c);
        } else if (const char* at = u != 0 ? std::strchr(letter_escapes, c) : nullptr) {
            // NUL never gets here: strchr would find the array's terminator for it, and the letter
            // copied would be a NUL too.
            out.push_back('\\');
            out.push_back(escape_letters[at - letter_escapes]);
        } else {
            // Three digits are written even for small values, so a digit that follows in the name
            // cannot be read as part of the escape. ESC is 27: 27 >> 6 is 0, (27 >> 3) & 7 is 3,
            // 27 & 7 is 3, giving "\033".
            const char octal[] = {'\\', static_cast<char>('0' + (u >> 6)), static_cast<char>('0' + ((u >> 3) & 7)),
                                  static_cast<char>('0' + (u & 7)), '\0'};
            out += octal;
        }
    }
    return out;
}

void output_buffer::flush()
{
    if (m_capture != nullptr && m_capture->holding()) {
        m_capture->append(false, m_buffer.data(), m_buffer.data() + m_buffer.size());
        m_buffer.clear();
        // go_direct may block until the earlier files are written; it then writes what is held and
        // sets `direct`, so later flushes take the path below. The buffer is emptied before the
        // call because its text now belongs to the capture. Without a go_direct, the capture just
        // grows past the bound.
        if (m_capture->bytes > captured_output::bound && m_capture->go_direct)
            m_capture->go_direct();
        return;
    }
    write_stdout(m_buffer.data(), m_buffer.data() + m_buffer.size());
    m_buffer.clear();
}

void write_stdout(const char* first, const char* last)
{
    const char* p = first;
    std::size_t left = static_cast<std::size_t>(last - first);
    // write may accept only part of the range, so the loop goes on from where it stopped. An empty
    // range makes no call at all.
    while (left != 0) {
        const ssize_t n = ::write(1, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nothing more can be shown, so searching on is pointless: the exit status tells.
            const int err = n < 0 ? errno : EIO;
            std::fprintf(stderr, "%s: write error: %s\n", program_name, std::strerror(err));
            // _Exit runs no destructors or exit handlers, so no output_buffer tries to flush to
            // the failed output again.
            std::_Exit(2);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

grep_output::colours::colours()
    : match(sgr("01;31")), file(sgr("35")), line(sgr("32")), byte_offset(sgr("32")), sep(sgr("36"))
{
    // GREP_COLORS is a list of "name=value" separated by ':'; "mt" sets the colour of matches
    // in selected and context lines alike, as "ms" does for selected lines. Unknown names and
    // values that are not renditions are ignored.
    const char* env = std::getenv("GREP_COLORS");
    if (env == nullptr)
        return;
    const std::string list = env;
    std::string::size_type pos = 0;
    // For "mt=01;32:fn=34" (14 characters) the first item ends at the colon at 8 and `pos` becomes
    // 9; the second finds no colon, ends at 14 and sets `pos` to 15, which stops the loop. A later
    // entry for the same part replaces an earlier one.
    while (pos <= list.size()) {
        std::string::size_type colon = list.find(':', pos);
        if (colon == std::string::npos)
            colon = list.size();
        const std::string item = list.substr(pos, colon - pos);
        pos = colon + 1;
        const std::string::size_type eq = item.find('=');
        if (eq == std::string::npos || !is_sgr_value(item.substr(eq + 1)))
            continue;
        const std::string name = item.substr(0, eq);
        const std::string value = sgr(item.substr(eq + 1));
        if (name == "mt" || name == "ms")
            match = value;
        else if (name == "fn")
            file = value;
        else if (name == "ln")
            line = value;
        else if (name == "bn")
            byte_offset = value;
        else if (name == "se")
            sep = value;
    }
}

grep_output::grep_output(const options& opt) : m_opt(opt), m_eol(opt.null_data ? '\0' : '\n')
{
    const bool terminal = ::isatty(1) != 0;
    // "always" looks at neither the terminal nor TERM.
    m_color = opt.color == color_mode::always || (opt.color == color_mode::automatic && terminal && !term_is_dumb());
    m_line_buffered = opt.line_buffered || terminal;
    // A name could carry escape sequences that take over the terminal the colours go to; -Z
    // asks for names exactly as they are.
    m_escape_names = m_color && terminal && !opt.null_after_name;
}

void grep_output::put_in_colour(const std::string& rendition, const char* first, const char* last)
{
    if (m_color)
        m_out.put(rendition);
    m_out.put(first, last);
    if (m_color)
        m_out.put(sgr_end);
}

void grep_output::put_in_colour(const std::string& rendition, const std::string& text)
{
    put_in_colour(rendition, text.data(), text.data() + text.size());
}

void grep_output::put_name(const std::string& name)
{
    // The escaped name is a temporary that lives until the call returns, by which time its bytes
    // are in the buffer.
    put_in_colour(m_colours.file, m_escape_names ? escaped_name(name) : name);
}

void grep_output::put_sep(char sep) { put_in_colour(m_colours.sep, std::string(1, sep)); }

void grep_output::put_name_and_sep(const std::string& name, char sep)
{
    put_name(name);
    // The NUL takes the place of the separator and is never coloured, so a reader can split on it.
    if (m_opt.null_after_name)
        m_out.put('\0');
    else
        put_sep(sep);
}

void grep_output::end_line(char eol)
{
    m_out.put(eol);
    // While output is captured, this flush only moves the line into the capture.
    if (m_line_buffered)
        m_out.flush();
}

void grep_output::put_prefix(const std::string& name, unsigned long long line, unsigned long long offset, char sep)
{
    if (m_show_names)
        put_name_and_sep(name, sep);
    if (m_opt.line_numbers) {
        put_in_colour(m_colours.line, std::to_string(line));
        put_sep(sep);
    }
    if (m_opt.byte_offset) {
        put_in_colour(m_colours.byte_offset, std::to_string(offset));
        put_sep(sep);
    }
}

void grep_output::put_line(const std::string& name, unsigned long long line, unsigned long long offset, const char* ls,
                           const char* le, line_matcher& matcher)
{
    put_any_line(name, line, offset, ls, le, matcher, ':');
}

void grep_output::put_context_line(const std::string& name, unsigned long long line, unsigned long long offset,
                                   const char* ls, const char* le, line_matcher& matcher)
{
    if (!m_opt.only_matching)
        put_any_line(name, line, offset, ls, le, matcher, '-');
}

void grep_output::put_group_separator()
{
    put_in_colour(m_colours.sep, std::string("--"));
    end_line(m_eol);
}

void grep_output::put_any_line(const std::string& name, unsigned long long line, unsigned long long offset,
                               const char* ls, const char* le, line_matcher& matcher, char sep)
{
    if (m_opt.only_matching) {
        // Lines selected by -v hold no match, so there is nothing to print alone.
        if (m_opt.invert)
            return;
        matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
            // Each match gets its own output line and its own offset: a match 6 bytes into a line
            // that starts at 100 is shown at 106.
            put_prefix(name, line, offset + static_cast<unsigned long long>(s - ls), sep);
            put_in_colour(m_colours.match, s, e);
            end_line(m_eol);
        });
        return;
    }
    put_prefix(name, line, offset, sep);
    // `sep` also tells the kind of line: without -v the ':' lines hold the matches, with -v the
    // '-' lines do. The other kind skips the search for matches.
    if (m_color && (sep == ':') != m_opt.invert) {
        // `done` marks the end of what is already printed, so matches must come in order and not
        // overlap. In "foo bar foo" the first call prints "foo", the second " bar " and "foo", and
        // the put after the loop adds the empty tail.
        const char* done = ls;
        matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
            m_out.put(done, s);
            put_in_colour(m_colours.match, s, e);
            done = e;
        });
        m_out.put(done, le);
    } else {
        m_out.put(ls, le);
    }
    end_line(m_eol);
}

void grep_output::put_file_name(const std::string& name)
{
    put_name(name);
    if (m_opt.null_after_name) {
        m_out.put('\0');
        if (m_line_buffered)
            m_out.flush();
    } else {
        end_line('\n');
    }
}

void grep_output::put_count(const std::string& name, unsigned long long count)
{
    if (m_show_names)
        put_name_and_sep(name, ':');
    m_out.put(std::to_string(count));
    end_line('\n');
}

void grep_output::report_binary_match(const std::string& name)
{
    put_report(std::string(program_name) + ": " + name + ": binary file matches\n");
}

void grep_output::report_error(const std::string& name, const std::string& message)
{
    put_report(std::string(program_name) + ": " + name + ": " + message + "\n");
}

void grep_output::put_report(const std::string& text)
{
    // The flush must come before the test of holding(), because it may itself switch the capture
    // to direct output. It also puts earlier lines ahead of the report, in the capture's pieces or
    // on standard output.
    m_out.flush();
    if (m_capture != nullptr && m_capture->holding())
        m_capture->append(true, text.data(), text.data() + text.size());
    else
        std::fputs(text.c_str(), stderr);
}

void report_pattern_error(const std::string& pattern, const tavix::regex_error& e)
{
    std::ptrdiff_t offset = e.position();
    // The offset is clamped to the pattern so that the loop below stays inside it; the message
    // still shows the position as the library gave it.
    if (offset < 0)
        offset = 0;
    if (static_cast<std::size_t>(offset) > pattern.size())
        offset = static_cast<std::ptrdiff_t>(pattern.size());
    std::string caret;
    // Tabs are repeated as tabs so that the caret lines up under the pattern whatever the tab
    // width: for a, tab, b and offset 2, the padding is a space and a tab.
    for (std::ptrdiff_t i = 0; i < offset; ++i)
        caret.push_back(pattern[static_cast<std::size_t>(i)] == '\t' ? '\t' : ' ');
    caret.push_back('^');
    std::fprintf(stderr, "%s: %s at offset %td\n%s\n%s\n", program_name, e.what(), e.position(),
                 pattern.c_str(), caret.c_str());
}

} // namespace tavix_grep
