// SPDX-License-Identifier: MIT
// The case-insensitive literal scan: against a plain folded compare at every position, on the
// scan's edges (vector boundaries, the text end, NUL and high-bit bytes, overlapping and
// near-miss candidates), and whole searches with the prefilters on against off.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prefilter_switch.hpp"

namespace {

using namespace tavix;
using namespace tavix::regex_constants;
using re_detail::icase_literal_prefilter;

struct classic_fold {
    const regex_traits<char>* t;
    char operator()(char c) const { return t->translate_nocase(c); }
};

// What the scan must return: the first position whose whole literal fits and folds equal, else
// the first position where it no longer fits.
std::size_t reference(const std::string& text, std::size_t from, const std::string& folded, classic_fold fold)
{
    const std::size_t len = folded.size();
    for (std::size_t p = from; p + len <= text.size(); ++p) {
        if (re_detail::folded_equal(text.data() + p, folded.data(), len, fold))
            return p;
    }
    return text.size() >= len ? std::max(from, text.size() - len + 1) : from;
}

class icase_literal_scan_test : public ::testing::Test {
protected:
    regex_traits<char> traits;
    classic_fold fold{&traits};

    std::string folded(const std::string& literal) const
    {
        std::string f;
        for (char c : literal)
            f += fold(c);
        return f;
    }
    // Every start offset of a scan over text agrees with the reference.
    void expect_agrees(const std::string& literal, const std::string& text)
    {
        const std::string f = folded(literal);
        icase_literal_prefilter pf;
        re_detail::make_icase_literal_prefilter(pf, f.data(), f.size(), fold);
        ASSERT_TRUE(pf.usable) << literal;
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const char* got = re_detail::scan_icase_literal(text.data() + from, text.data() + text.size(), pf,
                                                            f.data(), fold);
            EXPECT_EQ(static_cast<std::size_t>(got - text.data()), reference(text, from, f, fold))
                << literal << " from " << from << " in a text of " << text.size();
        }
    }
};

TEST_F(icase_literal_scan_test, the_pair_is_the_rarest_two_characters)
{
    const std::string f = folded("Sherlock");
    icase_literal_prefilter pf;
    re_detail::make_icase_literal_prefilter(pf, f.data(), f.size(), fold);
    ASSERT_TRUE(pf.usable);
    EXPECT_EQ(pf.offset[0], 6u); // c
    EXPECT_EQ(pf.offset[1], 7u); // k
    EXPECT_EQ(pf.bytes[1][0], 'K');
    EXPECT_EQ(pf.bytes[1][1], 'k');
}

TEST_F(icase_literal_scan_test, too_short_or_unfoldable_literals_get_no_scan)
{
    icase_literal_prefilter pf;
    re_detail::make_icase_literal_prefilter(pf, "a", 1, fold);
    EXPECT_FALSE(pf.usable);
    // 'A' is no fold of any byte: the literal cannot match at all and the matcher decides.
    re_detail::make_icase_literal_prefilter(pf, "aA", 2, fold);
    EXPECT_FALSE(pf.usable);
}

TEST_F(icase_literal_scan_test, every_offset_around_the_vector_width)
{
    for (const char* literal : {"ab", "Sherlock", "qZ", "xyzzy-long-literal-of-thirty-chars"}) {
        const std::string f(literal);
        for (std::size_t pos = 0; pos < 40; ++pos) {
            for (std::size_t tail = 0; tail < 3; ++tail) {
                std::string text(pos, '.');
                text += f;
                text[pos] = static_cast<char>(text[pos] ^ 0x20); // the other case
                text.append(tail, ' ');
                expect_agrees(f, text);
                // Cut short by one: only a tail position comes back.
                expect_agrees(f, text.substr(0, pos + f.size() - 1));
            }
        }
    }
}

TEST_F(icase_literal_scan_test, nul_high_bit_and_overlapping_candidates)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"aab", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaAAAB"},            // overlapping, one real
        {"abab", "ABAbaBABAB"},                                          // overlapping matches
        {"a\xe9z", std::string("\0a\xe9\0a\xc9z a\xe9Z", 12)},           // high bit, case left alone
        {std::string("x\0y", 3), std::string("x\0Yxxxxxxxxxxxxxxxxxx\0\0X\0y", 27)},
        {"sherlock", "sherlocX sherlocK shErLoC sHeRlOcK"},
        {"ok", std::string(64, 'o') + "K"},                              // the pair bytes, mismatched
        {"ok", std::string(33, 'k') + "o"},
    };
    for (const auto& c : cases)
        expect_agrees(c.first, c.second);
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
    const std::vector<case_t> cases = {
        {"sherlock", icase, prose + prose + prose},
        {"sherlock\\w*", icase, prose},
        {"holmes|watson", icase, prose},
        {"sher(?-i)lock", icase, prose},
        {"(?i)sherlock", perl, prose},
        {"ish\\.", icase, prose},
        {"\\xe9t\\xe9", icase, "\xc9T\xc9 \xe9t\xe9"},
        {"said", icase | nosubs, prose},
        {"SHERLOC", icase, "xxxxxxxxxxxxxxxxxxxxsherloc"},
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
