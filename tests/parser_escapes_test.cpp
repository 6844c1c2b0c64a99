// SPDX-License-Identifier: MIT
// Escape sequences: control and code escapes, octal and back-references, quoting, assertions and
// class escapes, as pattern -> program summary. Consecutive characters from any of them merge
// into one literal. Escapes that give characters compile identically narrow and wide.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace tavix::regex_constants;
using compile_support::widen;

// Compiles each pattern and compares two renderings of the result, a header line and a list of
// states, with expected strings. Rows go from a table through ValuesIn to a fixture, and each
// parameterized body builds its expression from the row that GetParam returns. The escape table
// runs through a narrow and a wide body against the same strings, while the class table runs
// narrow only. A separate plain test covers character values that need a wide program.
struct escape_case {
    const char* pattern;
    // Part of what identifies a row: "\\012" is listed under both perl and no_backrefs, and "\\C"
    // gives wild mask=1 under perl but mask=2 under dot_matches_newline.
    syntax_option_type flags;
    // In these rows marks is one more than the number of capturing groups, so "\\0" has marks=1
    // and "(a)\\1" has marks=2.
    const char* header;
    // States in program order, joined by " | " and ending in match. A backslash in a literal is
    // itself escaped here, so four in the C++ source stand for one in the program.
    const char* states;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// escape_case. std::hex is sticky, hence the std::dec that restores the stream for whatever is
// printed next.
void PrintTo(const escape_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec;
}

// Narrow and wide give the same program.
const escape_case escape_cases[] = {
    {"\\e\\a\\cA", perl,
     "restart=any null=0 marks=1 map=[\\x1b]",
     "literal \"\\x1b\\x07\\x01\" | match"},
    {"\\N{space}", perl,
     "restart=any null=0 marks=1 map=[ ]",
     "literal \" \" | match"},
    {"\\x41\\x{41}", perl,
     "restart=any null=0 marks=1 map=[A]",
     "literal \"AA\" | match"},
    {"\\x4", perl,
     "restart=any null=0 marks=1 map=[\\x04]",
     "literal \"\\x04\" | match"},
    {"\\012", perl,
     "restart=any null=0 marks=1 map=[\\x0a]",
     "literal \"\\x0a\" | match"},
    {"\\012", no_backrefs,
     "restart=any null=0 marks=1 map=[\\x0a]",
     "literal \"\\x0a\" | match"},
    {"\\0", perl,
     "restart=any null=0 marks=1 map=[\\x00]",
     "literal \"\\x00\" | match"},
    {"(a)\\12", perl,
     "restart=any null=0 marks=2 map=[a]",
     "startmark index=1 | literal \"a\" | endmark index=1 | backref index=1 | literal \"2\" | match"},
    {"(a)\\1", perl,
     "restart=any null=0 marks=2 map=[a]",
     "startmark index=1 | literal \"a\" | endmark index=1 | backref index=1 | match"},
    {"a\\Q.*\\Eb", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a.*b\" | match"},
    {"a\\Q.*", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a.*\" | match"},
    {"\\Qa\\\\E", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a\\\\\\\\E\" | match"},
    {"\\Q\\.\\E", perl,
     "restart=any null=0 marks=1 map=[\\\\]",
     "literal \"\\\\.\" | match"},
    {"a\\x41\\Qbc\\E\\n", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"aAbc\\x0a\" | match"},
    {"\\b\\B\\<\\>\\A\\z\\`\\'\\Z\\G", perl,
     "restart=any null=3 marks=1 map=[]",
     "word_boundary | within_word | word_start | word_end | buffer_start | buffer_end | buffer_start | buffer_end | soft_buffer_end | restart_continue | match"},
    {"\\X", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "combining | match"},
    {"\\C", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "wild mask=1 | match"},
    {"\\q\\y", perl,
     "restart=any null=0 marks=1 map=[q]",
     "literal \"qy\" | match"},
    {"\\.\\*\\[", perl,
     "restart=any null=0 marks=1 map=[.]",
     "literal \".*[\" | match"},
    {"\\E", perl,
     "restart=any null=0 marks=1 map=[E]",
     "literal \"E\" | match"},
    {"\\cz\\c!", perl,
     "restart=any null=0 marks=1 map=[\\x1a]",
     "literal \"\\x1a\\x01\" | match"},
    {"\\C", dot_matches_newline,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "wild mask=2 | match"},
    {"\\N{left-square-bracket}", perl,
     "restart=any null=0 marks=1 map=[[]",
     "literal \"[\" | match"},
};

// Class escapes become sets: 256-entry tables for narrow programs.
const escape_case narrow_class_cases[] = {
    {"\\w\\W\\s\\S\\d\\D\\l\\u", perl,
     "restart=any null=0 marks=1 map=[0-9,A-Z,_,a-z]",
     "set [0-9,A-Z,_,a-z] | set [\\x00-/,:-@,[-^,`,{-\\xff] | set [\\x09-\\x0d, ] | set [\\x00-\\x08,\\x0e-\\x1f,!-\\xff] | set [0-9] | set [\\x00-/,:-\\xff] | set [a-z] | set [A-Z] | match"},
    {"(?i)\\u", perl,
     "restart=any null=0 marks=1 map=[A-Z,a-z]",
     "startmark index=0 | toggle_case icase=1 | endmark index=0 | set [A-Z,a-z] | match"},
};

// Every row instantiated for this fixture runs through both bodies below, so it must expect the
// same text for narrow and wide.
class parser_escapes_test : public ::testing::TestWithParam<escape_case> {};
// Kept apart so that its rows, which spell out sets up to \xff, are never compared with a wide
// program.
class parser_class_escapes_test : public ::testing::TestWithParam<escape_case> {};

TEST_P(parser_escapes_test, narrow)
{
    const escape_case& c = GetParam();
    const tavix::regex e(c.pattern, c.flags);
    EXPECT_EQ(compile_support::header(e), c.header);
    EXPECT_EQ(compile_support::summary(e), c.states);
}

TEST_P(parser_escapes_test, wide)
{
    const escape_case& c = GetParam();
    // Only the pattern is widened; the expected strings stay narrow because both renderings are
    // compared as narrow text.
    const tavix::wregex e(widen(c.pattern), c.flags);
    EXPECT_EQ(compile_support::header(e), c.header);
    EXPECT_EQ(compile_support::summary(e), c.states);
}

TEST_P(parser_class_escapes_test, narrow)
{
    const escape_case& c = GetParam();
    const tavix::regex e(c.pattern, c.flags);
    EXPECT_EQ(compile_support::header(e), c.header);
    EXPECT_EQ(compile_support::summary(e), c.states);
}

// Rows are numbered by their place in the table, so inserting one in the middle renumbers the
// tests after it.
INSTANTIATE_TEST_SUITE_P(table, parser_escapes_test, ::testing::ValuesIn(escape_cases));
INSTANTIATE_TEST_SUITE_P(table, parser_class_escapes_test, ::testing::ValuesIn(narrow_class_cases));

// Code escapes beyond the narrow range keep their value in wide programs.
TEST(parser_wide_escapes_test, values_past_255)
{
    // The octal escape takes three digits after the zero: 7*64 + 7*8 + 7 = 511, which is 0x1ff and
    // too large for one byte.
    const tavix::wregex hex(L"\\x{263a}\\0777");
    EXPECT_EQ(compile_support::summary(hex), "literal \"\\x{263a}\\x{1ff}\" | match");
}

} // namespace
