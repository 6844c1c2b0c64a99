// SPDX-License-Identifier: MIT
// The locale-based traits through regex_traits_wrapper, as the compiler and the matcher see them,
// for char and wchar_t: syntax roles, classes, case, collation, sort keys, numbers, error texts
// and locales. Locale-dependent behaviour is shown with test-only facets, so the tests do not
// depend on the locales generated on the machine.
#include <tavix/regex/v4/cpp_regex_traits.hpp>
#include <tavix/regex/v4/primary_transform.hpp>
#include <tavix/regex/v4/regex_traits.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <locale>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace tavix::regex_constants;
using tavix::re_detail::cpp_regex_traits_implementation;

template <class charT>
using traits_type = tavix::regex_traits_wrapper<tavix::regex_traits<charT>>;

// Copies the characters of a narrow literal one by one into a string of the tested type. The
// cast-free conversion keeps ASCII codes as they are; a code above 127 could become negative where
// char is signed, so such characters are written as numbers in the tests. strlen stops at the
// first NUL, so a text with an embedded NUL cannot be passed here.
template <class charT>
std::basic_string<charT> str(const char* s)
{
    return std::basic_string<charT>(s, s + std::strlen(s));
}

// Looks a class up by its narrow name and returns the mask to hand to isctype. An unknown or empty
// name gives 0, a mask of which no character is a member.
template <class charT>
typename traits_type<charT>::char_class_type class_of(const traits_type<charT>& t, const char* name)
{
    const std::basic_string<charT> n = str<charT>(name);
    return t.lookup_classname(n.data(), n.data() + n.size());
}

// Narrow ctype facet of a Latin-1 style locale: 233 is a lower-case letter, 201 its upper case.
class latin_ctype : public std::ctype<char> {
public:
    // The base class keeps the pointer it is given. Its second constructor argument defaults to
    // false, so it never tries to delete the table, which has static storage.
    latin_ctype() : std::ctype<char>(table()) {}

private:
    static const mask* table()
    {
        // A function-local static is filled once, on first use, and lives to the end of the
        // program, so it outlasts the locales that hold the facet.
        static const struct filled {
            mask m[table_size];
            filled()
            {
                // Starts from the classic masks so that ASCII keeps its classes and just two
                // entries differ. Because alnum contains the alpha bit, both added letters also
                // count as word characters.
                std::copy(classic_table(), classic_table() + table_size, m);
                m[233] = lower | alpha | print;
                m[201] = upper | alpha | print;
            }
        } t;
        return t.m;
    }

    char do_tolower(char c) const override
    {
        // The comparison goes through unsigned char: where char is signed, code 201 is stored as a
        // negative value and would never equal 201 directly.
        return static_cast<unsigned char>(c) == 201 ? static_cast<char>(233) : std::ctype<char>::do_tolower(c);
    }
    // The range overload is overridden too, because the base version need not call the
    // single-character override and could leave 201 unchanged. It returns hi, as the facet's
    // contract asks.
    const char* do_tolower(char* lo, const char* hi) const override
    {
        for (; lo != hi; ++lo)
            *lo = do_tolower(*lo);
        return hi;
    }
    char do_toupper(char c) const override
    {
        return static_cast<unsigned char>(c) == 233 ? static_cast<char>(201) : std::ctype<char>::do_toupper(c);
    }
};

// Wide ctype facet: U+00E9 lower case, U+00C9 upper case, U+0660 (a digit of another script) a
// digit of neither case; everything else as the classic locale has it.
class latin_wctype : public std::ctype<wchar_t> {
protected:
    // Answers true when the character has at least one of the classes in m, as the base facet
    // does. For U+00E9, a query for alnum succeeds through its alpha bit, while a query for upper
    // or digit fails.
    bool do_is(mask m, wchar_t c) const override
    {
        switch (c) {
        case 0xE9:
            return (m & (lower | alpha | print)) != 0;
        case 0xC9:
            return (m & (upper | alpha | print)) != 0;
        case 0x660:
            return (m & (digit | print)) != 0;
        default:
            return std::ctype<wchar_t>::do_is(m, c);
        }
    }
    wchar_t do_tolower(wchar_t c) const override { return c == 0xC9 ? wchar_t(0xE9) : std::ctype<wchar_t>::do_tolower(c); }
    const wchar_t* do_tolower(wchar_t* lo, const wchar_t* hi) const override
    {
        for (; lo != hi; ++lo)
            *lo = do_tolower(*lo);
        return hi;
    }
};

// The locale takes ownership of the new facet and deletes it with the last locale that refers to
// it. The facet declares no id of its own, so it replaces std::ctype<char> of the classic locale.
std::locale latin_locale() { return std::locale(std::locale::classic(), new latin_ctype); }
std::locale latin_wlocale() { return std::locale(std::locale::classic(), new latin_wctype); }

// Fixture instantiated for char and wchar_t. The traits object is built anew for each test, before
// the test body runs, so it takes the global locale in force at that moment. The tests reach the
// members through this-> because the base class depends on the type parameter.
template <class charT>
class cpp_traits_test : public ::testing::Test {
protected:
    std::basic_string<charT> s(const char* text) const { return str<charT>(text); }
    typename traits_type<charT>::char_class_type cls(const char* name) const { return class_of(t, name); }

    traits_type<charT> t;
};

typedef ::testing::Types<char, wchar_t> char_types;
TYPED_TEST_SUITE(cpp_traits_test, char_types);

// The syntax column is the role of the character standing alone, the escape column its role after
// a backslash. For '1' they differ: a plain digit alone, a decimal escape after the backslash.
TYPED_TEST(cpp_traits_test, syntax_roles)
{
    constexpr bool narrow = sizeof(TypeParam) == 1;
    struct case_t {
        char c;
        int syntax;
        int escape;
    } const cases[] = {
        {'(', syntax_open_mark, syntax_open_mark},
        {')', syntax_close_mark, syntax_close_mark},
        {'\n', syntax_newline, syntax_newline},
        {'1', syntax_digit, escape_type_decimal},
        {'|', syntax_or, syntax_or},
        {'\\', syntax_escape, syntax_escape},
        {'<', escape_type_left_word, escape_type_left_word},
        {'!', syntax_not, syntax_not},
        // One table answers both questions: a letter with an escape role has it outside one too.
        {'b', escape_type_word_assert, escape_type_word_assert},
        {'x', escape_type_hex, escape_type_hex},
        {'Q', escape_type_Q, escape_type_Q},
        {'`', escape_type_start_buffer, escape_type_start_buffer},
        {'~', 0, 0},
        {' ', 0, 0},
        {'@', 0, 0},
        // Letters without a role: the narrow table stores the class roles; the wide layer
        // derives them on demand for escapes only.
        {'w', narrow ? escape_type_class : 0, escape_type_class},
        {'q', narrow ? escape_type_class : 0, escape_type_class},
        {'W', narrow ? escape_type_not_class : 0, escape_type_not_class},
        {'D', narrow ? escape_type_not_class : 0, escape_type_not_class},
    };
    for (const case_t& c : cases) {
        const TypeParam ch = static_cast<TypeParam>(c.c);
        EXPECT_EQ(this->t.syntax_type(ch), c.syntax) << "char " << c.c;
        EXPECT_EQ(this->t.escape_syntax_type(ch), c.escape) << "char " << c.c;
    }
}

// The same two characters are asked about before and after the locale changes, which shows that
// imbue renews the stored roles. A lower-case letter without a role of its own becomes a class
// escape and an upper-case one a negated class escape. Code 170 has no letter bits in the facet's
// table, so it stays without a role.
TEST(cpp_regex_traits_test, narrow_letters_come_from_the_locale)
{
    traits_type<char> t;
    const char e_acute = static_cast<char>(233), E_acute = static_cast<char>(201);
    EXPECT_EQ(t.escape_syntax_type(e_acute), 0);
    t.imbue(latin_locale());
    EXPECT_EQ(t.escape_syntax_type(e_acute), escape_type_class);
    EXPECT_EQ(t.syntax_type(e_acute), escape_type_class);
    EXPECT_EQ(t.escape_syntax_type(E_acute), escape_type_not_class);
    EXPECT_EQ(t.escape_syntax_type(static_cast<char>(170)), 0);
    EXPECT_EQ(t.tolower(E_acute), e_acute);
    EXPECT_EQ(t.translate(E_acute, true), e_acute);
    EXPECT_TRUE(t.isctype(e_acute, class_of(t, "lower")));
    // "w" is alnum plus an extra bit; the alpha bit of the new letter is enough for membership.
    EXPECT_TRUE(t.isctype(E_acute, class_of(t, "w")));
}

TEST(cpp_regex_traits_test, wide_letters_come_from_the_locale)
{
    traits_type<wchar_t> t;
    t.imbue(latin_wlocale());
    // The wide layer derives a letter's role from its case for escapes alone, so the unescaped
    // query still gives 0 here, where the narrow table gives escape_type_class.
    EXPECT_EQ(t.syntax_type(0xE9), 0);
    EXPECT_EQ(t.escape_syntax_type(0xE9), escape_type_class);
    EXPECT_EQ(t.escape_syntax_type(0xC9), escape_type_not_class);
    // The role depends on case and not on being alphanumeric: U+0660 is a digit without case, so
    // it gets no escape role although it belongs to class "d".
    EXPECT_EQ(t.escape_syntax_type(0x660), 0);
    EXPECT_TRUE(t.isctype(0x660, class_of(t, "d")));
    EXPECT_EQ(t.translate(0xC9, true), wchar_t(0xE9));
    EXPECT_EQ(t.translate(0xC9, false), wchar_t(0xC9));
}

TYPED_TEST(cpp_traits_test, class_names)
{
    typedef cpp_regex_traits_implementation<TypeParam> impl;
    typedef typename traits_type<TypeParam>::char_class_type mask_t;
    // The extra bit is what lets the underscore in: class_membership shows '_' inside "w" but
    // outside "alnum".
    const mask_t word = std::ctype_base::alnum | impl::mask_word;
    // Lookup ignores case, so "W" gives the same mask as "w" and says nothing about negation. A
    // name has to match in full: "wor" and "words", one letter short and one too long, both give
    // 0.
    struct case_t {
        const char* name;
        mask_t mask;
    } const cases[] = {
        {"alpha", std::ctype_base::alpha},
        {"ALPHA", std::ctype_base::alpha},
        {"Alpha", std::ctype_base::alpha},
        {"word", word},
        {"WoRd", word},
        {"w", word},
        {"W", word},
        {"d", std::ctype_base::digit},
        {"digit", std::ctype_base::digit},
        {"s", std::ctype_base::space},
        {"l", std::ctype_base::lower},
        {"u", std::ctype_base::upper},
        {"graph", std::ctype_base::graph},
        {"blank", impl::mask_blank},
        {"unicode", impl::mask_unicode},
        {"xdigit", std::ctype_base::xdigit},
        {"nope", 0},
        {"", 0},
        {"wor", 0},
        {"words", 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(this->cls(c.name), c.mask) << c.name;
}

// The blank rows show where that class ends: space, tab and vertical tab are in it, while LF, CR
// and form feed are not, although LF is in "s". The "nope" row runs an unknown name's zero mask
// through isctype, which must be false for any character.
TYPED_TEST(cpp_traits_test, class_membership)
{
    struct case_t {
        char c;
        const char* cls;
        bool member;
    } const cases[] = {
        {'_', "w", true},      {'a', "w", true},       {'7', "w", true},      {'-', "w", false},
        {'_', "alnum", false}, {' ', "blank", true},   {'\t', "blank", true}, {'\v', "blank", true},
        {'\n', "blank", false}, {'\r', "blank", false}, {'\f', "blank", false}, {'\n', "s", true},
        {'A', "lower", false}, {'A', "upper", true},   {'a', "l", true},      {'5', "xdigit", true},
        {'g', "xdigit", false}, {'!', "punct", true},  {'\x7f', "cntrl", true}, {'~', "graph", true},
        {' ', "graph", false}, {' ', "print", true},   {'a', "unicode", false}, {'z', "nope", false},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(this->t.isctype(static_cast<TypeParam>(c.c), this->cls(c.cls)), c.member)
            << "char " << int(c.c) << " class " << c.cls;

    // The extra bits combine with ctype bits: membership of either part counts.
    const auto digit_or_blank = this->cls("d") | this->cls("blank");
    EXPECT_TRUE(this->t.isctype(static_cast<TypeParam>('3'), digit_or_blank));
    EXPECT_TRUE(this->t.isctype(static_cast<TypeParam>(' '), digit_or_blank));
    EXPECT_FALSE(this->t.isctype(static_cast<TypeParam>('x'), digit_or_blank));
}

// The boundary lies between 0xFF and 0x100. A narrow character cannot reach it, so the loop tries
// all 256 codes, including those that are negative as char.
TEST(cpp_regex_traits_test, unicode_class_is_beyond_eight_bits)
{
    traits_type<char> narrow;
    const auto n_unicode = class_of(narrow, "unicode");
    for (int c = 0; c < 256; ++c)
        EXPECT_FALSE(narrow.isctype(static_cast<char>(c), n_unicode)) << c;

    traits_type<wchar_t> wide;
    const auto w_unicode = class_of(wide, "unicode");
    EXPECT_FALSE(wide.isctype(0xFF, w_unicode));
    EXPECT_TRUE(wide.isctype(0x100, w_unicode));
    EXPECT_TRUE(wide.isctype(0x10FFFF, w_unicode));
    // Where wchar_t is signed this is a negative value. It must not pass as a huge code after a
    // conversion to unsigned.
    EXPECT_FALSE(wide.isctype(static_cast<wchar_t>(-1), w_unicode));
}

TYPED_TEST(cpp_traits_test, the_compiler_finds_its_classes)
{
    // Zero is the answer for an unknown name, so a nonzero mask is enough to show that the name is
    // known.
    for (const char* name : {"w", "s", "lower", "upper", "alpha"})
        EXPECT_NE(this->cls(name), 0u) << name;
}

// Case folding goes to lower case: translate changes 'A' to 'a' just when its flag is true, and
// its one-argument form leaves the character alone. The length checks use a zero-terminated array;
// text + 3 points at the terminator itself, so its length is 0.
TYPED_TEST(cpp_traits_test, case_mapping)
{
    const TypeParam A = static_cast<TypeParam>('A'), a = static_cast<TypeParam>('a');
    EXPECT_EQ(this->t.translate(A), A);
    EXPECT_EQ(this->t.translate(A, false), A);
    EXPECT_EQ(this->t.translate(A, true), a);
    EXPECT_EQ(this->t.translate(a, true), a);
    EXPECT_EQ(this->t.translate_nocase(A), a);
    EXPECT_EQ(this->t.tolower(A), a);
    EXPECT_EQ(this->t.toupper(a), A);
    EXPECT_EQ(this->t.toupper(static_cast<TypeParam>('1')), static_cast<TypeParam>('1'));
    const TypeParam text[] = {'a', 'b', 'c', 0};
    EXPECT_EQ(traits_type<TypeParam>::length(text), 3u);
    EXPECT_EQ(traits_type<TypeParam>::length(text + 3), 0u);
}

// A one-character name stands for itself, and "ch" gives a two-character element, while an unknown
// name such as "qq" gives an empty string. Unlike class names, these are case-sensitive: "tab" is
// found and "Tab" is not.
TYPED_TEST(cpp_traits_test, collating_names)
{
    struct case_t {
        const char* name;
        // A std::string and not a pointer, because the result for "NUL" is one zero character,
        // which a plain literal would lose at its terminator.
        std::string chars;
    } const cases[] = {
        {"tab", "\t"},      {"q", "q"}, {"qq", ""}, {"left-square-bracket", "["},
        {"ch", "ch"},       {"NUL", std::string(1, '\0')}, {"Tab", ""}, {"", ""},
    };
    for (const case_t& c : cases) {
        const auto n = this->s(c.name);
        EXPECT_EQ(this->t.lookup_collatename(n.data(), n.data() + n.size()),
                  std::basic_string<TypeParam>(c.chars.begin(), c.chars.end()))
            << c.name;
    }
}

TYPED_TEST(cpp_traits_test, sort_keys_in_the_classic_locale)
{
    // In the classic locale a full key is the text itself, so "A" and "a" have different keys. The
    // primary key drops the case difference, which makes the two compare equal.
    const auto abc = this->s("abc"), A = this->s("A"), a = this->s("a"), empty = this->s("");
    EXPECT_EQ(this->t.transform(abc.data(), abc.data() + 3), abc);
    EXPECT_EQ(this->t.transform(empty.data(), empty.data()), empty);
    EXPECT_EQ(this->t.transform_primary(A.data(), A.data() + 1), this->t.transform_primary(a.data(), a.data() + 1));
    EXPECT_NE(this->t.transform(A.data(), A.data() + 1), this->t.transform(a.data(), a.data() + 1));
    // A primary key is never empty, so it can always be stored as a zero-terminated key.
    EXPECT_EQ(this->t.transform_primary(empty.data(), empty.data()), std::basic_string<TypeParam>(1, 0));
    // The range is all that is read: no terminator is needed behind it.
    EXPECT_EQ(this->t.transform(abc.data(), abc.data() + 2), this->s("ab"));
}

// toi takes its pointer by reference and leaves it behind the last character it used. For "18" in
// radix 8 it reads the 1, stops at the 8 and advances by 1; "1F}" in radix 16 gives 1 * 16 + 15 =
// 31 and stops at the brace. With no number at the start, the result is -1 and the pointer stays
// put. Overflow counts as such a failure: 2147483648 is one more than INT_MAX, so it gives -1 with
// no advance, not a truncated value.
TYPED_TEST(cpp_traits_test, numbers)
{
    struct case_t {
        const char* text;
        int radix;
        int value;
        int advance;
    } const cases[] = {
        // The classic locale's thousands separator is the comma: the number ends before it.
        {"12,5", 10, 12, 2},
        {"2,5}", 10, 2, 1},
        {"zz", 10, -1, 0},
        {"", 10, -1, 0},
        {",5", 10, -1, 0},
        {"ff", 16, 255, 2},
        {"1F}", 16, 31, 2},
        {"ff", -16, 255, 2},
        {"17", 8, 15, 2},
        {"18", 8, 1, 1},
        {"9", 8, -1, 0},
        {"42", 10, 42, 2},
        {"007", 10, 7, 3},
        {"2147483647", 10, INT_MAX, 10},
        {"2147483648", 10, -1, 0},
        {"99999999999", 10, -1, 0},
        {" 7", 10, 7, 2}, // the standard extractor skips leading white space
    };
    for (const case_t& c : cases) {
        const auto text = this->s(c.text);
        const TypeParam* p = text.data();
        EXPECT_EQ(this->t.toi(p, text.data() + text.size(), c.radix), c.value) << c.text << " radix " << c.radix;
        EXPECT_EQ(p - text.data(), c.advance) << c.text << " radix " << c.radix;
    }

    // value judges a single character: its digit value, or -1 when it is no digit of that radix,
    // as for '8' in radix 8. A space gives -1 here, although toi skips leading white space.
    struct digit_t {
        char c;
        int radix;
        int value;
    } const digits[] = {
        {'7', 8, 7}, {'8', 8, -1}, {'f', 16, 15}, {'F', 16, 15}, {'g', 16, -1}, {'9', 10, 9}, {' ', 10, -1}, {'-', 10, -1},
    };
    for (const digit_t& d : digits)
        EXPECT_EQ(this->t.value(static_cast<TypeParam>(d.c), d.radix), d.value) << d.c << " radix " << d.radix;
}

// numpunct with grouping, so that a stream would accept "1,234" as one number.
template <class charT>
class grouping_numpunct : public std::numpunct<charT> {
protected:
    charT do_thousands_sep() const override { return static_cast<charT>(','); }
    // The string holds the character with code 3, not the digit '3': it asks for groups of three
    // digits.
    std::string do_grouping() const override { return "\3"; }
};

// Installs a global locale for the lifetime of the object.
class global_locale_scope {
public:
    // std::locale::global installs the new locale and returns the one it replaces, which the
    // destructor puts back. Restoring it there also covers a test that leaves early, so later
    // tests see the locale they expect.
    explicit global_locale_scope(const std::locale& l) : m_previous(std::locale::global(l)) {}
    ~global_locale_scope() { std::locale::global(m_previous); }

private:
    std::locale m_previous;
};

TYPED_TEST(cpp_traits_test, numbers_stop_at_the_global_thousands_separator)
{
    // The fixture's traits object already exists at this point, so the grouping is visible through
    // the global locale and not through the object's own. A stream reading under that locale could
    // take the whole text as 1234; toi must stop at the comma, with value 1 and an advance of 1.
    const global_locale_scope scope(std::locale(std::locale::classic(), new grouping_numpunct<TypeParam>));
    const auto text = this->s("1,234");
    const TypeParam* p = text.data();
    EXPECT_EQ(this->t.toi(p, text.data() + text.size(), 10), 1);
    EXPECT_EQ(p, text.data() + 1);
}

TYPED_TEST(cpp_traits_test, error_strings_without_catalog)
{
    EXPECT_EQ(this->t.error_string(error_brack), "Unmatched [ or [^");
    EXPECT_EQ(this->t.error_string(error_space), "Memory exhausted");
    // A code without a message of its own gives the general text.
    EXPECT_EQ(this->t.error_string(static_cast<error_type>(1000)), "Unknown error");
    try {
        tavix::re_detail::raise_error(this->t, error_size);
        // Reached if raise_error returns, which would otherwise let the test pass without checking
        // anything.
        FAIL() << "raise_error returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Regular expression too big");
    }
}

TEST(cpp_regex_traits_test, imbue_returns_the_previous_locale)
{
    traits_type<char> t;
    const std::locale latin = latin_locale();
    const std::locale previous = t.imbue(latin);
    // latin_ctype shares the id of std::ctype<char>, a slot the classic locale fills as well. The
    // check therefore relies on has_facet looking at the facet's real type too.
    EXPECT_FALSE(std::has_facet<latin_ctype>(previous));
    EXPECT_TRUE(std::has_facet<latin_ctype>(t.getloc()));
    // Equal addresses show that the traits object holds this very facet, not another with the same
    // behaviour.
    EXPECT_EQ(&std::use_facet<std::ctype<char>>(t.getloc()), &std::use_facet<std::ctype<char>>(latin));

    const std::locale back = t.imbue(std::locale::classic());
    EXPECT_TRUE(std::has_facet<latin_ctype>(back));
    EXPECT_EQ(t.escape_syntax_type(static_cast<char>(233)), 0);

    // A copy shares the locale of the original and is independent afterwards.
    traits_type<char> copy(t);
    copy.imbue(latin);
    EXPECT_EQ(copy.escape_syntax_type(static_cast<char>(233)), escape_type_class);
    EXPECT_EQ(t.escape_syntax_type(static_cast<char>(233)), 0);
}

TEST(cpp_regex_traits_test, default_construction_uses_the_global_locale)
{
    const std::locale latin = latin_locale();
    // The scope must come before the traits object, which reads the global locale in its
    // constructor. At the end, destruction in reverse order removes the object first and then
    // restores the locale.
    const global_locale_scope scope(latin);
    traits_type<char> t;
    EXPECT_EQ(&std::use_facet<std::ctype<char>>(t.getloc()), &std::use_facet<std::ctype<char>>(latin));
    EXPECT_EQ(t.escape_syntax_type(static_cast<char>(233)), escape_type_class);
}

// A traits stand-in whose sort keys are given by a table, for the sort-syntax detection.
struct table_traits {
    // Holds keys for "a", "A" and ";" in the detection test. at() throws for any other text, so
    // the test would fail if the detection asked for more.
    std::map<std::string, std::string> keys;
    std::string transform(const char* p1, const char* p2) const { return keys.at(std::string(p1, p2)); }
};

// In "a|x" and "a|y" the common part "a|" ends in '|', which occurs once in all three keys, so it
// is the delimiter. In "ab12" and "ab34" the common part is "ab" and the three lengths are equal,
// so the primary part has fixed length 2. The delim column thus holds a character for the
// delimited shape, a length for the fixed one and 0 for the others.
TEST(sort_syntax_test, detection)
{
    using namespace tavix::re_detail;
    struct case_t {
        const char* what;
        std::string a, A, semicolon;
        unsigned syntax;
        int delim;
    } const cases[] = {
        {"identity", "a", "A", ";", sort_syntax_plain, 0},
        {"primary part ends at a delimiter", "a|x", "a|y", ";|x", sort_syntax_delimited, '|'},
        {"delimiter after a longer common prefix", "ab|1", "ab|22", "c|1", sort_syntax_delimited, '|'},
        {"fixed primary length", "ab12", "ab34", "cd56", sort_syntax_fixed, 2},
        {"keys that differ at once", "x", "y", "z", sort_syntax_unknown, 0},
        {"no delimiter, unequal lengths", "ab1", "ab22", "c", sort_syntax_unknown, 0},
        {"delimiter counts differ, equal lengths", "a|x", "a|y", "abc", sort_syntax_fixed, 2},
        // "A"'s key is a prefix of "a"'s: the common part runs up to its terminator.
        {"one key a prefix of the other", "AAx", "AA", "bb", sort_syntax_unknown, 0},
    };
    for (const case_t& c : cases) {
        table_traits t;
        t.keys = {{"a", c.a}, {"A", c.A}, {";", c.semicolon}};
        // Starts with a value that no row expects, so the rows expecting 0 also prove that the
        // function writes its output.
        char delim = 'Z';
        EXPECT_EQ(find_sort_syntax(&t, &delim), c.syntax) << c.what;
        EXPECT_EQ(delim, static_cast<char>(c.delim)) << c.what;
    }
}

// Collate facets with the two key shapes that can be told apart, and one that always fails.
// Keys: lower-cased text, then the case of each character.
class delimited_collate : public std::collate<char> {
protected:
    // "Ab" becomes "ab", the separator \x01 and "UL". The probes "a" and "A" give "a\x01L" and
    // "a\x01U", whose common part ends in the separator, so the shape is found to be delimited.
    // The primary key is then what stands before it.
    std::string do_transform(const char* lo, const char* hi) const override
    {
        std::string primary, cases;
        for (const char* p = lo; p != hi; ++p) {
            primary += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            cases += std::isupper(static_cast<unsigned char>(*p)) ? 'U' : 'L';
        }
        return primary + '\x01' + cases;
    }
};
class fixed_collate : public std::collate<char> {
protected:
    // Letter and case mark alternate, so "Ab" becomes "aUbL". The probes give "aL", "aU" and ";L":
    // equal lengths with a common part of one character, hence a fixed primary length of 1. That
    // is why the primary key of "Ab" is just "a" in the test below.
    std::string do_transform(const char* lo, const char* hi) const override
    {
        std::string key;
        for (const char* p = lo; p != hi; ++p) {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            key += std::isupper(static_cast<unsigned char>(*p)) ? 'U' : 'L';
        }
        return key + std::string(2, '\0'); // trailing NULs are not part of a key
    }
};
class failing_collate : public std::collate<char> {
protected:
    std::string do_transform(const char*, const char*) const override { throw std::runtime_error("no keys"); }
};

// Runs out of memory for every key while collate_exhausted is set.
bool collate_exhausted = false;
class exhausting_collate : public std::collate<char> {
protected:
    std::string do_transform(const char* lo, const char* hi) const override
    {
        if (collate_exhausted)
            throw std::bad_alloc();
        return std::string(lo, hi);
    }
};

// Hands the facet over to a new locale, which owns it from then on. The caller must not delete it
// or pass it in a second time.
traits_type<char> traits_with_collate(std::collate<char>* facet)
{
    traits_type<char> t;
    t.imbue(std::locale(std::locale::classic(), facet));
    return t;
}

TEST(sort_syntax_test, primary_keys_by_sort_syntax)
{
    struct case_t {
        const char* what;
        // The pointers are good for one pass over the table, since traits_with_collate gives each
        // facet to a locale that deletes it.
        std::collate<char>* facet;
        // In "ab\x01UL" the hex escape ends at U because U is no hex digit; a letter from A to F
        // there would be read as part of the code.
        std::string key_of_Ab;
        std::string primary_of_Ab;
    } const cases[] = {
        {"delimited", new delimited_collate, "ab\x01UL", "ab"},
        {"fixed", new fixed_collate, "aUbL", "a"},
        {"failing facet", new failing_collate, "", std::string(1, '\0')},
    };
    for (const case_t& c : cases) {
        const traits_type<char> t = traits_with_collate(c.facet);
        // The two texts differ in case alone, so their primary keys must be equal under all three
        // facets.
        const std::string Ab = "Ab", aB = "aB";
        EXPECT_EQ(t.transform(Ab.data(), Ab.data() + 2), c.key_of_Ab) << c.what;
        EXPECT_EQ(t.transform_primary(Ab.data(), Ab.data() + 2), c.primary_of_Ab) << c.what;
        EXPECT_EQ(t.transform_primary(aB.data(), aB.data() + 2), t.transform_primary(Ab.data(), Ab.data() + 2))
            << c.what;
        // An empty range is the hard case: the delimited key starts with its separator, which
        // leaves nothing before it, and the result must still not be empty.
        EXPECT_FALSE(t.transform_primary(Ab.data(), Ab.data()).empty()) << c.what;
    }
}

// Other failures of a facet give the key built so far (above); running out of memory does not.
TEST(sort_syntax_test, allocation_failure_of_the_facet_reaches_the_caller)
{
    // Built while the flag is off; with it on, imbue would throw before the calls under test were
    // reached.
    const traits_type<char> t = traits_with_collate(new exhausting_collate);
    const std::string Ab = "Ab";
    collate_exhausted = true;
    EXPECT_THROW(t.transform(Ab.data(), Ab.data() + 2), std::bad_alloc);
    EXPECT_THROW(t.transform_primary(Ab.data(), Ab.data() + 2), std::bad_alloc);
    // Taking the locale probes the key shape, which fails the same way.
    traits_type<char> u;
    EXPECT_THROW(u.imbue(std::locale(std::locale::classic(), new exhausting_collate)), std::bad_alloc);
    // Reset before the last check, which shows that the object still works after the failures. The
    // checks above do not end the test when they fail, so this line is reached even then.
    collate_exhausted = false;
    EXPECT_EQ(t.transform(Ab.data(), Ab.data() + 2), "Ab");
}

// The two locales have the same facets apart from collate, so traits data shared between them on
// the strength of another facet, such as ctype, would give both objects the same keys. Here b must
// add the separator and case mark of its own facet, while a returns the plain text.
TEST(sort_syntax_test, locales_differing_only_in_collation_sort_by_their_own_facet)
{
    const std::locale classic = std::locale::classic();
    const std::locale other(classic, new delimited_collate);
    traits_type<char> a, b;
    a.imbue(classic);
    b.imbue(other);
    const std::string x = "x";
    EXPECT_EQ(a.transform(x.data(), x.data() + 1), "x");
    EXPECT_EQ(b.transform(x.data(), x.data() + 1), "x\x01L");
}

} // namespace
