// SPDX-License-Identifier: MIT
// The control escapes shared by patterns and format strings: the table's letters carry its roles
// in the default traits, and a pattern escape matches exactly the character the same escape
// writes in a format string, for the lettered escapes and for "\cX" over every X.
#include <gtest/gtest.h>

#include <string>

#include <tavix/regex.hpp>
#include <tavix/regex/v4/control_escape.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp>

namespace {

using tavix::re_detail::control_escapes;

TEST(control_escape_test, letters_carry_their_roles_by_default)
{
    for (const auto& e : control_escapes) {
        SCOPED_TRACE(e.letter);
        EXPECT_EQ(tavix::re_detail::get_default_escape_syntax_type(e.letter), e.role);
        EXPECT_EQ(tavix::re_detail::control_escape_by_role(e.role), e.code);
        EXPECT_EQ(tavix::re_detail::control_escape_by_letter(e.letter), e.code);
    }
    EXPECT_EQ(tavix::re_detail::control_escape_by_role(tavix::regex_constants::escape_type_word_assert), -1);
    EXPECT_EQ(tavix::re_detail::control_escape_by_letter('b'), -1);
    EXPECT_EQ(tavix::re_detail::control_escape_by_letter(L'x'), -1);
}

// What the escape writes in a format string, which must be one character, and which the same
// escape in a pattern must match, alone and inside a set.
template <class charT>
void pattern_and_format_agree(const std::basic_string<charT>& escape)
{
    typedef std::basic_string<charT> string_type;
    const string_type x(1, charT('x'));
    const string_type written = tavix::regex_replace(x, tavix::basic_regex<charT>(x), escape);
    ASSERT_EQ(written.size(), 1u);
    const tavix::basic_regex<charT> alone(escape);
    EXPECT_TRUE(tavix::regex_match(written, alone));
    const tavix::basic_regex<charT> in_set(string_type(1, charT('[')) + escape + charT(']'));
    EXPECT_TRUE(tavix::regex_match(written, in_set));
}

template <class charT>
void every_control_escape_agrees(unsigned last_code)
{
    typedef std::basic_string<charT> string_type;
    for (const auto& e : control_escapes) {
        SCOPED_TRACE(e.letter);
        const string_type escape{charT('\\'), charT(e.letter)};
        pattern_and_format_agree(escape);
        const string_type x(1, charT('x'));
        EXPECT_EQ(tavix::regex_replace(x, tavix::basic_regex<charT>(x), escape), string_type(1, charT(e.code)));
    }
    // Negative narrow characters give negative remainders on both sides.
    for (unsigned code = 1; code <= last_code; ++code) {
        SCOPED_TRACE(code);
        pattern_and_format_agree(string_type{charT('\\'), charT('c'), static_cast<charT>(code)});
    }
}

TEST(control_escape_test, narrow_pattern_and_format_agree)
{
    every_control_escape_agrees<char>(255);
}

TEST(control_escape_test, wide_pattern_and_format_agree)
{
    every_control_escape_agrees<wchar_t>(0x3ff);
}

} // namespace
