// SPDX-License-Identifier: MIT
// The narrow (A) and the wide (W) C functions are one implementation over the character type.
// These tables run every regerror mode with its buffer rules through both sets, where a slip in
// character size (a length counted in the wrong unit, a name compared or copied as the other
// type) would show in one set only.
#include <tavix/cregex.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using tavix::regex_tA;
using tavix::regex_tW;
using tavix::regsize_t;

// One set of the C functions, chosen by character type.
template <class charT>
struct c_set;

template <>
struct c_set<char> {
    typedef regex_tA record;
    static regsize_t describe(int code, const record* e, char* buf, regsize_t size)
    {
        return tavix::regerrorA(code, e, buf, size);
    }
};

template <>
struct c_set<wchar_t> {
    typedef regex_tW record;
    static regsize_t describe(int code, const record* e, wchar_t* buf, regsize_t size)
    {
        return tavix::regerrorW(code, e, buf, size);
    }
};

template <class charT>
std::basic_string<charT> text_of(const char* s)
{
    return std::basic_string<charT>(s, s + std::strlen(s));
}

template <class charT>
class posix_sets_test : public ::testing::Test {};

typedef ::testing::Types<char, wchar_t> char_types;
TYPED_TEST_SUITE(posix_sets_test, char_types);

struct describe_case {
    int code;
    const char* name;   // the record's re_endp; nullptr leaves it null
    bool named;         // whether a record is passed at all (false: a null record)
    bool null_buf;      // the buffer argument is null, whatever its size says
    regsize_t buf_size; // characters offered
    regsize_t result;   // expected return value
    const char* text;   // expected answer in the buffer; nullptr: the buffer is not touched
};

TYPED_TEST(posix_sets_test, describe_answers_and_buffer_rules_agree)
{
    typedef TypeParam charT;
    typedef c_set<charT> set;
    const int CODENAME = tavix::REG_CODENAME;
    const int NAMECODE = tavix::REG_NAMECODE;
    const describe_case cases[] = {
        // Messages: "Success" needs 8 characters with its terminator.
        {0, nullptr, false, false, 7, 8, nullptr},
        {0, nullptr, false, false, 8, 8, "Success"},
        {7, nullptr, false, false, 64, 18, "Unmatched [ or [^"},
        {7, nullptr, false, false, 0, 18, nullptr},
        {7, nullptr, false, true, 100, 18, nullptr}, // a null buffer counts as size 0
        // Names: "REG_EPAREN" needs 11.
        {CODENAME | 8, nullptr, false, false, 10, 11, nullptr},
        {CODENAME | 8, nullptr, false, false, 11, 11, "REG_EPAREN"},
        {CODENAME | 14, nullptr, false, false, 64, 10, "REG_EMPTY"},
        {CODENAME | 17, nullptr, false, false, 64, 10, "REG_EMPTY"},
        {CODENAME | 20, nullptr, false, false, 64, 14, "REG_E_UNKNOWN"},
        {CODENAME | 16, nullptr, false, false, 64, 0, nullptr},
        {CODENAME | 21, nullptr, false, false, 64, 0, nullptr},
        // Codes of names: whole names only, "0" for any other.
        {NAMECODE, "REG_EMPTY", true, false, 2, 3, nullptr},
        {NAMECODE, "REG_EMPTY", true, false, 3, 3, "14"},
        {NAMECODE, "REG_BADPAT", true, false, 64, 2, "2"},
        {NAMECODE, "REG_BADPA", true, false, 64, 2, "0"},
        {NAMECODE, "REG_BADPATX", true, false, 64, 2, "0"},
        {NAMECODE, "REG_EEND", true, false, 64, 2, "0"},
        {NAMECODE, nullptr, true, false, 64, 0, nullptr},
        {NAMECODE, nullptr, false, false, 64, 0, nullptr},
        // A code without a message empties a buffer that has room.
        {21, nullptr, false, false, 64, 0, ""},
        {-1000, nullptr, false, false, 64, 0, ""},
        {21, nullptr, false, false, 0, 0, nullptr},
    };
    for (const describe_case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " name " + (c.name ? c.name : "(null)") + " size "
                     + std::to_string(c.buf_size));
        const std::basic_string<charT> name = c.name ? text_of<charT>(c.name) : std::basic_string<charT>();
        typename set::record e{};
        e.re_endp = c.name ? name.c_str() : nullptr;

        charT buf[64];
        std::fill(std::begin(buf), std::end(buf), charT('z'));
        EXPECT_EQ(set::describe(c.code, c.named ? &e : nullptr, c.null_buf ? nullptr : buf, c.buf_size),
                  c.result);

        const std::basic_string<charT> want = c.text ? text_of<charT>(c.text) : std::basic_string<charT>();
        const std::size_t written = c.text ? want.size() + 1 : 0;
        if (c.text != nullptr) {
            EXPECT_EQ(std::basic_string<charT>(buf, std::find(std::begin(buf), std::end(buf), charT())), want);
        }
        for (std::size_t i = written; i < std::size(buf); ++i)
            ASSERT_EQ(buf[i], charT('z')) << "written past the answer at " << i;
    }
}

} // namespace
