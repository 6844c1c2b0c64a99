// SPDX-License-Identifier: MIT
// Wide expressions with unicode_regex_traits: \p{..} and its negations alone and in sets, ranges
// by code point, case folding, \w \d \s \b, the POSIX classes, \X, the format case escapes and
// the errors of unknown property names. Every search runs with the prefilters on and off, which
// must agree; the class bits of every script and category are checked against the tables.
#include "prefilter_switch.hpp"

#include <tavix/regex.hpp>
#include <tavix/regex/v4/program_dump.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
typedef tavix::unicode_regex_traits<wchar_t> traits_type;
typedef tavix::basic_regex<wchar_t, traits_type> uregex;
typedef std::vector<long> spans;

spans search(const std::wstring& pattern, syntax_option_type flags, const std::wstring& text)
{
    const uregex e(pattern, flags);
    tavix::match_results<std::wstring::const_iterator> m;
    spans got;
    if (tavix::regex_search(text, m, e))
        for (std::size_t i = 0; i < m.size(); ++i) {
            got.push_back(m[i].matched ? static_cast<long>(m.position(i)) : -1);
            got.push_back(m[i].matched ? static_cast<long>(m.position(i) + m.length(i)) : -1);
        }
    return got;
}

struct match_case {
    const wchar_t* pattern;
    syntax_option_type flags;
    const wchar_t* text;
    spans expected; // (start, end) per sub-match in code points; empty for no match
};

std::ostream& operator<<(std::ostream& os, const match_case& c)
{
    for (const wchar_t* p = c.pattern; *p; ++p) {
        if (*p < 0x80)
            os << static_cast<char>(*p);
        else
            os << "\\x{" << std::hex << static_cast<unsigned long>(*p) << std::dec << '}';
    }
    return os;
}

// clang-format off
const match_case match_cases[] = {
    // general categories, short and long names, groups, loose names, the one-letter form
    {L"\\p{Lu}+", perl, L"abcΣΑΒdef", {3, 6}},
    {L"\\p{Uppercase_Letter}+", perl, L"abcΣΑΒdef", {3, 6}},
    {L"\\p{uppercase letter}+", perl, L"abcΣΑΒdef", {3, 6}},
    {L"\\p{L}+", perl, L"12中文αé!", {2, 6}},
    {L"\\pL+", perl, L"12中文αé!", {2, 6}},
    {L"\\p{Letter}+", perl, L"1\u02B0a\u0301", {1, 3}},           // Lm is a letter, a mark is not
    {L"\\p{Lt}", perl, L"\u01C4\u01C5\u01C6", {1, 2}},
    {L"\\p{Nd}+", perl, L"x\u0663\u0664\u2167", {1, 3}},         // Arabic-Indic digits; Nl is not Nd
    {L"\\p{N}+", perl, L"x\u0663\u2167\u00BD", {1, 4}},
    {L"\\p{S}+", perl, L"a$+\u20AC!", {1, 4}},                   // S is Symbol, not \S
    {L"\\S+", perl, L"  ab ", {2, 4}},
    {L"\\p{Zs}", perl, L"a\u3000b", {1, 2}},
    {L"\\p{Cn}", perl, L"a\u0378b", {1, 2}},
    {L"\\p{Co}", perl, L"a\U0010FFFDb", {1, 2}},
    // scripts
    {L"\\p{Greek}+", perl, L"abc αβγ", {4, 7}},
    {L"\\p{Grek}+", perl, L"abc αβγ", {4, 7}},
    {L"\\p{Han}+", perl, L"a中文\U00020000b", {1, 4}},
    {L"\\p{Cyrillic}+", perl, L"Hello Мир", {6, 9}},
    {L"\\p{Deseret}+", perl, L"a\U00010400\U00010428", {1, 3}},
    {L"\\p{Common}+", perl, L"ab12!c", {2, 5}},
    {L"\\p{Greek}+", perl, L"a\u03B1\u0342b", {1, 3}},             // perispomeni: Inherited, used with Greek
    {L"\\p{sc=Greek}+", perl, L"a\u03B1\u0342b", {1, 2}},
    {L"\\p{Arabic}", perl, L"a\u060C", {1, 2}},
    {L"\\p{Common}", perl, L"\u060C", {}},
    {L"\\p{sc=Common}", perl, L"\u060C", {0, 1}},
    {L"\\P{Arabic}", perl, L"\u060Cx", {1, 2}},
    {L"\\P{Syriac}", perl, L"\u060Cx", {1, 2}},                    // in both sets: the complement of neither
    {L"[\\P{Arabic}\\P{Syriac}]", perl, L"\u060Cx", {1, 2}},
    {L"[\\P{Arabic}\\P{Greek}]", perl, L"\u060C", {0, 1}},
    {L"[\\p{^Arabic}\\p{sc=Common}]", perl, L"\u0627\u060C", {1, 2}},
    {L"\\p{gc=Lu}", perl, L"aB", {1, 2}},
    {L"\\p{Inherited}", perl, L"e\u0301", {1, 2}},
    {L"\\p{Any}+", perl, L"\U0010FFFFa", {0, 2}},
    // negations: \P, \p{^..}, both, and in sets
    {L"\\P{L}+", perl, L"ab12!c", {2, 5}},
    {L"\\p{^L}+", perl, L"ab12!c", {2, 5}},
    {L"\\P{^L}+", perl, L"12ab!", {2, 4}},
    {L"\\p{^Greek}+", perl, L"αβxyγ", {2, 4}},
    {L"\\P{Greek}+", perl, L"αβxyγ", {2, 4}},
    {L"\\p{^Any}", perl, L"abc", {}},
    {L"[\\P{L}]+", perl, L"ab12!c", {2, 5}},
    {L"[\\p{^Greek}]+", perl, L"αβxyγ", {2, 4}},
    {L"[\\P{^Greek}]+", perl, L"xαβy", {1, 3}},
    {L"[^\\p{Greek}]+", perl, L"αβxyγ", {2, 4}},
    {L"[\\P{White_Space}x]+", perl, L"  ab x", {2, 4}},
    // sets of several properties, with singles and ranges by code point
    {L"[\\p{Greek}\\p{Han}]+", perl, L"x中α文y", {1, 4}},
    {L"[\\p{Greek}\\d]+", perl, L"x1α2y", {1, 4}},
    {L"[\\p{Lu}\\p{Nd}_]+", perl, L"abΣ1_Xc", {2, 6}},
    {L"[\\pL\\p{Cyrillic}]+", perl, L"1aЖ2", {1, 3}},
    {L"[α-ω]+", perl, L"ΑΒαβγΩ", {2, 5}},
    {L"[\\x{1F600}-\\x{1F64F}]+", perl, L"a\U0001F600\U0001F64Fb", {1, 3}},
    {L"[\\x{10000}-\\x{10FFFF}]", perl, L"\uFFFF\U00010000", {1, 2}},
    {L"\\x{10FFFF}", perl, L"a\U0010FFFF", {1, 2}},
    {L"\\x{1F600}", perl, L"a\U0001F600", {1, 2}},
    // case-insensitive matching by simple folding
    {L"(?i)σ+", perl, L"xΣσςy", {1, 4}},
    {L"(?i)Σ+", perl, L"xΣσςy", {1, 4}},
    {L"(?i)ς", perl, L"Σ", {0, 1}},
    {L"(?i)k+", perl, L"Kk\u212A", {0, 3}},
    {L"(?i)\u212A", perl, L"xK", {1, 2}},
    {L"(?i)\u01C5+", perl, L"\u01C4\u01C5\u01C6", {0, 3}},
    {L"(?i)\U00010400", perl, L"a\U00010428", {1, 2}},
    {L"(?i)[\U00010400-\U00010401]+", perl, L"a\U00010428\U00010429", {1, 3}},
    {L"(?i)[\\x{100}-\\x{17F}]+", perl, L"-sĀā-", {1, 4}},          // ranges by case closure: ſ brings s
    {L"(?i)[\\x{212A}-\\x{212B}]+", perl, L"-kKåÅ-", {1, 5}},        // KELVIN and ANGSTROM SIGN
    {L"(?i)[a-z]", perl, L"\u212A", {0, 1}},
    {L"(?i)[Σ-Ω]+", perl, L"-σςω-", {1, 4}},
    {L"(?i)[^\\x{100}-\\x{17F}]", perl, L"ſs\u0100x", {3, 4}},
    {L"[\\x{100}-\\x{17F}]", perl, L"s\u017F", {1, 2}},             // no closure without icase
    {L"(?i)i", perl, L"\u0130\u0131I", {2, 3}},                  // no Turkish folding
    {L"(?i)\u00DF", perl, L"ss\u1E9E", {2, 3}},                  // simple folding: ß is no "ss"
    {L"(?i)μ", perl, L"\u00B5", {0, 1}},                         // micro sign folds to mu
    {L"(?i)é+", perl, L"ÉéE", {0, 2}},
    {L"(?i)straße", perl, L"STRASSE STRA\u1E9EE", {8, 14}},
    {L"(?i)[σ]+", perl, L"ΣσςX", {0, 3}},
    {L"(?i)\\p{Lu}+", perl, L"1abcDEF\u01C5\u4E2D", {1, 8}},     // a cased-letter class takes every case
    {L"(?i)\\p{Ll}", perl, L"1X", {1, 2}},
    {L"(?i)[[:upper:]]+", perl, L"1aB\u01C5\u4E2D", {1, 4}},
    {L"(?i)\\p{Greek}+", perl, L"aΣσb", {1, 3}},
    {L"(?i)\\x{3A3}", perl, L"ς", {0, 1}},
    // \w \d \s \b by Unicode properties
    {L"\\w+", perl, L" été_1\u0663 ", {1, 7}},
    {L"\\w+", perl, L"!e\u0301\u200Dx!", {1, 5}},                // marks and joiners are word characters
    {L"\\W+", perl, L"ab\u00BF\u3000cd", {2, 4}},
    {L"\\d+", perl, L"x\u0966\u0967\u00B2", {1, 3}},            // Devanagari digits; superscript two is No
    {L"\\D+", perl, L"12ab3", {2, 4}},
    {L"\\s+", perl, L"a\u00A0\u2028\u3000\u0085b", {1, 5}},
    {L"\\s", perl, L"a\u200Bb", {}},                             // zero width space is Cf, no white space
    {L"\\bж", perl, L"ажж ж", {4, 5}},
    {L"ж\\b", perl, L"жa ж", {3, 4}},
    {L"\\B\u0301", perl, L"e\u0301", {1, 2}},
    {L"\\<\\w+\\>", perl, L"--中文--", {2, 4}},
    // POSIX classes
    {L"[[:alpha:]]+", perl, L"1é中\u0345\u2160!", {1, 5}},       // Alphabetic: letters, Nl, some marks
    {L"[[:digit:]]+", perl, L"a\u0663\u0664b", {1, 3}},
    {L"[[:alnum:]]+", perl, L"!a1\u0663!", {1, 4}},
    {L"[[:upper:]]+", perl, L"aΣ\u2160b", {1, 3}},               // Uppercase includes Other_Uppercase
    {L"[[:lower:]]+", perl, L"Aσ\u00AAB", {1, 3}},
    {L"[[:space:]]+", perl, L"a\t\u3000b", {1, 3}},
    {L"[[:blank:]]+", perl, L"a\n \t\u3000b", {2, 5}},
    {L"[[:punct:]]+", perl, L"ab$+!\u00BFc", {2, 6}},            // with the ASCII symbols
    {L"\\p{punct}+", perl, L"ab$+!\u00BFc", {4, 6}},             // the category only
    {L"[[:cntrl:]]+", perl, L"a\x01\x7F\u0085b", {1, 4}},
    {L"[[:xdigit:]]+", perl, L"xaF9\uFF21g", {1, 5}},
    {L"[[:graph:]]+", perl, L" a\u0378 ", {1, 2}},                // unassigned is not graph
    {L"[[:print:]]+", perl, L"\x01" L"a \u3000b\x02", {1, 5}},
    {L"[[:word:]]+", perl, L"-a_\u0301-", {1, 4}},
    {L"[[:unicode:]]+", perl, L"a\u00FF\u0100\u4E2Db", {2, 4}},
    {L"\\p{alpha}+", perl, L"1ab2", {1, 3}},                     // class names also work as properties
    {L"\\p{word}+", perl, L"-ab_-", {1, 4}},
    // \X: a character and the marks that extend it
    {L"\\X", perl, L"e\u0301\u0302x", {0, 3}},
    {L"^\\X\\X$", perl, L"\u4E2D\u200Cx", {0, 3}},               // ZWNJ extends
    {L"\\X", perl, L"\u0301a", {1, 2}},                           // a lone mark starts nothing
    // the dot and negated sets take one code point, 4-byte ones too
    {L"^.$", perl, L"\U0001F600", {0, 1}},
    {L"^[^a]$", perl, L"\U00010400", {0, 1}},
};
// clang-format on

class unicode_match_test : public ::testing::TestWithParam<match_case> {};

TEST_P(unicode_match_test, matches_by_code_point)
{
    const match_case& c = GetParam();
    spans with, without;
    {
        prefilters_set on(true);
        with = search(c.pattern, c.flags, c.text);
    }
    {
        prefilters_set off(false);
        without = search(c.pattern, c.flags, c.text);
    }
    EXPECT_EQ(with, c.expected);
    EXPECT_EQ(without, with) << "prefilters on and off disagree";
}

INSTANTIATE_TEST_SUITE_P(unicode_traits_test, unicode_match_test, ::testing::ValuesIn(match_cases));

struct error_case {
    const wchar_t* pattern;
    error_type code;
    long position;
};

std::ostream& operator<<(std::ostream& os, const error_case& c) { return os << c.code << '@' << c.position; }

// clang-format off
const error_case error_cases[] = {
    {L"\\p{Nope}", error_ctype, 3},
    {L"ab\\P{Nope}", error_ctype, 5},
    {L"[a\\p{Nope}]", error_ctype, 5},
    {L"[\\P{Nope}]", error_ctype, 4},
    {L"\\p{}", error_ctype, 3},
    {L"\\p{^}", error_ctype, 3},
    {L"\\pQ", error_ctype, 2},
    {L"\\p{Gre\u00EBk}", error_ctype, 3},                        // names are ASCII
    {L"\\p{Greek", error_escape, 8},
    {L"\\p", error_escape, 2},
    {L"[\\p]", error_ctype, 3},                                   // the name is "]"
    {L"[[:Nope:]]", error_ctype, 3},
    {L"\\x{110000}", error_badbrace, 9},                            // past the last code point
    {L"[a-\\x{7FFFFFFF}]", error_badbrace, 14},
};
// clang-format on

class unicode_error_test : public ::testing::TestWithParam<error_case> {};

TEST_P(unicode_error_test, reports_code_and_position)
{
    const error_case& c = GetParam();
    try {
        uregex e(c.pattern);
        FAIL() << "compiled";
    } catch (const tavix::regex_error& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.position(), c.position);
    }
    uregex quiet(c.pattern, perl | no_throw);
    EXPECT_EQ(quiet.status(), static_cast<unsigned>(c.code));
}

INSTANTIATE_TEST_SUITE_P(unicode_traits_test, unicode_error_test, ::testing::ValuesIn(error_cases));

struct format_case {
    const wchar_t* pattern;
    const wchar_t* text;
    const wchar_t* format;
    const wchar_t* expected;
};

std::ostream& operator<<(std::ostream& os, const format_case& c)
{
    return os << std::wstring(c.format).size() << " format characters";
}

// clang-format off
const format_case format_cases[] = {
    {L"\\w+", L"σς ǆ", L"\\U$0", L"ΣΣ Ǆ"},
    {L"\\w+", L"ΣΑΒ", L"\\L$0", L"σαβ"},
    {L"\\w+", L"ǆemal", L"\\u$0", L"Ǆemal"},                      // upper case, not title case
    {L"\\w+", L"ΣΑΒ", L"\\l$0", L"σΑΒ"},
    {L"\\w+", L"\u212A", L"\\L$0", L"k"},
    {L"\\w+", L"\U00010428\U00010429", L"\\U$0", L"\U00010400\U00010401"},
    {L"\\w+", L"ß", L"\\U$0", L"ß"},                              // no one-character upper case
};
// clang-format on

class unicode_format_test : public ::testing::TestWithParam<format_case> {};

TEST_P(unicode_format_test, converts_code_points)
{
    const format_case& c = GetParam();
    const uregex e(c.pattern);
    EXPECT_EQ(tavix::regex_replace(std::wstring(c.text), e, std::wstring(c.format)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(unicode_traits_test, unicode_format_test, ::testing::ValuesIn(format_cases));

// The class bits of every script, category group and binary property, through lookup_property
// and isctype, against the tables' own answer for the same name: a bit misplaced in the mask
// layout shows as a disagreement.
TEST(unicode_traits_test, property_classes_agree_with_the_tables)
{
    const traits_type t;
    std::vector<std::string> names = {"L",  "LC", "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",
                                      "Nd", "Nl", "No", "P",  "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "S",
                                      "Sm", "Sc", "Sk", "So", "Z",  "Zs", "Zl", "Zp", "C",  "Cc", "Cf", "Cs",
                                      "Co", "Cn", "White_Space", "Alphabetic", "Grapheme_Extend", "Lowercase",
                                      "Uppercase", "Join_Control", "Hex_Digit", "Any"};
    for (std::uint16_t s = 0; s < tavix::unicode::script_count(); ++s)
        names.push_back(tavix::unicode::script_name(s));
    for (const std::string& name : names) {
        const std::wstring wide(name.begin(), name.end());
        const tavix::unicode::property p = tavix::unicode::lookup_property(name.data(), name.data() + name.size());
        ASSERT_NE(p.kind, tavix::unicode::property_kind::none) << name;
        const traits_type::char_class_type yes = t.lookup_property(wide.data(), wide.data() + wide.size(), false);
        const traits_type::char_class_type no = t.lookup_property(wide.data(), wide.data() + wide.size(), true);
        ASSERT_NE(yes, traits_type::char_class_type()) << name;
        for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 61)) {
            const bool expected = tavix::unicode::has_property(c, p);
            ASSERT_EQ(t.isctype(static_cast<wchar_t>(c), yes), expected) << name << " U+" << std::hex << c;
            ASSERT_EQ(t.isctype(static_cast<wchar_t>(c), no), !expected) << "^" << name << " U+" << std::hex << c;
        }
    }
}

TEST(unicode_traits_test, class_names_and_cases)
{
    const traits_type t;
    auto cls = [&t](const wchar_t* name) { return t.lookup_classname(name, name + std::wcslen(name)); };
    EXPECT_EQ(cls(L"ALPHA"), cls(L"alpha"));
    EXPECT_EQ(cls(L"W"), cls(L"w"));
    EXPECT_EQ(cls(L"nope"), traits_type::char_class_type());
    EXPECT_EQ(cls(L"\u00E9"), traits_type::char_class_type());
    // A class name and a property name that share their letter stay apart: \L is the lower-case
    // class, \p{L} the letters.
    EXPECT_TRUE(t.isctype(L'a', cls(L"L")));
    EXPECT_FALSE(t.isctype(L'A', cls(L"L")));
    const wchar_t L_name[] = L"L";
    EXPECT_TRUE(t.isctype(L'A', t.lookup_property(L_name, L_name + 1, false)));
    // Conversions leave values that are no code points alone.
    EXPECT_EQ(t.toupper(static_cast<wchar_t>(0x110000)), static_cast<wchar_t>(0x110000));
    EXPECT_EQ(t.translate(static_cast<wchar_t>(-1), true), static_cast<wchar_t>(-1));
    EXPECT_FALSE(t.isctype(static_cast<wchar_t>(-1), cls(L"w")));
    EXPECT_TRUE(t.isctype(static_cast<wchar_t>(-1), cls(L"unicode")));
    // The program dump prints a wide mask: \d is the bit of Nd, category 9.
    const std::string dump = tavix::re_detail::dump_program(uregex(L"[\\d]").get_data());
    EXPECT_NE(dump.find("classes=0x200 "), std::string::npos) << dump; // Nd is category bit 9
    // Equivalence classes are by fold.
    EXPECT_EQ(search(L"[[=σ=]]+", perl, L"xΣςσy"), (spans{1, 4}));
}

// Wide expressions on the default traits keep their meaning: a property the locale does not
// know is still an error there, and a class name still works in a set.
TEST(unicode_traits_test, default_traits_keep_their_properties)
{
    EXPECT_THROW(tavix::wregex(L"\\p{Greek}"), tavix::regex_error);
    const tavix::wregex e(L"[\\p{alpha}1]+");
    tavix::wsmatch m;
    const std::wstring text = L"-ab1-";
    ASSERT_TRUE(tavix::regex_search(text, m, e));
    EXPECT_EQ(m.position(0), 1);
    EXPECT_EQ(m.length(0), 3);
    EXPECT_THROW(tavix::wregex(L"[\\P{alpha}]"), tavix::regex_error); // no complement to offer
}

} // namespace
