// SPDX-License-Identifier: MIT
// The built-in traits tables: default role strings and role tables, class ids, collating names,
// combining marks, separators, digit values and the number parser global_toi, including the
// overflow rule. Pure functions, so every test is a table of inputs and answers.
#include <tavix/regex/v4/regex_traits_defaults.hpp>
#include <tavix/regex/v4/syntax_type.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using namespace tavix::regex_constants;
using namespace tavix::re_detail;

// A role without characters must give an empty string, not a null pointer: EXPECT_STREQ treats the
// two as different, so the rows with "" for syntax_char, 46, syntax_max and 255 would fail on
// null.
TEST(regex_traits_defaults_test, default_syntax_strings)
{
    struct case_t {
        // Held as int so that bare numbers such as 46 and 255 can sit beside the enumerators; the
        // cast to syntax_type happens at the call.
        int role;
        const char* chars;
    } const cases[] = {
        {syntax_char, ""},        {syntax_open_mark, "("},  {syntax_or, "|"},
        {syntax_escape, "\\"},    {syntax_digit, "0123456789"}, {escape_type_class, ""},
        {escape_type_start_buffer, "A`"}, {escape_type_end_buffer, "z'"}, {syntax_newline, "\n"},
        {escape_type_e, "e"},     {escape_type_horizontal_space, "h"}, {escape_type_numbered_ref, "g"}, {escape_type_named_ref, "k"}, {escape_type_keep, "K"}, {46, ""},
        {escape_type_E, "E"},     {syntax_not, "!"},        {escape_type_named_char, "N"},
        {syntax_max, ""},         {255, ""},
    };
    for (const case_t& c : cases)
        EXPECT_STREQ(get_default_syntax(static_cast<syntax_type>(c.role)), c.chars) << "role " << c.role;
}

TEST(regex_traits_defaults_test, every_default_character_has_exactly_one_role)
{
    // Maps each character code to the role that claimed it. 0 means unclaimed, which is why the
    // role loop starts at 1.
    int owner[256] = {};
    for (int role = 1; role < syntax_max; ++role) {
        for (const char* p = get_default_syntax(static_cast<syntax_type>(role)); *p; ++p) {
            // Where char is signed, a code above 127 would be a negative index into owner without
            // this conversion.
            const unsigned char u = static_cast<unsigned char>(*p);
            // A character listed twice within one role fails as well, because owner already holds
            // that role when the second copy arrives.
            EXPECT_EQ(owner[u], 0) << "character " << int(u) << " in roles " << owner[u] << " and " << role;
            owner[u] = role;
        }
    }
}

// Each character has two independent answers: its role when it stands alone and its role after an
// escape. For example 'd' has none alone but is escape_type_class when escaped, while '(' is
// syntax_open_mark in both tables.
TEST(regex_traits_defaults_test, role_tables)
{
    struct case_t {
        char c;
        // Expected role of the bare character; 0 means it has none.
        int syntax;
        // Expected role of the same character after an escape, again with 0 for none.
        int escape;
    } const cases[] = {
        {'\n', syntax_newline, 0},
        {'!', syntax_not, 0},
        {'(', syntax_open_mark, syntax_open_mark},
        {'+', syntax_plus, syntax_plus},
        {',', syntax_comma, 0},
        {'0', syntax_digit, escape_type_decimal},
        {'9', syntax_digit, escape_type_decimal},
        {'<', escape_type_left_word, escape_type_left_word},
        {'=', syntax_equal, 0},
        {'A', 0, escape_type_start_buffer},
        {'B', 0, escape_type_not_word_assert},
        {'D', 0, escape_type_not_class},
        {'W', 0, escape_type_not_class},
        {'Z', 0, escape_type_Z},
        {'[', syntax_open_set, 0},
        {'\\', syntax_escape, 0},
        {'`', 0, escape_type_start_buffer},
        {'\'', 0, escape_type_end_buffer},
        {'b', 0, escape_type_word_assert},
        {'d', 0, escape_type_class},
        {'w', 0, escape_type_class},
        {'x', 0, escape_type_hex},
        {'z', 0, escape_type_end_buffer},
        {'{', syntax_open_brace, syntax_open_brace},
        {'|', syntax_or, syntax_or},
        {'}', syntax_close_brace, syntax_close_brace},
        {'~', 0, 0},
        {' ', 0, 0},
        {'\0', 0, 0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(get_default_syntax_type(c.c), c.syntax) << "char " << int(c.c);
        EXPECT_EQ(get_default_escape_syntax_type(c.c), c.escape) << "char " << int(c.c);
        // The wide overloads must agree with the narrow ones. Every character in the table is
        // 7-bit, so the cast to wchar_t keeps its value whether or not char is signed.
        EXPECT_EQ(get_default_syntax_type(static_cast<wchar_t>(c.c)), c.syntax) << "char " << int(c.c);
        EXPECT_EQ(get_default_escape_syntax_type(static_cast<wchar_t>(c.c)), c.escape) << "char " << int(c.c);
    }
}

TEST(regex_traits_defaults_test, every_letter_has_an_escape_role_and_high_codes_have_none)
{
    // Only the presence of a role is checked here; which role a letter has is pinned for a
    // selection of them in role_tables.
    for (int c = 'a'; c <= 'z'; ++c)
        EXPECT_NE(get_default_escape_syntax_type(static_cast<char>(c)), 0) << char(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        EXPECT_NE(get_default_escape_syntax_type(static_cast<char>(c)), 0) << char(c);
    // Starts at '~' (126). From 128 on, the cast yields negative values where char is signed, so
    // this also covers a lookup that would index a table with a negative char.
    for (int c = 126; c < 256; ++c) {
        EXPECT_EQ(get_default_syntax_type(static_cast<char>(c)), 0) << c;
        EXPECT_EQ(get_default_escape_syntax_type(static_cast<char>(c)), 0) << c;
    }
    // A wide value whose low byte is '(' must not borrow that byte's role.
    EXPECT_EQ(get_default_syntax_type(static_cast<wchar_t>(0x100 + '(')), 0);
    // 0x100 + 'w' is 0x177, whose low byte 0x77 is 'w', a letter that does have an escape role.
    EXPECT_EQ(get_default_escape_syntax_type(static_cast<wchar_t>(0x100 + 'w')), 0);
    // -1 becomes either a negative or a very large value, depending on whether wchar_t is signed;
    // neither may reach a table entry.
    EXPECT_EQ(get_default_syntax_type(static_cast<wchar_t>(-1)), 0);
}

// Passes the name as a pointer range, so its length and not a terminator ends it; an empty string
// becomes an empty range.
int class_id(const std::string& s) { return get_default_class_id(s.data(), s.data() + s.size()); }
int wclass_id(const std::wstring& s) { return get_default_class_id(s.data(), s.data() + s.size()); }

TEST(regex_traits_defaults_test, class_ids)
{
    // The position in this list is the expected id: "alnum" is 0, "d" is 4 and "xdigit" is 18. The
    // names are in alphabetical order, so inserting one shifts the id of each name after it.
    const char* const names[] = {"alnum", "alpha", "blank", "cntrl", "d",       "digit", "graph",
                                 "l",     "lower", "print", "punct", "s",       "space", "u",
                                 "unicode", "upper", "w",   "word",  "xdigit"};
    // Ties the list to the library's count, so a class added there without a name here stops the
    // build.
    static_assert(sizeof(names) / sizeof(names[0]) == default_class_count, "all names");
    for (int id = 0; id < default_class_count; ++id) {
        EXPECT_EQ(class_id(names[id]), id) << names[id];
        const std::string n(names[id]);
        EXPECT_EQ(wclass_id(std::wstring(n.begin(), n.end())), id) << names[id];
    }

    // Near misses on each side of real names: a prefix and an extension of "word", a wrong case, a
    // trailing space, and "a" and "zzz", which sort before and after the whole list. A lookup that
    // settled for the nearest name would fail here.
    struct case_t {
        const char* name;
        int id;
    } const misses[] = {
        {"", -1}, {"wor", -1}, {"words", -1}, {"Alpha", -1}, {"a", -1}, {"zzz", -1}, {"alnum ", -1},
    };
    for (const case_t& c : misses) {
        EXPECT_EQ(class_id(c.name), c.id) << '"' << c.name << '"';
        const std::string n(c.name);
        EXPECT_EQ(wclass_id(std::wstring(n.begin(), n.end())), c.id) << '"' << c.name << '"';
    }
    // A name with a character beyond 8 bits is not mistaken for its low bytes.
    EXPECT_EQ(wclass_id(std::wstring(1, static_cast<wchar_t>(0x100 + 'w'))), -1);
}

TEST(regex_traits_defaults_test, character_pointer_range_order)
{
    const char text[] = "abcab";
    typedef character_pointer_range<char> range;
    // ab and ab2 hold the same letters at different places in text (offsets 0 and 3), so their
    // equality shows that contents are compared, not addresses.
    const range ab = {text, text + 2}, abc = {text, text + 3}, b = {text + 1, text + 2},
                ab2 = {text + 3, text + 5}, empty = {text, text};
    EXPECT_TRUE(ab < abc);
    EXPECT_FALSE(abc < ab);
    // The first differing character decides, not the length: 'a' is less than 'b' although abc is
    // the longer range.
    EXPECT_TRUE(abc < b);
    EXPECT_TRUE(ab == ab2);
    EXPECT_FALSE(ab < ab2);
    EXPECT_FALSE(ab == abc);
    EXPECT_TRUE(empty < ab);
    // A range must not be less than itself; the standard ordered algorithms require this of a
    // comparison.
    EXPECT_FALSE(empty < empty);
}

TEST(regex_traits_defaults_test, collate_names)
{
    struct case_t {
        const char* name;
        // An empty string means the name is unknown. The NUL row therefore builds a one-character
        // string explicitly, since the literal "\0" would convert to an empty string and look like
        // a miss.
        std::string chars;
    } const cases[] = {
        {"NUL", std::string(1, '\0')},
        {"tab", "\t"},
        {"newline", "\n"},
        {"IS1", "\x1f"},
        {"space", " "},
        {"zero", "0"},
        {"commercial-at", "@"},
        {"A", "A"},
        {"left-square-bracket", "["},
        {"grave-accent", "`"},
        {"z", "z"},
        {"tilde", "~"},
        {"DEL", "\x7f"},
        {"ch", "ch"},
        {"CH", "CH"},
        {"Ch", "Ch"},
        {"LJ", "LJ"},
        {"Left-square-bracket", ""},
        {"cH", ""},
        {"", ""},
        {"nul", ""},
    };
    // Names are case-sensitive: "NUL" is known but "nul" is not, and "ch", "CH" and "Ch" are known
    // while "cH" is not.
    for (const case_t& c : cases)
        EXPECT_EQ(lookup_default_collate_name(c.name), c.chars) << '"' << c.name << '"';
}

TEST(regex_traits_defaults_test, collate_range_lookup)
{
    const std::wstring tab = L"tab";
    EXPECT_EQ(lookup_default_collate_range(tab.data(), tab.data() + 3), L"\t");
    // A single character that is no listed name stands for itself, even outside ASCII.
    const wchar_t alpha[] = {0x3B1};
    EXPECT_EQ(lookup_default_collate_range(alpha, alpha + 1), std::wstring(1, 0x3B1));
    // Only names made of ASCII characters are looked up; 0x100 + 'c' must not read as 'c'.
    const wchar_t not_ch[] = {static_cast<wchar_t>(0x100 + 'c'), L'h'};
    EXPECT_EQ(lookup_default_collate_range(not_ch, not_ch + 2), L"");
    const char qq[] = "qq";
    EXPECT_EQ(lookup_default_collate_range(qq, qq + 2), "");
    // The same buffer cut to one character falls under the single-character rule and gives "q",
    // while both characters together are an unknown name and give an empty result.
    EXPECT_EQ(lookup_default_collate_range(qq, qq + 1), "q");
}

TEST(regex_traits_defaults_test, combining_marks)
{
    // Many rows come in pairs around the edge of a range, such as 0x2FF and 0x300 or 0x361 and
    // 0x362, so a bound that is off by one shows up.
    struct case_t {
        // Wide enough for -1 and 0x10300. The latter has the low 16 bits 0x300, a combining mark,
        // so the row needs a wchar_t of more than 16 bits and fails if the value is cut down.
        long c;
        bool combining;
    } const cases[] = {
        {0x2FF, false}, {0x300, true},  {0x301, true},  {0x361, true},  {0x362, false},
        {0x483, true},  {0x487, false}, {0x903, true},  {0x904, false}, {0xF7F, true},
        {0x20E1, true}, {0x20E2, false}, {0xFE23, true}, {0xFE24, false}, {0xFFFE, false},
        {0xFFFF, false}, {0x10300, false}, {0, false},   {-1, false},   {'a', false},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(is_combining(static_cast<wchar_t>(c.c)), c.combining) << std::hex << c.c;
    for (int c = 0; c < 256; ++c)
        EXPECT_FALSE(is_combining(static_cast<char>(c)));
    EXPECT_TRUE(is_combining_implementation(0xFFFF)); // the sentinel; is_combining excludes it
}

TEST(regex_traits_defaults_test, separators_and_extended)
{
    struct case_t {
        long c;
        bool separator;
        // Expected true above 0xFF: 0xFF is not extended and 0x100 is.
        bool extended;
    } const wide[] = {
        {'\n', true, false},   {'\f', true, false},   {'\r', true, false},  {'\v', false, false},
        {' ', false, false},   {0x85, true, false},   {0xFF, false, false}, {0x100, false, true},
        {0x2028, true, true},  {0x2029, true, true},  {0x10000, false, true}, {-1, false, false},
    };
    for (const case_t& c : wide) {
        EXPECT_EQ(is_separator(static_cast<wchar_t>(c.c)), c.separator) << std::hex << c.c;
        EXPECT_EQ(is_extended(static_cast<wchar_t>(c.c)), c.extended) << std::hex << c.c;
    }
    for (int c = 0; c < 256; ++c) {
        // Byte 0x85 is not a separator as a char, although the wide character 0x85 is one in the
        // table above.
        EXPECT_EQ(is_separator(static_cast<char>(c)), c == '\n' || c == '\f' || c == '\r') << c;
        EXPECT_FALSE(is_extended(static_cast<char>(c))) << c;
    }
}

TEST(regex_traits_defaults_test, digit_values_and_case)
{
    // The misses sit right beside the valid ranges: '/' and ':' around the digits, '@' and 'G'
    // around 'A' to 'F', '`' and 'g' around 'a' to 'f'.
    struct case_t {
        char c;
        int value;
    } const cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
        {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(global_value(c.c), c.value) << c.c;
        EXPECT_EQ(global_value(static_cast<wchar_t>(c.c)), c.value) << c.c;
    }
    // The low byte of 0x135 is '5', which must not be read as a digit.
    EXPECT_EQ(global_value(static_cast<wchar_t>(0x100 + '5')), -1);
    EXPECT_EQ(global_lower('Q'), 'q');
    EXPECT_EQ(global_upper('q'), 'Q');
    EXPECT_EQ(global_lower('1'), '1');
    EXPECT_EQ(global_lower(L'Q'), L'q');
    EXPECT_EQ(global_upper(L'q'), L'Q');
}

// Digit values as the C-library traits give them, with a count of the characters examined.
struct hex_value_traits {
    // Mutable because value() is const and the tests use const traits objects.
    mutable int calls = 0;
    template <class charT>
    int value(charT c, int radix) const
    {
        ++calls;
        const int v = global_value(c);
        // A digit too large for the radix counts as no digit: '9' in radix 8 gives -1. With radix
        // 0 or -10 no digit is small enough, which is how the last two rows of the global_toi
        // table end in -1.
        return v < radix ? v : -1;
    }
};

// The parser takes the position by reference and moves it past the digits it used, so each case
// checks both the value and the distance moved. "17" in radix 8 gives 1 * 8 + 7 = 15 and moves by
// 2.
TEST(regex_traits_defaults_test, global_toi)
{
    // The limits are tested in three radices: INT_MAX parses in each and one more is refused. In
    // "2147483647x" the x is no digit, so it must end the number and not trigger the overflow
    // rule.
    struct case_t {
        const char* text;
        int radix;
        int value;
        int advance; // characters consumed; 0 whenever the value is -1
    } const cases[] = {
        {"12z", 10, 12, 2},
        {"z", 10, -1, 0},
        {"0", 10, 0, 1},
        {"007", 10, 7, 3},
        {"ff", 16, 255, 2},
        {"FFg", 16, 255, 2},
        {"17", 8, 15, 2},
        {"9", 8, -1, 0},
        {"-1", 10, -1, 0},
        {" 1", 10, -1, 0},
        {"2147483647", 10, INT_MAX, 10},
        {"2147483647x", 10, INT_MAX, 10},
        {"7fffffff", 16, INT_MAX, 8},
        {"17777777777", 8, INT_MAX, 11},
        // Values that do not fit in an int are no number at all: -1 and the position unchanged.
        {"2147483648", 10, -1, 0},
        {"99999999999999999999", 10, -1, 0},
        {"80000000", 16, -1, 0},
        {"20000000000", 8, -1, 0},
        {"1", 0, -1, 0},
        {"1", -10, -1, 0},
    };
    for (const case_t& c : cases) {
        const hex_value_traits t;
        const std::size_t n = std::strlen(c.text);
        // Set anew for each case, since the call moves it.
        const char* p = c.text;
        EXPECT_EQ(global_toi(p, c.text + n, c.radix, t), c.value) << c.text << " radix " << c.radix;
        EXPECT_EQ(p - c.text, c.advance) << c.text << " radix " << c.radix;

        const std::wstring w(c.text, c.text + n);
        const wchar_t* wp = w.data();
        EXPECT_EQ(global_toi(wp, w.data() + n, c.radix, t), c.value) << c.text << " radix " << c.radix;
        EXPECT_EQ(wp - w.data(), c.advance) << c.text << " radix " << c.radix;
    }
}

TEST(regex_traits_defaults_test, global_toi_stops_at_range_end_and_reads_nothing_when_empty)
{
    const char text[] = "12345";
    const hex_value_traits t;
    const char* p = text;
    // The digit '4' follows in the buffer, but the range ends before it, so the result is 123 and
    // not 1234.
    EXPECT_EQ(global_toi(p, text + 3, 10, t), 123);
    EXPECT_EQ(p, text + 3);

    // A fresh object, because t has already counted the calls of the first parse; a count of 0
    // shows that no character was examined.
    const hex_value_traits untouched;
    p = text;
    EXPECT_EQ(global_toi(p, text, 10, untouched), -1);
    EXPECT_EQ(p, text);
    EXPECT_EQ(untouched.calls, 0);
}

} // namespace
