// SPDX-License-Identifier: MIT
// Hostile patterns and texts: catastrophic backtracking, deep nesting, huge repeat counts, many
// alternatives and groups, long look-behinds, back-references to unset groups, empty loop
// bodies, NUL and high bytes. Each case must end with its right answer or with one of the
// resource errors it is allowed, inside a wall-clock guard that fails the test (and, for a
// case that never returns, the process) rather than letting it hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <tavix/regex.hpp>
#include <tavix/regex/v4/mem_block_cache.hpp>

namespace {

namespace rc = tavix::regex_constants;

// Outcomes a case may end with; a case allows a set of them.
enum outcome : unsigned {
    o_match = 1,     // found, at the expected offset and length
    o_none = 2,      // no match
    o_space = 4,     // std::runtime_error "Memory exhausted" (state budget)
    o_size = 8,      // std::runtime_error "Regular expression too big" (stack blocks)
    o_compile = 16,  // regex_error with the expected code
};

struct hostile_case {
    const char* name;
    std::string pattern;
    rc::syntax_option_type options;
    std::string text;
    rc::match_flag_type flags;
    unsigned allowed;
    long position;      // for o_match
    long length;        // for o_match
    int error_code;     // for o_compile
    bool wide = false;  // run as wide characters: the pattern widened, the text from wtext
    std::wstring wtext = std::wstring();
};

std::string rep(const std::string& s, std::size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string alternatives(std::size_t n)
{
    std::string p;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            p += '|';
        p += "word" + std::to_string(i) + "x";
    }
    return p;
}

std::vector<hostile_case> cases()
{
    const std::size_t big = 100000;
    const auto m = rc::match_default;
    std::vector<hostile_case> v = {
        // Catastrophic backtracking: the right answer is no match, the budget may stop it first.
        {"nested_plus", "(a+)+b", rc::perl, std::string(1000, 'a'), m, o_none | o_space, 0, 0, 0},
        {"nested_plus_long", "(a+)+b", rc::perl, std::string(big, 'a'), m, o_none | o_space, 0, 0, 0},
        {"overlapping_alternatives", "(a|aa)+c", rc::perl, std::string(5000, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        {"double_plus", "(x+x+)+y", rc::perl, std::string(10000, 'x'), m, o_none | o_space, 0, 0, 0},
        {"words_then_bang", "^(\\w+\\s?)*$", rc::perl, rep("word ", 2000) + "!", m, o_none | o_space | o_size, 0, 0, 0},
        {"star_star", "(a*)*b", rc::perl, std::string(big, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        {"dot_star_cubed", ".*.*.*=.*", rc::perl, std::string(big, 'a'), m, o_none | o_space, 0, 0, 0},
        {"alternation_star", "(a|b|ab)*c", rc::perl, rep("ab", 50000), m, o_none | o_space | o_size, 0, 0, 0},
        {"posix_longest", "(a|aa)*", rc::extended, std::string(1000, 'a'), rc::match_posix,
         o_match | o_space | o_size, 0, 1000, 0},
        {"posix_no_match", "(a|aa)*b", rc::extended, std::string(3000, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        // A long successful run never meets the budget, which is tested only when a state fails.
        {"long_success", "(?:a|b)*c", rc::perl, rep("ab", 50000) + "c", m, o_match | o_size, 0, 100001, 0},
        // Deep nesting: the parser refuses groups nested deeper than its limit.
        {"nested_groups", rep("(", 150) + "a" + rep(")", 150), rc::perl, "xxa", m, o_match, 2, 1, 0},
        {"nested_non_capturing", rep("(?:", 150) + "a" + rep(")", 150), rc::perl, "xxa", m, o_match, 2, 1, 0},
        {"nested_too_deep", rep("(", 5000) + "a" + rep(")", 5000), rc::perl, "a", m, o_compile, 0, 0, rc::error_stack},
        {"nested_unclosed", rep("(?:", 100000) + "a", rc::perl, "a", m, o_compile, 0, 0, rc::error_stack},
        {"nested_lookaheads", rep("(?=", 150) + "a" + rep(")", 150), rc::perl, "ba", m, o_match, 1, 0, 0},
        {"nested_repeats", rep("(?:", 150) + "a" + rep(")*", 150), rc::perl, std::string(200, 'a') + "b", m,
         o_match | o_space | o_size, 0, 200, 0},
        // Huge repeat counts.
        {"max_repeat", "a{2147483647}", rc::perl, std::string(1000, 'a'), m, o_none | o_compile, 0, 0, rc::error_badbrace},
        {"over_max_repeat", "a{99999999999}", rc::perl, "a", m, o_compile, 0, 0, rc::error_badbrace},
        {"huge_min_tiny_text", "(?:ab){1000000}", rc::perl, rep("ab", 1000), m, o_none | o_space | o_size, 0, 0, 0},
        {"nested_counts", "(?:a{1000}){1000}", rc::perl, std::string(2000, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        {"inverted_range", "a{5,2}", rc::perl, "aaaaa", m, o_compile, 0, 0, rc::error_range},
        // Thousands of alternatives and of groups.
        {"five_thousand_alternatives", alternatives(5000), rc::perl, rep("word12 ", 1000) + "word4999x", m, o_match,
         7000, 9, 0},
        {"five_thousand_groups", rep("(a)", 5000), rc::perl, std::string(5000, 'a'), m, o_match, 0, 5000, 0},
        {"groups_no_match", rep("(a)", 3000) + "b", rc::perl, std::string(10000, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        // Long look-behinds.
        {"long_lookbehind", "(?<=" + std::string(5000, 'a') + ")b", rc::perl, std::string(5000, 'a') + "b", m,
         o_match, 5000, 1, 0},
        {"long_lookbehind_miss", "(?<=" + std::string(5000, 'a') + ")b", rc::perl, rep("ab", 20000), m,
         o_none | o_space, 0, 0, 0},
        {"counted_lookbehind", "(?<=a{1000})b", rc::perl, std::string(3000, 'a') + "b", m, o_compile, 0, 0,
         rc::error_brack},
        {"variable_lookbehind", "(?<=a+)b", rc::perl, "aab", m, o_compile, 0, 0, rc::error_brack},
        // Back-references to unset groups inside repeats (an unset group matches empty).
        {"unset_backref_in_repeat", "(?:(a)|b\\1)+$", rc::perl, std::string(10000, 'b'), m, o_match | o_space | o_size,
         0, 10000, 0},
        {"backref_to_other_branch", "(?:(a)|(b)\\1)*c", rc::perl, std::string(10000, 'b') + "c", m,
         o_match | o_space | o_size, 0, 10001, 0},
        {"backref_growing", "(a*)\\1*b", rc::perl, std::string(3000, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        // Empty loop bodies must not loop for ever.
        {"empty_star", "(?:)*x", rc::perl, std::string(big, 'a') + "x", m, o_match | o_space, big, 1, 0},
        {"empty_alternative_plus", "(?:x||a)+b", rc::perl, std::string(10000, 'a') + "b", m, o_match | o_space | o_size, 0,
         10001, 0},
        {"optional_plus", "(a?)+b", rc::perl, std::string(10000, 'a') + "b", m, o_match | o_space | o_size, 0, 10001, 0},
        {"optional_star_lazy", "(a?)*?c", rc::perl, std::string(10000, 'a'), m, o_none | o_space | o_size, 0, 0, 0},
        {"boundary_star", "(\\b)*z", rc::perl, rep("ab ", 30000) + "z", m, o_match | o_space, 90000, 1, 0},
        {"star_of_star_of_empty", "((?:)*)*y", rc::perl, std::string(big, 'q'), m, o_none | o_space, 0, 0, 0},
        // NUL and high bytes in patterns and texts.
        {"nul_literal", std::string("a\0b", 3), rc::perl, std::string(1000, '\0') + std::string("a\0b", 3), m, o_match,
         1000, 3, 0},
        {"high_byte_set", "[\\x80-\\xff]+", rc::perl, std::string(500, 'a') + "\xe9\xff\x80" + "z", m, o_match, 500, 3, 0},
        {"nul_not_dot", ".+", rc::perl, std::string("ab\0cd", 5), rc::match_not_dot_null, o_match, 0, 2, 0},
        {"nul_in_set_repeat", std::string("[\0-\x7f]*\xfe", 7), rc::perl,
         std::string(big, '\0') + "\xfe", m, o_match | o_space, 0, long(big) + 1, 0},
        {"high_bytes_literal_pattern", "\xff\xfe\x80+", rc::literal, "x\xff\xfe\x80+", m, o_match, 1, 4, 0},
        {"high_bytes_icase", "\xe9+", rc::perl | rc::icase, std::string(big, '\xc9') + "\xe9", m, o_match, long(big), 1, 0},
        // Wide text: code points past 255, wide line separators, NULs.
        {"wide_separators_multiline", "^b+$", rc::perl, "", m, o_match, long(2 * big), 3, 0, true,
         std::wstring(big, L'a') + std::wstring(big, L'\x2028') + L"bbb\x2029" L"a"},
        {"wide_high_code_points", "[\\x{100}-\\x{10ffff}]{3}", rc::perl, "", m, o_match, long(big), 3, 0, true,
         std::wstring(big, L'\xff') + L"\x100\x10ffff\xffff"},
        {"wide_nul_and_backtracking", "(\\x{3000}|\\x{3000}\\x{3000})+\\x{0}z", rc::perl, "", m,
         o_none | o_space | o_size, 0, 0, 0, true, std::wstring(5000, L'\x3000') + std::wstring(1, L'\0')},
    };
    return v;
}

struct result {
    unsigned got = 0;
    long position = -1;
    long length = -1;
    int code = 0;
    std::string what;
};

result run_case(const hostile_case& c)
{
    result r;
    try {
        if (c.wide) {
            const std::wstring p(c.pattern.begin(), c.pattern.end());
            tavix::wregex e(p.data(), p.data() + p.size(), c.options);
            tavix::wcmatch m;
            const wchar_t* first = c.wtext.data();
            if (tavix::regex_search(first, first + c.wtext.size(), m, e, c.flags)) {
                r.got = o_match;
                r.position = long(m.position(0));
                r.length = long(m.length(0));
            } else {
                r.got = o_none;
            }
            return r;
        }
        tavix::regex e(c.pattern.data(), c.pattern.data() + c.pattern.size(), c.options);
        tavix::cmatch m;
        const char* first = c.text.data();
        if (tavix::regex_search(first, first + c.text.size(), m, e, c.flags)) {
            r.got = o_match;
            r.position = long(m.position(0));
            r.length = long(m.length(0));
        } else {
            r.got = o_none;
        }
    } catch (const tavix::regex_error& err) {
        r.got = o_compile;
        r.code = err.code();
        r.what = err.what();
    } catch (const std::runtime_error& err) {
        r.what = err.what();
        if (r.what == "Memory exhausted")
            r.got = o_space;
        else if (r.what == "Regular expression too big")
            r.got = o_size;
    }
    return r;
}

// Generous: the slowest case takes a small fraction of it even under the sanitizers.
constexpr std::chrono::seconds guard(60);

TEST(hostile_input_test, every_case_ends_right_inside_the_guard)
{
    double worst = 0;
    std::string worst_name;
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        auto done = std::async(std::launch::async, [&c] { return run_case(c); });
        if (done.wait_for(guard) != std::future_status::ready) {
            // The worker cannot be stopped; report and end the process, or it would hang ctest.
            std::fprintf(stderr, "hostile case %s still running after %lld s\n", c.name,
                         static_cast<long long>(guard.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
        const result r = done.get();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (secs > worst) {
            worst = secs;
            worst_name = c.name;
        }
        EXPECT_NE(r.got & c.allowed, 0u) << "outcome " << r.got << " (" << r.what << ")";
        if (r.got == o_match) {
            EXPECT_EQ(r.position, c.position);
            EXPECT_EQ(r.length, c.length);
        }
        if (r.got == o_compile) {
            EXPECT_EQ(r.code, c.error_code) << r.what;
        }
        std::printf("  %-28s %8.3f s  outcome %u\n", c.name, secs, r.got);
    }
    std::printf("worst case: %s, %.3f s (guard %lld s)\n", worst_name.c_str(), worst,
                static_cast<long long>(guard.count()));
    RecordProperty("worst_case", worst_name);
    RecordProperty("worst_seconds", std::to_string(worst));
}

// After every hostile case the process still matches normally and the block cache has all its
// blocks back.
TEST(hostile_input_test, process_stays_healthy)
{
    for (const auto& c : cases())
        run_case(c);
    tavix::regex e("(\\w+)@(\\w+)\\.com");
    tavix::cmatch m;
    ASSERT_TRUE(tavix::regex_search("mail bob@example.com now", m, e));
    EXPECT_EQ(m.str(1), "bob");
    EXPECT_EQ(m.str(2), "example");
    // No matcher is running, so every stack block is back in the cache.
    EXPECT_EQ(tavix::re_detail::testing_only_allocated_blocks(),
              std::size_t(tavix::re_detail::block_cache.cached_blocks));
}

} // namespace
