// SPDX-License-Identifier: MIT
// tavix-grep's input: the bytes of one open file or of standard input, held for one search as a
// single buffer. Only reads the descriptor it is given; never opens, closes or writes a file.
#ifndef TAVIX_GREP_INPUT_HPP
#define TAVIX_GREP_INPUT_HPP

#include <cstddef>
#include <string>

namespace tavix_grep {

// The bytes of one file or of standard input: a read-only memory map for regular files, a heap
// copy for everything else (pipes, terminals, files whose size the system does not report).
class file_text {
public:
    file_text() = default;
    file_text(const file_text&) = delete;
    file_text& operator=(const file_text&) = delete;
    ~file_text();

    // Returns 0, or the errno value that explains why the text could not be read.
    int load(int fd);

    const char* begin() const { return m_map != nullptr ? static_cast<const char*>(m_map) : m_copy.data(); }
    const char* end() const { return begin() + size(); }
    std::size_t size() const { return m_map != nullptr ? m_size : m_copy.size(); }

private:
    void* m_map = nullptr; // the mapping, owned; null when the text is in m_copy
    std::size_t m_size = 0; // bytes mapped
    std::string m_copy;
};

} // namespace tavix_grep

#endif
