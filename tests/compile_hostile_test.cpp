// SPDX-License-Identifier: MIT
// Hostile patterns must fail cleanly or compile in bounded time and stack: nesting past the limit
// fails with error_stack (and compiling at the limit fits a 256 KiB thread stack), start-map walks
// over adversarial alternations stay bounded, and random malformed patterns only ever raise
// regex_error. The suite also runs under the sanitizers, which turn any overflow or undefined
// behaviour into a failure.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <random>
#include <string>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::widen;

const unsigned limit = TAVIX_REGEX_MAX_NESTING_DEPTH;

std::string nested(const std::string& open, const std::string& body, const std::string& close, unsigned depth)
{
    std::string s;
    for (unsigned i = 0; i < depth; ++i)
        s += open;
    s += body;
    for (unsigned i = 0; i < depth; ++i)
        s += close;
    return s;
}

// Runs f in a thread whose whole stack is stack_bytes; false when the thread could not be made.
bool run_on_small_stack(std::size_t stack_bytes, const std::function<void()>& f)
{
    struct box {
        const std::function<void()>* f;
        std::exception_ptr error;
    } b{&f, nullptr};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t t;
    auto body = [](void* p) -> void* {
        box* bx = static_cast<box*>(p);
        try {
            (*bx->f)();
        } catch (...) {
            bx->error = std::current_exception();
        }
        return nullptr;
    };
    const int rc = pthread_create(&t, &attr, body, &b);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    pthread_join(t, nullptr);
    if (b.error)
        std::rethrow_exception(b.error);
    return true;
}

struct nesting_shape {
    const char* name;
    const char* open;
    const char* body;
    const char* close;
};

// Every way the parser can nest, and the alternations and repeats the start-map walk meets.
const nesting_shape shapes[] = {
    {"groups", "(", "a", ")"},
    {"non_capturing", "(?:", "a", ")"},
    {"alternations", "(?:a|", "b", ")"},
    {"repeats", "(?:x", "a", ")*"},
    {"alternation_in_repeat", "(?:\\b|", "a", ")*"},
    {"look_ahead", "(?=", "a", ")"},
    {"look_behind", "(?<=", "a", ")"},
    {"independent", "(?>", "a", ")"},
    {"inline_options", "(?i:", "a", ")"},
    {"conditional", "(?(1)", "a", ")"},
};

TEST(compile_nesting_threads, limit_compiles_on_a_256_kib_stack)
{
    for (const nesting_shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::string p = nested(s.open, s.body, s.close, limit);
        bool compiled = false;
        ASSERT_TRUE(run_on_small_stack(256 * 1024, [&] {
            tavix::regex narrow(p);
            tavix::wregex wide(widen(p));
            compiled = narrow.status() == 0 && wide.status() == 0;
        }));
        EXPECT_TRUE(compiled);
    }
}

TEST(compile_nesting_threads, past_the_limit_fails_with_error_stack_on_a_256_kib_stack)
{
    for (const nesting_shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::string open = s.open;
        const std::string p = nested(s.open, s.body, s.close, limit + 1);
        std::pair<int, long> narrow, wide, huge;
        ASSERT_TRUE(run_on_small_stack(256 * 1024, [&] {
            narrow = compile_error<char>(p, perl);
            wide = compile_error<wchar_t>(widen(p), perl);
            // The many-levels attack: never closed, far deeper than any stack.
            huge = compile_error<char>(nested(s.open, "", "", 100000), perl);
        }));
        // The group that goes one level too deep is reported where it opens.
        const long where = static_cast<long>(limit * open.size());
        EXPECT_EQ(narrow, std::make_pair(int(error_stack), where));
        EXPECT_EQ(wide, std::make_pair(int(error_stack), where));
        EXPECT_EQ(huge, std::make_pair(int(error_stack), where));
    }
}

TEST(compile_nesting_test, no_throw_records_error_stack)
{
    tavix::regex e;
    EXPECT_EQ(e.set_expression(nested("(", "a", ")", limit + 1)), unsigned(error_stack));
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(tavix::regex(nested("(", "a", ")", limit)).mark_count(), limit + 1);
}

// Alternatives whose every path is zero width and ends at the end of the text write nothing into
// a start map, so each walk from an earlier alternative follows both branches of every later one:
// the work doubles per alternative unless a finished map counts as finished even when empty.
// Inside a repeat the walks also run back through the repeat into alternatives whose maps are not
// computed yet, which only the walk's step budget bounds. The maps must stay sound either way.
TEST(compile_walk_test, zero_width_alternatives_stay_bounded)
{
    for (unsigned n : {3u, 40u, 2000u}) {
        SCOPED_TRACE(n);
        std::string alternatives;
        for (unsigned i = 0; i < n; ++i)
            alternatives += "(?:\\b|\\B)";
        // Matches only at the end of the text, and the analysis sees that exactly.
        EXPECT_EQ(compile_support::header(tavix::regex(alternatives + "\\z")), "restart=any null=3 marks=1 map=[]");
        const tavix::regex in_repeat("(?:" + alternatives + ")*\\z");
        EXPECT_EQ(in_repeat.get_data().m_can_be_null, unsigned(tavix::re_detail::mask_both));
        const tavix::regex consuming("(?:" + alternatives + "a)*\\z");
        EXPECT_EQ(consuming.get_data().m_can_be_null, unsigned(tavix::re_detail::mask_both));
        EXPECT_TRUE(consuming.get_data().m_startmap[static_cast<unsigned char>('a')] & tavix::re_detail::mask_both);
        if (n == 3) {
            // Walked exactly: only an a can start a non-empty match.
            EXPECT_EQ(compile_support::header(consuming), "restart=any null=3 marks=1 map=[a]");
        }
    }
}

TEST(compile_walk_test, many_word_assertions_and_anchors_do_not_recurse)
{
    // Each of these once took a stack frame per assertion in the start-map walk.
    for (const char* unit : {"\\<", "\\>", "$", "(?:$)"}) {
        std::string p;
        for (int i = 0; i < 100000; ++i)
            p += unit;
        p += "a";
        bool compiled = false;
        ASSERT_TRUE(run_on_small_stack(256 * 1024, [&] { compiled = tavix::regex(p).status() == 0; }));
        EXPECT_TRUE(compiled) << unit;
    }
}

TEST(compile_walk_test, more_than_64_repeats)
{
    // Repeats 0-63 have a bit in the per-walk set of entered repeats; later ones always count as
    // entered. The inner repeat of (?:a?)*x reaches its enclosing repeat before that one's map is
    // done: with an id below 64 the walk continues through it, past it it gives up.
    const std::string tail = "(?:a?)*x";
    std::string prefix;
    for (int i = 0; i < 64; ++i)
        prefix += "b*";
    const tavix::regex small(tail);
    const tavix::regex big(prefix + tail);
    const std::vector<std::string> s_small = compile_support::states_of(tavix::re_detail::dump_program(small.get_data()));
    const std::vector<std::string> s_big = compile_support::states_of(tavix::re_detail::dump_program(big.get_data()));
    ASSERT_GE(s_small.size(), 3u);
    ASSERT_EQ(s_big.size(), s_small.size() + 3 * 64);
    EXPECT_NE(s_small[2].find("id=1 "), std::string::npos);
    EXPECT_NE(s_small[2].find("skip=[a,x]"), std::string::npos) << s_small[2];
    const std::string& inner = s_big[3 * 64 + 2];
    EXPECT_NE(inner.find("id=65 "), std::string::npos) << inner;
    EXPECT_NE(inner.find("skip=[\\x00-\\xff]"), std::string::npos) << inner;
    // The last of the prefix repeats has id 63, the enclosing one 64.
    EXPECT_NE(s_big[3 * 63].find("id=63 "), std::string::npos);
    EXPECT_NE(s_big[3 * 64].find("id=64 "), std::string::npos);
}

// Random patterns over the characters that drive the parser: they compile or raise regex_error,
// nothing else, and the same pattern gives the same answer narrow and wide (where the width does
// not matter) and with or without no_throw.
TEST(compile_fuzz_test, random_patterns_fail_only_with_regex_error)
{
    static const char alphabet[] = "()[]{}|*+?.^$\\-:=!<>#,0123abcxdDwWsSbBQEpPNe1 ";
    std::mt19937 rng(20261220);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
    std::uniform_int_distribution<int> length(1, 14);
    const syntax_option_type options[] = {perl, extended, perl | icase, perl | free_spacing, literal,
                                          perl | no_backrefs | collate};
    int compiled = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string p;
        const int n = length(rng);
        for (int k = 0; k < n; ++k)
            p += alphabet[pick(rng)];
        const syntax_option_type f = options[i % (sizeof(options) / sizeof(options[0]))];
        SCOPED_TRACE(p);
        std::pair<int, long> narrow{0, -1};
        try {
            tavix::regex e(p, f);
            ASSERT_EQ(e.status(), 0);
            ++compiled;
        } catch (const tavix::regex_error& x) {
            narrow = {x.code(), static_cast<long>(x.position())};
            ASSERT_GE(x.position(), 0);
            ASSERT_LE(x.position(), static_cast<long>(p.size()));
        }
        tavix::regex quiet;
        ASSERT_EQ(quiet.set_expression(p, f), unsigned(narrow.first));
        // Character values past 255 fit only the wide type.
        if (p.find("\\x") == std::string::npos && p.find("\\0") == std::string::npos) {
            ASSERT_EQ(compile_error<wchar_t>(widen(p), f), narrow);
        }
    }
    // The alphabet is chosen so that a fair share compiles: the walk and the emitter get tested too.
    EXPECT_GT(compiled, 4000);
}

} // namespace
