// SPDX-License-Identifier: MIT
// The literal-set prefilter: a fixed set of byte strings one of which every match of a program
// begins with, and the search for the first place one of them begins. Small sets use a packed
// fingerprint search over the first bytes of each string (two vectors of sixteen, thirty-two or
// sixty-four candidates per step where the processor has byte shuffles, a table per position
// elsewhere), then compare the strings the fingerprint names; large sets use a multi-string automaton. Built once by the
// compiler, immutable after, read concurrently by any number of searches.
#ifndef TAVIX_REGEX_V4_LITERAL_SET_HPP
#define TAVIX_REGEX_V4_LITERAL_SET_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tavix/regex/config.hpp>

namespace tavix {
namespace re_detail {

// The scan code a literal-set search runs; the best one the processor supports is chosen once
// per process. Tests run every level the machine has against each other.
enum class vector_level {
    portable = 0, // one position at a time through byte tables
    ssse3 = 1,    // sixteen candidates a vector
    avx2 = 2,     // thirty-two candidates a vector
    avx512 = 3    // sixty-four candidates a vector (AVX-512BW); the literal-set kernels only
};

// The highest level up to avx2 this build and this processor support: every vector scan has
// code for each of those.
TAVIX_REGEX_DECL vector_level best_vector_level() noexcept;
// The highest level the literal-set kernels run here: avx512 where the processor has AVX-512BW
// (and the system keeps its registers), else best_vector_level().
TAVIX_REGEX_DECL vector_level best_fingerprint_level() noexcept;

class literal_set_searcher {
public:
    // The most strings a set may hold, and the longest string kept (a longer one is cut: a
    // prefix of a required prefix is still required).
    static constexpr std::size_t max_strings = 4096;
    static constexpr std::size_t max_string_length = 64;
    // Sets up to this many strings use the fingerprint search, larger ones the automaton.
    static constexpr std::size_t max_fingerprint_strings = 64;

    // strings: none empty. Duplicates and strings that extend another one are dropped, since
    // wherever they begin the shorter one begins too. usable() is false when the set is empty,
    // too large, or would need an automaton beyond the memory bound.
    TAVIX_REGEX_DECL explicit literal_set_searcher(std::vector<std::string> strings);

    bool usable() const { return m_usable; }
    // The strings kept, in ascending byte order.
    const std::vector<std::string>& strings() const { return m_strings; }
    std::size_t min_length() const { return m_min_length; }
    std::size_t max_length() const { return m_max_length; }
    bool uses_automaton() const { return m_use_automaton; }

    // The first position in [first, last) where one of the strings begins and fits whole, or
    // else the first position from which the longest string no longer fits (last minus its
    // length plus one, or first): every position skipped is one where no string begins, and
    // the last few, where a string could only begin cut short by the end, are left to the
    // caller. Reads nothing outside [first, last).
    const char* find(const char* first, const char* last) const { return find(first, last, m_level); }
    // The same at a given level; a level above best_fingerprint_level() runs as the best one.
    TAVIX_REGEX_DECL const char* find(const char* first, const char* last, vector_level level) const;

private:
    const char* find_fingerprint(const char* first, const char* limit, vector_level level) const;
    const char* find_fingerprint_portable(const char* p, const char* limit) const;
    const char* find_automaton(const char* first, const char* last, const char* limit) const;
    const char* verify_bucket(const char* p, unsigned buckets) const;
    void build_fingerprint();
    bool build_automaton();

    friend struct ssse3_kernel;
    friend struct avx2_kernel;
    friend struct avx512_kernel;
    friend struct fingerprint_run;

    bool m_usable = false;
    bool m_use_automaton = false;
    vector_level m_level = vector_level::portable;
    std::vector<std::string> m_strings;
    std::size_t m_min_length = 0;
    std::size_t m_max_length = 0;

    // Fingerprint search: each string is in one of eight buckets; m_bucket_members[b] lists
    // the strings of bucket b, each with its first bytes (up to eight) as a word and a mask of
    // them, compared in one load where every candidate has eight bytes of room (m_word_verify:
    // the longest string has eight or more). For each of the first m_fingerprint_bytes positions, a bit mask
    // of the buckets with a string whose byte there is c: per byte (m_byte_masks) and split by
    // nibble for the shuffles (m_low_nibble, m_high_nibble; the AND of both is a superset of
    // the per-byte mask).
    unsigned m_fingerprint_bytes = 0;
    bool m_wide = false; // some string has a byte of 0x80 or above among its fingerprint bytes
    struct member {
        std::uint64_t head = 0;
        std::uint64_t mask = 0;
        unsigned index = 0;
    };
    std::vector<member> m_bucket_members[8];
    bool m_word_verify = false;
    unsigned char m_byte_masks[3][256] = {};
    alignas(16) unsigned char m_low_nibble[3][16] = {};
    alignas(16) unsigned char m_high_nibble[3][16] = {};

    // Automaton: a full transition table over byte classes, state 0 the root, entries already
    // multiplied by m_class_count. m_depth[s] is the length of the string state s stands for,
    // m_output[s] the length of the longest set string it ends with (0 for none).
    unsigned char m_byte_class[256] = {};
    unsigned m_class_count = 0;
    std::vector<std::uint32_t> m_transitions;
    std::vector<std::uint32_t> m_depth;
    std::vector<std::uint32_t> m_output;
};

// The entry point for a search: the set's find over narrow contiguous text; other iterators
// and wide text keep every position a candidate.
inline const char* scan_literal_set(const char* first, const char* last, const literal_set_searcher& set)
{
    return set.find(first, last);
}

template <class It>
It scan_literal_set(It first, It, const literal_set_searcher&)
{
    return first;
}

} // namespace re_detail
} // namespace tavix

#endif
