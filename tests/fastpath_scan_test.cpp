// SPDX-License-Identifier: MIT
// The matcher's start-position scans (memchr, the small byte-set compare, the leading-literal
// check, the line-separator scan) and the traits' narrow class and fold tables, checked against
// searches that never scan: one anchored attempt at each position in turn. The rows sit on the
// scans' edges: vector-width boundaries, NUL and high-bit bytes, the text end, partial matches.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include "engine_switch.hpp"
#include "prefilter_switch.hpp"

#include <locale>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace tavix;
using namespace tavix::regex_constants;

typedef std::pair<long, long> span; // whole match as offsets; {-1, -1}: none

struct row {
    std::string pattern;
    syntax_option_type options;
    match_flag_type flags;
    std::string text;
    long start; // the searched range starts here; match_prev_avail is set when it is not 0
    span expected;
};

std::string s(const char* p, std::size_t n) { return std::string(p, n); }

const syntax_option_type ic = regex_constants::icase;
const match_flag_type none = match_default;

// clang-format off
const std::vector<row> rows = {
    // One start byte: memchr, then the leading literal.
    {"Sherlock", perl, none, "Shirley Sherlock", 0, {8, 16}},
    {"Sherlock", perl, none, "xxxxxxxxxxxxxxxxxxxxxxxxSherlock", 0, {24, 32}},  // at the very end
    {"Sherlock", perl, none, "Sherlocx Sherloc", 0, {-1, -1}},                   // cut short at the end
    {"Sherlock", perl, match_partial, "Sherlocx Sherloc", 0, {9, 16}},
    {"Sherlock", perl, match_partial, "a Sherlock Sher", 0, {2, 10}},
    {"Sherlock", perl, match_partial, "Sherlock", 3, {-1, -1}},
    {"S", perl, none, "xxxS", 3, {3, 4}},
    {"\\x00b", perl, none, s("a\0\0b\0", 5), 0, {2, 4}},                         // NUL start byte
    {"\\x00", perl, none, s("abc\0", 4), 0, {3, 4}},
    {"\\xe9t\\xe9", perl, none, "\xe9t\xc9 \xe9t\xe9", 0, {4, 7}},               // high-bit start byte
    // Two and three start bytes: the vector compare and its tail.
    {"cat|dog|eel", perl, none, "xxxxxxxxxxxxxxxdog", 0, {15, 18}},
    {"cat|dog|eel", perl, none, "xxxxxxxxxxxxxxxxeel", 0, {16, 19}},
    {"cat|dog|eel", perl, none, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxca cat", 0, {34, 37}},
    {"cat|dog|eel", perl, none, "cxdxexxxxxxxxxxxxxxxxxxxxxxxxxxxxe", 0, {-1, -1}},
    {"\\x00|a", perl, none, s("xxxxxxxxxxxxxxxxxxx\0a", 21), 0, {19, 20}},
    {"sherlock", perl | ic, none, "xxxxxxxxxxxxxxxxxSHERLOCK", 0, {17, 25}},
    {"sherlock", perl | ic, none, "Sherlocx sHeRlOcK", 0, {9, 17}},
    {"sherlock", perl | ic, match_partial, "xxxxxxxxxxxxxxxxxsHERL", 0, {17, 22}},
    // Case folding of bytes the classic locale leaves alone.
    {"\\xc4x", perl | ic, none, "\xe4x \xc4X", 0, {3, 5}},
    {"\\xe4", perl | ic, none, "\xc4", 0, {-1, -1}},
    // Four or more start bytes: the map loop.
    {"[a-d]x", perl, none, "zzzzezzdx", 0, {7, 9}},
    {"[[:digit:]]+", perl, none, "abc\xb2\xb3 42", 0, {6, 8}},
    // A leading literal that may not decide: a case switch, alternatives, the dot and NUL.
    {"abc(?i)D", perl, none, "abcd", 0, {0, 4}},
    {"(?i)abc", perl, none, "xABC", 0, {1, 4}},
    {"ab|ac", perl, none, "aaac", 0, {2, 4}},
    {".a", perl, match_not_dot_null, s("\0a\0ba", 5), 0, {3, 5}},
    {"a.", perl, match_not_dot_null, s("a\0ab", 4), 0, {2, 4}},
    // Continuing mid-text: the character before the start counts.
    {"\\bab", perl, none, "xab ab", 1, {4, 6}},
    {"\\bab", perl, match_prev_avail, "xab ab", 1, {4, 6}},
    {"^ab", perl, none, "x\nab", 2, {2, 4}},
    {"^ab", perl, none, "xxab\nab", 2, {5, 7}},
    // Line starts: every separator byte, never between CR and LF, the text end.
    {"^#i", perl, none, "x #i\f#i", 0, {5, 7}},
    {"^#i", perl, none, "x #i\r#i", 0, {5, 7}},
    {"^#i", perl, none, "xxxxxxxxxxxxxxxxxxxxxxx #i\r\n#i", 0, {28, 30}},
    {"^$", perl, none, "abc\r\n", 0, {5, 5}},
    {"^\\n", perl, none, "ab\r\n", 0, {-1, -1}},
    {"^b", perl, match_not_bol, "b\nb", 0, {2, 3}},
    // Classes from the narrow table.
    {"[[:blank:]]", perl, none, "a\n\f\r\v\tb", 0, {4, 5}},            // \v: a space, no separator
    {"\\s+", perl, none, "a\v\f\r\n b", 0, {1, 6}},
    {"\\w+", perl, none, "\xaa\xb5\xba_a1", 0, {3, 6}},
    {"[[:punct:]]", perl, none, "ab\x7f~", 0, {3, 4}},
    {"\\W", perl, none, "ab_9\x80", 0, {4, 5}},
    // A leading word boundary before word characters only: attempts at word starts alone.
    {"\\b(\\w+)\\s+\\1\\b", perl, none, "the then then end", 0, {4, 13}},
    {"\\b[A-Z][a-z]+", perl, none, "xAbc Abc", 0, {5, 8}},
    {"\\b\\w+", perl, none, "abc def", 1, {4, 7}},
    {"\\b\\w+", perl, match_not_bow, "abc def", 0, {4, 7}},
    {"\\b\\w+", perl, none, "__\xe9x", 2, {3, 4}},
    {"(?:\\b\\w)+", perl, none, "ab c", 0, {0, 1}},
    // Literal sets: vector boundaries, the text end, NUL and high-bit bytes, case variants.
    {"\\b(?:cat|dog)s?\\b", perl, none, "xcat dogs", 0, {5, 9}},
    {"(?:Holmes|Watson)", perl, none, std::string(31, 'x') + "Watson", 0, {31, 37}},
    {"(?:Holmes|Watson)", perl, none, std::string(16, 'x') + "WatsoHolmes", 0, {21, 27}},
    {"(?:Holmes|Watson)", perl, match_partial, "xxxxWats", 0, {4, 8}},
    {"(?:\\x00\\xff|\\xfe\\x00)", perl, none, s("ab\xfe\x01\xfe\0x", 7), 0, {4, 6}},
    {"(?:cat|dog)", perl | ic, none, "xxxxxxxxxxxxxxxxxxxDoG", 0, {19, 22}},
    {"(?:ab|cd)(?:ef|gh)", perl, none, "abgcdefgh", 0, {3, 7}},
    // An inner literal after single-character items: the literal first, then the walk back.
    {"\\b\\w+ing\\b", perl, none, "sing thing bringing", 0, {0, 4}},
    {"\\w+ing\\b", perl, none, "ingot things thing", 0, {13, 18}},
    {"[a-z]+@[a-z]+", perl, none, "a@ @b xy@z", 0, {6, 10}},
    {"[a-z]{3}@", perl, none, "ab@ abcd@", 0, {5, 9}},
    {"[a-z][a-z0-9+.-]*://", perl, none, "1:// ab+c://", 0, {5, 12}},
    {"[a-z]+@", perl, none, std::string(5000, 'a') + "@", 0, {0, 5001}},   // past the walk bound
    {"\\w+ing", perl, none, "xxsing", 2, {2, 6}},
    {"\\w+ing", perl, none, "xxsing", 3, {-1, -1}},
    {"[a-z]+@[a-z]", perl, match_partial, "xx abc", 0, {3, 6}},
    // A one-byte inner literal among the commonest bytes is no prefilter: the start map finds
    // the attempts, in runs of eight bytes.
    {"[A-Z][a-z]+ [A-Z][a-z]+", perl, none, "The cat Sat On a Mat", 0, {8, 14}},
    {"[A-Z][a-z]+ [A-Z][a-z]+", extended, none, "Ab Cd", 0, {0, 5}},
    {"[a-z]+e", perl, none, "XYZ. ab cde", 0, {8, 11}},
    {"\\d+ ", perl, none, "abcdefghijklmnopq 12", 0, {-1, -1}},
    {"x*@", perl, none, "@", 0, {0, 1}},
    {"a+?b", perl, none, "xaab", 0, {1, 4}},
    // The same after a repeated group of such items, each pass taking its body's fewest.
    {"(?:\\w+\\s+){2,5}Holmes", perl, none, "a Holmes. b c Holmes d", 0, {10, 20}},
    {"(\\w+\\s+){2}H", perl, none, "zz a b H", 1, {3, 8}},
    {"(?:[a-z]+ )+x", perl, none, "x x", 0, {0, 3}},
    {"(?:\\d+-){2}\\d*x", perl, none, "1-x 1-2-3-x", 0, {6, 11}},
    {"(?:a )+!", perl, none, std::string(1, '!') + [] { std::string t; for (int i = 0; i < 2500; ++i) t += "a "; return t; }() + "!", 0, {1, 5002}},
    {"(?:\\b\\w+\\s*)*?=", perl, none, "x, ab cd =", 0, {3, 10}},
    {"(?:ab)*c|(?:a|b)+d", perl, none, "abababc bad", 0, {0, 7}},
    // A leading repeat that must run once: only what its body begins with starts an attempt.
    {"\\w+", perl, none, "  ,;ab", 0, {4, 6}},
    {"x+", perl, none, std::string(40, 'a') + "x", 0, {40, 41}},
    {"(\\w+)", perl, none, "--ab", 0, {2, 4}},
    {"a{2,}b", perl, none, "ab aab", 0, {3, 6}},
    {"(?:x*)+y", perl, none, "aay", 0, {2, 3}},
    {"(a?)+b", perl, none, "ccb", 0, {2, 3}},
    {"\\s+", perl, none, "ab \t c", 0, {2, 5}},
    {"\\b\\w+(?=,)", perl, none, "ab cd, e", 0, {3, 5}},
};
// clang-format on

// The first match by anchored attempts at each position from start on: no start map, no scan.
template <class It, class Traits>
span oracle(const basic_regex<typename std::iterator_traits<It>::value_type, Traits>& re, It first, It last, long start,
            match_flag_type flags)
{
    const long n = static_cast<long>(last - first);
    for (long k = start; k <= n; ++k) {
        match_results<It> m;
        match_flag_type f = flags | match_continuous;
        if (k > 0)
            f = f | match_prev_avail;
        if (regex_search(first + k, last, m, re, f))
            return {m[0].first - first, m[0].second - first};
    }
    return {-1, -1};
}

template <class It, class Traits>
span searched(const basic_regex<typename std::iterator_traits<It>::value_type, Traits>& re, It first, It last,
              long start, match_flag_type flags)
{
    match_results<It> m;
    if (start > 0)
        flags = flags | match_prev_avail;
    if (!regex_search(first + start, last, m, re, flags))
        return {-1, -1};
    return {m[0].first - first, m[0].second - first};
}

std::wstring widen(const std::string& t)
{
    std::wstring w;
    for (char c : t)
        w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

// Every case runs with the prefilters on and with them off: the same answers either way.
class fastpath_scan_test : public ::testing::TestWithParam<std::tuple<row, bool>> {};

TEST_P(fastpath_scan_test, scan_agrees_with_attempts_at_every_position)
{
    const row& r = std::get<0>(GetParam());
    const prefilters_set prefilters(std::get<1>(GetParam()));
    const regex re(r.pattern, r.options);
    const char* first = r.text.data();
    const char* last = first + r.text.size();
    EXPECT_EQ(searched(re, first, last, r.start, r.flags), r.expected) << "const char*";
    // Each engine forced in turn scans the same way: the automaton skips with the same filters.
    for (const re_detail::engine_choice engine : {re_detail::engine_choice::backtracker, re_detail::engine_choice::automaton}) {
        const engine_set forced(engine);
        EXPECT_EQ(searched(re, first, last, r.start, r.flags), r.expected)
            << (engine == re_detail::engine_choice::backtracker ? "backtracker" : "automaton");
    }
    EXPECT_EQ(oracle(re, first, last, r.start, r.flags), r.expected) << "attempt by attempt";
    EXPECT_EQ(searched(re, r.text.cbegin(), r.text.cend(), r.start, r.flags), r.expected) << "string iterators";

    const std::wstring wtext = widen(r.text);
    const wregex wre(widen(r.pattern), r.options);
    EXPECT_EQ(searched(wre, wtext.data(), wtext.data() + wtext.size(), r.start, r.flags), r.expected) << "wide";
}

INSTANTIATE_TEST_SUITE_P(table, fastpath_scan_test,
                         ::testing::Combine(::testing::ValuesIn(rows), ::testing::Bool()));

// Partial searches scan the program's own start map, whose leading repeat also admits what may
// follow it: an empty partial match at the end is still found, prefilters on or off.
TEST(fastpath_scan_partial_test, leading_repeats_keep_their_partial_matches)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\w+", " ;"}, {"x+", "ab "}, {"(?:ab)+", "a b"}, {"[a-z]{2,}", "a b"}, {"\\b\\w+(?=,)", "ab cd"},
    };
    for (const auto& c : cases) {
        const regex re(c.first);
        std::vector<span> found;
        for (const bool on : {true, false}) {
            const prefilters_set prefilters(on);
            cmatch m;
            const char* first = c.second.data();
            const bool ok = regex_search(first, first + c.second.size(), m, re, match_partial);
            found.push_back(ok ? span{m[0].first - first, m[0].second - first} : span{-1, -1});
        }
        EXPECT_EQ(found[0], found[1]) << c.first;
        EXPECT_NE(found[0], (span{-1, -1})) << c.first;
    }
}

// Every offset of a match against every vector-width boundary, with decoys of the other start
// bytes' first characters in front, for one, two, three and four start bytes, prefilters on and
// off.
TEST(fastpath_scan_sweep_test, every_offset_and_length)
{
    // The last admits four start bytes: the map is read eight bytes a round.
    const char* const patterns[] = {"eel", "dog|eel", "cat|dog|eel", "eel|cat", "(?i)eel", "[e-h]el"};
    for (const bool on : {true, false}) {
        const prefilters_set prefilters(on);
        for (const char* p : patterns) {
            const regex re(p);
            for (std::size_t pos = 0; pos < 40; ++pos) {
                for (std::size_t tail = 0; tail < 3; ++tail) {
                    std::string text(pos, 'x');
                    for (std::size_t i = 0; i < pos; i += 7)
                        text[i] = "cde"[i % 3];
                    text += "eel";
                    text.append(tail, 'e');
                    const char* first = text.data();
                    const char* last = first + text.size();
                    const span want{static_cast<long>(pos), static_cast<long>(pos + 3)};
                    EXPECT_EQ(searched(re, first, last, 0, none), want) << p << " at " << pos;
                    EXPECT_EQ(oracle(re, first, last, 0, none), want) << p << " at " << pos;
                    // Cut inside the match: nothing, or a partial match where it began.
                    EXPECT_EQ(searched(re, first, first + pos + 2, 0, none), span(-1, -1)) << p << " at " << pos;
                    EXPECT_EQ(searched(re, first, first + pos + 2, 0, match_partial),
                              span(static_cast<long>(pos), static_cast<long>(pos + 2)))
                        << p << " at " << pos;
                }
            }
        }
    }
}

// A narrow ctype facet with a table and a case mapping of its own: 0xC9 and 0xE9 are the upper
// and lower forms of one letter, 0xB5 is a digit, and '-' is a space.
class custom_ctype : public std::ctype<char> {
public:
    custom_ctype() : std::ctype<char>(table(), false) {}

private:
    static const mask* table()
    {
        static mask t[table_size];
        static bool filled = false;
        if (!filled) {
            const mask* c = classic_table();
            for (std::size_t i = 0; i < table_size; ++i)
                t[i] = c[i];
            t[0xC9] = upper | alpha | print | graph;
            t[0xE9] = lower | alpha | print | graph;
            t[0xB5] = digit | print | graph | xdigit;
            t[static_cast<unsigned char>('-')] = space;
            filled = true;
        }
        return t;
    }
    char do_tolower(char c) const override
    {
        return static_cast<unsigned char>(c) == 0xC9 ? static_cast<char>(0xE9) : std::ctype<char>::do_tolower(c);
    }
    const char* do_tolower(char* b, const char* e) const override
    {
        for (; b != e; ++b)
            *b = do_tolower(*b);
        return e;
    }
    char do_toupper(char c) const override
    {
        return static_cast<unsigned char>(c) == 0xE9 ? static_cast<char>(0xC9) : std::ctype<char>::do_toupper(c);
    }
    const char* do_toupper(char* b, const char* e) const override
    {
        for (; b != e; ++b)
            *b = do_toupper(*b);
        return e;
    }
};

// The traits' narrow tables answer exactly what the facet answers, for every byte and class.
TEST(fastpath_tables_test, tables_follow_the_locale_facet)
{
    const std::locale loc(std::locale::classic(), new custom_ctype);
    regex_traits<char> t;
    t.imbue(loc);
    const std::ctype<char>& ct = std::use_facet<std::ctype<char>>(loc);
    const char* const names[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print",
                                 "punct", "space", "upper", "xdigit", "w", "unicode"};
    for (const char* name : names) {
        const std::string n(name);
        const auto mask = t.lookup_classname(n.data(), n.data() + n.size());
        ASSERT_NE(mask, 0u) << name;
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            bool want;
            if (n == "blank")
                want = ct.is(std::ctype_base::space, c) && c != '\n' && c != '\r' && c != '\f';
            else if (n == "w")
                want = ct.is(std::ctype_base::alnum, c) || c == '_';
            else if (n == "unicode")
                want = false;
            else
                want = ct.is(static_cast<std::ctype_base::mask>(mask), c);
            EXPECT_EQ(t.isctype(c, mask), want) << name << " " << i;
        }
    }
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        EXPECT_EQ(t.translate_nocase(c), ct.tolower(c)) << i;
        EXPECT_EQ(t.tolower(c), ct.tolower(c)) << i;
        EXPECT_EQ(t.translate(c, false), c) << i;
    }
}

// Searches in that locale: the fold and class tables of a fresh implementation are the ones used.
TEST(fastpath_tables_test, searches_use_the_imbued_tables)
{
    const std::locale loc(std::locale::classic(), new custom_ctype);
    struct case_t {
        const char* pattern;
        syntax_option_type options;
        const char* text;
        span expected;
    };
    const case_t cases[] = {
        {"\xe9t\xe9", perl | ic, "et \xc9T\xc9", {3, 6}},
        {"\xc9", perl | ic, "a\xe9", {1, 2}},
        {"\\d+", perl, "a\xb5" "1x", {1, 3}},
        {"\\w+", perl, "-\xe9\xc9_", {1, 4}},
        {"\\s", perl, "ab-", {2, 3}},
        {"\\bx", perl, "\xe9x x", {3, 4}},
        {"[[:upper:]]+", perl, "a\xc9Z", {1, 3}},
        {"[[:lower:]]", perl | ic, "\xc9", {0, 1}},
    };
    for (const case_t& c : cases) {
        regex re;
        re.imbue(loc);
        re.assign(c.pattern, c.options);
        const std::string text(c.text);
        EXPECT_EQ(searched(re, text.data(), text.data() + text.size(), 0, none), c.expected) << c.pattern;
        EXPECT_EQ(oracle(re, text.data(), text.data() + text.size(), 0, none), c.expected) << c.pattern;
    }
}

// A traits class whose case-sensitive translation is not the identity: '-' reads as '_'. The
// compile-time map shortcuts for plain bytes must not apply to it.
struct dash_traits : regex_traits<char> {
    char translate(char c, bool icase) const { return c == '-' ? '_' : regex_traits<char>::translate(c, icase); }
};

TEST(fastpath_tables_test, a_translating_traits_class_keeps_its_translation)
{
    struct case_t {
        const char* pattern;
        const char* text;
        span expected;
    };
    const case_t cases[] = {
        {"_x", "a-x", {1, 3}},     // leading literal and its start bytes
        {"[_]x", "a-x", {1, 3}},   // set, and the start map built from it
        {"[_a]+", "b-a_", {1, 4}}, // set repeat
        {"a|_", "b-", {1, 2}},
    };
    for (const case_t& c : cases) {
        const basic_regex<char, dash_traits> re(c.pattern);
        const std::string text(c.text);
        EXPECT_EQ(searched(re, text.data(), text.data() + text.size(), 0, none), c.expected) << c.pattern;
        EXPECT_EQ(oracle(re, text.data(), text.data() + text.size(), 0, none), c.expected) << c.pattern;
    }
}

} // namespace
