// SPDX-License-Identifier: MIT
// The search of a lone repeated set over bytes (u8_set_run) against the matcher it stands in for:
// every match of a walk of continued searches, the failed search that ends the walk and the
// format of each result must be the same, field by field, with the set run on and off. The texts
// hold what the byte loop decodes by itself: two-byte forms either side of U+0800, invalid and
// truncated sequences, overlong forms, surrogates and four-byte characters.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "u8_spans.hpp"

namespace {

namespace rc = tavix::regex_constants;

struct run_case {
    const char* pattern;
    rc::syntax_option_type options;
};

void PrintTo(const run_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\""; }

const run_case run_cases[] = {
    {"[à-ÿ]+", rc::perl},
    {"\\p{L}+", rc::perl},
    {"[一-龥]{4}", rc::perl},
    {"[а-яё]{2,3}", rc::perl},
    {"[à-ü]{2,}", rc::perl | rc::icase},
    {"[ǅk]+", rc::perl | rc::icase},
    {"[^ \\n]{3}", rc::perl},
    {"[^\\p{L}]+", rc::perl},
    {"\\w+", rc::perl},
    {"[\\x{7FF}-\\x{800}]+", rc::perl},
    {"[\\x{80}-\\x{10FFFF}]+", rc::perl},
    {"[😀-😂\\d]{1,2}", rc::perl},
    {"[\\p{Greek}\\p{Han}]+", rc::perl},
    {"[\\x{1F300}-\\x{1F6FF}]", rc::perl},
    {"[^a-z ]", rc::perl},
};

const char* const texts[] = {
    "Irmã jalapeño Ærø Bär, été. Straße Größe!",
    "жук ёж Ёжик щука москва, Σίσυφος",
    "东京的天气是晴朗的一二三四五六七八九十",
    "a\xDF\xBF\xE0\xA0\x80z\xC2\x80\xDF\xBF",
    "x\xFF" "é\xC3" " \xE4\xBA" "东 \xC0\xAF\xED\xA0\x80" "ab\xF0\x9F\x98",
    "😀😁😂 12 😃345 KELVIN \xE2\x84\xAA k ǅǆǄ",
    "é\xC3",
    "",
};

std::vector<long> over_strings(const tavix::u8regex& e, const std::string& text)
{
    tavix::u8smatch m;
    return u8_spans::flatten(m, tavix::u8regex_search(text, m, e));
}

class u8regex_set_run_test : public ::testing::TestWithParam<run_case> {};

TEST_P(u8regex_set_run_test, bytes_and_matcher_agree_on_every_field)
{
    const tavix::u8regex e(GetParam().pattern, GetParam().options);
    ASSERT_TRUE(e.set_run().usable());
    for (const char* t : texts) {
        const std::string text(t);
        u8_spans::walk fast, plain;
        std::vector<long> fast_string, plain_string;
        {
            const u8_spans::set_run_set on(true);
            fast = u8_spans::continued(e, text);
            fast_string = over_strings(e, text);
        }
        {
            const u8_spans::set_run_set off(false);
            plain = u8_spans::continued(e, text);
            plain_string = over_strings(e, text);
        }
        EXPECT_EQ(fast.results, plain.results) << text;
        EXPECT_EQ(fast.formats, plain.formats) << text;
        EXPECT_EQ(fast_string, plain_string) << text;
        EXPECT_EQ(fast_string, u8_spans::over_code_points(e, text)) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(table, u8regex_set_run_test, ::testing::ValuesIn(run_cases));

// Shapes the byte loop would answer differently are left to the matcher: a lazy or optional
// repeat, anything after the repeat, groups, an assertion or a case switch before the set, POSIX
// rules, a set followed by more and a repeated character.
TEST(u8regex_set_run_shape_test, only_a_lone_greedy_repeat_of_single_code_points)
{
    const run_case declined[] = {
        {"[à-ÿ]+?", rc::perl}, {"[à-ÿ]*", rc::perl},   {"[à-ÿ]+x", rc::perl},   {"([à-ÿ]+)", rc::perl},
        {"^[à-ÿ]+", rc::perl}, {"\\b\\w+", rc::perl},  {"[à-ÿ]+", rc::extended}, {"[à-ÿ]x", rc::perl},
        {"é+", rc::perl},      {"[à-ÿ]++", rc::perl},  {"(?=é)[à-ÿ]+", rc::perl}, {"(?i)[à-ÿ]+", rc::perl},
    };
    for (const run_case& c : declined)
        EXPECT_FALSE(tavix::u8regex(c.pattern, c.options).set_run().usable()) << c.pattern;
    EXPECT_FALSE(tavix::u8regex().set_run().usable());
    EXPECT_FALSE(tavix::u8regex("[à-", rc::perl | rc::no_throw).set_run().usable());
}

// The flags and budgets the byte loop does not follow send the search to the matcher, which
// gives the same answers as without the set run.
TEST(u8regex_set_run_flags_test, flags_it_declines_still_get_the_matchers_answer)
{
    const tavix::u8regex e("[а-я]{3}");
    const std::string text = "x жу жук жук";
    const rc::match_flag_type flag_cases[] = {rc::match_partial, rc::match_continuous, rc::match_any,
                                              rc::match_posix, rc::match_not_bol | rc::match_not_bow,
                                              rc::match_all};
    for (const rc::match_flag_type f : flag_cases) {
        std::vector<long> fast, plain;
        {
            const u8_spans::set_run_set on(true);
            fast = u8_spans::over_pointers(e, text, f);
        }
        {
            const u8_spans::set_run_set off(false);
            plain = u8_spans::over_pointers(e, text, f);
        }
        EXPECT_EQ(fast, plain) << f;
    }
    // A caller's budget is the matcher's to spend, whatever it is.
    const std::string long_run = std::string(3000, 'a') + "é";
    const tavix::u8regex letters("\\p{L}+");
    tavix::match_limits tight;
    tight.max_work = 100;
    std::vector<long> answers[2];
    for (int run = 0; run < 2; ++run) {
        const u8_spans::set_run_set s(run == 0);
        tavix::u8match m;
        try {
            answers[run] = u8_spans::flatten(m, tavix::u8regex_search(long_run.data(), long_run.data() + long_run.size(),
                                                                      m, letters, rc::match_default, tight));
        } catch (const tavix::regex_limit_error&) {
            answers[run] = {-2};
        }
    }
    EXPECT_EQ(answers[0], answers[1]);
}

} // namespace
