// SPDX-License-Identifier: MIT
// The format-string grammars over one fixed match: references, escapes, case conversion,
// conditionals and groups, and the way every malformed construct degrades to text, with the
// C-library defaults and with an expression's traits. The match is built with the results' own
// mutators, so the table does not depend on what the matcher finds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_format.hpp>

namespace {

using tavix::match_flag_type;
namespace rc = tavix::regex_constants;

const match_flag_type perl_f = rc::format_default;
const match_flag_type sed_f = rc::format_sed;
const match_flag_type all_f = rc::format_all;
const match_flag_type sed_all_f = rc::format_sed | rc::format_all;
const match_flag_type literal_f = rc::format_literal;

// The text "xyAbCdz" matched at 2..6 ("AbCd"): group 1 "Ab", group 2 unmatched, group 3 "Cd",
// group 4 matched but empty (at 4). Prefix "xy", suffix "z".
template <class charT>
struct fixed_match {
    std::basic_string<charT> text;
    tavix::match_results<const charT*> m;

    fixed_match() : text(widen("xyAbCdz"))
    {
        const charT* p = text.c_str();
        m.set_size(5, p, p + text.size());
        m.set_base(p);
        m.set_first(p + 2);
        m.set_first(p + 2, 1);
        m.set_second(p + 4, 1);
        m.set_first(p + 4, 3);
        m.set_second(p + 6, 3);
        m.set_first(p + 4, 4);
        m.set_second(p + 4, 4);
        m.set_second(p + 6);
    }

    static std::basic_string<charT> widen(const std::string& s)
    {
        std::basic_string<charT> r;
        for (char c : s)
            r.push_back(static_cast<charT>(static_cast<unsigned char>(c)));
        return r;
    }

    // Through the C-library defaults.
    std::basic_string<charT> format(const std::string& fmt, match_flag_type f) const
    {
        return m.format(widen(fmt), f);
    }

    // Through an expression's traits, as regex_replace formats: their own case mapping and
    // number reading.
    std::basic_string<charT> format_with_traits(const std::string& fmt, match_flag_type f) const
    {
        static const tavix::basic_regex<charT> e(widen("x").c_str());
        std::basic_string<charT> out;
        m.format(tavix::re_detail::string_out_iterator<std::basic_string<charT>>(out), widen(fmt), f, e);
        return out;
    }
};

struct format_case {
    const char* fmt;
    match_flag_type flags;
    std::string expected;
};

// Rows whose format and output are plain ASCII, so they hold for narrow and wide characters.
const std::vector<format_case> ascii_cases = {
    // References in the default grammar.
    {"[$&]", perl_f, "[AbCd]"},
    {"$`|$'|$$|$0", perl_f, "xy|z|$|AbCd"},
    {"$1.$3", perl_f, "Ab.Cd"},
    {"<$2>", perl_f, "<>"},
    {"<$4>", perl_f, "<>"},
    {"$12", perl_f, ""},       // two digits: group 12, which does not exist
    {"$123", perl_f, "3"},     // at most two digits
    {"$01", perl_f, "Ab"},
    {"$", perl_f, "$"},
    {"a$", perl_f, "a$"},
    {"$x", perl_f, "$x"},
    {"$-1", perl_f, "$-1"},
    {"&", perl_f, "&"},
    // A number is a plain digit run, whichever traits read it: no sign, space or base prefix.
    {"$ 1|$+1", perl_f, "$ 1|$+1"},
    {"\\x{ 41}|\\x{+41}|\\x{0x41}|\\x+4", perl_f, "x{ 41}|x{+41}|x{0x41}|x+4"},
    {"?+1a:b", all_f, "?+1a:b"},
    {"\\1\\3", perl_f, "AbCd"},
    {"<\\2>", perl_f, "<>"},
    // Escapes.
    {"\\\\", perl_f, "\\"},
    {"\\$1", perl_f, "$1"},
    {"\\q", perl_f, "q"},
    {"ab\\", perl_f, "ab\\"},
    {"\\x41\\x{41}\\x{000000042}", perl_f, "AAB"},
    {"\\x{41", perl_f, "x{41"},
    {"\\x{41)", perl_f, "x{41)"},
    {"\\x{}", perl_f, "x{}"},
    {"\\x{", perl_f, "x{"},
    {"\\xg", perl_f, "xg"},
    {"\\x", perl_f, "x"},
    {"\\x{80000000}", perl_f, "x{80000000}"},
    {"\\x{123456789abcdef0123}", perl_f, "x{123456789abcdef0123}"},
    {"\\0101\\01019", perl_f, "AA9"},
    {"\\c", perl_f, "c"},
    // Case conversion: state lasts across constructs; a one-shot state waits for the next
    // character actually written.
    {"\\U$1\\E$1", perl_f, "ABAb"},
    {"\\L$&", perl_f, "abcd"},
    {"\\l$&", perl_f, "abCd"},
    {"\\u$2x", perl_f, "X"},
    {"\\l$4$3", perl_f, "cd"},
    {"\\u\\x61b", perl_f, "Ab"},
    {"\\Uab\\lCD", perl_f, "ABcD"},
    {"\\Ux$'$`", perl_f, "XZXY"},
    {"\\u", perl_f, ""},
    // Without format_all, groups and conditionals are text.
    {"(?1a:b)", perl_f, "(?1a:b)"},
    // Sed grammar.
    {"&", sed_f, "AbCd"},
    {"$&", sed_f, "$AbCd"}, // "$" is text in sed mode, "&" still the match
    {"\\0|\\1-\\3", sed_f, "AbCd|Ab-Cd"},
    {"\\u\\U\\L\\E\\l", sed_f, "uULEl"},
    {"\\x41\\e", sed_f, "A\x1b"},
    // Groups and conditionals.
    {"(?1yes:no)", all_f, "yes"},
    {"(?2yes:no)", all_f, "no"},
    {"(?4yes:no)", all_f, "yes"}, // matched, though empty
    {"(?12yes:no)", all_f, "no"},
    {"?1yes:no", all_f, "yes"},
    {"?2yes:no", all_f, "no"},
    {"?1yes", all_f, "yes"},
    {"?2yes", all_f, ""},
    {"(?1yes:no)-after", all_f, "yes-after"},
    {"(?2yes:no)-after", all_f, "no-after"},
    {"(?1(?3both:one):none)", all_f, "both"},
    {"(?1(?2both:one):none)", all_f, "one"},
    {"(?1$1:$3)(?2$1:$3)", all_f, "AbCd"},
    {"(?1\\Uyes\\E:no)", all_f, "YES"},
    {"\\U(?2x:y)z", all_f, "YZ"},
    {"a)b", all_f, "a"},
    {"(a)b)c", all_f, "ab"},
    {"((a)b)c", all_f, "abc"},
    {"(abc", all_f, "abc"},
    {"x:y", all_f, "x:y"},
    {"?", all_f, "?"},
    {"?x", all_f, "?x"},
    {"a?", all_f, "a?"},
    {"(?1&:x)", sed_all_f, "AbCd"},
    // Literal.
    {"$&\\n(?1a:b)&", literal_f, "$&\\n(?1a:b)&"},
    {"$&\\n(?1a:b)&", literal_f | all_f | sed_f, "$&\\n(?1a:b)&"},
    {"", perl_f, ""},
};

template <class charT>
void run_ascii_cases()
{
    const fixed_match<charT> f;
    for (const format_case& c : ascii_cases) {
        SCOPED_TRACE(std::string("format \"") + c.fmt + "\" flags " + std::to_string(c.flags));
        EXPECT_EQ(f.format(c.fmt, c.flags), fixed_match<charT>::widen(c.expected));
        EXPECT_EQ(f.format_with_traits(c.fmt, c.flags), fixed_match<charT>::widen(c.expected));
    }
}

TEST(format_grammar_test, ascii_table_narrow) { run_ascii_cases<char>(); }
TEST(format_grammar_test, ascii_table_wide) { run_ascii_cases<wchar_t>(); }

TEST(format_grammar_test, control_and_octal_escapes_narrow)
{
    const fixed_match<char> f;
    EXPECT_EQ(f.format("\\a\\f\\n\\r\\t\\v\\e", perl_f), "\a\f\n\r\t\v\x1b");
    EXPECT_EQ(f.format("\\cA\\ca\\c[", perl_f), std::string("\x01\x01\x1b"));
    EXPECT_EQ(f.format("\\0", perl_f), std::string(1, '\0'));
    EXPECT_EQ(f.format("\\08", perl_f), std::string("\0" "8", 2));
    EXPECT_EQ(f.format("\\x4g", perl_f), "\x04g");
    // A narrow character keeps the low 8 bits of a larger value.
    EXPECT_EQ(f.format("\\x{7FFFFFFF}\\x{141}", perl_f), "\xff" "A");
    // A negative signed char gives a negative remainder: -55 % 32 is -23.
    EXPECT_EQ(f.format("\\c\xc9", perl_f), std::string(1, static_cast<char>(-23)));
}

TEST(format_grammar_test, large_code_points_wide)
{
    const fixed_match<wchar_t> f;
    EXPECT_EQ(f.format("\\x{7FFFFFFF}\\x{2028}", perl_f), std::wstring(L"\x7FFFFFFF\x2028"));
    EXPECT_EQ(f.format("\\0777", perl_f), std::wstring(1, L'\x1ff'));
}

// A case escape inside a branch that is not taken must not make that branch visible.
TEST(format_grammar_test, case_escape_in_skipped_branch_stays_silent)
{
    const fixed_match<char> f;
    EXPECT_EQ(f.format("(?2\\Uyes:no)", all_f), "no");
    EXPECT_EQ(f.format("(?1yes:\\Uno)x", all_f), "yesx");
    EXPECT_EQ(f.format("\\U(?2\\Eno:yes)x", all_f), "YESX");
}

TEST(format_grammar_test, output_iterator_form_appends)
{
    const fixed_match<char> f;
    std::string out = "<";
    tavix::re_detail::string_out_iterator<std::string> i(out);
    tavix::re_detail::trivial_format_traits<char> t;
    const std::string fmt = "$1|$3";
    i = tavix::re_detail::regex_format_imp(i, f.m, fmt.data(), fmt.data() + fmt.size(), perl_f, t);
    *i = '>';
    ++i;
    EXPECT_EQ(out, "<Ab|Cd>");
}

} // namespace
