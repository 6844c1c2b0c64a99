// SPDX-License-Identifier: MIT
// Growth and insertion of raw_storage. Growth doubles from 1024 bytes and never shrinks; a failed
// allocation leaves the old block, its bytes and all three pointers as they were.
#include <tavix/regex/v4/regex_raw_buffer.hpp>

#include <limits>
#include <new>
#include <utility>

namespace tavix {
namespace re_detail {

raw_storage::~raw_storage()
{
    ::operator delete(start);
}

raw_storage::size_type raw_storage::checked_growth(size_type n) const
{
    if (n > std::numeric_limits<size_type>::max() - size())
        throw std::bad_alloc();
    return n;
}

void raw_storage::resize(size_type n)
{
    constexpr size_type max_size = std::numeric_limits<size_type>::max() & ~padding_mask;
    if (n > max_size)
        throw std::bad_alloc();
    size_type new_size = start ? size_type(last - start) : 1024;
    if (new_size == 0)
        new_size = 1024;
    while (new_size < n) {
        // Doubling past the top of the range would wrap; the exact request still fits.
        if (new_size > max_size / 2) {
            new_size = n;
            break;
        }
        new_size *= 2;
    }
    new_size = (new_size + padding_mask) & ~padding_mask;

    pointer block = static_cast<pointer>(::operator new(new_size));
    const size_type used = size();
    if (used)
        std::memcpy(block, start, used);
    ::operator delete(start);
    start = block;
    end = start + used;
    last = start + new_size;
}

void* raw_storage::insert(size_type pos, size_type n)
{
    assert(pos <= size_type(end - start));
    if (size_type(last - end) < n)
        resize(size() + checked_growth(n));
    void* result = start + pos;
    if (size() > pos)
        std::memmove(start + pos + n, start + pos, size() - pos);
    end += n;
    return result;
}

void raw_storage::swap(raw_storage& other) noexcept
{
    std::swap(last, other.last);
    std::swap(start, other.start);
    std::swap(end, other.end);
}

} // namespace re_detail
} // namespace tavix
