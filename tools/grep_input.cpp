// SPDX-License-Identifier: MIT
// tavix-grep's input: maps a regular file read-only, or reads any other descriptor to its end
// into memory. The descriptor stays open and owned by the caller.
#include "grep_input.hpp"

#include <cerrno>

#include <sys/mman.h> // mmap, madvise, munmap
#include <sys/stat.h> // fstat
#include <unistd.h>   // read

namespace tavix_grep {

file_text::~file_text()
{
    if (m_map != nullptr)
        ::munmap(m_map, m_size);
}

int file_text::load(int fd)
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

} // namespace tavix_grep
