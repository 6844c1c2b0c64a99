// SPDX-License-Identifier: MIT
// tavix-grep's input: the bytes of one open file or of standard input, handed out as runs of whole
// lines as they are read, so that a pipe is searched while it is still being written and memory
// stays bounded whatever the size of the input. Only reads the descriptor it is given; never
// opens, closes, maps or writes a file.
#ifndef TAVIX_GREP_INPUT_HPP
#define TAVIX_GREP_INPUT_HPP

#include <cstddef>
#include <memory>

#include <sys/stat.h> // struct stat

// The longest line, in bytes, the tool holds whole. A line is searched in one piece, so the input
// buffer grows to the longest line met so far plus one read; this bound keeps a line without end
// (a pipe that never sends the line terminator, a large file with no newline) from taking all
// memory. A longer line stops the search of its file with the report "line too long" (exit
// status 2); the lines before it have been searched and printed. Define it to another value in
// bytes (at least 1 MiB) to change it.
#ifndef TAVIX_GREP_MAX_LINE_BYTES
#define TAVIX_GREP_MAX_LINE_BYTES (32u << 20)
#endif

namespace tavix_grep {

// The block a line_reader reads into, kept by its owner from one file to the next, so that a
// search of many small files does not allocate (and hand back to the system) a block per file.
struct read_buffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0; // bytes in data
};

// Reads a descriptor in blocks and hands out the whole lines read so far; the last line of the
// input may lack its terminator. Reading never changes the file, and a regular file that shrinks
// while it is read ends where the read ends (which the caller can tell from shrank()).
class line_reader {
public:
    // Bytes asked of one read().
    static constexpr std::size_t default_read_size = 1u << 18;
    // Bytes asked of the first read into a buffer that has never been filled.
    static constexpr std::size_t first_read_size = 1u << 15;

    // `fd` stays owned by the caller and must stay open while the reader is used; lines end at
    // `eol` (a newline, or NUL for NUL-terminated records). A smaller `read_size` (at least 1)
    // is for tests: it puts the edges between runs everywhere.
    line_reader(int fd, char eol, std::size_t read_size = default_read_size);
    // The same for a descriptor whose fstat the caller has made already (`st`, just now).
    line_reader(int fd, char eol, std::size_t read_size, const struct stat& st);
    // The same, reading into `buffer`, which must outlive the reader; it may have grown when the
    // reader is gone.
    line_reader(int fd, char eol, std::size_t read_size, const struct stat& st, read_buffer& buffer);
    // A descriptor the caller knows to be a regular file without an fstat (a walk listed it so),
    // reading into `buffer`. Its size is asked only when it fills a whole read: a file read in
    // one read cannot be told to have shrunk (it is read as it was then).
    line_reader(int fd, char eol, std::size_t read_size, read_buffer& buffer);
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    enum class status {
        lines,         // 0: [first, last) holds whole lines
        end,           // 1: the input is exhausted; nothing was handed out
        read_failed,   // 2: read() failed; error() tells why
        line_too_long, // 3: a line is longer than TAVIX_GREP_MAX_LINE_BYTES
    };

    // Hands out the next run of whole lines, reading until at least one line is complete (or the
    // input ends), and from a pipe also what is already waiting in it, up to one read's worth.
    // The run stays valid until the next call; it never ends inside a line except at the end of
    // input.
    status next(const char*& first, const char*& last);

    // The errno value of the failed read; valid after status::read_failed.
    int error() const { return m_error; }
    // Offset in the input, in bytes, of the first byte the last call handed out.
    unsigned long long offset() const { return m_offset; }
    // Whether the descriptor is a regular file that held fewer bytes at its end than when the
    // reader was made (a file truncated while it is searched); valid after status::end.
    bool shrank() const;
    // Whether a read may wait for a writer (a pipe, a terminal, a socket).
    bool may_block() const { return !m_regular; }

private:
    // Whether a read would return at once (more input is waiting in a pipe).
    bool input_waiting() const;

    static constexpr std::size_t max_line = TAVIX_GREP_MAX_LINE_BYTES;
    static_assert(max_line >= (1u << 20), "the line bound must hold at least 1 MiB");

    int m_fd;
    char m_eol;
    std::size_t m_read_size;
    bool m_regular = false;
    unsigned long long m_initial_size = 0; // size of a regular file when the reader was made
    bool m_size_asked = true;              // m_initial_size is known (or needs no asking)
    read_buffer m_own;
    read_buffer& m_buf; // m_own, or the caller's
    std::size_t m_kept = 0;     // offset of the bytes not yet handed out (a partial line)
    std::size_t m_filled = 0;   // offset of the end of the bytes read
    unsigned long long m_offset = 0;
    unsigned long long m_read_total = 0; // bytes read from the descriptor
    int m_error = 0;
};

} // namespace tavix_grep

#endif
