// SPDX-License-Identifier: MIT
// tavix-grep's search of one file: opens it, reads it run by run of whole lines, walks its
// matching lines with the line matcher, and applies the options that decide which lines are
// selected and when a file (or the whole command, under -q) is done. A matcher bound reported
// for one file leaves the others alone.
#include "grep_command.hpp"

#include "grep_input.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>    // open
#include <sys/stat.h> // stat
#include <unistd.h>   // close, lseek

namespace tavix_grep {

namespace {

// --max-work as the matcher's limit; a count past what the matcher can hold means no bound at all.
tavix::match_limits work_limits(const options& opt)
{
    tavix::match_limits limits;
    limits.max_work = opt.max_work > static_cast<unsigned long long>(PTRDIFF_MAX) ? PTRDIFF_MAX
                                                                                  : static_cast<std::ptrdiff_t>(opt.max_work);
    return limits;
}

} // namespace

// Per-file state of one search; [text, last) is the run of whole lines being searched.
struct grep_command::file_state {
    const std::string* name;
    const char* text;
    const char* last;
    const char* counted_to; // line numbers are known up to this line start of the run
    unsigned long long line; // number of the line starting at counted_to
    unsigned long long offset; // offset in the file, in bytes, of text
    unsigned long long selected;
    bool binary;
    bool binary_reported;
    // Where the lines after the -m-th selected one start, once it is reached; null before. Those
    // lines are only printed as its trailing context.
    const char* trailing_from;
    unsigned long long stop_offset; // offset just past the -m-th selected line, once it is reached
};

unsigned long long grep_command::offset_of(const file_state& f, const char* ls)
{
    return f.offset + static_cast<unsigned long long>(ls - f.text);
}

grep_command::grep_command(const options& opt, const tavix::regex& re, const search_plan& plan)
    : m_opt(opt), m_eol(opt.null_data ? '\0' : '\n'), m_matcher(re, plan.whole_buffer, m_eol, work_limits(opt)),
      m_out(opt), m_context(opt, m_out), m_numbered(opt.line_numbers || m_context.enabled())
{
    if (plan.lister != nullptr)
        m_matcher.list_with(*plan.lister);
    follow(plan);
}
grep_command::grep_command(const options& opt, const tavix::u8regex& re, const search_plan& plan)
    : m_opt(opt), m_eol(opt.null_data ? '\0' : '\n'), m_matcher(re, plan.whole_buffer, m_eol, work_limits(opt)),
      m_out(opt), m_context(opt, m_out), m_numbered(opt.line_numbers || m_context.enabled())
{
    if (plan.u8lister != nullptr)
        m_matcher.list_with(*plan.u8lister);
    follow(plan);
}

void grep_command::follow(const search_plan& plan)
{
    if (plan.literals != nullptr && plan.literals->usable())
        m_matcher.find_lines_with(*plan.literals);
}

void grep_command::report_error(const std::string& name, const std::string& message)
{
    if (!m_opt.no_messages) {
        if (m_dispatch != nullptr)
            m_dispatch->report(std::string(program_name) + ": " + name + ": " + message + "\n");
        else
            m_out.report_error(name, message);
    }
    m_any_error = true;
}

void grep_command::report_warning(const std::string& name, const std::string& message)
{
    if (m_dispatch != nullptr)
        m_dispatch->report(std::string(program_name) + ": " + name + ": warning: " + message + "\n");
    else
        m_out.report_error(name, "warning: " + message);
}

void grep_command::search_path(const std::string& path, bool named)
{
    if (m_dispatch != nullptr) {
        m_dispatch->search_path(path, named);
        return;
    }
    // A file found by the walk was a regular file when listed; opened without waiting (it may
    // have become a FIFO since), it is searched only if it still is one, and skipped silently if
    // it is gone. Its type is asked only if reading it fails (see search_descriptor): most files
    // of a tree are read at once, and one fstat each is a tenth of the system's work.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | (named ? 0 : O_NONBLOCK));
    if (fd < 0) {
        if (named || errno != ENOENT)
            report_error(path, std::strerror(errno));
        return;
    }
    if (!named) {
        search_descriptor(path, fd, nullptr, true);
        ::close(fd);
        return;
    }
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode))
        report_error(path, std::strerror(EISDIR));
    else
        search_descriptor(path, fd, known ? &st : nullptr);
    ::close(fd);
}

void grep_command::search_stdin() { search_descriptor("(standard input)", 0); }

unsigned long long grep_command::line_number(file_state& f, const char* ls)
{
    for (const char* p = f.counted_to; p < ls; ++p) {
        p = static_cast<const char*>(std::memchr(p, m_eol, static_cast<std::size_t>(ls - p)));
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
    if (m_opt.files_with_matches || m_opt.files_without_match)
        return false;
    if (!m_opt.count) {
        if (f.binary) {
            if (!f.binary_reported) {
                m_out.report_binary_match(*f.name);
                f.binary_reported = true;
            }
            return false;
        }
        const unsigned long long line = m_numbered ? line_number(f, ls) : 0;
        if (m_context.enabled())
            m_context.before_selected(line, m_matcher);
        m_out.put_line(*f.name, line, offset_of(f, ls), ls, le, m_matcher);
        if (m_context.enabled())
            m_context.after_selected(line);
    }
    if (f.selected < m_opt.max_count)
        return true;
    f.trailing_from = next_line_start(le, f.last);
    f.stop_offset = offset_of(f, f.trailing_from);
    return false;
}

bool grep_command::pass_over(file_state& f, const char* from, const char* to)
{
    if (!m_context.enabled())
        return true;
    while (from < to && !(f.trailing_from != nullptr && !m_context.wants_trailing())) {
        const char* le = find_newline(from, to, m_eol);
        m_context.pass_over(line_number(f, from), offset_of(f, from), from, le, m_matcher);
        from = next_line_start(le, to);
    }
    return f.trailing_from == nullptr || m_context.wants_trailing();
}

// Selects each line of [from, to), a run of whole lines that hold no match (for -v).
bool grep_command::select_each_line(file_state& f, const char* from, const char* to)
{
    while (from < to) {
        const char* le = find_newline(from, to, m_eol);
        if (!select(f, from, le))
            return false;
        from = next_line_start(le, to);
    }
    return true;
}

bool grep_command::scan(file_state& f)
{
    const char* pos = f.text;
    while (pos < f.last) {
        const char* le = nullptr;
        const char* ls = m_matcher.next_matching_line(f.text, pos, f.last, le);
        const char* gap_end = ls != nullptr ? ls : f.last;
        if (m_opt.invert) {
            if (!select_each_line(f, pos, gap_end))
                return false;
            if (ls != nullptr)
                pass_over(f, ls, next_line_start(le, f.last));
        } else {
            pass_over(f, pos, gap_end);
            if (ls != nullptr && !select(f, ls, le))
                return false;
        }
        if (ls == nullptr)
            return true;
        pos = next_line_start(le, f.last);
    }
    return true;
}

void grep_command::search_descriptor(const std::string& name, int fd, const struct stat* st, bool listed)
{
    const unsigned long long asked = m_opt.testing_only_read_size;
    const std::size_t read_size = asked != 0 && asked < line_reader::default_read_size
                                      ? static_cast<std::size_t>(asked)
                                      : line_reader::default_read_size;
    // A buffer grown for a long line is not kept for the files after it.
    struct keep_small {
        read_buffer& buffer;
        ~keep_small()
        {
            if (buffer.capacity > 4 * line_reader::default_read_size) {
                buffer.data.reset();
                buffer.capacity = 0;
            }
        }
    } const trim{m_read_buffer};
    line_reader input = listed        ? line_reader(fd, m_eol, read_size, m_read_buffer)
                        : st != nullptr ? line_reader(fd, m_eol, read_size, *st, m_read_buffer)
                                        : line_reader(fd, m_eol, read_size);
    file_state f{&name, nullptr, nullptr, nullptr, 1, 0, 0, false, false, nullptr, 0};
    m_context.start_file(name);
    bool more = m_opt.max_count != 0;
    while (more) {
        // What was selected so far is shown before a read that may wait for a writer.
        if (input.may_block())
            m_out.flush();
        const char* first = nullptr;
        const char* last = nullptr;
        const line_reader::status got = input.next(first, last);
        if (got == line_reader::status::read_failed) {
            // A listed file that is no longer a regular one (a FIFO, a directory) is skipped.
            struct stat now;
            if (listed && ::fstat(fd, &now) == 0 && !S_ISREG(now.st_mode))
                return;
            report_error(name, std::strerror(input.error()));
            return;
        }
        if (got == line_reader::status::line_too_long) {
            report_error(name, "line too long");
            return;
        }
        if (got == line_reader::status::end) {
            if (input.shrank())
                report_error(name, "file shrank while it was read");
            break;
        }
        // Binary files are told by a NUL byte in what has been read so far (under -z, NUL ends
        // the records, and no file is binary).
        if (!f.binary && m_opt.binary != options::binary_mode::text && !m_opt.null_data)
            f.binary = std::memchr(first, '\0', static_cast<std::size_t>(last - first)) != nullptr;
        if (f.binary && m_opt.binary == options::binary_mode::skip) {
            // -I: a binary file counts as one without a match (lines printed from blocks read
            // before its first NUL stay printed).
            f.selected = 0;
            break;
        }
        f.text = first;
        f.last = last;
        f.offset = input.offset();
        f.counted_to = first;
        m_matcher.forget();
        try {
            if (f.trailing_from != nullptr) {
                f.trailing_from = first; // past -m: only the trailing context of the last line
                more = m_context.wants_trailing() && pass_over(f, first, last);
            } else {
                more = scan(f);
                // After the -m-th line its trailing context may go on past this run.
                if (!more && f.trailing_from != nullptr && m_context.wants_trailing())
                    more = pass_over(f, f.trailing_from, f.last);
            }
            if (more && m_numbered)
                line_number(f, f.last); // the run is gone after the next read
        } catch (const std::runtime_error& e) {
            // The work or stack bound of the matcher: this file's answer is incomplete.
            report_error(name, e.what());
            return;
        }
    }
    // Standard input from a file is left just after the -m-th selected line (whatever trailing
    // context was printed), so that the next reader of the same descriptor goes on from there.
    // A pipe cannot seek; that failure is of no concern.
    if (fd == 0 && f.trailing_from != nullptr)
        ::lseek(fd, static_cast<off_t>(f.stop_offset), SEEK_SET);
    if (m_opt.files_with_matches) {
        if (f.selected != 0)
            m_out.put_file_name(name);
    } else if (m_opt.files_without_match) {
        if (f.selected == 0)
            m_out.put_file_name(name);
    } else if (m_opt.count) {
        m_out.put_count(name, f.selected);
    }
}

} // namespace tavix_grep
