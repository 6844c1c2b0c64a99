// SPDX-License-Identifier: MIT
// tavix-grep's search of one file: opens and reads it, walks its matching lines with the line
// matcher, and applies the options that decide which lines are selected and when a file (or the
// whole command, under -q) is done. A matcher bound reported for one file leaves the others alone.
#include "grep_command.hpp"

#include "grep_input.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>    // open
#include <sys/stat.h> // stat
#include <unistd.h>   // close

namespace tavix_grep {

// Per-file state of one search.
struct grep_command::file_state {
    const std::string* name;
    const char* text;
    const char* last;
    const char* counted_to; // line numbers are known up to this line start
    unsigned long long line; // number of the line starting at counted_to
    unsigned long long selected;
    bool binary;
    bool binary_reported;
};

grep_command::grep_command(const options& opt, const tavix::regex& re, bool whole_buffer)
    : m_opt(opt), m_matcher(re, whole_buffer), m_out(opt)
{
}

void grep_command::report_error(const std::string& name, const std::string& message)
{
    m_out.report_error(name, message);
    m_any_error = true;
}

void grep_command::search_path(const std::string& path, bool named)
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
    search_text(path, text.begin(), text.end());
}

void grep_command::search_stdin()
{
    file_text text;
    const int err = text.load(0);
    if (err != 0) {
        report_error("(standard input)", std::strerror(err));
        return;
    }
    search_text("(standard input)", text.begin(), text.end());
}

unsigned long long grep_command::line_number(file_state& f, const char* ls)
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
bool grep_command::select(file_state& f, const char* ls, const char* le)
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
                m_out.report_binary_match(*f.name);
                f.binary_reported = true;
            }
            return false;
        }
        const unsigned long long line = m_opt.line_numbers ? line_number(f, ls) : 0;
        m_out.put_line(*f.name, line, ls, le, m_matcher);
    }
    return f.selected < m_opt.max_count;
}

// Selects each line of [from, to), a run of whole lines that hold no match (for -v).
bool grep_command::select_each_line(file_state& f, const char* from, const char* to)
{
    while (from < to) {
        const char* le = find_newline(from, to);
        if (!select(f, from, le))
            return false;
        from = next_line_start(le, to);
    }
    return true;
}

void grep_command::scan(file_state& f)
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
        pos = next_line_start(le, f.last);
    }
}

void grep_command::search_text(const std::string& name, const char* first, const char* last)
{
    file_state f{&name, first, last, first, 1, 0, false, false};
    f.binary = std::memchr(first, '\0', static_cast<std::size_t>(last - first)) != nullptr;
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
        if (f.selected != 0)
            m_out.put_file_name(name);
    } else if (m_opt.count) {
        m_out.put_count(name, f.selected);
    }
}

} // namespace tavix_grep
