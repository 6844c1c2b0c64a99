// SPDX-License-Identifier: MIT
// RegEx over strings: compile status, the queries in each of the three result states, grep into
// callbacks and vectors, merge and split, copies, and results that must not outlive (or be read
// through) a text that has gone. Cross-checked against regex_search on the same table.
#include <tavix/cregex.hpp>
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tavix::RegEx;
namespace rc = tavix::regex_constants;

// ---- compile status --------------------------------------------------------------------------

TEST(regex_class_test, default_object_has_no_expression)
{
    RegEx r;
    EXPECT_EQ(r.error_code(), 17u); // error_empty
    EXPECT_EQ(r.Marks(), 0u);
    EXPECT_EQ(r.Expression(), "");
    EXPECT_FALSE(r.Matched(0));
    EXPECT_EQ(r.Position(0), RegEx::npos);
    EXPECT_EQ(r.Length(0), RegEx::npos);
    EXPECT_EQ(r.What(0), "");
    // Matching with no expression is refused by the matcher, not answered with "no match".
    EXPECT_THROW(r.Search("abc"), std::invalid_argument);
    EXPECT_THROW(r.Match("abc"), std::invalid_argument);
    std::vector<std::string> v;
    EXPECT_THROW(r.Grep(v, "abc"), std::invalid_argument);
    EXPECT_TRUE(v.empty());
}

TEST(regex_class_test, set_expression_reports_codes_without_throwing)
{
    struct row {
        const char* pattern;
        unsigned code;
        unsigned marks;
    };
    const row rows[] = {
        {"(a)(b)", 0, 3},
        {"a+b", 0, 1},
        {"(a", rc::error_paren, 0},
        {"a)", rc::error_paren, 0},
        {"[a", rc::error_brack, 0},
        {"a{2,1}", rc::error_range, 0},
        {"a{,2}", rc::error_badbrace, 0},
        {"*a", rc::error_badrepeat, 0},
        {"", rc::error_empty, 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.pattern);
        RegEx r;
        EXPECT_EQ(r.SetExpression(c.pattern), c.code);
        EXPECT_EQ(r.error_code(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(r.Marks(), c.marks);
            EXPECT_EQ(r.Expression(), c.pattern);
        } else {
            EXPECT_EQ(r.Expression(), "");
        }
        // The constructors take the same path and never throw either.
        EXPECT_NO_THROW(RegEx{c.pattern});
        EXPECT_EQ(RegEx(std::string(c.pattern)).error_code(), c.code);
    }
    RegEx r(nullptr);
    EXPECT_EQ(r.error_code(), 17u);
}

TEST(regex_class_test, failed_recompile_replaces_expression_but_keeps_result)
{
    RegEx r("a(b)");
    ASSERT_TRUE(r.Search("xab"));
    EXPECT_NE(r.SetExpression("(b"), 0u);
    EXPECT_EQ(r.What(1), "b");
    EXPECT_THROW(r.Search("ab"), std::invalid_argument);
    r = "b";
    EXPECT_EQ(r.error_code(), 0u);
    EXPECT_TRUE(r.Search("ab"));
    EXPECT_EQ(r.Position(0), 1u);
}

TEST(regex_class_test, icase_compiles_case_insensitively)
{
    RegEx r("AbC", true);
    EXPECT_TRUE(r.Search("xxabcxx"));
    EXPECT_EQ(r.Position(0), 2u);
    RegEx s("AbC");
    EXPECT_FALSE(s.Search("xxabcxx"));
}

// ---- queries after Match and Search ----------------------------------------------------------

// Each row: expression, text, operation, expected result, then (position, length) of $0..$2
// with npos for unmatched, and the text of $0..$2.
struct query_row {
    const char* pattern;
    const char* text;
    bool whole; // Match instead of Search
    bool found;
    std::size_t pos[3];
    std::size_t len[3];
    const char* what[3];
};

constexpr std::size_t N = RegEx::npos;

const query_row query_rows[] = {
    {"a(b)?", "xaby", false, true, {1, 2, N}, {2, 1, N}, {"ab", "b", ""}},
    {"a(b)?", "ay", false, true, {0, N, N}, {1, N, N}, {"a", "", ""}},
    {"(a)|(b)", "cb", false, true, {1, N, 1}, {1, N, 1}, {"b", "", "b"}},
    {"(\\d+)-(\\d+)", "tel 12-345!", false, true, {4, 4, 7}, {6, 2, 3}, {"12-345", "12", "345"}},
    {"x*", "abc", false, true, {0, N, N}, {0, N, N}, {"", "", ""}}, // empty match at 0
    {"(a+)(b*)", "aab", true, true, {0, 0, 2}, {3, 2, 1}, {"aab", "aa", "b"}},
    {"(a+)(b*)", "aabc", true, false, {N, N, N}, {N, N, N}, {"", "", ""}},
    {"q", "abc", false, false, {N, N, N}, {N, N, N}, {"", "", ""}},
};

TEST(regex_class_test, queries_after_match_and_search)
{
    for (const query_row& c : query_rows) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        RegEx r(c.pattern);
        ASSERT_EQ(r.error_code(), 0u);
        const bool found = c.whole ? r.Match(c.text) : r.Search(c.text);
        ASSERT_EQ(found, c.found);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.Position(i), c.pos[i]);
            EXPECT_EQ(r.Length(i), c.len[i]);
            EXPECT_EQ(r.What(i), c.what[i]);
            EXPECT_EQ(r.Matched(i), c.found && c.pos[i] != N);
        }
        // Indexes outside the sub-expressions read as unmatched in every state.
        for (int i : {-2, -1, 7}) {
            EXPECT_FALSE(r.Matched(i));
            EXPECT_EQ(r.Position(i), N);
            EXPECT_EQ(r.Length(i), N);
            EXPECT_EQ(r.What(i), "");
        }
    }
}

// RegEx must report what regex_search reports for the same expression and text.
TEST(regex_class_test, search_agrees_with_regex_search)
{
    const char* patterns[] = {"\\w+", "(a|ab)(c|bcd)(d*)", "^b", "b$", "(?<=a)b+", "\\bx\\w*", "(a+)+c",
                              "[[:digit:]]{2,}"};
    const char* texts[] = {"", "abcd", "ab\nbb", "zzxy abbb 123 x9", "aac"};
    for (const char* p : patterns) {
        for (const char* t : texts) {
            SCOPED_TRACE(std::string(p) + " on " + t);
            tavix::regex e(p);
            tavix::cmatch m;
            const bool expected = tavix::regex_search(t, m, e);
            RegEx r(p);
            ASSERT_EQ(r.Search(t), expected);
            if (!expected)
                continue;
            for (unsigned i = 0; i < m.size(); ++i) {
                const int n = static_cast<int>(i);
                EXPECT_EQ(r.Matched(n), m[n].matched);
                EXPECT_EQ(r.What(n), m.str(n));
                EXPECT_EQ(r.Position(n), m[n].matched ? static_cast<std::size_t>(m.position(i)) : N);
                EXPECT_EQ(r.Length(n), m[n].matched ? static_cast<std::size_t>(m.length(n)) : N);
            }
        }
    }
}

TEST(regex_class_test, flags_reach_the_matcher)
{
    RegEx r("^a");
    EXPECT_TRUE(r.Search("ab"));
    EXPECT_FALSE(r.Search("ab", rc::match_not_bol));
    RegEx s("a|ab");
    ASSERT_TRUE(s.Search("ab", rc::match_posix));
    EXPECT_EQ(s.Length(0), 2u);
    ASSERT_TRUE(s.Search("ab"));
    EXPECT_EQ(s.Length(0), 1u);
    EXPECT_THROW(s.Search("ab", rc::match_posix | rc::match_extra), std::logic_error);
}

TEST(regex_class_test, null_text_is_searched_as_empty)
{
    RegEx r("x*");
    ASSERT_TRUE(r.Search(nullptr));
    EXPECT_EQ(r.Position(0), 0u);
    EXPECT_EQ(r.Length(0), 0u);
    RegEx s("x");
    EXPECT_FALSE(s.Match(nullptr));
    std::vector<std::size_t> v;
    EXPECT_EQ(s.Grep(v, nullptr), 0u);
}

// ---- result lifetime -------------------------------------------------------------------------

TEST(regex_class_test, successful_result_outlives_the_text)
{
    RegEx r("(\\w+)@(\\w+)");
    {
        std::unique_ptr<std::string> text(new std::string("mail: joe@example now"));
        ASSERT_TRUE(r.Search(text->c_str()));
    }
    EXPECT_EQ(r.What(0), "joe@example");
    EXPECT_EQ(r.What(2), "example");
    EXPECT_EQ(r.Position(1), 6u);
    EXPECT_EQ(r.Length(2), 7u);
}

// After a failure the queries read the text just searched, never the text of an earlier result
// (which may be gone): an operation that finds nothing or throws leaves everything unmatched.
TEST(regex_class_test, failure_never_reads_an_earlier_text)
{
    RegEx r("a(b)");
    {
        std::unique_ptr<std::string> old(new std::string("xxab"));
        ASSERT_TRUE(r.Search(old->c_str()));
    }
    std::vector<std::string> v;
    EXPECT_EQ(r.Grep(v, "zzz"), 0u);
    EXPECT_FALSE(r.Matched(0));
    EXPECT_EQ(r.What(0), "");
    EXPECT_EQ(r.Position(1), N);

    {
        std::unique_ptr<std::string> old(new std::string("xxab"));
        ASSERT_TRUE(r.Search(old->c_str()));
    }
    ASSERT_NE(r.SetExpression("("), 0u);
    EXPECT_THROW(r.Search("ab"), std::invalid_argument);
    EXPECT_FALSE(r.Matched(0));
    EXPECT_EQ(r.What(0), "");
}

TEST(regex_class_test, copies_are_independent)
{
    RegEx a("(b+)");
    ASSERT_TRUE(a.Search("abbc"));
    RegEx b(a);
    RegEx c;
    c = a;
    ASSERT_TRUE(a.Search("bbbb"));
    a.SetExpression("z");
    for (const RegEx* r : {&b, &c}) {
        EXPECT_EQ(r->What(1), "bb");
        EXPECT_EQ(r->Position(0), 1u);
        EXPECT_EQ(r->Expression(), "(b+)");
    }
    EXPECT_EQ(a.What(0), "bbbb");
    c = c;
    EXPECT_EQ(c.What(1), "bb");
    EXPECT_TRUE(b.Search("xb"));
    EXPECT_EQ(b.Position(0), 1u);
}

// ---- grep ------------------------------------------------------------------------------------

TEST(regex_class_test, grep_into_vectors)
{
    struct row {
        const char* pattern;
        const char* text;
        std::vector<std::string> whats;
        std::vector<std::size_t> positions;
    };
    const row rows[] = {
        {"\\d+", "a1 22 333b", {"1", "22", "333"}, {1, 3, 6}},
        // The empty match, a non-empty one at the same place, then the empty match at the end.
        {"a*|b", "b", {"", "b", ""}, {0, 0, 1}},
        {"a*", "aa", {"aa"}, {0}},        // a match that reaches the end is the last
        {"q", "abc", {}, {}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        RegEx r(c.pattern);
        std::vector<std::string> v{"kept"};
        EXPECT_EQ(r.Grep(v, c.text), c.whats.size());
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.whats.begin(), c.whats.end());
        EXPECT_EQ(v, expected);
        if (!c.whats.empty()) {
            // The last match stays queryable.
            EXPECT_EQ(r.What(0), c.whats.back());
            EXPECT_EQ(r.Position(0), c.positions.back());
        }
        std::vector<std::size_t> p;
        EXPECT_EQ(r.Grep(p, c.text), c.positions.size());
        EXPECT_EQ(p, c.positions);
    }
}

std::vector<std::string> seen;
std::size_t stop_after = 0;

bool collect(const RegEx& r)
{
    seen.push_back(r.What(0) + "@" + std::to_string(r.Position(0)) + "/" + r.What(1));
    return seen.size() != stop_after;
}

TEST(regex_class_test, grep_callback_sees_each_match_and_can_stop)
{
    RegEx r("(\\w)\\w*");
    seen.clear();
    stop_after = 0;
    EXPECT_EQ(r.Grep(collect, "ab cd  e"), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"ab@0/a", "cd@3/c", "e@7/e"}));
    EXPECT_EQ(r.What(0), "e");

    seen.clear();
    stop_after = 2;
    EXPECT_EQ(r.Grep(collect, "ab cd  e"), 2u);
    EXPECT_EQ(r.What(0), "cd");

    EXPECT_THROW(r.Grep(static_cast<tavix::GrepCallback>(nullptr), "ab"), std::invalid_argument);
}

bool copy_and_keep(const RegEx& r);
std::vector<RegEx> copies;

bool copy_and_keep(const RegEx& r)
{
    copies.push_back(r);
    return true;
}

// A copy taken inside a callback reads the caller's string; it is valid as long as that string is.
TEST(regex_class_test, copy_taken_in_callback)
{
    copies.clear();
    RegEx r("\\d");
    const std::string text = "1a2";
    EXPECT_EQ(r.Grep(copy_and_keep, text.c_str()), 2u);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].What(0), "1");
    EXPECT_EQ(copies[1].Position(0), 2u);
    copies.clear();
}

// ---- merge and split -------------------------------------------------------------------------

TEST(regex_class_test, merge)
{
    struct row {
        const char* pattern;
        const char* in;
        const char* fmt;
        bool copy;
        rc::match_flag_type flags;
        const char* out;
    };
    const row rows[] = {
        {"[0-9]", "a1b2", "<$&>", false, rc::match_default, "<1><2>"},
        {"[0-9]", "a1b2", "<$&>", true, rc::match_default, "a<1>b<2>"},
        {"[0-9]", "a1b2", "<$&>", true, rc::format_first_only, "a<1>b2"},
        {"(\\w+)=(\\w+)", "x=1, y=2", "$2=$1", true, rc::match_default, "1=x, 2=y"},
        {"q", "abc", "Q", true, rc::match_default, "abc"},
        {"q", "abc", "Q", false, rc::match_default, ""},
        {"a*", "baaac", "X", true, rc::match_default, "XbXXcX"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.in);
        RegEx r(c.pattern);
        EXPECT_EQ(r.Merge(c.in, c.fmt, c.copy, c.flags), c.out);
        EXPECT_EQ(r.Merge(std::string(c.in), std::string(c.fmt), c.copy, c.flags), c.out);
    }
    RegEx r("b");
    EXPECT_EQ(r.Merge(static_cast<const char*>(nullptr), "x"), "");
    EXPECT_EQ(r.Merge("abc", static_cast<const char*>(nullptr)), "ac");
}

TEST(regex_class_test, merge_and_split_leave_the_result_alone)
{
    RegEx r("(b)");
    ASSERT_TRUE(r.Search("abc"));
    EXPECT_EQ(r.Merge("bbb", "x"), "xxx");
    std::vector<std::string> v;
    std::string s = "abba";
    r.Split(v, s);
    EXPECT_EQ(r.Position(0), 1u);
    EXPECT_EQ(r.What(1), "b");
}

TEST(regex_class_test, split)
{
    struct row {
        const char* pattern;
        const char* in;
        unsigned max;
        std::vector<std::string> fields;
        const char* rest;
    };
    const row rows[] = {
        {"\\s+", " a b", ~0u, {"a", "b"}, ""},
        {",", "a,,b", ~0u, {"a", "", "b"}, ""},
        {"\\s+", "a b c", 2, {"a", "b"}, "c"},
        {"<(\\w+)>", "x<a>y<b>z", ~0u, {"a", "b"}, "z"},
        {"\\s+", "abc", ~0u, {"abc"}, ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.in);
        RegEx r(c.pattern);
        std::vector<std::string> v{"kept"};
        std::string s = c.in;
        EXPECT_EQ(r.Split(v, s, rc::match_default, c.max), c.fields.size());
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(v, expected);
        EXPECT_EQ(s, c.rest);
    }
}

} // namespace
