// SPDX-License-Identifier: MIT
// regex_iterator: the sequence of matches it walks (empty-match rules included), positions
// relative to the whole text, copy on write, equality, and life beyond the caller's expression.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>

namespace {

using tavix::match_flag_type;
namespace rc = tavix::regex_constants;

typedef std::vector<std::pair<int, int>> spans;

struct walk_case {
    const char* pattern;
    const char* text;
    match_flag_type flags;
    spans expected; // (start, end) of each match, offsets from the start of the text
};

const std::vector<walk_case> walk_cases = {
    // Empty matches: one per position they can occur at, never twice at one place.
    {"a*", "baaac", rc::match_default, {{0, 0}, {1, 4}, {4, 4}, {5, 5}}},
    {"a*", "aa", rc::match_default, {{0, 2}, {2, 2}}},
    {"a*", "", rc::match_default, {{0, 0}}},
    {"x*", "ab", rc::match_default, {{0, 0}, {1, 1}, {2, 2}}},
    // After an empty match a non-empty one may start at the same place.
    {"a*|b", "b", rc::match_default, {{0, 0}, {0, 1}, {1, 1}}},
    {"a*?", "aab", rc::match_default, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {3, 3}}},
    // Ordinary walks.
    {"ab", "xabyabab", rc::match_default, {{1, 3}, {4, 6}, {6, 8}}},
    {"b+", "abbcbd", rc::match_default, {{1, 3}, {4, 5}}},
    {"z", "abc", rc::match_default, {}},
    // Later searches see the character before them: ^ and \b do not match again mid-text.
    {"^a", "aaa", rc::match_default, {{0, 1}}},
    {"\\ba", "aa a", rc::match_default, {{0, 1}, {3, 4}}},
    {"^a", "a\na", rc::match_default, {{0, 1}, {2, 3}}},
    // Buffer-start anchors only hold at the start of the whole text.
    {"\\`a", "aaa", rc::match_default, {{0, 1}}},
    // match_not_null forbids every empty match.
    {"a*", "baaac", rc::match_not_null, {{1, 4}}},
};

TEST(iterator_walk_test, table)
{
    for (const walk_case& c : walk_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\"");
        const tavix::regex e(c.pattern);
        const std::string text = c.text;
        spans got;
        for (tavix::sregex_iterator i(text.begin(), text.end(), e, c.flags), j; i != j; ++i) {
            got.emplace_back(static_cast<int>(i->position(0)), static_cast<int>(i->position(0) + i->length(0)));
            ASSERT_LT(got.size(), 100u) << "runaway walk";
        }
        EXPECT_EQ(got, c.expected);
    }
}

// The pointer, string-iterator and wide iterators walk the same matches.
TEST(iterator_walk_test, front_ends_agree)
{
    for (const walk_case& c : walk_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\"");
        const tavix::regex e(c.pattern);
        const std::wstring wp(c.pattern, c.pattern + std::char_traits<char>::length(c.pattern));
        const tavix::wregex we(wp);
        const char* p = c.text;
        const char* pend = p + std::char_traits<char>::length(p);
        const std::wstring wt(p, pend);
        spans narrow, wide;
        for (tavix::cregex_iterator i(p, pend, e, c.flags), j; i != j; ++i)
            narrow.emplace_back(static_cast<int>((*i)[0].first - p), static_cast<int>((*i)[0].second - p));
        for (tavix::wcregex_iterator i(wt.c_str(), wt.c_str() + wt.size(), we, c.flags), j; i != j; ++i)
            wide.emplace_back(static_cast<int>(i->position(0)), static_cast<int>(i->position(0) + i->length(0)));
        EXPECT_EQ(narrow, c.expected);
        EXPECT_EQ(wide, c.expected);
    }
}

TEST(iterator_walk_test, groups_and_prefix_of_each_match)
{
    const tavix::regex e("(\\w)(\\d)?");
    const std::string text = "a1 b c3";
    std::vector<std::string> seen;
    for (tavix::sregex_iterator i(text.begin(), text.end(), e), j; i != j; ++i)
        seen.push_back("[" + i->prefix().str() + "|" + i->str(1) + "|" + i->str(2) + "|"
                       + std::to_string((*i)[2].matched) + "]");
    // The prefix runs from the end of the previous match.
    EXPECT_EQ(seen, (std::vector<std::string>{"[|a|1|1]", "[ |b||0]", "[ |c|3|1]"}));
}

TEST(iterator_walk_test, copies_share_until_advanced)
{
    const tavix::regex e("\\d+");
    const std::string text = "1 22 333";
    tavix::sregex_iterator a(text.begin(), text.end(), e), end;
    tavix::sregex_iterator b = a;
    EXPECT_TRUE(a == b);
    ++b;
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a->str(), "1"); // advancing the copy did not move the original
    EXPECT_EQ(b->str(), "22");
    tavix::sregex_iterator c = b++;
    EXPECT_EQ(c->str(), "22");
    EXPECT_EQ(b->str(), "333");
    ++b;
    EXPECT_TRUE(b == end);
    EXPECT_TRUE(end == tavix::sregex_iterator());
    EXPECT_TRUE(a != end);
    // Advancing the end iterator leaves it the end iterator; it reads as an empty result.
    ++b;
    EXPECT_TRUE(b == end);
    EXPECT_EQ(b->size(), 0u);
    EXPECT_FALSE((*end)[0].matched);
}

// Iterators over the same text with separately compiled (equal) expressions are different
// sequences: equality needs the same compiled expression.
TEST(iterator_walk_test, equality_needs_the_same_expression_flags_and_match)
{
    const tavix::regex e1("a"), e2("a");
    const std::string text = "aa";
    tavix::sregex_iterator i1(text.begin(), text.end(), e1), i2(text.begin(), text.end(), e1);
    tavix::sregex_iterator k(text.begin(), text.end(), e2);
    tavix::sregex_iterator f(text.begin(), text.end(), e1, rc::match_not_null);
    EXPECT_TRUE(i1 == i2);
    EXPECT_TRUE(i1 != k);
    EXPECT_TRUE(i1 != f);
    ++i2;
    EXPECT_TRUE(i1 != i2);
    ++i1;
    EXPECT_TRUE(i1 == i2);
}

TEST(iterator_walk_test, outlives_the_expression_object)
{
    const std::string text = "x1y2";
    tavix::sregex_iterator i;
    {
        const tavix::regex e("\\d");
        i = tavix::sregex_iterator(text.begin(), text.end(), e);
    }
    ASSERT_TRUE(i != tavix::sregex_iterator());
    EXPECT_EQ(i->str(), "1");
    ++i;
    EXPECT_EQ(i->str(), "2");
    EXPECT_EQ(i->position(), 3);
}

TEST(iterator_walk_test, search_errors_propagate)
{
    const std::string text = "abc";
    EXPECT_THROW(tavix::sregex_iterator(text.begin(), text.end(), tavix::regex()), std::invalid_argument);
}

} // namespace
