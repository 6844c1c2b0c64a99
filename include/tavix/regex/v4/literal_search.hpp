// SPDX-License-Identifier: MIT
// Literal prefilters: the scans that skip text where no match can begin because every match
// starts with known bytes. They only ever skip positions the plain start-map loop would reject
// or whose attempt is certain to fail, so turning them off changes no result, only the work.
#ifndef TAVIX_REGEX_V4_LITERAL_SEARCH_HPP
#define TAVIX_REGEX_V4_LITERAL_SEARCH_HPP

#include <cstddef>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/literal_set.hpp>

namespace tavix {
namespace re_detail {

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Whether searches use the prefilters; process-wide, read once per search. Tests turn them off
// to check that the fast paths and the plain start-map loop give the same answers.
TAVIX_REGEX_DECL bool prefilters_enabled() noexcept;
// Returns the previous setting.
TAVIX_REGEX_DECL bool testing_only_set_prefilters(bool enabled) noexcept;
#else
constexpr bool prefilters_enabled() noexcept { return true; }
#endif

// How common a byte is in ordinary prose and code, 0 (never seen) to 255 (the space). Only the
// order matters: it picks the literal bytes least likely to appear by chance.
inline unsigned byte_frequency(unsigned char c)
{
    static const char common[] = " etaoinsrhldcu\nmfpgwyb,.vk_ETAISONRHLDC01-()=;\t\"'/:MPBWFGUY2*{}x"
                                 "34589$<>[]&#j6q7z!+?%|@KVJXQZ\\^~`\r";
    for (unsigned i = 0; common[i]; ++i) {
        if (static_cast<unsigned char>(common[i]) == c)
            return 255 - i;
    }
    return 0;
}

// Prefilter for a program that begins with a literal compiled case-insensitively: two offsets
// into the literal and, for each, the bytes whose fold is the literal's character there (at
// most two: the cases). Written at finalisation, read-only after.
struct icase_literal_prefilter {
    bool usable = false;
    std::size_t length = 0;       // of the literal
    std::size_t offset[2] = {};   // offset[0] < offset[1] < length
    unsigned char bytes[2][2] = {}; // both entries equal when only one byte folds to it
};

// Fills pf from a literal of len characters, already folded, and fold(c), the fold of byte c.
// Leaves it unusable when the literal is shorter than two characters or a character has no
// byte folding to it or more than two.
template <class Fold>
void make_icase_literal_prefilter(icase_literal_prefilter& pf, const char* what, std::size_t len, Fold fold)
{
    pf = icase_literal_prefilter();
    if (len < 2)
        return;
    std::size_t best[2] = {len, len};
    unsigned best_score[2] = {~0u, ~0u};
    unsigned char best_bytes[2][2] = {};
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char found[2] = {};
        unsigned n = 0;
        for (unsigned c = 0; c < 256; ++c) {
            if (fold(static_cast<char>(c)) != what[i])
                continue;
            if (n == 2)
                return;
            found[n++] = static_cast<unsigned char>(c);
        }
        if (n == 0)
            return;
        if (n == 1)
            found[1] = found[0];
        const unsigned score = byte_frequency(found[0]) + (n == 2 ? byte_frequency(found[1]) : 0);
        const unsigned slot = score < best_score[0] ? 0 : score < best_score[1] ? 1 : 2;
        if (slot == 2)
            continue;
        if (slot == 0) {
            best[1] = best[0];
            best_score[1] = best_score[0];
            best_bytes[1][0] = best_bytes[0][0];
            best_bytes[1][1] = best_bytes[0][1];
        }
        best[slot] = i;
        best_score[slot] = score;
        best_bytes[slot][0] = found[0];
        best_bytes[slot][1] = found[1];
    }
    const unsigned lo = best[0] < best[1] ? 0 : 1;
    pf.offset[0] = best[lo];
    pf.offset[1] = best[1 - lo];
    for (unsigned k = 0; k < 2; ++k) {
        pf.bytes[0][k] = best_bytes[lo][k];
        pf.bytes[1][k] = best_bytes[1 - lo][k];
    }
    pf.length = len;
    pf.usable = true;
}

// Whether the len bytes at p fold to what.
template <class Fold>
inline bool folded_equal(const char* p, const char* what, std::size_t len, Fold fold)
{
    for (std::size_t i = 0; i < len; ++i) {
        if (fold(p[i]) != what[i])
            return false;
    }
    return true;
}

// The first candidate in [p, end) whose bytes at pf's two offsets are each one of their pair, or
// end. Candidates are positions where the whole literal fits before last = end + length - 1, so
// the bytes read stay before last. Vector code at `level` (a level above best_vector_level()
// runs as the best one), or by default the best the processor has.
TAVIX_REGEX_DECL const char* next_icase_pair_candidate(const char* p, const char* end, const icase_literal_prefilter& pf,
                                                       vector_level level) noexcept;
inline const char* next_icase_pair_candidate(const char* p, const char* end, const icase_literal_prefilter& pf) noexcept
{
    static const vector_level best = best_vector_level();
    return next_icase_pair_candidate(p, end, pf, best);
}

// The first position in [first, last) where the whole literal fits and its folded compare
// succeeds, or else the first position where it no longer fits (last - length + 1, or first):
// every position skipped is one where an attempt must fail. Reads nothing outside
// [first, last).
template <class Fold>
const char* scan_icase_literal(const char* first, const char* last, const icase_literal_prefilter& pf,
                               const char* what, Fold fold)
{
    const std::size_t len = pf.length;
    if (static_cast<std::size_t>(last - first) < len)
        return first;
    const char* const end = last - len + 1; // candidates lie in [first, end)
    for (const char* p = first;; ++p) {
        p = next_icase_pair_candidate(p, end, pf);
        if (p == end || folded_equal(p, what, len, fold))
            return p;
    }
}

// Other iterators and wide text: no prefilter, every position stays a candidate.
template <class It, class charT, class Fold>
It scan_icase_literal(It first, It, const icase_literal_prefilter&, const charT*, Fold)
{
    return first;
}

} // namespace re_detail
} // namespace tavix

#endif
