// SPDX-License-Identifier: MIT
// raw_storage: the growable byte buffer that holds a compiled program. Records are appended and
// occasionally inserted; the block moves when it grows, so builders keep byte offsets, never
// pointers, until the program is finished. Owned by exactly one regex_data; never copied.
#ifndef TAVIX_REGEX_V4_REGEX_RAW_BUFFER_HPP
#define TAVIX_REGEX_V4_REGEX_RAW_BUFFER_HPP

#include <cassert>
#include <cstddef>
#include <cstring>

#include <tavix/regex/config.hpp>

namespace tavix {
namespace re_detail {

// Alignment unit of record boundaries, in bytes. State records hold pointers and machine words,
// so a record must start at their alignment: a smaller unit would make every access to a
// misplaced record undefined behaviour.
constexpr std::size_t padding_size = alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8;
static_assert(padding_size >= alignof(void*) && padding_size >= alignof(std::size_t),
              "records must be aligned for their pointer and size fields");
constexpr std::size_t padding_mask = padding_size - 1;

class TAVIX_REGEX_DECL raw_storage {
public:
    typedef std::size_t size_type;
    typedef unsigned char* pointer;

    raw_storage() = default;
    raw_storage(const raw_storage&) = delete;
    raw_storage& operator=(const raw_storage&) = delete;
    ~raw_storage();

    // Grows the capacity to at least n bytes: from the current capacity (1024 when nothing is
    // allocated) by doubling, rounded to the alignment unit. Always reallocates. Throws
    // std::bad_alloc, leaving the buffer untouched, when the size cannot be represented.
    void resize(size_type n);

    // Reserves n bytes at the end and returns the first of them.
    void* extend(size_type n)
    {
        if (size_type(last - end) < n)
            resize(size() + checked_growth(n));
        pointer result = end;
        end += n;
        return result;
    }

    // Opens a gap of n bytes at byte offset pos and returns it; the gap's bytes are unspecified.
    void* insert(size_type pos, size_type n);

    size_type size() const { return size_type(end - start); }
    size_type capacity() const { return size_type(last - start); }
    void* data() const { return start; }

    // Rounds the used size up to the alignment unit; the skipped bytes keep their values.
    void align() { end = start + ((size() + padding_mask) & ~padding_mask); }

    void clear() { end = start; }

    void swap(raw_storage& other) noexcept;

private:
    // n, once we know size() + n does not wrap; otherwise throws std::bad_alloc.
    size_type checked_growth(size_type n) const;

    pointer last = nullptr;  // one past the allocated block
    pointer start = nullptr; // first byte of the block; null until the first allocation
    pointer end = nullptr;   // one past the last byte in use
};

} // namespace re_detail
} // namespace tavix

#endif
