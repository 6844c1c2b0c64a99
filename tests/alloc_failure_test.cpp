// SPDX-License-Identifier: MIT
// Allocation-failure injection: this program replaces the global allocation functions so that
// the N-th allocation after arming throws std::bad_alloc, and drives compile, search and match
// for N = 1, 2, 3, ... until the operation completes. At every N the operation completes or
// throws bad_alloc, nothing leaks, the expression keeps its previous program, the block cache
// stays consistent, and the same objects work normally afterwards. Never used with threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <iterator>
#include <string>
#include <vector>

#include <tavix/cregex.hpp>
#include <tavix/regex.hpp>
#include <tavix/regex/v4/mem_block_cache.hpp>

namespace {

// Injection state. Only the thread running the tests allocates while armed.
struct injector {
    long countdown = 0;       // allocations left before the failing one; 0 means disarmed
    long live = 0;            // allocations not yet freed, counted whether armed or not
    bool failed = false;      // the armed failure has happened
};
injector g_inject;

void* allocate(std::size_t n)
{
    if (g_inject.countdown > 0 && --g_inject.countdown == 0) {
        g_inject.failed = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    ++g_inject.live;
    return p;
}

void release(void* p) noexcept
{
    if (p) {
        --g_inject.live;
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

namespace rc = tavix::regex_constants;
using tavix::re_detail::block_cache;

// Free blocks as the list holds them, walked under the cache's own lock.
unsigned walk_free_list()
{
    tavix::scoped_static_mutex_lock g(block_cache.mut);
    unsigned n = 0;
    for (auto* node = block_cache.next; node; node = node->next)
        ++n;
    return n;
}

void expect_block_cache_consistent()
{
    unsigned listed = walk_free_list();
    EXPECT_EQ(listed, block_cache.cached_blocks);
    EXPECT_LE(listed, unsigned(TAVIX_REGEX_MAX_CACHE_BLOCKS));
    // No matcher is running, so every block that exists is a free one.
    EXPECT_EQ(tavix::re_detail::testing_only_allocated_blocks(), std::size_t(listed));
}

// Runs `op` with the N-th allocation failing, for N = 1, 2, ... until a run no longer reaches
// the failing allocation. After a run that threw, `after_failure` checks the objects; a run
// that absorbed the failure and completed (the sort-key functions absorb facet errors other
// than allocation failure) is checked by `after_success` like a clean one. Every run must leave the heap as it
// found it, give or take blocks the cache keeps. Returns the allocations of the clean run.
long drive(const std::function<void()>& op, const std::function<void()>& after_failure,
           const std::function<void()>& after_success = [] {})
{
    for (long n = 1; n < 1000000; ++n) {
        const long live_before = g_inject.live;
        const long cached_before = long(block_cache.cached_blocks);
        g_inject.failed = false;
        g_inject.countdown = n;
        bool threw = false;
        try {
            op();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        g_inject.countdown = 0;
        if (threw && !g_inject.failed) {
            ADD_FAILURE() << "at N=" << n << ": bad_alloc without the injected failure";
            return n;
        }
        expect_block_cache_consistent();
        if (threw) {
            // Nothing the failed run built may survive it. (A run that completed holds its
            // results in the caller's objects; LeakSanitizer covers those.)
            const long kept = long(block_cache.cached_blocks) - cached_before;
            EXPECT_EQ(g_inject.live - live_before, kept) << "leak at N=" << n;
            after_failure();
        } else {
            after_success();
        }
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "first failure at N=" << n;
            return n;
        }
        if (!g_inject.failed)
            return n - 1;
    }
    ADD_FAILURE() << "operation never completed";
    return 0;
}

// The long texts make the matcher chain far more stack blocks than the cache keeps, so block
// allocation itself fails at some N.
std::string alternating(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(i % 2 ? 'b' : 'a');
    return s;
}

struct compile_case {
    const char* pattern;
    rc::syntax_option_type options;
};

const compile_case compile_cases[] = {
    {"(a|b)*c[[:alpha:]]{2,5}(?=x)\\1", rc::perl},
    {"(?i)(?<=ab|cd)e(?>f+)(?(1)g|h)\\w+?\\b", rc::perl},
    {"[[:digit:][.hyphen.]a-f]+|(x){2,}", rc::extended},
    {"\\(ab*\\)\\{1,3\\}\\1", rc::basic},
    {"a.b*c\\Q+?\\E", rc::perl | rc::icase},
    {"literal (text) [here]", rc::literal},
};

class alloc_failure_test : public ::testing::TestWithParam<compile_case> {};

// A failed compile leaves the expression with its previous program; the strong guarantee.
TEST_P(alloc_failure_test, compile_keeps_previous_program)
{
    const compile_case c = GetParam();
    tavix::regex e("old+");
    tavix::regex expected;
    ASSERT_NO_THROW(expected.assign(c.pattern, c.options));
    // A run that completes, also one in which a sort-key function absorbed the failure of some
    // other facet call, must have built exactly the program a clean compile builds.
    long allocations = drive([&] { e.assign(c.pattern, c.options); },
                             [&] {
                                 EXPECT_EQ(e.str(), "old+");
                                 EXPECT_EQ(e.flags(), rc::perl);
                                 EXPECT_TRUE(tavix::regex_search("xolddx", e));
                             },
                             [&] {
                                 EXPECT_EQ(e.str(), c.pattern);
                                 for (const char* text : {"abcxy", "aBc-e", "xxxxaaa", "abbab",
                                                          "literal (text) [here]", "cdef"}) {
                                     tavix::cmatch got, want;
                                     EXPECT_EQ(tavix::regex_search(text, got, e),
                                               tavix::regex_search(text, want, expected))
                                         << text;
                                     EXPECT_EQ(got.position(0), want.position(0)) << text;
                                 }
                                 EXPECT_EQ(e.mark_count(), expected.mark_count());
                                 // Back to the old program, so that every N starts alike.
                                 e.assign("old+");
                             });
    EXPECT_GT(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(patterns, alloc_failure_test, ::testing::ValuesIn(compile_cases));

// The first compile into an empty expression also builds its traits object.
TEST(alloc_failure_test, first_compile_of_an_empty_expression)
{
    // The locale's traits implementation is cached process-wide on first use; build it first
    // so that what a failed run leaves behind is only what it must not.
    tavix::wregex warm(L"w");
    tavix::wregex e;
    drive([&] { e.assign(L"(\\w+)\\s*=\\s*(\\d+)"); }, [&] { EXPECT_TRUE(e.empty()); });
    tavix::wsmatch m;
    std::wstring text = L"key = 42";
    ASSERT_TRUE(tavix::regex_search(text, m, e));
    EXPECT_EQ(m.str(2), L"42");
}

struct search_case {
    const char* pattern;
    rc::syntax_option_type options;
    std::string text;
    rc::match_flag_type flags;
};

// Searches whose backtracking needs many stack blocks, some under POSIX rules (which copy
// results) and with captures to restore.
std::vector<search_case> search_cases()
{
    return {
        {"(a|b)*c", rc::perl, alternating(8000), rc::match_default},
        {"((a)|(b))*$", rc::perl, alternating(3000) + "!", rc::match_default},
        {"(a|ab)(c|bcd)(d*)", rc::extended, "xxabcdd" + alternating(40), rc::match_posix},
        {"(a*)*b", rc::perl, std::string(15, 'a'), rc::match_default},
        {"(?=(a+))a*b\\1", rc::perl, "baaabac", rc::match_default},
    };
}

TEST(alloc_failure_test, search_completes_or_throws_and_stays_usable)
{
    // Every injection point reruns the search, so a run's work is kept to a few hundred thousand
    // units: these searches are quadratic, and the default budget would let each one run four
    // times longer, with more injection points the longer it runs.
    const tavix::match_limits limits{500000};
    for (const auto& c : search_cases()) {
        SCOPED_TRACE(c.pattern);
        tavix::regex e(c.pattern, c.options);
        tavix::match_results<std::string::const_iterator> expected;
        bool expected_found = false;
        bool expected_error = false;
        try {
            expected_found = tavix::regex_search(c.text.begin(), c.text.end(), expected, e, c.flags, limits);
        } catch (const std::runtime_error&) {
            expected_error = true;
        }
        drive(
            [&] {
                tavix::match_results<std::string::const_iterator> m;
                try {
                    bool found = tavix::regex_search(c.text.begin(), c.text.end(), m, e, c.flags, limits);
                    EXPECT_FALSE(expected_error);
                    EXPECT_EQ(found, expected_found);
                } catch (const std::runtime_error&) {
                    EXPECT_TRUE(expected_error);
                }
            },
            [] {});
        tavix::match_results<std::string::const_iterator> m;
        bool found = false;
        try {
            found = tavix::regex_search(c.text.begin(), c.text.end(), m, e, c.flags, limits);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(found, expected_found);
        if (found && expected_found) {
            EXPECT_EQ(m, expected);
        }
    }
}

TEST(alloc_failure_test, whole_text_match_under_failure)
{
    tavix::regex e("(?:(a)|b|(c))+\\2?");
    const std::string text = alternating(5000) + "c";
    drive([&] { EXPECT_TRUE(tavix::regex_match(text.c_str(), e)); }, [] {});
    tavix::cmatch m;
    ASSERT_TRUE(tavix::regex_match(text.c_str(), m, e));
    EXPECT_EQ(m.length(0), std::ptrdiff_t(text.size()));
}

// Iteration, replacement and splitting over a text whose matches need captures restored and
// whose long tail makes the matcher chain extra stack blocks.
const std::string walk_text = "k1=v1; key2 = value2;" + std::string(30, ' ') + "x=" + alternating(3000) + ";";
const tavix::regex walk_expr("(\\w+)\\s*=\\s*((?:a|b)+|\\w+)");

TEST(alloc_failure_test, iteration_under_failure)
{
    typedef tavix::sregex_iterator it;
    std::vector<std::string> expected;
    for (it i(walk_text.begin(), walk_text.end(), walk_expr), end; i != end; ++i)
        expected.push_back(i->str(1));
    ASSERT_EQ(expected.size(), 3u);
    drive(
        [&] {
            std::vector<std::string> got;
            for (it i(walk_text.begin(), walk_text.end(), walk_expr), end; i != end; ++i)
                got.push_back(i->str(1));
            EXPECT_EQ(got, expected);
        },
        [] {});
}

TEST(alloc_failure_test, replace_under_failure)
{
    const char* formats[] = {"[$1:$2]", "\\u$1 \\L$2\\E", "(?1<$1>:none)"};
    const tavix::match_flag_type grammar[] = {tavix::regex_constants::format_default,
                                              tavix::regex_constants::format_default,
                                              tavix::regex_constants::format_all};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(formats[k]);
        const std::string expected = tavix::regex_replace(walk_text, walk_expr, formats[k], grammar[k]);
        drive([&] { EXPECT_EQ(tavix::regex_replace(walk_text, walk_expr, formats[k], grammar[k]), expected); },
              [] {});
    }
}

TEST(alloc_failure_test, split_under_failure)
{
    const tavix::regex sep("\\s*;\\s*");
    std::vector<std::string> expected;
    std::string s = walk_text;
    tavix::regex_split(std::back_inserter(expected), s, sep);
    ASSERT_EQ(expected.size(), 3u);
    // Room reserved up front, so that refilling the input inside the armed run allocates nothing.
    std::string input;
    input.reserve(walk_text.size());
    drive(
        [&] {
            input.assign(walk_text);
            std::vector<std::string> got;
            tavix::regex_split(std::back_inserter(got), input, sep);
            EXPECT_EQ(got, expected);
        },
        [] {},
        [&] { EXPECT_TRUE(input.empty()); });

    // The convenience class: a failed Split appends nothing it has not finished, and the object
    // splits normally afterwards.
    tavix::RegEx r("\\s*;\\s*");
    drive(
        [&] {
            std::vector<std::string> got;
            std::string t = walk_text;
            EXPECT_EQ(r.Split(got, t), 3u);
            EXPECT_EQ(got, expected);
        },
        [] {});
    std::vector<std::string> got;
    std::string t = walk_text;
    EXPECT_EQ(r.Split(got, t), 3u);
}

} // namespace
