// SPDX-License-Identifier: MIT
// The literal-set prefilter of UTF-8 expressions: the strings the compiler spells out for a
// program (every case variant of a character under icase, as its UTF-8 bytes), and the search
// that finds them over the bytes held to the search without prefilters, field by field over a
// walk of continued searches, over pointers and string iterators. The texts put the strings in
// the last bytes, beside invalid and truncated sequences and after runs of continuation bytes.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "prefilter_switch.hpp"
#include "u8_spans.hpp"

namespace {

namespace rc = tavix::regex_constants;

struct strings_case {
    const char* pattern;
    std::vector<std::string> expected; // ascending bytes; empty: the expression has no set
};

void PrintTo(const strings_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\""; }

const strings_case strings_cases[] = {
    // Every member of a fold class, whatever its length: k, K and KELVIN SIGN; σ, ς and Σ.
    {"(?i)kb", {"KB", "Kb", "kB", "kb", "\xE2\x84\xAA" "B", "\xE2\x84\xAA" "b"}},
    {"(?i)σ", {"\xCE\xA3", "\xCF\x82", "\xCF\x83"}},
    {"(?i)ǆ", {"\xC7\x84", "\xC7\x85", "\xC7\x86"}},
    // Alternatives, a case switch inside one, groups and a boundary stepped over; a shorter string
    // stands for the ones that extend it.
    {"щука|(?i:жук)",
     {"ЖУК", "ЖУк", "ЖуК", "Жук", "жУК", "жУк", "жуК", "жук", "щука"}},
    {"\\b(?:жук|щ)(а|и)", {"жука", "жуки", "ща", "щи"}},
    {"é|(?i)ab", {"AB", "Ab", "aB", "ab", "é"}},
    // None: a literal compared as it is has its own scan; a string of one byte, a branch that may
    // take nothing, a repeat or a set first, a character no text holds.
    {"жук", {}},
    {"a|é", {}},
    {"жук|x?", {}},
    {"(?:жук)+", {}},
    {"[жщ]ук", {}},
    {"\\x{D800}|жук", {}},
    {"(?i)ж\\w", {"Ж", "ж"}},
};

class u8regex_literal_strings_test : public ::testing::TestWithParam<strings_case> {};

TEST_P(u8regex_literal_strings_test, strings_are_the_utf8_forms_of_each_prefix)
{
    const tavix::u8regex e(GetParam().pattern);
    const tavix::re_detail::literal_set_searcher* set = e.wide().get_data().m_literal_set.get();
    const std::vector<std::string> got = set ? set->strings() : std::vector<std::string>();
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(table, u8regex_literal_strings_test, ::testing::ValuesIn(strings_cases));

const char* const search_patterns[] = {
    "(?i)москва|щука", "(?i)щука|жук", "(?i)kb|σς", "щука|(?i:жук)(и|а)\\b", "(?i)straße|ǆx",
    "\\bжук|(?i)ЩУКА", "(?i)(жук|щук)(и|а)", "é|(?i)ab", "(?i)東京|東",
};

const char* const texts[] = {
    "Москва МОСКВА москва щУка ЩУКА жук ЖУКИ жука, Жук!",
    "kb KB \xE2\x84\xAA" "B ΣΣ ςσ Σς STRAẞE straße ǅX ǄX Ǆx",
    "жжжжжжжжЖУК",
    "a\x80\x80\x80\x80жук\x80",
    "жу\xD0",
    "ЩУК\xD0\xB0",
    "x\xFF" "ж\xD0" "ук \xE2\x84" "B é\xC3" "AB \xF0\x9F\x98" "東京",
    "",
};

// A failed search leaves the results as its last attempt wrote them, and the prefilter makes
// other attempts: of the search that ends a walk only the answer is compared.
u8_spans::walk settled(u8_spans::walk w)
{
    w.results.back() = {w.results.back().back()};
    return w;
}

std::vector<long> over_strings(const tavix::u8regex& e, const std::string& text)
{
    tavix::u8smatch m;
    return u8_spans::flatten(m, tavix::u8regex_search(text, m, e));
}

TEST(u8regex_literal_set_search_test, bytes_and_matcher_agree_on_every_field)
{
    for (const char* p : search_patterns) {
        const tavix::u8regex e(p);
        ASSERT_NE(e.wide().get_data().m_literal_set, nullptr) << p;
        for (const char* t : texts) {
            const std::string text(t);
            u8_spans::walk fast, plain;
            std::vector<long> fast_string, plain_string;
            {
                const prefilters_set on(true);
                fast = settled(u8_spans::continued(e, text));
                fast_string = over_strings(e, text);
            }
            {
                const prefilters_set off(false);
                plain = settled(u8_spans::continued(e, text));
                plain_string = over_strings(e, text);
            }
            EXPECT_EQ(fast.results, plain.results) << p << " on " << text;
            EXPECT_EQ(fast.formats, plain.formats) << p << " on " << text;
            EXPECT_EQ(fast_string, plain_string) << p << " on " << text;
            EXPECT_EQ(fast_string, u8_spans::over_code_points(e, text)) << p << " on " << text;
        }
    }
}

} // namespace
