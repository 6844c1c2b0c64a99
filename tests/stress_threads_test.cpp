// SPDX-License-Identifier: MIT
// Thread stress: 16 threads share compiled expressions (narrow and wide), build traits for more
// locales than the traits cache holds, search, walk matches with the match iterator and format
// replacements, with backtracking deep enough to contend for the block cache. Every answer is checked against a single-threaded run
// made first. Run under ThreadSanitizer by `make tsan`; it never relies on timing.
#include <gtest/gtest.h>

#include <atomic>
#include <locale>
#include <string>
#include <thread>
#include <vector>

#include <tavix/regex.hpp>
#include <tavix/regex/v4/mem_block_cache.hpp>

namespace {

namespace rc = tavix::regex_constants;

constexpr int thread_count = 16;

// Facets that behave like the classic ones but are distinct objects, so that every locale
// built with one is a separate key in the traits cache.
struct churn_ctype : std::ctype<char> {};
struct churn_wctype : std::ctype<wchar_t> {};

struct pattern_case {
    const char* pattern;
    rc::syntax_option_type options;
};

const pattern_case patterns[] = {
    {"(\\w+)@(\\w+)\\.(com|org)", rc::perl},
    {"(a|b)*c", rc::perl},
    {"\\b(\\d{2,4})-(\\d+)\\b", rc::perl},
    {"(?i)(x+)(y*)\\1", rc::perl},
    {"(a|ab)(c|bcd)(d*)", rc::extended},
    {"^[[:alpha:]]+$", rc::perl},
    {"(?<=a)b+|z", rc::perl},
};

std::string make_text(int n)
{
    std::string t;
    for (int i = 0; i < n; ++i) {
        t += "bob@example.com 1999-12 xXyXx abcd ab\n";
        t += "hello\n";
    }
    // A long run with no 'c' after it makes "(a|b)*c" chain many stack blocks per attempt.
    for (int i = 0; i < 6000; ++i)
        t += (i % 2 ? 'b' : 'a');
    t += " zab c";
    return t;
}

template <class charT>
std::basic_string<charT> widen(const std::string& s)
{
    return std::basic_string<charT>(s.begin(), s.end());
}

// Every match of a continued search as offsets, or one marker for a resource error.
template <class charT>
std::vector<long> all_matches(const tavix::basic_regex<charT>& e, const std::basic_string<charT>& text)
{
    typedef const charT* It;
    typedef tavix::match_results<It> results;
    std::vector<long> out;
    results m;
    It first = text.data(), last = text.data() + text.size();
    try {
        tavix::re_detail::perl_matcher<It, typename results::allocator_type,
                                       typename tavix::basic_regex<charT>::traits_type>
            matcher(first, last, m, e, rc::match_default);
        while (matcher.find()) {
            for (std::size_t i = 0; i < m.size(); ++i) {
                out.push_back(m[int(i)].matched ? long(m[int(i)].first - first) : -1);
                out.push_back(m[int(i)].matched ? long(m[int(i)].second - first) : -1);
            }
        }
    } catch (const std::runtime_error&) {
        out.push_back(-100);
    }
    return out;
}

// The match iterator's view of the same text: each match's start and its formatted
// replacement, and the whole replaced text.
template <class charT>
std::basic_string<charT> iterate_and_replace(const tavix::basic_regex<charT>& e, const std::basic_string<charT>& text)
{
    typedef typename std::basic_string<charT>::const_iterator It;
    static const charT fmt[] = {'<', '$', '1', '|', '\\', 'u', '$', '2', '>', 0};
    std::basic_string<charT> out;
    try {
        for (tavix::regex_iterator<It, charT> i(text.begin(), text.end(), e), end; i != end; ++i) {
            out += widen<charT>(std::to_string(i->position(0)));
            out += i->format(fmt);
        }
        out += tavix::regex_replace(text, e, fmt);
    } catch (const std::runtime_error&) {
        out = widen<charT>("resource limit");
    }
    return out;
}

template <class charT>
struct shared_set {
    std::vector<tavix::basic_regex<charT>> exprs;
    std::basic_string<charT> text;
    std::vector<std::vector<long>> expected;
    std::vector<std::basic_string<charT>> replaced;
};

template <class charT>
shared_set<charT> build_set(const std::string& text)
{
    shared_set<charT> s;
    s.text = widen<charT>(text);
    for (const auto& p : patterns) {
        std::basic_string<charT> pat = widen<charT>(p.pattern);
        s.exprs.emplace_back(pat.data(), pat.data() + pat.size(), p.options);
        s.expected.push_back(all_matches(s.exprs.back(), s.text));
        s.replaced.push_back(iterate_and_replace(s.exprs.back(), s.text));
    }
    return s;
}

TEST(stress_threads, shared_expressions_traits_churn_and_block_cache)
{
    const std::string text = make_text(40);
    shared_set<char> narrow = build_set<char>(text);
    shared_set<wchar_t> wide = build_set<wchar_t>(text);
    for (std::size_t i = 0; i < narrow.expected.size(); ++i) {
        ASSERT_FALSE(narrow.expected[i].empty()) << patterns[i].pattern;
        // Wide text stays with the backtracker, which may stop at its bound where the
        // automaton answers the narrow search.
        if (wide.expected[i].back() != -100) {
            ASSERT_EQ(narrow.expected[i], wide.expected[i]) << patterns[i].pattern;
        }
    }

    // More locales than the traits cache keeps, for each character type.
    std::vector<std::locale> narrow_locales, wide_locales;
    for (int i = 0; i < 8; ++i) {
        narrow_locales.emplace_back(std::locale::classic(), new churn_ctype);
        wide_locales.emplace_back(std::locale::classic(), new churn_wctype);
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 12; ++round) {
                const std::size_t k = std::size_t(t + round) % narrow.exprs.size();
                if ((t + round) % 2 == 0) {
                    if (all_matches(narrow.exprs[k], narrow.text) != narrow.expected[k])
                        ++mismatches;
                    if (iterate_and_replace(wide.exprs[k], wide.text) != wide.replaced[k])
                        ++mismatches;
                } else {
                    if (all_matches(wide.exprs[k], wide.text) != wide.expected[k])
                        ++mismatches;
                    if (iterate_and_replace(narrow.exprs[k], narrow.text) != narrow.replaced[k])
                        ++mismatches;
                }
                // A private copy of a shared expression shares its program.
                tavix::regex copy = narrow.exprs[k];
                if (all_matches(copy, narrow.text) != narrow.expected[k])
                    ++mismatches;

                // Traits for a locale picked so that the threads together cycle through all
                // of them, evicting from the cache while others still use what it held.
                const std::size_t l = std::size_t(t * 3 + round) % narrow_locales.size();
                tavix::regex local;
                local.imbue(narrow_locales[l]);
                local.assign(patterns[k].pattern, patterns[k].options);
                if (all_matches(local, narrow.text) != narrow.expected[k])
                    ++mismatches;
                tavix::wregex wlocal;
                wlocal.imbue(wide_locales[l]);
                std::wstring wpat = widen<wchar_t>(patterns[k].pattern);
                wlocal.assign(wpat.data(), wpat.data() + wpat.size(), patterns[k].options);
                if (all_matches(wlocal, wide.text) != wide.expected[k])
                    ++mismatches;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);

    // Every stack block the threads took is back, and the cache kept no more than its limit.
    EXPECT_LE(tavix::re_detail::block_cache.cached_blocks, unsigned(TAVIX_REGEX_MAX_CACHE_BLOCKS));
    EXPECT_EQ(tavix::re_detail::testing_only_allocated_blocks(),
              std::size_t(tavix::re_detail::block_cache.cached_blocks));
}

} // namespace
