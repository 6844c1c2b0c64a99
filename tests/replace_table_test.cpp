// SPDX-License-Identifier: MIT
// regex_replace: (pattern, text, format, flags) -> output over the empty-match walk, the copy
// flags, every grammar, and case conversion through the expression's traits; narrow and wide,
// output-iterator and string forms.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>

namespace {

using tavix::match_flag_type;
namespace rc = tavix::regex_constants;

struct replace_case {
    const char* pattern;
    const char* text;
    const char* fmt;
    match_flag_type flags;
    const char* expected;
};

const std::vector<replace_case> replace_cases = {
    // The walk: every empty match once, after a non-empty match the empty one where it ended.
    {"a*", "baaac", "X", rc::match_default, "XbXXcX"},
    {"a*", "", "X", rc::match_default, "X"},
    {"a*|b", "b", "[$&]", rc::match_default, "[][b][]"},
    {"(a?)", "ab", "[$1]", rc::match_default, "[a][]b[]"},
    // Copying and its flags.
    {"z", "abc", "X", rc::match_default, "abc"},
    {"z", "abc", "X", rc::format_no_copy, ""},
    {"b", "abcbd", "X", rc::format_first_only, "aXcbd"},
    {"b", "abcbd", "<$&>", rc::format_no_copy, "<b><b>"},
    {"b", "abcbd", "<$&>", rc::format_no_copy | rc::format_first_only, "<b>"},
    // Prefix and suffix are those of each match: the prefix starts where its search did.
    {"b", "abcbd", "[$`|$']", rc::match_default, "a[a|cbd]c[c|d]d"},
    // Grammars.
    {"(\\w+) (\\w+)", "hello world", "$2 $1", rc::match_default, "world hello"},
    {"(\\w+) (\\w+)", "hello world", "\\2 & \\1", rc::format_sed, "world hello world hello"},
    {"(a)|b", "ab", "(?1A:B)", rc::format_all, "AB"},
    {"a", "aa", "$&\\n", rc::format_literal, "$&\\n$&\\n"},
    // Case conversion runs through the expression's traits.
    {"\\w+", "big dog", "\\u$&", rc::match_default, "Big Dog"},
    {"(\\w)(\\w*)", "big dog", "\\U$1\\E$2", rc::match_default, "Big Dog"},
    {"\\w+", "Big Dog", "\\L$&", rc::match_default, "big dog"},
    {"o", "foo", "\\u$'", rc::match_default, "fO"},
    // A one-shot case change with nothing to act on waits for the next character written.
    {"(a)(b)?", "aa", "\\u$2x", rc::match_default, "XX"},
    {"(a)(b)?", "a", "\\l$2X$1", rc::match_default, "xa"},
    // Match flags act on the searches of the walk.
    {"^a", "aaa", "X", rc::match_default, "Xaa"},
    {"^a", "aaa", "X", rc::match_not_bol, "aaa"},
    {"a*", "baaac", "X", rc::match_not_null, "bXc"},
};

TEST(replace_table_test, string_form)
{
    for (const replace_case& c : replace_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" format \"" + c.fmt + "\"");
        const tavix::regex e(c.pattern);
        EXPECT_EQ(tavix::regex_replace(std::string(c.text), e, c.fmt, c.flags), c.expected);
        EXPECT_EQ(tavix::regex_replace(std::string(c.text), e, std::string(c.fmt), c.flags), c.expected);
    }
}

TEST(replace_table_test, output_iterator_forms)
{
    for (const replace_case& c : replace_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" format \"" + c.fmt + "\"");
        const tavix::regex e(c.pattern);
        const char* p = c.text;
        const char* pend = p + std::char_traits<char>::length(p);
        std::string via_pointer = "<";
        tavix::regex_replace(std::back_inserter(via_pointer), p, pend, e, c.fmt, c.flags);
        EXPECT_EQ(via_pointer, std::string("<") + c.expected);
        std::vector<char> via_vector;
        tavix::regex_replace(std::back_inserter(via_vector), p, pend, e, std::string(c.fmt), c.flags);
        EXPECT_EQ(std::string(via_vector.begin(), via_vector.end()), c.expected);
    }
}

TEST(replace_table_test, wide_agrees)
{
    for (const replace_case& c : replace_cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" format \"" + c.fmt + "\"");
        auto w = [](const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); };
        const tavix::wregex e(w(c.pattern));
        EXPECT_EQ(tavix::regex_replace(w(c.text), e, w(c.fmt), c.flags), w(c.expected));
    }
}

TEST(replace_table_test, null_format_is_empty)
{
    const tavix::regex e("b");
    EXPECT_EQ(tavix::regex_replace(std::string("abc"), e, static_cast<const char*>(nullptr)), "ac");
}

TEST(replace_table_test, errors_propagate_and_write_nothing_more)
{
    const std::string text = "abc";
    std::string out;
    EXPECT_THROW(tavix::regex_replace(std::back_inserter(out), text.begin(), text.end(), tavix::regex(), "x"),
                 std::invalid_argument);
    EXPECT_EQ(out, "");
}

} // namespace
