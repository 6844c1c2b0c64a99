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
// The shuffle kernels. Each step tests the candidates p .. p + width - 1, all before limit;
// limit leaves room for the longest string after every candidate, so the loads at p + j
// (j < fingerprint bytes <= shortest length) stay inside the text.
struct fingerprint_kernels {
    template <unsigned N>
    __attribute__((target("ssse3"))) static const char* run_ssse3(const literal_set_searcher& s, const char* p,
                                                                  const char* limit)
    {
        const __m128i nibble = _mm_set1_epi8(0x0f);
        __m128i low[3], high[3];
        for (unsigned j = 0; j < N; ++j) {
            low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j]));
            high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j]));
        }
        while (limit - p >= 16) {
            __m128i m = _mm_set1_epi8(-1);
            for (unsigned j = 0; j < N; ++j) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
                const __m128i lo = _mm_shuffle_epi8(low[j], _mm_and_si128(x, nibble));
                const __m128i hi = _mm_shuffle_epi8(high[j], _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
                m = _mm_and_si128(m, _mm_and_si128(lo, hi));
            }
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128()))) ^ 0xffffu;
            if (bits) {
                alignas(16) unsigned char lanes[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
                do {
                    const unsigned i = static_cast<unsigned>(__builtin_ctz(bits));
                    bits &= bits - 1;
                    if (s.verify_bucket(p + i, lanes[i]))
                        return p + i;
                } while (bits);
            }
            p += 16;
        }
        return s.find_fingerprint_portable(p, limit);
    }

    template <unsigned N>
    __attribute__((target("avx2"))) static const char* run_avx2(const literal_set_searcher& s, const char* p,
                                                                const char* limit)
    {
        const __m256i nibble = _mm256_set1_epi8(0x0f);
        __m256i low[3], high[3];
        for (unsigned j = 0; j < N; ++j) {
            low[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(s.m_low_nibble[j])));
            high[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(s.m_high_nibble[j])));
        }
        while (limit - p >= 32) {
            __m256i m = _mm256_set1_epi8(-1);
            for (unsigned j = 0; j < N; ++j) {
                const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
                const __m256i lo = _mm256_shuffle_epi8(low[j], _mm256_and_si256(x, nibble));
                const __m256i hi = _mm256_shuffle_epi8(high[j], _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
                m = _mm256_and_si256(m, _mm256_and_si256(lo, hi));
            }
            unsigned bits = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
            if (bits) {
                alignas(32) unsigned char lanes[32];
                _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), m);
                do {
                    const unsigned i = static_cast<unsigned>(__builtin_ctz(bits));
                    bits &= bits - 1;
                    if (s.verify_bucket(p + i, lanes[i]))
                        return p + i;
                } while (bits);
            }
            p += 32;
        }
        return run_ssse3<N>(s, p, limit);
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
