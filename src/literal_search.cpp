// SPDX-License-Identifier: MIT
// The case-insensitive literal's pair scan, and the prefilter switch of the test build.
#include <tavix/regex/v4/literal_search.hpp>
#include <tavix/regex/v4/literal_set.hpp>

#include <cstdint>
#include <cstring>

#ifdef TAVIX_REGEX_VECTOR_SCANS
#include <immintrin.h>
#endif

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>
#endif

namespace tavix {
namespace re_detail {

namespace {

// The pair test of one position, read byte by byte.
struct pair_bytes {
    std::size_t o0, o1;
    unsigned char a0, a1, b0, b1;
    // The masked form, where pf.pair_masked: (x | m) == v.
    bool masked;
    unsigned char m0, v0, m1, v1;

    explicit pair_bytes(const icase_literal_prefilter& pf)
        : o0(pf.offset[0]), o1(pf.offset[1]), a0(pf.bytes[0][0]), a1(pf.bytes[0][1]), b0(pf.bytes[1][0]),
          b1(pf.bytes[1][1]), masked(pf.pair_masked), m0(pf.pair_mask[0]), v0(pf.pair_value[0]),
          m1(pf.pair_mask[1]), v1(pf.pair_value[1])
    {
    }

    bool at(const char* p) const
    {
        const unsigned char x = static_cast<unsigned char>(p[o0]), y = static_cast<unsigned char>(p[o1]);
        return (x == a0 || x == a1) && (y == b0 || y == b1);
    }
};

// Every candidate passes: the bare pair scan.
struct no_check {
    explicit no_check(const icase_literal_prefilter&) {}
    bool operator()(const char*) const { return true; }
};

// The masked compare of the literal's first `verified` bytes: two words of 8 (or 4) bytes that
// overlap when verified is not a multiple of the word, else byte by byte. Reads only
// [p, p + verified), inside the literal's place.
class prefix_check {
public:
    explicit prefix_check(const icase_literal_prefilter& pf) : m_pf(pf), m_n(pf.verified)
    {
        if (m_n >= 8) {
            std::memcpy(&m_mask[0], pf.mask, 8);
            std::memcpy(&m_value[0], pf.value, 8);
            std::memcpy(&m_mask[1], pf.mask + m_n - 8, 8);
            std::memcpy(&m_value[1], pf.value + m_n - 8, 8);
        } else if (m_n >= 4) {
            std::uint32_t w[4];
            std::memcpy(&w[0], pf.mask, 4);
            std::memcpy(&w[1], pf.value, 4);
            std::memcpy(&w[2], pf.mask + m_n - 4, 4);
            std::memcpy(&w[3], pf.value + m_n - 4, 4);
            m_mask[0] = w[0];
            m_value[0] = w[1];
            m_mask[1] = w[2];
            m_value[1] = w[3];
        }
    }

    bool operator()(const char* p) const
    {
        if (m_n >= 8) {
            std::uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + m_n - 8, 8);
            return ((a | m_mask[0]) ^ m_value[0]) == 0 && ((b | m_mask[1]) ^ m_value[1]) == 0;
        }
        if (m_n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + m_n - 4, 4);
            return (a | static_cast<std::uint32_t>(m_mask[0])) == static_cast<std::uint32_t>(m_value[0])
                   && (b | static_cast<std::uint32_t>(m_mask[1])) == static_cast<std::uint32_t>(m_value[1]);
        }
        for (std::size_t i = 0; i < m_n; ++i) {
            if ((static_cast<unsigned char>(p[i]) | m_pf.mask[i]) != m_pf.value[i])
                return false;
        }
        return true;
    }

private:
    const icase_literal_prefilter& m_pf;
    std::size_t m_n;
    std::uint64_t m_mask[2] = {}, m_value[2] = {};
};

template <class Check>
const char* scan_pairs_portable(const char* p, const char* end, const pair_bytes& q, const Check& check)
{
    for (; p != end; ++p) {
        if (q.at(p) && check(p))
            return p;
    }
    return end;
}

// The candidates of a hit mask, lowest first, until one passes the check.
template <class Bits, class Check>
inline const char* first_checked(const char* p, Bits bits, const Check& check)
{
    for (; bits; bits &= bits - 1) {
        const char* c = p + __builtin_ctzll(static_cast<unsigned long long>(bits));
        if (check(c))
            return c;
    }
    return nullptr;
}

#ifdef TAVIX_REGEX_VECTOR_SCANS
// One vector of hits: candidate i of the vector at p when its bytes at both offsets are in their
// pairs. Masked: one OR and one compare per offset; else two compares.
template <bool Masked>
struct sse2_pairs {
    __m128i x0, x1, y0, y1;
    std::size_t o0, o1;

    explicit sse2_pairs(const pair_bytes& q) : o0(q.o0), o1(q.o1)
    {
        x0 = _mm_set1_epi8(static_cast<char>(Masked ? q.m0 : q.a0));
        x1 = _mm_set1_epi8(static_cast<char>(Masked ? q.v0 : q.a1));
        y0 = _mm_set1_epi8(static_cast<char>(Masked ? q.m1 : q.b0));
        y1 = _mm_set1_epi8(static_cast<char>(Masked ? q.v1 : q.b1));
    }

    __m128i hits(const char* p) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + o0));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + o1));
        if (Masked)
            return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, x0), x1), _mm_cmpeq_epi8(_mm_or_si128(y, y0), y1));
        return _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, x0), _mm_cmpeq_epi8(x, x1)),
                             _mm_or_si128(_mm_cmpeq_epi8(y, y0), _mm_cmpeq_epi8(y, y1)));
    }
};

// Thirty-two candidates a step, as two vectors tested with one branch, then sixteen: each step
// needs p + width <= end, so the last byte loaded, p + o1 + width - 1, is before last (o1 < length).
template <bool Masked, class Check>
const char* scan_pairs_sse2(const char* p, const char* end, const pair_bytes& q, const Check& check)
{
    const sse2_pairs<Masked> v(q);
    while (end - p >= 32) {
        const __m128i h0 = v.hits(p), h1 = v.hits(p + 16);
        if (_mm_movemask_epi8(_mm_or_si128(h0, h1))) {
            const std::uint32_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(h0))
                                       | static_cast<std::uint32_t>(_mm_movemask_epi8(h1)) << 16;
            if (const char* c = first_checked(p, bits, check))
                return c;
        }
        p += 32;
    }
    if (end - p >= 16) {
        if (const char* c = first_checked(p, static_cast<std::uint32_t>(_mm_movemask_epi8(v.hits(p))), check))
            return c;
        p += 16;
    }
    return scan_pairs_portable(p, end, q, check);
}

template <bool Masked>
struct avx2_pairs {
    __m256i x0, x1, y0, y1;
    std::size_t o0, o1;

    __attribute__((target("avx2"))) explicit avx2_pairs(const pair_bytes& q) : o0(q.o0), o1(q.o1)
    {
        x0 = _mm256_set1_epi8(static_cast<char>(Masked ? q.m0 : q.a0));
        x1 = _mm256_set1_epi8(static_cast<char>(Masked ? q.v0 : q.a1));
        y0 = _mm256_set1_epi8(static_cast<char>(Masked ? q.m1 : q.b0));
        y1 = _mm256_set1_epi8(static_cast<char>(Masked ? q.v1 : q.b1));
    }

    __attribute__((target("avx2"))) __m256i hits(const char* p) const
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + o0));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + o1));
        if (Masked)
            return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, x0), x1),
                                    _mm256_cmpeq_epi8(_mm256_or_si256(y, y0), y1));
        return _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, x0), _mm256_cmpeq_epi8(x, x1)),
                                _mm256_or_si256(_mm256_cmpeq_epi8(y, y0), _mm256_cmpeq_epi8(y, y1)));
    }
};

// The same, sixty-four candidates a step, then thirty-two, then the SSE2 scan for the tail.
template <bool Masked, class Check>
__attribute__((target("avx2"))) const char* scan_pairs_avx2(const char* p, const char* end, const pair_bytes& q,
                                                            const Check& check)
{
    const avx2_pairs<Masked> v(q);
    while (end - p >= 64) {
        const __m256i h0 = v.hits(p), h1 = v.hits(p + 32);
        const __m256i h = _mm256_or_si256(h0, h1);
        if (!_mm256_testz_si256(h, h)) {
            const std::uint64_t lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(h0));
            const std::uint64_t hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(h1));
            const std::uint64_t bits = lo | hi << 32;
            if (const char* c = first_checked(p, bits, check))
                return c;
        }
        p += 64;
    }
    if (end - p >= 32) {
        if (const char* c = first_checked(p, static_cast<std::uint32_t>(_mm256_movemask_epi8(v.hits(p))), check))
            return c;
        p += 32;
    }
    return scan_pairs_sse2<Masked>(p, end, q, check);
}
#endif

template <class Check>
const char* scan_pairs(const char* p, const char* end, const icase_literal_prefilter& pf, vector_level level)
{
    const pair_bytes q(pf);
    const Check check(pf);
#ifdef TAVIX_REGEX_VECTOR_SCANS
    // SSE2 is every x86-64's baseline, so the two lower levels share its scan.
    if (level == vector_level::portable)
        return scan_pairs_portable(p, end, q, check);
    if (level == vector_level::avx2 && best_vector_level() == vector_level::avx2)
        return q.masked ? scan_pairs_avx2<true>(p, end, q, check) : scan_pairs_avx2<false>(p, end, q, check);
    return q.masked ? scan_pairs_sse2<true>(p, end, q, check) : scan_pairs_sse2<false>(p, end, q, check);
#else
    (void)level;
    return scan_pairs_portable(p, end, q, check);
#endif
}

} // namespace

const char* next_icase_pair_candidate(const char* p, const char* end, const icase_literal_prefilter& pf,
                                      vector_level level) noexcept
{
    return scan_pairs<no_check>(p, end, pf, level);
}

const char* next_icase_literal_candidate(const char* p, const char* end, const icase_literal_prefilter& pf,
                                         vector_level level) noexcept
{
    return scan_pairs<prefix_check>(p, end, pf, level);
}

#ifdef TAVIX_REGEX_TESTING_HOOKS
namespace {
std::atomic<bool> prefilters_on{true};
}

bool prefilters_enabled() noexcept
{
    return prefilters_on.load(std::memory_order_relaxed);
}

bool testing_only_set_prefilters(bool enabled) noexcept
{
    return prefilters_on.exchange(enabled, std::memory_order_relaxed);
}
#endif

} // namespace re_detail
} // namespace tavix
