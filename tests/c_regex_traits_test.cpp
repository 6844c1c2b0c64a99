// SPDX-License-Identifier: MIT
// The C-library traits for char and wchar_t, alone and through regex_traits_wrapper, which
// supplies the operations the class does not declare. Runs in the C library's default "C" locale.
#include <tavix/regex/v4/c_regex_traits.hpp>
#include <tavix/regex/v4/regex_traits.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using namespace tavix::regex_constants;

// Runs fixed tables of expected results through the static functions of the C-library traits. The
// tables are written once as narrow strings and converted to the character type under test, so the
// same rows serve char and wchar_t. The typed fixture supplies that conversion, the traits
// typedefs and a class lookup whose mask the membership tests pass on to isctype. The Unicode
// class, where the two character types differ, has an untyped test, and the last test goes through
// a wrapper object instead. No state passes between tests.
template <class charT>
std::basic_string<charT> str(const char* s)
{
    // Each char is converted by itself, so table text should stay within ASCII: where char is
    // signed, a higher byte would widen to a negative value. Text also ends at its first NUL,
    // because strlen measures it.
    return std::basic_string<charT>(s, s + std::strlen(s));
}

template <class charT>
class c_traits_test : public ::testing::Test {
protected:
    typedef tavix::c_regex_traits<charT> traits;
    typedef tavix::regex_traits_wrapper<traits> wrapped;

    static std::basic_string<charT> s(const char* text) { return str<charT>(text); }
    static typename traits::char_class_type cls(const char* name)
    {
        // Held in a variable so that both ends of the range point into one string; two calls of
        // s(name) would give pointers into different temporaries.
        const auto n = s(name);
        return traits::lookup_classname(n.data(), n.data() + n.size());
    }
};

typedef ::testing::Types<char, wchar_t> char_types;
TYPED_TEST_SUITE(c_traits_test, char_types);

TYPED_TEST(c_traits_test, class_names)
{
    // Masks combine: alnum 0x060 is alpha 0x020 plus digit 0x040, graph adds punct 0x080 to those
    // two, and w adds 0x400 to them. Letter case in a name is ignored, but the name must be
    // complete, so "wor" gives 0.
    struct case_t {
        const char* name;
        unsigned mask;
    } const cases[] = {
        {"alnum", 0x060}, {"alpha", 0x020}, {"blank", 0x200}, {"cntrl", 0x004}, {"d", 0x040},
        {"digit", 0x040}, {"Digit", 0x040}, {"DIGIT", 0x040}, {"graph", 0x0E0}, {"l", 0x010},
        {"lower", 0x010}, {"print", 0x002}, {"punct", 0x080}, {"s", 0x001}, {"space", 0x001},
        {"u", 0x008}, {"unicode", 0x800}, {"upper", 0x008}, {"w", 0x460}, {"word", 0x460},
        {"Word", 0x460}, {"xdigit", 0x100}, {"nope", 0}, {"", 0}, {"wor", 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(this->cls(c.name), c.mask) << c.name;
}

TYPED_TEST(c_traits_test, class_membership)
{
    typedef typename TestFixture::traits traits;
    struct case_t {
        char c;
        const char* cls;
        bool member;
    } const cases[] = {
        {'_', "w", true},      {'a', "w", true},        {'-', "w", false},     {'\t', "blank", true},
        {' ', "blank", true},  {'\n', "blank", false},  {'\r', "blank", false}, {'\n', "space", true},
        {'a', "lower", true},  {'A', "lower", false},   {'A', "upper", true},  {'5', "digit", true},
        {'5', "alpha", false}, {'e', "xdigit", true},   {'g', "xdigit", false}, {'!', "punct", true},
        {' ', "print", true},  {'\x1f', "cntrl", true}, {'~', "graph", true},  {' ', "graph", false},
        {'z', "unicode", false}, {'z', "nope", false},
    };
    // The mask comes from a lookup by name, so a failing row may be due to the lookup as well as
    // to isctype.
    for (const case_t& c : cases)
        EXPECT_EQ(traits::isctype(static_cast<TypeParam>(c.c), this->cls(c.cls)), c.member)
            << "char " << int(c.c) << " class " << c.cls;
}

TEST(c_regex_traits_test, unicode_class)
{
    typedef tavix::c_regex_traits<wchar_t> wide;
    EXPECT_TRUE(wide::isctype(0x100, wide::char_class_unicode));
    EXPECT_FALSE(wide::isctype(0xFF, wide::char_class_unicode));
    // Taken as unsigned, a negative value is beyond 8 bits too.
    EXPECT_TRUE(wide::isctype(static_cast<wchar_t>(-1), wide::char_class_unicode));
    typedef tavix::c_regex_traits<char> narrow;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and never end the
    // loop.
    for (int c = 0; c < 256; ++c)
        EXPECT_FALSE(narrow::isctype(static_cast<char>(c), narrow::char_class_unicode)) << c;
}

TYPED_TEST(c_traits_test, digit_values)
{
    typedef typename TestFixture::traits traits;
    // A digit must be below its radix: 'z' is 10 + 25 = 35, which just fits radix 36, while 'g'
    // would be 16 and fails in radix 16. Blanks and signs, which strtol would skip or accept, are
    // not digits, and a radix outside 2 to 36 gives -1 even for '1'.
    struct case_t {
        char c;
        int radix;
        int value;
    } const cases[] = {
        {'f', 16, 15}, {'F', 16, 15}, {'g', 16, -1}, {'7', 8, 7}, {'8', 8, -1}, {'9', 10, 9},
        {'z', 36, 35}, {'1', 2, 1}, {'2', 2, -1}, {' ', 10, -1}, {'-', 10, -1}, {'+', 10, -1},
        {'\0', 10, -1}, {'1', 0, -1}, {'1', 1, -1}, {'1', 37, -1}, {'1', -5, -1},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(traits::value(static_cast<TypeParam>(c.c), c.radix), c.value)
            << "char " << int(c.c) << " radix " << c.radix;
}

TYPED_TEST(c_traits_test, sort_keys)
{
    typedef typename TestFixture::traits traits;
    // In the C locale a key is the text itself; keys of 9, 10 and 11 characters cross the
    // initial buffer size and must come back whole.
    for (const char* text : {"", "a", "012345678", "0123456789", "0123456789a", "a longer text of thirty chars"}) {
        const auto t = this->s(text);
        EXPECT_EQ(traits::transform(t.data(), t.data() + t.size()), t) << text;
    }
    const auto A = this->s("A"), a = this->s("a"), empty = this->s("");
    // Primary keys drop the case difference, so both letters share the key "a".
    EXPECT_EQ(traits::transform_primary(A.data(), A.data() + 1), traits::transform_primary(a.data(), a.data() + 1));
    EXPECT_EQ(traits::transform_primary(A.data(), A.data() + 1), a);
    // The constructor takes the count first: the expected key is a single zero character, of
    // length 1.
    EXPECT_EQ(traits::transform_primary(empty.data(), empty.data()), std::basic_string<TypeParam>(1, 0));
}

TYPED_TEST(c_traits_test, collating_names)
{
    typedef typename TestFixture::traits traits;
    // Unlike class names, these are case-sensitive: "Ss" names a two-character element, "sS" does
    // not.
    struct case_t {
        const char* name;
        const char* chars;
    } const cases[] = {
        {"tab", "\t"}, {"q", "q"}, {"qq", ""}, {"right-curly-bracket", "}"}, {"Ss", "Ss"}, {"sS", ""},
    };
    for (const case_t& c : cases) {
        const auto n = this->s(c.name);
        EXPECT_EQ(traits::lookup_collatename(n.data(), n.data() + n.size()), this->s(c.chars)) << c.name;
    }
}

TYPED_TEST(c_traits_test, wrapper_supplies_the_missing_operations)
{
    typename TestFixture::wrapped t;
    const TypeParam open = '(', w = 'w', W = 'W', b = 'b', Q = 'Q';
    EXPECT_EQ(t.syntax_type(open), syntax_open_mark);
    // Unescaped, w has no special syntax; it becomes a class only through the escape table.
    EXPECT_EQ(t.syntax_type(w), 0);
    EXPECT_EQ(t.escape_syntax_type(w), escape_type_class);
    EXPECT_EQ(t.escape_syntax_type(W), escape_type_not_class);
    EXPECT_EQ(t.escape_syntax_type(b), escape_type_word_assert);
    EXPECT_EQ(t.escape_syntax_type(Q), escape_type_Q);
    EXPECT_EQ(t.tolower(static_cast<TypeParam>('Q')), static_cast<TypeParam>('q'));
    EXPECT_EQ(t.toupper(static_cast<TypeParam>('q')), static_cast<TypeParam>('Q'));
    EXPECT_EQ(t.translate(static_cast<TypeParam>('Q'), true), static_cast<TypeParam>('q'));
    EXPECT_EQ(t.translate(static_cast<TypeParam>('Q'), false), static_cast<TypeParam>('Q'));
    EXPECT_EQ(t.error_string(error_brace), "Unmatched { or \\{");

    // "ff}" in radix 16 gives 15 * 16 + 15 = 255 and stops at the brace, having advanced 2. One
    // above INT_MAX yields -1 and leaves the pointer at the start, just as text without a leading
    // digit does.
    struct case_t {
        const char* text;
        int radix;
        int value;
        int advance;
    } const numbers[] = {
        {"12z", 10, 12, 2}, {"z", 10, -1, 0}, {"", 10, -1, 0}, {"ff}", 16, 255, 2},
        {"2147483647", 10, INT_MAX, 10}, {"2147483648", 10, -1, 0}, {"12,5", 10, 12, 2},
    };
    for (const case_t& c : numbers) {
        const auto text = this->s(c.text);
        // This must be a variable, since toi moves it past the digits it consumes; the advance is
        // then measured from the start of the text.
        const TypeParam* p = text.data();
        EXPECT_EQ(t.toi(p, text.data() + text.size(), c.radix), c.value) << c.text;
        EXPECT_EQ(p - text.data(), c.advance) << c.text;
    }
    const TypeParam chars[] = {'a', 'b', 0};
    EXPECT_EQ(TestFixture::wrapped::length(chars), 2u);
}

} // namespace
