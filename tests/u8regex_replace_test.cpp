// SPDX-License-Identifier: MIT
// Replacing, iterating and splitting with UTF-8 expressions: matches of several bytes, empty
// matches that must step a whole character, invalid bytes carried through unchanged, and the
// case-conversion escapes of format strings working on code points.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace rc = tavix::regex_constants;

struct replace_case {
    const char* pattern;
    std::string text;
    const char* format;
    rc::match_flag_type flags;
    std::string expected;
};

void PrintTo(const replace_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" on \"" << c.text << "\" by \"" << c.format << "\"";
}

const replace_case replace_cases[] = {
    {".", "aé\xFF😀", "<$&>", rc::format_default, "<a><é><\xFF><😀>"},
    {"é", "café crème", "e", rc::format_default, "cafe crème"},
    {"y*", "é😀", "|", rc::format_default, "|é|😀|"},
    {"x*", "éx€", "-", rc::format_default, "-é--€-"},
    {"(€)(\\d+)", "a€12 b€3", "$2$1", rc::format_default, "a12€ b3€"},
    {"[^ ]+", "ça va", "[$&]", rc::format_first_only, "[ça] va"},
    {"[^ ]+", "ça va", "[$&]", rc::format_no_copy, "[ça][va]"},
    {"a", "\xC3" "a\xC3", "é", rc::format_default, "\xC3" "é\xC3"},
    {"b", "\xC3" "b\xFF", "B", rc::format_default, "\xC3" "B\xFF"},
    {"(\\w+)", "abc", "\\U$1", rc::format_all, "ABC"},
    // Case conversion by code point.
    {"[^ ]+", "ñandú über", "\\U$&", rc::format_all, "ÑANDÚ ÜBER"},
    {"[^ ]+", "ÑANDÚ ÜBER", "\\L$&", rc::format_all, "ñandú über"},
    {"[^ ]+", "élan σοφία", "\\u$&", rc::format_all, "Élan Σοφία"},
    {"[^ ]+", "ÉLAN", "\\l$&", rc::format_all, "éLAN"},
    // \u is the simple uppercase mapping, not the titlecase one.
    {"[^ ]+", "ǆemal", "\\u$&", rc::format_all, "Ǆemal"},
};

class u8regex_replace_test : public ::testing::TestWithParam<replace_case> {};

TEST_P(u8regex_replace_test, replaces_by_code_point)
{
    const replace_case& c = GetParam();
    const tavix::u8regex e(c.pattern);
    EXPECT_EQ(tavix::u8regex_replace(c.text, e, c.format, c.flags), c.expected);
    // The output-iterator form over pointers writes the same bytes.
    std::string out;
    tavix::u8regex_replace(std::back_inserter(out), c.text.data(), c.text.data() + c.text.size(), e, c.format,
                           c.flags);
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, u8regex_replace_test, ::testing::ValuesIn(replace_cases));

typedef std::vector<std::pair<long, long>> offsets; // (position, length) in bytes

offsets all_matches(const std::string& text, const tavix::u8regex& e)
{
    offsets out;
    for (tavix::u8sregex_iterator i(text.begin(), text.end(), e), end; i != end; ++i)
        out.emplace_back(i->position(), i->length());
    return out;
}

// Empty matches step one character, never into the middle of one; every match starts and ends
// on a character boundary.
TEST(u8regex_iterator_test, empty_matches_step_whole_characters)
{
    EXPECT_EQ(all_matches("é😀", tavix::u8regex("y*")), (offsets{{0, 0}, {2, 0}, {6, 0}}));
    EXPECT_EQ(all_matches("aé€b", tavix::u8regex("[^ab]*")),
              (offsets{{0, 0}, {1, 5}, {6, 0}, {7, 0}}));
    EXPECT_EQ(all_matches("\xF0\x9F\x98" "é", tavix::u8regex(".")), (offsets{{0, 1}, {1, 1}, {2, 1}, {3, 2}}));
}

TEST(u8regex_iterator_test, pointer_and_string_iterators_agree)
{
    const std::string text = "жук, жуки и жучок; 😀";
    const tavix::u8regex e("ж(\\S*)");
    offsets over_pointers;
    for (tavix::u8cregex_iterator i(text.data(), text.data() + text.size(), e), end; i != end; ++i)
        over_pointers.emplace_back(i->position(1), i->length(1));
    offsets over_strings;
    for (tavix::u8sregex_iterator i(text.begin(), text.end(), e), end; i != end; ++i)
        over_strings.emplace_back(i->position(1), i->length(1));
    EXPECT_EQ(over_pointers, over_strings);
    EXPECT_EQ(over_pointers, (offsets{{2, 5}, {10, 6}, {22, 9}}));
}

TEST(u8regex_token_iterator_test, fields_between_multi_byte_separators)
{
    const std::string text = "a·bc··é😀";
    std::vector<std::string> fields;
    for (tavix::u8sregex_token_iterator i(text.begin(), text.end(), tavix::u8regex("·"), -1), end; i != end; ++i)
        fields.push_back(i->str());
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "bc", "", "é😀"}));

    fields.clear();
    const std::vector<int> both = {1, 2};
    for (tavix::u8sregex_token_iterator i(text.begin(), text.end(), tavix::u8regex("(.)·(.)"), both), end;
         i != end; ++i)
        fields.push_back(i->str());
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "c", "·"}));
}

// The code-point formatter of a result: case conversion works on whole characters.
TEST(u8regex_format_test, result_format_converts_code_points)
{
    const tavix::u8regex e("(\\S+) (\\S+)");
    tavix::u8match m;
    ASSERT_TRUE(tavix::u8regex_search("élan ЖУК", m, e));
    EXPECT_EQ(m.format("\\U$1 \\L$2", e, rc::format_all), "ÉLAN жук");
}

} // namespace
