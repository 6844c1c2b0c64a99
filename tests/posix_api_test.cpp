// SPDX-License-Identifier: MIT
// The POSIX-style C interface from C++: compile flags, execute flags and offsets, compile errors,
// the record's life cycle and the answers to arguments it cannot use. Every table runs through the
// narrow and the wide set, which must agree.
#include <gtest/gtest.h>

#include <tavix/cregex.hpp>
#include <tavix/regex/v4/error_type.hpp>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "engine_switch.hpp"
#include "prefilter_switch.hpp"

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

// The outcome of one compile and execute: the codes and the array as it stands afterwards.
struct outcome {
    int compiled = -1;
    int executed = -1;
    size_t nsub = 0;
    offsets array;

    bool operator==(const outcome& o) const
    {
        return compiled == o.compiled && executed == o.executed && nsub == o.nsub
               && array == o.array;
    }
};

std::ostream& operator<<(std::ostream& os, const outcome& o)
{
    os << "compile " << o.compiled << " exec " << o.executed << " nsub " << o.nsub << " [";
    for (const auto& p : o.array)
        os << " (" << p.first << "," << p.second << ")";
    return os << " ]";
}

// Runs pattern and text (both may hold NULs: the pattern goes through REG_USEENDP, the text
// through REG_BOUNDED when a range is given) with n entries, each prefilled with (99, 99) so that
// entries the call did not write show up. range_so < 0: no REG_BOUNDED.
template <class Record, class Char>
outcome run(int (*comp)(Record*, const Char*, int), int (*exec)(const Record*, const Char*,
                                                                  tavix::regsize_t, regmatch_t*, int),
            void (*release)(Record*), const std::basic_string<Char>& pattern, int cflags,
            const std::basic_string<Char>& text, int eflags, size_t n, long range_so = -1,
            long range_eo = -1)
{
    outcome out;
    Record re{};
    re.re_endp = pattern.data() + pattern.size();
    out.compiled = comp(&re, pattern.c_str(), cflags | tavix::REG_USEENDP);
    if (out.compiled != 0)
        return out;
    out.nsub = re.re_nsub;
    std::vector<regmatch_t> array(n + 1, regmatch_t{99, 99});
    if (range_so >= 0) {
        array[0].rm_so = range_so;
        array[0].rm_eo = range_eo;
        eflags |= tavix::REG_BOUNDED;
    }
    out.executed = exec(&re, text.c_str(), n, array.data(), eflags);
    for (size_t i = 0; i < n + 1; ++i)
        out.array.push_back({array[i].rm_so, array[i].rm_eo});
    release(&re);
    return out;
}

outcome run_narrow(const std::string& pattern, int cflags, const std::string& text, int eflags,
                   size_t n, long so = -1, long eo = -1)
{
    return run<regex_tA, char>(tavix::regcompA, tavix::regexecA, tavix::regfreeA, pattern, cflags,
                               text, eflags, n, so, eo);
}

outcome run_wide(const std::string& pattern, int cflags, const std::string& text, int eflags,
                 size_t n, long so = -1, long eo = -1)
{
    return run<regex_tW, wchar_t>(tavix::regcompW, tavix::regexecW, tavix::regfreeW, widen(pattern),
                                  cflags, widen(text), eflags, n, so, eo);
}

struct exec_case {
    const char* pattern;
    int cflags;
    std::string text;
    int eflags;
    int rc;          // expected result of regexec
    offsets expect;  // expected array entries; n is their count. Ignored unless rc is 0.
    long so = -1, eo = -1; // REG_BOUNDED range
};

void check(const exec_case& c)
{
    const outcome narrow = run_narrow(c.pattern, c.cflags, c.text, c.eflags, c.expect.size(), c.so, c.eo);
    SCOPED_TRACE(std::string("pattern «") + c.pattern + "» text «" + c.text + "»");
    ASSERT_EQ(narrow.compiled, 0);
    EXPECT_EQ(narrow.executed, c.rc);
    offsets want = c.rc == 0 ? c.expect : offsets(c.expect.size(), {99, 99});
    if (c.rc != 0 && c.so >= 0 && !want.empty())
        want[0] = {c.so, c.eo}; // the range the caller put there
    want.push_back({99, 99}); // the entry past n is never written
    EXPECT_EQ(narrow.array, want);
    EXPECT_EQ(run_wide(c.pattern, c.cflags, c.text, c.eflags, c.expect.size(), c.so, c.eo), narrow);
}

TEST(posix_exec_test, compile_flags_and_offsets)
{
    const exec_case cases[] = {
        // POSIX rules for extended patterns: leftmost-longest.
        {"a|ab", EXT, "abc", 0, 0, {{0, 2}}},
        {"(a|ab)(c|bcd)", EXT, "xabcd", 0, 0, {{1, 5}, {1, 2}, {2, 5}}},
        {"b+", EXT, "abbbc", 0, 0, {{1, 4}}},
        // Perl syntax: the first alternative that matches; it wins over REG_EXTENDED.
        {"a|ab", PERL, "abc", 0, 0, {{0, 1}}},
        {"a|ab", PERL | EXT, "abc", 0, 0, {{0, 1}}},
        {"a+?", PERL, "aaa", 0, 0, {{0, 1}}},
        {"(?=b)", PERL, "ab", 0, 0, {{1, 1}}},
        // Regressions found by the comparison with the C library: a second way through one
        // iteration was taken for an empty iteration («(a|a){2}» matched «a»), and a nullable
        // group under a repeat looped into the state budget (REG_E_UNKNOWN for «(b*)*c»).
        {"(a|a){2}", EXT, "a", 0, NOMATCH, {{0, 0}}},
        {"(b.|b+b){2}", EXT, "bb", 0, NOMATCH, {{0, 0}}},
        {"(b*)*c", EXT, "b", 0, NOMATCH, {{0, 0}}},
        {"(b*)*c", PERL, "bbx", 0, NOMATCH, {{0, 0}}},
        // Groups that took no part, and entries past the groups, read -1.
        {"(a)|(b)", EXT, "b", 0, 0, {{0, 1}, {-1, -1}, {0, 1}}},
        {"(a)", EXT, "a", 0, 0, {{0, 1}, {0, 1}, {-1, -1}, {-1, -1}}},
        {"(a)(b)", EXT, "ab", 0, 0, {{0, 2}}},
        {"(a)(b)", EXT, "ab", 0, 0, {}}, // n = 0: only the answer
        {"(a)(b)", EXT, "xy", 0, NOMATCH, {{0, 0}, {0, 0}}},
        // REG_NOSUB: no groups, so every entry but the first reads -1.
        {"(a)(b)", EXT | tavix::REG_NOSUB, "ab", 0, 0, {{0, 2}, {-1, -1}, {-1, -1}}},
        // REG_ICASE.
        {"ab", EXT | tavix::REG_ICASE, "xAb", 0, 0, {{1, 3}}},
        {"[a-c]+", EXT | tavix::REG_ICASE, "xAbC", 0, 0, {{1, 4}}},
        {"ab", EXT, "xAb", 0, NOMATCH, {{0, 0}}},
        // REG_NEWLINE: the dot stops at line separators.
        {"a.b", EXT, "a\nb", 0, 0, {{0, 3}}},
        {"a.b", EXT | tavix::REG_NEWLINE, "a\nb", 0, NOMATCH, {{0, 0}}},
        {"a.b", EXT | tavix::REG_NEWLINE, "a\nbaxb", 0, 0, {{3, 6}}},
        // REG_LITERAL, with and without REG_EXTENDED.
        {"a.b(", tavix::REG_LITERAL, "xa.b(", 0, 0, {{1, 5}}},
        {"a.b(", EXT | tavix::REG_LITERAL, "a.b(", 0, 0, {{0, 4}}},
        {"a.b", tavix::REG_LITERAL, "axb", 0, NOMATCH, {{0, 0}}},
        {"A.", tavix::REG_LITERAL | tavix::REG_ICASE, "xa.", 0, 0, {{1, 3}}},
        // REG_SETESCAPES: a backslash in a set escapes; without it, it is itself.
        {"[\\n]", EXT, "x\\", 0, 0, {{1, 2}}},
        {"[\\n]", EXT, "xn", 0, 0, {{1, 2}}},
        {"[\\n]", EXT, "x\n", 0, NOMATCH, {{0, 0}}},
        {"[\\n]", EXT | tavix::REG_SETESCAPES, "x\n", 0, 0, {{1, 2}}},
        {"[\\n]", EXT | tavix::REG_SETESCAPES, "x\\n", 0, NOMATCH, {{0, 0}}},
        // REG_NLALT is accepted and changes nothing.
        {"a|b", EXT | tavix::REG_NLALT, "b", 0, 0, {{0, 1}}},
        // REG_NOTBOL and REG_NOTEOL act at the ends of the text only: ^ and $ are line anchors.
        {"^a", EXT, "ab", tavix::REG_NOTBOL, NOMATCH, {{0, 0}}},
        {"^b", EXT, "a\nb", tavix::REG_NOTBOL, 0, {{2, 3}}},
        {"a$", EXT, "ba", tavix::REG_NOTEOL, NOMATCH, {{0, 0}}},
        {"a$", EXT, "a\nb", tavix::REG_NOTEOL, 0, {{0, 1}}},
        {"^$", EXT, "", tavix::REG_NOTBOL, NOMATCH, {{0, 0}}},
        {"^$", EXT, "", 0, 0, {{0, 0}}},
        // REG_BOUNDED: only the range is searched; offsets still count from buf.
        {"ab", EXT, "xxxxxab", 0, 0, {{5, 7}}, 5, 7},
        {"ab", EXT, "abxab", 0, NOMATCH, {{0, 0}}, 1, 4},
        {"b", EXT, std::string("a\0b", 3), 0, 0, {{2, 3}}, 0, 3},
        {"^a", EXT, "aa", 0, 0, {{1, 2}}, 1, 2},
        {"^a", EXT, "aa", tavix::REG_NOTBOL, NOMATCH, {{0, 0}}, 1, 2},
        {"a$", EXT, "aab", 0, 0, {{1, 2}}, 0, 2},
        {"(x)?y*", EXT, "abc", 0, 0, {{3, 3}, {-1, -1}}, 3, 3},
    };
    for (const exec_case& c : cases)
        check(c);
}

TEST(posix_exec_test, basic_syntax_is_the_default)
{
    const exec_case cases[] = {
        // Without REG_EXTENDED: \( \) group, \{ \} bound, + ? | ( { are ordinary characters.
        {"\\(a\\)\\{2\\}", 0, "xaa", 0, 0, {{1, 3}, {2, 3}}},
        {"a+", 0, "aa+", 0, 0, {{1, 3}}},
        {"(a|b)", 0, "x(a|b)", 0, 0, {{1, 6}}},
        {"a{2}", 0, "a{2}", 0, 0, {{0, 4}}},
        {"*a", 0, "x*a", 0, 0, {{1, 3}}},
        // Back-references, which extended syntax does not have.
        {"\\(a*\\)b\\1", 0, "aabaa", 0, 0, {{0, 5}, {0, 2}}},
        // Leftmost-longest, as in extended syntax.
        {"a*\\(ab\\)*", 0, "aabab", 0, 0, {{0, 5}, {3, 5}}},
        {"^a", 0, "ba", 0, NOMATCH, {{0, 0}}},
        {"^a", 0, "ab", tavix::REG_NOTBOL, NOMATCH, {{0, 0}}},
        {"a.c", tavix::REG_ICASE, "xAbC", 0, 0, {{1, 4}}},
    };
    for (const exec_case& c : cases)
        check(c);
}

TEST(posix_exec_test, embedded_nul_in_the_pattern)
{
    // The table above passes patterns as C strings; this one must keep its NUL.
    const std::string pattern("a\0b", 3);
    const std::string text("xa\0b", 4);
    const outcome o = run_narrow(pattern, EXT, text, 0, 1, 0, 4);
    EXPECT_EQ(o.executed, 0);
    EXPECT_EQ(o.array[0], std::make_pair(1L, 4L));
    EXPECT_EQ(run_wide(pattern, EXT, text, 0, 1, 0, 4), o);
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
        regmatch_t m[1] = {{99, 99}};
        EXPECT_EQ(tavix::regexecA(&re, "a", 1, m, 0), BADPAT);
        EXPECT_EQ(m[0].rm_so, 99);

        regex_tW wre{};
        const std::wstring wpattern = widen(c.pattern);
        EXPECT_EQ(tavix::regcompW(&wre, wpattern.c_str(), c.cflags), static_cast<int>(c.code));
        EXPECT_EQ(wre.re_magic, 0u);
        EXPECT_EQ(tavix::regexecW(&wre, L"a", 1, m, 0), BADPAT);
    }
}

// A compiled record, freed when the test ends.
class posix_record_test : public ::testing::Test {
protected:
    void TearDown() override
    {
        tavix::regfreeA(&m_re);
        tavix::regfreeW(&m_wre);
    }
    regex_tA m_re{};
    regex_tW m_wre{};
};

TEST_F(posix_record_test, compile_marks_and_counts_recompile_replaces_free_clears)
{
    ASSERT_EQ(tavix::regcompA(&m_re, "(a)(b(c))", EXT), 0);
    EXPECT_EQ(m_re.re_magic, tavix::magic_value);
    EXPECT_NE(m_re.guts, nullptr);
    EXPECT_EQ(m_re.re_nsub, 3u);

    // Recompiling reuses the record; the old program is gone.
    ASSERT_EQ(tavix::regcompA(&m_re, "x+", EXT), 0);
    EXPECT_EQ(m_re.re_nsub, 0u);
    regmatch_t m[2];
    EXPECT_EQ(tavix::regexecA(&m_re, "abc", 2, m, 0), NOMATCH);
    EXPECT_EQ(tavix::regexecA(&m_re, "axxb", 2, m, 0), 0);
    EXPECT_EQ(m[0].rm_so, 1);
    EXPECT_EQ(m[0].rm_eo, 3);
    EXPECT_EQ(m[1].rm_so, -1);

    // A failing recompile frees the record.
    EXPECT_EQ(tavix::regcompA(&m_re, "x(", EXT), static_cast<int>(tavix::REG_EPAREN));
    EXPECT_EQ(m_re.re_magic, 0u);
    EXPECT_EQ(tavix::regexecA(&m_re, "x", 2, m, 0), BADPAT);

    // ... and the record compiles again afterwards; freeing twice is harmless.
    ASSERT_EQ(tavix::regcompA(&m_re, "y", EXT), 0);
    tavix::regfreeA(&m_re);
    EXPECT_EQ(m_re.re_magic, 0u);
    tavix::regfreeA(&m_re);
    EXPECT_EQ(m_re.re_magic, 0u);

    ASSERT_EQ(tavix::regcompW(&m_wre, L"(a)", EXT), 0);
    EXPECT_EQ(m_wre.re_magic, tavix::wmagic_value);
    EXPECT_EQ(m_wre.re_nsub, 1u);
}

TEST_F(posix_record_test, a_record_without_the_marker_is_not_searched)
{
    ASSERT_EQ(tavix::regcompA(&m_re, "a", EXT), 0);
    regex_tA copy = m_re;
    regmatch_t m[1] = {{99, 99}};
    // The wide marker in a narrow record, and no marker at all: REG_BADPAT, nothing written.
    for (uint32_t magic : {tavix::wmagic_value, 0u, tavix::magic_value + 1}) {
        copy.re_magic = magic;
        EXPECT_EQ(tavix::regexecA(&copy, "a", 1, m, 0), BADPAT);
        EXPECT_EQ(m[0].rm_so, 99);
    }
    EXPECT_NE(tavix::magic_value, tavix::wmagic_value);
    EXPECT_NE(tavix::magic_value, 0u);
    EXPECT_NE(tavix::wmagic_value, 0u);
    EXPECT_EQ(tavix::regexecA(&m_re, "a", 1, m, 0), 0);
}

TEST_F(posix_record_test, arguments_the_calls_cannot_use)
{
    regmatch_t m[1] = {{99, 99}};
    EXPECT_EQ(tavix::regcompA(nullptr, "a", EXT), BADPAT);
    EXPECT_EQ(tavix::regcompA(&m_re, nullptr, EXT), BADPAT);
    EXPECT_EQ(m_re.re_magic, 0u);

    // REG_USEENDP without an end, or with one before the pattern.
    const char text[] = "xabc";
    const char* pattern = text + 1;
    m_re.re_endp = nullptr;
    EXPECT_EQ(tavix::regcompA(&m_re, pattern, EXT | tavix::REG_USEENDP), BADPAT);
    m_re.re_endp = text;
    EXPECT_EQ(tavix::regcompA(&m_re, pattern, EXT | tavix::REG_USEENDP), BADPAT);
    m_re.re_endp = pattern; // the empty pattern is a pattern error, not a bad argument
    EXPECT_EQ(tavix::regcompA(&m_re, pattern, EXT | tavix::REG_USEENDP),
              static_cast<int>(tavix::REG_EMPTY));
    m_re.re_endp = pattern + 2;
    ASSERT_EQ(tavix::regcompA(&m_re, pattern, EXT | tavix::REG_USEENDP), 0);
    EXPECT_EQ(tavix::regexecA(&m_re, "xabc", 1, m, 0), 0);
    EXPECT_EQ(m[0].rm_so, 1);
    EXPECT_EQ(m[0].rm_eo, 3);

    // A bad argument to regcomp frees a compiled record, as any failed compile does.
    EXPECT_EQ(tavix::regcompA(&m_re, nullptr, EXT), BADPAT);
    EXPECT_EQ(m_re.re_magic, 0u);

    ASSERT_EQ(tavix::regcompA(&m_re, "a", EXT), 0);
    m[0] = {99, 99};
    EXPECT_EQ(tavix::regexecA(nullptr, "a", 1, m, 0), BADPAT);
    EXPECT_EQ(tavix::regexecA(&m_re, nullptr, 1, m, 0), BADPAT);
    EXPECT_EQ(tavix::regexecA(&m_re, "a", 1, nullptr, 0), BADPAT);
    EXPECT_EQ(tavix::regexecA(&m_re, "a", 0, nullptr, tavix::REG_BOUNDED), BADPAT);
    EXPECT_EQ(tavix::regexecA(&m_re, "a", 0, nullptr, 0), 0); // n = 0 needs no array
    EXPECT_EQ(tavix::regexecA(&m_re, "b", 0, nullptr, 0), NOMATCH);
    for (const regmatch_t range : {regmatch_t{-1, 1}, regmatch_t{1, 0}}) {
        m[0] = range;
        EXPECT_EQ(tavix::regexecA(&m_re, "aa", 1, m, tavix::REG_BOUNDED), BADPAT);
        EXPECT_EQ(m[0].rm_so, range.rm_so);
    }
    tavix::regfreeA(nullptr);
    tavix::regfreeW(nullptr);

    ASSERT_EQ(tavix::regcompW(&m_wre, L"a", EXT), 0);
    EXPECT_EQ(tavix::regexecW(&m_wre, nullptr, 1, m, 0), BADPAT);
    EXPECT_EQ(tavix::regexecW(&m_wre, L"a", 1, nullptr, 0), BADPAT);
    EXPECT_EQ(tavix::regcompW(&m_wre, nullptr, EXT), BADPAT);
    EXPECT_EQ(m_wre.re_magic, 0u);
}

TEST_F(posix_record_test, a_runaway_search_reports_unknown_and_leaves_the_record_usable)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    // And every start tried: the scan for the required final literal, absent from the text,
    // would settle these searches before any attempt.
    const prefilters_set plain(false);
    // Nested repeats that cannot end in a match: the state budget stops the search.
    ASSERT_EQ(tavix::regcompA(&m_re, "(x+x+)+y", PERL), 0);
    const std::string text(3000, 'x');
    regmatch_t m[1] = {{99, 99}};
    EXPECT_EQ(tavix::regexecA(&m_re, text.c_str(), 1, m, 0), static_cast<int>(tavix::REG_E_UNKNOWN));
    EXPECT_EQ(m[0].rm_so, 99);
    EXPECT_EQ(tavix::regexecA(&m_re, "xxy", 1, m, 0), 0);
    EXPECT_EQ(m[0].rm_eo, 3);

    ASSERT_EQ(tavix::regcompW(&m_wre, L"(x+x+)+y", PERL), 0);
    const std::wstring wtext(3000, L'x');
    EXPECT_EQ(tavix::regexecW(&m_wre, wtext.c_str(), 1, m, 0), static_cast<int>(tavix::REG_E_UNKNOWN));
}

TEST_F(posix_record_test, messages_of_a_compiled_record_come_from_its_traits)
{
    ASSERT_EQ(tavix::regcompA(&m_re, "a", EXT), 0);
    ASSERT_EQ(tavix::regcompW(&m_wre, L"a", EXT), 0);
    char buf[64];
    wchar_t wbuf[64];
    EXPECT_EQ(tavix::regerrorA(static_cast<int>(tavix::REG_EBRACK), &m_re, buf, sizeof buf), 18u);
    EXPECT_STREQ(buf, "Unmatched [ or [^");
    EXPECT_EQ(tavix::regerrorW(static_cast<int>(tavix::REG_EBRACK), &m_wre, wbuf, 64), 18u);
    EXPECT_EQ(std::wstring(wbuf), L"Unmatched [ or [^");
    // The name modes do not depend on the record.
    EXPECT_EQ(tavix::regerrorA(tavix::REG_CODENAME | 2, &m_re, buf, sizeof buf), 11u);
    EXPECT_STREQ(buf, "REG_BADPAT");
}

// A compiled record is read-only to regexec and regerror, so several threads may use one at once.
TEST(posix_api_threads, one_record_searched_from_several_threads)
{
    regex_tA re{};
    ASSERT_EQ(tavix::regcompA(&re, "(a|ab)(c|bcd)(d*)", EXT), 0);
    std::vector<int> bad(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&re, &bad, t] {
            for (int i = 0; i < 500; ++i) {
                regmatch_t m[4];
                char buf[32];
                if (tavix::regexecA(&re, "xabcdd", 4, m, 0) != 0 || m[0].rm_so != 1 || m[0].rm_eo != 6
                    || m[1].rm_eo != 3 || m[3].rm_so != 4)
                    ++bad[t];
                if (tavix::regerrorA(static_cast<int>(tavix::REG_EBRACE), &re, buf, sizeof buf) != 18)
                    ++bad[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
    tavix::regfreeA(&re);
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
