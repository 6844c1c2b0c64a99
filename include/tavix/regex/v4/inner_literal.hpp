// SPDX-License-Identifier: MIT
// The required inner literal prefilter: for a program that begins with single-character items
// (classes and their repeats, zero-width tests) and then a literal, as "\w+ing" or "[a-z]+://"
// do, the search scans for the literal first; a match using that occurrence can only begin
// inside the run of bytes the leading items accept that ends at it, found by a bounded walk
// back. Written at finalisation, read-only after.
#ifndef TAVIX_REGEX_V4_INNER_LITERAL_HPP
#define TAVIX_REGEX_V4_INNER_LITERAL_HPP

#include <cstddef>
#include <cstring>
#include <string>

namespace tavix {
namespace re_detail {

struct inner_literal_prefilter {
    // The longest run walked back over; past it every earlier position stays a candidate.
    static constexpr std::size_t max_walk_back = 4096;

    bool usable = false;
    std::string literal;         // the exact bytes, at least one
    std::size_t rare_offset = 0; // offset in literal of its rarest byte, the one scanned for
    std::size_t min_before = 0;  // fewest characters a match has before the literal
    bool before[256] = {};       // bytes the leading items may consume
};

// The first occurrence of the literal that begins at or after first + min_before and fits
// before last, or null.
inline const char* find_inner_literal(const char* first, const char* last, const inner_literal_prefilter& pf)
{
    const std::size_t len = pf.literal.size();
    if (static_cast<std::size_t>(last - first) < pf.min_before + len)
        return nullptr;
    const char* from = first + pf.min_before + pf.rare_offset;
    const char* const end = last - (len - pf.rare_offset - 1); // the rare byte's last place
    const unsigned char rare = static_cast<unsigned char>(pf.literal[pf.rare_offset]);
    while (from < end) {
        const void* hit = std::memchr(from, rare, static_cast<std::size_t>(end - from));
        if (hit == nullptr)
            return nullptr;
        const char* q = static_cast<const char*>(hit) - pf.rare_offset;
        if (std::memcmp(q, pf.literal.data(), len) == 0)
            return q;
        from = static_cast<const char*>(hit) + 1;
    }
    return nullptr;
}

// Where a match that reaches the literal at q can begin at the earliest, not before first:
// the start of the run of accepted bytes that ends at q, or first when the run is longer than
// the walk bound.
inline const char* inner_literal_run_start(const char* first, const char* q, const inner_literal_prefilter& pf)
{
    const char* r = q;
    while (r != first && pf.before[static_cast<unsigned char>(r[-1])]) {
        --r;
        if (static_cast<std::size_t>(q - r) > inner_literal_prefilter::max_walk_back)
            return first;
    }
    return r;
}

// Moves position to the first place a match can begin when every attempt before window has
// been settled by the occurrence found last; false when no match can begin at or after
// position at all. Only narrow contiguous text is scanned: other iterators keep every
// position a candidate.
inline bool skip_to_inner_literal(const char*& position, const char*& window, const char* last,
                                  const inner_literal_prefilter& pf)
{
    if (position < window)
        return true;
    const char* q = find_inner_literal(position, last, pf);
    if (q == nullptr)
        return false;
    position = inner_literal_run_start(position, q, pf);
    window = q - pf.min_before + 1;
    return true;
}

template <class It>
bool skip_to_inner_literal(It&, It&, It, const inner_literal_prefilter&)
{
    return true;
}

} // namespace re_detail
} // namespace tavix

#endif
