// SPDX-License-Identifier: MIT
// tavix-grep's input: reads blocks into one buffer that keeps the partial line at its end for the
// next run. Invariant: the bytes read but not handed out never hold a line terminator, so after
// a read only the new bytes need scanning. The descriptor stays open and owned by the caller.
#include "grep_input.hpp"

#include <cerrno>
#include <cstring>

#include <poll.h>     // poll: whether more input is waiting
#include <sys/stat.h> // fstat
#include <unistd.h>   // read

namespace tavix_grep {

line_reader::line_reader(int fd, char eol, std::size_t read_size)
    : m_fd(fd), m_eol(eol), m_read_size(read_size != 0 ? read_size : default_read_size), m_buf(m_own)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        m_regular = true;
        m_initial_size = static_cast<unsigned long long>(st.st_size);
    }
}

line_reader::line_reader(int fd, char eol, std::size_t read_size, const struct stat& st)
    : m_fd(fd), m_eol(eol), m_read_size(read_size != 0 ? read_size : default_read_size),
      m_regular(S_ISREG(st.st_mode)), m_initial_size(m_regular ? static_cast<unsigned long long>(st.st_size) : 0),
      m_buf(m_own)
{
}

line_reader::line_reader(int fd, char eol, std::size_t read_size, read_buffer& buffer)
    : m_fd(fd), m_eol(eol), m_read_size(read_size != 0 ? read_size : default_read_size), m_regular(true),
      m_size_asked(false), m_buf(buffer)
{
}

line_reader::line_reader(int fd, char eol, std::size_t read_size, const struct stat& st, read_buffer& buffer)
    : m_fd(fd), m_eol(eol), m_read_size(read_size != 0 ? read_size : default_read_size),
      m_regular(S_ISREG(st.st_mode)), m_initial_size(m_regular ? static_cast<unsigned long long>(st.st_size) : 0),
      m_buf(buffer)
{
}

bool line_reader::shrank() const
{
    if (!m_regular || m_read_total >= m_initial_size)
        return false;
    struct stat st;
    return ::fstat(m_fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) < m_initial_size;
}

line_reader::status line_reader::next(const char*& first, const char*& last)
{
    // Move the partial line left over from the last run to the front.
    m_offset += m_kept;
    const std::size_t partial = m_filled - m_kept;
    if (partial != 0 && m_kept != 0)
        std::memmove(m_buf.data.get(), m_buf.data.get() + m_kept, partial);
    m_kept = 0;
    m_filled = partial;
    // Offset just past the last terminator read by this call (0: none yet), and the bytes read.
    std::size_t lines_end = 0;
    std::size_t fresh_total = 0;
    // A buffer never filled before is filled a little at first: a short file, or a search that
    // stops at its first match (-l, -q, -m 1), then touches few of its pages (each a page fault
    // on first use) and copies little. Its later reads, and those of the files after it, ask
    // for the whole read size.
    bool first_of_buffer = m_buf.capacity == 0;
    for (;;) {
        if (m_buf.capacity - m_filled < m_read_size) {
            if (lines_end != 0)
                break; // hand out what is whole rather than grow for more
            if (m_filled > max_line)
                return status::line_too_long;
            // Doubling keeps the copies linear in the line length; the bound caps the buffer.
            std::size_t grown = m_buf.capacity < m_read_size ? m_read_size : m_buf.capacity * 2;
            if (grown > max_line + m_read_size)
                grown = max_line + m_read_size;
            if (grown < m_filled + m_read_size)
                grown = m_filled + m_read_size;
            std::unique_ptr<char[]> bigger(new char[grown]);
            if (m_filled != 0)
                std::memcpy(bigger.get(), m_buf.data.get(), m_filled);
            m_buf.data.swap(bigger);
            m_buf.capacity = grown;
        }
        char* const fresh = m_buf.data.get() + m_filled;
        const std::size_t ask = first_of_buffer && m_read_size > first_read_size ? first_read_size : m_read_size;
        first_of_buffer = false;
        const ssize_t n = ::read(m_fd, fresh, ask);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 && lines_end != 0)
            break; // the end or the error is met again by the next call
        if (n < 0) {
            m_error = errno;
            return status::read_failed;
        }
        if (n == 0) {
            // A partial line left from before a file shrank has lost its end: it is not there.
            if (m_filled == 0 || shrank())
                return status::end;
            first = m_buf.data.get();
            last = first + m_filled;
            m_kept = m_filled;
            return status::lines;
        }
        if (!m_size_asked && static_cast<std::size_t>(n) == ask) {
            // A file of more than one read: its size now, against which a shrink is told.
            m_size_asked = true;
            struct stat st;
            if (::fstat(m_fd, &st) == 0)
                m_initial_size = static_cast<unsigned long long>(st.st_size);
        }
        m_read_total += static_cast<unsigned long long>(n);
        m_filled += static_cast<std::size_t>(n);
        fresh_total += static_cast<std::size_t>(n);
        if (const void* nl = ::memrchr(fresh, m_eol, static_cast<std::size_t>(n)))
            lines_end = static_cast<std::size_t>(static_cast<const char*>(nl) + 1 - m_buf.data.get());
        // A pipe hands out little at a time: what is already waiting joins this run, so that a
        // fast writer is searched in large runs and a slow one is never waited for.
        if (lines_end != 0 && (m_regular || fresh_total >= m_read_size || !input_waiting()))
            break;
    }
    first = m_buf.data.get();
    last = first + lines_end;
    m_kept = lines_end;
    return status::lines;
}

bool line_reader::input_waiting() const
{
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

} // namespace tavix_grep
