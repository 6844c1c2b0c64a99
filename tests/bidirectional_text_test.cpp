// SPDX-License-Identifier: MIT
// Text whose iterators are only bidirectional (a std::list<char>): the matcher built for such
// iterators steps one character at a time, looks behind by walking back, and, since the text
// cannot be measured cheaply, runs under the fixed state budget. Every search must find what
// the same search over a std::string finds, and a runaway one must end at the budget.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace rc = tavix::regex_constants;

typedef std::list<char> list_text;

// Every match of a whole-text iteration, each as its groups' (position, length), (-1, -1) for
// a group that did not take part.
template <class It>
std::vector<std::vector<std::pair<long, long>>> all_matches(It first, It last, const tavix::regex& e)
{
    std::vector<std::vector<std::pair<long, long>>> out;
    for (tavix::regex_iterator<It> i(first, last, e), end; i != end; ++i) {
        std::vector<std::pair<long, long>> groups;
        for (std::size_t g = 0; g < i->size(); ++g)
            groups.emplace_back((*i)[g].matched ? std::make_pair(long(i->position(g)), long(i->length(g)))
                                                : std::make_pair(-1L, -1L));
        out.push_back(groups);
    }
    return out;
}

struct text_case {
    const char* pattern;
    rc::syntax_option_type options;
    const char* text;
};

void PrintTo(const text_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\" on \"" << c.text << "\""; }

const text_case text_cases[] = {
    // Literals, repeats and alternation.
    {"abc", rc::perl, "xxabcabc"},
    {"a+b", rc::perl, "aab ab b aaab"},
    {"(a|b)*c", rc::perl, "abacbbc c"},
    {"a.*?c", rc::perl, "abcabbc"},
    {".{2,3}", rc::perl, "abcdefg"},
    {"[[:digit:]]{2,3}", rc::perl, "1 12 1234 12345"},
    {"x*", rc::perl, "axxb"},
    {"(?i)AB", rc::perl, "ab Ab aB"},
    // Anchors and assertions, which look at the neighbouring characters.
    {"^\\w+$", rc::perl, "one\ntwo words\nthree"},
    {"\\b\\w", rc::perl, "a bc  d"},
    {"(?<=a)b", rc::perl, "ab bb cab"},
    {"(?<!a)b", rc::perl, "ab bb cab"},
    {"(?=b)\\w", rc::perl, "abcb"},
    {"\\w\\Z", rc::perl, "ab\n"},
    {"(?>a+)b", rc::perl, "aaab aa"},
    // Groups, back-references and conditionals.
    {"(\\w)\\1", rc::perl, "abbcdd"},
    {"(a)?(?(1)b|c)", rc::perl, "abc ac"},
    {"\\(a*\\)b\\1", rc::basic, "aabaa ab b"},
    // POSIX leftmost-longest.
    {"(a|ab)(c|bcd)(d*)", rc::extended, "abcd"},
};

class bidirectional_text_test : public ::testing::TestWithParam<text_case> {};

TEST_P(bidirectional_text_test, list_finds_what_string_finds)
{
    const text_case c = GetParam();
    const tavix::regex e(c.pattern, c.options);
    const std::string s = c.text;
    const list_text l(s.begin(), s.end());
    const auto want = all_matches(s.cbegin(), s.cend(), e);
    EXPECT_FALSE(want.empty()) << "the row should match somewhere";
    EXPECT_EQ(all_matches(l.cbegin(), l.cend(), e), want);
    EXPECT_EQ(tavix::regex_match(l.cbegin(), l.cend(), e), tavix::regex_match(s, e));
}

INSTANTIATE_TEST_SUITE_P(table, bidirectional_text_test, ::testing::ValuesIn(text_cases));

// The fixed budget holds however the pattern and text would scale a measured one: exponential
// backtracking ends in the budget error, and the same expression searches normally afterwards.
TEST(bidirectional_text_budget_test, runaway_search_ends_with_memory_exhausted)
{
    const std::pair<const char*, char> runaways[] = {{"(a|aa)*c", 'a'}, {"(x+x+)+y", 'x'}};
    for (const auto& r : runaways) {
        SCOPED_TRACE(r.first);
        const tavix::regex e(r.first);
        const list_text l(40, r.second);
        tavix::match_results<list_text::const_iterator> m;
        std::string what;
        try {
            tavix::regex_search(l.cbegin(), l.cend(), m, e);
        } catch (const std::runtime_error& x) {
            what = x.what();
        }
        EXPECT_EQ(what, "Memory exhausted");
        const std::string small = r.first[1] == 'a' ? "aac" : "xxy";
        const list_text ok(small.begin(), small.end());
        ASSERT_TRUE(tavix::regex_search(ok.cbegin(), ok.cend(), m, e));
        EXPECT_EQ(m.length(0), 3);
    }
}

} // namespace
