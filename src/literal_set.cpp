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

vector_level best_fingerprint_level() noexcept
{
#ifdef TAVIX_REGEX_VECTOR_SCANS
    // The processor check also asks the system whether it saves the 512-bit registers.
    static const vector_level level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
            return vector_level::avx512;
        return best_vector_level();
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
    m_level = best_fingerprint_level();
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
    m_word_verify = m_max_length >= 8;
    // Neighbours in sorted order share leading bytes, so contiguous runs make the buckets whose
    // fingerprints differ most.
    const std::size_t n = m_strings.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned bucket = static_cast<unsigned>(i * 8 / n);
        member m;
        m.index = static_cast<unsigned>(i);
        const std::size_t head = std::min<std::size_t>(m_strings[i].size(), 8);
        std::memcpy(&m.head, m_strings[i].data(), head);
        std::memset(&m.mask, 0xff, head);
        m_bucket_members[bucket].push_back(m);
        for (unsigned j = 0; j < m_fingerprint_bytes; ++j) {
            const unsigned char c = static_cast<unsigned char>(m_strings[i][j]);
            m_wide = m_wide || c >= 0x80;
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
    std::uint64_t word = 0;
    if (m_word_verify)
        std::memcpy(&word, p, 8);
    while (buckets) {
        const unsigned b = static_cast<unsigned>(__builtin_ctz(buckets));
        buckets &= buckets - 1;
        if (m_word_verify) {
            for (const member& m : m_bucket_members[b]) {
                if ((word & m.mask) != m.head)
                    continue;
                const std::string& s = m_strings[m.index];
                if (s.size() <= 8 || std::memcmp(p + 8, s.data() + 8, s.size() - 8) == 0)
                    return p;
            }
            continue;
        }
        for (const member& m : m_bucket_members[b]) {
            const std::string& s = m_strings[m.index];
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
// The shuffle kernels, one struct per instruction set. A vector of lanes at p tests the
// candidates p .. p + width - 1, all before limit; limit leaves room for the longest string after
// every candidate, so the loads at p + j (j below the fingerprint bytes, at most the shortest
// length) stay inside the text.
//
// N is the fingerprint bytes. Where no string has a high-bit byte among them (Wide false), the
// low-nibble lookup takes the text byte unmasked: a shuffle gives 0 for an index with its top bit
// set, which is the right answer for a byte no string has there, and one instruction fewer.
//
// Each struct's scan is the hot loop: two vectors a step, the tables in registers and no call,
// so nothing is spilled around it; it stops at the first step with a nonzero lane. The walk
// (fingerprint_run, below) recomputes that step's lanes one vector at a time, verifies each
// candidate in order, and hands back to the scan past it. Steps with a candidate are rare next
// to the others, so reloading the tables per hand-over costs nothing measurable.
struct ssse3_kernel {
    static constexpr std::ptrdiff_t width = 16;
    struct tables {
        __m128i low[3], high[3], nibble;
    };
    template <unsigned N>
    __attribute__((target("ssse3"), always_inline)) static inline tables load(const literal_set_searcher& s)
    {
        tables t;
        t.nibble = _mm_set1_epi8(0x0f);
        for (unsigned j = 0; j < N; ++j) {
            t.low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j]));
            t.high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j]));
        }
        return t;
    }
    // The buckets that may begin at each of p .. p + 15.
    template <unsigned N, bool Wide>
    __attribute__((target("ssse3"), always_inline)) static inline __m128i lanes(const tables& t, const char* p)
    {
        __m128i m = _mm_set1_epi8(-1);
        for (unsigned j = 0; j < N; ++j) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
            const __m128i lo = _mm_shuffle_epi8(t.low[j], Wide ? _mm_and_si128(x, t.nibble) : x);
            const __m128i hi = _mm_shuffle_epi8(t.high[j], _mm_and_si128(_mm_srli_epi16(x, 4), t.nibble));
            m = _mm_and_si128(m, _mm_and_si128(lo, hi));
        }
        return m;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("ssse3"), noinline)) static const char* scan(const literal_set_searcher& s, const char* p,
                                                                      const char* limit)
    {
        const tables t = load<N>(s);
        for (; limit - p >= 2 * width; p += 2 * width) {
            const __m128i any = _mm_or_si128(lanes<N, Wide>(t, p), lanes<N, Wide>(t, p + width));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff)
                return p;
        }
        return p;
    }
    // The lanes of the vector at p stored to out; bit i set where lane i is nonzero.
    template <unsigned N, bool Wide>
    __attribute__((target("ssse3"), noinline)) static std::uint64_t block(const literal_set_searcher& s, const char* p,
                                                                         unsigned char* out)
    {
        const __m128i m = lanes<N, Wide>(load<N>(s), p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), m);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128()))) ^ 0xffffu;
    }
    template <unsigned N, bool Wide>
    static const char* shorter(const literal_set_searcher& s, const char* p, const char* limit)
    {
        return s.find_fingerprint_portable(p, limit);
    }
};

struct avx2_kernel {
    static constexpr std::ptrdiff_t width = 32;
    struct tables {
        __m256i low[3], high[3], nibble;
    };
    template <unsigned N>
    __attribute__((target("avx2"), always_inline)) static inline tables load(const literal_set_searcher& s)
    {
        tables t;
        t.nibble = _mm256_set1_epi8(0x0f);
        for (unsigned j = 0; j < N; ++j) {
            t.low[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j])));
            t.high[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j])));
        }
        return t;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("avx2"), always_inline)) static inline __m256i lanes(const tables& t, const char* p)
    {
        __m256i m = _mm256_set1_epi8(-1);
        for (unsigned j = 0; j < N; ++j) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
            const __m256i lo = _mm256_shuffle_epi8(t.low[j], Wide ? _mm256_and_si256(x, t.nibble) : x);
            const __m256i hi = _mm256_shuffle_epi8(t.high[j], _mm256_and_si256(_mm256_srli_epi16(x, 4), t.nibble));
            m = _mm256_and_si256(m, _mm256_and_si256(lo, hi));
        }
        return m;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("avx2"), noinline)) static const char* scan(const literal_set_searcher& s, const char* p,
                                                                     const char* limit)
    {
        const tables t = load<N>(s);
        for (; limit - p >= 2 * width; p += 2 * width) {
            const __m256i any = _mm256_or_si256(lanes<N, Wide>(t, p), lanes<N, Wide>(t, p + width));
            if (!_mm256_testz_si256(any, any))
                return p;
        }
        return p;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("avx2"), noinline)) static std::uint64_t block(const literal_set_searcher& s, const char* p,
                                                                        unsigned char* out)
    {
        const __m256i m = lanes<N, Wide>(load<N>(s), p);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), m);
        return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
    }
    template <unsigned N, bool Wide>
    static const char* shorter(const literal_set_searcher& s, const char* p, const char* limit);
};

// Sixty-four lanes a vector; the three-way AND of a ternary-logic instruction and a test into a
// mask register take the place of two ANDs and the compare and byte mask.
struct avx512_kernel {
    static constexpr std::ptrdiff_t width = 64;
    struct tables {
        __m512i low[3], high[3], nibble;
    };
    template <unsigned N>
    __attribute__((target("avx512f,avx512bw"), always_inline)) static inline tables load(const literal_set_searcher& s)
    {
        tables t;
        t.nibble = _mm512_set1_epi8(0x0f);
        for (unsigned j = 0; j < N; ++j) {
            // The zero-masked form: the plain one reads an undefined vector in this compiler's header.
            t.low[j] = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j])));
            t.high[j] = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j])));
        }
        return t;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("avx512f,avx512bw"), always_inline)) static inline __m512i lanes(const tables& t, const char* p)
    {
        __m512i m = _mm512_setzero_si512();
        for (unsigned j = 0; j < N; ++j) {
            const __m512i x = _mm512_loadu_si512(p + j);
            const __m512i lo = _mm512_shuffle_epi8(t.low[j], Wide ? _mm512_and_si512(x, t.nibble) : x);
            const __m512i hi = _mm512_shuffle_epi8(t.high[j], _mm512_and_si512(_mm512_srli_epi16(x, 4), t.nibble));
            m = j == 0 ? _mm512_and_si512(lo, hi) : _mm512_ternarylogic_epi64(m, lo, hi, 0x80); // m & lo & hi
        }
        return m;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("avx512f,avx512bw"), noinline)) static const char* scan(const literal_set_searcher& s,
                                                                                 const char* p, const char* limit)
    {
        const tables t = load<N>(s);
        for (; limit - p >= 2 * width; p += 2 * width) {
            const __m512i any = _mm512_or_si512(lanes<N, Wide>(t, p), lanes<N, Wide>(t, p + width));
            if (_mm512_test_epi8_mask(any, any))
                return p;
        }
        return p;
    }
    template <unsigned N, bool Wide>
    __attribute__((target("avx512f,avx512bw"), noinline)) static std::uint64_t block(const literal_set_searcher& s,
                                                                                    const char* p, unsigned char* out)
    {
        const __m512i m = lanes<N, Wide>(load<N>(s), p);
        _mm512_storeu_si512(out, m);
        return _mm512_test_epi8_mask(m, m);
    }
    template <unsigned N, bool Wide>
    static const char* shorter(const literal_set_searcher& s, const char* p, const char* limit);
};

struct fingerprint_run {
    // The candidates of the vector at p, from lane skip on, in order: the first verified, or
    // nullptr.
    template <class K, unsigned N, bool Wide>
    static const char* walk(const literal_set_searcher& s, const char* p, unsigned skip)
    {
        alignas(64) unsigned char lanes[64];
        std::uint64_t bits = K::template block<N, Wide>(s, p, lanes) >> skip << skip;
        while (bits) {
            const unsigned i = static_cast<unsigned>(__builtin_ctzll(bits));
            bits &= bits - 1;
            if (s.verify_bucket(p + i, lanes[i]))
                return p + i;
        }
        return nullptr;
    }

    // Two vectors a step through the scan; the fewer than two vectors of candidates left, as one
    // whole vector and then one ending at limit whose lanes before p (already tested) are
    // skipped. A text of less than one vector goes to the narrower kernel.
    template <class K, unsigned N, bool Wide>
    static const char* run(const literal_set_searcher& s, const char* first, const char* limit)
    {
        constexpr std::ptrdiff_t w = K::width;
        if (limit - first < w)
            return K::template shorter<N, Wide>(s, first, limit);
        const char* p = first;
        for (;;) {
            p = K::template scan<N, Wide>(s, p, limit);
            if (limit - p < 2 * w)
                break;
            for (int half = 0; half < 2; ++half, p += w) {
                if (const char* found = walk<K, N, Wide>(s, p, 0))
                    return found;
            }
        }
        if (limit - p >= w) {
            if (const char* found = walk<K, N, Wide>(s, p, 0))
                return found;
            p += w;
        }
        if (p == limit)
            return limit;
        const char* found = walk<K, N, Wide>(s, limit - w, static_cast<unsigned>(p - (limit - w)));
        return found ? found : limit;
    }
};

template <unsigned N, bool Wide>
const char* avx2_kernel::shorter(const literal_set_searcher& s, const char* p, const char* limit)
{
    return fingerprint_run::run<ssse3_kernel, N, Wide>(s, p, limit);
}

template <unsigned N, bool Wide>
const char* avx512_kernel::shorter(const literal_set_searcher& s, const char* p, const char* limit)
{
    return fingerprint_run::run<avx2_kernel, N, Wide>(s, p, limit);
}

template <class K, bool Wide>
const char* run_fingerprint(const literal_set_searcher& s, const char* first, const char* limit, unsigned n)
{
    switch (n) {
    case 1: return fingerprint_run::run<K, 1, Wide>(s, first, limit);
    case 2: return fingerprint_run::run<K, 2, Wide>(s, first, limit);
    default: return fingerprint_run::run<K, 3, Wide>(s, first, limit);
    }
}

template <class K>
const char* run_fingerprint(const literal_set_searcher& s, const char* first, const char* limit, unsigned n, bool wide)
{
    return wide ? run_fingerprint<K, true>(s, first, limit, n) : run_fingerprint<K, false>(s, first, limit, n);
}
#endif

const char* literal_set_searcher::find_fingerprint(const char* first, const char* limit, vector_level level) const
{
#ifdef TAVIX_REGEX_VECTOR_SCANS
    if (level > m_level)
        level = m_level;
    switch (level) {
    case vector_level::avx512: return run_fingerprint<avx512_kernel>(*this, first, limit, m_fingerprint_bytes, m_wide);
    case vector_level::avx2: return run_fingerprint<avx2_kernel>(*this, first, limit, m_fingerprint_bytes, m_wide);
    case vector_level::ssse3: return run_fingerprint<ssse3_kernel>(*this, first, limit, m_fingerprint_bytes, m_wide);
    case vector_level::portable: break;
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
