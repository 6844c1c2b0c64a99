// SPDX-License-Identifier: MIT
// UTF-8 expressions against PCRE2 in UTF mode with Unicode properties (PCRE2_UTF | PCRE2_UCP):
// generated patterns over a mixed alphabet of ASCII, accented, Cyrillic, Greek, CJK and 4-byte
// characters, searched in generated UTF-8 subjects; the overall match and every capture, as byte
// offsets, must agree, with the ASCII path on and off. Seeded, so a failure repeats.
//
// Known differences, steered around in the generator rather than excused in the comparison:
// - a script property (\p{Greek}) means the Script property here and its script extensions in
//   PCRE2, which differ on shared punctuation and marks: only categories are generated.
// - \w here is letters, marks, digits and the connector punctuation; PCRE2's UCP \w differs on
//   some marks: subjects hold no marks.
// - the differences of the byte comparison (peer_pcre2_test) hold too: the dot takes a newline
//   here (PCRE2 runs with DOTALL, subjects hold none), \B is never generated, no fragment that
//   can match empty is repeated, no empty alternative, look-behind bodies are single characters.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "u8_spans.hpp"

#include "pcre2_peer.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int pattern_count = 300;
#else
constexpr int pattern_count = 2000;
#endif
constexpr int subjects_per_pattern = 6;

// Characters of the subjects: 1 to 4 bytes, case pairs and the special folds.
const char* const subject_chars[] = {"a", "b", "k", "K", "1", "_", " ", "é", "É", "ü", "ж", "Ж",
                                     "σ", "ς", "Σ", "\xE2\x84\xAA", "ǅ", "ǆ", "中", "😀", "\xD9\xA3"};
// Atoms of the patterns; none matches the empty string.
const char* const atoms[] = {"a", "k", "é", "ж", "σ", "中", "😀", ".", "[à-ü]", "[^a]", "[а-яё]", "[😀-😂]",
                             "\\p{L}", "\\p{Lu}", "\\p{Ll}", "\\P{L}", "\\p{Nd}", "\\d", "\\w", "\\W", "\\s",
                             "\\x{1F600}", "\\x{E9}", "(?i:σ)", "(?i:k)", "(?i:é)", "(?i:ǅ)", "(?i:[a-z])",
                             "[[:alpha:]]", "[[:upper:]]", "\\b\\w"};

std::string pattern_item(std::mt19937& rng, int depth)
{
    const unsigned pick = rng() % 10;
    std::string a = atoms[rng() % (sizeof atoms / sizeof *atoms)];
    if (pick < 5)
        return a;
    if (pick < 7) {
        static const char* const repeats[] = {"*", "+", "?", "{1,2}", "*?", "+?"};
        return "(?:" + a + ")" + repeats[rng() % 6];
    }
    if (pick < 9 && depth < 2)
        return "(" + pattern_item(rng, depth + 1) + "|" + pattern_item(rng, depth + 1) + ")";
    static const char* const behind[] = {"(?<=é)", "(?<=a)", "(?<!ж)", "(?<=😀)"};
    return std::string(behind[rng() % 4]) + a;
}

std::string make_pattern(std::mt19937& rng)
{
    std::string p;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i)
        p += pattern_item(rng, 0);
    return p;
}

std::string make_subject(std::mt19937& rng)
{
    std::string s;
    const int n = static_cast<int>(rng() % 9);
    for (int i = 0; i < n; ++i)
        s += subject_chars[rng() % (sizeof subject_chars / sizeof *subject_chars)];
    return s;
}

TEST(peer_pcre2_u8regex_test, generated_patterns_agree_with_pcre2_utf)
{
#ifndef TAVIX_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 is not available";
#else
    std::mt19937 rng(2021);
    int compared = 0;
    for (int n = 0; n < pattern_count; ++n) {
        const std::string pattern = make_pattern(rng);
        const tavix::u8regex e(pattern);
        const pcre2_peer peer(pattern, PCRE2_UTF | PCRE2_UCP | pcre2_peer::base_options);
        ASSERT_TRUE(peer.compiled()) << pattern;
        for (int k = 0; k < subjects_per_pattern; ++k) {
            const std::string subject = make_subject(rng);
            u8_spans::spans theirs;
            if (!peer.search(subject, e.mark_count(), theirs))
                continue;
            ++compared;
            for (bool fast : {true, false}) {
                const u8_spans::fast_paths_set paths(fast);
                for (bool ascii_path : {true, false}) {
                    const u8_spans::ascii_path_set path(ascii_path);
                    ASSERT_EQ(u8_spans::over_pointers(e, subject), theirs)
                        << "pattern \"" << pattern << "\" subject \"" << subject << "\" ASCII path " << ascii_path
                        << " fast " << fast;
                }
            }
        }
    }
    EXPECT_GT(compared, pattern_count);
#endif
}

} // namespace
