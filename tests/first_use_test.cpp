// SPDX-License-Identifier: MIT
// The defaults a std::regex or PCRE user trips over, as the README's differences table states
// them: line anchors and the dot with line separators, the options and flags that give the
// familiar behaviour, regex_match for whole-string validation, the type of the limit errors and
// the default-constructed expression. A change here means the README must change with it.
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>
#include "engine_switch.hpp"

namespace {

namespace rc = tavix::regex_constants;

struct line_rule_case {
    const char* pattern;
    rc::syntax_option_type options;
    const char* text;
    rc::match_flag_type flags;
    bool found; // by regex_search
};

const std::vector<line_rule_case> line_rule_cases = {
    // ^ and $ hold at every line by default: LF, CR and FF all end a line, so the search form
    // of the validation idiom lets trailing text through.
    {"^\\d+$", rc::perl, "12\nDROP", rc::match_default, true},
    {"^\\d+$", rc::perl, "12\rDROP", rc::match_default, true},
    {"^\\d+$", rc::perl, "12\fDROP", rc::match_default, true},
    {"^\\d+$", rc::perl, "DROP\n12", rc::match_default, true},
    {"^[0-9]+$", rc::extended, "12\nDROP", rc::match_default, true},
    {"^[0-9][0-9]*$", rc::basic, "12\nDROP", rc::match_default, true},
    // The familiar anchors: an option, an inline modifier, a match flag, or \A and \z.
    {"^\\d+$", rc::no_multiline, "12\nDROP", rc::match_default, false},
    {"^\\d+$", rc::no_multiline, "DROP\n12", rc::match_default, false},
    {"(?-m)^\\d+$", rc::perl, "12\nDROP", rc::match_default, false},
    {"^\\d+$", rc::perl, "12\nDROP", rc::match_single_line, false},
    {"^\\d+$", rc::perl, "12\rDROP", rc::match_single_line, false},
    {"^[0-9]+$", rc::extended, "12\nDROP", rc::match_single_line, false},
    {"^[0-9][0-9]*$", rc::basic, "12\nDROP", rc::match_single_line, false},
    {"\\A\\d+\\z", rc::perl, "12\nDROP", rc::match_default, false},
    {"^\\d+$", rc::no_multiline, "12", rc::match_default, true},
    {"^\\d+$", rc::perl, "12", rc::match_single_line, true},
    {"\\A\\d+\\z", rc::perl, "12", rc::match_default, true},
    // Unlike PCRE's $, these refuse a final newline; \Z allows trailing line separators.
    {"^\\d+$", rc::no_multiline, "12\n", rc::match_default, false},
    {"^\\d+$", rc::perl, "12\n", rc::match_single_line, false},
    {"\\A\\d+\\z", rc::perl, "12\n", rc::match_default, false},
    {"\\A\\d+\\Z", rc::perl, "12\n", rc::match_default, true},
    // The dot matches a line separator by default, in the POSIX syntaxes too.
    {"a.b", rc::perl, "a\nb", rc::match_default, true},
    {"a.b", rc::perl, "a\rb", rc::match_default, true},
    {"a.b", rc::extended, "a\nb", rc::match_default, true},
    {"a.b", rc::basic, "a\nb", rc::match_default, true},
    // The familiar dot: an option, an inline modifier or a match flag.
    {"a.b", rc::dot_excludes_newline, "a\nb", rc::match_default, false},
    {"a.b", rc::dot_excludes_newline, "a\rb", rc::match_default, false},
    {"a.b", rc::dot_excludes_newline, "axb", rc::match_default, true},
    {"(?-s)a.b", rc::perl, "a\nb", rc::match_default, false},
    {"a.b", rc::perl, "a\nb", rc::match_not_dot_newline, false},
    {"a.b", rc::perl, "axb", rc::match_not_dot_newline, true},
};

std::string trace(const line_rule_case& c)
{
    std::string text;
    for (const char* p = c.text; *p; ++p)
        text += (*p == '\n') ? "\\n" : (*p == '\r') ? "\\r" : (*p == '\f') ? "\\f" : std::string(1, *p);
    return std::string("pattern \"") + c.pattern + "\" text \"" + text + "\" options "
           + std::to_string(c.options) + " flags " + std::to_string(c.flags);
}

TEST(first_use_test, line_rules)
{
    for (const line_rule_case& c : line_rule_cases) {
        SCOPED_TRACE(trace(c));
        EXPECT_EQ(tavix::regex_search(std::string(c.text), tavix::regex(c.pattern, c.options), c.flags), c.found);
    }
}

// The backtracker and the automaton each give the table's answers (an expression the automaton
// cannot take stays with the backtracker).
TEST(first_use_test, line_rules_engines_agree)
{
    using tavix::re_detail::engine_choice;
    for (const engine_choice engine : {engine_choice::backtracker, engine_choice::automaton}) {
        SCOPED_TRACE(engine == engine_choice::backtracker ? "backtracker" : "automaton");
        const engine_set forced(engine);
        for (const line_rule_case& c : line_rule_cases) {
            SCOPED_TRACE(trace(c));
            const tavix::regex e(c.pattern, c.options);
            const std::string text = c.text;
            EXPECT_EQ(tavix::regex_search(text, e, c.flags), c.found);
            EXPECT_EQ(tavix::regex_search(text.c_str(), e, c.flags), c.found);
        }
    }
}

// Wide text follows the same rules.
TEST(first_use_test, line_rules_wide_agree)
{
    for (const line_rule_case& c : line_rule_cases) {
        SCOPED_TRACE(trace(c));
        const std::string pattern = c.pattern;
        const std::string text = c.text;
        const tavix::wregex e(std::wstring(pattern.begin(), pattern.end()), c.options);
        EXPECT_EQ(tavix::regex_search(std::wstring(text.begin(), text.end()), e, c.flags), c.found);
    }
}

// Wide text has three more line separators: NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
TEST(first_use_test, wide_line_separators)
{
    const tavix::wregex anchored(L"^\\d+$");
    const tavix::wregex dot(L"a.b");
    const tavix::wregex strict_dot(L"a.b", tavix::wregex::dot_excludes_newline);
    for (const wchar_t separator : {L'\u0085', L'\u2028', L'\u2029'}) {
        SCOPED_TRACE(static_cast<unsigned>(separator));
        EXPECT_TRUE(tavix::regex_search(std::wstring(L"12") + separator + L"DROP", anchored));
        EXPECT_FALSE(tavix::regex_search(std::wstring(L"12") + separator + L"DROP", anchored,
                                         rc::match_single_line));
        EXPECT_TRUE(tavix::regex_search(std::wstring(L"a") + separator + L"b", dot));
        EXPECT_FALSE(tavix::regex_search(std::wstring(L"a") + separator + L"b", strict_dot));
    }
}

// regex_match is the whole-string check: it refuses what the search form lets through.
TEST(first_use_test, regex_match_validates_the_whole_text)
{
    const tavix::regex digits("\\d+");
    const tavix::regex anchored("^\\d+$");
    for (const char* text : {"12\nDROP", "12\n", "DROP\n12", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(tavix::regex_match(std::string(text), digits));
        EXPECT_FALSE(tavix::regex_match(std::string(text), anchored));
    }
    EXPECT_TRUE(tavix::regex_match(std::string("12"), digits));
    EXPECT_TRUE(tavix::regex_match(std::string("12"), anchored));
    EXPECT_TRUE(tavix::regex_search(std::string("12\nDROP"), anchored));
}

// What the same calls give in std::regex, which the README sets beside the library.
TEST(first_use_test, std_regex_differs)
{
    EXPECT_FALSE(std::regex_search(std::string("12\nDROP"), std::regex("^\\d+$")));
    EXPECT_FALSE(std::regex_search(std::string("a\nb"), std::regex("a.b")));
    EXPECT_FALSE(std::regex_search(std::string("a\rb"), std::regex("a.b")));
    const std::regex unset;
    EXPECT_FALSE(std::regex_search(std::string("x"), unset));
}

// A search past its bounds throws std::runtime_error, which a handler for regex_error misses.
TEST(first_use_test, limit_error_is_a_runtime_error)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    const tavix::regex runaway("(x+x+)+y");
    const std::string text(1000, 'x');
    try {
        tavix::regex_search(text, runaway);
        FAIL() << "the search ended without reaching a bound";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(dynamic_cast<const tavix::regex_error*>(&e), nullptr);
        const std::string what = e.what();
        EXPECT_TRUE(what == "Memory exhausted" || what == "Regular expression too big") << what;
    }
}

// A default-constructed expression is empty, and every use of it throws.
TEST(first_use_test, default_constructed_expression_throws_on_use)
{
    const tavix::regex unset;
    EXPECT_TRUE(unset.empty());
    const std::string text = "x";
    const auto expect_invalid = [](auto&& use) {
        try {
            use();
            FAIL() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid regular expression object");
        }
    };
    expect_invalid([&] { tavix::regex_search(text, unset); });
    expect_invalid([&] { tavix::regex_match(text, unset); });
    expect_invalid([&] { tavix::sregex_iterator(text.begin(), text.end(), unset); });
    expect_invalid([&] { tavix::sregex_token_iterator(text.begin(), text.end(), unset, -1); });
}

} // namespace
