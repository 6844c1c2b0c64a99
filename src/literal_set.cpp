// SPDX-License-Identifier: MIT
// The literal-set searcher: construction, the processor check and the scan kernels. The vector
// kernels are compiled for their instruction sets by function attribute and only ever called
// after the processor has been asked, so the library itself needs nothing beyond the x86-64
// baseline.
#include <tavix/regex/v4/literal_set.hpp>

#include <algorithm>
#include <cstring>
#include <deque>

#ifdef TAVIX_REGEX_VECTOR_SCANS
#include <immintrin.h>
#endif

namespace tavix {
namespace re_detail {

vector_level best_vector_level() noexcept
{
#ifdef TAVIX_REGEX_VECTOR_SCANS
    static const vector_level level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            return vector_level::avx2;
        if (__builtin_cpu_supports("ssse3"))
            return vector_level::ssse3;
        return vector_level::portable;
    }();
    return level;
#else
    return vector_level::portable;
#endif
}

namespace {

constexpr std::uint32_t output_flag = 0x80000000u;
// The automaton's table bound, in entries: beyond it the set gets no prefilter.
constexpr std::size_t max_automaton_entries = std::size_t(1) << 20;

} // namespace

literal_set_searcher::literal_set_searcher(std::vector<std::string> strings)
{
    for (std::string& s : strings) {
        if (s.size() > max_string_length)
            s.resize(max_string_length);
    }
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
    // Sorted, a string that extends another comes after it, though not always right after
    // ("ab" < "abc" < "abd"): compare with the last string kept.
    for (std::string& s : strings) {
        if (s.empty())
            return;
        if (!m_strings.empty() && s.compare(0, m_strings.back().size(), m_strings.back()) == 0)
            continue;
        m_strings.push_back(std::move(s));
    }
    if (m_strings.empty() || m_strings.size() > max_strings)
        return;
    m_min_length = m_max_length = m_strings[0].size();
    for (const std::string& s : m_strings) {
        m_min_length = std::min(m_min_length, s.size());
        m_max_length = std::max(m_max_length, s.size());
    }
    m_level = best_vector_level();
    if (m_strings.size() <= max_fingerprint_strings) {
        build_fingerprint();
        m_usable = true;
    } else {
        m_use_automaton = true;
        m_usable = build_automaton();
    }
}

void literal_set_searcher::build_fingerprint()
{
    m_fingerprint_bytes = static_cast<unsigned>(std::min<std::size_t>(m_min_length, 3));
    // Neighbours in sorted order share leading bytes, so contiguous runs make the buckets whose
    // fingerprints differ most.
    const std::size_t n = m_strings.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned bucket = static_cast<unsigned>(i * 8 / n);
        m_bucket_members[bucket].push_back(static_cast<unsigned>(i));
        for (unsigned j = 0; j < m_fingerprint_bytes; ++j) {
            const unsigned char c = static_cast<unsigned char>(m_strings[i][j]);
            const unsigned char bit = static_cast<unsigned char>(1u << bucket);
            m_byte_masks[j][c] |= bit;
            m_low_nibble[j][c & 15] |= bit;
            m_high_nibble[j][c >> 4] |= bit;
        }
    }
}

bool literal_set_searcher::build_automaton()
{
    const std::uint32_t none = ~0u;
    unsigned classes = 1;
    for (const std::string& s : m_strings) {
        for (char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (m_byte_class[c] != 0)
                continue;
            if (classes == 256)
                return false; // every byte value occurs: none is left for class 0
            m_byte_class[c] = static_cast<unsigned char>(classes++);
        }
    }
    m_class_count = classes;
    const std::size_t c_count = classes;

    // The trie, in unmultiplied state numbers.
    std::vector<std::uint32_t> go(c_count, none);
    std::vector<std::uint32_t> depth(1, 0);
    std::vector<char> terminal(1, 0);
    for (const std::string& s : m_strings) {
        std::uint32_t q = 0;
        for (char ch : s) {
            const unsigned c = m_byte_class[static_cast<unsigned char>(ch)];
            if (go[q * c_count + c] == none) {
                const std::uint32_t fresh = static_cast<std::uint32_t>(depth.size());
                if ((std::size_t(fresh) + 1) * c_count > max_automaton_entries)
                    return false;
                go[q * c_count + c] = fresh;
                go.resize(go.size() + c_count, none);
                depth.push_back(depth[q] + 1);
                terminal.push_back(0);
            }
            q = go[q * c_count + c];
        }
        terminal[q] = 1;
    }

    // Breadth first: a state's failure state is shallower, so its row is complete by the time
    // the state's own missing entries copy from it.
    const std::size_t states = depth.size();
    std::vector<std::uint32_t> fail(states, 0), output(states, 0);
    std::deque<std::uint32_t> queue;
    for (std::size_t c = 0; c < c_count; ++c) {
        std::uint32_t& t = go[c];
        if (t == none) {
            t = 0;
        } else {
            fail[t] = 0;
            output[t] = terminal[t] ? depth[t] : 0;
            queue.push_back(t);
        }
    }
    while (!queue.empty()) {
        const std::uint32_t u = queue.front();
        queue.pop_front();
        for (std::size_t c = 0; c < c_count; ++c) {
            std::uint32_t& t = go[u * c_count + c];
            const std::uint32_t via_fail = go[fail[u] * c_count + c];
            if (t == none) {
                t = via_fail;
            } else {
                fail[t] = via_fail;
                output[t] = terminal[t] ? depth[t] : output[via_fail];
                queue.push_back(t);
            }
        }
    }
    for (std::uint32_t& t : go)
        t = static_cast<std::uint32_t>(t * c_count) | (output[t] ? output_flag : 0);
    m_transitions = std::move(go);
    m_depth = std::move(depth);
    m_output = std::move(output);
    return true;
}

// The first string of the buckets in mask that begins at p, which has room for every string.
const char* literal_set_searcher::verify_bucket(const char* p, unsigned buckets) const
{
    while (buckets) {
        const unsigned b = static_cast<unsigned>(__builtin_ctz(buckets));
        buckets &= buckets - 1;
        for (unsigned i : m_bucket_members[b]) {
            const std::string& s = m_strings[i];
            if (std::memcmp(p, s.data(), s.size()) == 0)
                return p;
        }
    }
    return nullptr;
}

const char* literal_set_searcher::find_fingerprint_portable(const char* p, const char* limit) const
{
    const unsigned n = m_fingerprint_bytes;
    for (; p < limit; ++p) {
        unsigned m = m_byte_masks[0][static_cast<unsigned char>(p[0])];
        if (m == 0)
            continue;
        if (n > 1)
            m &= m_byte_masks[1][static_cast<unsigned char>(p[1])];
        if (n > 2)
            m &= m_byte_masks[2][static_cast<unsigned char>(p[2])];
        if (m && verify_bucket(p, m))
            return p;
    }
    return limit;
}

#ifdef TAVIX_REGEX_VECTOR_SCANS
// The shuffle kernels. A step tests the candidates p .. p + width - 1, all before limit; limit
// leaves room for the longest string after every candidate, so the loads at p + j (j below the
// fingerprint bytes, at most the shortest length) stay inside the text.
//
// Each kernel is two loops. The scan loop holds the tables in registers and makes no call, so
// nothing is spilled around it; it stops at the first block with a lane whose buckets are not
// empty. The walk recomputes that block's lanes, verifies each candidate in it in order, and
// hands back to the scan past the block. Blocks with a candidate are rare next to the others, so
// reloading the tables per hand-over costs nothing measurable.
struct fingerprint_kernels {
    // Nonzero lanes of m as bits of a mask, lane i at bit i.
    __attribute__((target("ssse3"))) static unsigned nonzero_lanes(__m128i m)
    {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128()))) ^ 0xffffu;
    }
    __attribute__((target("avx2"))) static unsigned nonzero_lanes(__m256i m)
    {
        return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
    }

    // The candidates of one block: lanes[i] the buckets that may begin at p + i, for each bit i
    // of bits in ascending order. The first verified one, or nullptr.
    static const char* walk(const literal_set_searcher& s, const char* p, const unsigned char* lanes,
                            std::uint64_t bits)
    {
        while (bits) {
            const unsigned i = static_cast<unsigned>(__builtin_ctzll(bits));
            bits &= bits - 1;
            if (s.verify_bucket(p + i, lanes[i]))
                return p + i;
        }
        return nullptr;
    }

    struct ssse3_tables {
        __m128i low[3], high[3], nibble;
        template <unsigned N>
        __attribute__((target("ssse3"))) void load(const literal_set_searcher& s)
        {
            nibble = _mm_set1_epi8(0x0f);
            for (unsigned j = 0; j < N; ++j) {
                low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j]));
                high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j]));
            }
        }
        // The buckets that may begin at each of p .. p + 15.
        template <unsigned N>
        __attribute__((target("ssse3"), always_inline)) inline __m128i lanes(const char* p) const
        {
            __m128i m = _mm_set1_epi8(-1);
            for (unsigned j = 0; j < N; ++j) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
                const __m128i lo = _mm_shuffle_epi8(low[j], _mm_and_si128(x, nibble));
                const __m128i hi = _mm_shuffle_epi8(high[j], _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
                m = _mm_and_si128(m, _mm_and_si128(lo, hi));
            }
            return m;
        }
    };

    struct avx2_tables {
        __m256i low[3], high[3], nibble;
        template <unsigned N>
        __attribute__((target("avx2"))) void load(const literal_set_searcher& s)
        {
            nibble = _mm256_set1_epi8(0x0f);
            for (unsigned j = 0; j < N; ++j) {
                low[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j])));
                high[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j])));
            }
        }
        // The buckets that may begin at each of p .. p + 31.
        template <unsigned N>
        __attribute__((target("avx2"), always_inline)) inline __m256i lanes(const char* p) const
        {
            __m256i m = _mm256_set1_epi8(-1);
            for (unsigned j = 0; j < N; ++j) {
                const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
                const __m256i lo = _mm256_shuffle_epi8(low[j], _mm256_and_si256(x, nibble));
                const __m256i hi = _mm256_shuffle_epi8(high[j], _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
                m = _mm256_and_si256(m, _mm256_and_si256(lo, hi));
            }
            return m;
        }
    };

    // The first block of two vectors at or after p, before limit, with a candidate; or the
    // first p from which fewer than two vectors of candidates are left.
    template <unsigned N>
    __attribute__((target("ssse3"), noinline)) static const char* scan_ssse3(const literal_set_searcher& s, const char* p,
                                                                   const char* limit)
    {
        ssse3_tables t;
        t.load<N>(s);
        for (; limit - p >= 32; p += 32) {
            const __m128i any = _mm_or_si128(t.lanes<N>(p), t.lanes<N>(p + 16));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff)
                return p;
        }
        return p;
    }

    template <unsigned N>
    __attribute__((target("avx2"), noinline)) static const char* scan_avx2(const literal_set_searcher& s, const char* p,
                                                                 const char* limit)
    {
        avx2_tables t;
        t.load<N>(s);
        for (; limit - p >= 64; p += 64) {
            const __m256i any = _mm256_or_si256(t.lanes<N>(p), t.lanes<N>(p + 32));
            if (!_mm256_testz_si256(any, any))
                return p;
        }
        return p;
    }

    // Blocks of 32 through the scan; then, where the text before limit holds one vector, a last
    // vector ending at limit whose lanes before p (already tested) are masked off; else the
    // portable loop.
    template <unsigned N>
    __attribute__((target("ssse3"))) static const char* run_ssse3(const literal_set_searcher& s, const char* first,
                                                                  const char* limit)
    {
        const char* p = first;
        for (;;) {
            p = scan_ssse3<N>(s, p, limit);
            if (limit - p < 32)
                break;
            ssse3_tables t;
            t.load<N>(s);
            alignas(16) unsigned char lanes[32];
            const __m128i a = t.lanes<N>(p), b = t.lanes<N>(p + 16);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), a);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 16), b);
            const std::uint64_t bits = nonzero_lanes(a) | std::uint64_t(nonzero_lanes(b)) << 16;
            if (const char* found = walk(s, p, lanes, bits))
                return found;
            p += 32;
        }
        return tail_ssse3<N>(s, first, p, limit);
    }

    template <unsigned N>
    __attribute__((target("ssse3"))) static const char* tail_ssse3(const literal_set_searcher& s, const char* first,
                                                                   const char* p, const char* limit)
    {
        if (p == limit)
            return limit;
        if (limit - first < 16)
            return s.find_fingerprint_portable(p, limit);
        ssse3_tables t;
        t.load<N>(s);
        alignas(16) unsigned char lanes[16];
        // Up to 31 candidates are left: a whole vector from p, then the last one ending at limit.
        if (limit - p >= 16) {
            const __m128i a = t.lanes<N>(p);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), a);
            if (const char* found = walk(s, p, lanes, nonzero_lanes(a)))
                return found;
            p += 16;
            if (p == limit)
                return limit;
        }
        const char* q = limit - 16;
        const __m128i a = t.lanes<N>(q);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), a);
        const std::uint64_t bits = nonzero_lanes(a) & (~0u << (p - q));
        if (const char* found = walk(s, q, lanes, bits))
            return found;
        return limit;
    }

    template <unsigned N>
    __attribute__((target("avx2"))) static const char* run_avx2(const literal_set_searcher& s, const char* first,
                                                                const char* limit)
    {
        const char* p = first;
        for (;;) {
            p = scan_avx2<N>(s, p, limit);
            if (limit - p < 64)
                break;
            avx2_tables t;
            t.load<N>(s);
            alignas(32) unsigned char lanes[64];
            const __m256i a = t.lanes<N>(p), b = t.lanes<N>(p + 32);
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 32), b);
            const std::uint64_t bits = nonzero_lanes(a) | std::uint64_t(nonzero_lanes(b)) << 32;
            if (const char* found = walk(s, p, lanes, bits))
                return found;
            p += 64;
        }
        if (p == limit)
            return limit;
        if (limit - first < 32)
            return run_ssse3<N>(s, p, limit);
        avx2_tables t;
        t.load<N>(s);
        alignas(32) unsigned char lanes[32];
        // Up to 63 candidates are left: a whole vector from p, then the last one ending at limit.
        if (limit - p >= 32) {
            const __m256i a = t.lanes<N>(p);
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
            if (const char* found = walk(s, p, lanes, nonzero_lanes(a)))
                return found;
            p += 32;
            if (p == limit)
                return limit;
        }
        const char* q = limit - 32;
        const __m256i a = t.lanes<N>(q);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
        const std::uint64_t bits = nonzero_lanes(a) & (~0u << (p - q));
        if (const char* found = walk(s, q, lanes, bits))
            return found;
        return limit;
    }
};
#endif

const char* literal_set_searcher::find_fingerprint(const char* first, const char* limit, vector_level level) const
{
#ifdef TAVIX_REGEX_VECTOR_SCANS
    if (level > m_level)
        level = m_level;
    if (level == vector_level::avx2) {
        switch (m_fingerprint_bytes) {
        case 1: return fingerprint_kernels::run_avx2<1>(*this, first, limit);
        case 2: return fingerprint_kernels::run_avx2<2>(*this, first, limit);
        default: return fingerprint_kernels::run_avx2<3>(*this, first, limit);
        }
    }
    if (level == vector_level::ssse3) {
        switch (m_fingerprint_bytes) {
        case 1: return fingerprint_kernels::run_ssse3<1>(*this, first, limit);
        case 2: return fingerprint_kernels::run_ssse3<2>(*this, first, limit);
        default: return fingerprint_kernels::run_ssse3<3>(*this, first, limit);
        }
    }
#else
    (void)level;
#endif
    return find_fingerprint_portable(first, limit);
}

// Leftmost start: once an occurrence starting at best is known, scanning goes on only while the
// string the automaton is in (the longest text suffix that begins some set string) starts
// before best, since only such a string could still end in an occurrence that starts earlier.
const char* literal_set_searcher::find_automaton(const char* first, const char* last, const char* limit) const
{
    const std::uint32_t* const table = m_transitions.data();
    const std::uint32_t classes = m_class_count;
    std::uint32_t q = 0;
    const char* p = first;
    for (; p != last; ++p) {
        const std::uint32_t t = table[q + m_byte_class[static_cast<unsigned char>(*p)]];
        q = t & ~output_flag;
        if (t & output_flag) {
            const char* start = p - m_output[q / classes] + 1;
            if (start < limit)
                break;
        }
    }
    if (p == last)
        return limit;
    const char* best = p - m_output[q / classes] + 1;
    for (++p; p != last; ++p) {
        const std::uint32_t t = table[q + m_byte_class[static_cast<unsigned char>(*p)]];
        q = t & ~output_flag;
        const std::uint32_t state = q / classes;
        if (p - m_depth[state] + 1 >= best)
            break;
        if (t & output_flag)
            best = std::min(best, p - m_output[state] + 1);
    }
    return best;
}

const char* literal_set_searcher::find(const char* first, const char* last, vector_level level) const
{
    const std::size_t room = static_cast<std::size_t>(last - first);
    if (room < m_max_length)
        return first;
    const char* const limit = last - m_max_length + 1;
    if (m_use_automaton)
        return find_automaton(first, last, limit);
    return find_fingerprint(first, limit, level);
}

} // namespace re_detail
} // namespace tavix
