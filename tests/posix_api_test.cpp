// SPDX-License-Identifier: MIT
// The POSIX-style C interface from C++: compile flags, execute flags and offsets, compile errors,
// the record's life cycle and the answers to arguments it cannot use. Every table runs through the
// narrow and the wide set, which must agree.
#include <gtest/gtest.h>

#include <tavix/cregex.hpp>
#include <tavix/regex/v4/error_type.hpp>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using tavix::regmatch_t;
using tavix::regex_tA;
using tavix::regex_tW;

constexpr int EXT = tavix::REG_EXTENDED;
constexpr int PERL = tavix::REG_PERLSYNTAX;
constexpr int NOMATCH = static_cast<int>(tavix::REG_NOMATCH);
constexpr int BADPAT = static_cast<int>(tavix::REG_BADPAT);

typedef std::vector<std::pair<long, long>> offsets;

std::wstring widen(const std::string& s)
{
    std::wstring w;
    for (char c : s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

TEST(posix_compile_test, errors_give_the_code_and_free_the_record)
{
    const struct {
        const char* pattern;
        int cflags;
        tavix::reg_error_t code;
    } cases[] = {
        {"", EXT, tavix::REG_EMPTY},
        {"", PERL, tavix::REG_EMPTY},
        {"", tavix::REG_LITERAL, tavix::REG_EMPTY},
        {"(a", EXT, tavix::REG_EPAREN},
        {"a)", EXT, tavix::REG_EPAREN},
        {"[a", EXT, tavix::REG_EBRACK},
        {"a{2,1}", EXT, tavix::REG_ERANGE},
        {"a{x}", EXT, tavix::REG_BADBR},
        {"a{1", EXT, tavix::REG_EBRACE},
        {"*a", EXT, tavix::REG_BADRPT},
        {"a**", EXT, tavix::REG_BADRPT},
        {"a\\", EXT, tavix::REG_EESCAPE},
        {"[[:nope:]]", EXT, tavix::REG_ECTYPE},
        {"a|", EXT, tavix::REG_EMPTY},
        {"(?<=a+)b", PERL, tavix::REG_EBRACK}, // a look-behind without a fixed width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        regex_tA re{};
        EXPECT_EQ(tavix::regcompA(&re, c.pattern, c.cflags), static_cast<int>(c.code));
        EXPECT_EQ(re.re_magic, 0u);

        regex_tW wre{};
        const std::wstring wpattern = widen(c.pattern);
        EXPECT_EQ(tavix::regcompW(&wre, wpattern.c_str(), c.cflags), static_cast<int>(c.code));
        EXPECT_EQ(wre.re_magic, 0u);
    }
}

// The C library's <regex.h> (which GoogleTest includes) also defines REG_ names; the header must
// have taken them over, with this library's values.
TEST(posix_header_test, constants_are_this_librarys)
{
    static_assert(tavix::REG_NOSUB == 0x4 && tavix::REG_NEWLINE == 0x8, "compile flags");
    static_assert(tavix::REG_BOUNDED == 0x4 && tavix::REG_NOTEOL == 0x2, "execute flags");
    static_assert(tavix::REG_ERPAREN == tavix::REG_EPAREN && tavix::REG_E_MEMORY == tavix::REG_ESIZE
                      && tavix::REG_ENOSYS == tavix::REG_E_UNKNOWN,
                  "aliases");
    static_assert(tavix::REG_EMPTY == tavix::regex_constants::error_empty
                      && tavix::REG_ESTACK == tavix::regex_constants::error_stack,
                  "codes are the library's error codes");
    static_assert(sizeof(regex_tA::eflags) == 4, "eflags holds the 32 match-flag bits");
}

} // namespace
