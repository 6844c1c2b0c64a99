// SPDX-License-Identifier: MIT
// regex_token_iterator: the fields it yields for every index list (-1 for the text between
// matches, with its rules for the rest of the text and for a text without a match), checked
// against the standard library's token iterator on patterns both syntaxes read alike; the
// narrow, wide and pointer front ends, the constructor forms, equality and copying.
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>

namespace {

namespace rc = tavix::regex_constants;

// One field as offsets from the start of the text: (start, end), or (-1, -1) when the field is
// not matched (an unmatched group, an index past the group count, an empty prefix).
typedef std::pair<int, int> field;
typedef std::vector<field> fields;

constexpr field unmatched{-1, -1};

struct token_case {
    const char* pattern; // reads the same as a tavix perl pattern and a std ECMAScript one
    const char* text;
    std::vector<int> subs;
    bool not_null; // match_not_null, in both libraries
    fields expected;
};

const std::vector<token_case> token_cases = {
    // Whole matches.
    {"\\d+", "a12b345", {0}, false, {{1, 3}, {4, 7}}},
    {"z", "abc", {0}, false, {}},
    // The text between matches: a leading empty field is yielded (unmatched), a trailing one
    // is not; the rest of the text after the last match is one more field.
    {",", "a,b,c", {-1}, false, {{0, 1}, {2, 3}, {4, 5}}},
    {",", ",a,b,", {-1}, false, {unmatched, {1, 2}, {3, 4}}},
    {",", "a,,b", {-1}, false, {{0, 1}, unmatched, {3, 4}}},
    {",", ",,", {-1}, false, {unmatched, unmatched}},
    {",\\s*", "alpha, beta,gamma", {-1}, false, {{0, 5}, {7, 11}, {12, 17}}},
    // No match at all: with -1 the whole text is the one field, even an empty text.
    {"z", "abc", {-1}, false, {{0, 3}}},
    {"z", "", {-1}, false, {{0, 0}}},
    {"z", "abc", {0, -1}, false, {{0, 3}}},
    // Empty matches: a* over "baaab" matches at 0, 1-4, 4 and 5. An empty whole match is a
    // matched field; an empty text between is not.
    {"a*", "baaab", {0}, false, {{0, 0}, {1, 4}, {4, 4}, {5, 5}}},
    {"a*", "baaab", {-1}, false, {unmatched, {0, 1}, unmatched, {4, 5}}},
    {"a*", "baaab", {0}, true, {{1, 4}}},
    {"a*", "baaab", {-1}, true, {{0, 1}, {4, 5}}},
    {"a*|b", "b", {0}, false, {{0, 0}, {0, 1}, {1, 1}}},
    {"x*", "ab", {-1}, false, {unmatched, {0, 1}, {1, 2}}},
    // Several indexes per match, in list order, 0 and -1 among them.
    {"(\\w)=(\\d)", "a=1,b=2;", {-1, 0, 1, 2}, false,
     {unmatched, {0, 3}, {0, 1}, {2, 3}, {3, 4}, {4, 7}, {4, 5}, {6, 7}, {7, 8}}},
    {"(\\w)=(\\d)", "a=1,b=2", {2, 1}, false, {{2, 3}, {0, 1}, {6, 7}, {4, 5}}},
    {"(\\w)=(\\d)", "a=1 b=2", {-1, 1}, false, {unmatched, {0, 1}, {3, 4}, {4, 5}}},
    {"(a)|b", "ab", {1, 0}, false, {{0, 1}, {0, 1}, unmatched, {1, 2}}},
    // Past the group count: an unmatched field per match.
    {"(a)", "aa", {3}, false, {unmatched, unmatched}},
    {"(a)", "xa", {-1, 2}, false, {{0, 1}, unmatched}},
    {"a", "ab", {0, 7, -1}, false, {{0, 1}, unmatched, unmatched, {1, 2}}},
};

template <class Sub, class Iterator>
field to_field(const Sub& s, Iterator text)
{
    if (!s.matched)
        return unmatched;
    return {static_cast<int>(s.first - text), static_cast<int>(s.second - text)};
}

// Every field also carries its text; an unmatched one is empty.
template <class TokenIterator, class Iterator>
fields walk(TokenIterator i, Iterator text)
{
    fields got;
    for (TokenIterator end; i != end; ++i) {
        EXPECT_EQ(i->str().size(), static_cast<std::size_t>(i->length()));
        if (!i->matched) {
            EXPECT_TRUE(i->str().empty());
        }
        got.push_back(to_field(*i, text));
        if (got.size() > 100)
            break; // a runaway walk fails the comparison below
    }
    return got;
}

fields walk_tavix(const token_case& c)
{
    const std::string text = c.text;
    const tavix::regex e(c.pattern);
    const auto flags = c.not_null ? rc::match_not_null : rc::match_default;
    return walk(tavix::sregex_token_iterator(text.begin(), text.end(), e, c.subs, flags), text.begin());
}

fields walk_std(const token_case& c)
{
    const std::string text = c.text;
    const std::regex e(c.pattern, std::regex::ECMAScript);
    const auto flags = c.not_null ? std::regex_constants::match_not_null : std::regex_constants::match_default;
    return walk(std::sregex_token_iterator(text.begin(), text.end(), e, c.subs, flags), text.begin());
}

std::string trace(const token_case& c)
{
    std::string subs;
    for (int s : c.subs)
        subs += std::to_string(s) + " ";
    return std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" subs " + subs
           + (c.not_null ? "not_null" : "");
}

TEST(token_iterator_test, table)
{
    for (const token_case& c : token_cases) {
        SCOPED_TRACE(trace(c));
        EXPECT_EQ(walk_tavix(c), c.expected);
    }
}

// The standard library's token iterator yields the same fields, field by field.
TEST(token_iterator_test, agrees_with_std)
{
    for (const token_case& c : token_cases) {
        SCOPED_TRACE(trace(c));
        EXPECT_EQ(walk_std(c), walk_tavix(c));
    }
}

// Pointer text and wide text give the same fields as string text.
TEST(token_iterator_test, front_ends_agree)
{
    for (const token_case& c : token_cases) {
        SCOPED_TRACE(trace(c));
        const auto flags = c.not_null ? rc::match_not_null : rc::match_default;
        const char* p = c.text;
        const char* pend = p + std::char_traits<char>::length(p);
        EXPECT_EQ(walk(tavix::cregex_token_iterator(p, pend, tavix::regex(c.pattern), c.subs, flags), p),
                  c.expected);

        const std::wstring wpattern(c.pattern, c.pattern + std::char_traits<char>::length(c.pattern));
        const std::wstring wtext(p, pend);
        const tavix::wregex we(wpattern);
        EXPECT_EQ(walk(tavix::wsregex_token_iterator(wtext.begin(), wtext.end(), we, c.subs, flags),
                       wtext.begin()),
                  c.expected);
        EXPECT_EQ(walk(tavix::wcregex_token_iterator(wtext.c_str(), wtext.c_str() + wtext.size(), we,
                                                     c.subs, flags),
                       wtext.c_str()),
                  c.expected);
    }
}

// One index, a vector, an initializer list and an array name the same fields.
TEST(token_iterator_test, constructor_forms_agree)
{
    const char* text = "k1=v1;k2=v2;rest";
    const char* end = text + std::char_traits<char>::length(text);
    const tavix::regex e("(\\w+)=(\\w+)");
    const int subs[] = {1, 2, -1};

    // With several indexes the text between comes first for each match; the rest follows.
    const fields with_between = {unmatched, {0, 2}, {3, 5}, {5, 6}, {6, 8}, {9, 11}, {11, 16}};
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, subs), text),
              walk(tavix::cregex_token_iterator(text, end, e, {1, 2, -1}), text));
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, std::vector<int>{-1, 1, 2}), text), with_between);
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, {-1, 1, 2}), text), with_between);

    const fields keys = {{0, 2}, {6, 8}};
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, 1), text), keys);
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, std::vector<int>{1}), text), keys);
    const int one[] = {1};
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, one), text), keys);
    // The default index is the whole match.
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e), text), (fields{{0, 5}, {6, 11}}));
    // Match flags reach the searches: ^ holds at the start of the text only when it is a line start.
    const tavix::regex first_word("^\\w+");
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, first_word, 0, rc::match_not_bol), text), fields{});
    // An empty list yields nothing, even where -1 would have yielded the whole text.
    EXPECT_EQ(walk(tavix::cregex_token_iterator(text, end, e, std::vector<int>{}), text), fields{});
}

TEST(token_iterator_test, splits_into_strings)
{
    const std::string line = "alpha, beta,,gamma";
    const tavix::regex comma(",\\s*");
    const std::vector<std::string> got(tavix::sregex_token_iterator(line.begin(), line.end(), comma, -1),
                                       tavix::sregex_token_iterator());
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "beta", "", "gamma"}));
    EXPECT_EQ(line, "alpha, beta,,gamma"); // the text is left as it was
}

// The expression is held by the iterator: it may be a temporary.
TEST(token_iterator_test, outlives_the_expression)
{
    const std::string text = "a1b22";
    tavix::sregex_token_iterator i(text.begin(), text.end(), tavix::regex("\\d+"), -1);
    EXPECT_EQ(walk(i, text.begin()), (fields{{0, 1}, {2, 3}}));
}

class token_iterator_state : public ::testing::Test {
protected:
    const std::string text = "a,b,c";
    const tavix::regex comma{","};
    tavix::sregex_token_iterator fields_of(std::initializer_list<int> subs) const
    {
        return tavix::sregex_token_iterator(text.begin(), text.end(), comma, subs);
    }
};

TEST_F(token_iterator_state, equality)
{
    const tavix::sregex_token_iterator end;
    EXPECT_TRUE(end == tavix::sregex_token_iterator());
    EXPECT_FALSE(fields_of({-1}) == end);
    // Same text, expression, flags, index list and field.
    EXPECT_TRUE(fields_of({-1}) == fields_of({-1}));
    EXPECT_FALSE(fields_of({-1}) == fields_of({0}));
    EXPECT_FALSE(fields_of({-1, 0}) == fields_of({-1}));
    // Two indexes into one match: equal only on the same index.
    auto a = fields_of({-1, 0});
    auto b = fields_of({-1, 0});
    ++b;
    EXPECT_NE(a, b);
    ++a;
    EXPECT_EQ(a, b);
    // The final fields compare by their text, wherever it lies.
    const std::string other = "x;c";
    const tavix::regex semicolon(";");
    auto last = fields_of({-1});
    ++last;
    ++last;
    tavix::sregex_token_iterator other_last(other.begin(), other.end(), semicolon, -1);
    ++other_last;
    ASSERT_EQ(last->str(), "c");
    ASSERT_EQ(other_last->str(), "c");
    EXPECT_EQ(last, other_last);
    const std::string differing = "x;d";
    tavix::sregex_token_iterator differing_last(differing.begin(), differing.end(), semicolon, -1);
    ++differing_last;
    EXPECT_NE(last, differing_last);
    EXPECT_NE(last, end);
    ++last;
    EXPECT_EQ(last, end);
    // Advancing the end leaves it the end; it reads as an unmatched field.
    ++last;
    EXPECT_EQ(last, end);
    EXPECT_FALSE(end->matched);
    EXPECT_EQ(end->length(), 0);
}

TEST_F(token_iterator_state, copies_move_apart)
{
    auto i = fields_of({-1});
    auto copy = i;
    EXPECT_EQ(copy, i);
    ++i;
    EXPECT_EQ(copy->str(), "a"); // advancing one copy never moves the other
    EXPECT_EQ(i->str(), "b");
    EXPECT_NE(copy, i);
    ++copy;
    EXPECT_EQ(copy, i);

    // A copy of the final field reads its own range.
    ++i;
    auto last = i;
    ++i;
    EXPECT_EQ(last->str(), "c");
    EXPECT_EQ(last->first - text.begin(), 4);

    auto j = fields_of({0});
    const auto before = j++;
    EXPECT_EQ(before->first - text.begin(), 1);
    EXPECT_EQ(j->first - text.begin(), 3);
    tavix::sregex_token_iterator assigned;
    assigned = j;
    EXPECT_EQ(assigned, j);
    EXPECT_EQ(++assigned, tavix::sregex_token_iterator());
    EXPECT_EQ(j->first - text.begin(), 3);
}

static_assert(std::is_same<std::iterator_traits<tavix::sregex_token_iterator>::iterator_category,
                           std::forward_iterator_tag>::value,
              "a token iterator is a forward iterator");
static_assert(std::is_same<tavix::cregex_token_iterator::value_type, tavix::sub_match<const char*>>::value,
              "a token iterator yields sub_match values");

} // namespace
