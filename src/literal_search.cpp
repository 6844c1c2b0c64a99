// SPDX-License-Identifier: MIT
// The case-insensitive literal's pair scan, and the prefilter switch of the test build.
#include <tavix/regex/v4/literal_search.hpp>
#include <tavix/regex/v4/literal_set.hpp>

#ifdef TAVIX_REGEX_VECTOR_SCANS
#include <immintrin.h>
#endif

#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>
#endif

namespace tavix {
namespace re_detail {

namespace {

struct pair_bytes {
    std::size_t o0, o1;
    unsigned char a0, a1, b0, b1;

    explicit pair_bytes(const icase_literal_prefilter& pf)
        : o0(pf.offset[0]), o1(pf.offset[1]), a0(pf.bytes[0][0]), a1(pf.bytes[0][1]), b0(pf.bytes[1][0]),
          b1(pf.bytes[1][1])
    {
    }

    bool at(const char* p) const
    {
        const unsigned char x = static_cast<unsigned char>(p[o0]), y = static_cast<unsigned char>(p[o1]);
        return (x == a0 || x == a1) && (y == b0 || y == b1);
    }
};

const char* scan_pairs_portable(const char* p, const char* end, const pair_bytes& q)
{
    while (p != end && !q.at(p))
        ++p;
    return p;
}

#ifdef TAVIX_REGEX_VECTOR_SCANS
// Sixteen candidates at a time: p + 15 < end, so the last byte loaded, p + o1 + 15, is before
// last (o1 < length).
const char* scan_pairs_sse2(const char* p, const char* end, const pair_bytes& q)
{
    const __m128i va0 = _mm_set1_epi8(static_cast<char>(q.a0)), va1 = _mm_set1_epi8(static_cast<char>(q.a1));
    const __m128i vb0 = _mm_set1_epi8(static_cast<char>(q.b0)), vb1 = _mm_set1_epi8(static_cast<char>(q.b1));
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q.o0));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q.o1));
        const __m128i hx = _mm_or_si128(_mm_cmpeq_epi8(x, va0), _mm_cmpeq_epi8(x, va1));
        const __m128i hy = _mm_or_si128(_mm_cmpeq_epi8(y, vb0), _mm_cmpeq_epi8(y, vb1));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hx, hy)));
        if (bits)
            return p + __builtin_ctz(bits);
        p += 16;
    }
    return scan_pairs_portable(p, end, q);
}

// The same, thirty-two candidates at a time.
__attribute__((target("avx2"))) const char* scan_pairs_avx2(const char* p, const char* end, const pair_bytes& q)
{
    const __m256i va0 = _mm256_set1_epi8(static_cast<char>(q.a0)), va1 = _mm256_set1_epi8(static_cast<char>(q.a1));
    const __m256i vb0 = _mm256_set1_epi8(static_cast<char>(q.b0)), vb1 = _mm256_set1_epi8(static_cast<char>(q.b1));
    while (end - p >= 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + q.o0));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + q.o1));
        const __m256i hx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va0), _mm256_cmpeq_epi8(x, va1));
        const __m256i hy = _mm256_or_si256(_mm256_cmpeq_epi8(y, vb0), _mm256_cmpeq_epi8(y, vb1));
        const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(hx, hy)));
        if (bits)
            return p + __builtin_ctz(bits);
        p += 32;
    }
    return scan_pairs_sse2(p, end, q);
}
#endif

} // namespace

const char* next_icase_pair_candidate(const char* p, const char* end, const icase_literal_prefilter& pf,
                                      vector_level level) noexcept
{
    const pair_bytes q(pf);
#ifdef TAVIX_REGEX_VECTOR_SCANS
    // SSE2 is every x86-64's baseline, so the two lower levels share its scan.
    if (level == vector_level::portable)
        return scan_pairs_portable(p, end, q);
    if (level == vector_level::avx2 && best_vector_level() == vector_level::avx2)
        return scan_pairs_avx2(p, end, q);
    return scan_pairs_sse2(p, end, q);
#else
    (void)level;
    return scan_pairs_portable(p, end, q);
#endif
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
