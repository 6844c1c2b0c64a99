// SPDX-License-Identifier: MIT
// The Unicode tables: categories, scripts, simple case mappings and binary properties of chosen
// code points (the case pairs that trip engines up, 4-byte characters, values past the last
// plane), the relations the database guarantees checked over every code point, and property
// names with their loose matching.
#include <tavix/regex/v4/unicode_data.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>

namespace {

namespace u = tavix::unicode;
using u::category;

struct code_point_case {
    char32_t code;
    category cat;
    const char* script;
    char32_t fold, upper, lower, title;
    bool white_space, alphabetic, grapheme_extend;
};

std::ostream& operator<<(std::ostream& os, const code_point_case& c)
{
    return os << "U+" << std::hex << static_cast<unsigned long>(c.code);
}

// clang-format off
const code_point_case code_point_cases[] = {
    // ASCII
    {U'A', category::Lu, "Latin", U'a', U'A', U'a', U'A', false, true, false},
    {U'z', category::Ll, "Latin", U'z', U'Z', U'z', U'Z', false, true, false},
    {U'7', category::Nd, "Common", U'7', U'7', U'7', U'7', false, false, false},
    {U'_', category::Pc, "Common", U'_', U'_', U'_', U'_', false, false, false},
    {U' ', category::Zs, "Common", U' ', U' ', U' ', U' ', true, false, false},
    {U'\t', category::Cc, "Common", U'\t', U'\t', U'\t', U'\t', true, false, false},
    {U'$', category::Sc, "Common", U'$', U'$', U'$', U'$', false, false, false},
    // sigma: two lower-case forms fold to one
    {0x03A3, category::Lu, "Greek", 0x03C3, 0x03A3, 0x03C3, 0x03A3, false, true, false},
    {0x03C3, category::Ll, "Greek", 0x03C3, 0x03A3, 0x03C3, 0x03A3, false, true, false},
    {0x03C2, category::Ll, "Greek", 0x03C3, 0x03A3, 0x03C2, 0x03A3, false, true, false},
    // KELVIN SIGN folds to k, which does not map back to it
    {0x212A, category::Lu, "Latin", U'k', 0x212A, U'k', 0x212A, false, true, false},
    {U'k', category::Ll, "Latin", U'k', U'K', U'k', U'K', false, true, false},
    // DZ with caron: three forms, the middle one title case
    {0x01C4, category::Lu, "Latin", 0x01C6, 0x01C4, 0x01C6, 0x01C5, false, true, false},
    {0x01C5, category::Lt, "Latin", 0x01C6, 0x01C4, 0x01C6, 0x01C5, false, true, false},
    {0x01C6, category::Ll, "Latin", 0x01C6, 0x01C4, 0x01C6, 0x01C5, false, true, false},
    // Turkish i: simple folding leaves dotted capital I and dotless i alone (only the T and F
    // entries would map them)
    {0x0130, category::Lu, "Latin", 0x0130, 0x0130, U'i', 0x0130, false, true, false},
    {0x0131, category::Ll, "Latin", 0x0131, U'I', 0x0131, U'I', false, true, false},
    {U'I', category::Lu, "Latin", U'i', U'I', U'i', U'I', false, true, false},
    // sharp s: its full folding is "ss", so simply it stays; capital sharp s folds to it (status S)
    {0x00DF, category::Ll, "Latin", 0x00DF, 0x00DF, 0x00DF, 0x00DF, false, true, false},
    {0x1E9E, category::Lu, "Latin", 0x00DF, 0x1E9E, 0x00DF, 0x1E9E, false, true, false},
    // a mark that folds (ypogegrammeni to iota)
    {0x0345, category::Mn, "Inherited", 0x03B9, 0x0399, 0x0345, 0x0399, false, true, true},
    {0x0301, category::Mn, "Inherited", 0x0301, 0x0301, 0x0301, 0x0301, false, false, true},
    // Cyrillic, Han, separators
    {0x0416, category::Lu, "Cyrillic", 0x0436, 0x0416, 0x0436, 0x0416, false, true, false},
    {0x4E2D, category::Lo, "Han", 0x4E2D, 0x4E2D, 0x4E2D, 0x4E2D, false, true, false},
    {0x3000, category::Zs, "Common", 0x3000, 0x3000, 0x3000, 0x3000, true, false, false},
    {0x2028, category::Zl, "Common", 0x2028, 0x2028, 0x2028, 0x2028, true, false, false},
    {0x200C, category::Cf, "Inherited", 0x200C, 0x200C, 0x200C, 0x200C, false, false, true},
    {0x200D, category::Cf, "Inherited", 0x200D, 0x200D, 0x200D, 0x200D, false, false, false}, // a joiner, not an extender
    // 4-byte characters: an emoji, the Deseret case pair, a CJK extension, a 15.0 addition
    {0x1F600, category::So, "Common", 0x1F600, 0x1F600, 0x1F600, 0x1F600, false, false, false},
    {0x10400, category::Lu, "Deseret", 0x10428, 0x10400, 0x10428, 0x10400, false, true, false},
    {0x10428, category::Ll, "Deseret", 0x10428, 0x10400, 0x10428, 0x10400, false, true, false},
    {0x20000, category::Lo, "Han", 0x20000, 0x20000, 0x20000, 0x20000, false, true, false},
    {0x11F00, category::Mn, "Kawi", 0x11F00, 0x11F00, 0x11F00, 0x11F00, false, true, true},
    // a script-extension set of its own
    {0x060C, category::Po, "Common", 0x060C, 0x060C, 0x060C, 0x060C, false, false, false},
    // ranges given by their first and last entries in UnicodeData.txt
    {0xAC01, category::Lo, "Hangul", 0xAC01, 0xAC01, 0xAC01, 0xAC01, false, true, false},
    {0xD7A3, category::Lo, "Hangul", 0xD7A3, 0xD7A3, 0xD7A3, 0xD7A3, false, true, false},
    {0xD800, category::Cs, "Unknown", 0xD800, 0xD800, 0xD800, 0xD800, false, false, false},
    {0xDFFF, category::Cs, "Unknown", 0xDFFF, 0xDFFF, 0xDFFF, 0xDFFF, false, false, false},
    {0xE000, category::Co, "Unknown", 0xE000, 0xE000, 0xE000, 0xE000, false, false, false},
    {0x10FFFD, category::Co, "Unknown", 0x10FFFD, 0x10FFFD, 0x10FFFD, 0x10FFFD, false, false, false},
    // unassigned, the last code point, and values that are no code points
    {0x0378, category::Cn, "Unknown", 0x0378, 0x0378, 0x0378, 0x0378, false, false, false},
    {0x10FFFF, category::Cn, "Unknown", 0x10FFFF, 0x10FFFF, 0x10FFFF, 0x10FFFF, false, false, false},
    {0x110000, category::Cn, "Unknown", 0x110000, 0x110000, 0x110000, 0x110000, false, false, false},
    {0xFFFFFFFF, category::Cn, "Unknown", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false, false, false},
};
// clang-format on

class code_point_test : public ::testing::TestWithParam<code_point_case> {};

TEST_P(code_point_test, has_its_data)
{
    const code_point_case& c = GetParam();
    EXPECT_EQ(u::category_of(c.code), c.cat);
    EXPECT_STREQ(u::script_name(u::script_of(c.code)), c.script);
    EXPECT_EQ(u::simple_fold(c.code), c.fold);
    EXPECT_EQ(u::simple_upper(c.code), c.upper);
    EXPECT_EQ(u::simple_lower(c.code), c.lower);
    EXPECT_EQ(u::simple_title(c.code), c.title);
    EXPECT_EQ(u::is_white_space(c.code), c.white_space);
    EXPECT_EQ(u::is_alphabetic(c.code), c.alphabetic);
    EXPECT_EQ(u::is_grapheme_extend(c.code), c.grapheme_extend);
    const u::code_point_info info = u::info_of(c.code);
    EXPECT_EQ(info.general_category, c.cat);
    EXPECT_EQ(info.script, u::script_of(c.code));
}

INSTANTIATE_TEST_SUITE_P(unicode_data_test, code_point_test, ::testing::ValuesIn(code_point_cases));

// Relations that hold for every code point by the way the database derives its properties: a
// generator that shifts a bit or misreads a range breaks one of them somewhere.
TEST(unicode_data_test, derived_relations_hold_everywhere)
{
    unsigned counts[static_cast<unsigned>(category::count)] = {};
    for (char32_t c = 0; c <= u::max_code_point; ++c) {
        const category gc = u::category_of(c);
        counts[static_cast<unsigned>(gc)]++;
        const char32_t f = u::simple_fold(c);
        const auto in = [gc](std::initializer_list<category> cats) {
            for (category x : cats) {
                if (x == gc)
                    return true;
            }
            return false;
        };
        const bool holds = u::simple_fold(f) == f                                     // idempotent
                           && (f == c || u::simple_fold(u::simple_lower(c)) == f)      // case pairs agree
                           && (gc != category::Lu || u::has_binary_property(c, u::binary_property::uppercase))
                           && (gc != category::Ll || u::has_binary_property(c, u::binary_property::lowercase))
                           && (!in({category::Lu, category::Ll, category::Lt, category::Lm, category::Lo, category::Nl})
                               || u::is_alphabetic(c))
                           && (!in({category::Mn, category::Me}) || u::is_grapheme_extend(c))
                           && (!in({category::Zs, category::Zl, category::Zp}) || u::is_white_space(c))
                           && (!in({category::Cn, category::Cs, category::Co}) || u::script_of(c) == 0);
        ASSERT_TRUE(holds) << "U+" << std::hex << static_cast<unsigned long>(c);
    }
    // The sizes of the fixed blocks: 2048 surrogates, 6400 + 2 * 65534 private-use code points.
    EXPECT_EQ(counts[static_cast<unsigned>(category::Cs)], 2048u);
    EXPECT_EQ(counts[static_cast<unsigned>(category::Co)], 6400u + 2 * 65534u);
    EXPECT_EQ(counts[static_cast<unsigned>(category::Nd)] % 10, 0u); // decimal digits come in runs of ten
}

TEST(unicode_data_test, script_extensions_list_their_scripts)
{
    std::uint16_t scripts[8];
    auto named = [](const char* name) {
        const u::property p = u::lookup_property(name, name + std::strlen(name));
        return static_cast<std::uint16_t>(p.value);
    };
    // Arabic comma: Arab Nkoo Rohg Syrc Thaa Yezi, ascending by index (long name order).
    ASSERT_EQ(u::script_extensions(0x060C, scripts, 8), 6u);
    EXPECT_EQ(scripts[0], named("Arabic"));
    EXPECT_EQ(scripts[5], named("Yezidi"));
    EXPECT_TRUE(u::has_script_extension(0x060C, named("Syriac")));
    EXPECT_FALSE(u::has_script_extension(0x060C, named("Common")));
    // No entry of its own: the set of its script; capacity bounds what is written.
    ASSERT_EQ(u::script_extensions(0x03B1, scripts, 8), 1u);
    EXPECT_EQ(scripts[0], named("Greek"));
    EXPECT_EQ(u::script_extensions(0x060C, scripts, 0), 6u);
    EXPECT_EQ(u::script_extensions(0x110000, scripts, 8), 1u);
    EXPECT_EQ(scripts[0], 0u);
}

TEST(unicode_data_test, scripts_are_named)
{
    EXPECT_STREQ(u::version(), "15.0.0");
    EXPECT_STREQ(u::script_name(0), "Unknown");
    EXPECT_EQ(u::script_name(u::script_count()), nullptr);
    for (std::uint16_t s = 1; s < u::script_count(); ++s) {
        const char* name = u::script_name(s);
        ASSERT_NE(name, nullptr);
        const u::property p = u::lookup_property(name, name + std::strlen(name));
        EXPECT_EQ(p.kind, u::property_kind::script_extensions) << name;
        EXPECT_EQ(p.value, s) << name;
    }
}

struct name_case {
    const char* name;
    u::property_kind kind;
    char32_t member;     // a code point with the property (ignored for none)
    char32_t non_member; // one without it
};

std::ostream& operator<<(std::ostream& os, const name_case& c) { return os << '"' << c.name << '"'; }

// clang-format off
const name_case name_cases[] = {
    // general categories by short name, long name, alias and group
    {"Lu", u::property_kind::categories, U'A', U'a'},
    {"Uppercase_Letter", u::property_kind::categories, 0x03A3, 0x01C5},
    {"uppercase letter", u::property_kind::categories, U'Q', U'q'},  // loose: case and spaces
    {"UPPERCASE-LETTER", u::property_kind::categories, U'Q', U'q'},
    {"Lt", u::property_kind::categories, 0x01C5, 0x01C4},
    {"L", u::property_kind::categories, 0x4E2D, U'1'},
    {"Letter", u::property_kind::categories, 0x02B0, 0x0301},        // Lm is a letter, Mn not
    {"LC", u::property_kind::categories, 0x01C5, 0x02B0},            // cased letters: Lu Ll Lt
    {"L&", u::property_kind::categories, U'a', 0x4E2D},
    {"Cased_Letter", u::property_kind::categories, U'a', 0x4E2D},
    {"M", u::property_kind::categories, 0x20DD, U'a'},
    {"Combining_Mark", u::property_kind::categories, 0x0903, U'a'},
    {"Nd", u::property_kind::categories, 0x0663, 0x2167},
    {"digit", u::property_kind::categories, U'9', U'x'},
    {"N", u::property_kind::categories, 0x2167, U'x'},
    {"P", u::property_kind::categories, U'!', U'$'},
    {"punct", u::property_kind::categories, 0x00BF, U'+'},           // the category, not POSIX
    {"S", u::property_kind::categories, U'$', U'!'},
    {"Z", u::property_kind::categories, 0x2029, U'\t'},
    {"C", u::property_kind::categories, 0x0378, U'a'},               // Other includes Cn
    {"Cn", u::property_kind::categories, 0x10FFFF, 0x10FFFD},
    {"Co", u::property_kind::categories, 0x10FFFD, 0x10FFFF},
    // scripts by long and short name: the script extensions; with sc= the script alone
    {"Greek", u::property_kind::script_extensions, 0x0342, U'a'},    // Inherited, used with Greek
    {"Grek", u::property_kind::script_extensions, 0x03B1, U'a'},
    {"greek", u::property_kind::script_extensions, 0x03B1, U'a'},
    {"sc=Greek", u::property_kind::script, 0x03B1, 0x0342},
    {"Script: greek", u::property_kind::script, 0x03B1, 0x0342},
    {"scx=Grek", u::property_kind::script_extensions, 0x0342, U'a'},
    {"Script_Extensions=Greek", u::property_kind::script_extensions, 0x0342, U'a'},
    {"Han", u::property_kind::script_extensions, 0x20000, 0x3042},
    {"Hani", u::property_kind::script_extensions, 0x3001, 0x3042},   // ideographic comma: Han among others
    {"sc=Han", u::property_kind::script, 0x4E2D, 0x3001},
    {"Cyrillic", u::property_kind::script_extensions, 0x0436, U'a'},
    {"Old_Italic", u::property_kind::script_extensions, 0x10300, U'a'},
    {"old italic", u::property_kind::script_extensions, 0x10300, U'a'},
    {"Common", u::property_kind::script_extensions, U'1', 0x060C},   // the Arabic comma has extensions
    {"sc=Zyyy", u::property_kind::script, 0x060C, U'a'},
    {"Inherited", u::property_kind::script_extensions, 0x0301, 0x0342},
    {"Unknown", u::property_kind::script_extensions, 0x0378, U'a'},
    // categories with their property named
    {"gc=Lu", u::property_kind::categories, U'A', U'a'},
    {"General_Category:Letter", u::property_kind::categories, U'a', U'1'},
    {"gc=Greek", u::property_kind::none, 0, 0},
    {"sc=Lu", u::property_kind::none, 0, 0},
    {"nope=Lu", u::property_kind::none, 0, 0},
    {"=Lu", u::property_kind::none, 0, 0},
    {"gc=", u::property_kind::none, 0, 0},
    // binary properties
    {"White_Space", u::property_kind::binary, 0x0085, 0x200B},
    {"space", u::property_kind::binary, 0x00A0, U'x'},
    {"Alphabetic", u::property_kind::binary, 0x0345, U'1'},
    {"Alpha", u::property_kind::binary, U'a', U'1'},
    {"Grapheme_Extend", u::property_kind::binary, 0x200C, U'a'},
    {"Lowercase", u::property_kind::binary, 0x00AA, U'A'},           // Other_Lowercase counts
    {"Upper", u::property_kind::binary, 0x2160, U'a'},
    {"Join_Control", u::property_kind::binary, 0x200D, 0x200B},
    {"Hex_Digit", u::property_kind::binary, 0xFF21, U'g'},
    {"Any", u::property_kind::any, 0x10FFFF, 0},
    // no property
    {"Nope", u::property_kind::none, 0, 0},
    {"", u::property_kind::none, 0, 0},
    {"_-_", u::property_kind::none, 0, 0},
    {"Gre\xC3\xABk", u::property_kind::none, 0, 0},                  // non-ASCII
    {"LuLu", u::property_kind::none, 0, 0},
    {"Greek Greek Greek Greek Greek Greek Greek Greek Greek Greek Greek Greek Greek", u::property_kind::none, 0, 0},
};
// clang-format on

class property_name_test : public ::testing::TestWithParam<name_case> {};

TEST_P(property_name_test, names_its_property)
{
    const name_case& c = GetParam();
    const u::property p = u::lookup_property(c.name, c.name + std::strlen(c.name));
    ASSERT_EQ(p.kind, c.kind);
    if (c.kind == u::property_kind::none) {
        EXPECT_FALSE(u::has_property(U'a', p));
        return;
    }
    EXPECT_TRUE(u::has_property(c.member, p));
    if (c.kind != u::property_kind::any) {
        EXPECT_FALSE(u::has_property(c.non_member, p));
    }
}

INSTANTIATE_TEST_SUITE_P(unicode_data_test, property_name_test, ::testing::ValuesIn(name_cases));

} // namespace
