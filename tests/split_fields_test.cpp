// SPDX-License-Identifier: MIT
// regex_split: fields between delimiters or from sub-expressions, the maximum count and what it
// leaves in the string, a maximum of 0, and a string left unchanged by a failing search.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>

namespace {

typedef std::vector<std::string> fields;

struct split_case {
    const char* pattern;
    const char* text;
    std::size_t max;
    fields expected;
    const char* rest; // what stays in the string
};

const std::size_t no_limit = static_cast<std::size_t>(-1);

const std::vector<split_case> split_cases = {
    // No empty first field for a leading delimiter; empty fields between adjacent ones.
    {"\\s+", " a b", no_limit, {"a", "b"}, ""},
    {",", "a,,b", no_limit, {"a", "", "b"}, ""},
    {",", ",a", no_limit, {"a"}, ""},
    {",", "a,", no_limit, {"a"}, ""},
    {",", "abc", no_limit, {"abc"}, ""},
    {",", "", no_limit, {}, ""},
    // The maximum: what is not consumed stays in the string.
    {"\\s+", "a b c", 2, {"a", "b"}, "c"},
    {"\\s+", "a b c", 3, {"a", "b", "c"}, ""},
    {"\\s+", "a b c", 1, {"a"}, "b c"},
    // With sub-expressions only their texts are fields; what follows the last match stays.
    {"(\\w)=(\\d)?;", "a=1;b=;tail", no_limit, {"a", "1", "b", ""}, "tail"},
    {"(\\w)=(\\d)?;", "a=1;b=;tail", 3, {"a", "1", "b"}, "tail"},
    // A maximum of 0 writes nothing and consumes nothing.
    {"\\s+", "a b c", 0, {}, "a b c"},
    {"(\\w)", "abc", 0, {}, "abc"},
};

TEST(split_fields_test, table)
{
    for (const split_case& c : split_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" max " + std::to_string(c.max));
        const tavix::regex e(c.pattern);
        std::string s = c.text;
        fields out;
        const std::size_t n = tavix::regex_split(std::back_inserter(out), s, e, tavix::regex_constants::match_default, c.max);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(n, c.expected.size());
        EXPECT_EQ(s, c.rest);
    }
}

TEST(split_fields_test, default_maximum_is_no_limit)
{
    const tavix::regex e(",");
    std::string s(2000, ',');
    s = "x" + s + "y";
    fields out;
    EXPECT_EQ(tavix::regex_split(std::back_inserter(out), s, e), 2001u);
    EXPECT_EQ(out.front(), "x");
    EXPECT_EQ(out.back(), "y");
    EXPECT_EQ(s, "");
}

TEST(split_fields_test, white_space_by_default)
{
    std::string s = "  one\ttwo \n three ";
    fields out;
    EXPECT_EQ(tavix::regex_split(std::back_inserter(out), s), 3u);
    EXPECT_EQ(out, (fields{"one", "two", "three"}));
    EXPECT_EQ(s, "");
}

TEST(split_fields_test, wide_strings)
{
    const tavix::wregex e(L"\\s+");
    std::wstring s = L" \x3b1 \x3b2\x3b3";
    std::vector<std::wstring> out;
    EXPECT_EQ(tavix::regex_split(std::back_inserter(out), s, e), 2u);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"\x3b1", L"\x3b2\x3b3"}));
}

TEST(split_fields_test, failing_search_leaves_the_string)
{
    std::string s = "a b";
    fields out;
    EXPECT_THROW(tavix::regex_split(std::back_inserter(out), s, tavix::regex()), std::invalid_argument);
    EXPECT_EQ(s, "a b");
    EXPECT_TRUE(out.empty());
}

} // namespace
