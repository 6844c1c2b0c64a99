// SPDX-License-Identifier: MIT
// The case-insensitive literal scan: which pair it scans for and in which form, every vector
// level against a plain folded compare at every position (vector boundaries, the text end, NUL
// and high-bit bytes, bytes 0x20 apart that are no case pair, overlapping and near-miss
// candidates, literals of two and three characters and longer than the masked compare), and
// whole searches with the prefilters on against off.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "prefilter_switch.hpp"
#include "vector_levels.hpp"

namespace {

using namespace tavix;
using namespace tavix::regex_constants;
using re_detail::icase_literal_prefilter;
using re_detail::vector_level;

// A byte fold as a table: ASCII lower-casing, plus pairs (from, to) folded as a locale might,
// to reach the scan's other forms: letters beyond ASCII whose cases differ in 0x20, and cases
// that differ in more than that bit (which the masked compare cannot express).
struct table_fold {
    unsigned char to[256];

    explicit table_fold(std::initializer_list<std::pair<unsigned char, unsigned char>> extra = {})
    {
        for (unsigned c = 0; c < 256; ++c)
            to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        for (const auto& e : extra)
            to[e.first] = e.second;
    }
    char operator()(char c) const { return static_cast<char>(to[static_cast<unsigned char>(c)]); }
};

const table_fold ascii_fold;
const table_fold latin1_fold{{0xc9, 0xe9}, {0xc0, 0xe0}};  // É/é, À/à: 0x20 apart
const table_fold odd_fold{{'#', '$'}, {0xb5, 0xe6}};      // cases 0x07 and 0x53 apart

std::string folded(const std::string& literal, const table_fold& fold)
{
    std::string f;
    for (char c : literal)
        f += fold(c);
    return f;
}

class icase_literal_scan_test : public ::testing::Test {
protected:
    // Every start of a scan over text, at every level, agrees with a folded compare at each
    // position; and the candidate scan of every level gives the portable one's positions. The
    // text is copied into a buffer of its exact size so the sanitizers see a read past its end.
    static void expect_agrees(const std::string& literal, const std::string& text, const table_fold& fold = ascii_fold)
    {
        const std::string f = folded(literal, fold);
        icase_literal_prefilter pf;
        re_detail::make_icase_literal_prefilter(pf, f.data(), f.size(), fold);
        ASSERT_TRUE(pf.usable) << literal;
        const std::size_t len = f.size();
        const std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
        std::copy(text.begin(), text.end(), buffer.get());
        const char* const first = buffer.get();
        const char* const last = first + text.size();
        // next[p]: the first match at or after p, or where the literal no longer fits.
        const std::size_t stop = text.size() >= len ? text.size() - len + 1 : 0;
        std::vector<std::size_t> next(text.size() + 1);
        for (std::size_t p = text.size() + 1; p-- > 0;) {
            if (p >= stop)
                next[p] = std::max(p, stop);
            else
                next[p] = re_detail::folded_equal(first + p, f.data(), len, fold) ? p : next[p + 1];
        }
        for (vector_level level : supported_vector_levels()) {
            for (std::size_t from = 0; from <= text.size(); ++from) {
                const char* got = re_detail::scan_icase_literal(first + from, last, pf, f.data(), fold, level);
                ASSERT_EQ(static_cast<std::size_t>(got - first), next[from])
                    << literal << " from " << from << " in a text of " << text.size() << ", level "
                    << static_cast<int>(level);
                if (from < stop) {
                    const char* end = first + stop;
                    ASSERT_EQ(re_detail::next_icase_literal_candidate(first + from, end, pf, level),
                              re_detail::next_icase_literal_candidate(first + from, end, pf, vector_level::portable))
                        << literal << " from " << from << ", level " << static_cast<int>(level);
                }
            }
        }
    }
};

// The pair: the rarest character (both its cases count), then the rarest not beside it.
TEST_F(icase_literal_scan_test, the_pair_is_two_rare_characters_apart)
{
    struct row {
        const char* literal;
        std::size_t offset0, offset1;
    };
    const row rows[] = {
        {"Sherlock", 4, 7},         // k, then l: c is rarer but sits next to k ("ck" is common)
        {"sherlock holmes", 7, 12}, // k and m: the space, one byte, is no rare character
        {"ab", 0, 1},               // too short for a gap
        {"akb", 1, 2},              // the rarest in the middle of three takes a neighbour
    };
    for (const row& r : rows) {
        const std::string f = folded(r.literal, ascii_fold);
        icase_literal_prefilter pf;
        re_detail::make_icase_literal_prefilter(pf, f.data(), f.size(), ascii_fold);
        ASSERT_TRUE(pf.usable) << r.literal;
        EXPECT_EQ(pf.offset[0], r.offset0) << r.literal;
        EXPECT_EQ(pf.offset[1], r.offset1) << r.literal;
    }
}

// Which form the scan takes: one masked compare per offset where each pair is one byte or two
// bytes 0x20 apart, and the masked compare of the leading characters up to the first that has
// no such form or up to sixteen; past those the fold decides.
TEST_F(icase_literal_scan_test, masked_forms_only_where_they_are_exact)
{
    struct row {
        const char* literal;
        const table_fold* fold;
        bool pair_masked;
        std::size_t verified;
    };
    const row rows[] = {
        {"Sherlock", &ascii_fold, true, 8},
        {"a@b", &ascii_fold, true, 3}, // '@' alone: '`' is 0x20 away but folds to itself
        {"xyzzy-long-literal-of-thirty-chars", &ascii_fold, true, 16},
        {"\xe9t\xe9", &latin1_fold, true, 3},
        {"ab$cd", &odd_fold, false, 2}, // '$' is the rarest and has the cases '#' and '$'
        {"kq\xe6zk", &odd_fold, false, 2},
    };
    for (const row& r : rows) {
        const std::string f = folded(r.literal, *r.fold);
        icase_literal_prefilter pf;
        re_detail::make_icase_literal_prefilter(pf, f.data(), f.size(), *r.fold);
        ASSERT_TRUE(pf.usable) << r.literal;
        EXPECT_EQ(pf.pair_masked, r.pair_masked) << r.literal;
        EXPECT_EQ(pf.verified, r.verified) << r.literal;
    }
}

TEST_F(icase_literal_scan_test, too_short_or_unfoldable_literals_get_no_scan)
{
    icase_literal_prefilter pf;
    re_detail::make_icase_literal_prefilter(pf, "a", 1, ascii_fold);
    EXPECT_FALSE(pf.usable);
    // 'A' is no fold of any byte: the literal cannot match at all and the matcher decides.
    re_detail::make_icase_literal_prefilter(pf, "aA", 2, ascii_fold);
    EXPECT_FALSE(pf.usable);
    // Three bytes fold to 'x': more than a pair.
    const table_fold three{{'+', 'x'}};
    re_detail::make_icase_literal_prefilter(pf, "xy", 2, three);
    EXPECT_FALSE(pf.usable);
}

// The literal at every offset across two 64-byte steps, then the tails of 32, 16 and single
// positions, in another case, with the text cut so it fits exactly or falls one byte short;
// over a neutral filler and over one made of the literal's own bytes, which hits the pair often.
TEST_F(icase_literal_scan_test, every_offset_around_the_vector_widths)
{
    struct row {
        const char* literal;
        const table_fold* fold;
    };
    const row rows[] = {
        {"ab", &ascii_fold},       {"qZ0", &ascii_fold},     {"abcde", &ascii_fold},
        {"Sherlock", &ascii_fold}, {"sherlock holmes", &ascii_fold},
        {"xyzzy-long-literal-of-thirty-chars", &ascii_fold},
        {"\xe9t\xe9", &latin1_fold}, {"ab$cd", &odd_fold},
    };
    for (const row& r : rows) {
        const std::string f = folded(r.literal, *r.fold);
        std::string rotated;
        for (std::size_t i = 0; i < 64; ++i)
            rotated += static_cast<char>(f[(i * 5 + 1) % f.size()] ^ (i & 2 ? 0x20 : 0));
        for (bool noisy : {false, true}) {
            for (std::size_t pos = 0; pos < 140; ++pos) {
                std::string text;
                for (std::size_t i = 0; i < pos; ++i)
                    text += noisy ? rotated[i % rotated.size()] : '.';
                std::string spelled = r.literal;
                char& changed = spelled[pos % spelled.size()];
                if (r.fold == &ascii_fold)
                    changed = static_cast<char>(std::toupper(static_cast<unsigned char>(changed)));
                text += spelled;
                expect_agrees(r.literal, text, *r.fold);
                expect_agrees(r.literal, text.substr(0, text.size() - 1), *r.fold);
                expect_agrees(r.literal, text + "  ", *r.fold);
            }
        }
    }
}

TEST_F(icase_literal_scan_test, edge_bytes_and_overlapping_candidates)
{
    struct row {
        std::string literal, text;
        const table_fold* fold;
    };
    const std::vector<row> rows = {
        // Overlapping candidates and matches.
        {"aab", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaAAAB", &ascii_fold},
        {"abab", "ABAbaBABAB", &ascii_fold},
        {"ok", std::string(64, 'o') + "K", &ascii_fold},
        {"ok", std::string(33, 'k') + "o", &ascii_fold},
        {"sherlock", "sherlocX sherlocK shErLoC sHeRlOcK", &ascii_fold},
        // Bytes 0x20 apart that are no case pair: '@' '`', '[' '{', '0' 0x10, NUL and the space.
        {"a@b", "a`b A`B a`B ....................................... a@B", &ascii_fold},
        {"@`", "`@ @@ `` `````````````````````````````````````````````` @`", &ascii_fold},
        {"[x]", "{x} {X] [X} ...................................... [X]", &ascii_fold},
        {"q0", "Q\x10 q\x10 ...........................................Q0", &ascii_fold},
        {std::string("x\0y", 3), std::string("x Yx\0 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\0\0X\0y", 57),
         &ascii_fold},
        // High-bit bytes: unfolded by the ASCII fold, folded 0x20 apart by the Latin-1 one.
        {"k\xe9k", "K\xc9k k\xc9K .......................................... k\xe9K", &ascii_fold},
        {"a\xe9z", std::string("\0a\xe9\0a\xc9z a\xe9Z", 12), &ascii_fold},
        {"\xe9t\xe9", "\xc9T\xc8 \xe9t\xc9 .........................................\xc9T\xe9", &latin1_fold},
        {"\xe0\xe0", "\xc0\xe1 \xe0\xe0\xc0", &latin1_fold},
        // Cases that differ in more than 0x20: the plain compare, and 0x20 away is no match.
        {"ab$cd", "AB\x04" "CD aB#Cd ........................................... ab$cD", &odd_fold},
        {"\xe6\xe6q", "\xb5\xe6Q \xe6\xb5q \xa6\xe6q ...........................................", &odd_fold},
    };
    for (const row& r : rows)
        expect_agrees(r.literal, r.text, *r.fold);
}

// Whole searches: the same first match and the same count of matches with and without the
// prefilters, for patterns the scan serves and patterns it must leave alone.
TEST(icase_literal_search_test, prefilters_on_and_off_agree)
{
    struct case_t {
        const char* pattern;
        syntax_option_type options;
        std::string text;
    };
    const std::string prose = "It was Sherlock Holmes, and SHERLOCK said: sherlocks and sherlock-ish.\n";
    std::string long_text(200, '.');
    long_text += "a SHERLOCK HOLMES story, sherlock holmes, Sherlock  Holmes, sherlock holmeS";
    const std::vector<case_t> cases = {
        {"sherlock", icase, prose + prose + prose},
        {"sherlock holmes", icase, long_text},
        {"a sherlock holmes story", icase, long_text},
        {"sherlock\\w*", icase, prose},
        {"holmes|watson", icase, prose},
        {"sher(?-i)lock", icase, prose},
        {"(?i)sherlock", perl, prose},
        {"ish\\.", icase, prose},
        {"\\xe9t\\xe9", icase, "\xc9T\xc9 \xe9t\xe9"},
        {"said", icase | nosubs, prose},
        {"SHERLOC", icase, "xxxxxxxxxxxxxxxxxxxxsherloc"},
        {"a@b", icase, "A`B a`b ........................................ a@B"},
        {"q0", icase, "Q\x10 ............................................... q0"},
        {"sherlock holmes", icase | extended, long_text},
    };
    for (const case_t& c : cases) {
        const regex re(c.pattern, c.options);
        std::vector<std::pair<long, long>> with, without;
        for (bool on : {true, false}) {
            const prefilters_set prefilters(on);
            auto& out = on ? with : without;
            for (cregex_iterator it(c.text.data(), c.text.data() + c.text.size(), re), end; it != end; ++it)
                out.emplace_back((*it)[0].first - c.text.data(), (*it)[0].second - c.text.data());
            cmatch m;
            if (regex_search(c.text.data(), c.text.data() + c.text.size(), m, re, match_partial))
                out.emplace_back(m[0].first - c.text.data(), -1);
        }
        EXPECT_EQ(with, without) << c.pattern;
        EXPECT_FALSE(with.empty()) << c.pattern;
    }
}

} // namespace
