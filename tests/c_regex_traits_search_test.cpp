// SPDX-License-Identifier: MIT
// Expressions over the C-library traits, narrow and wide, compiled and searched end to end:
// classes, case-insensitive matching, ranges (also compared through sort keys), back-references
// and compile errors. In the "C" locale the C library and the default traits classify ASCII
// alike, so every row must also give what the default traits give.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/c_regex_traits.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace rc = tavix::regex_constants;

template <class charT>
std::basic_string<charT> widen(const char* s)
{
    return std::basic_string<charT>(s, s + std::strlen(s));
}

struct search_case {
    const char* pattern;
    rc::syntax_option_type options;
    const char* text;
    const char* expected; // every group as (position,length), -1 for one that did not take part
};

const search_case search_cases[] = {
    // Classes, by name and by escape.
    {"[[:alpha:]]+", rc::perl, "12ab3", "(2,2)"},
    {"[[:digit:]]+", rc::perl, "ab123c", "(2,3)"},
    {"[[:upper:]][[:lower:]]+", rc::perl, "aBcD Efg", "(1,2)"},
    {"[[:xdigit:]]+", rc::perl, "xyzBEEFg", "(3,4)"},
    {"[[:punct:]]", rc::perl, "ab,c", "(2,1)"},
    {"[[:blank:]]", rc::perl, "a\nb\tc", "(3,1)"},
    {"[^[:space:]]+", rc::perl, " \t ab c", "(3,2)"},
    {"\\w+", rc::perl, "--a_1--", "(2,3)"},
    {"\\W", rc::perl, "ab_-", "(3,1)"},
    {"\\d\\s\\D", rc::perl, "a1 b", "(1,3)"},
    {"\\bab\\b", rc::perl, "cab ab", "(4,2)"},
    // Case-insensitive matching, also of classes and sets.
    {"abc", rc::icase, "xAbC", "(1,3)"},
    {"[a-c]+", rc::icase, "xBCaD", "(1,3)"},
    {"[[:lower:]]+", rc::icase, "1AbC2", "(1,3)"},
    {"(?i)x(?-i)y", rc::perl, "XY Xy", "(3,2)"},
    // Ranges, by code and, under collate, by the C library's sort keys.
    {"[b-d]+", rc::perl, "abcde", "(1,3)"},
    {"[0-9a-f]+", rc::perl, "xx0af9g", "(2,4)"},
    {"[b-d]+", rc::extended, "abcde", "(1,3)"},
    {"[^b-d]+", rc::extended, "bcaeb", "(2,2)"},
    // Back-references.
    {"(a+)b\\1", rc::perl, "aabaab", "(0,5)(0,2)"},
    {"(\\w)\\1", rc::perl, "abccd", "(2,2)(2,1)"},
    {"(\\w)\\1", rc::icase, "abcCd", "(2,2)(2,1)"},
    {"\\(ab\\)*\\1", rc::basic, "ababab", "(0,6)(2,2)"},
    {"(x)?y", rc::perl, "ay", "(1,1)(-1,-1)"},
    {"q", rc::perl, "abc", "no match"},
};

template <class charT, class traits>
std::string outcome(const search_case& c)
{
    const tavix::basic_regex<charT, traits> e(widen<charT>(c.pattern), c.options);
    const std::basic_string<charT> text = widen<charT>(c.text);
    tavix::match_results<typename std::basic_string<charT>::const_iterator> m;
    if (!tavix::regex_search(text.cbegin(), text.cend(), m, e))
        return "no match";
    std::string out;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const long pos = m[i].matched ? long(m.position(i)) : -1L;
        const long len = m[i].matched ? long(m.length(i)) : -1L;
        out += "(" + std::to_string(pos) + "," + std::to_string(len) + ")";
    }
    return out;
}

template <class charT>
class c_regex_traits_search_test : public ::testing::Test {};

typedef ::testing::Types<char, wchar_t> char_types;
TYPED_TEST_SUITE(c_regex_traits_search_test, char_types);

TYPED_TEST(c_regex_traits_search_test, table)
{
    for (const search_case& c : search_cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " on \"" << c.text << "\"");
        EXPECT_EQ((outcome<TypeParam, tavix::c_regex_traits<TypeParam>>(c)), c.expected);
        EXPECT_EQ((outcome<TypeParam, tavix::regex_traits<TypeParam>>(c)), c.expected);
    }
}

struct error_case {
    const char* pattern;
    rc::syntax_option_type options;
    rc::error_type code;
    long position;
};

const error_case error_cases[] = {
    {"[[:nosuch:]]", rc::perl, rc::error_ctype, 3},
    {"a{2,1}", rc::perl, rc::error_range, 6},
    {"(a", rc::perl, rc::error_paren, 2},
    {"[b-a]", rc::perl, rc::error_range, 5},
    {"(a)\\2", rc::perl, rc::error_backref, 4},
    {"\\(a", rc::basic, rc::error_paren, 3},
};

// (code, position, message) of a failed compile.
template <class charT, class traits>
std::pair<std::pair<int, long>, std::string> compile_failure(const error_case& c)
{
    try {
        const tavix::basic_regex<charT, traits> e(widen<charT>(c.pattern), c.options);
    } catch (const tavix::regex_error& x) {
        return {{x.code(), long(x.position())}, x.what()};
    }
    return {{0, -1}, ""};
}

TYPED_TEST(c_regex_traits_search_test, errors)
{
    for (const error_case& c : error_cases) {
        SCOPED_TRACE(c.pattern);
        const auto got = compile_failure<TypeParam, tavix::c_regex_traits<TypeParam>>(c);
        EXPECT_EQ(got.first, std::make_pair(int(c.code), c.position));
        EXPECT_EQ(got, (compile_failure<TypeParam, tavix::regex_traits<TypeParam>>(c)));
    }
    // Under no_throw the code stays in the status.
    const tavix::basic_regex<TypeParam, tavix::c_regex_traits<TypeParam>> e(widen<TypeParam>("[[:nosuch:]]"),
                                                                            rc::perl | rc::no_throw);
    EXPECT_EQ(e.status(), rc::error_ctype);
}

// Beyond 8 bits only the wide C-library traits have a class: "unicode".
TEST(c_regex_traits_search_test, wide_unicode_class)
{
    const tavix::basic_regex<wchar_t, tavix::c_regex_traits<wchar_t>> e(L"[[:unicode:]]+");
    const std::wstring text = std::wstring(L"ab\u00ff") + wchar_t(0x100) + wchar_t(0x1F600) + L"c";
    tavix::wsmatch m;
    ASSERT_TRUE(tavix::regex_search(text, m, e));
    EXPECT_EQ(m.position(0), 3);
    EXPECT_EQ(m.length(0), 2);
}

} // namespace
