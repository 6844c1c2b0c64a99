// SPDX-License-Identifier: MIT
// Literal prefilters: the scans that skip text where no match can begin because every match
// starts with known bytes. They only ever skip positions the plain start-map loop would reject
// or whose attempt is certain to fail, so turning them off changes no result, only the work.
#ifndef TAVIX_REGEX_V4_LITERAL_SEARCH_HPP
#define TAVIX_REGEX_V4_LITERAL_SEARCH_HPP

#include <algorithm>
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

// A rough share of ordinary text that byte c makes up, on a scale where the space is 65536: the
// n-th most common byte of byte_frequency's order taken as 1/n of the space (a Zipf law, near
// enough for English letters), bytes never seen as 1/4096. Unlike the order itself these add up,
// so the weight of a character is the sum over the bytes that fold to it.
inline unsigned byte_weight(unsigned char c)
{
    const unsigned f = byte_frequency(c);
    return f ? 65536u / (256u - f) : 16u;
}

// Prefilter for a program that begins with a literal compiled case-insensitively: two offsets
// into the literal and, for each, the bytes whose fold is the literal's character there (at
// most two: the cases), with the literal's leading characters as byte masks for a word-wide
// compare. Written at finalisation, read-only after.
struct icase_literal_prefilter {
    // Most leading characters the masked compare covers: two overlapping 8-byte words.
    static constexpr std::size_t max_verified = 16;

    bool usable = false;
    std::size_t length = 0;       // of the literal
    std::size_t offset[2] = {};   // offset[0] < offset[1] < length
    unsigned char bytes[2][2] = {}; // both entries equal when only one byte folds to it
    // Byte x is one of bytes[k] exactly when (x | pair_mask[k]) == pair_value[k]; valid when
    // pair_masked, which holds when each pair is one byte or two differing only in 0x20 (the
    // ASCII cases, and most single-byte locales' letters). The scan then needs one compare per
    // offset instead of two.
    bool pair_masked = false;
    unsigned char pair_mask[2] = {};
    unsigned char pair_value[2] = {};
    // The first `verified` characters (at most max_verified): byte x at offset i folds to the
    // literal's character there exactly when (x | mask[i]) == value[i]. Stops at the first
    // character whose bytes have no such form; the fold decides from there.
    std::size_t verified = 0;
    unsigned char mask[max_verified] = {};
    unsigned char value[max_verified] = {};
};

// Whether the bytes a and b (a == b allowed) are exactly those x with (x | m) == v, and the m, v.
inline bool byte_pair_mask(unsigned char a, unsigned char b, unsigned char& m, unsigned char& v)
{
    if (a == b) {
        m = 0;
        v = a;
        return true;
    }
    if ((a ^ b) != 0x20)
        return false;
    m = 0x20;
    v = static_cast<unsigned char>(a | 0x20);
    return true;
}

// Fills pf from a literal of len characters, already folded, and fold(c), the fold of byte c.
// Leaves it unusable when the literal is shorter than two characters or a character has no
// byte folding to it or more than two.
//
// The pair: the rarest character by byte_weight (both cases count), then the rarest one not
// next to it. Characters two or more apart are close to independent in ordinary text, so the
// product of their frequencies is a fair estimate of the candidates; next-door letters are often
// far more common together than apart ("ck", "th", "qu"). Only a literal too short for a gap
// (two characters, or three with the rarest in the middle) takes a neighbour.
template <class Fold>
void make_icase_literal_prefilter(icase_literal_prefilter& pf, const char* what, std::size_t len, Fold fold)
{
    pf = icase_literal_prefilter();
    if (len < 2)
        return;
    std::size_t rarest = len;
    unsigned rarest_score = ~0u;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char found[2] = {};
        unsigned n = 0;
        for (unsigned c = 0; c < 256; ++c) {
            if (fold(static_cast<char>(c)) != what[i])
                continue;
            if (n == 2) {
                pf = icase_literal_prefilter();
                return;
            }
            found[n++] = static_cast<unsigned char>(c);
        }
        if (n == 0) {
            pf = icase_literal_prefilter();
            return;
        }
        if (n == 1)
            found[1] = found[0];
        if (i < icase_literal_prefilter::max_verified && pf.verified == i
            && byte_pair_mask(found[0], found[1], pf.mask[i], pf.value[i]))
            pf.verified = i + 1;
        const unsigned score = byte_weight(found[0]) + (n == 2 ? byte_weight(found[1]) : 0);
        if (score < rarest_score) {
            rarest = i;
            rarest_score = score;
        }
    }
    // The second character's bytes, found again: the scan above keeps no table per character.
    const auto bytes_of = [&](std::size_t i, unsigned char* out) {
        unsigned n = 0;
        for (unsigned c = 0; c < 256 && n < 2; ++c) {
            if (fold(static_cast<char>(c)) == what[i])
                out[n++] = static_cast<unsigned char>(c);
        }
        if (n == 1)
            out[1] = out[0];
        return byte_weight(out[0]) + (out[1] != out[0] ? byte_weight(out[1]) : 0);
    };
    std::size_t second = len;
    unsigned second_score = ~0u;
    for (int gap : {1, 0}) {
        for (std::size_t i = 0; i < len; ++i) {
            const std::size_t distance = i > rarest ? i - rarest : rarest - i;
            if (distance == 0 || (gap && distance < 2))
                continue;
            unsigned char b[2];
            const unsigned score = bytes_of(i, b);
            if (score < second_score) {
                second = i;
                second_score = score;
            }
        }
        if (second != len)
            break;
    }
    pf.offset[0] = std::min(rarest, second);
    pf.offset[1] = std::max(rarest, second);
    pf.pair_masked = true;
    for (unsigned k = 0; k < 2; ++k) {
        bytes_of(pf.offset[k], pf.bytes[k]);
        pf.pair_masked = byte_pair_mask(pf.bytes[k][0], pf.bytes[k][1], pf.pair_mask[k], pf.pair_value[k])
                         && pf.pair_masked;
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

// The same, narrowed further to candidates whose first pf.verified bytes fold to the literal's
// (the masked compare): where verified == length, every candidate returned is a match.
TAVIX_REGEX_DECL const char* next_icase_literal_candidate(const char* p, const char* end,
                                                          const icase_literal_prefilter& pf,
                                                          vector_level level) noexcept;

// The first position in [first, last) where the whole literal fits and its folded compare
// succeeds, or else the first position where it no longer fits (last - length + 1, or first):
// every position skipped is one where an attempt must fail. Reads nothing outside
// [first, last). Vector code at `level`, or by default the best the processor has.
template <class Fold>
const char* scan_icase_literal(const char* first, const char* last, const icase_literal_prefilter& pf,
                               const char* what, Fold fold, vector_level level)
{
    const std::size_t len = pf.length;
    if (static_cast<std::size_t>(last - first) < len)
        return first;
    const char* const end = last - len + 1; // candidates lie in [first, end)
    const std::size_t checked = pf.verified;
    for (const char* p = first;; ++p) {
        p = next_icase_literal_candidate(p, end, pf, level);
        if (p == end || folded_equal(p + checked, what + checked, len - checked, fold))
            return p;
    }
}

template <class Fold>
const char* scan_icase_literal(const char* first, const char* last, const icase_literal_prefilter& pf,
                               const char* what, Fold fold)
{
    static const vector_level best = best_vector_level();
    return scan_icase_literal(first, last, pf, what, fold, best);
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
