// SPDX-License-Identifier: MIT
// How a malformed pattern ends a compile: at its first error, in every mode. Thrown, the error
// carries its code and position; under no_throw the same code becomes the status, the options
// are the ones given and no state of the abandoned program is kept, whatever was built before
// the error (sets that made the storage move, inline option groups, alternatives, repeats). A
// failed assignment leaves a thrown-at expression as it was and replaces it under no_throw.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::widen;

struct failure_case {
    const char* pattern;
    syntax_option_type flags;
    int code;
    long position;
};

void PrintTo(const failure_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec << " code=" << c.code
        << " position=" << c.position;
}

// Every code the parser reports, each after constructs whose bookkeeping is open or has just
// closed when the error is found.
const failure_case failure_cases[] = {
    // error_bad_pattern
    {"(a)(?(1)x|y|z)", perl, error_bad_pattern, 14},
    {"a", basic_group | literal, error_bad_pattern, 0},
    // error_collate
    {"[a-z0-9_]+(?i)[[.nosuch.]]", perl, error_collate, 17},
    {"(x|y)*\\N{nosuch}", perl, error_collate, 15},
    // error_ctype
    {"(a|b)*[[:nosuch:]]", perl, error_ctype, 9},
    {"(?i:a+)\\p{nosuch}", perl, error_ctype, 10},
    {"a\\sw\\sx", emacs_extensions | basic_group, error_ctype, 6},
    // error_escape
    {"(?i)(a|b){2}\\c", perl, error_escape, 14},
    {"[a-z]+[\\D]", perl, error_escape, 8},
    {"((?i)a|b)\\", perl, error_escape, 10},
    // error_backref
    {"(a)|(?i)\\2", perl, error_backref, 9},
    // error_brack
    {"(?i)(x|y)[abc", perl, error_brack, 13},
    {"a*[[:alpha:]", perl, error_brack, 12},
    // error_paren
    {"((?i)a|b", perl, error_paren, 8},
    {"(?-i:a*)b)", perl, error_paren, 9},
    {"\\(a\\|b", basic | escaped_bar, error_paren, 6},
    // error_brace
    {"(a|b)c{2", perl, error_brace, 8},
    // error_badbrace
    {"(?i)ab{x}", perl, error_badbrace, 7},
    {"a\\{2}", basic, error_badbrace, 4},
    // error_range
    {"(a|b)+[c-a]", perl, error_range, 11},
    {"(?i)[a-c-e]", perl, error_range, 8},
    // error_badrepeat
    {"(a|b)**", perl, error_badrepeat, 7},
    {"x(?i)+", perl, error_badrepeat, 6},
    // error_empty
    {"(?i)x(a|)", perl, error_empty, 8},
    {"(a|b)(?=)", perl, error_empty, 9},
    {"(a|)", perl, error_empty, 3},
};

class parser_failure_test : public ::testing::TestWithParam<failure_case> {};

TEST_P(parser_failure_test, thrown_error_has_the_code_and_position)
{
    const failure_case& c = GetParam();
    const std::pair<int, long> expected(c.code, c.position);
    EXPECT_EQ(compile_error<char>(c.pattern, c.flags), expected);
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), c.flags), expected);
}

// The failed implementation: the code as its status, the options it was given, and no program.
template <class charT>
void expect_failed_and_empty(const tavix::basic_regex<charT>& e, int code, syntax_option_type flags)
{
    EXPECT_EQ(e.status(), code);
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.str(), std::basic_string<charT>());
    EXPECT_EQ(e.expression(), nullptr);
    EXPECT_EQ(e.size(), 0u);
    EXPECT_EQ(e.mark_count(), 0u);
    EXPECT_EQ(e.flags(), flags | no_throw);
    EXPECT_EQ(e.get_data().m_data.size(), 0u);
    EXPECT_EQ(e.get_data().m_first_state, nullptr);
}

TEST_P(parser_failure_test, no_throw_keeps_the_code_and_no_states)
{
    const failure_case& c = GetParam();
    tavix::regex narrow;
    EXPECT_EQ(narrow.set_expression(c.pattern, c.flags), unsigned(c.code));
    expect_failed_and_empty(narrow, c.code, c.flags);
    tavix::wregex wide;
    EXPECT_EQ(wide.set_expression(widen(c.pattern), c.flags), unsigned(c.code));
    expect_failed_and_empty(wide, c.code, c.flags);
}

TEST_P(parser_failure_test, failed_assignment_keeps_or_replaces_the_old_program)
{
    const failure_case& c = GetParam();
    tavix::regex e("a(b)c");
    const void* program = &e.get_data();
    EXPECT_THROW(e.assign(c.pattern, c.flags), tavix::regex_error);
    EXPECT_EQ(&e.get_data(), program);
    EXPECT_EQ(e.str(), "a(b)c");
    EXPECT_EQ(e.mark_count(), 2u);
    EXPECT_TRUE(tavix::regex_match("abc", e));

    const tavix::regex copy(e);
    EXPECT_EQ(e.set_expression(c.pattern, c.flags), unsigned(c.code));
    expect_failed_and_empty(e, c.code, c.flags);
    // The copy still shares the old program, untouched.
    EXPECT_EQ(&copy.get_data(), program);
    EXPECT_TRUE(tavix::regex_match("abc", copy));
}

INSTANTIATE_TEST_SUITE_P(table, parser_failure_test, ::testing::ValuesIn(failure_cases));

// Too deep a nesting fails at the group that would open one level too many.
TEST(parser_failure_nesting_test, error_stack_in_both_modes)
{
    const unsigned limit = TAVIX_REGEX_MAX_NESTING_DEPTH;
    std::string pattern = "(?i)a|";
    long deepest = 0;
    for (unsigned i = 0; i <= limit; ++i) {
        deepest = long(pattern.size());
        pattern += i % 2 ? "(?:" : "(";
    }
    pattern += "a";
    EXPECT_EQ(compile_error<char>(pattern, perl), std::make_pair(int(error_stack), deepest));
    tavix::regex e;
    EXPECT_EQ(e.set_expression(pattern), unsigned(error_stack));
    expect_failed_and_empty(e, error_stack, perl);
}

// A construct that compiles on its own, put before the error.
template <class charT>
std::vector<std::basic_string<charT>> heads()
{
    auto text = [](const std::string& s) { return std::basic_string<charT>(s.begin(), s.end()); };
    std::vector<std::basic_string<charT>> v;
    for (const char* h : {"", "(?i)", "(?i:ab)", "(a|b|c)", "x|y", "a*", "(ab)+?", "a{2,3}",
                          "((?i)a(?-i)b|c)d", "(?=ab)(?<=b)(?>c+)", "\\Qa.b\\E", "\\d+\\w*", "(?i)[[:lower:]]x"})
        v.push_back(text(h));
    // Sets large enough to make the storage grow: the narrow one is a long set for its digraph.
    static const char members[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (std::size_t n : {40u, 300u, 1500u}) {
        std::basic_string<charT> set = text(sizeof(charT) == 1 ? "[[.ch.]" : "[");
        for (std::size_t i = 0; i < n; ++i)
            set += charT(members[i % (sizeof(members) - 1)]);
        v.push_back(set + text("]"));
    }
    return v;
}

// An error that a complete construct in front of it does not change, and its code.
struct failing_tail {
    const char* text;
    int code;
};

const failing_tail failing_tails[] = {
    {"(?(1)a|b|c)", error_bad_pattern},
    {"[[.nosuch.]]", error_collate},
    {"[[:nosuch:]]", error_ctype},
    {"\\", error_escape},
    {"\\9", error_backref},
    {"[ab", error_brack},
    {"(a", error_paren},
    {"a)", error_paren},
    {"a{2", error_brace},
    {"a{x}", error_badbrace},
    {"[c-a]", error_range},
    {"a**", error_badrepeat},
    {"(a|)", error_empty},
    {"(?=)", error_empty},
};

// Every tail after every pair of heads, in both modes: the same code, and nothing kept.
template <class charT>
void every_tail_after_every_head(syntax_option_type flags)
{
    auto text = [](const std::string& s) { return std::basic_string<charT>(s.begin(), s.end()); };
    const auto v = heads<charT>();
    for (const auto& first : v) {
        for (const auto& second : v) {
            for (const failing_tail& t : failing_tails) {
                const std::basic_string<charT> pattern = first + second + text(t.text);
                SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
                EXPECT_EQ(compile_error<charT>(pattern, flags).first, t.code);
                tavix::basic_regex<charT> e;
                e.assign(pattern, flags | no_throw);
                expect_failed_and_empty(e, t.code, flags);
            }
        }
    }
}

TEST(parser_failure_context_test, narrow_errors_after_any_construct)
{
    every_tail_after_every_head<char>(perl);
    every_tail_after_every_head<char>(perl | icase);
}

TEST(parser_failure_context_test, wide_errors_after_any_construct)
{
    every_tail_after_every_head<wchar_t>(perl);
    every_tail_after_every_head<wchar_t>(perl | icase);
}

} // namespace
